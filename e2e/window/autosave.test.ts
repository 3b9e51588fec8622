// The automatic session save in the real program: the offer to restore it at
// the next start, what Restore and Start fresh do, and the save written after
// a change.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { launchAttached, launchTavro, processesOf, webProcessesOf, type TavroApp } from '../support/tavro';
import type { Session } from '../support/webdriver';
import { tavroBinary, wmCloseBinary } from '../support/paths';
import { readEditor } from '../support/editorProbe';
import { presets } from '../../ui/editor/presets';
import { until } from '../support/poll';

const redPng =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';
const preset = presets[0];
const background = { type: 'solid', color: '#202020' };
const emoji = (id: string) => ({ id, type: 'emoji', x: 20, y: 40, emoji: '🔥', fontSize: 52 });
const slide = (id: string, elements: unknown[]) => ({ id, label: id, elements, screenshot: null, background });

// The session a previous window left: two slides, the second current, with one
// undo step that takes its second element away again.
const session = {
  version: 6,
  preset,
  currentSlideIndex: 1,
  projectLocales: ['de'],
  variants: [],
  slides: [
    slide('First', [emoji('e1')]),
    slide('Second', [
      emoji('e2'),
      { id: 'i1', type: 'image', src: 'asset://0000000000000001.png', x: 0, y: 0, width: 50, height: 50 },
    ]),
  ],
  past: [{ background, screenshot: null, elements: [emoji('e2')] }],
  future: [],
};

let app: TavroApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

function dataFolderWith(saved: unknown): { dataHome: string; file: string } {
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-data-'));
  const folder = path.join(dataHome, 'com.dunmo.tavro');
  fs.mkdirSync(path.join(folder, 'assets'), { recursive: true });
  fs.writeFileSync(path.join(folder, 'assets', '0000000000000001.png'), Buffer.from(redPng.split(',')[1], 'base64'));
  const file = path.join(folder, 'tavro-autosave.json');
  fs.writeFileSync(file, JSON.stringify(saved));
  return { dataHome, file };
}

const layerNames = (a: TavroApp) =>
  a.session.execute<string[]>(
    "return [...document.querySelectorAll('.layers-list .layer-row')].map((r) => r.className);",
  );

describe('the automatic save across restarts', () => {
  it('offers the last session, and Restore brings back its slides and undo history', async () => {
    const { dataHome, file } = dataFolderWith(session);
    app = await launchTavro({ dataHome });
    const overlay = await app.session.waitFor<{ z: string; title: string; buttons: string[] }>(
      `(() => { const o = document.querySelector('.modal-overlay'); if (!o) return null;
         return { z: getComputedStyle(o).zIndex, title: o.querySelector('.confirm-title').textContent,
                  buttons: [...o.querySelectorAll('button')].map((b) => b.textContent) }; })()`,
    );
    expect(overlay).toEqual({ z: '1200', title: 'Restore previous session?', buttons: ['Start fresh', 'Restore'] });
    // Behind the offer nothing is saved, whatever happens.
    await new Promise((r) => setTimeout(r, 2000));
    expect(JSON.parse(fs.readFileSync(file, 'utf8'))).toEqual(session);

    await app.session.click('.confirm .btn-primary');
    expect(await app.session.execute('return document.querySelector(".modal-overlay") === null;')).toBe(true);
    const strip = await app.session.execute<string[]>(
      "return [...document.querySelectorAll('.slide-thumb')].map((t) => t.className + ' ' + t.querySelector('.slide-name').textContent);",
    );
    expect(strip).toEqual(['slide-thumb First', 'slide-thumb active Second']);
    expect((await layerNames(app)).length).toBe(2);

    // The undo step came back with the session.
    await app.session.click('.topbar-left [aria-label="Undo"]');
    expect((await layerNames(app)).length).toBe(1);

    // That change is saved 1500 ms later, the image still a reference.
    await until(() => JSON.parse(fs.readFileSync(file, 'utf8')).future?.length === 1, 'the automatic save');
    const written = fs.readFileSync(file, 'utf8');
    expect(written.startsWith('{"version":6,"preset":')).toBe(true);
    const doc = JSON.parse(written);
    expect(doc.slides[1].elements).toEqual([emoji('e2')]);
    expect(doc.future[0].elements[1]).toMatchObject({
      type: 'image',
      src: expect.stringMatching(/^asset:\/\/[0-9a-f]{16}\.png$/),
    });
    expect(doc.projectLocales).toEqual(['de']);
  });

  // Killed twice within a minute: the first death loads the page again at
  // once, the second when the minute since then has passed. Each time the
  // page says that what ran in it has ended, in the offer or on its own.
  // The test waits out the program's minute, so its limit leaves room above
  // the minute and the two starts of the page.
  it('brings the editor back after every death of its web process, saying what ended', async () => {
    const { dataHome, file } = dataFolderWith(session);
    const attached = await launchAttached(tavroBinary, { dataHome });
    // The web view's own process of this program.
    const webProcesses = () => webProcessesOf(dataHome);
    // Ended as a failed check in the engine ends it.
    const killWebProcess = () => {
      const running = webProcesses();
      expect(running).toHaveLength(1);
      process.kill(Number(running[0]), 'SIGKILL');
      return running[0];
    };
    const notices = (page: Session) =>
      page.execute<string[]>(
        "return [...document.querySelectorAll('.restore-reloaded, .reload-notice')].map((n) => n.className + ': ' + n.textContent);",
      );
    const reloaded =
      'The editor was reloaded after its process stopped. An export or video that was running then has ended.';
    try {
      let page = attached.session;
      await page.waitFor('document.querySelector(".confirm .btn-primary")');
      expect(await notices(page)).toEqual([]);
      await page.click('.confirm .btn-primary');
      await page.waitFor('document.querySelectorAll(".slide-thumb").length === 2');
      killWebProcess();

      // The driver drops a session whose page died; the program stays.
      page = await attached.reattach(false);
      const title = await page.waitFor<string>(
        'document.querySelector(".modal-overlay .confirm-title")?.textContent',
        30_000,
      );
      expect(title).toBe('Restore previous session?');
      expect(await notices(page)).toEqual([`restore-reloaded note-warn: ${reloaded}`]);
      expect(await page.url()).toBe('tavro://localhost/index.html');
      await page.click('.confirm .btn-primary');
      const strip = await page.execute<string[]>(
        "return [...document.querySelectorAll('.slide-thumb .slide-name')].map((n) => n.textContent);",
      );
      expect(strip).toEqual(['First', 'Second']);
      expect(await notices(page)).toEqual([]);
      // Nothing left to offer at the next load.
      fs.rmSync(file);

      const second = killWebProcess();
      const killedAt = Date.now();
      await until(() => webProcesses().some((pid) => pid !== second), 'a new web process', 80_000);
      page = await attached.reattach(false);
      await page.waitFor('document.querySelector(".reload-notice")', 80_000 - (Date.now() - killedAt));
      expect(Date.now() - killedAt).toBeLessThan(80_000);
      expect(await notices(page)).toEqual([`reload-notice note-warn: ${reloaded}`]);
      expect(await page.execute('return document.querySelector(".modal-overlay") === null;')).toBe(true);
      await page.click('.canvas-area');
      expect(await notices(page)).toEqual([]);

      // A reload of the page's own says nothing.
      await page.execute('window.beforeReload = true; location.reload();');
      await page.waitFor('!window.beforeReload && document.querySelector(".slide-thumb")');
      await new Promise((r) => setTimeout(r, 1000));
      expect(await notices(page)).toEqual([]);

      const log = attached
        .stderr()
        .split('\n')
        .filter((line) => line.includes('web'));
      expect(log).toEqual([
        "tavro: the web view's process ended unexpectedly; loading the page again now",
        expect.stringMatching(
          /^tavro: the web view's process ended unexpectedly less than a minute after the page was last loaded again; loading it again in \d+ s$/,
        ),
        expect.stringMatching(/^tavro: loading the page again, \d+ s after its web process ended$/),
      ]);
    } finally {
      await attached.close();
    }
  }, 200_000);

  it('removes the stored session on Start fresh, so the next start offers nothing', async () => {
    const { dataHome, file } = dataFolderWith(session);
    app = await launchTavro({ dataHome });
    await app.session.waitFor('document.querySelector(".confirm .btn-secondary")');
    await app.session.click('.confirm .btn-secondary');
    await until(() => !fs.existsSync(file), 'the stored session to go');
    expect((await layerNames(app)).length).toBe(0);
    await app.close();

    app = await launchTavro({ dataHome });
    await app.session.waitFor('document.querySelector(".slide-thumb")');
    await new Promise((r) => setTimeout(r, 1000));
    expect(await app.session.execute('return document.querySelector(".modal-overlay") === null;')).toBe(true);
  });

  it('offers nothing for a session whose slides are all empty, and overwrites it after the next change', async () => {
    const { dataHome, file } = dataFolderWith({ ...session, slides: [slide('Empty', [])], past: [] });
    app = await launchTavro({ dataHome });
    await app.session.waitFor('document.querySelector(".slide-thumb")');
    await new Promise((r) => setTimeout(r, 1000));
    expect(await app.session.execute('return document.querySelector(".modal-overlay") === null;')).toBe(true);
    await app.session.click('.slide-add');
    await until(() => JSON.parse(fs.readFileSync(file, 'utf8')).slides.length === 2, 'the automatic save');
  });
});

describe('what the last window did, after a restart', () => {
  const caption = (id: string, text: string) => ({
    id,
    type: 'text',
    x: 40,
    y: 80,
    text,
    fontSize: 28,
    fontFamily: 'Inter',
    fill: '#ffffff',
    fontStyle: 'bold',
  });
  // Two slides of one caption each, the first current.
  const captions = {
    ...session,
    currentSlideIndex: 0,
    slides: [slide('First', [caption('t1', 'Morning')]), slide('Second', [caption('t2', 'Evening')])],
    past: [],
  };
  const contentField = '.insp-props .prop > textarea';
  const undoButton = '.topbar-left [aria-label="Undo"]';

  const restore = async () => {
    app = await launchTavro({ dataHome: app!.dataHome });
    await app.session.waitFor('document.querySelector(".confirm .btn-primary")');
    await app.session.click('.confirm .btn-primary');
  };
  // Types at the end of the current slide's caption, one undo step a key.
  const typeInCaption = async (keys: string) => {
    await app!.session.click('.layers-list .layer-row');
    await app!.session.waitFor(`document.querySelector('${contentField}') !== null`);
    await app!.session.execute(
      `const area = document.querySelector(arguments[0]);
       area.focus();
       area.setSelectionRange(area.value.length, area.value.length);`,
      contentField,
    );
    await app!.session.sendKeys(contentField, keys);
  };
  const captionText = async () => {
    const [shown] = (await readEditor(app!.session)).elements;
    return shown?.type === 'text' ? shown.text : undefined;
  };
  const showSlide = (n: number) => app!.session.click(`.slide-thumb:nth-child(${n})`);

  it('gives every slide its own undo steps back', async () => {
    const { dataHome, file } = dataFolderWith(captions);
    app = await launchTavro({ dataHome });
    await app.session.waitFor('document.querySelector(".confirm .btn-primary")');
    await app.session.click('.confirm .btn-primary');
    await typeInCaption('!');
    await showSlide(2);
    await typeInCaption('?');
    await until(() => {
      const doc = JSON.parse(fs.readFileSync(file, 'utf8'));
      return doc.slides[0].elements[0].text === 'Morning!' && doc.slides[1].elements[0].text === 'Evening?';
    }, 'the automatic save');
    await app.close();

    await restore();
    expect(await captionText()).toBe('Evening?');
    await app.session.click(undoButton);
    expect(await captionText()).toBe('Evening');
    await showSlide(1);
    expect(await captionText()).toBe('Morning!');
    await app.session.click(undoButton);
    expect(await captionText()).toBe('Morning');
  });

  it('writes a change made just before the window is closed as a user closes it', async () => {
    const { dataHome } = dataFolderWith(captions);
    app = await launchTavro({ dataHome });
    await app.session.waitFor('document.querySelector(".confirm .btn-primary")');
    await app.session.click('.confirm .btn-primary');
    await typeInCaption(' sun');
    await new Promise((r) => setTimeout(r, 300));
    const [pid] = processesOf(tavroBinary, dataHome);
    execFileSync(wmCloseBinary, [String(pid)]);
    await until(() => processesOf(tavroBinary, dataHome).length === 0, 'the program to end');
    await app.close();

    await restore();
    expect(await captionText()).toBe('Morning sun');
  });
});
