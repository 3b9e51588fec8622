// The canvas under load: dragging one element on a slide of 60 against the
// same drag on an empty slide, and switching between two full slides against
// two empty ones. The page is the production build of the canvas test page;
// Chromium runs without frame-rate limit, so a frame is drawn as soon as its
// work is done and the time from pointer move to drawn frame is the work.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { it } from 'vitest';
import { launchChromium, serveDist } from '../e2e/support/chromium';
import { buildDevPage } from '../e2e/support/devPage';
import type { Element } from '../ui/editor/model';
import { median, report } from './support';

const moves = 120;

// 60 elements of every kind spread over the canvas; the dragged image first.
async function fullSlide(page: Page): Promise<Element[]> {
  const [photo, sticker] = await page.evaluate(() => [
    window.canvasPage.pictureUrl(400, 860, '#0ea5e9', '#22c55e', 'App'),
    window.canvasPage.pictureUrl(64, 64, '#facc15', '#f97316'),
  ]);
  const els: Element[] = [{ id: 'dragged', type: 'image', src: sticker, x: 20, y: 20, width: 64, height: 64 }];
  const devices = ['iphone-17-pro', 'galaxy-s25', 'pixel-9', 'ipad-pro', 'macbook-air-15', 'browser-desktop'];
  for (let i = 1; i < 60; i++) {
    const x = (i * 37) % 300;
    const y = (i * 53) % 740;
    const id = `e${i}`;
    switch (i % 6) {
      case 0:
        els.push({
          id,
          type: 'frame',
          device: devices[(i / 6) % devices.length],
          x,
          y,
          width: 120,
          height: 250,
          rotY: i % 12 === 0 ? 15 : 0,
        });
        break;
      case 1:
        els.push({
          id,
          type: 'text',
          x,
          y,
          text: `Caption ${i}\nsecond line`,
          fontSize: 22,
          fontFamily: 'Inter',
          fill: '#ffffff',
          fontStyle: 'bold',
        });
        break;
      case 2:
        els.push({ id, type: 'emoji', x, y, emoji: '🚀', fontSize: 40 });
        break;
      case 3:
        els.push({ id, type: 'arrow', x, y, points: [0, 0, 60, 30, 120, 0], stroke: '#ffffff', strokeWidth: 5 });
        break;
      case 4:
        els.push({
          id,
          type: 'callout',
          x,
          y,
          text: 'Tap here',
          fontSize: 18,
          fill: '#6366f1',
          textColor: '#ffffff',
          pointerDirection: 'down',
        });
        break;
      default:
        els.push({ id, type: 'image', src: i % 2 ? sticker : photo, x, y, width: 80, height: 80 });
    }
  }
  return els;
}

async function dragTimes(page: Page): Promise<number[]> {
  await page.evaluate(() => {
    const times: number[] = [];
    let start: number | null = null;
    // Registered after the canvas library's own window listener, so the
    // frame request below comes after the redraw the move asked for.
    window.addEventListener('pointermove', () => {
      if (start !== null) return;
      start = performance.now();
      requestAnimationFrame(() =>
        requestAnimationFrame(() => {
          times.push(performance.now() - start!);
          start = null;
        }),
      );
    });
    (window as unknown as { dragTimes: number[] }).dragTimes = times;
  });
  const { rect } = await page.evaluate(() => ({ rect: window.canvasPage.stageRect() }));
  const at = (x: number, y: number) => ({ x: rect.left + x, y: rect.top + y });
  const from = at(52, 52);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= moves; i++) {
    const p = at(52 + i * 2, 52 + i * 3);
    await page.mouse.move(p.x, p.y);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  }
  await page.mouse.up();
  return page.evaluate(() => (window as unknown as { dragTimes: number[] }).dragTimes);
}

// Time from the switch to the first drawn frame of the other slide.
async function switchTimes(page: Page, rounds: number): Promise<number[]> {
  return page.evaluate(async (n) => {
    const s = () => window.canvasPage.store.getState();
    const out: number[] = [];
    for (let i = 0; i < n; i++) {
      const t0 = performance.now();
      s().switchSlide(1 - s().currentSlideIndex);
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      out.push(performance.now() - t0);
    }
    return out;
  }, rounds);
}

async function setUp(page: Page, elements: Element[]) {
  await page.evaluate((els) => {
    const p = window.canvasPage;
    p.reset();
    const s = () => p.store.getState();
    for (const e of els) s().addElement(e);
    s().addSlide();
    for (const e of els) s().addElement({ ...e, x: e.x + 5 });
    s().switchSlide(0);
  }, elements);
  // Pictures load and fonts arrive; then everything is drawn.
  await page.waitForFunction(() => window.canvasPage.getElementNode('dragged')?.visible() ?? true);
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(500);
}

it('drag and slide switch with 60 elements', async () => {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-canvas-bench-'));
  await buildDevPage('e2e/chromium/canvas', out);
  const server = await serveDist(out);
  const browser = await launchChromium(['--disable-gpu-vsync', '--disable-frame-rate-limit']);
  try {
    const page = browser.page;
    await page.goto(server.url);
    await page.waitForFunction(() => window.canvasPage?.getActiveStage() != null);
    const full = await fullSlide(page);

    await setUp(page, [full[0]]);
    const emptyDrag = median(await dragTimes(page));
    const emptySwitch = median(await switchTimes(page, 40));

    await setUp(page, full);
    const fullDrag = median(await dragTimes(page));
    const fullSwitch = median(await switchTimes(page, 40));

    report(`canvas, ${moves} pointer moves dragging one image (median time from move to drawn frame)`, [
      ['slide with only the dragged image', `${emptyDrag.toFixed(2)} ms`],
      ['slide with 60 elements', `${fullDrag.toFixed(2)} ms`],
      ['ratio 60 / 1', (fullDrag / emptyDrag).toFixed(2)],
    ]);
    report('slide switch to the first drawn frame (median of 40)', [
      ['between two slides of 1 element', `${emptySwitch.toFixed(2)} ms`],
      ['between two slides of 60 elements', `${fullSwitch.toFixed(2)} ms`],
      ['ratio 60 / 1', (fullSwitch / emptySwitch).toFixed(2)],
    ]);
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(out, { recursive: true, force: true });
  }
});
