// The web process's memory after restoring a session whose undo history goes
// 50 steps back over one 10 MB screenshot, against the same session with one
// step: what the page holds for the long history beyond the picture itself.
// TAVRO_BINARY picks the program to measure.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { it } from 'vitest';
import { presets } from '../ui/editor/presets';
import { launchTavro } from '../e2e/support/tavro';
import { report } from './support';

const reference = 'asset://00000000000000aa.png';

function dataFolder(picture: string, steps: number): string {
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-bench-'));
  const folder = path.join(dataHome, 'com.dunmo.tavro');
  fs.mkdirSync(path.join(folder, 'assets'), { recursive: true });
  fs.copyFileSync(picture, path.join(folder, 'assets', reference.slice('asset://'.length)));
  const background = { type: 'solid', color: '#202020' };
  const shot = (x: number) => ({ url: reference, x, y: 0, width: 300, height: 600 });
  const past = Array.from({ length: steps }, (_, i) => ({ background, screenshot: shot(i), elements: [] }));
  const session = {
    version: 6,
    preset: presets[0],
    currentSlideIndex: 0,
    projectLocales: [],
    variants: [],
    slides: [{ id: 's', label: 'Slide 1', elements: [], screenshot: shot(steps), background, past, future: [] }],
    past,
    future: [],
  };
  fs.writeFileSync(path.join(folder, 'tavro-autosave.json'), JSON.stringify(session));
  return dataHome;
}

// Resident and proportional set sizes of the web view's process of the
// program started on `dataHome`, in MiB.
function webProcessMemory(dataHome: string): { rss: number; pss: number } {
  for (const pid of fs.readdirSync('/proc')) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) continue;
      if (!fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`XDG_DATA_HOME=${dataHome}`)) continue;
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const kib = (field: string) => Number(new RegExp(`^${field}:\\s+(\\d+) kB$`, 'm').exec(rollup)![1]);
      return { rss: kib('Rss') / 1024, pss: kib('Pss') / 1024 };
    } catch {
      // gone, or not ours to read
    }
  }
  throw new Error('no web process');
}

// Memory once the restored session has settled. The start-up reads the
// session, its pictures included, before it makes the offer.
async function restoredMemory(picture: string, steps: number) {
  const dataHome = dataFolder(picture, steps);
  const app = await launchTavro({ dataHome });
  try {
    await app.session.waitFor('document.querySelector(".confirm .btn-primary")', 60_000);
    await app.session.click('.confirm .btn-primary');
    await app.session.waitFor('document.querySelector(".modal-overlay") === null');
    await new Promise((r) => setTimeout(r, 5000));
    return webProcessMemory(dataHome);
  } finally {
    await app.close();
    fs.rmSync(dataHome, { recursive: true, force: true });
  }
}

it('memory after restoring a long history of one large screenshot', async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-bench-'));
  const picture = path.join(work, 'shot.png');
  // Noise does not compress: 1975 × 1975 RGB is a PNG of about 10 MB.
  execFileSync('convert', ['-size', '1975x1975', 'xc:gray', '+noise', 'Random', '-depth', '8', `PNG24:${picture}`]);
  const megabytes = fs.statSync(picture).size / 1e6;
  const one = await restoredMemory(picture, 1);
  const fifty = await restoredMemory(picture, 50);
  fs.rmSync(work, { recursive: true, force: true });
  const row = (label: string, m: typeof one): [string, string] => [
    label,
    `RSS ${m.rss.toFixed(0)} MiB, PSS ${m.pss.toFixed(0)} MiB`,
  ];
  report(
    `web process after restoring a ${megabytes.toFixed(1)} MB screenshot (${process.env.TAVRO_BINARY ?? 'build'})`,
    [
      row('history of 1 step', one),
      row('history of 50 steps', fifty),
      ['50 steps hold more by', `${(fifty.pss - one.pss).toFixed(0)} MiB PSS`],
      ['ratio PSS 50 steps / 1 step', (fifty.pss / one.pss).toFixed(2)],
    ],
  );
});
