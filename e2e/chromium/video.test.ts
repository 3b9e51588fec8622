// Video export and A/B variants in Chromium: both kinds of video made through
// the dialog and checked as files, and a variant previewed on the canvas.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { launchChromium, type Browser } from '../support/chromium';
import { serveDevPage, type DevPage } from '../support/devPage';
import { decodeFrame, hex, near, probe, topLevelBoxes } from '../support/mp4';
import type { Element, Slide } from '../../ui/editor/model';

let server: DevPage;
let browser: Browser;
let page: Page;
const errors: string[] = [];
const out = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-video-'));
// Frames worth a look go here when it is set.
const shots = process.env.TAVRO_SCREENSHOT_DIR;

beforeAll(async () => {
  server = await serveDevPage('e2e/chromium/video');
  browser = await launchChromium();
  page = browser.page;
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(server.url);
  // A cold dev server transforms the muxer library on first load.
  await page.waitForFunction(() => window.videoPage?.getActiveStage() != null, undefined, { timeout: 90_000 });
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(out, { recursive: true, force: true });
});

beforeEach(async () => {
  await page.evaluate(() => window.videoPage.reset());
  errors.length = 0;
});

const colors = ['#e11d48', '#16a34a', '#2563eb'];
const yellow = '#facc15';
const caption = (id: string, text: string, y: number): Element => ({
  id,
  type: 'text',
  x: 40,
  y,
  text,
  fontSize: 30,
  fontFamily: 'Inter',
  fill: '#ffffff',
  fontStyle: 'bold',
});

// Three slides on solid backgrounds, each with a yellow screenshot in the
// middle of the 368 × 800 canvas, a caption above it and an arrow; the second
// slide is live and has its screenshot selected.
async function threeSlides() {
  await page.evaluate(
    ([colors, yellow]) => {
      const p = window.videoPage;
      const url = p.pictureUrl(300, 560, yellow, yellow);
      const slides: Slide[] = colors.map((color, i) => ({
        id: `s${i}`,
        label: `Slide ${i + 1}`,
        elements: [
          {
            id: `t${i}`,
            type: 'text',
            x: 40,
            y: 40,
            text: `Caption ${i + 1}`,
            fontSize: 34,
            fontFamily: 'Inter',
            fill: '#ffffff',
            fontStyle: 'bold',
          },
          { id: `a${i}`, type: 'arrow', x: 250, y: 720, points: [0, 0, 90, -40], stroke: '#ffffff', strokeWidth: 6 },
        ],
        screenshot: { url, x: 34, y: 160, width: 300, height: 560 },
        background: { type: 'solid', color },
      }));
      const s = p.store.getState();
      s.hydrate({ preset: p.presets[0], slides, currentSlideIndex: 1 });
      s.setSelectedId('__screenshot__');
    },
    [colors, yellow] as const,
  );
  await page.evaluate(() => document.fonts.ready);
  await page.evaluate(() => window.videoPage.nextFrames(3));
}

async function exportThroughDialog(setUp: () => Promise<void>): Promise<{ file: string; name: string }> {
  await page.click('#open-video');
  await setUp();
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 120_000 }),
    page.click('text=Export video'),
  ]);
  const name = download.suggestedFilename();
  const file = path.join(out, name);
  await download.saveAs(file);
  await page.waitForFunction(() => document.querySelector('.modal') === null);
  return { file, name };
}

function expectEditorBack(state: { currentSlideIndex: number; isCapturing: boolean; captureLayer: unknown }) {
  expect(state).toMatchObject({ currentSlideIndex: 1, isCapturing: false, captureLayer: null });
}

const state = () => page.evaluate(() => JSON.parse(JSON.stringify(window.videoPage.store.getState())));
const shot = (name: string) => (shots ? path.join(shots, name) : undefined);

describe('the App Preview', () => {
  it('encodes three slides of 3 s with crossfade and Ken Burns into a fast-start H.264 MP4', async () => {
    await threeSlides();
    const { file, name } = await exportThroughDialog(async () => {});
    expect(name).toBe('tavro-preview-iphone-69.mp4');
    expectEditorBack(await state());
    expect(topLevelBoxes(file).slice(0, 1)).toEqual(['ftyp']);
    const boxes = topLevelBoxes(file);
    expect(boxes.indexOf('moov')).toBeGreaterThan(0);
    expect(boxes.indexOf('moov')).toBeLessThan(boxes.indexOf('mdat'));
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
    expect(stream.keyFrames.slice(0, 5)).toEqual([0, 60, 120, 180, 240]);

    const [red, green, blue] = colors.map(hex);
    const corner = (n: number) => decodeFrame(file, n, 886, 1920, shot(`preview-${n}.png`)).pixel(30, 30);
    expect(near(corner(10), red)).toBe(true);
    // Frame 80 of the first slide: the second at 8/18 over it.
    const a = 8 / 18;
    expect(near(corner(80), red.map((c, i) => c * (1 - a) + green[i] * a) as [number, number, number])).toBe(true);
    expect(near(corner(100), green)).toBe(true);
    expect(near(corner(269), blue)).toBe(true);
    // The screenshot sits in the middle (184, 440) of the slide, which fills
    // the video (captured 886 × 1926, its middle on the video's); the
    // selection frame is nowhere.
    const k = 886 / 368;
    expect(near(decodeFrame(file, 45, 886, 1920).pixel(184 * k, 960 + (440 - 400) * k), hex(yellow))).toBe(true);
    expect(errors).toEqual([]);
  });
});

describe('a social video', () => {
  it('encodes the upright format with the rise motion, layers coming in over the background', async () => {
    await threeSlides();
    const { file, name } = await exportThroughDialog(async () => {
      await page.selectOption('#video-format', 'tiktok-9x16');
      await page.fill('#video-seconds', '1');
    });
    expect(name).toBe('tavro-tiktok-9x16.mp4');
    expectEditorBack(await state());
    const boxes = topLevelBoxes(file);
    expect(boxes.indexOf('moov')).toBeLessThan(boxes.indexOf('mdat'));
    expect(probe(file)).toMatchObject({
      codec: 'h264',
      width: 1080,
      height: 1920,
      frameRate: '30/1',
      frames: 90,
      hasAudio: false,
    });

    // The screenshot's middle (184, 440) in the content box 812 × 1766 at (134, 77).
    const k = 1766 / 800;
    const middle = [134 + 184 * k, 77 + 440 * k] as const;
    const at = (n: number) => decodeFrame(file, n, 1080, 1920, shot(`social-${n}.png`)).pixel(...middle);
    const [red, green] = colors.map(hex);
    // At the start of each slide only the background shows; the device has
    // risen into place by the end of the second.
    expect(near(at(0), red)).toBe(true);
    expect(near(at(29), hex(yellow))).toBe(true);
    expect(near(at(30), green)).toBe(true);
    expect(near(at(59), hex(yellow))).toBe(true);
    expect(errors).toEqual([]);
  });
});

describe('composing an App Preview frame', () => {
  it('draws a 16:10 Mac slide unstretched between black bars, the incoming slide in the same box, zoomed or not', async () => {
    const rows = await page.evaluate(() => {
      const { drawAppPreviewFrame } = window.videoPage.compose;
      const slide = (fill: string) => {
        const c = document.createElement('canvas');
        c.width = 2880;
        c.height = 1800;
        const ctx = c.getContext('2d')!;
        ctx.fillStyle = fill;
        ctx.fillRect(0, 0, 2880, 1800);
        return c;
      };
      // A canvas that keeps its alpha: bars left merely cleared would read as transparent.
      const c = document.createElement('canvas');
      c.width = 1920;
      c.height = 1080;
      const ctx = c.getContext('2d')!;
      const row = (layers: Parameters<typeof drawAppPreviewFrame>[2]) => {
        drawAppPreviewFrame(ctx, [slide('#2563eb'), slide('#e11d48')], layers, 1920, 1080);
        return [0, 95, 96, 960, 1823, 1824, 1919].map((x) => [...ctx.getImageData(x, 540, 1, 1).data]);
      };
      return [
        row([{ slide: 0, scale: 1, alpha: 1 }]),
        row([
          { slide: 0, scale: 1, alpha: 1 },
          { slide: 1, scale: 1, alpha: 1 },
        ]),
        // The last frame of a slide: zoomed to the end, the next one nearly in.
        row([
          { slide: 0, scale: 1.08, alpha: 1 },
          { slide: 1, scale: 1, alpha: 17 / 18 },
        ]),
      ];
    });
    const black = [0, 0, 0, 255];
    const [blue, red] = ['#2563eb', '#e11d48'].map((c) => [...hex(c), 255]);
    expect(rows.slice(0, 2)).toEqual([
      [black, black, blue, blue, blue, black, black],
      [black, black, red, red, red, black, black],
    ]);
    // The zoomed slide stays in the box: the bars are as black as ever.
    const rgb = (p: number[]) => p.slice(0, 3) as [number, number, number];
    const mix = rgb(blue.map((c, i) => c + ((red[i] - c) * 17) / 18));
    const [left, leftBar, edge, centre, lastInside, rightBar, right] = rows[2];
    expect([left, leftBar, rightBar, right]).toEqual([black, black, black, black]);
    for (const inside of [edge, centre, lastInside]) expect(near(rgb(inside), mix, 2)).toBe(true);
  });
});

describe('composing a social frame', () => {
  it('finds the visible part of a layer', async () => {
    const found = await page.evaluate(() => {
      const { visibleBounds } = window.videoPage.compose;
      const layer = (draw: (ctx: CanvasRenderingContext2D) => void) => {
        const c = document.createElement('canvas');
        c.width = 300;
        c.height = 500;
        draw(c.getContext('2d')!);
        return visibleBounds(c);
      };
      return [
        layer(() => {}),
        layer((ctx) => ctx.fillRect(10, 20, 30, 40)),
        layer((ctx) => {
          ctx.fillRect(0, 499, 1, 1);
          ctx.fillRect(299, 0, 1, 1);
        }),
      ];
    });
    expect(found).toEqual([null, { x: 8, y: 18, w: 34, h: 44 }, { x: 0, y: 0, w: 300, h: 500 }]);
  });

  it.each(['rise', 'slide', 'showcase'])(
    'draws only the visible parts of the layers with %s, as if drawn whole',
    async (preset) => {
      const differences = await page.evaluate((id) => {
        const p = window.videoPage.compose;
        const layer = (fill: string, x: number, y: number, w: number, h: number) => {
          const c = document.createElement('canvas');
          c.width = 812;
          c.height = 1766;
          const ctx = c.getContext('2d')!;
          ctx.fillStyle = fill;
          ctx.fillRect(x, y, w, h);
          ctx.fillStyle = '#000';
          ctx.font = '60px sans-serif';
          ctx.fillText('Ag', x + 10, y + 70);
          return c;
        };
        const capture = {
          bg: layer('#334155', 0, 0, 812, 1766),
          device: layer('#facc15', 80, 350, 650, 1200),
          text: layer('#ffffff', 90, 100, 500, 120),
          decor: layer('#22c55e', 550, 1500, 140, 90),
        };
        const whole = { x: 0, y: 0, w: 812, h: 1766 };
        const frame = (bounds: ReturnType<typeof p.layerBounds>, t: number) => {
          const c = document.createElement('canvas');
          c.width = 1080;
          c.height = 1920;
          const ctx = c.getContext('2d', { alpha: false })!;
          p.drawSocialFrame(ctx, capture, bounds, {
            w: 1080,
            h: 1920,
            box: p.socialContentBox(1080, 1920, 368, 800),
            preset: p.motionPreset(id),
            t,
            T: 3000,
          });
          return ctx.getImageData(0, 0, 1080, 1920).data;
        };
        const out: number[] = [];
        for (const t of [300, 700, 2900]) {
          const a = frame(p.layerBounds(capture), t);
          const b = frame({ device: whole, text: whole, decor: whole }, t);
          let worst = 0;
          for (let i = 0; i < a.length; i++) worst = Math.max(worst, Math.abs(a[i] - b[i]));
          out.push(worst);
        }
        return out;
      }, preset);
      // Edges may resample by a step or two; nothing moves or goes missing.
      for (const d of differences) expect(d).toBeLessThanOrEqual(8);
    },
  );
});

describe('an A/B variant', () => {
  it('shows its own background and two text overrides on the canvas while previewed', async () => {
    await page.evaluate(
      ([a, b]) => {
        const s = window.videoPage.store.getState();
        s.setBackground({ type: 'solid', color: '#e11d48' });
        s.addElement(a);
        s.addElement(b);
      },
      [caption('t1', 'Track every habit', 60), caption('t2', 'Built for focus', 140)] as const,
    );
    await page.click('#open-variants');
    await page.click('text=Add variant');
    // The user sets the slide to the look wanted, captures it, and goes back.
    await page.evaluate(() => window.videoPage.store.getState().setBackground({ type: 'solid', color: '#7c3aed' }));
    await page.click('text=Use current background');
    await page.evaluate(() => window.videoPage.store.getState().setBackground({ type: 'solid', color: '#e11d48' }));
    const areas = page.locator('.variant-text textarea');
    await areas.nth(0).fill('Habits, sorted');
    await areas.nth(1).fill('Focus first ');
    await page.locator('.variant-box[data-variant-id] >> text=Preview').click();

    const canvas = () =>
      page.evaluate(async () => {
        await window.videoPage.nextFrames(2);
        const stage = window.videoPage.getActiveStage()!;
        const px = stage.toCanvas({ pixelRatio: 1 }).getContext('2d')!.getImageData(10, 790, 1, 1).data;
        const texts = stage
          .find('Text')
          .map((t) => (t as unknown as { text(): string }).text())
          .filter((t) => !t.startsWith('Drag'));
        return { px: [px[0], px[1], px[2]] as [number, number, number], texts };
      });
    let shown = await canvas();
    expect(near(shown.px, hex('#7c3aed'), 4)).toBe(true);
    expect(shown.texts).toEqual(['Habits, sorted', 'Focus first ']);

    // A duplicate of the slide keeps the element ids, so it shows the same.
    await page.evaluate(() => window.videoPage.store.getState().duplicateSlide(0));
    shown = await canvas();
    expect(near(shown.px, hex('#7c3aed'), 4)).toBe(true);
    expect(shown.texts).toEqual(['Habits, sorted', 'Focus first ']);

    // Closing the dialog shows the project again.
    await page.keyboard.press('Escape');
    shown = await canvas();
    expect(near(shown.px, hex('#e11d48'), 4)).toBe(true);
    expect(shown.texts).toEqual(['Track every habit', 'Built for focus']);
    expect((await state()).variants[0]).toMatchObject({
      name: 'B',
      background: { type: 'solid', color: '#7c3aed' },
      textOverrides: { t1: 'Habits, sorted', t2: 'Focus first ' },
    });
    expect(errors).toEqual([]);
  });
});
