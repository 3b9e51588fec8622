// Long work in the real window ends on the document it started from: a
// translation answered by a DeepL stand-in on loopback, which holds its
// answer until the test lets it go, lands only on the project it was started
// on and never midway through Export All; a project opened while Export All
// or a video export runs is refused, and every image and every second of the
// video shows the project the output was started for.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { presets } from '../../ui/editor/presets';
import { fakeDeepl, translatedText, type FakeService } from '../support/fakeStores';
import { decodeFrame, hex, near } from '../support/mp4';
import { until } from '../support/poll';
import { invokeInPage, launchTavro, type TavroApp } from '../support/tavro';
import type { Session } from '../support/webdriver';

const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-long-work-'));
const answers = path.join(home, 'dialog-answers.json');
const deeplKey = 'a1b2c3d4-0000-4000-8000-e2e000000050:fx';
const macos = presets.find((p) => p.id === 'macos')!;

interface Caption {
  id: string;
  text: string;
  localized?: Record<string, string>;
}
interface Stored {
  currentSlideIndex: number;
  projectLocales: string[];
  slides: Array<{ id: string; label: string; elements: Caption[] }>;
}

const caption = (id: string, text: string, localized?: Record<string, string>) => ({
  id,
  type: 'text',
  x: 40,
  y: 60,
  text,
  fontSize: 48,
  fontFamily: 'Inter',
  fill: '#ffffff',
  fontStyle: 'bold',
  ...(localized ? { localized } : {}),
});
const projectOf = (slides: Array<{ id: string; color: string; elements: Caption[] }>) => ({
  version: 4,
  preset: macos,
  currentSlideIndex: 0,
  projectLocales: ['de'],
  variants: [],
  slides: slides.map((s, i) => ({
    id: s.id,
    label: `Slide ${i + 1}`,
    elements: s.elements,
    screenshot: null,
    background: { type: 'solid', color: s.color },
  })),
});

// Project A: what is translated first.
const projectA = projectOf([
  { id: 'a1', color: '#1e1b4b', elements: [caption('at1', 'Hello')] },
  { id: 'a2', color: '#1e1b4b', elements: [caption('at2', 'Fast uploads')] },
]);
// Project B: German captions typed by hand, which nothing of A may touch.
const projectB = projectOf([
  { id: 'b1', color: '#000000', elements: [caption('bt1', 'Hello', { de: 'Von Hand: Hallo' })] },
  { id: 'b2', color: '#000000', elements: [caption('bt2', 'Fast uploads', { de: 'Von Hand: Schnell' })] },
]);
// Project C: eight slides, each its own colour and caption.
const colors = ['#dc2626', '#ea580c', '#ca8a04', '#16a34a', '#0891b2', '#2563eb', '#7c3aed', '#db2777'];
const captions = colors.map((_, i) => `Caption ${i + 1}`);
const projectC = {
  ...projectOf(colors.map((color, i) => ({ id: `c${i}`, color, elements: [caption(`ct${i}`, captions[i])] }))),
  currentSlideIndex: 2,
};

// The stand-in's answers wait for this gate while it is shut.
let gate: Promise<void> = Promise.resolve();
let openGate = () => {};
const shutGate = () => (gate = new Promise((resolve) => (openGate = resolve)));

let deepl: FakeService;
let app: TavroApp;
let session: Session;

function answerDialogs(...paths: string[]) {
  fs.writeFileSync(answers, paths.map((p) => `${JSON.stringify(p)}\n`).join(''));
}
const dialogRequests = () =>
  fs.existsSync(`${answers}.requests`) ? fs.readFileSync(`${answers}.requests`, 'utf8').trim().split('\n').length : 0;

const labels = (project: { slides: Array<{ label: string }> }) => JSON.stringify(project.slides.map((s) => s.label));
const thumbClasses = () =>
  session.execute<string[]>("return [...document.querySelectorAll('.slide-thumb')].map((t) => t.className);");

function write(name: string, project: unknown): string {
  const file = path.join(home, name);
  fs.writeFileSync(file, JSON.stringify(project, null, 2));
  return file;
}

// Waits for the project's own slides, its current caption on the canvas and
// the undo history emptied: the one open before may look the same.
async function openProject(file: string, project: Stored) {
  answerDialogs(file);
  await session.click('.topbar-left [aria-label="Load project from JSON file"]');
  const first = JSON.stringify(project.slides[project.currentSlideIndex].elements[0].text);
  await session.waitFor(
    `((labels) => { const thumbs = [...document.querySelectorAll(".slide-thumb")];
       const stage = window.Konva.stages.find((s) => s.container().isConnected);
       return thumbs.length === labels.length && stage.find('Text').some((t) => t.text() === ${first}) &&
         document.querySelector('[aria-label=Undo]').disabled; })(${labels(project)})`,
  );
}

// The project as the editor holds it now, through the project file.
async function saved(name: string): Promise<Stored> {
  const file = path.join(home, name);
  answerDialogs(file);
  await session.click('.topbar-left [aria-label="Save project to JSON file"]');
  await until(() => fs.existsSync(file), name);
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

async function openLanguages() {
  await session.click('[data-action=locales]');
  await session.waitFor("!!document.querySelector('.locales-dialog')");
}

async function closeDialog() {
  await session.click('.modal-close');
  await session.waitFor("document.querySelector('.modal') === null");
}

// Starts a translation of the project open now and leaves it waiting for
// the stand-in, with the dialog closed.
async function startTranslation() {
  shutGate();
  const before = deepl.received.length;
  await openLanguages();
  await session.click('[data-action=translate]');
  await until(() => deepl.received.length > before, 'the request to DeepL');
  await closeDialog();
}

// Records the texts the slide shows each time an image of it is drawn, and
// lets `onRender` act at the n-th drawing.
async function recordDrawings(layer: 'slide' | 'stage', act = 'null') {
  await session.execute(`
    const stage = window.Konva.stages.find((s) => s.container().isConnected);
    const target = ${layer === 'stage' ? 'stage' : "stage.getLayers().find((l) => l.name() === 'slide')"};
    window.__drawn = [];
    const act = ${act};
    const render = Object.getPrototypeOf(target).toCanvas;
    target.toCanvas = function (options) {
      window.__drawn.push(stage.find('Text').map((t) => t.text()));
      if (act) act(window.__drawn.length);
      return render.call(this, options);
    };`);
}
const drawings = () => session.execute<string[][]>('return window.__drawn;');
const stopRecording = () =>
  session.execute(`
    const stage = window.Konva.stages.find((s) => s.container().isConnected);
    delete stage.toCanvas;
    delete stage.getLayers().find((l) => l.name() === 'slide').toCanvas;`);

// A click on the open button from inside the page at the n-th drawing, so
// that the project is asked for while the output is midway.
const openAt = (n: number) =>
  `(count) => { if (count === ${n}) document.querySelector('.topbar-left [aria-label="Load project from JSON file"]').click(); }`;

const pngs = (dir: string) =>
  fs
    .readdirSync(dir, { recursive: true })
    .map(String)
    .filter((f) => f.endsWith('.png'));

const refusedOpen = 'An export is running; open the project when it has finished';

const fileA = write('a.json', projectA);
const fileB = write('b.json', projectB);
const fileC = write('c.json', projectC);

beforeAll(async () => {
  deepl = await fakeDeepl(deeplKey, [], () => gate);
  app = await launchTavro({ env: { TAVRO_DEEPL_FREE_URL: deepl.url, TAVRO_DIALOG_ANSWERS: answers } });
  session = app.session;
  await invokeInPage(session, 'clear_credential', { kind: 'translate' });
  await session.waitFor('document.querySelector(".konvajs-content")');
  await openLanguages();
  await session.click('.locales-dialog [data-provider=deepl]');
  await session.sendKeys('.locales-key', deeplKey);
  await session.click('[data-action=save-key]');
  await session.waitFor("document.querySelector('.locales-dialog .status-ok')?.textContent === 'API key configured'");
  await closeDialog();
});

afterAll(async () => {
  openGate();
  if (session) await invokeInPage(session, 'clear_credential', { kind: 'translate' });
  await app?.close();
  await deepl?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

describe('a translation', () => {
  it('started on one project lands nowhere once another is open, and says so', async () => {
    await openProject(fileA, projectA);
    await startTranslation();
    await openProject(fileB, projectB);
    const asOpened = await saved('b-opened.json');
    const autosave = path.join(app.dataHome, 'com.dunmo.tavro', 'tavro-autosave.json');
    const storedB = () => (fs.existsSync(autosave) ? (JSON.parse(fs.readFileSync(autosave, 'utf8')) as Stored) : null);
    const slideIds = () => storedB()?.slides.map((s) => s.id);
    await until(() => JSON.stringify(slideIds()) === '["b1","b2"]', "B's automatic save");

    openGate();
    await session.waitFor("document.querySelector('.locales-dropped') !== null", 30_000);
    expect(await session.execute("return document.querySelector('.locales-dropped').textContent;")).toBe(
      'The translation was dropped: it was started on the project that was open before, not on this one.',
    );
    expect(deepl.received).toHaveLength(1);
    const now = await saved('b-after.json');
    expect(now.slides).toEqual(asOpened.slides);
    expect(now.projectLocales).toEqual(['de']);

    // A change of slide makes the automatic save write what the editor holds.
    await session.click('.slide-thumb:nth-child(2)');
    await until(() => storedB()?.currentSlideIndex === 1, 'a new save');
    expect(storedB()!.slides.map((s) => s.elements)).toEqual(asOpened.slides.map((s) => s.elements));
    expect(storedB()!.projectLocales).toEqual(['de']);

    await openLanguages();
    expect(await session.execute("return document.querySelector('.locales-done');")).toBeNull();
    expect(await session.execute("return document.querySelector('[data-action=translate]').disabled;")).toBe(false);
    await closeDialog();
  });

  it('answered while Export All runs lands after it, so that every image shows the captions of its start', async () => {
    await openProject(fileC, projectC);
    await recordDrawings('slide');
    await startTranslation();
    const out = path.join(home, 'export-translating');
    fs.mkdirSync(out);
    answerDialogs(out);
    await session.click('[data-action="export-all"]');
    await session.waitFor('window.__drawn.length >= 3', 60_000);
    openGate();
    await until(() => pngs(out).length === 16, 'sixteen images', 120_000);
    await session.waitFor('!document.querySelector("[data-action=export-all]").disabled', 30_000);

    // Slide by slide, the base language and then German.
    const drawn = await drawings();
    expect(drawn).toEqual(captions.flatMap((c) => [[c], [c]]));
    // The translation landed once the export had ended, as one undo step.
    await session.waitFor("document.querySelector('[aria-label=Undo]').disabled === false");
    const translated = await saved('c-translated.json');
    expect(translated.slides.map((s) => s.elements[0].localized)).toEqual(
      captions.map((c) => ({ de: translatedText('DE', c) })),
    );
  }, 180_000);
});

describe('a project opened while an output runs', () => {
  it('is refused during Export All, whose images all show the project it started for', async () => {
    await openProject(fileC, projectC);
    const current = await thumbClasses();
    await recordDrawings('slide', openAt(3));
    const out = path.join(home, 'export-opening');
    fs.mkdirSync(out);
    const asked = dialogRequests();
    answerDialogs(out, fileB);
    await session.click('[data-action="export-all"]');
    await session.waitFor(`document.querySelector('.export-error')?.textContent === ${JSON.stringify(refusedOpen)}`);
    await until(() => pngs(out).length === 16, 'sixteen images', 120_000);
    await session.waitFor('!document.querySelector("[data-action=export-all]").disabled', 30_000);
    await stopRecording();

    // Only the folder was asked for.
    expect(dialogRequests() - asked).toBe(1);
    const drawn = await drawings();
    expect(drawn).toEqual(captions.flatMap((c) => [[c], [c]]));
    expect(await thumbClasses()).toEqual(current);

    // Once it has ended the project opens, as in its file.
    await openProject(fileB, projectB);
    const opened = await saved('b-reopened.json');
    expect(opened.slides.map((s) => s.elements)).toEqual(projectB.slides.map((s) => s.elements));
  }, 180_000);

  it('is refused during a video export, every second of which shows the project it started for', async () => {
    await openProject(fileC, projectC);
    const current = await thumbClasses();
    // The video's capture draws the whole stage once per slide.
    await recordDrawings('stage', openAt(3));
    const file = path.join(home, 'preview.mp4');
    await session.click('.split-caret');
    await session.execute(
      "[...document.querySelectorAll('.menu-item')].find((b) => b.textContent.includes('Video')).click();",
    );
    await session.waitFor("document.querySelector('.video-settings') !== null");
    await session.execute(`
      const field = document.querySelector('#video-seconds');
      Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), 'value').set.call(field, '1');
      field.dispatchEvent(new Event('input', { bubbles: true }));`);
    await session.waitFor("document.querySelector('.video-seconds').textContent === '1s'");
    // The project for the open, should it be asked for; once the open has
    // been refused or asked, the file for the video.
    const asked = dialogRequests();
    answerDialogs(fileB);
    await session.execute(
      "[...document.querySelectorAll('.modal-footer button')].find((b) => b.textContent === 'Export video').click();",
    );
    await session.waitFor(
      `document.querySelector('.export-error')?.textContent === ${JSON.stringify(refusedOpen)} || window.__drawn.length > 3`,
      60_000,
    );
    const openAsked = dialogRequests() > asked;
    answerDialogs(file);
    await until(() => fs.existsSync(file), 'the saved video', 150_000);
    await session.waitFor("document.querySelector('.modal') === null", 20_000);
    await stopRecording();

    expect(openAsked).toBe(false);
    expect(await session.execute("return document.querySelector('.export-error')?.textContent;")).toBe(refusedOpen);
    expect((await drawings()).map(([text]) => text)).toEqual(captions);
    expect(await thumbClasses()).toEqual(current);
    // Each second its own slide's colour, top middle, clear of the caption.
    const frames = colors.map((_, i) => decodeFrame(file, 30 * i + 5, 1920, 1080).pixel(960, 20));
    expect(frames.map((rgb, i) => near(rgb, hex(colors[i])))).toEqual(colors.map(() => true));
  }, 180_000);
});
