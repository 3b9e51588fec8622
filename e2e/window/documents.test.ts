// Documents never break the editor, in the real program: project files and
// saved sessions written by hand, by older builds and by other tools open,
// switch, export and restore with the window drawn throughout; a session that
// cannot be read is set aside; failed saves and opens show their error; a
// file the user keeps private stays private.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { pngSize, solidPng } from '../support/png';
import { forbiddenPath, launchTavro, processesOf, type TavroApp } from '../support/tavro';
import { tavroBinary } from '../support/paths';
import { presets } from '../../ui/editor/presets';
import { until } from '../support/poll';
import { listFiles } from '../support/files';

const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-documents-'));
const answers = path.join(home, 'dialog-answers.json');
const dataUrl = (rgb: [number, number, number]) => `data:image/png;base64,${solidPng(8, 8, rgb).toString('base64')}`;

// Written by hand and by other tools: a preset with only its id, a current
// index far past the end, a slide that is null, texts without their text, an
// element kind no build knows, a slide without elements, members of the wrong
// types, and a language screenshot whose asset is missing.
const damaged = {
  version: 2,
  preset: { id: 'iphone-67' },
  currentSlideIndex: 999,
  projectLocales: ['de'],
  variants: 'none',
  slides: [
    {
      id: 's1',
      label: 'Texts',
      background: { type: 'solid', color: '#000000' },
      screenshot: { url: dataUrl([0, 0, 255]), x: 20, y: 20, width: 100, height: 200 },
      screenshotLocalized: { de: 'asset://00000000000000ff.png' },
      elements: [
        { id: 't', type: 'text', x: 30, y: 300, fontSize: 28, fontFamily: 'Inter', fill: '#ffffff', fontStyle: 'bold' },
        { id: 'c', type: 'callout', x: 100, y: 500 },
        { id: 'v', type: 'video', x: 0, y: 0 },
        { id: 'e', type: 'emoji', x: 50, y: 600, emoji: '🔥', fontSize: 52 },
      ],
    },
    null,
    { id: 's2', label: 'No elements', background: { type: 'gradient', color: '#112233' } },
    {
      id: 's3',
      label: 'Wrong types',
      pano: 7,
      background: 'red',
      elements: [
        { id: 't2', type: 'text', x: '5', y: 10, text: 12, fontSize: '20' },
        { id: 'a', type: 'arrow', x: 0, y: 0, points: 'none', stroke: 5 },
        { id: 'i', type: 'image', src: 5, x: 0, y: 0, width: 10, height: 10 },
        { id: 'f', type: 'frame', device: 'unknown', x: 10, y: 10, width: -1, height: 'tall' },
      ],
    },
  ],
};
const labels = ['Texts', 'No elements', 'Wrong types'];
const iosSizes = presets.filter((p) => p.platform === 'ios');

let app: TavroApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});
afterAll(() => fs.rmSync(home, { recursive: true, force: true }));

function answerDialogs(...paths: Array<string | null>) {
  fs.writeFileSync(answers, paths.map((p) => `${JSON.stringify(p)}\n`).join(''));
}

function newDataHome(session?: unknown): { dataHome: string; folder: string; file: string } {
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-data-'));
  const folder = path.join(dataHome, 'com.dunmo.tavro');
  fs.mkdirSync(folder, { recursive: true });
  const file = path.join(folder, 'tavro-autosave.json');
  if (session !== undefined) fs.writeFileSync(file, typeof session === 'string' ? session : JSON.stringify(session));
  return { dataHome, folder, file };
}

const launch = (dataHome: string) => launchTavro({ dataHome, env: { TAVRO_DIALOG_ANSWERS: answers } });

// The frame is there and no part of it failed.
const drawn = (a: TavroApp) =>
  a.session.execute<boolean>(
    'return !!document.querySelector(".app .topbar") && !!document.querySelector(".konvajs-content") && !document.querySelector(".frame-failure");',
  );

const strip = (a: TavroApp) =>
  a.session.execute<string[]>(
    "return [...document.querySelectorAll('.slide-thumb')].map((t) => (t.classList.contains('active') ? '*' : '') + t.querySelector('.slide-name').textContent);",
  );

// Clicks every slide of the strip in turn, and every layer of each, checking
// the window after each click.
async function switchThroughEverySlide(a: TavroApp) {
  const count = (await strip(a)).length;
  for (let i = 1; i <= count; i++) {
    await a.session.click(`.slide-thumb:nth-child(${i})`);
    await a.session.waitFor(`document.querySelector(".slide-thumb:nth-child(${i})").classList.contains("active")`);
    const layers = await a.session.execute<number>(
      'return document.querySelectorAll(".layers-list .layer-row").length;',
    );
    for (let k = 1; k <= layers; k++) await a.session.click(`.layers-list .layer-row:nth-child(${k})`);
    expect([i, await drawn(a)]).toEqual([i, true]);
  }
}

// Opens the file through the top bar; with `firstLabel`, waits until the
// strip shows it as the label of the first slide.
async function openProjectFile(a: TavroApp, file: string, firstLabel?: string) {
  answerDialogs(file);
  await a.session.click('.topbar-left [aria-label="Load project from JSON file"]');
  if (firstLabel !== undefined) {
    await a.session.waitFor(
      `document.querySelector(".slide-thumb .slide-name")?.textContent === ${JSON.stringify(firstLabel)}`,
    );
  }
}

describe('a damaged project file in the real window', () => {
  it('opens, switches through every slide and exports every image, then restores after a restart', async () => {
    const file = path.join(home, 'damaged.json');
    fs.writeFileSync(file, JSON.stringify(damaged, null, 2));
    const { dataHome, file: session } = newDataHome();
    app = await launch(dataHome);
    await app.session.waitFor('document.querySelector(".konvajs-content")');
    await openProjectFile(app, file, 'Texts');
    expect(await strip(app)).toEqual(['Texts', 'No elements', '*Wrong types']);
    expect(await app.session.execute('return document.querySelector(".preset-dims").textContent;')).toBe(
      '1290 × 2796 px',
    );
    expect(await drawn(app)).toBe(true);
    await switchThroughEverySlide(app);

    const out = path.join(home, 'export');
    fs.mkdirSync(out);
    answerDialogs(out);
    const started = Date.now();
    await app.session.click('[data-action="export-all"]');
    const expected = ['', 'de/'].flatMap((l) =>
      [1, 2, 3].flatMap((n) => iosSizes.map((s) => `${l}tavro-${s.id}-slide-${n}.png`)),
    );
    await until(() => listFiles(out).length === expected.length, 'the exported files', 110_000);
    await app.session.waitFor('!document.querySelector("[data-action=export-all]").disabled', 30_000);
    console.log(
      `Export All of ${expected.length} images, 4 of them without their missing screenshot: ${Date.now() - started} ms`,
    );
    expect(listFiles(out)).toEqual([...expected].sort());
    for (const name of expected) {
      const size = iosSizes.find((s) => name.includes(`tavro-${s.id}-`))!;
      expect([name, pngSize(fs.readFileSync(path.join(out, name)))]).toEqual([
        name,
        { width: size.exportWidth, height: size.exportHeight },
      ]);
    }
    expect(await app.session.execute('return document.querySelector(".export-notice")?.textContent ?? null;')).toBe(
      '4 images were written without their language screenshot, which could not be read.',
    );
    expect(await drawn(app)).toBe(true);

    // The repaired project reaches the automatic save, and the next start
    // restores it drawn.
    await until(
      () => fs.existsSync(session) && fs.readFileSync(session, 'utf8').includes('Wrong types'),
      'the automatic save',
    );
    await app.close();
    app = await launch(dataHome);
    await app.session.waitFor('document.querySelector(".confirm .btn-primary")');
    await app.session.click('.confirm .btn-primary');
    await app.session.waitFor('document.querySelectorAll(".slide-thumb").length === 3');
    expect((await strip(app)).map((l) => l.replace('*', ''))).toEqual(labels);
    await switchThroughEverySlide(app);
  }, 240_000);
});

describe('a project file with a byte-order mark in the real window', () => {
  it('opens as the same file without the mark', async () => {
    const file = path.join(home, 'marked.json');
    const doc = { ...damaged, slides: [{ ...damaged.slides[2], label: 'Marked' }] };
    fs.writeFileSync(file, Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(JSON.stringify(doc, null, 2))]));
    const { dataHome } = newDataHome();
    app = await launch(dataHome);
    await app.session.waitFor('document.querySelector(".konvajs-content")');
    await openProjectFile(app, file, 'Marked');
    expect(await strip(app)).toEqual(['*Marked']);
    expect(await app.session.execute('return document.querySelector(".export-error")?.textContent ?? null;')).toBe(
      null,
    );
    expect(await drawn(app)).toBe(true);
  });
});

describe('a custom size larger than the web view draws, in the real window', () => {
  it('opens at the largest size every slide can be drawn at, and exports at it', async () => {
    const file = path.join(home, 'huge.json');
    const preset = { ...presets[0], id: 'huge', label: 'Huge', exportWidth: 20000, exportHeight: 20000 };
    const doc = {
      ...damaged,
      preset: { ...preset, previewWidth: 800, previewHeight: 800 },
      slides: [damaged.slides[2]],
    };
    fs.writeFileSync(file, JSON.stringify(doc));
    const { dataHome } = newDataHome();
    app = await launch(dataHome);
    await app.session.waitFor('document.querySelector(".konvajs-content")');
    await openProjectFile(app, file, 'No elements');
    // Three slots of it (the widest panorama) stay within the 268,435,456
    // pixels the web view draws in one image.
    expect(await app.session.execute('return document.querySelector(".preset-dims").textContent;')).toBe(
      '9459 × 9459 px',
    );
    const png = path.join(home, 'huge.png');
    answerDialogs(png);
    const started = Date.now();
    await app.session.click('.split-caret');
    await app.session.click('[data-action="export"]');
    await until(() => fs.existsSync(png) && fs.statSync(png).size > 0, 'the exported image', 110_000);
    console.log(`Export of one 9459 × 9459 image: ${Date.now() - started} ms`);
    expect(pngSize(fs.readFileSync(png))).toEqual({ width: 9459, height: 9459 });
    expect(await app.session.execute('return document.querySelector(".export-error")?.textContent ?? null;')).toBe(
      null,
    );
    expect(await drawn(app)).toBe(true);
  }, 180_000);
});

describe('a saved session in the real window', () => {
  it('holding a damaged state: Restore draws it, and every slide and its undo step work', async () => {
    const { dataHome } = newDataHome({
      ...damaged,
      version: 6,
      past: [null, { background: 'none', screenshot: 3, elements: [{ type: 'text' }, { type: 'sticker' }] }],
      future: 'none',
    });
    app = await launch(dataHome);
    await app.session.waitFor('document.querySelector(".confirm .btn-primary")');
    await app.session.click('.confirm .btn-primary');
    await app.session.waitFor('document.querySelectorAll(".slide-thumb").length === 3');
    expect(await strip(app)).toEqual(['Texts', 'No elements', '*Wrong types']);
    expect(await drawn(app)).toBe(true);
    await app.session.click('.topbar-left [aria-label="Undo"]');
    expect(await app.session.execute('return document.querySelectorAll(".layers-list .layer-row").length;')).toBe(1);
    expect(await drawn(app)).toBe(true);
    await switchThroughEverySlide(app);
  });

  it('keeps its place while start-up removes what killed saves left behind', async () => {
    const { dataHome, folder, file } = newDataHome({ ...damaged, version: 6 });
    // Twelve saves and an asset and a template killed before their rename,
    // and one save another instance is writing now (it holds the lock).
    const leftOver = [
      ...Array.from({ length: 12 }, (_, i) => `.tavro-autosave.json.${i.toString(16).padStart(16, '0')}.tmp`),
      'assets/.00000000000000ff.png.00000000000000aa.tmp',
      'templates/.00000000000000ff.tavrotemplate.00000000000000bb.tmp',
    ];
    for (const name of leftOver) {
      fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
      fs.writeFileSync(path.join(folder, name), Buffer.alloc(1 << 20, 'x'));
    }
    const running = path.join(folder, '.tavro-autosave.json.ffffffffffffffff.tmp');
    fs.writeFileSync(running, 'being written');
    const writer = spawn('flock', ['--exclusive', running, 'sleep', '120'], { stdio: 'ignore' });
    const userFile = path.join(folder, 'notes.tmp');
    fs.writeFileSync(userFile, "not the program's");
    try {
      const held = () => spawnSync('flock', ['--nonblock', '--exclusive', running, 'true']).status !== 0;
      await until(held, 'the other writer to hold its lock');
      app = await launch(dataHome);
      await app.session.waitFor('document.querySelector(".confirm .btn-primary")');
      for (const name of leftOver) expect([name, fs.existsSync(path.join(folder, name))]).toEqual([name, false]);
      expect(fs.readFileSync(running, 'utf8')).toBe('being written');
      expect(fs.readFileSync(userFile, 'utf8')).toBe("not the program's");
      expect(JSON.parse(fs.readFileSync(file, 'utf8')).version).toBe(6);
    } finally {
      writer.kill();
    }
  });

  const keptNotice = (a: TavroApp) => a.session.waitFor<string>('document.querySelector(".kept-notice")?.textContent');
  const keptAs = (name: string) => `The last session could not be read. It was kept as ${name} in the data folder.`;

  it('that cannot be read is kept aside, says where, and the start-up goes on as if there were none', async () => {
    const unreadable = '{"version":6,"preset":{"id":"iphone-69"},"slides":[{"id":"s1","label":"Cut off';
    const { dataHome, folder, file } = newDataHome(unreadable);
    app = await launch(dataHome);
    await app.session.waitFor('document.querySelector(".slide-thumb")');
    await until(() => !fs.existsSync(file), 'the unreadable session to be set aside');
    const aside = fs.readdirSync(folder).filter((n) => n.startsWith('tavro-autosave-unreadable-'));
    expect(aside).toHaveLength(1);
    expect(fs.readFileSync(path.join(folder, aside[0]), 'utf8')).toBe(unreadable);
    expect(await keptNotice(app)).toBe(keptAs(aside[0]));
    expect(await app.session.execute('return document.querySelector(".modal-overlay") === null;')).toBe(true);

    // The next change saves a new session beside it.
    await app.session.click('.slide-add');
    await until(() => fs.existsSync(file), 'the automatic save');
    expect(JSON.parse(fs.readFileSync(file, 'utf8')).slides).toHaveLength(2);
    expect(fs.readFileSync(path.join(folder, aside[0]), 'utf8')).toBe(unreadable);
  });

  // A link to itself: the system answers "too many levels of symbolic links"
  // to any look at it, which is not "no such file".
  it('that cannot even be looked at is moved aside as it stands, says where, and is never written over', async () => {
    const { dataHome, folder, file } = newDataHome();
    fs.symlinkSync('tavro-autosave.json', file);
    app = await launch(dataHome);
    const notice = await keptNotice(app);
    const aside = fs.readdirSync(folder).filter((n) => n.startsWith('tavro-autosave-unreadable-'));
    expect(aside).toHaveLength(1);
    expect(notice).toBe(keptAs(aside[0]));
    expect(fs.readlinkSync(path.join(folder, aside[0]))).toBe('tavro-autosave.json');
    expect(await app.session.execute('return document.querySelector(".modal-overlay") === null;')).toBe(true);

    await app.session.click('.slide-add');
    await until(() => fs.existsSync(file) && !fs.lstatSync(file).isSymbolicLink(), 'the automatic save');
    expect(JSON.parse(fs.readFileSync(file, 'utf8')).slides).toHaveLength(2);
    expect(fs.readlinkSync(path.join(folder, aside[0]))).toBe('tavro-autosave.json');
  });
});

describe('failed saves and opens in the real window', () => {
  const errorShown = (a: TavroApp) => a.session.waitFor<string>('document.querySelector(".export-error")?.textContent');
  const dismiss = (a: TavroApp) => a.session.click('.canvas-area');

  it('show their error under the export button and leave the project as it was', async () => {
    const { dataHome } = newDataHome();
    app = await launch(dataHome);
    await app.session.waitFor('document.querySelector(".konvajs-content")');

    // Outside the folders the program may write.
    const outside = path.join(os.tmpdir(), `tavro-outside-${process.pid}.json`);
    answerDialogs(outside);
    await app.session.click('.topbar-left [aria-label="Save project to JSON file"]');
    expect(await errorShown(app)).toBe(forbiddenPath(outside));
    expect(fs.existsSync(outside)).toBe(false);
    await dismiss(app);

    // A folder the system refuses: the "folder" is a file.
    const notFolder = path.join(home, 'not-a-folder');
    fs.writeFileSync(notFolder, 'x');
    answerDialogs(path.join(notFolder, 'p.json'));
    await app.session.click('.topbar-left [aria-label="Save project to JSON file"]');
    expect(await errorShown(app)).toBe(`failed to write file at path: ${notFolder}/p.json: Not a directory`);
    await dismiss(app);

    // Files that are no project: the project stays as it was.
    const notJson = path.join(home, 'notes.json');
    fs.writeFileSync(notJson, 'my notes, not a project');
    await openProjectFile(app, notJson);
    expect(await errorShown(app)).toBe('This file is not a Tavro project: it is not valid JSON.');
    await dismiss(app);
    const noSize = path.join(home, 'watch.json');
    fs.writeFileSync(noSize, JSON.stringify({ ...damaged, preset: { id: 'watch-45' } }));
    await openProjectFile(app, noSize);
    expect(await errorShown(app)).toBe(
      'This file is not a Tavro project: it names no screenshot size the editor knows.',
    );
    expect(await strip(app)).toEqual(['*Slide 1']);
    expect(await drawn(app)).toBe(true);
  });

  it('on a full disk (the file-size limit) shows the error and keeps the file that was there', async () => {
    const { dataHome } = newDataHome();
    app = await launch(dataHome);
    await app.session.waitFor('document.querySelector(".konvajs-content")');
    const file = path.join(home, 'big.json');
    // A project well past the limit: a label of 200,000 characters.
    fs.writeFileSync(
      file,
      JSON.stringify({ ...damaged, slides: [{ ...damaged.slides[0], label: 'x'.repeat(200_000) }] }),
    );
    await openProjectFile(app, file, 'x'.repeat(200_000));
    fs.writeFileSync(file, 'the last good save');

    // This window's process: the one started on this data folder (a program
    // an earlier test ended may still be on its way out).
    const pids = processesOf(tavroBinary).filter((pid) =>
      fs.readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(`XDG_DATA_HOME=${dataHome}`),
    );
    expect(pids).toHaveLength(1);
    execFileSync('prlimit', [`--pid=${pids[0]}`, '--fsize=65536:']);
    answerDialogs(file);
    await app.session.click('.topbar-left [aria-label="Save project to JSON file"]');
    expect(await errorShown(app)).toBe(`failed to write file at path: ${file}: File too large`);
    expect(fs.readFileSync(file, 'utf8')).toBe('the last good save');
    expect(fs.readdirSync(home).filter((n) => n.endsWith('.tmp'))).toEqual([]);
    expect(await drawn(app)).toBe(true);
  });
});

describe('file permissions in the real window', () => {
  it('keep a 0600 project file and a 0600 automatic save at 0600 after a save', async () => {
    const { dataHome, file: session } = newDataHome();
    const file = path.join(home, 'private.json');
    fs.writeFileSync(file, JSON.stringify({ ...damaged, slides: [damaged.slides[2]] }));
    fs.chmodSync(file, 0o600);
    app = await launch(dataHome);
    await app.session.waitFor('document.querySelector(".konvajs-content")');
    await openProjectFile(app, file, 'No elements');

    answerDialogs(file);
    await app.session.click('.topbar-left [aria-label="Save project to JSON file"]');
    await until(() => fs.readFileSync(file, 'utf8').startsWith('{\n  "version": 4,'), 'the saved project');
    expect(fs.statSync(file).mode & 0o777).toBe(0o600);

    await until(() => fs.existsSync(session), 'the automatic save');
    fs.chmodSync(session, 0o600);
    const before = fs.readFileSync(session, 'utf8');
    await app.session.click('.slide-add');
    await until(() => fs.readFileSync(session, 'utf8') !== before, 'the next automatic save');
    expect(fs.statSync(session).mode & 0o777).toBe(0o600);
  });
});
