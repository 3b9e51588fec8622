// The transformer's handles in the real window, with the pointer: a handle
// of a tilted picture changes only what it pulls, in the picture's own
// axes, and the canvas and the single export show what the handle left; and
// every handle of a frame or a caption, down to the smallest, resizes and
// never reaches the delete button, which still deletes.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { clientPoint } from '../support/canvasProbe';
import { readEditor } from '../support/editorProbe';
import { pixelAt, solidPng } from '../support/png';
import { moveTo, perform, pressKeys } from '../support/pointer';
import { exportSingle } from '../support/singleExport';
import { launchTavro, type TavroApp } from '../support/tavro';
import { resizeHandles } from '../../ui/editor/canvas/handleLayout';
import type { Element, Screenshot } from '../../ui/editor/model';

const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-handles-'));
const answers = path.join(home, 'dialog-answers.json');
let app: TavroApp;
let opened = 0;

beforeAll(async () => {
  app = await launchTavro({ env: { TAVRO_DIALOG_ANSWERS: answers } });
  await app.session.waitFor('document.querySelector(".canvas-wrapper .konvajs-content")');
});

afterAll(async () => {
  await app?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

const magenta = { type: 'solid', color: '#ff00ff', gradientFrom: '#ff00ff', gradientTo: '#ff00ff', gradientAngle: 0 };
const solid = (rgb: [number, number, number]) => `data:image/png;base64,${solidPng(8, 8, rgb).toString('base64')}`;
const isBackground = ([r, g, b]: number[]) => r > 215 && g < 40 && b > 215;

// A project of one slide holding these, opened through the top bar.
async function openSlide(elements: Element[], screenshot: Screenshot | null = null) {
  const label = `Case ${++opened}`;
  const file = path.join(home, `case-${opened}.json`);
  const slide = { id: `s${opened}`, label, background: magenta, screenshot, elements };
  fs.writeFileSync(
    file,
    JSON.stringify({ version: 4, preset: { id: 'iphone-69' }, currentSlideIndex: 0, slides: [slide] }),
  );
  fs.writeFileSync(answers, `${JSON.stringify(file)}\n`);
  await app.session.click('.topbar-left [aria-label="Load project from JSON file"]');
  await app.session.waitFor(
    `document.querySelector(".slide-thumb .slide-name")?.textContent === ${JSON.stringify(label)}`,
  );
  await app.session.waitFor('Konva.stages[0].find("Image").every((n) => n.visible())');
}

const click = (x: number, y: number) =>
  perform(app.session, [moveTo(x, y, 0), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);

// Selects what lies at that canvas point, and waits for the handles.
async function selectAt(x: number, y: number) {
  const [cx, cy] = await clientPoint(app.session, x, y);
  await click(cx, cy);
  await app.session.waitFor('Konva.stages[0].findOne("Transformer").nodes().length === 1');
}

// The drawn centre of a handle, and the way out of the box through it, in
// viewport pixels.
async function handle(name: string): Promise<{ at: [number, number]; out: [number, number] }> {
  const [hx, hy, mx, my] = await app.session.execute<number[]>(
    `const tr = Konva.stages[0].findOne('Transformer');
     const a = tr.findOne('.${name}');
     const c = a.getAbsoluteTransform().point({ x: a.width() / 2, y: a.height() / 2 });
     const m = tr.getAbsoluteTransform().point({ x: tr.width() / 2, y: tr.height() / 2 });
     return [c.x, c.y, m.x, m.y];`,
  );
  const [x, y] = await clientPoint(app.session, hx, hy);
  const length = Math.hypot(hx - mx, hy - my) || 1;
  return { at: [x, y], out: [(hx - mx) / length, (hy - my) / length] };
}

// The selected node's corners as drawn, in canvas units: top-left,
// top-right, bottom-left, bottom-right.
const drawnCorners = () =>
  app.session.execute<Array<[number, number]>>(
    `const n = Konva.stages[0].findOne('Transformer').nodes()[0];
     const t = n.getAbsoluteTransform();
     return [[0, 0], [1, 0], [0, 1], [1, 1]].map(([u, v]) => {
       const p = t.point({ x: u * n.width(), y: v * n.height() });
       return [p.x, p.y];
     });`,
  );

// The corners the record holds.
function recordCorners(b: { x: number; y: number; width: number; height: number; rotation?: number; tilt?: number }) {
  const th = ((b.rotation ?? 0) * Math.PI) / 180;
  const t = b.tilt ?? 0;
  const ex = [Math.cos(th) - t * Math.sin(th), Math.sin(th) + t * Math.cos(th)];
  const ey = [-Math.sin(th), Math.cos(th)];
  return [
    [0, 0],
    [1, 0],
    [0, 1],
    [1, 1],
  ].map(([u, v]) => [
    b.x + u * b.width * ex[0] + v * b.height * ey[0],
    b.y + u * b.width * ex[1] + v * b.height * ey[1],
  ]);
}

// Whether the slide layer shows the background at these canvas points.
const canvasShowsBackground = (points: Array<[number, number]>) =>
  app.session.executeAsync<boolean[]>(
    `const [points, done] = arguments;
     requestAnimationFrame(() => requestAnimationFrame(() => {
       const canvas = Konva.stages[0].getLayers()[0].getCanvas();
       const ratio = canvas.getPixelRatio();
       const ctx = canvas._canvas.getContext('2d');
       done(points.map(([x, y]) => {
         const [r, g, b] = ctx.getImageData(Math.floor(x * ratio), Math.floor(y * ratio), 1, 1).data;
         return r > 215 && g < 40 && b > 215;
       }));
     }));`,
    points,
  );

type Box = { x: number; y: number; width: number; height: number; rotation?: number; tilt?: number };
const frameBox = (tilt: number, rotation = 0): Element =>
  ({
    id: 'f',
    type: 'frame',
    device: 'iphone-17-pro-max',
    x: 110,
    y: 70,
    width: 148,
    height: 311,
    rotation,
    tilt,
  }) as Element;
const green = solid([0, 160, 0]);
const blue = solid([0, 0, 220]);
// Under a frame, so that its transparent screen shows something other than the background.
const behind: Screenshot = { url: blue, x: 90, y: 40, width: 190, height: 380 };

describe('a handle of a tilted picture', () => {
  it.each<[string, Element[], Screenshot | null, string, [number, number]]>([
    ['a frame tilted 0.25, its right side', [frameBox(0.25)], behind, 'middle-right', [110 + 74, 70 + 200]],
    ['a frame tilted −0.25, its bottom-right corner', [frameBox(-0.25)], behind, 'bottom-right', [110 + 74, 70 + 200]],
    ['a turned frame tilted 0.4, its top-left corner', [frameBox(0.4, 6)], behind, 'top-left', [110 + 60, 70 + 200]],
    [
      'an image tilted 0.25, its bottom side',
      [
        {
          id: 'i',
          type: 'image',
          src: green,
          x: 120,
          y: 120,
          width: 120,
          height: 160,
          rotation: -10,
          tilt: 0.25,
        } as Element,
      ],
      null,
      'bottom-center',
      [180, 220],
    ],
    [
      'a screenshot tilted 0.25, its left side',
      [],
      { url: blue, x: 120, y: 100, width: 140, height: 240, rotation: 0, tilt: 0.25 },
      'middle-left',
      [190, 240],
    ],
    ['an untilted frame, its right side', [frameBox(0)], behind, 'middle-right', [110 + 74, 70 + 200]],
  ])(
    '%s: changes only what it pulls, turns nothing, and keeps its shape at the release',
    async (_case, elements, shot, name, inside) => {
      await openSlide(elements, shot);
      await selectAt(...inside);
      const read = async (): Promise<Box> => {
        const v = await readEditor(app.session);
        return (v.elements[0] as Box | undefined) ?? (v.screenshot as Box);
      };
      const before = await read();
      const { at } = await handle(name);
      const [x, y] = at;
      // Outward, and across as well: a corner's pull is no even scale, and
      // a side's has a part that the side must not follow.
      const across = name.includes('right') ? 1 : name.includes('left') ? -1 : 0;
      const down = name.includes('bottom') ? 1 : name.includes('top') ? -1 : 0;
      const out = [(across * 25 + (across === 0 ? 12 : 0)) / 45, (down * 45 + (down === 0 ? 12 : 0)) / 45];
      await perform(
        app.session,
        [
          moveTo(x, y, 0),
          { type: 'pointerDown', button: 0 },
          moveTo(x + out[0] * 20, y + out[1] * 20),
          moveTo(x + out[0] * 45, y + out[1] * 45),
        ],
        false,
      );
      const held = await drawnCorners();
      // Points around the picture as the canvas shows it while held, not
      // within 3 units of its edges.
      const xs = held.map((p) => p[0]);
      const ys = held.map((p) => p[1]);
      const points: Array<[number, number]> = [];
      for (let i = 0; i <= 12; i++)
        for (let j = 0; j <= 12; j++)
          points.push([
            Math.min(...xs) - 12 + ((Math.max(...xs) - Math.min(...xs) + 24) * i) / 12,
            Math.min(...ys) - 12 + ((Math.max(...ys) - Math.min(...ys) + 24) * j) / 12,
          ]);
      const [o, r, l] = held;
      const ux = [r[0] - o[0], r[1] - o[1]];
      const vy = [l[0] - o[0], l[1] - o[1]];
      const det = ux[0] * vy[1] - ux[1] * vy[0];
      const clear = points.filter(([px, py]) => {
        const dx = px - o[0];
        const dy = py - o[1];
        const u = (dx * vy[1] - dy * vy[0]) / det;
        const v = (ux[0] * dy - ux[1] * dx) / det;
        const wide = Math.hypot(ux[0], ux[1]);
        const high = Math.hypot(vy[0], vy[1]);
        // Nor near its corners, which a frame rounds off.
        const nearCorner = held.some(([cx, cy]) => Math.hypot(px - cx, py - cy) < 24);
        return !nearCorner && [u * wide, (1 - u) * wide, v * high, (1 - v) * high].every((d) => Math.abs(d) > 3);
      });
      const shown = await canvasShowsBackground(clear);
      await perform(app.session, [
        moveTo(x + out[0] * 45, y + out[1] * 45),
        { type: 'pointerUp', button: 0 },
        moveTo(x + 200, y + 40),
      ]);
      const after = await read();

      // Turned and tilted as before; what the handle does not pull stays.
      expect(Math.abs((after.rotation ?? 0) - (before.rotation ?? 0))).toBeLessThan(0.1);
      expect(after.tilt ?? 0).toBe(before.tilt ?? 0);
      const pullsWidth = name.includes('left') || name.includes('right');
      const pullsHeight = name.includes('top') || name.includes('bottom');
      expect(Math.abs(after.width - before.width) > 10).toBe(pullsWidth);
      expect(Math.abs(after.height - before.height) > 10).toBe(pullsHeight);
      if (!pullsWidth) expect(Math.abs(after.width - before.width)).toBeLessThanOrEqual(1);
      if (!pullsHeight) expect(Math.abs(after.height - before.height)).toBeLessThanOrEqual(1);
      // The corners on no pulled side stay where they were.
      const moves = ([u, v]: number[]) =>
        (name.includes('right') && u === 1) ||
        (name.includes('left') && u === 0) ||
        (name.includes('bottom') && v === 1) ||
        (name.includes('top') && v === 0);
      const was = recordCorners(before);
      const now = recordCorners(after);
      const uv = [
        [0, 0],
        [1, 0],
        [0, 1],
        [1, 1],
      ];
      for (let k = 0; k < 4; k++)
        if (!moves(uv[k])) expect(Math.hypot(now[k][0] - was[k][0], now[k][1] - was[k][1])).toBeLessThan(1);
      // No jump at the release: the shape drawn is the one held, and the record's.
      const drawn = await drawnCorners();
      for (let k = 0; k < 4; k++) {
        expect(Math.hypot(drawn[k][0] - held[k][0], drawn[k][1] - held[k][1])).toBeLessThan(1.5);
        expect(Math.hypot(drawn[k][0] - now[k][0], drawn[k][1] - now[k][1])).toBeLessThan(0.01);
      }
      // The export draws what the canvas showed.
      const png = await exportSingle(app.session, answers, path.join(home, `tilted-${opened}.png`));
      const scale = png.width / 368;
      const exported = clear.map(([px, py]) => isBackground(pixelAt(png, px * scale, py * scale)));
      // Up to a few points on the drawing's inner lines (the screen's edge, the
      // camera) may fall either way: the record keeps whole units, the held
      // node had fractions, and the export draws at a finer scale.
      const differing = clear.filter((_p, i) => exported[i] !== shown[i]);
      expect(differing.length, JSON.stringify(differing)).toBeLessThanOrEqual(3);
      expect(shown.filter((b) => !b).length).toBeGreaterThan(10);
    },
  );
});

const caption = (fontSize: number): Element =>
  ({
    id: 't',
    type: 'text',
    x: 80,
    y: 200,
    text: 'Caption',
    fontSize,
    fontFamily: 'Inter',
    fill: '#ffffff',
    fontStyle: 'bold',
  }) as Element;

describe('the handles and the delete button', () => {
  it.each<[string, Element, [number, number]]>([
    ['a frame', frameBox(0), [184, 270]],
    ['a caption of size 40', caption(40), [90, 215]],
    ['a caption of size 10', caption(10), [84, 204]],
    ['a caption of size 8', caption(8), [83, 203]],
  ])('%s: every handle resizes and none deletes; the button deletes', async (_case, element, inside) => {
    await openSlide([element]);
    await selectAt(...inside);
    const original = (await readEditor(app.session)).elements;
    for (const name of resizeHandles) {
      const { at, out } = await handle(name);
      const [x, y] = at;
      await perform(app.session, [
        moveTo(x, y, 0),
        { type: 'pointerDown', button: 0 },
        moveTo(x + out[0] * 10, y + out[1] * 10),
        moveTo(x + out[0] * 25, y + out[1] * 25),
        { type: 'pointerUp', button: 0 },
      ]);
      const resized = (await readEditor(app.session)).elements;
      expect(
        resized.map((e) => e.id),
        name,
      ).toEqual([element.id]);
      expect(resized, name).not.toEqual(original);
      // Back to the size under test, still selected.
      await pressKeys(app.session, '\uE009', 'z');
      await app.session.waitFor(
        `document.querySelectorAll(".layers-list .layer-row").length === 1 && Konva.stages[0].findOne("Transformer").nodes().length === 1`,
      );
      expect((await readEditor(app.session)).elements, name).toEqual(original);
    }
    await app.session.click('.canvas-delete-btn');
    await app.session.waitFor('document.querySelectorAll(".layers-list .layer-row").length === 0');
    expect((await readEditor(app.session)).elements).toEqual([]);
  });
});
