// The interface as a plain web page: no bridge, no command reaches a shell.
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, serveDist, type Browser, type StaticServer } from '../support/chromium';

let server: StaticServer;
let browser: Browser;
const errors: string[] = [];

// Set to a folder to keep the screenshots for a look by eye.
const shots = process.env.TAVRO_SCREENSHOT_DIR;

beforeAll(async () => {
  server = await serveDist();
  browser = await launchChromium();
  browser.page.on('pageerror', (e) => errors.push(String(e)));
  await browser.page.goto(server.url);
  await browser.page.waitForSelector('.app');
  await browser.page.evaluate(() => document.fonts.ready);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

type Box = { x: number; y: number; width: number; height: number };
const box = async (selector: string): Promise<Box> => (await browser.page.locator(selector).first().boundingBox())!;

describe('the frame in a plain browser', () => {
  it('runs without the bridge object', async () => {
    expect(await browser.page.getAttribute('.app', 'data-runtime')).toBe('web');
    expect(await browser.page.evaluate(() => '__TAVRO__' in window)).toBe(false);
    expect(await browser.page.title()).toBe('Tavro');
    // No stored session can be read here, so no offer stands in the way.
    expect(await browser.page.locator('.modal-overlay').count()).toBe(0);
  });

  it('fills the window: top bar, canvas column with the strip under it, inspector on the right', async () => {
    if (shots) await browser.page.screenshot({ path: path.join(shots, 'frame.png') });
    const app = await box('.app');
    expect([app.width, app.height]).toEqual([1440, 900]);
    const bar = await box('header.topbar');
    expect([bar.x, bar.y, bar.width, bar.height]).toEqual([0, 0, 1440, 52]);
    const inspector = await box('aside.inspector');
    expect([inspector.x + inspector.width, inspector.y, inspector.width, inspector.height]).toEqual([
      1440, 52, 260, 848,
    ]);
    const strip = await box('.slides-strip');
    const area = await box('main.canvas-area');
    expect(strip.height).toBe(88);
    expect(strip.y + strip.height).toBe(900);
    expect(area.y + area.height).toBe(strip.y);
    expect(area.x + area.width).toBe(inspector.x);
    // The canvas sits in the middle of its area, at the default preset's size.
    const canvas = await box('.canvas-area > *');
    expect(canvas.height).toBe(800);
    expect(Math.abs(canvas.x + canvas.width / 2 - (area.x + area.width / 2))).toBeLessThan(1);
    const props = await box('.insp-props');
    expect(props.height).toBeLessThanOrEqual(0.55 * 900 + 0.5);
    expect(await browser.page.textContent('.insp-props .insp-title')).toBe('Slide');
    expect(await browser.page.textContent('.layers-list')).toBe('No layers yet');
  });

  it('scrolls a canvas taller than its area to every edge', async () => {
    await browser.page.setViewportSize({ width: 1000, height: 700 });
    const reach = await browser.page.$eval('.canvas-area', (el) => {
      el.scrollTop = 0;
      const top = el.firstElementChild!.getBoundingClientRect().top - el.getBoundingClientRect().top;
      el.scrollTop = el.scrollHeight;
      const bottom = el.getBoundingClientRect().bottom - el.firstElementChild!.getBoundingClientRect().bottom;
      return { top, bottom, scrolls: el.scrollHeight > el.clientHeight };
    });
    await browser.page.setViewportSize({ width: 1440, height: 900 });
    expect(reach.scrolls).toBe(true);
    expect(reach.top).toBeGreaterThanOrEqual(0);
    expect(reach.bottom).toBeGreaterThanOrEqual(0);
  });

  it('resizes the inspector with the mouse within 220 to 480', async () => {
    const mouse = browser.page.mouse;
    const y = 300;
    const drag = async (dx: number) => {
      const at = await box('.inspector-resize');
      await mouse.move(at.x + 2, y);
      await mouse.down();
      await mouse.move(at.x + 2 + dx, y, { steps: 4 });
      await mouse.up();
      return (await box('aside.inspector')).width;
    };
    expect(await drag(-100)).toBe(360);
    expect(await drag(300)).toBe(220);
    expect(await drag(-2000)).toBe(480);
    expect(await drag(220)).toBe(260);
    // A drag over the panel selects no text in it.
    expect(await browser.page.evaluate(() => String(getSelection()))).toBe('');
  });

  it('adds, switches, widens, duplicates and removes slides from the strip', async () => {
    const page = browser.page;
    const thumbs = () =>
      page.$$eval('.slide-thumb', (els) => els.map((e) => [e.querySelector('.slide-num')!.textContent, e.className]));
    await page.click('.slide-add');
    await page.click('.slide-add');
    expect(await thumbs()).toEqual([
      ['1', 'slide-thumb'],
      ['2', 'slide-thumb'],
      ['3', 'slide-thumb active'],
    ]);
    await page.click('.slide-thumb >> nth=0');
    await page.click('.slide-pano-btn');
    expect(await page.textContent('.slide-pano-btn')).toBe('2');
    expect(await page.textContent('.slide-thumb.active .slide-pano')).toBe('2');
    // The canvas doubles its width for a slide two store slots wide.
    expect((await box('.canvas-area > *')).width).toBe(2 * 368);
    await page.click('.slide-actions >> nth=1 >> button >> nth=0');
    expect(await page.$$eval('.slide-name', (els) => els.map((e) => e.textContent))).toEqual([
      'Slide 1',
      'Slide 1 (copy)',
      'Slide 2',
      'Slide 3',
    ]);
    expect(await page.textContent('.slide-thumb.active .slide-pano')).toBe('2');
    if (shots) await page.screenshot({ path: path.join(shots, 'frame-slides.png') });
    for (let i = 0; i < 3; i++) await page.click('.slide-action-btn.danger');
    expect(await thumbs()).toEqual([['1', 'slide-thumb active']]);
    expect(await page.locator('.slide-action-btn.danger').count()).toBe(0);
  });

  it('edits the slide background from the inspector', async () => {
    const page = browser.page;
    await page.selectOption('.insp-props select', 'radial');
    expect(await page.locator('.prop-slider-row').count()).toBe(0);
    await page.selectOption('.insp-props select', 'linear');
    await page.fill('.prop-slider-row input', '200');
    expect(await page.textContent('.prop-slider-val')).toBe('200°');
    await page.selectOption('.insp-props select', 'solid');
    expect(await page.locator('.bg-color-row input[type=color]').count()).toBe(1);
    await page.selectOption('.insp-props select', 'linear');
    expect(await page.inputValue('.prop-slider-row input')).toBe('200');
  });

  it('blurs what lies behind a dialog, from the built style sheet', async () => {
    const page = browser.page;
    await page.click('.topbar-right button[aria-label="Settings"]');
    expect(await page.locator('.modal-overlay').evaluate((o) => getComputedStyle(o).backdropFilter)).toBe('blur(3px)');
    await page.click('.modal-close');
    expect(await page.locator('.modal-overlay').count()).toBe(0);
  });

  it('raised no page errors', () => {
    expect(errors).toEqual([]);
  });
});
