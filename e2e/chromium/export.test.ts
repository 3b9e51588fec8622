// Project files and image export as a plain web page: the file chooser
// instead of the open dialog, downloads instead of the save and folder dialogs.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { Download } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, serveDist, type Browser, type StaticServer } from '../support/chromium';
import { pngSize } from '../support/png';

let server: StaticServer;
let browser: Browser;
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-downloads-'));
const downloads: Download[] = [];

const project = {
  version: 4,
  preset: {
    id: 'macos',
    label: 'Mac App Store',
    platform: 'macos',
    exportWidth: 2880,
    exportHeight: 1800,
    previewWidth: 800,
    previewHeight: 500,
  },
  currentSlideIndex: 0,
  projectLocales: ['de'],
  variants: [{ id: 'v', name: 'B' }],
  slides: [
    {
      id: 's1',
      label: 'Slide 1',
      elements: [{ id: 'e', type: 'emoji', x: 300, y: 200, emoji: '🔥', fontSize: 52 }],
      screenshot: null,
      background: { type: 'solid', color: '#224466' },
    },
  ],
};

beforeAll(async () => {
  server = await serveDist();
  browser = await launchChromium();
  browser.page.on('download', (d) => downloads.push(d));
  await browser.page.goto(server.url);
  await browser.page.waitForSelector('.konvajs-content');
  const file = path.join(folder, 'project.json');
  fs.writeFileSync(file, JSON.stringify(project));
  const chooser = browser.page.waitForEvent('filechooser');
  await browser.page.click('.topbar-left [aria-label="Load project from JSON file"]');
  await (await chooser).setFiles(file);
  await browser.page.waitForFunction(() => document.querySelector('.preset-dims')?.textContent === '2880 × 1800 px');
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

async function saved(d: Download): Promise<[string, ReturnType<typeof pngSize>]> {
  const to = path.join(folder, d.suggestedFilename());
  await d.saveAs(to);
  return [d.suggestedFilename(), pngSize(fs.readFileSync(to))];
}

async function nextDownloads(n: number) {
  const from = downloads.length;
  // Generous: on a loaded machine the first PNG encode of a large stage can take long.
  for (let i = 0; i < 900 && downloads.length < from + n; i++) await new Promise((r) => setTimeout(r, 100));
  return Promise.all(downloads.slice(from).map(saved));
}

describe('image export in a plain browser', () => {
  it('downloads the single export under its preset name', async () => {
    await browser.page.click('.split-caret');
    await browser.page.click('[data-action="export"]');
    expect(await nextDownloads(1)).toEqual([['tavro-macos.png', { width: 2880, height: 1800 }]]);
  });

  it('downloads Export All one image after the other, folders joined into the names', async () => {
    await browser.page.click('[data-action="export-all"]');
    const got = await nextDownloads(4);
    expect(got).toEqual(
      ['A-tavro-macos.png', 'A-de-tavro-macos.png', 'b-tavro-macos.png', 'b-de-tavro-macos.png'].map((name) => [
        name,
        { width: 2880, height: 1800 },
      ]),
    );
    await browser.page.waitForFunction(
      () => !(document.querySelector('[data-action="export-all"]') as HTMLButtonElement).disabled,
    );
    expect(await browser.page.locator('.export-progress').count()).toBe(0);
  });
});
