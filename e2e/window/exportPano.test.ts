// Panoramas exported at every size of their platform in the real window: a
// three-slot and a two-slot panorama with a square of its own colour in each
// slot, designed on a phone or a tablet. At every size image k holds slot
// k's square whole and no other slot's; the sizes of the edited preset's own
// aspect keep the pixels of the single export, cut at the slot borders.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { decodePng, solidPng, type Pixels } from '../support/png';
import { launchTavro, type TavroApp } from '../support/tavro';
import { presets, type Preset } from '../../ui/editor/presets';
import { until } from '../support/poll';

const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-export-pano-'));
const answers = path.join(home, 'dialog-answers.json');
type Rgb = [number, number, number];
const dataUrl = (rgb: Rgb) => `data:image/png;base64,${solidPng(8, 8, rgb).toString('base64')}`;

const colours: Record<string, Rgb> = {
  red: [255, 0, 0],
  green: [0, 255, 0],
  blue: [0, 0, 255],
  yellow: [255, 255, 0],
  magenta: [255, 0, 255],
};
// The colours of the slots, left to right, of slide 1 and slide 2.
const slotColours = [
  ['red', 'green', 'blue'],
  ['yellow', 'magenta'],
];
const side = 80;

function project(base: Preset) {
  const slot = base.previewWidth;
  const squares = (names: string[]) =>
    names.map((name, k) => ({
      id: name,
      type: 'image',
      src: dataUrl(colours[name]),
      x: k * slot + slot / 2 - side / 2,
      y: base.previewHeight / 2 - side / 2,
      width: side,
      height: side,
    }));
  return {
    version: 4,
    preset: base,
    currentSlideIndex: 0,
    projectLocales: [],
    variants: [],
    slides: slotColours.map((names, i) => ({
      id: `s${i}`,
      label: `Slide ${i + 1}`,
      pano: names.length,
      elements: squares(names),
      screenshot: null,
      background: { type: 'solid', color: '#000000' },
    })),
  };
}

// The box of the pixels of one colour, or null when there are none.
function boxOf(p: Pixels, [r, g, b]: Rgb) {
  let box: { left: number; top: number; right: number; bottom: number } | null = null;
  for (let y = 0; y < p.height; y++)
    for (let x = 0; x < p.width; x++) {
      const i = (y * p.width + x) * 4;
      const near = Math.abs(p.data[i] - r) < 40 && Math.abs(p.data[i + 1] - g) < 40 && Math.abs(p.data[i + 2] - b) < 40;
      if (!near) continue;
      box ??= { left: x, top: y, right: x, bottom: y };
      box.left = Math.min(box.left, x);
      box.right = Math.max(box.right, x);
      box.top = Math.min(box.top, y);
      box.bottom = Math.max(box.bottom, y);
    }
  return box;
}

// Columns [x, x + width) of an image.
function columns(p: Pixels, x: number, width: number): Buffer {
  const rows = [];
  for (let y = 0; y < p.height; y++) rows.push(p.data.subarray((y * p.width + x) * 4, (y * p.width + x + width) * 4));
  return Buffer.concat(rows);
}

let app: TavroApp;

function answerDialogs(...paths: string[]) {
  fs.writeFileSync(answers, paths.map((p) => `${JSON.stringify(p)}\n`).join(''));
}

beforeAll(async () => {
  app = await launchTavro({ env: { TAVRO_DIALOG_ANSWERS: answers } });
  await app.session.waitFor('document.querySelector(".konvajs-content")');
});

afterAll(async () => {
  await app?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

describe.each(['android-phone', 'iphone-69', 'ipad-pro-13'])('panoramas designed on %s', (baseId) => {
  const base = presets.find((p) => p.id === baseId)!;
  const sizes = presets.filter((p) => p.platform === base.platform);
  const out = path.join(home, baseId);
  const single = (slide: number) => path.join(home, `${baseId}-single-${slide}.png`);

  beforeAll(async () => {
    const file = path.join(home, `${baseId}.json`);
    fs.writeFileSync(file, JSON.stringify(project(base)));
    answerDialogs(file);
    await app.session.click('.topbar-left [aria-label="Load project from JSON file"]');
    await app.session.waitFor(`document.querySelector('.preset-select')?.value === ${JSON.stringify(baseId)}`);
    await app.session.waitFor('document.querySelectorAll(".slide-thumb").length === 2');
    fs.mkdirSync(out);
    answerDialogs(out);
    await app.session.click('[data-action="export-all"]');
    const count = sizes.length * 5;
    const pngs = () => fs.readdirSync(out).filter((f) => f.endsWith('.png')).length;
    await until(() => pngs() === count, 'the exported files', 100_000);
    await app.session.waitFor('!document.querySelector("[data-action=export-all]").disabled');
    // The single export of each panorama: one wide image.
    for (const slide of [1, 2]) {
      await app.session.click(`.slide-thumb:nth-child(${slide})`);
      await app.session.waitFor(`document.querySelectorAll(".slide-thumb")[${slide - 1}].classList.contains("active")`);
      answerDialogs(single(slide));
      await app.session.execute(
        `document.dispatchEvent(new KeyboardEvent('keydown', { key: 'e', ctrlKey: true, bubbles: true, cancelable: true }));`,
      );
      await until(() => fs.existsSync(single(slide)), 'the single export');
    }
  }, 180_000);

  it.each(sizes.map((s) => [s.id, s] as const))(
    'at %s each slot image holds its own square whole, and no other',
    (_, size) => {
      // The square as a slot of the edited preset fitted into the size's image.
      const fit = Math.min(size.exportWidth / base.previewWidth, size.exportHeight / base.previewHeight);
      for (const [i, names] of slotColours.entries())
        for (const [k, name] of names.entries()) {
          const file = `tavro-${size.id}-slide-${i + 1}-pano-${k + 1}.png`;
          const p = decodePng(fs.readFileSync(path.join(out, file)));
          expect([file, p.width, p.height]).toEqual([file, size.exportWidth, size.exportHeight]);
          const found = Object.fromEntries(Object.entries(colours).map(([n, rgb]) => [n, boxOf(p, rgb) !== null]));
          expect([file, found]).toEqual([file, Object.fromEntries(Object.keys(colours).map((n) => [n, n === name]))]);
          const box = boxOf(p, colours[name])!;
          const [w, h] = [box.right - box.left + 1, box.bottom - box.top + 1];
          expect([file, Math.abs(w - side * fit) <= 3, Math.abs(h - side * fit) <= 3]).toEqual([file, true, true]);
          // Centred, as the square is in its slot.
          expect([file, Math.abs((box.left + box.right) / 2 - size.exportWidth / 2) <= 3]).toEqual([file, true]);
        }
    },
  );

  it("the edited preset's own size is the single export cut at the slot borders", () => {
    for (const [i, names] of slotColours.entries()) {
      const wide = decodePng(fs.readFileSync(single(i + 1)));
      expect(wide.width).toBe(base.exportWidth * names.length);
      for (const k of names.keys()) {
        const file = `tavro-${base.id}-slide-${i + 1}-pano-${k + 1}.png`;
        const p = decodePng(fs.readFileSync(path.join(out, file)));
        const same = columns(p, 0, p.width).equals(columns(wide, k * base.exportWidth, base.exportWidth));
        expect([file, same]).toEqual([file, true]);
      }
    }
  });
});
