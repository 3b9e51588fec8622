// The inspector and layer list over a composed slide, in the browser, where
// captions are measured for real.
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Element } from '../../ui/editor/model';
import type { useEditorStore } from '../../ui/editor/store';
import type * as TextTools from '../../ui/editor/inspector/textTools';
import { launchChromium, type Browser } from '../support/chromium';
import { serveDevPage, type DevPage } from '../support/devPage';

declare global {
  interface Window {
    editorStore: typeof useEditorStore;
    textTools: typeof TextTools;
  }
}

let server: DevPage;
let browser: Browser;
const errors: string[] = [];
const shots = process.env.TAVRO_SCREENSHOT_DIR;

const slide: Element[] = [
  { id: 'f', type: 'frame', device: 'iphone-17-pro', x: 0, y: 13, width: 368, height: 775, rotY: 18 },
  {
    id: 't',
    type: 'text',
    x: 24,
    y: 40,
    text: 'Track every habit',
    fontSize: 28,
    fontFamily: 'Inter',
    fill: '#ffffff',
    fontStyle: 'bold',
    localized: { 'pt-BR': 'Acompanhe cada hábito, todos os dias da semana', de: 'Jede Gewohnheit' },
  },
  { id: 'a', type: 'arrow', x: 200, y: 300, points: [0, 0, 120, 0], stroke: '#ffffff', strokeWidth: 5 },
  { id: 'e', type: 'emoji', x: 30, y: 600, emoji: '🔥', fontSize: 52 },
];

beforeAll(async () => {
  server = await serveDevPage('e2e/chromium/frame');
  browser = await launchChromium();
  browser.page.on('pageerror', (e) => errors.push(String(e)));
  await browser.page.goto(server.url);
  await browser.page.waitForSelector('aside.inspector');
  await browser.page.evaluate(async (elements) => {
    await document.fonts.load('bold 28px Inter');
    const s = window.editorStore.getState();
    s.setProjectLocales(['pt-BR', 'de']);
    s.setScreenshot({ url: 'data:,', x: 10, y: 30, width: 348, height: 740 });
    for (const el of elements) s.addElement(el);
  }, slide);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

const select = (id: string | null) => browser.page.evaluate((v) => window.editorStore.getState().setSelectedId(v), id);
const rows = () => browser.page.$$eval('.layer-name', (els) => els.map((e) => e.textContent));

describe('fitScale measured in the browser', () => {
  it('gives 1 when the caption fits, the room over the width when not, and never below 0.65', async () => {
    const r = await browser.page.evaluate(() => {
      const { fitScale, fallbackFontStack } = window.textTools;
      const probe = document.createElement('canvas').getContext('2d')!;
      probe.font = `bold 28px Inter, ${fallbackFontStack}`;
      const width = probe.measureText('Acompanhe cada hábito').width;
      return {
        width,
        fits: fitScale('Acompanhe cada hábito', 28, 'Inter', 'bold', width + 5),
        wider: fitScale('Acompanhe cada hábito', 28, 'Inter', 'bold', width / 1.3),
        twice: fitScale('Acompanhe cada hábito', 28, 'Inter', 'bold', width / 2),
        lines: fitScale('short\nAcompanhe cada hábito', 28, 'Inter', 'bold', width + 5),
      };
    });
    expect(r.width).toBeGreaterThan(100);
    expect(r.fits).toBe(1);
    expect(r.wider).toBeCloseTo(1 / 1.3, 2);
    expect(r.twice).toBe(0.65);
    expect(r.lines).toBe(1);
  });
});

describe('the inspector over a composed slide', () => {
  it('lists the layers top first with the screenshot last', async () => {
    expect(await rows()).toEqual(['🔥', 'Arrow', 'Track every habit', 'iphone-17-pro', 'Screenshot']);
  });

  it('shows the caption with its translations and the shrink warning', async () => {
    await browser.page.click('.layer-row >> text=Track every habit');
    expect(await browser.page.textContent('.insp-props .insp-title span')).toBe('Text');
    const heads = await browser.page.$$eval('.translation-head', (els) => els.map((e) => e.textContent));
    expect(heads[0]).toMatch(/^pt-BRshrinks to (6[5-9]|[7-9]\d)% on export$/);
    expect(heads[1]).toBe('de');
    if (shots) await browser.page.screenshot({ path: path.join(shots, 'inspector-text.png') });
    await browser.page.fill('.translation[data-locale="pt-BR"] textarea', 'Cada hábito');
    expect(await browser.page.$$eval('.translation-head', (els) => els.map((e) => e.textContent))).toEqual([
      'pt-BR',
      'de',
    ]);
  });

  it("measures the shrink share again once the caption's face has arrived", async () => {
    const page = browser.page;
    const translation = 'Planeje suas viagens com calma';
    const loaded = () =>
      page.evaluate(() => [...document.fonts].some((f) => f.family === 'Space Grotesk' && f.status === 'loaded'));
    expect(await loaded()).toBe(false);
    await page.evaluate((pt) => {
      const s = window.editorStore.getState();
      const localized = { 'pt-BR': pt };
      s.addElement({
        id: 'g',
        type: 'text',
        x: 24,
        y: 200,
        text: 'Plan',
        fontSize: 28,
        fontFamily: 'Space Grotesk',
        fill: '#ffffff',
        fontStyle: 'normal',
        localized,
      });
      s.setSelectedId('g');
    }, translation);
    try {
      await page.waitForFunction(() =>
        [...document.fonts].some((f) => f.family === 'Space Grotesk' && f.status === 'loaded'),
      );
      await page.evaluate(() =>
        document.fonts.ready.then(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))),
      );
      const pct = await page.evaluate(
        (pt) => Math.round(100 * window.textTools.fitScale(pt, 28, 'Space Grotesk', 'normal', 368 - 24 - 16)),
        translation,
      );
      expect(pct).toBeLessThan(100);
      const head = await page.textContent('.translation[data-locale="pt-BR"] .translation-head');
      expect(head).toBe(`pt-BRshrinks to ${pct}% on export`);
    } finally {
      await page.evaluate(() => window.editorStore.getState().removeElement('g'));
      await select('t');
    }
  });

  it('edits size and style and keeps the layer list in step', async () => {
    await browser.page.fill('.prop-number', '40');
    await browser.page.click('.style-btn.italic');
    await browser.page.fill('.insp-props textarea.textarea >> nth=0', 'Track habits daily');
    const el = await browser.page.evaluate(() => window.editorStore.getState().elements.find((e) => e.id === 't'));
    expect(el).toMatchObject({ fontSize: 40, fontStyle: 'bold italic', text: 'Track habits daily' });
    expect(await rows()).toContain('Track habits daily');
  });

  it('reorders with the move buttons', async () => {
    await browser.page.click('.layer-row >> nth=0 >> button >> nth=1');
    expect(await rows()).toEqual(['Arrow', '🔥', 'Track habits daily', 'iphone-17-pro', 'Screenshot']);
    expect(await browser.page.isDisabled('.layer-row >> nth=0 >> button >> nth=0')).toBe(true);
  });

  it('turns a frame and shows the note while turned', async () => {
    await browser.page.click('.layer-row >> text=iphone-17-pro');
    expect(await browser.page.textContent('.insp-props .insp-title span')).toBe('Device');
    expect(await browser.page.locator('.prop-note').count()).toBe(1);
    if (shots) await browser.page.screenshot({ path: path.join(shots, 'inspector-frame.png') });
    // The flat preset of the turn, after the three of the tilt.
    await browser.page.click('.style-btn >> nth=4');
    expect(await browser.page.locator('.prop-note').count()).toBe(0);
  });

  it('shows the slide for an emoji, and the deselect button', async () => {
    await select('e');
    expect(await browser.page.textContent('.insp-props .insp-title span')).toBe('Slide');
    await browser.page.click('.insp-deselect');
    expect(await browser.page.evaluate(() => window.editorStore.getState().selectedId)).toBeNull();
    expect(await browser.page.locator('.insp-deselect').count()).toBe(0);
  });

  it('raised no page errors', () => {
    expect(errors).toEqual([]);
  });
});
