// Export All stopped by the end of the web process in the real window: the
// page the shell loads again names the export, how many of its files were
// written and that its folder is incomplete.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { expect, it } from 'vitest';
import { launchAttached, webProcessesOf } from '../support/tavro';
import { tavroBinary } from '../support/paths';
import { until } from '../support/poll';
import { exportImageCount as imageCount, exportProject as project } from '../support/exportProject';

// Should the web process end during an export anyway, the page loaded again
// names the export that stopped, how many of its files were written and
// that its folder is incomplete.
it('says after the web process ended during Export All how far its folder got', async () => {
  const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-export-stopped-'));
  const answers = path.join(home, 'answers.json');
  const attached = await launchAttached(tavroBinary, { env: { TAVRO_DIALOG_ANSWERS: answers } });
  const out = path.join(home, 'out');
  const pngs = () => fs.readdirSync(out, { recursive: true }).filter((f) => String(f).endsWith('.png')).length;
  try {
    const page = attached.session;
    await page.waitFor('document.querySelector(".konvajs-content")');
    fs.writeFileSync(path.join(home, 'project.json'), JSON.stringify(project));
    fs.writeFileSync(answers, `${JSON.stringify(path.join(home, 'project.json'))}\n`);
    await page.click('.topbar-left [aria-label="Load project from JSON file"]');
    await page.waitFor('document.querySelectorAll(".slide-thumb").length === 3');
    fs.mkdirSync(out);
    fs.writeFileSync(answers, `${JSON.stringify(out)}\n`);
    await page.click('[data-action="export-all"]');
    await until(() => pngs() >= 3, 'the first files');
    // The page has heard of them too.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const running = webProcessesOf(attached.dataHome);
    expect(running).toHaveLength(1);
    process.kill(Number(running[0]), 'SIGKILL');

    const again = await attached.reattach(false);
    const text = await again.waitFor<string>(
      'document.querySelector(".restore-reloaded .reload-export, .reload-notice .reload-export")?.textContent',
      60_000,
    );
    const match =
      /^Export All stopped after (\d+) of its (\d+) files were written: the folder (.*) is incomplete\. Run Export All again to complete it\.$/.exec(
        text,
      );
    expect(match, text).not.toBeNull();
    const [written, total, folder] = [Number(match![1]), Number(match![2]), match![3]];
    expect([total, folder]).toEqual([imageCount, out]);
    // Writes the shell had already taken end after the page's process.
    expect(written).toBeGreaterThanOrEqual(3);
    expect(written).toBeLessThanOrEqual(pngs());
    expect(written).toBeLessThan(imageCount);
  } finally {
    await attached.close();
    fs.rmSync(home, { recursive: true, force: true });
  }
}, 180_000);
