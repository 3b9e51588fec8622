// The export's PNGs against the web view's own encoder in the real window:
// every image the export hands to its encoders (it reads the drawn canvas's
// pixels back for them) is also encoded with toDataURL on the page (the whole
// canvas, or the slot of it that a panorama's file holds), and both decode to
// the same pixels, while the export's files are RGB without alpha, as the
// stores take them. The project has a composed slide (gradient, text, emoji,
// a half-transparent image, a screenshot in a device frame), a three-slot
// panorama whose content crosses the slots, and a variant whose background is
// half transparent.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { decodePng, noisePng, pixelAt, pngColourType } from '../support/png';
import { launchTavro, type TavroApp } from '../support/tavro';
import { presets } from '../../ui/editor/presets';
import { until } from '../support/poll';

const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-export-pixels-'));
const answers = path.join(home, 'dialog-answers.json');
const dataUrl = (png: Buffer) => `data:image/png;base64,${png.toString('base64')}`;
// A 2 × 2 RGBA file: opaque red, half-transparent green, quarter blue, clear.
const alphaPng = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAFklEQVR4nGP4z8DwHwgbGIC0A5BgAAA3IQS9WUyapgAAAABJRU5ErkJggg==',
  'base64',
);

const gradient = {
  type: 'gradient',
  color: '#0ea5e9',
  gradientFrom: '#0ea5e9',
  gradientTo: '#a855f7',
  gradientAngle: 120,
};
const caption = (id: string, x: number, text: string) => ({
  id,
  type: 'text',
  x,
  y: 60,
  text,
  fontSize: 30,
  fontFamily: 'Inter',
  fill: '#ffffff',
  fontStyle: 'bold',
});
const project = {
  version: 4,
  preset: presets[0],
  currentSlideIndex: 0,
  projectLocales: [],
  variants: [
    {
      id: 'v',
      name: 'B',
      background: { type: 'solid', color: 'rgba(200,30,60,0.5)' },
      textOverrides: { t1: 'Other words' },
    },
  ],
  slides: [
    {
      id: 's1',
      label: 'Slide 1',
      elements: [
        caption('t1', 30, 'All in one place'),
        { id: 'e1', type: 'emoji', x: 290, y: 30, emoji: '🚀', fontSize: 40 },
        { id: 'f1', type: 'frame', device: 'iphone-17-pro-max', x: 44, y: 160, width: 280, height: 590 },
        {
          id: 'a1',
          type: 'image',
          src: dataUrl(alphaPng),
          x: 20,
          y: 600,
          width: 160,
          height: 160,
          opacity: 0.7,
          rotation: 12,
        },
      ],
      screenshot: { url: dataUrl(noisePng(60, 130)), x: 58, y: 175, width: 252, height: 560 },
      background: gradient,
    },
    {
      id: 's2',
      label: 'Slide 2',
      pano: 3,
      // Text and a picture across the slot borders (each slot is 368 wide).
      elements: [
        caption('t2', 250, 'One picture across three screens'),
        { id: 'a2', type: 'image', src: dataUrl(alphaPng), x: 300, y: 300, width: 500, height: 300 },
      ],
      screenshot: null,
      background: gradient,
    },
  ],
};

const sizes = ['iphone-69', 'iphone-67', 'iphone-61', 'ipad-pro-13'];
// Drawing order: slide, variant, size, slot.
const drawn = [1, 2].flatMap((slide) =>
  ['A', 'b'].flatMap((variant) =>
    sizes.flatMap((size) =>
      slide === 1
        ? [`${variant}/tavro-${size}-slide-1.png`]
        : [1, 2, 3].map((k) => `${variant}/tavro-${size}-slide-2-pano-${k}.png`),
    ),
  ),
);

let app: TavroApp;

function answerDialogs(...paths: string[]) {
  fs.writeFileSync(answers, paths.map((p) => `${JSON.stringify(p)}\n`).join(''));
}

// From now on, every image handed to the encoders is also encoded on the page
// as before, in the order the export draws them.
const recordReferences = `
  window.__references = [];
  const read = CanvasRenderingContext2D.prototype.getImageData;
  CanvasRenderingContext2D.prototype.getImageData = function (x, y, width, height) {
    let canvas = this.canvas;
    if (width !== canvas.width) {
      canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      canvas.getContext('2d').drawImage(this.canvas, x, y, width, height, 0, 0, width, height);
    }
    window.__references.push(canvas.toDataURL('image/png'));
    return read.call(this, x, y, width, height);
  };`;

async function reference(i: number): Promise<Buffer> {
  const url = await app.session.execute<string>('return window.__references[arguments[0]];', i);
  return Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
}

function expectSamePixels(name: string, file: Buffer, before: Buffer) {
  expect([name, pngColourType(file)]).toEqual([name, 2]);
  const [got, want] = [decodePng(file), decodePng(before)];
  expect([name, got.width, got.height]).toEqual([name, want.width, want.height]);
  expect(got.data.equals(want.data), `${name}: pixels differ`).toBe(true);
}

beforeAll(async () => {
  fs.writeFileSync(path.join(home, 'project.json'), JSON.stringify(project));
  app = await launchTavro({ env: { TAVRO_DIALOG_ANSWERS: answers } });
  await app.session.waitFor('document.querySelector(".konvajs-content")');
  answerDialogs(path.join(home, 'project.json'));
  await app.session.click('.topbar-left [aria-label="Load project from JSON file"]');
  await app.session.waitFor('document.querySelectorAll(".slide-thumb").length === 2');
  await app.session.execute(recordReferences);
});

afterAll(async () => {
  await app?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

describe('the PNGs of the export against the page encoder', () => {
  // The longest test of the file by its nature: 32 images at full store
  // size, each drawn by the web view's software renderer under Xvfb and also
  // encoded by it for the reference, then both decoded here. On two cores
  // the export takes about two thirds of the time, the checks the rest.
  it('Export All: every slide, slot and variant decodes to the pixels the page encoder gives', async () => {
    const out = path.join(home, 'all');
    fs.mkdirSync(out);
    answerDialogs(out);
    await app.session.click('[data-action="export-all"]');
    await until(() => drawn.every((name) => fs.existsSync(path.join(out, name))), 'the exported files', 100_000);
    await app.session.waitFor('!document.querySelector("[data-action=export-all]").disabled');
    expect(await app.session.execute('return window.__references.length;')).toBe(drawn.length);
    for (const [i, name] of drawn.entries())
      expectSamePixels(name, fs.readFileSync(path.join(out, name)), await reference(i));
  }, 120_000);

  // Drawn on white, as the stage draws a slide, the web view's own file of
  // the canvas is opaque: the shell's file shows exactly that.
  it('every colour under every alpha: the shell writes what the canvas shows on white', async () => {
    const file = path.join(home, 'alphas.png');
    const url = await app.session.executeAsync<string>(
      `const [file, done] = arguments;
       const canvas = document.createElement('canvas');
       canvas.width = 256;
       canvas.height = 256;
       const context = canvas.getContext('2d');
       const image = context.createImageData(256, 256);
       for (let a = 0; a < 256; a++)
         for (let v = 0; v < 256; v++) image.data.set([v, 255 - v, (v * 7) & 255, a], (a * 256 + v) * 4);
       context.putImageData(image, 0, 0);
       const pixels = context.getImageData(0, 0, 256, 256);
       const onWhite = document.createElement('canvas');
       onWhite.width = 256;
       onWhite.height = 256;
       const white = onWhite.getContext('2d');
       white.fillStyle = '#ffffff';
       white.fillRect(0, 0, 256, 256);
       white.drawImage(canvas, 0, 0);
       window.__TAVRO__
         .invoke('plugin:fs|write_png', pixels.data, { path: file, width: 256, height: 256 })
         .then(() => done(onWhite.toDataURL('image/png')), (e) => done(String(e)));`,
      file,
    );
    expectSamePixels('alphas', fs.readFileSync(file), Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
  });

  it('the single export of the panorama: one wide image, the same pixels', async () => {
    await app.session.execute('window.__references.length = 0;');
    await app.session.click('.slide-thumb:nth-child(2)');
    await app.session.waitFor('document.querySelectorAll(".slide-thumb")[1].classList.contains("active")');
    const file = path.join(home, 'single.png');
    answerDialogs(file);
    await app.session.execute(
      `document.dispatchEvent(new KeyboardEvent('keydown', { key: 'e', ctrlKey: true, bubbles: true, cancelable: true }));`,
    );
    await until(() => fs.existsSync(file), 'the exported file');
    const png = fs.readFileSync(file);
    expect(decodePng(png).width).toBe(3 * 1320);
    expectSamePixels('single', png, await reference(0));
  });
});

describe('store images without transparency', () => {
  const solid = (color: string) => ({ type: 'solid', color });
  const slides = [
    solid('#00000000'),
    solid('#ff0000'),
    solid('rgba(0,0,0,0)'),
    { type: 'gradient', color: '#0000ff', gradientFrom: 'transparent', gradientTo: '#0000ff', gradientAngle: 135 },
  ].map((background, i) => ({ id: `c${i}`, label: `Slide ${i + 1}`, elements: [], screenshot: null, background }));

  it('Export All writes RGB files, a transparent background white as the canvas shows it', async () => {
    const file = path.join(home, 'clear.json');
    fs.writeFileSync(file, JSON.stringify({ ...project, variants: [], slides }));
    answerDialogs(file);
    await app.session.click('.topbar-left [aria-label="Load project from JSON file"]');
    await app.session.waitFor('document.querySelectorAll(".slide-thumb").length === 4');
    await app.session.click('.slide-thumb');
    // The canvas shows the white that the file will hold.
    const shown = await app.session.execute<number[]>(
      `const c = document.querySelector('.konvajs-content canvas');
       return [...c.getContext('2d').getImageData(2, 2, 1, 1).data];`,
    );
    expect(shown).toEqual([255, 255, 255, 255]);

    const out = path.join(home, 'clear');
    fs.mkdirSync(out);
    answerDialogs(out);
    await app.session.click('[data-action="export-all"]');
    const names = [1, 2, 3, 4].flatMap((n) => sizes.map((size) => `tavro-${size}-slide-${n}.png`));
    await until(() => names.every((name) => fs.existsSync(path.join(out, name))), 'the exported files', 100_000);
    await app.session.waitFor('!document.querySelector("[data-action=export-all]").disabled');
    for (const name of names) expect([name, pngColourType(fs.readFileSync(path.join(out, name)))]).toEqual([name, 2]);
    const corner = (n: number) =>
      pixelAt(decodePng(fs.readFileSync(path.join(out, `tavro-iphone-69-slide-${n}.png`))), 0, 0);
    expect([1, 2, 3, 4].map(corner)).toEqual([
      [255, 255, 255, 255],
      [255, 0, 0, 255],
      [255, 255, 255, 255],
      [255, 255, 255, 255],
    ]);
  }, 120_000);
});
