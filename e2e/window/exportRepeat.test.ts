// Export All again and again in one window, as a user does between small
// changes: every run writes every file, the web process is the same one at
// the end, and its address space ends where the first run left it rather
// than growing with every image written (the pixels once went to the shell
// in pieces of 8 MiB, whose copies in the web view grew its address space by
// hundreds of megabytes over 2,000 images). A store listing of many
// screenshots, exported so, keeps its address space too, and its session is
// not written again meanwhile: it once was, whole, every few seconds of every
// run, and what those saves left grew the address space by hundreds of
// megabytes more.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { expect, it } from 'vitest';
import { launchTavro, webProcessesOf, type TavroApp } from '../support/tavro';
import type { Session } from '../support/webdriver';
import {
  exportImageCount as perRun,
  exportProject as project,
  runExportAll,
  storeListing,
} from '../support/exportProject';
import { figuresOf, settledFigures, type Figures } from '../support/processFigures';
import { settled, until } from '../support/poll';

const imagesWanted = 2000;

it(`writes every file of every run past ${imagesWanted} images, in the same web process of a size that stays`, async () => {
  const { app, home, answers, dataHome } = await openInWindow(
    'tavro-export-repeat-',
    project,
    'document.querySelectorAll(".slide-thumb").length === 3',
  );
  try {
    const [pid] = webProcessesOf(dataHome);
    const seen: Figures[] = [];
    const runs = Math.floor(imagesWanted / perRun) + 1;
    await exportAgain(app.session, home, answers, runs, perRun, async (run) => {
      // What a run leaves behind settles once the page is idle and the web
      // view's allocator has handed back its free pages: the first run and
      // the last are measured so.
      seen.push(run === 0 || run === runs - 1 ? await settledFigures(pid) : figuresOf(pid));
    });
    expectSteady('', seen, pid, dataHome);
  } finally {
    await closeAll(app, home, dataHome);
  }
}, 3_600_000);

// A window on a data folder of its own with `project` opened from a file,
// once `opened` holds on the page; the file dialog answers what the file
// `answers` names.
async function openInWindow(prefix: string, project: object, opened: string) {
  const home = fs.mkdtempSync(path.join(os.homedir(), prefix));
  const answers = path.join(home, 'answers.json');
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-data-'));
  const app = await launchTavro({ dataHome, env: { TAVRO_DIALOG_ANSWERS: answers } });
  try {
    fs.writeFileSync(path.join(home, 'project.json'), JSON.stringify(project));
    await app.session.command('POST', '/timeouts', { script: 600_000 });
    await app.session.waitFor('document.querySelector(".konvajs-content")');
    fs.writeFileSync(answers, `${JSON.stringify(path.join(home, 'project.json'))}\n`);
    await app.session.click('.topbar-left [aria-label="Load project from JSON file"]');
    await app.session.waitFor(opened, 600_000);
  } catch (error) {
    await closeAll(app, home, dataHome);
    throw error;
  }
  return { app, home, answers, dataHome };
}

async function closeAll(app: TavroApp, home: string, dataHome: string) {
  await app.close();
  fs.rmSync(home, { recursive: true, force: true });
  fs.rmSync(dataHome, { recursive: true, force: true });
}

// Export All `runs` times, each into a folder of its own that the file
// dialog answers, every run writing all its `perRun` images with no error;
// `after` follows each run.
async function exportAgain(
  session: Session,
  home: string,
  answers: string,
  runs: number,
  perRun: number,
  after: (run: number) => Promise<void>,
) {
  for (let run = 0; run < runs; run++) {
    const out = path.join(home, `out-${run % 2}`);
    fs.rmSync(out, { recursive: true, force: true });
    fs.mkdirSync(out);
    fs.writeFileSync(answers, `${JSON.stringify(out)}\n`);
    const error = await runExportAll(session, 1_800_000);
    const files = fs.readdirSync(out, { recursive: true }).filter((f) => String(f).endsWith('.png')).length;
    expect([run, error, files]).toEqual([run, null, perRun]);
    await after(run);
  }
}

// The figures after each run printed; the web process the one of the
// start, and after the last run against after the first the same size within
// 128 MB, with no more than a few more open files and no more than 100 more
// mappings outside the allocators' heaps. The mappings in those heaps are
// printed: their count goes up and down by one or two hundred from one run to
// the next with where the allocator's live pages happen to lie.
function expectSteady(label: string, seen: Figures[], pid: string, dataHome: string) {
  console.log(seen.map((f, run) => `${label}after run ${run + 1}: ${JSON.stringify(f)}`).join('\n'));
  expect(webProcessesOf(dataHome)).toEqual([pid]);
  const [first, last] = [seen[0], seen[seen.length - 1]];
  expect(last.addressSpace - first.addressSpace).toBeLessThanOrEqual(128);
  expect(last.files - first.files).toBeLessThanOrEqual(4);
  const outsideHeaps = (f: Figures) => f.mappings - f.heapMappings;
  expect(outsideHeaps(last) - outsideHeaps(first)).toBeLessThanOrEqual(100);
}

it(`exports a store listing past ${imagesWanted} images without writing its session again, in the same web process of a size that stays`, async () => {
  const { project: listing, filesOn } = storeListing('iphone-69');
  const perListing = filesOn('ios');
  const { app, home, answers, dataHome } = await openInWindow(
    'tavro-export-listing-',
    listing,
    'document.querySelectorAll(".slide-thumb").length === 6 && document.querySelector(".preset-dims").textContent === "1320 × 2868 px"',
  );
  const session = path.join(dataHome, 'com.dunmo.tavro', 'tavro-autosave.json');
  try {
    // The opened project's session, written once it is in: the file as it
    // stands once it has not changed for longer than a save's wait.
    const stamp = () => (fs.existsSync(session) ? `${fs.statSync(session).mtimeMs} ${fs.statSync(session).size}` : '');
    await until(() => fs.existsSync(session), 'the opened project saved', 120_000);
    const written = await settled(stamp, 5000, 120_000);
    const [pid] = webProcessesOf(dataHome);
    const seen: Figures[] = [];
    const runs = Math.floor(imagesWanted / perListing) + 1;
    await exportAgain(app.session, home, answers, runs, perListing, async (run) => {
      // Taken once the web view's allocator has handed back what the run
      // left free, so that the mappings printed are not those of a moment.
      seen.push(await settledFigures(pid));
      expect([run, stamp()]).toEqual([run, written]);
    });
    expectSteady('store listing, ', seen, pid, dataHome);
  } finally {
    await closeAll(app, home, dataHome);
  }
}, 3_600_000);
