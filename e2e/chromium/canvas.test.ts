// The editing canvas in Chromium, driven with the real mouse and keyboard.
import path from 'node:path';
import type { FileChooser, Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { launchChromium, type Browser } from '../support/chromium';
import { serveDevPage, type DevPage } from '../support/devPage';
import type { Element, Screenshot } from '../../ui/editor/model';
import { callout } from '../../ui/editor/testing/projectFixtures';

let server: DevPage;
let browser: Browser;
let page: Page;
const errors: string[] = [];
const choosers: FileChooser[] = [];
const shots = process.env.TAVRO_SCREENSHOT_DIR;

beforeAll(async () => {
  server = await serveDevPage('e2e/chromium/canvas');
  browser = await launchChromium();
  page = browser.page;
  page.on('pageerror', (e) => errors.push(String(e)));
  // Choosers are caught from the start: the driver turns catching them on
  // without waiting, so a listener added just before a double click could
  // come after the chooser it was for, and the chooser went unseen.
  page.on('filechooser', (c) => choosers.push(c));
  await page.goto(server.url);
  await page.waitForFunction(() => window.canvasPage?.getActiveStage() != null);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

beforeEach(async () => {
  await page.mouse.up();
  await page.keyboard.up('Control');
  await page.evaluate(() => {
    (document.activeElement as HTMLElement | null)?.blur();
    window.canvasPage.reset();
  });
  await settle();
});

const settle = () => page.evaluate(() => window.canvasPage.nextFrames(2));
// Waits for a node's picture to load and be drawn, hit area included.
const shown = async (id: string) => {
  await page.waitForFunction((i) => window.canvasPage.getElementNode(i)?.visible() === true, id);
  await settle();
};
const state = () => page.evaluate(() => JSON.parse(JSON.stringify(window.canvasPage.store.getState())));
const elements = async (): Promise<Element[]> => (await state()).elements;
const add = (list: Element[], shot: Screenshot | null = null) =>
  page.evaluate(
    ([l, s]) => {
      const store = window.canvasPage.store.getState();
      if (s) store.setScreenshot(s);
      for (const e of l) store.addElement(e);
    },
    [list, shot] as const,
  );
const picture = (w: number, h: number, from = '#0ea5e9', to = '#22c55e', label = '') =>
  page.evaluate(([a, b, c, d, e]) => window.canvasPage.pictureUrl(a, b, c, d, e), [w, h, from, to, label] as const);

// Canvas units to the page's client coordinates, through the zoom.
async function client(x: number, y: number) {
  const { rect, zoom } = await page.evaluate(() => ({
    rect: window.canvasPage.stageRect(),
    zoom: window.canvasPage.store.getState().zoom,
  }));
  return { x: rect.left + x * zoom, y: rect.top + y * zoom };
}

async function drag(from: { x: number; y: number }, to: { x: number; y: number }, steps = 10) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
  await page.mouse.up();
  await settle();
}

const guides = () =>
  page.evaluate(() =>
    window.canvasPage
      .getActiveStage()!
      .find('Line')
      .filter((l) => (l as unknown as { stroke(): string }).stroke() === '#6366f1')
      .map((l) => (l as unknown as { points(): number[] }).points()),
  );

const textEl = (id: string, x: number, y: number, extra: Partial<Element> = {}): Element =>
  ({
    id,
    type: 'text',
    x,
    y,
    text: 'Hello',
    fontSize: 28,
    fontFamily: 'Inter',
    fill: '#ffffff',
    fontStyle: 'bold',
    ...extra,
  }) as Element;

describe('selection and moves', () => {
  it('selects on click, shows handles, delete button and text toolbar, and clears on the background', async () => {
    await add([textEl('t', 40, 300)]);
    await settle();
    const p = await client(60, 315);
    await page.mouse.click(p.x, p.y);
    await settle();
    expect((await state()).selectedId).toBe('t');
    expect(
      await page.evaluate(
        () => window.canvasPage.getActiveStage()!.findOne('Transformer')!.getAttr('visible') !== false,
      ),
    ).toBe(true);
    expect(
      await page.evaluate(
        () =>
          (window.canvasPage.getActiveStage()!.findOne('Transformer') as unknown as { nodes(): unknown[] }).nodes()
            .length,
      ),
    ).toBe(1);
    expect(await page.locator('.canvas-delete-btn').count()).toBe(1);
    expect(await page.locator('.floating-toolbar').count()).toBe(1);
    const bg = await client(300, 700);
    await page.mouse.click(bg.x, bg.y);
    await settle();
    expect((await state()).selectedId).toBeNull();
    expect(await page.locator('.canvas-delete-btn').count()).toBe(0);
  });

  it('drags an image onto the centre line with a guide, and drops it at the snapped, rounded place', async () => {
    const src = await picture(100, 60);
    await add([{ id: 'img', type: 'image', src, x: 20, y: 20, width: 100, height: 60 }]);
    await shown('img');
    const from = await client(70, 50);
    // Centre lands 3 units right of the vertical centre line (184).
    const to = await client(70 + 117.3, 50 + 100.4);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 12 });
    await settle();
    expect(await guides()).toEqual([[184, 0, 184, 800]]);
    await page.mouse.up();
    await settle();
    const [img] = await elements();
    expect(img).toMatchObject({ x: 134, y: 120 });
    expect(await guides()).toEqual([]);
    // A move does not select.
    expect((await state()).selectedId).toBeNull();
  });

  it('shows guides for a text origin without moving it', async () => {
    await add([textEl('t', 100, 300)]);
    await settle();
    // Whole client pixels, so the node moves by exactly (83, 97).
    const c = await client(110, 310);
    const from = { x: Math.round(c.x), y: Math.round(c.y) };
    const to = { x: from.x + 83, y: from.y + 97 };
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 10 });
    await settle();
    expect(await guides()).toEqual([
      [184, 0, 184, 800],
      [0, 400, 368, 400],
    ]);
    await page.mouse.up();
    await settle();
    expect(await elements()).toMatchObject([{ x: 183, y: 397 }]);
  });
});

describe('the transformer', () => {
  const select = async (id: string, x: number, y: number) => {
    // Hit testing uses what the last redraw drew.
    await settle();
    const p = await client(x, y);
    await page.mouse.click(p.x, p.y);
    await settle();
    expect((await state()).selectedId).toBe(id);
  };

  it('resizes freely from a corner and keeps at least 20 × 20', async () => {
    const src = await picture(100, 100);
    await add([{ id: 'img', type: 'image', src, x: 100, y: 200, width: 100, height: 100 }]);
    await shown('img');
    await select('img', 150, 250);
    // The bottom-right handle sits 4 units outside the box.
    await drag(await client(204, 304), await client(254, 324));
    expect((await elements())[0]).toMatchObject({ x: 100, y: 200, width: 150, height: 120 });
    await drag(await client(254, 324), await client(60, 150));
    const shrunk = (await elements())[0] as Element & { width: number; height: number };
    expect(shrunk).toMatchObject({ x: 100, y: 200, width: 20, height: 20 });
    // Sizes live in the record: the node is back at scale 1.
    expect(await page.evaluate(() => window.canvasPage.getElementNode('img')!.scaleX())).toBe(1);
  });

  it('rotates with the handle 28 above the box, without snapping', async () => {
    const src = await picture(100, 60);
    await add([{ id: 'img', type: 'image', src, x: 130, y: 300, width: 100, height: 60 }]);
    await shown('img');
    await select('img', 180, 330);
    // The handle: centred, 28 above the border that sits 4 outside the box.
    await drag(await client(180, 300 - 4 - 28), await client(180 + 200, 330 + 37));
    const rotated = (await elements())[0] as Element & { rotation: number; width: number };
    // Pointing from the centre to (380, 367): atan2(200, -37) ≈ 100.5 degrees, unrounded.
    expect(rotated.rotation).toBeCloseTo((Math.atan2(200, -37) * 180) / Math.PI, 0);
    expect(Number.isInteger(rotated.rotation)).toBe(false);
    expect(rotated.width).toBe(100);
  });

  it('scales a text through its font size', async () => {
    await add([textEl('t', 100, 300, { text: 'Scale me' })]);
    await settle();
    await select('t', 120, 315);
    const r = await page.evaluate(() => window.canvasPage.getElementNode('t')!.getClientRect());
    await drag(
      await client(r.x + r.width + 4, r.y + r.height + 4),
      await client(r.x + r.width * 2 + 4, r.y + r.height * 1.5 + 4),
    );
    expect((await elements())[0]).toMatchObject({ x: 100, y: 300, fontSize: 56 });
    expect(await page.evaluate(() => window.canvasPage.getElementNode('t')!.scaleX())).toBe(1);
  });

  it('uses the handle and border settings of the canvas', async () => {
    await add([textEl('t', 40, 300)]);
    await select('t', 60, 315);
    const settings = await page.evaluate(() => {
      const tr = window.canvasPage.getActiveStage()!.findOne('Transformer')!;
      const names = [
        'keepRatio',
        'rotateAnchorOffset',
        'rotationSnaps',
        'anchorSize',
        'anchorCornerRadius',
        'anchorStroke',
        'anchorStrokeWidth',
        'anchorFill',
        'borderStroke',
        'borderStrokeWidth',
        'borderDash',
        'padding',
        'enabledAnchors',
      ];
      return Object.fromEntries(names.map((n) => [n, tr.getAttr(n)]));
    });
    expect(settings).toEqual({
      keepRatio: false,
      rotateAnchorOffset: 28,
      rotationSnaps: [],
      anchorSize: 11,
      anchorCornerRadius: 3,
      anchorStroke: '#6366f1',
      anchorStrokeWidth: 1.5,
      anchorFill: '#ffffff',
      borderStroke: '#6366f1',
      borderStrokeWidth: 1,
      borderDash: [5, 4],
      padding: 4,
      enabledAnchors: [
        'top-left',
        'top-center',
        'top-right',
        'middle-right',
        'middle-left',
        'bottom-left',
        'bottom-center',
        'bottom-right',
      ],
    });
  });

  // The handle pulls the bottom edge down the picture's own side: the top
  // edge, the width, the rotation and the tilt stay, and the node is drawn
  // again from the record alone, as the handle left it.
  it('resizes a tilted, rotated image in its own axes without turning it', async () => {
    const src = await picture(100, 100);
    await add([{ id: 'img', type: 'image', src, x: 120, y: 300, width: 100, height: 100, rotation: 30, tilt: 0.2 }]);
    await shown('img');
    await select('img', 150, 380);
    const box = await page.evaluate(() => window.canvasPage.getActiveStage()!.findOne('Transformer')!.rotation());
    expect(box).toBeCloseTo(30, 6);
    const handle = await page.evaluate(() =>
      window.canvasPage.getActiveStage()!.findOne('.bottom-center')!.getAbsolutePosition(),
    );
    const from = await client(handle.x, handle.y);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x - 20, from.y + 30, { steps: 10 });
    const held = await page.evaluate(() => {
      const n = window.canvasPage.getElementNode('img')!;
      return { x: n.x(), y: n.y(), rotation: n.rotation(), skewY: n.skewY(), height: n.height() * n.scaleY() };
    });
    await page.mouse.up();
    await settle();
    const img = (await elements())[0] as Element & { rotation: number; tilt: number; width: number; height: number };
    // Down the side by 30 cos 30° − 20 sin 30° + 0.2 × (20 cos 30° − 30 sin 30°).
    const along = 30 * Math.cos(Math.PI / 6) + 20 * Math.sin(Math.PI / 6);
    const across = -20 * Math.cos(Math.PI / 6) + 30 * Math.sin(Math.PI / 6);
    expect(img.height).toBe(Math.round(100 + along - 0.2 * across));
    expect([img.x, img.y, img.width, img.tilt]).toEqual([120, 300, 100, 0.2]);
    expect(Math.abs(img.rotation - 30)).toBeLessThan(0.1);
    // What the canvas showed while the handle was held is what it keeps.
    expect(held.rotation).toBeCloseTo(30, 6);
    expect(held.skewY).toBe(0.2);
    expect(Math.abs(held.height - img.height)).toBeLessThan(1);
    expect(Math.hypot(held.x - img.x, held.y - img.y)).toBeLessThan(1);
    const node = await page.evaluate(() => {
      const n = window.canvasPage.getElementNode('img')!;
      return [n.scaleX(), n.scaleY(), n.skewX(), n.skewY(), n.rotation()];
    });
    expect(node).toEqual([1, 1, 0, 0.2, img.rotation]);
  });

  it('stretches an arrow path and keeps its line width', async () => {
    await add([{ id: 'a', type: 'arrow', x: 100, y: 300, points: [0, 0, 120, 0], stroke: '#ffffff', strokeWidth: 5 }]);
    await select('a', 160, 300);
    // The left handle: the delete button covers the top-right corner.
    const handle = await page.evaluate(() =>
      window.canvasPage.getActiveStage()!.findOne('.middle-left')!.getAbsolutePosition(),
    );
    const from = await client(handle.x, handle.y);
    const box = await page.evaluate(() => window.canvasPage.getElementNode('a')!.getClientRect());
    await drag(from, { x: from.x + box.width / 2, y: from.y });
    const arrow = (await elements())[0] as Element & { points: number[]; strokeWidth: number };
    expect(arrow.strokeWidth).toBe(5);
    expect(arrow.x).toBeGreaterThan(140);
    expect(arrow.points[2]).toBeGreaterThan(45);
    expect(arrow.points[2]).toBeLessThan(75);
    expect(arrow.points[3]).toBe(0);
  });

  // Far out at a quarter of the size, a handle reaches sizes the record
  // cannot keep: the box stops growing at the largest font size a project
  // holds, while the pointer goes on, and that size is written.
  it.each([
    ['a text', textEl('t', 20, 40, { text: 'Big' })],
    ['an emoji', { id: 't', type: 'emoji', x: 20, y: 40, emoji: '🔥', fontSize: 52 } as Element],
    ['a callout', { ...callout('t', 'Tap'), x: 40, y: 120 }],
  ])('stops %s growing at the largest font size a project keeps', async (_kind, el) => {
    await page.evaluate(() => window.canvasPage.store.getState().setZoom(0.25));
    await add([el]);
    await settle();
    const r = await page.evaluate(() => window.canvasPage.getElementNode('t')!.getClientRect());
    await select('t', r.x + r.width / 2, r.y + r.height / 2);
    const handle = await page.evaluate(() =>
      window.canvasPage.getActiveStage()!.findOne('.bottom-right')!.getAbsolutePosition(),
    );
    const from = await client(handle.x, handle.y);
    const size = (el as Element & { fontSize: number }).fontSize;
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    const shown: number[] = [];
    for (const [x, y] of [
      [700, 500],
      [1100, 700],
      [1400, 890],
    ]) {
      await page.mouse.move(x, y, { steps: 4 });
      const scale = await page.evaluate(() => {
        const n = window.canvasPage.getElementNode('t')!;
        return Math.max(n.scaleX(), n.scaleY());
      });
      shown.push(size * scale);
    }
    await page.mouse.up();
    await settle();
    expect(Math.max(...shown)).toBeLessThan(1000.5);
    expect(shown.at(-1)).toBeCloseTo(1000, 0);
    expect((await elements())[0]).toMatchObject({ fontSize: 1000 });
  });

  it('offers no rotation handle for a placeholder', async () => {
    await add([{ id: 'ph', type: 'placeholder', slot: 'screenshot', x: 40, y: 100, width: 280, height: 500 }]);
    await settle();
    await select('ph', 180, 300);
    expect(
      await page.evaluate(() => window.canvasPage.getActiveStage()!.findOne('Transformer')!.getAttr('rotateEnabled')),
    ).toBe(false);
  });
});

// The button let go where the page does not hear it (over a dialog of the
// desktop), or a capture starting meanwhile: the move or resize ends as a
// drop where it is, written to the record, and nothing follows the pointer.
describe('a move or resize the release of which never comes', () => {
  const image = async () => {
    const src = await picture(100, 100);
    await add([{ id: 'img', type: 'image', src, x: 100, y: 200, width: 100, height: 100 }]);
    await shown('img');
  };
  const nodeBox = () =>
    page.evaluate(() => {
      const n = window.canvasPage.getElementNode('img')!;
      // A resize leaves the node's place unrounded by a hair.
      const r = (v: number) => Math.round(v * 1e6) / 1e6;
      return {
        x: r(n.x()),
        y: r(n.y()),
        width: r(n.width() * n.scaleX()),
        height: r(n.height() * n.scaleY()),
        dragging: n.isDragging(),
      };
    });
  // A move of the pointer without its button, as the page sees one after a
  // release it missed.
  const buttonlessMove = (to: { x: number; y: number }) =>
    page.evaluate(
      (p) =>
        document
          .elementFromPoint(p.x, p.y)!
          .dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: p.x, clientY: p.y, buttons: 0 })),
      to,
    );
  const startCapture = () =>
    page.evaluate(() => {
      window.canvasPage.store.getState().setSelectedId(null);
      window.canvasPage.store.getState().setIsCapturing(true);
    });

  // A move of the image from its middle, clear of the centre lines so that
  // nothing snaps; a resize from its bottom-right handle, 4 units outside it.
  const move = { grab: [150, 250], by: [60, 40], selected: false, box: { x: 160, y: 240, width: 100, height: 100 } };
  const resize = { grab: [204, 304], by: [50, 20], selected: true, box: { x: 100, y: 200, width: 150, height: 120 } };
  it.each([
    ['a move, at a move without the button', move, buttonlessMove],
    ['a move, when a capture starts', move, startCapture],
    ['a resize, at a move without the button', resize, buttonlessMove],
    ['a resize, when a capture clears the selection', resize, startCapture],
  ])('ends %s', async (_name, gesture, end) => {
    await image();
    if (gesture.selected) {
      const p = await client(150, 250);
      await page.mouse.click(p.x, p.y);
      await settle();
    }
    const from = await client(gesture.grab[0], gesture.grab[1]);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + gesture.by[0], from.y + gesture.by[1], { steps: 6 });
    await end({ x: from.x + 90, y: from.y + 90 });
    await settle();
    expect((await elements())[0]).toMatchObject(gesture.box);
    expect(await nodeBox()).toEqual({ ...gesture.box, dragging: false });
    // The button the pointer driver still holds moves nothing now.
    await page.mouse.move(from.x + 120, from.y + 150, { steps: 4 });
    await page.mouse.up();
    await settle();
    expect((await elements())[0]).toMatchObject(gesture.box);
    // One undo step for the adding, one for the gesture.
    expect((await state())._past).toHaveLength(2);
  });
});

describe('inline editing', () => {
  it('opens on a double click, writes on blur, and Escape leaves the text as it was', async () => {
    await add([textEl('t', 40, 300, { text: 'Old' })]);
    await settle();
    const p = await client(55, 315);
    await page.mouse.dblclick(p.x, p.y);
    await page.waitForSelector('.canvas-text-editor');
    expect(await page.evaluate(() => document.activeElement?.className)).toBe('canvas-text-editor');
    expect(await page.evaluate(() => window.canvasPage.getElementNode('t')!.visible())).toBe(false);
    expect((await state()).selectedId).toBeNull();
    await page.keyboard.press('End');
    // Backspace and Enter stay in the editor.
    await page.keyboard.press('Backspace');
    await page.keyboard.type('d');
    await page.keyboard.press('Enter');
    await page.keyboard.type('line two');
    const bg = await client(300, 750);
    await page.mouse.click(bg.x, bg.y);
    await settle();
    expect(await page.locator('.canvas-text-editor').count()).toBe(0);
    expect(await elements()).toMatchObject([{ id: 't', text: 'Old\nline two' }]);

    const again = await client(55, 315);
    await page.mouse.dblclick(again.x, again.y);
    await page.waitForSelector('.canvas-text-editor');
    await page.keyboard.type('zzz');
    await page.keyboard.press('Escape');
    await settle();
    expect(await page.locator('.canvas-text-editor').count()).toBe(0);
    expect((await elements())[0]).toMatchObject({ text: 'Old\nline two' });
    expect(await page.evaluate(() => window.canvasPage.getElementNode('t')!.visible())).toBe(true);
  });

  it('edits an emoji as its character', async () => {
    await add([{ id: 'e', type: 'emoji', x: 100, y: 100, emoji: '🔥', fontSize: 52 }]);
    await settle();
    const p = await client(125, 125);
    await page.mouse.dblclick(p.x, p.y);
    await page.waitForSelector('.canvas-text-editor');
    expect(await page.inputValue('.canvas-text-editor')).toBe('🔥');
    await page.fill('.canvas-text-editor', '⭐');
    await page.evaluate(() => (document.activeElement as HTMLElement).blur());
    await settle();
    expect((await elements())[0]).toMatchObject({ emoji: '⭐' });
  });
});

describe('the text toolbar and placeholders', () => {
  it('changes size, weight, slant, family and colour of the selected text', async () => {
    await add([textEl('t', 40, 300, { fontStyle: 'normal' })]);
    await page.evaluate(() => window.canvasPage.store.getState().setSelectedId('t'));
    await settle();
    const bar = await page.locator('.floating-toolbar').boundingBox();
    const canvas = await page.evaluate(() => window.canvasPage.stageRect());
    // Left 0 on a canvas narrower than the bar, 46 above the text.
    expect(Math.round(bar!.x - canvas.left)).toBe(0);
    expect(Math.round(bar!.y - canvas.top)).toBe(254);
    await page.click('.ft-size-group .ft-btn >> text=+');
    await page.click('.ft-bold');
    await page.click('.ft-italic');
    await page.selectOption('.ft-font', 'Playfair Display');
    await page.locator('.ft-color-input').fill('#ff8800');
    // Filling opens the colour picker; only one picker may be open at a time.
    await page.keyboard.press('Escape');
    expect((await elements())[0]).toMatchObject({
      fontSize: 30,
      fontStyle: 'bold italic',
      fontFamily: 'Playfair Display',
      fill: '#ff8800',
    });
    expect(await page.locator('.ft-bold.active').count()).toBe(1);
    expect(await page.textContent('.ft-size-val')).toBe('30');
    // Clicks in the bar never reached the canvas: the text is still selected.
    expect((await state()).selectedId).toBe('t');
  });

  it('fills a placeholder from a chosen image file on a double click', async () => {
    await add([{ id: 'ph', type: 'placeholder', slot: 'screenshot', x: 40, y: 100, width: 280, height: 500 }]);
    await settle();
    const p = await client(180, 300);
    choosers.length = 0;
    await page.mouse.dblclick(p.x, p.y);
    const png = Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
      'base64',
    );
    for (let i = 0; i < 300 && choosers.length === 0; i++) await new Promise((r) => setTimeout(r, 100));
    expect(choosers).toHaveLength(1);
    await choosers[0].setFiles({ name: 'shot.png', mimeType: 'image/png', buffer: png });
    await page.waitForFunction(() => window.canvasPage.store.getState().screenshot !== null);
    const s = await state();
    expect(s.screenshot).toEqual({
      url: `data:image/png;base64,${png.toString('base64')}`,
      x: 40,
      y: 100,
      width: 280,
      height: 500,
    });
    expect(s.elements).toEqual([]);
  });
});

describe('keys', () => {
  it('Backspace in a field edits the field; on the canvas it deletes the selection', async () => {
    await add([textEl('t', 40, 300)]);
    await settle();
    const p = await client(60, 315);
    await page.mouse.click(p.x, p.y);
    await page.click('#field');
    await page.keyboard.press('End');
    await page.keyboard.press('Backspace');
    expect(await page.inputValue('#field')).toBe('captio');
    expect(await elements()).toHaveLength(1);

    // A second click on the same node inside the double-click window would
    // open the inline editor instead.
    await page.waitForTimeout(450);
    await page.mouse.click(p.x, p.y);
    expect(await page.evaluate(() => document.activeElement?.tagName)).toBe('BODY');
    await page.keyboard.press('Backspace');
    expect(await elements()).toHaveLength(0);
    expect((await state()).selectedId).toBeNull();
  });

  it('Delete removes the screenshot, and the delete button removes an element', async () => {
    const url = await picture(200, 400);
    await add([textEl('t', 40, 40)], { url, x: 80, y: 200, width: 200, height: 400 });
    await shown('__screenshot__');
    const s = await client(180, 400);
    await page.mouse.click(s.x, s.y);
    expect((await state()).selectedId).toBe('__screenshot__');
    await page.keyboard.press('Delete');
    expect((await state()).screenshot).toBeNull();

    const t = await client(60, 55);
    await page.mouse.click(t.x, t.y);
    await settle();
    await page.click('.canvas-delete-btn');
    expect(await elements()).toEqual([]);
    expect((await state()).selectedId).toBeNull();
  });

  it('undoes and redoes with Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y and with Caps Lock on', async () => {
    await add([textEl('a', 10, 10), textEl('b', 10, 60)]);
    const count = async () => (await elements()).length;
    await page.keyboard.press('Control+z');
    expect(await count()).toBe(1);
    // Caps Lock sends the capital letter without Shift.
    await page.keyboard.down('Control');
    await page.keyboard.press('Z');
    await page.keyboard.up('Control');
    expect(await count()).toBe(0);
    await page.keyboard.press('Control+Shift+Z');
    expect(await count()).toBe(1);
    await page.keyboard.press('Control+y');
    expect(await count()).toBe(2);
  });

  it('Ctrl+D duplicates the selection; with the screenshot it only pushes a step', async () => {
    const url = await picture(100, 200);
    await add([textEl('t', 40, 40)], { url, x: 100, y: 300, width: 100, height: 200 });
    await page.evaluate(() => window.canvasPage.store.getState().setSelectedId('t'));
    await page.keyboard.press('Control+d');
    const els = await elements();
    expect(els).toHaveLength(2);
    expect(els[1]).toMatchObject({ type: 'text', x: 50, y: 50 });
    await page.evaluate(() => window.canvasPage.store.getState().setSelectedId('__screenshot__'));
    const past = (await state())._past.length;
    await page.keyboard.press('Control+d');
    expect((await elements()).length).toBe(2);
    expect((await state())._past.length).toBe(past + 1);
  });
});

describe('zoom and library drops', () => {
  it('Ctrl + wheel zooms in tenths and stays within 0.25 and 3', async () => {
    const centre = await client(184, 400);
    const wheel = async (dy: number) => {
      await page.mouse.move(centre.x, centre.y);
      await page.keyboard.down('Control');
      await page.mouse.wheel(0, dy);
      await page.keyboard.up('Control');
      await settle();
      return (await state()).zoom as number;
    };
    expect(await wheel(100)).toBeCloseTo(0.9, 9);
    await page.evaluate(() => window.canvasPage.store.getState().setZoom(3));
    expect(await wheel(-100)).toBe(3);
    await page.evaluate(() => window.canvasPage.store.getState().setZoom(0.25));
    expect(await wheel(100)).toBe(0.25);
    // The stage keeps its size: the zoom is the wrapper's scale.
    expect(await page.evaluate(() => window.canvasPage.getActiveStage()!.width())).toBe(368);
  });

  it.each([0.5, 2])('drops an image at the visual centre at zoom %s onto the canvas centre', async (zoom) => {
    await page.evaluate((z) => window.canvasPage.store.getState().setZoom(z), zoom);
    await settle();
    const src = await picture(80, 40);
    const rect = await page.evaluate(() => window.canvasPage.stageRect());
    // Pressed as on a library item: a drag goes on only while the button is held.
    await page.mouse.move(100, 100);
    await page.mouse.down();
    await page.evaluate(
      (s) => window.canvasPage.startLibraryDrag({ type: 'image', src: s, width: 80, height: 40 }),
      src,
    );
    // The ghost follows the pointer; scrolled or not, the visible centre is
    // the centre of the canvas rectangle on screen.
    await page.mouse.move(rect.left + rect.width / 2, rect.top + Math.min(rect.height, 900 - rect.top) / 2, {
      steps: 5,
    });
    const ghost = await page.evaluate(() => {
      const g = document.querySelector<HTMLElement>('.test-ghost')!;
      return { left: g.style.left, top: g.style.top };
    });
    expect(ghost.left).toBe(`${rect.left + rect.width / 2}px`);
    const at = { x: rect.left + rect.width / 2, y: rect.top + Math.min(rect.height, 900 - rect.top) / 2 };
    await page.mouse.up();
    await settle();
    const expectedY = Math.round((at.y - rect.top) / zoom - 20);
    expect(await elements()).toMatchObject([{ type: 'image', x: 144, y: expectedY, width: 80, height: 40 }]);
    expect(await page.locator('.test-ghost').count()).toBe(0);
    expect(await page.evaluate(() => document.body.style.userSelect)).toBe('');
    // The drop is not selected.
    expect((await state()).selectedId).toBeNull();
  });

  it('adds nothing for a release over the inspector, and clears the drag', async () => {
    await page.mouse.down();
    await page.evaluate(() => window.canvasPage.startLibraryDrag({ type: 'text' }));
    const field = await page.locator('#inspector').boundingBox();
    await page.mouse.move(field!.x + 100, field!.y + 300, { steps: 3 });
    await page.mouse.up();
    expect(await elements()).toEqual([]);
    expect(await page.locator('.test-ghost').count()).toBe(0);
  });

  // Its release went elsewhere (to a menu or a dialog of the desktop): the
  // next move finds the button up, and the drag ends there without a drop.
  it('ends a drag at a move without the button, and drops nothing at the next click', async () => {
    const p = await client(180, 300);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.evaluate(() => window.canvasPage.startLibraryDrag({ type: 'text' }));
    await page.mouse.move(p.x + 10, p.y + 10, { steps: 2 });
    expect(await page.locator('.test-ghost').count()).toBe(1);
    await page.evaluate(
      (at) =>
        document
          .elementFromPoint(at.x, at.y)!
          .dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: at.x, clientY: at.y, buttons: 0 })),
      { x: p.x + 20, y: p.y + 20 },
    );
    expect(await page.locator('.test-ghost').count()).toBe(0);
    await page.mouse.up();
    await page.mouse.click(p.x + 30, p.y + 30);
    await settle();
    expect(await elements()).toEqual([]);
    expect(await page.evaluate(() => document.body.style.userSelect)).toBe('');
  });

  it('drops a frame filling the canvas height on a three-wide slide', async () => {
    await page.evaluate(() => window.canvasPage.store.getState().setPano(3));
    await settle();
    await page.mouse.down();
    await page.evaluate(() => window.canvasPage.startLibraryDrag({ type: 'frame', device: 'iphone-17-pro-max' }));
    const p = await client(50, 50);
    await page.mouse.move(p.x, p.y, { steps: 2 });
    await page.mouse.up();
    expect(await elements()).toMatchObject([{ type: 'frame', x: 362, y: 0, width: 380, height: 800 }]);
  });
});

describe('the turned frame', () => {
  it('hides the screenshot and carries it when dragged', async () => {
    const url = await picture(300, 640, '#f43f5e', '#f59e0b', 'APP');
    const shot = { url, x: 40, y: 100, width: 290, height: 620 };
    await add([{ id: 'f', type: 'frame', device: 'iphone-17', x: 30, y: 90, width: 310, height: 650, rotY: 18 }], shot);
    await shown('f');
    const shotNode = await page.evaluate(() => {
      const n = window.canvasPage.getElementNode('__screenshot__')!;
      return { visible: n.visible(), listening: n.listening() };
    });
    expect(shotNode).toEqual({ visible: false, listening: false });
    // The turned picture is the frame's width and its height plus the shadow strip.
    expect(await page.evaluate(() => window.canvasPage.getElementNode('f')!.height())).toBe(
      650 + Math.round(0.05 * 650),
    );
    // The screenshot is drawn inside the turned picture.
    const inside = await page.evaluate(() => {
      const img = (window.canvasPage.getElementNode('f') as unknown as { image(): HTMLCanvasElement }).image();
      return Array.from(img.getContext('2d')!.getImageData(155, 325, 1, 1).data);
    });
    expect(inside[3]).toBe(255);
    expect(inside[0]).toBeGreaterThan(200);
    if (shots) await page.screenshot({ path: path.join(shots, 'turned-frame.png') });

    await drag(await client(185, 400), await client(225, 390));
    const s = await state();
    expect(s.elements[0]).toMatchObject({ x: 70, y: 80 });
    expect(s.screenshot).toMatchObject({ x: 80, y: 90, width: 290, height: 620 });
    // Two steps: the screenshot, then the frame.
    await page.keyboard.press('Control+z');
    expect((await state()).screenshot).toMatchObject({ x: 80, y: 90 });
    expect((await elements())[0]).toMatchObject({ x: 30, y: 90 });
  });
});

describe('what the stage draws', () => {
  const pixel = (x: number, y: number) =>
    page.evaluate(
      ([px, py]) => {
        const c = window.canvasPage.getActiveStage()!.toCanvas({ pixelRatio: 1 });
        return Array.from(c.getContext('2d')!.getImageData(px, py, 1, 1).data);
      },
      [x, y] as const,
    );

  it('shows the hint on an empty slide while editing, not in a capture, and pano dividers only while editing', async () => {
    const hint = () =>
      page.evaluate(() =>
        window.canvasPage
          .getActiveStage()!
          .find('Text')
          .map((t) => (t as unknown as { text(): string }).text()),
      );
    expect(await hint()).toEqual(['Drag frames, screenshots or text\nfrom the left panel']);
    await page.evaluate(() => window.canvasPage.store.getState().setPano(2));
    await settle();
    const dividers = () =>
      page.evaluate(() =>
        window.canvasPage
          .getActiveStage()!
          .find('Line')
          .map((l) => (l as unknown as { points(): number[] }).points()),
      );
    expect(await dividers()).toEqual([[368, 0, 368, 800]]);
    await page.evaluate(() => window.canvasPage.store.getState().setIsCapturing(true));
    await settle();
    expect(await hint()).toEqual([]);
    expect(await dividers()).toEqual([]);
  });

  it('draws only images, arrows and callouts on a transparent stage for the decor layer', async () => {
    const src = await picture(60, 60, '#ff0000', '#ff0000');
    await add([
      { id: 'i', type: 'image', src, x: 10, y: 10, width: 60, height: 60 },
      textEl('t', 100, 100),
      { id: 'f', type: 'frame', device: 'pixel-9', x: 100, y: 300, width: 200, height: 430 },
    ]);
    await shown('i');
    await page.evaluate(() => window.canvasPage.store.getState().setCaptureLayer('decor'));
    await settle();
    expect(await pixel(40, 40)).toEqual([255, 0, 0, 255]);
    expect((await pixel(300, 20))[3]).toBe(0);
    expect(await page.evaluate(() => window.canvasPage.getElementNode('t'))).toBeNull();
    expect(await page.evaluate(() => window.canvasPage.getElementNode('f'))).toBeNull();
  });

  it('fits a translation into the room left of it, never below 65 %, and runs Arabic right to left', async () => {
    await page.evaluate(() => document.fonts.load('bold 32px Inter', 'Mm'));
    const factors = await page.evaluate(() => {
      const p = window.canvasPage;
      const text = 'Planeje suas viagens';
      const probe = p.fitScale(text, 28, 'Inter', 'bold', 10_000);
      const measured = (() => {
        // The width fitScale measured: the room at which it just fits.
        let lo = 1;
        let hi = 5000;
        for (let i = 0; i < 40; i++) {
          const mid = (lo + hi) / 2;
          if (p.fitScale(text, 28, 'Inter', 'bold', mid) === 1) hi = mid;
          else lo = mid;
        }
        return hi;
      })();
      return {
        fits: probe,
        wider: p.fitScale(text, 28, 'Inter', 'bold', measured / 1.3),
        twice: p.fitScale(text, 28, 'Inter', 'bold', measured / 2),
        empty: p.fitScale('', 28, 'Inter', 'bold', 10),
        measured,
      };
    });
    expect(factors.fits).toBe(1);
    expect(factors.wider).toBeCloseTo(1 / 1.3, 6);
    expect(factors.twice).toBe(0.65);
    expect(factors.empty).toBe(1);

    // A caption 30 % wider than its room is drawn at round(28 / 1.3).
    const room = factors.measured / 1.3;
    const x = 368 - 16 - room;
    await add([
      textEl('pt', x, 100, { text: 'x', localized: { 'pt-BR': 'Planeje suas viagens', ar: 'خطط لرحلاتك' } }),
      textEl('v', 20, 300, { text: 'x', localized: { ar: 'خطط لرحلاتك' } }),
    ]);
    await page.evaluate(() => {
      const s = window.canvasPage.store.getState();
      s.setExportView('pt-BR', null);
    });
    await settle();
    const size = () =>
      page.evaluate(() => (window.canvasPage.getElementNode('pt') as unknown as { fontSize(): number }).fontSize());
    expect(await size()).toBe(Math.round(28 / 1.3));

    await page.evaluate(() => {
      const s = window.canvasPage.store.getState();
      s.setExportView('ar', null);
      s.setExportVariant({ id: 'b', name: 'B', textOverrides: { v: 'Override' } });
    });
    await settle();
    const look = await page.evaluate(() =>
      ['pt', 'v'].map((id) => {
        const n = window.canvasPage.getElementNode(id) as unknown as {
          direction(): string;
          align(): string;
          text(): string;
          fontSize(): number;
        };
        return { direction: n.direction(), align: n.align(), text: n.text(), size: n.fontSize() };
      }),
    );
    expect(look[0]).toMatchObject({ direction: 'rtl', align: 'right', text: 'خطط لرحلاتك' });
    expect(look[1]).toEqual({ direction: 'ltr', align: 'left', text: 'Override', size: 28 });
  });

  it('turns a 300 × 600 picture into a 300 × 630 one with its shadow', async () => {
    const sizes = await page.evaluate(() => {
      const c = document.createElement('canvas');
      c.width = 300;
      c.height = 600;
      const withShadow = window.canvasPage.renderRotY(c, 20);
      const without = window.canvasPage.renderRotY(c, 20, { shadow: false });
      return [withShadow.width, withShadow.height, without.width, without.height];
    });
    expect(sizes).toEqual([300, 630, 300, 600]);
  });
});

it('left no page errors', () => {
  expect(errors).toEqual([]);
});

describe('looks', () => {
  it('draws all twelve frames with a transparent screen', async () => {
    const frames = await page.evaluate(() => {
      const s = window.canvasPage.store.getState();
      s.setPano(3);
      s.setBackground({ type: 'solid', color: '#ff00ff' });
      return [
        'iphone-17-pro-max',
        'iphone-17-pro',
        'iphone-17-air',
        'iphone-17',
        'galaxy-s25-ultra',
        'galaxy-s25',
        'pixel-9-pro',
        'pixel-9',
        'ipad-pro',
        'macbook-pro-16',
        'macbook-air-15',
        'browser-desktop',
      ];
    });
    const { deviceFrames } = await import('../../ui/editor/deviceFrames');
    const boxes = frames.map((id, i) => {
      const f = deviceFrames.find((d) => d.id === id)!;
      const s = Math.min(168 / f.naturalWidth, 380 / f.naturalHeight);
      const width = Math.round(f.naturalWidth * s);
      const height = Math.round(f.naturalHeight * s);
      const x = (i % 6) * 184 + Math.round((184 - width) / 2);
      const y = Math.floor(i / 6) * 400 + Math.round((400 - height) / 2);
      const screen = { x: x + (f.screenX + f.screenWidth / 2) * s, y: y + (f.screenY + f.screenHeight / 2) * s };
      return { el: { id, type: 'frame', device: id, x, y, width, height } as Element, screen };
    });
    await add(boxes.map((b) => b.el));
    for (const id of frames) await shown(id);
    const report = await page.evaluate((list) => {
      const c = window.canvasPage.getActiveStage()!.toCanvas({ pixelRatio: 1 });
      const ctx = c.getContext('2d')!;
      return list.map(({ el, screen }) => {
        const e = el as { x: number; y: number; width: number; height: number };
        const data = ctx.getImageData(e.x, e.y, e.width, e.height).data;
        let drawn = 0;
        for (let i = 0; i < data.length; i += 4) if (!(data[i] > 240 && data[i + 1] < 15 && data[i + 2] > 240)) drawn++;
        return {
          drawn: drawn / (data.length / 4),
          screen: Array.from(ctx.getImageData(Math.round(screen.x), Math.round(screen.y), 1, 1).data),
        };
      });
    }, boxes);
    report.forEach((r, i) => {
      expect(r.screen, frames[i]).toEqual([255, 0, 255, 255]);
      expect(r.drawn, frames[i]).toBeGreaterThan(0.02);
    });
    if (shots) {
      await page.evaluate(() => window.canvasPage.store.getState().setZoom(0.8));
      await settle();
      await page.screenshot({ path: path.join(shots, 'frames.png') });
    }
  });

  it('composes a slide of every kind on a gradient, and shows its Arabic caption right to left', async () => {
    const url = await picture(440, 956, '#0ea5e9', '#22c55e', 'My App');
    await page.evaluate(() =>
      window.canvasPage.store.getState().setBackground({
        type: 'gradient',
        color: '#000000',
        gradientFrom: '#f97316',
        gradientTo: '#7c3aed',
        gradientAngle: 160,
      }),
    );
    const sticker = await picture(64, 64, '#facc15', '#f97316', '★');
    await add(
      [
        { id: 'f', type: 'frame', device: 'iphone-17-pro-max', x: 44, y: 250, width: 280, height: 590 },
        { id: 'i', type: 'image', src: sticker, x: 280, y: 180, width: 64, height: 64, rotation: 12 },
        textEl('t', 32, 40, {
          text: 'Plan trips\nfaster',
          fontSize: 36,
          fontFamily: 'Poppins',
          localized: { ar: 'خطط لرحلاتك بسرعة أكبر' },
        }),
        { id: 'e', type: 'emoji', x: 290, y: 36, emoji: '🚀', fontSize: 52 },
        { id: 'a', type: 'arrow', x: 120, y: 170, points: [0, 0, 50, 40, 110, 20], stroke: '#ffffff', strokeWidth: 5 },
        {
          id: 'c',
          type: 'callout',
          x: 190,
          y: 460,
          text: 'Tap here',
          fontSize: 20,
          fill: '#6366f1',
          textColor: '#ffffff',
          pointerDirection: 'down',
        },
        {
          id: 'c2',
          type: 'callout',
          x: 60,
          y: 560,
          text: 'Swipe',
          fontSize: 16,
          fill: '#111827',
          textColor: '#ffffff',
          pointerDirection: 'left',
        },
      ],
      { url, x: 52, y: 258, width: 264, height: 574 },
    );
    for (const id of ['f', 'i', '__screenshot__']) await shown(id);
    await page.evaluate(() => window.canvasPage.store.getState().setSelectedId('t'));
    await settle();
    if (shots) await page.screenshot({ path: path.join(shots, 'composed.png') });
    await page.evaluate(() => {
      const s = window.canvasPage.store.getState();
      s.setSelectedId(null);
      s.setExportView('ar', null);
    });
    // The Arabic face loads on demand; the caption is drawn again when it has.
    await page.waitForFunction(() => document.fonts.check('bold 32px "Noto Sans Arabic"', 'خطط'));
    await settle();
    const caption = await page.evaluate(() => {
      const n = window.canvasPage.getElementNode('t') as unknown as { direction(): string; fontSize(): number };
      const fit = window.canvasPage.fitScale('خطط لرحلاتك بسرعة أكبر', 36, 'Poppins', 'bold', 368 - 32 - 16);
      return { direction: n.direction(), size: n.fontSize(), fit };
    });
    // Fitted, with the loaded face, into the room between x 32 and 16
    // before the right edge.
    expect(caption.direction).toBe('rtl');
    expect(caption.fit).toBeLessThan(1);
    expect(caption.size).toBe(Math.round(36 * caption.fit));
    if (shots) await page.screenshot({ path: path.join(shots, 'composed-ar.png') });
  });
});
