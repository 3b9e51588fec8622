// Pressing, dragging and releasing on the canvas in the real window, with
// the pointer: a drag from the canvas's margin across it selects no page
// text, a drag of a frame after it never becomes the web view's own drag and
// leaves the frame where it was let go, and the single export draws the
// frame where the document holds it, also while a move is still under way.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { areaRect, clientPoint, nodePlaces, stageRect } from '../support/canvasProbe';
import { readEditor } from '../support/editorProbe';
import { pixelAt, type decodePng } from '../support/png';
import { exportSingle as exportAt } from '../support/singleExport';
import { dragAlong, dragTo, moveTo, perform } from '../support/pointer';
import { launchTavro, type TavroApp } from '../support/tavro';
import { deviceFramesById } from '../../ui/editor/deviceFrames';
import type { FrameElement } from '../../ui/editor/model';

const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-gestures-'));
const answers = path.join(home, 'dialog-answers.json');
let app: TavroApp;

beforeAll(async () => {
  app = await launchTavro({ env: { TAVRO_DIALOG_ANSWERS: answers } });
  await app.session.waitFor('document.querySelector(".canvas-wrapper .konvajs-content")');
  // Every drag of the web view's own that starts.
  await app.session.execute(`window.nativeDrags = 0;
    window.addEventListener('dragstart', () => window.nativeDrags++, true);`);
});

afterAll(async () => {
  await app?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

const frameOf = async () => (await readEditor(app.session)).elements.find((e) => e.type === 'frame') as FrameElement;
const selectedText = () => app.session.execute<string>('return getSelection().toString();');
const framePlace = async () => (await nodePlaces(app.session, 'Image'))[0];

const exportSingle = (file: string) => exportAt(app.session, answers, file);

// Drags the frame from its middle by (dx, dy) canvas units, releases it and
// moves the pointer on without the button; the frame as the document and the
// canvas then hold it.
async function dragFrame(dx: number, dy: number): Promise<FrameElement> {
  const f = await frameOf();
  const [fx, fy] = await clientPoint(app.session, f.x + f.width / 2, f.y + f.height / 2);
  await dragAlong(app.session, [fx, fy], [fx + dx / 2, fy + dy / 2], [fx + dx, fy + dy]);
  await perform(app.session, [moveTo(fx + 3 * dx, fy + 3 * dy, 200)]);
  const after = await frameOf();
  expect(await framePlace()).toEqual({ x: after.x, y: after.y, dragging: false });
  return after;
}

// The frame's body is dark; its screen and the canvas around it show the
// indigo background. Sampled halfway down, in the middle of the left edge of
// the body where the frame's left edge is at `x`.
const bezel = (() => {
  const d = deviceFramesById.get('iphone-17-pro-max')!;
  return (width: number) => (d.screenX / d.naturalWidth) * width;
})();
function drawnAt(png: ReturnType<typeof decodePng>, frame: FrameElement, x: number): boolean {
  const scale = png.width / 368;
  const [r, g, b] = pixelAt(png, (x + bezel(frame.width) / 2) * scale, (frame.y + frame.height / 2) * scale);
  return r < 90 && g < 90 && b < 90;
}

describe('the canvas with the pointer', () => {
  it('selects no page text for a drag across its margin, and leaves a dragged frame where it was let go', async () => {
    const stage = await stageRect(app.session);
    await dragTo(app.session, '.asset-row[data-frame="iphone-17-pro-max"]', stage.left + 100, stage.top + 200);
    await app.session.waitFor('document.querySelectorAll(".layers-list .layer-row").length === 1');
    const dropped = await frameOf();

    // From the dark margin left of the slide, across it, into the inspector.
    const area = await areaRect(app.session);
    const middle = (stage.top + Math.min(stage.bottom, area.bottom)) / 2;
    await dragAlong(
      app.session,
      [area.left + 20, middle],
      [stage.left + 60, middle + 20],
      [stage.right + 20, middle + 40],
      [area.right + 80, 140],
      [area.right + 140, 200],
    );
    expect(await selectedText()).toBe('');

    // Then the frame, 40 right and 30 down, and the pointer on without the button.
    const moved = await dragFrame(40, 30);
    expect([moved.x, moved.y]).toEqual([dropped.x + 40, dropped.y + 30]);
    expect(await selectedText()).toBe('');

    // Text selected in the inspector, by a drag from there back across the
    // canvas: a frame pressed inside that selection moves as ever, and the
    // press clears the selection rather than dragging it.
    await dragAlong(app.session, [area.right + 160, 105], [area.right - 40, 300], [stage.left - 20, middle]);
    expect(await selectedText()).not.toBe('');
    const again = await dragFrame(-20, 20);
    expect([again.x, again.y]).toEqual([moved.x - 20, moved.y + 20]);
    expect(await selectedText()).toBe('');
    expect(await app.session.execute('return window.nativeDrags;')).toBe(0);

    const png = await exportSingle(path.join(home, 'dropped.png'));
    expect([drawnAt(png, again, again.x), drawnAt(png, again, moved.x)]).toEqual([true, false]);
  });

  it('exports a frame still being moved where the document holds it, and leaves it there at the release', async () => {
    const before = await frameOf();
    const [fx, fy] = await clientPoint(app.session, before.x + before.width / 2, before.y + before.height / 2);
    // Held, 30 to the right.
    await perform(
      app.session,
      [moveTo(fx, fy, 0), { type: 'pointerDown', button: 0 }, moveTo(fx + 15, fy), moveTo(fx + 30, fy)],
      false,
    );
    // The export ends the move as a drop where the frame is, and draws that.
    const png = await exportSingle(path.join(home, 'moving.png'));
    const held = await frameOf();
    expect([held.x, held.y]).toEqual([before.x + 30, before.y]);
    expect([drawnAt(png, held, held.x), drawnAt(png, held, before.x)]).toEqual([true, false]);

    // Released, then on without the button: it stays.
    await perform(app.session, [moveTo(fx + 60, fy + 20), { type: 'pointerUp', button: 0 }, moveTo(fx + 90, fy + 40)]);
    const released = await frameOf();
    expect([released.x, released.y]).toEqual([held.x, held.y]);
    expect(await framePlace()).toEqual({ x: held.x, y: held.y, dragging: false });
    expect(await selectedText()).toBe('');
  });
});
