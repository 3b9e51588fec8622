// What the editor makes comes back as it was, in the real window: an emoji,
// a text and a callout resized by their handles as far as the canvas lets
// them, with the pointer, keep every size and place through a save and an
// open of the project, and through the automatic save and a restore after a
// restart, undo steps included.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { afterAll, describe, expect, it } from 'vitest';
import { areaRect, clientPoint, handlePoint, zoomTo } from '../support/canvasProbe';
import { readEditor } from '../support/editorProbe';
import { dragAlong, dragTo } from '../support/pointer';
import { until } from '../support/poll';
import { launchTavro, type TavroApp } from '../support/tavro';
import type { Element } from '../../ui/editor/model';

const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-resize-'));
const answers = path.join(home, 'dialog-answers.json');
const projectFile = path.join(home, 'resized.json');
const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-data-'));
const sessionFile = path.join(dataHome, 'com.dunmo.tavro', 'tavro-autosave.json');

let app: TavroApp | undefined;
afterAll(async () => {
  await app?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

const answerDialogs = (...paths: string[]) =>
  fs.writeFileSync(answers, paths.map((p) => `${JSON.stringify(p)}\n`).join(''));
const start = () => launchTavro({ dataHome, env: { TAVRO_DIALOG_ANSWERS: answers } });
const elementsOf = async (a: TavroApp) => (await readEditor(a.session)).elements;
const fontSizes = (elements: Element[]) => elements.map((e) => ('fontSize' in e ? e.fontSize : null));

// Dropped where the quarter-size canvas shows them, top to bottom: the
// callout's tip near the top (its bubble above it), then the emoji and the
// text; each later one is drawn over the earlier.
const drops: Array<[source: string, x: number, y: number]> = [
  ['.emoji-cell', 30, 300],
  ['[data-element="sidebar.text"]', 30, 520],
  ['[data-element="sidebar.callout"]', 60, 70],
];

// Whether the automatic save holds the last element as the editor holds it.
function saved(last: Element): boolean {
  try {
    return isDeepStrictEqual(JSON.parse(fs.readFileSync(sessionFile, 'utf8')).slides[0].elements.at(-1), last);
  } catch {
    return false;
  }
}

describe('sizes made by the handles', () => {
  let made: Element[] = [];

  it('stay as the editor made them through the automatic save and a restore, undo steps included', async () => {
    app = await start();
    await app.session.waitFor('document.querySelector(".canvas-wrapper .konvajs-content")');
    await zoomTo(app.session, 0.25);
    for (const [source, x, y] of drops) {
      const count = (await elementsOf(app)).length;
      const [cx, cy] = await clientPoint(app.session, x, y);
      await dragTo(app.session, source, cx, cy);
      await app.session.waitFor(`document.querySelectorAll('.layers-list .layer-row').length === ${count + 1}`);
    }
    // Each selected through its layer row (the last added first), then its
    // bottom-right handle pulled to the far corner of the window.
    const area = await areaRect(app.session);
    const corner = await app.session.execute<[number, number]>('return [innerWidth - 2, innerHeight - 2];');
    for (const row of [3, 2, 1]) {
      const selector = `.layers-list .layer-row:nth-child(${row})`;
      await app.session.click(selector);
      await app.session.waitFor(`document.querySelector('${selector}').classList.contains('selected')`);
      const handle = await handlePoint(app.session, 'bottom-right');
      await dragAlong(app.session, handle, [area.right - 10, area.bottom - 10], corner);
    }
    made = await elementsOf(app);
    expect(made.map((e) => e.type)).toEqual(['emoji', 'text', 'callout']);

    await until(() => saved(made[2]), 'the automatic save');
    await app.close();
    app = await start();
    await app.session.waitFor('document.querySelector(".confirm .btn-primary")');
    await app.session.click('.confirm .btn-primary');
    expect(await elementsOf(app)).toEqual(made);
    // The step before the callout's resize holds the others as they were made.
    await app.session.click('.topbar-left [aria-label="Undo"]');
    const [emoji, text, callout] = await elementsOf(app);
    expect([emoji, text]).toEqual(made.slice(0, 2));
    expect(callout).toMatchObject({ fontSize: 20 });
    await app.session.click('.topbar-left [aria-label="Redo"]');
    expect(await elementsOf(app)).toEqual(made);
    // The emoji and the text stopped at the largest size a project keeps;
    // the callout, grown by its height alone, past what projects used to keep.
    expect(fontSizes(made).slice(0, 2)).toEqual([1000, 1000]);
    expect(fontSizes(made)[2]).toBeGreaterThan(600);
  });

  it('stay as the editor made them through a save and an open', async () => {
    answerDialogs(projectFile, projectFile);
    await app!.session.click('.topbar-left [aria-label="Save project to JSON file"]');
    await until(() => fs.existsSync(projectFile), 'the project file');
    await app!.session.click('.topbar-left [aria-label="Load project from JSON file"]');
    // Opening a project empties the history.
    await app!.session.waitFor('document.querySelector(".topbar-left [aria-label=Undo]").disabled');
    expect(await elementsOf(app!)).toEqual(made);
  });
});
