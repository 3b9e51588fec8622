// A soak check, run by hand (it takes many minutes): the sequence of long
// outputs that once ended in the web process's death, in the real window.
// A project of six slides (the first a panorama of three slots), five
// languages each with its own screenshot per slide, and two variants; Export
// All on an Android phone, twice on iPhone 6.9", five videos, Export All
// again; then the window closed and the program started again on the same
// data folder, the session restored and Export All three times more. After
// each step the web process's figures are taken; they are printed at the end
// (and appended to the file SOAK_LOG names), not held to bounds.
//   bash tools/with-session.sh npx vitest run --config e2e/soak/vitest.config.ts
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { expect, it } from 'vitest';
import { launchTavro, webProcessesOf, type TavroApp } from '../support/tavro';
import { until } from '../support/poll';
import { runExportAll, storeListing } from '../support/exportProject';
import { figuresOf, type Figures } from '../support/processFigures';
import type { Platform } from '../../ui/editor/presets';

const { project, filesOn } = storeListing('android-phone');

interface Step extends Figures {
  step: string;
  seconds: number;
  pid: string;
}

const pngs = (dir: string) =>
  fs
    .readdirSync(dir, { recursive: true })
    .map(String)
    .filter((f) => f.endsWith('.png')).length;

it(`keeps one web process through Export All (${filesOn('android')} and ${filesOn('ios')} files), five videos and a restored session`, async () => {
  expect(filesOn('ios')).toBe(576);
  const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-soak-'));
  const answers = path.join(home, 'answers.json');
  const answer = (file: string) => fs.writeFileSync(answers, `${JSON.stringify(file)}\n`);
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-data-'));
  const autosave = path.join(dataHome, 'com.dunmo.tavro', 'tavro-autosave.json');
  const env = { TAVRO_DIALOG_ANSWERS: answers };
  const seen: Step[] = [];
  const started = Date.now();
  let app: TavroApp | undefined;
  let stepStart = Date.now();
  let finished = false;
  const record = (step: string) => {
    const running = webProcessesOf(dataHome);
    expect(running, step).toHaveLength(1);
    seen.push({
      step,
      seconds: Math.round((Date.now() - stepStart) / 1000),
      pid: running[0],
      ...figuresOf(running[0]),
    });
    stepStart = Date.now();
    return running[0];
  };
  const session = () => app!.session;

  // Export All into a new folder.
  let exports = 0;
  const exportAll = async (platform: Platform) => {
    const out = path.join(home, `out-${exports++}`);
    fs.mkdirSync(out);
    answer(out);
    const error = await runExportAll(session());
    expect([out, error, pngs(out)]).toEqual([out, null, filesOn(platform)]);
    fs.rmSync(out, { recursive: true, force: true });
  };

  // The App Preview as the video dialog offers it, saved to a new file.
  let videos = 0;
  const exportVideo = async () => {
    const file = path.join(home, `preview-${videos++}.mp4`);
    await session().click('.split-caret');
    await session().execute(
      "[...document.querySelectorAll('.menu-item')].find((b) => b.textContent.includes('Video')).click();",
    );
    await session().waitFor("document.querySelector('.video-settings') !== null");
    answer(file);
    await session().execute(
      "[...document.querySelectorAll('.modal-footer button')].find((b) => b.textContent === 'Export video').click();",
    );
    const ended = await session().waitFor<{ error: string | null }>(
      `document.querySelector('.modal') === null ? { error: null }
         : document.querySelector('.video-error') ? { error: document.querySelector('.video-error').textContent } : null`,
      1_800_000,
    );
    expect([file, ended.error, fs.existsSync(file) && fs.statSync(file).size > 0]).toEqual([file, null, true]);
    fs.rmSync(file);
  };

  try {
    fs.writeFileSync(path.join(home, 'project.json'), JSON.stringify(project));
    app = await launchTavro({ dataHome, env });
    await session().command('POST', '/timeouts', { script: 600_000 });
    await session().waitFor('document.querySelector(".konvajs-content")');
    answer(path.join(home, 'project.json'));
    await session().click('.topbar-left [aria-label="Load project from JSON file"]');
    await session().waitFor('document.querySelectorAll(".slide-thumb").length === 6', 600_000);
    const first = record('project opened (Android Phone)');

    await exportAll('android');
    record('Export All 1, Android Phone');

    // The top bar's choice of size, changed as the user's pick changes it.
    await session().execute(
      `const select = document.querySelector('.preset-select');
       Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, 'iphone-69');
       select.dispatchEvent(new Event('change', { bubbles: true }));`,
    );
    await session().waitFor('document.querySelector(".preset-dims").textContent === "1320 × 2868 px"');
    for (const n of [2, 3]) {
      await exportAll('ios');
      record(`Export All ${n}, iPhone 6.9"`);
    }
    for (let n = 1; n <= 5; n++) {
      await exportVideo();
      record(`video ${n}`);
    }
    await exportAll('ios');
    const last = record('Export All 4, iPhone 6.9"');
    // No crash, no reload: the same process all along.
    expect(last).toBe(first);

    // The session as restored comes from the automatic save, the last size included.
    expect(
      await session().execute("return document.querySelector('.autosave-notice')?.textContent ?? null;"),
    ).toBeNull();
    await until(
      () => {
        try {
          const saved = JSON.parse(fs.readFileSync(autosave, 'utf8'));
          return saved.preset?.id === 'iphone-69' && saved.slides?.length === 6;
        } catch {
          return false;
        }
      },
      'the automatic save',
      60_000,
    );
    await app.close();
    app = undefined;
    app = await launchTavro({ dataHome, env });
    await session().command('POST', '/timeouts', { script: 600_000 });
    await session().waitFor('document.querySelector(".confirm .btn-primary")', 120_000);
    await session().click('.confirm .btn-primary');
    await session().waitFor(
      'document.querySelectorAll(".slide-thumb").length === 6 && document.querySelector(".preset-dims").textContent === "1320 × 2868 px"',
      600_000,
    );
    record('restored in a new window');
    for (const n of [5, 6, 7]) {
      await exportAll('ios');
      record(`Export All ${n}, iPhone 6.9", restored`);
    }
    finished = true;
  } finally {
    // Where it stopped, should a step have failed.
    const running = webProcessesOf(dataHome);
    if (!finished && running.length > 0)
      seen.push({
        step: 'at the end',
        seconds: Math.round((Date.now() - stepStart) / 1000),
        pid: running[0],
        ...figuresOf(running[0]),
      });
    const total = Math.round((Date.now() - started) / 1000);
    const lines = [
      ...seen.map((f) => JSON.stringify(f)),
      `${seen.length} steps recorded in ${total} s; the web process of the one window: ${[...new Set(seen.slice(0, 10).map((f) => f.pid))].join(', ')}`,
    ];
    console.log(lines.join('\n'));
    if (process.env.SOAK_LOG) fs.appendFileSync(process.env.SOAK_LOG, `${lines.join('\n')}\n`);
    await app?.close();
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(dataHome, { recursive: true, force: true });
  }
});
