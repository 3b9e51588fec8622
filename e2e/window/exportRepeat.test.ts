// Export All again and again in one window, as a user does between small
// changes: every run writes every file, the web process is the same one at
// the end, and its address space ends where the first run left it rather
// than growing with every image written (the pixels once went to the shell
// in pieces of 8 MiB, whose copies in the web view grew its address space by
// hundreds of megabytes over 2,000 images).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { expect, it } from 'vitest';
import { launchTavro, webProcessesOf } from '../support/tavro';
import { exportImageCount as perRun, exportProject as project } from '../support/exportProject';

const imagesWanted = 2000;

// The web process's figures: address space and resident memory in MiB,
// memory mappings and open files.
interface Figures {
  addressSpace: number;
  resident: number;
  mappings: number;
  files: number;
}
function figures(pid: string): Figures {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const mib = (key: string) => Math.round(Number(new RegExp(`^${key}:\\s+(\\d+) kB$`, 'm').exec(status)![1]) / 1024);
  return {
    addressSpace: mib('VmSize'),
    resident: mib('VmRSS'),
    mappings: fs.readFileSync(`/proc/${pid}/maps`, 'utf8').trimEnd().split('\n').length,
    files: fs.readdirSync(`/proc/${pid}/fd`).length,
  };
}

it(`writes every file of every run past ${imagesWanted} images, in the same web process of a size that stays`, async () => {
  const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-export-repeat-'));
  const answers = path.join(home, 'answers.json');
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-data-'));
  const app = await launchTavro({ dataHome, env: { TAVRO_DIALOG_ANSWERS: answers } });
  fs.writeFileSync(path.join(home, 'project.json'), JSON.stringify(project));
  try {
    await app.session.command('POST', '/timeouts', { script: 600_000 });
    await app.session.waitFor('document.querySelector(".konvajs-content")');
    fs.writeFileSync(answers, `${JSON.stringify(path.join(home, 'project.json'))}\n`);
    await app.session.click('.topbar-left [aria-label="Load project from JSON file"]');
    await app.session.waitFor('document.querySelectorAll(".slide-thumb").length === 3');
    const [pid] = webProcessesOf(dataHome);
    const seen: Figures[] = [];
    const runs = Math.floor(imagesWanted / perRun) + 1;
    for (let run = 0; run < runs; run++) {
      const out = path.join(home, `out-${run % 2}`);
      fs.rmSync(out, { recursive: true, force: true });
      fs.mkdirSync(out);
      fs.writeFileSync(answers, `${JSON.stringify(out)}\n`);
      const error = await app.session.executeAsync<string | null>(
        `const done = arguments[0];
         const button = document.querySelector('[data-action="export-all"]');
         let seenBusy = false;
         button.click();
         const look = () => {
           seenBusy = seenBusy || button.disabled;
           if (seenBusy && !button.disabled) done(document.querySelector('.export-error')?.textContent ?? null);
           else setTimeout(look, 20);
         };
         look();`,
      );
      const files = fs.readdirSync(out, { recursive: true }).filter((f) => String(f).endsWith('.png')).length;
      expect([run, error, files]).toEqual([run, null, perRun]);
      // What a run leaves behind settles once the page is idle: the first
      // run and the last are measured so.
      if (run === 0 || run === runs - 1) await new Promise((resolve) => setTimeout(resolve, 3000));
      seen.push(figures(pid));
    }
    console.log(seen.map((f, run) => `after run ${run + 1}: ${JSON.stringify(f)}`).join('\n'));
    expect(webProcessesOf(dataHome)).toEqual([pid]);
    const [first, last] = [seen[0], seen[seen.length - 1]];
    expect(last.addressSpace - first.addressSpace).toBeLessThanOrEqual(128);
    expect(last.files - first.files).toBeLessThanOrEqual(4);
  } finally {
    await app.close();
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(dataHome, { recursive: true, force: true });
  }
}, 3_600_000);
