// Video export and A/B variants in the real program: a project opened from
// its file, an App Preview and a social video made through the top bar's
// video dialog in the desktop web view (WebKitGTK's encoder over GStreamer)
// and saved through the shell's save dialog, answered by the test; then a
// variant's own background and text overrides in its Export All folder.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  decodeColumn,
  decodeFrame,
  eachFrame,
  hex,
  near,
  probe,
  topLevelBoxes,
  type DecodedFrame,
} from '../support/mp4';
import { decodePng, pixelAt, solidPng, type Pixels } from '../support/png';
import { until } from '../support/poll';
import { launchTavro, type TavroApp } from '../support/tavro';
import { makePreset, presets, type Preset } from '../../ui/editor/presets';

const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-video-'));
const answers = path.join(home, 'dialog-answers.json');
const shots = process.env.TAVRO_SCREENSHOT_DIR;
const dataUrl = (rgb: [number, number, number]) => `data:image/png;base64,${solidPng(8, 8, rgb).toString('base64')}`;

const colors = ['#e11d48', '#16a34a', '#2563eb'];
const yellow = '#facc15';
const caption = (id: string, text: string, y: number) => ({
  id,
  type: 'text',
  x: 30,
  y,
  text,
  fontSize: 44,
  fontFamily: 'Inter',
  fill: '#ffffff',
  fontStyle: 'bold',
});

function projectFile<S extends { label: string }>(slides: S[], variants: unknown[] = []) {
  return { version: 4, preset: presets[0], currentSlideIndex: 1 % slides.length, projectLocales: [], variants, slides };
}

// Three solid slides, each with a yellow screenshot in the middle, a caption
// and an arrow; the second is current.
const videoProject = projectFile(
  colors.map((color, i) => ({
    id: `s${i}`,
    label: `Slide ${i + 1}`,
    elements: [
      caption(`t${i}`, `Caption ${i + 1}`, 40),
      { id: `a${i}`, type: 'arrow', x: 250, y: 740, points: [0, 0, 90, -40], stroke: '#ffffff', strokeWidth: 6 },
    ],
    screenshot: { url: dataUrl(hex(yellow)), x: 34, y: 160, width: 300, height: 560 },
    background: { type: 'solid', color },
  })),
);

// One slide with two wide captions, and variant B with its own background
// and one narrow letter in place of each caption.
const variantProject = projectFile(
  [
    {
      id: 'v0',
      label: 'Slide 1',
      elements: [caption('wide1', 'WWWWWWW', 40), caption('wide2', 'MMMMMMM', 680)],
      screenshot: null,
      background: { type: 'solid', color: '#e11d48' },
    },
  ],
  [
    {
      id: 'b1',
      name: 'B',
      background: { type: 'solid', color: '#7c3aed' },
      textOverrides: { wide1: 'i', wide2: 'l', gone: 'no such element' },
    },
  ],
);

let app: TavroApp;

function answerDialogs(...paths: string[]) {
  fs.writeFileSync(answers, paths.map((p) => `${JSON.stringify(p)}\n`).join(''));
}

// The last dialog the program asked for.
function lastDialog(): { operation: string; args: Record<string, unknown> } {
  const lines = fs.readFileSync(`${answers}.requests`, 'utf8').trim().split('\n');
  return JSON.parse(lines[lines.length - 1]);
}

interface Project {
  preset: { exportWidth: number; exportHeight: number };
  slides: Array<{ label: string }>;
}

// Waits for this project's own slides and preset size: the one open before
// may have as many slides, and a preset of the project's own is not among
// the top bar's choices.
async function openProject(name: string, project: Project) {
  const file = path.join(home, name);
  fs.writeFileSync(file, JSON.stringify(project));
  answerDialogs(file);
  await app.session.click('.topbar-left [aria-label="Load project from JSON file"]');
  const labels = JSON.stringify(project.slides.map((s) => s.label));
  const dims = JSON.stringify(`${project.preset.exportWidth} × ${project.preset.exportHeight} px`);
  await app.session.waitFor(
    `((labels, thumbs) => document.querySelector(".preset-dims").textContent === ${dims} &&
       thumbs.length === labels.length && thumbs.every((t, i) => t.textContent.endsWith(labels[i])))
     (${labels}, [...document.querySelectorAll(".slide-thumb")])`,
  );
}

// A page-side change of a controlled field, through the element's own value
// setter so that React takes it as the user's.
async function setField(css: string, value: string) {
  await app.session.execute(
    `const [css, value] = arguments;
     const field = document.querySelector(css);
     Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), 'value').set.call(field, value);
     field.dispatchEvent(new Event('input', { bubbles: true }));
     field.dispatchEvent(new Event('change', { bubbles: true }));`,
    css,
    value,
  );
}

const thumbClasses = () =>
  app.session.execute<string[]>("return [...document.querySelectorAll('.slide-thumb')].map((t) => t.className);");

async function exportVideo(file: string, choose: () => Promise<void> = async () => {}) {
  const current = await thumbClasses();
  await app.session.click('.split-caret');
  await app.session.execute(
    "[...document.querySelectorAll('.menu-item')].find((b) => b.textContent.includes('Video')).click();",
  );
  await app.session.waitFor("document.querySelector('.video-settings') !== null");
  await choose();
  answerDialogs(file);
  await app.session.execute(
    "[...document.querySelectorAll('.modal-footer button')].find((b) => b.textContent === 'Export video').click();",
  );
  await until(() => fs.existsSync(file), 'the saved video', 150_000);
  await app.session.waitFor("document.querySelector('.modal') === null", 20_000);
  // Back on the slide that was current.
  expect(await thumbClasses()).toEqual(current);
}

const shot = (name: string) => (shots ? path.join(shots, `window-${name}`) : undefined);

function expectFastStart(file: string) {
  const boxes = topLevelBoxes(file);
  expect(boxes[0]).toBe('ftyp');
  expect(boxes.indexOf('moov')).toBeGreaterThan(0);
  expect(boxes.indexOf('moov')).toBeLessThan(boxes.indexOf('mdat'));
}

beforeAll(async () => {
  app = await launchTavro({ env: { TAVRO_DIALOG_ANSWERS: answers } });
  await app.session.waitFor('document.querySelector(".konvajs-content")');
  await openProject('video.json', videoProject);
});

afterAll(async () => {
  await app?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

describe('video in the desktop web view', () => {
  it('saves a 3-slide App Preview as a fast-start H.264 MP4 at 30 fps', async () => {
    const file = path.join(home, 'preview.mp4');
    expect(await thumbClasses()).toEqual(['slide-thumb', 'slide-thumb active', 'slide-thumb']);
    await exportVideo(file);
    expect(lastDialog()).toEqual({
      operation: 'save',
      args: {
        title: 'Save app preview',
        filters: [{ name: 'MP4 Video', extensions: ['mp4'] }],
        defaultPath: 'tavro-preview-iphone-69.mp4',
      },
    });
    expectFastStart(file);
    const stream = probe(file);
    expect(stream).toMatchObject({
      codec: 'h264',
      width: 886,
      height: 1920,
      frameRate: '30/1',
      averageFrameRate: '30/1',
      frames: 270,
      hasAudio: false,
    });
    // WebKitGTK's encoder keeps a short key-frame interval of its own and does
    // not place a key frame exactly where one is asked for; the video still
    // starts with one and never goes two seconds without.
    expect(stream.keyFrames[0]).toBe(0);
    const gaps = stream.keyFrames.map((k, i) => (stream.keyFrames[i + 1] ?? stream.frames) - k);
    expect(Math.max(...gaps)).toBeLessThanOrEqual(60);

    const [red, green, blue] = colors.map(hex);
    const frame = (n: number) => decodeFrame(file, n, 886, 1920, shot(`preview-${n}.png`));
    expect(near(frame(10).pixel(30, 30), red)).toBe(true);
    const a = 8 / 18;
    expect(
      near(frame(80).pixel(30, 30), red.map((c, i) => c * (1 - a) + green[i] * a) as [number, number, number]),
    ).toBe(true);
    expect(near(frame(100).pixel(30, 30), green)).toBe(true);
    expect(near(frame(269).pixel(30, 30), blue)).toBe(true);
    // The screenshot's middle (184, 440) in the slide, which fills the video:
    // captured 886 × 1926, its middle on the video's.
    const k = 886 / 368;
    expect(near(frame(45).pixel(184 * k, 960 + (440 - 400) * k), hex(yellow))).toBe(true);
  }, 180_000);

  it('saves the upright social format with its layers rising in', async () => {
    const file = path.join(home, 'social.mp4');
    await exportVideo(file, async () => {
      await setField('#video-format', 'tiktok-9x16');
      await setField('#video-seconds', '1');
    });
    expect(lastDialog()).toMatchObject({
      operation: 'save',
      args: { title: 'Save video', defaultPath: 'tavro-tiktok-9x16.mp4' },
    });
    expectFastStart(file);
    expect(probe(file)).toMatchObject({
      codec: 'h264',
      width: 1080,
      height: 1920,
      frameRate: '30/1',
      frames: 90,
      hasAudio: false,
    });
    const k = 1766 / 800;
    const at = (n: number) =>
      decodeFrame(file, n, 1080, 1920, shot(`social-${n}.png`)).pixel(134 + 184 * k, 77 + 440 * k);
    const [red, green] = colors.map(hex);
    expect(near(at(0), red)).toBe(true);
    expect(near(at(29), hex(yellow))).toBe(true);
    expect(near(at(30), green)).toBe(true);
  }, 180_000);
});

describe('a social video of a project with a panorama', () => {
  const grey = { type: 'solid', color: '#808080' };
  const square = (id: string, rgb: [number, number, number], x: number) => ({
    id,
    type: 'image',
    src: dataUrl(rgb),
    x,
    y: 320,
    width: 160,
    height: 160,
  });
  // A red square on a slide of one slot, a blue one in the middle of a
  // panorama two slots wide.
  const panoProject = projectFile([
    { id: 'p0', label: 'Single', elements: [square('red', [255, 0, 0], 104)], screenshot: null, background: grey },
    {
      id: 'p1',
      label: 'Panorama',
      elements: [square('blue', [0, 0, 255], 288)],
      screenshot: null,
      background: grey,
      pano: 2,
    },
  ]);

  interface Box {
    x: number;
    y: number;
    w: number;
    h: number;
    // pixels of the colour inside the box
    count: number;
  }

  interface Seen {
    red: Box | null;
    blue: Box | null;
    // every 8th pixel of every 8th row
    samples: Uint8Array;
  }

  // The box around the pixels of each square's colour, null where none
  // shows, and a sample of the whole frame.
  function squaresIn(frame: DecodedFrame): Seen {
    const samples = new Uint8Array(Math.ceil(frame.width / 8) * Math.ceil(frame.height / 8) * 3);
    let s = 0;
    const bounds = { red: [Infinity, Infinity, -1, -1, 0], blue: [Infinity, Infinity, -1, -1, 0] };
    for (let y = 0; y < frame.height; y++) {
      for (let x = 0; x < frame.width; x++) {
        const [r, g, b] = frame.pixel(x, y);
        if (x % 8 === 0 && y % 8 === 0) samples.set([r, g, b], s++ * 3);
        // Past half way from the grey to the square's colour: an edge
        // pixel counts when the square covers most of it.
        const which = r - (g + b) / 2 > 127 ? bounds.red : b - (r + g) / 2 > 127 ? bounds.blue : null;
        if (!which) continue;
        which[0] = Math.min(which[0], x);
        which[1] = Math.min(which[1], y);
        which[2] = Math.max(which[2], x);
        which[3] = Math.max(which[3], y);
        which[4]++;
      }
    }
    const box = ([x0, y0, x1, y1, count]: number[]) =>
      count === 0 ? null : { x: x0, y: y0, w: x1 - x0 + 1, h: y1 - y0 + 1, count };
    return { red: box(bounds.red), blue: box(bounds.blue), samples };
  }

  const sameBox = (a: Box | null | undefined, b: Box | null | undefined) =>
    !!a && !!b && a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h;

  it.each([
    ['feed-1x1', 1080, 1080],
    ['tiktok-9x16', 1080, 1920],
  ])(
    'draws both squares square in %s, the same video whichever slide is current',
    async (format, width, height) => {
      await openProject('pano.json', panoProject);
      const videos: Seen[][] = [];
      for (const current of [1, 2]) {
        await app.session.click(`.slide-thumb:nth-child(${current})`);
        await app.session.waitFor(
          `document.querySelectorAll(".slide-thumb")[${current - 1}].classList.contains("active")`,
        );
        const file = path.join(home, `pano-${format}-${current}.mp4`);
        await exportVideo(file, async () => {
          await setField('#video-format', format);
          await setField('#video-seconds', '2');
        });
        expect(probe(file)).toMatchObject({ width, height, frames: 120 });
        const frames: Seen[] = [];
        await eachFrame(file, width, height, (frame) => frames.push(squaresIn(frame)));
        videos.push(frames);
        fs.rmSync(file);
      }
      for (const frames of videos) {
        for (const [color, slide] of [
          ['red', 0],
          ['blue', 1],
        ] as const) {
          // Whole (solid within its box) and still (where it was a frame
          // before and is a frame after).
          const settled = frames
            .slice(slide * 60, slide * 60 + 60)
            .map((f) => f[color])
            .filter((b, n, all) => b && b.count >= 0.9 * b.w * b.h && sameBox(all[n - 1], b) && sameBox(b, all[n + 1]));
          // The squares have risen into place after a second at the latest.
          expect(settled.length).toBeGreaterThanOrEqual(25);
          for (const b of settled)
            expect(Math.abs(b!.w / b!.h - 1), `${color} ${b!.w} × ${b!.h}`).toBeLessThanOrEqual(0.02);
        }
      }
      // Started from either slide, the same frames, give or take the encoder's rounding.
      const [fromFirst, fromPanorama] = videos;
      for (const [n, f] of fromFirst.entries()) {
        const other = fromPanorama[n].samples;
        let difference = 0;
        for (let i = 0; i < f.samples.length; i++) difference += Math.abs(f.samples[i] - other[i]);
        expect(difference / f.samples.length, `frame ${n}`).toBeLessThan(2);
      }
    },
    180_000,
  );
});

describe('App Preview sizes App Store Connect takes', () => {
  const slideColor = '#2563eb';
  const black: [number, number, number] = [0, 0, 0];
  // An iOS size of no preset of the list: the 11" iPad, as a project file may carry it.
  const ipad11 = makePreset('ipad-11', 'iPad 11"', 'ios', 1668, 2388);

  // One slide of each colour, named after the preset.
  const solidSlides = (preset: Preset, slideColors: string[]) => ({
    ...projectFile(
      slideColors.map((color, i) => ({
        id: `s${i}`,
        label: `${preset.id} slide ${i + 1}`,
        elements: [],
        screenshot: null,
        background: { type: 'solid', color },
      })),
    ),
    preset,
  });

  // A preview of one second per slide, with the dialog's default motion.
  async function oneSecondPreview(preset: Preset, slideColors = [slideColor]): Promise<string> {
    await openProject(`${preset.id}.json`, solidSlides(preset, slideColors));
    const file = path.join(home, `${preset.id}.mp4`);
    await exportVideo(file, async () => {
      await setField('#video-format', 'app-preview');
      await setField('#video-seconds', '1');
    });
    expect(lastDialog().args.defaultPath).toBe(`tavro-preview-${preset.id}.mp4`);
    return file;
  }

  const preset = (id: string) => presets.find((p) => p.id === id)!;

  // Whether column x shows `color` from top to bottom in every frame.
  function columnIs(file: string, x: number, height: number, color: [number, number, number]): boolean[] {
    return decodeColumn(file, x, height).map((pixel) => {
      for (let y = 0; y < height; y++) if (!near(pixel(y), color)) return false;
      return true;
    });
  }

  it.each([
    ['iphone-69', 886, 1920],
    ['iphone-61', 886, 1920],
    ['ipad-pro-13', 1200, 1600],
  ])(
    'saves the %s preview at %i × %i',
    async (id, width, height) => {
      const file = await oneSecondPreview(preset(id));
      expect(probe(file)).toMatchObject({ codec: 'h264', width, height, frames: 30 });
      const frame = decodeFrame(file, 0, width, height, shot(`store-${id}.png`));
      expect(near(frame.pixel(width / 2, height / 2), hex(slideColor))).toBe(true);
    },
    120_000,
  );

  it('fills the 6.9" iPhone preview to both edges in every frame', async () => {
    const file = await oneSecondPreview(preset('iphone-69'));
    const all = Array<boolean>(30).fill(true);
    for (const x of [0, 885]) expect(columnIs(file, x, 1920, hex(slideColor))).toEqual(all);
  }, 120_000);

  it('saves a project’s 11" iPad preset at the iPad size, the slide between black bars', async () => {
    const file = await oneSecondPreview(ipad11);
    expect(probe(file)).toMatchObject({ codec: 'h264', width: 1200, height: 1600, frames: 30 });
    const frame = decodeFrame(file, 29, 1200, 1600, shot('store-ipad-11.png'));
    // The 559 × 800 slide is 1118 px wide, at x 42.
    for (const y of [60, 800, 1540]) {
      expect(near(frame.pixel(20, y), black)).toBe(true);
      expect(near(frame.pixel(1180, y), black)).toBe(true);
      expect(near(frame.pixel(600, y), hex(slideColor))).toBe(true);
    }
  }, 120_000);

  it('keeps the Mac preview’s bars black while two slides zoom and crossfade', async () => {
    const [blue, red] = ['#2563eb', '#e11d48'];
    const file = await oneSecondPreview(preset('macos'), [blue, red]);
    expect(probe(file)).toMatchObject({ codec: 'h264', width: 1920, height: 1080, frames: 60 });
    const all = Array<boolean>(60).fill(true);
    // The 16:10 slide is 1728 px wide at x 96; a bar 96 px wide at each side.
    for (const x of [40, 1879]) expect(columnIs(file, x, 1080, black)).toEqual(all);
    for (const [n, color] of [
      [0, blue],
      [59, red],
    ] as const) {
      const frame = decodeFrame(file, n, 1920, 1080, shot(`store-macos-${n}.png`));
      for (const y of [60, 540, 1020]) {
        expect(near(frame.pixel(116, y), hex(color))).toBe(true);
        expect(near(frame.pixel(1803, y), hex(color))).toBe(true);
      }
    }
  }, 120_000);
});

describe('a variant in Export All', () => {
  // White pixels of a caption's band (canvas y from top to bottom) in an image
  // of the 368 × 800 canvas scaled to the image's width.
  function whiteIn(p: Pixels, top: number, bottom: number): number {
    const k = p.width / 368;
    let n = 0;
    for (let y = Math.round(top * k); y < Math.round(bottom * k); y += 2) {
      for (let x = 0; x < p.width; x += 2) {
        const [r, g, b] = pixelAt(p, x, y);
        if (r > 230 && g > 230 && b > 230) n++;
      }
    }
    return n;
  }

  it('writes the project into A and the variant, with its background and both overrides, into its own folder', async () => {
    await openProject('variant.json', variantProject);
    const out = path.join(home, 'all');
    fs.mkdirSync(out);
    answerDialogs(out);
    await app.session.click('[data-action="export-all"]');
    const names = presets.filter((p) => p.platform === 'ios').map((p) => `tavro-${p.id}.png`);
    await until(
      () => ['A', 'b'].every((d) => names.every((n) => fs.existsSync(path.join(out, d, n)))),
      'the exported files',
      110_000,
    );
    await app.session.waitFor('!document.querySelector("[data-action=export-all]").disabled');

    const read = (name: string) => decodePng(fs.readFileSync(path.join(out, name)));
    const project = read('A/tavro-iphone-69.png');
    const variant = read('b/tavro-iphone-69.png');
    if (shots) {
      fs.copyFileSync(path.join(out, 'A/tavro-iphone-69.png'), path.join(shots, 'window-export-A.png'));
      fs.copyFileSync(path.join(out, 'b/tavro-iphone-69.png'), path.join(shots, 'window-export-b.png'));
    }
    expect(pixelAt(project, 4, project.height - 4)).toEqual([...hex('#e11d48'), 255]);
    expect(pixelAt(variant, 4, variant.height - 4)).toEqual([...hex('#7c3aed'), 255]);
    for (const [top, bottom] of [
      [30, 110],
      [670, 750],
    ]) {
      const wide = whiteIn(project, top, bottom);
      expect(wide).toBeGreaterThan(1000);
      // One thin letter instead of seven wide ones.
      expect(whiteIn(variant, top, bottom)).toBeLessThan(wide / 5);
      expect(whiteIn(variant, top, bottom)).toBeGreaterThan(0);
    }
  }, 150_000);
});
