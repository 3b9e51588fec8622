// Closing the real window while Export All is still writing its images, the
// way a window manager closes it: the program ends with status 0, and what it
// leaves in the export folder are whole images, nothing half written.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { listFiles } from '../support/files';
import { tavroBinary, wmCloseBinary } from '../support/paths';
import { decodePng, speckledPng } from '../support/png';
import { until } from '../support/poll';
import { launchAttached, processesOf, type AttachedTavro } from '../support/tavro';
import { presets } from '../../ui/editor/presets';

const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-close-'));
const answers = path.join(home, 'dialog-answers.json');
const answerDialogs = (...paths: string[]) =>
  fs.writeFileSync(answers, paths.map((p) => `${JSON.stringify(p)}\n`).join(''));

// Three slides, each with a large screenshot of specks, which takes long to
// draw and to encode: the close comes while most images are still to come.
const screenshot = () => `data:image/png;base64,${speckledPng(1320, 2868).toString('base64')}`;
const project = {
  version: 4,
  preset: presets[0],
  currentSlideIndex: 0,
  projectLocales: [],
  variants: [],
  slides: [1, 2, 3].map((n) => ({
    id: `s${n}`,
    label: `Slide ${n}`,
    elements: [],
    screenshot: { url: screenshot(), x: 0, y: 0, width: 368, height: 800 },
    background: { type: 'solid', color: '#000000' },
  })),
};

let app: AttachedTavro | undefined;
afterAll(async () => {
  await app?.close().catch(() => undefined);
  fs.rmSync(home, { recursive: true, force: true });
});

describe('closing the window while Export All writes', () => {
  const file = path.join(home, 'project.json');
  fs.writeFileSync(file, JSON.stringify(project));

  it('ends the program with status 0 and leaves only whole images, in five closes of five', async () => {
    for (let run = 1; run <= 5; run++) {
      const out = path.join(home, `export-${run}`);
      app = await launchAttached(tavroBinary, { env: { TAVRO_DIALOG_ANSWERS: answers } });
      const { session, dataHome } = app;
      await session.waitFor('document.querySelector(".konvajs-content")');
      answerDialogs(file);
      await session.click('.topbar-left [aria-label="Load project from JSON file"]');
      await session.waitFor('document.querySelectorAll(".slide-thumb").length === 3');
      fs.mkdirSync(out);
      answerDialogs(out);
      await session.click('[data-action="export-all"]');
      const images = () => listFiles(out).filter((name) => name.endsWith('.png'));
      await until(() => images().length > 0, 'the first exported image', 60_000);

      const [pid] = processesOf(tavroBinary, dataHome);
      execFileSync(wmCloseBinary, [String(pid)]);
      const ended = await app.exited;
      expect([run, ended, app.stderr()]).toEqual([
        run,
        { code: 0, signal: null },
        expect.not.stringContaining('terminate called'),
      ]);
      await app.close().catch(() => undefined);
      app = undefined;

      const left = listFiles(out);
      // Not all of them: the close came while the export was under way.
      expect(left.length).toBeLessThan(12);
      for (const name of left) {
        expect([run, name]).toEqual([run, expect.stringMatching(/^tavro-[a-z0-9-]+-slide-\d\.png$/)]);
        const image = decodePng(fs.readFileSync(path.join(out, name)));
        expect(image.width * image.height).toBeGreaterThan(0);
      }
    }
  }, 300_000);
});
