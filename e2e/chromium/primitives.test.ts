// The primitives and the shared style sheet as the browser draws them.
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { interfaceFontStack } from '../../ui/base/fonts';
import { iconNames } from '../../ui/base/primitives/icons';
import { launchChromium, type Browser } from '../support/chromium';
import { serveDevPage, type DevPage } from '../support/devPage';

let server: DevPage;
let browser: Browser;
let url: string;

// Set to a folder to keep the screenshots for a look by eye.
const shots = process.env.TAVRO_SCREENSHOT_DIR;

beforeAll(async () => {
  server = await serveDevPage('e2e/chromium/gallery');
  url = server.url;
  browser = await launchChromium();
  const errors: string[] = [];
  browser.page.on('pageerror', (e) => errors.push(String(e)));
  await browser.page.goto(url);
  await browser.page.waitForSelector('[data-icon="refresh"] svg');
  await browser.page.evaluate(() => document.fonts.ready);
  expect(errors).toEqual([]);
});

// Waits until the element's entry animations have run, so geometry is final.
async function settled(selector: string) {
  await browser.page.$eval(selector, (el) =>
    Promise.all(el.getAnimations().map((a) => a.finished)).then(() => undefined),
  );
}

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

describe('the primitives in the browser', () => {
  it('draws every icon inside the 24 x 24 grid', async () => {
    if (shots) await browser.page.screenshot({ path: path.join(shots, 'primitives.png'), fullPage: true });
    const boxes = await browser.page.$$eval('[data-icon] svg', (svgs) =>
      svgs.map((svg) => {
        const b = (svg as SVGSVGElement).getBBox();
        return { name: svg.parentElement!.dataset.icon, x: b.x, y: b.y, right: b.x + b.width, bottom: b.y + b.height };
      }),
    );
    expect(boxes).toHaveLength(iconNames.length);
    for (const b of boxes) {
      expect(b.x, b.name).toBeGreaterThanOrEqual(0);
      expect(b.y, b.name).toBeGreaterThanOrEqual(0);
      expect(b.right, b.name).toBeLessThanOrEqual(24);
      expect(b.bottom, b.name).toBeLessThanOrEqual(24);
      // A real drawing spans a good part of the grid (a chevron is flat, not empty).
      expect(Math.max(b.right - b.x, b.bottom - b.y), b.name).toBeGreaterThanOrEqual(10);
      expect(Math.min(b.right - b.x, b.bottom - b.y), b.name).toBeGreaterThan(0);
    }
  });

  it('takes the root tokens and base type from the style sheet', async () => {
    const root = await browser.page.evaluate(() => {
      const css = getComputedStyle(document.documentElement);
      const body = getComputedStyle(document.body);
      return {
        accent: css.getPropertyValue('--accent').trim(),
        bg0: css.getPropertyValue('--bg-0').trim(),
        font: body.fontFamily,
        size: body.fontSize,
        color: body.color,
        background: body.backgroundColor,
        primary: getComputedStyle(document.querySelector('.btn-primary')!).backgroundColor,
        input: getComputedStyle(document.querySelector('.input')!).borderRadius,
      };
    });
    expect(root).toEqual({
      accent: '#6c6cf5',
      bg0: '#0b0b10',
      // Inter, then the packed faces for the scripts it lacks.
      font: interfaceFontStack,
      size: '13px',
      color: 'rgb(236, 236, 244)',
      background: 'rgb(11, 11, 16)',
      primary: 'rgb(108, 108, 245)',
      input: '6px',
    });
  });

  it('shows the tooltip after the delay, centred 9 px under its trigger', async () => {
    const page = browser.page;
    await page.hover('#tip-trigger');
    await page.waitForSelector('.tooltip', { timeout: 2000 });
    await settled('.tooltip'); // the fade-in moves it into place
    const geometry = await page.evaluate(() => {
      const trigger = document.querySelector('#tip-trigger')!.getBoundingClientRect();
      const bubble = document.querySelector('.tooltip')!;
      const box = bubble.getBoundingClientRect();
      const css = getComputedStyle(bubble);
      return {
        gap: Math.round(box.top - trigger.bottom),
        offCentre: Math.abs(box.left + box.width / 2 - (trigger.left + trigger.width / 2)),
        zIndex: css.zIndex,
        pointerEvents: css.pointerEvents,
        kbd: bubble.querySelector('kbd')?.textContent,
      };
    });
    expect(geometry.gap).toBe(9);
    expect(geometry.offCentre).toBeLessThan(1);
    expect(geometry).toMatchObject({ zIndex: '300', pointerEvents: 'none', kbd: '⌘Z' });
    if (shots)
      await page.screenshot({ path: path.join(shots, 'tooltip.png'), clip: { x: 0, y: 0, width: 1100, height: 420 } });
    await page.mouse.move(0, 0);
    await expect.poll(() => page.$('.tooltip')).toBeNull();
  });

  it('opens the dialog centred over a dimmed window and closes it on Escape', async () => {
    const page = browser.page;
    await page.click('.seg-btn:has-text("Português")');
    await page.click('#open-modal');
    await page.waitForSelector('.modal');
    await settled('.modal');
    const look = await page.evaluate(() => {
      const overlay = document.querySelector('.modal-overlay')!;
      const box = document.querySelector('.modal')!.getBoundingClientRect();
      return {
        zIndex: getComputedStyle(overlay).zIndex,
        width: box.width,
        centre: Math.round(box.left + box.width / 2) - Math.round(innerWidth / 2),
        background: getComputedStyle(document.querySelector('.modal')!).backgroundColor,
        title: document.querySelector('.modal-title')!.textContent,
      };
    });
    expect(look).toEqual({
      zIndex: '1000',
      width: 420,
      centre: 0,
      background: 'rgb(20, 20, 27)',
      title: 'Configurações',
    });
    if (shots) await page.screenshot({ path: path.join(shots, 'modal.png') });
    await page.keyboard.press('Escape');
    await expect.poll(() => page.$('.modal')).toBeNull();
  });
});
