// The automatic save where things go wrong, in the real program: a second
// window on the same data folder, a disk that fills up, a data folder that
// cannot be made, the ways to end the program other than the close button,
// a session file far too large, and a history full of one large picture.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { afterEach, describe, expect, it } from 'vitest';
import { invokeInPage, launchAttached, launchTavro, processesOf, type TavroApp } from '../support/tavro';
import { tavroBinary, wmCloseBinary } from '../support/paths';
import { readEditor } from '../support/editorProbe';
import { until } from '../support/poll';
import { presets } from '../../ui/editor/presets';

const background = { type: 'solid', color: '#202020' };
const emoji = (id: string, x = 20) => ({ id, type: 'emoji', x, y: 40, emoji: '🔥', fontSize: 52 });
const slide = (id: string, elements: unknown[]) => ({ id, label: id, elements, screenshot: null, background });
const session = (slides: unknown[], past: unknown[] = []) => ({
  version: 6,
  preset: presets[0],
  currentSlideIndex: 0,
  projectLocales: [],
  variants: [],
  slides,
  past,
  future: [],
});

// A data home whose data folder holds `saved` as its session.
function seeded(saved: unknown, dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-data-'))) {
  const folder = path.join(dataHome, 'com.dunmo.tavro');
  fs.mkdirSync(folder, { recursive: true });
  const file = path.join(folder, 'tavro-autosave.json');
  fs.writeFileSync(file, typeof saved === 'string' ? saved : JSON.stringify(saved));
  return { dataHome, folder, file };
}

const stored = (file: string) => JSON.parse(fs.readFileSync(file, 'utf8'));
const noticeOf = (app: TavroApp) =>
  app.session.execute<string | null>("return document.querySelector('.autosave-notice')?.className ?? null;");
const noticeText = (app: TavroApp) =>
  app.session.execute<string | null>("return document.querySelector('.autosave-notice')?.textContent ?? null;");
const restore = async (app: TavroApp) => {
  await app.session.waitFor('document.querySelector(".confirm .btn-primary")');
  await app.session.click('.confirm .btn-primary');
};
const slideCount = async (app: TavroApp) => (await readEditor(app.session)).slides.length;

const apps: TavroApp[] = [];
const launch = async (...args: Parameters<typeof launchTavro>) => {
  const app = await launchTavro(...args);
  apps.push(app);
  return app;
};
afterEach(async () => {
  for (const app of apps.splice(0)) await app.close().catch(() => {});
});

describe('one session, one window', () => {
  it('lets a second window on the data folder neither offer, remove nor overwrite the first one’s session', async () => {
    const { dataHome, file } = seeded(session([slide('First', [emoji('e1')])]));
    const first = await launch({ dataHome });
    await restore(first);
    await first.session.click('.slide-add');
    await until(() => stored(file).slides.length === 2, 'the first window’s save');
    const [firstPid] = processesOf(tavroBinary, dataHome);

    const second = await launch({ dataHome });
    await second.session.waitFor('document.querySelector(".autosave-notice")', 20_000);
    expect(await noticeOf(second)).toBe('reload-notice autosave-notice autosave-elsewhere note-warn');
    expect(await noticeText(second)).toMatch(/^Another Tavro window is open on the same data folder/);
    // No offer, so no Start fresh that could remove the first window's file.
    expect(await second.session.execute('return document.querySelector(".modal-overlay") === null;')).toBe(true);
    await second.session.click('.slide-add');
    await second.session.click('.slide-add');
    await second.session.click('.canvas-area');
    await new Promise((r) => setTimeout(r, 3000));
    expect(stored(file).slides.length).toBe(2);
    expect(await noticeOf(second)).toMatch(/autosave-elsewhere/);

    // The first window goes on saving.
    await first.session.click('.slide-add');
    await until(() => stored(file).slides.length === 3, 'the first window’s next save');
    expect(await noticeOf(first)).toBeNull();

    // Ended by a crash, it leaves the session free for the next start.
    process.kill(firstPid, 'SIGKILL');
    await until(() => !processesOf(tavroBinary, dataHome).includes(firstPid), 'the first window to end');
    const third = await launch({ dataHome });
    await restore(third);
    expect(await slideCount(third)).toBe(3);
    await third.session.click('.slide-add');
    await until(() => stored(file).slides.length === 4, 'the third window’s save');
    expect(await noticeOf(third)).toBeNull();
  }, 180_000);
});

// Mounting a file system takes root; the tests run as root here.
const asRoot = process.getuid?.() === 0;

describe.runIf(asRoot)('a disk that fills up', () => {
  it('says so while saves fail, keeps the last good file, and stops saying so once a save lands', async () => {
    const mount = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-full-'));
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=4m', 'tmpfs', mount]);
    try {
      const { dataHome, file } = seeded(session([slide('First', [emoji('e1')])]), mount);
      const app = await launch({ dataHome });
      await restore(app);
      await app.session.click('.slide-add');
      await until(() => stored(file).slides.length === 2, 'the first save');
      const good = fs.readFileSync(file, 'utf8');

      // Everything left taken by one file.
      const filler = path.join(mount, 'filler');
      const fill = () => {
        const fd = fs.openSync(filler, 'w');
        try {
          for (;;) fs.writeSync(fd, Buffer.alloc(16 * 1024, 1));
        } catch (error) {
          expect((error as NodeJS.ErrnoException).code).toBe('ENOSPC');
        } finally {
          fs.closeSync(fd);
        }
      };
      fill();
      const edited = Date.now();
      await app.session.click('.slide-add');
      await app.session.waitFor('document.querySelector(".autosave-failing")', 10_000);
      expect(Date.now() - edited).toBeLessThan(5000);
      expect(await noticeText(app)).toMatch(
        /^Your latest changes could not be saved automatically: .*No space left on device.*\. Tavro tries again after your next change\.$/,
      );
      await app.session.click('.canvas-area');
      await app.session.click('.slide-add');
      await new Promise((r) => setTimeout(r, 2500));
      expect(await noticeOf(app)).toMatch(/autosave-failing/);
      expect(fs.readFileSync(file, 'utf8')).toBe(good);

      // A close whose last write fails leaves the window open, saying so.
      const [pid] = processesOf(tavroBinary, dataHome);
      const closeWindow = () => execFileSync(wmCloseBinary, [String(pid)]);
      closeWindow();
      await app.session.waitFor(
        'document.querySelector(".autosave-notice")?.textContent.startsWith("The window stayed open")',
      );
      await new Promise((r) => setTimeout(r, 1000));
      expect(processesOf(tavroBinary, dataHome)).toEqual([pid]);

      fs.rmSync(filler);
      await app.session.click('.slide-add');
      await app.session.waitFor('document.querySelector(".autosave-notice") === null', 10_000);
      expect(stored(file).slides.length).toBe(5);
      const landed = fs.readFileSync(file, 'utf8');

      // Failing again, the second close goes all the same.
      fill();
      await app.session.click('.slide-add');
      await app.session.waitFor('document.querySelector(".autosave-failing")', 10_000);
      closeWindow();
      await app.session.waitFor(
        'document.querySelector(".autosave-notice")?.textContent.startsWith("The window stayed open")',
      );
      closeWindow();
      await until(() => processesOf(tavroBinary, dataHome).length === 0, 'the program to end', 6000);
      expect(fs.readFileSync(file, 'utf8')).toBe(landed);
      await app.close().catch(() => {});
      apps.length = 0;
    } finally {
      execFileSync('umount', ['-l', mount]);
      fs.rmSync(mount, { recursive: true, force: true });
    }
  });
});

describe('a data folder that cannot be made', () => {
  it('is named with the system’s reason, and no session is spoken of', async () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-data-'));
    const notAFolder = path.join(home, 'data-home');
    fs.writeFileSync(notAFolder, 'a file');
    const app = await launch({ dataHome: notAFolder });
    await app.session.waitFor('document.querySelector(".autosave-notice")', 15_000);
    expect(await noticeOf(app)).toMatch(/autosave-noDataFolder/);
    const text = (await noticeText(app))!;
    expect(text).toBe(
      `The data folder could not be made (${notAFolder}/com.dunmo.tavro: Not a directory). Nothing is saved automatically in this window.`,
    );
    const all = await app.session.execute<string>('return document.body.innerText;');
    expect(all).not.toMatch(/tavro-autosave|last session/);
  });
});

describe('a session that can be neither read nor set aside', () => {
  it('is named in a notice that stays, and nothing is saved over it', async () => {
    const { dataHome, folder, file } = seeded(session([slide('First', [emoji('e1')])]));
    fs.chmodSync(file, 0o000);
    fs.chmodSync(folder, 0o555);
    try {
      const app = await launch({ dataHome, asPlainUser: true });
      await app.session.waitFor('document.querySelector(".autosave-notice")', 15_000);
      expect(await noticeText(app)).toBe(
        'The last session could not be read. It was kept as tavro-autosave.json in the data folder, and nothing is saved automatically in this window.',
      );
      await app.session.click('.canvas-area');
      await app.session.click('.slide-add');
      await new Promise((r) => setTimeout(r, 2500));
      expect(await noticeOf(app)).toMatch(/autosave-keptInPlace/);
      expect(fs.readdirSync(folder).filter((n) => n.startsWith('tavro-autosave'))).toEqual(['tavro-autosave.json']);
    } finally {
      fs.chmodSync(folder, 0o755);
      fs.chmodSync(file, 0o644);
    }
  });
});

describe('every way to end the program writes the last change first', () => {
  const typed = session([slide('First', [emoji('e1')])]);
  it.each(['SIGTERM', 'SIGINT'] as const)('%s 0.3 s after an edit', async (signal) => {
    const { dataHome, file } = seeded(typed);
    const app = await launch({ dataHome });
    await restore(app);
    await app.session.click('.slide-add');
    await new Promise((r) => setTimeout(r, 300));
    const [pid] = processesOf(tavroBinary, dataHome);
    const sent = Date.now();
    process.kill(pid, signal);
    await until(() => processesOf(tavroBinary, dataHome).length === 0, 'the program to end', 10_000);
    expect(Date.now() - sent).toBeLessThan(6000);
    expect(stored(file).slides.length).toBe(2);
    await app.close().catch(() => {});
    apps.length = 0;

    const again = await launch({ dataHome });
    await restore(again);
    expect(await slideCount(again)).toBe(2);
  });

  it('the restart after an update', async () => {
    const { dataHome, file } = seeded(typed);
    const attached = await launchAttached(tavroBinary, { dataHome });
    try {
      await attached.session.waitFor('document.querySelector(".confirm .btn-primary")');
      await attached.session.click('.confirm .btn-primary');
      await attached.session.click('.slide-add');
      await new Promise((r) => setTimeout(r, 300));
      expect(await invokeInPage(attached.session, 'plugin:process|restart')).toEqual({ ok: true, value: null });
      const page = await attached.reattach();
      expect(stored(file).slides.length).toBe(2);
      await page.waitFor('document.querySelector(".confirm .btn-primary")');
      await page.click('.confirm .btn-primary');
      expect(await page.execute('return document.querySelectorAll(".slide-thumb").length;')).toBe(2);
    } finally {
      await attached.close();
    }
  });
});

describe('a session file far larger than any the program writes', () => {
  it('is set aside unread: the window answers at once and stays small', async () => {
    const { dataHome, folder, file } = seeded('');
    fs.truncateSync(file, 2 * 1024 ** 3);
    const started = Date.now();
    const app = await launch({ dataHome });
    await app.session.waitFor('document.querySelector(".kept-notice")', 15_000);
    expect(Date.now() - started).toBeLessThan(15_000);
    const [pid] = processesOf(tavroBinary, dataHome);
    const peak = Number(/VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))![1]) * 1024;
    expect(peak).toBeLessThan(1.5 * 1024 ** 3);
    const kept = fs.readdirSync(folder).filter((n) => n.startsWith('tavro-autosave-unreadable-'));
    expect(kept).toHaveLength(1);
    expect(fs.statSync(path.join(folder, kept[0])).size).toBe(2 * 1024 ** 3);
    expect(await app.session.execute('return document.querySelector(".modal-overlay") === null;')).toBe(true);
    expect(await noticeOf(app)).toBeNull();
  });
});

describe('the history of a slide with a large picture kept inline', () => {
  // A 500 KB drawing, inline as the library imports one.
  const drawing = `<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">${'<rect x="1" y="2" width="3" height="4" fill="#abcdef"/>'.repeat(9200)}</svg>`;
  const src = `data:image/svg+xml;base64,${Buffer.from(drawing).toString('base64')}`;
  const picture = (x: number) => ({ id: 'svg', type: 'image', src, x, y: 10, width: 100, height: 100 });
  const step = (x: number) => ({ background, screenshot: null, elements: [picture(x)] });
  const past = Array.from({ length: 20 }, (_, i) => step(i));

  it('is stored once, and undo works after a restore', async () => {
    expect(drawing.length).toBeGreaterThan(500_000);
    // Written as sessions were, the slide holding its stacks again.
    const before = session([{ ...slide('Art', [picture(20)]), past, future: [] }], past);
    const { dataHome, file } = seeded(before);
    expect(fs.statSync(file).size).toBeGreaterThan(40 * src.length);
    const app = await launch({ dataHome });
    await restore(app);
    // A selection is a change too: the session is written again.
    await app.session.click('.layers-list .layer-row');
    await until(() => fs.statSync(file).size < 30 * src.length, 'the session to be written again', 20_000);
    expect(fs.statSync(file).size).toBeLessThanOrEqual(23 * src.length);
    await app.close();
    apps.length = 0;

    const again = await launch({ dataHome });
    await restore(again);
    expect((await readEditor(again.session)).elements[0]).toMatchObject({ x: 20 });
    await again.session.click('.topbar-left [aria-label="Undo"]');
    expect((await readEditor(again.session)).elements[0]).toMatchObject({ x: 19 });
  });
});
