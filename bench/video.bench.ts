// Video encoding speed as seconds of video made per second of wall time: a
// 5-slide App Preview at 886 × 1920 (the 6.7" iPhone preset) and the upright
// social format at 1080 × 1920, 3 s per slide (15 s of video each), capture
// of the slides from the canvas included. In Chromium on the production
// build of the video test page.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { it } from 'vitest';
import { launchChromium, serveDist } from '../e2e/support/chromium';
import { buildDevPage } from '../e2e/support/devPage';
import type { Slide } from '../ui/editor/model';
import { report } from './support';

const slideCount = 5;
const seconds = 3;

interface Timing {
  captureMs: number;
  encodeMs: number;
  totalMs: number;
  bytes: number;
}

// Five busy slides: a screenshot in a device frame, captions, an emoji, an
// arrow and a callout on a gradient.
async function setUp(page: Page) {
  await page.evaluate((count) => {
    const p = window.videoPage;
    p.reset();
    const slides: Slide[] = Array.from({ length: count }, (_, i) => ({
      id: `s${i}`,
      label: `Slide ${i + 1}`,
      screenshot: { url: p.pictureUrl(1206, 2622, '#0ea5e9', '#22c55e', `Screen ${i + 1}`), x: 62, y: 200, width: 245, height: 532 },
      elements: [
        { id: `f${i}`, type: 'frame', device: 'iphone-17-pro', x: 54, y: 192, width: 261, height: 549 },
        { id: `t${i}`, type: 'text', x: 30, y: 50, text: `Feature number ${i + 1}\nin two lines`, fontSize: 30, fontFamily: 'Inter', fill: '#ffffff', fontStyle: 'bold' },
        { id: `e${i}`, type: 'emoji', x: 290, y: 40, emoji: '🚀', fontSize: 48 },
        { id: `a${i}`, type: 'arrow', x: 250, y: 760, points: [0, 0, 60, -30, 90, -80], stroke: '#ffffff', strokeWidth: 6 },
        { id: `c${i}`, type: 'callout', x: 120, y: 180, text: 'Tap here', fontSize: 20, fill: '#6366f1', textColor: '#ffffff', pointerDirection: 'down' },
      ],
      background: { type: 'gradient', color: '#6366f1', gradientFrom: '#6366f1', gradientTo: `#${(0x8b5cf6 + i * 0x101010).toString(16).slice(-6)}`, gradientAngle: 135 },
    }));
    const s = p.store.getState();
    s.hydrate({ preset: p.presets.find((x) => x.id === 'iphone-67')!, slides, currentSlideIndex: 0 });
  }, slideCount);
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(500);
}

function timed(page: Page, kind: 'preview' | 'social'): Promise<Timing> {
  return page.evaluate(
    async ([kind, seconds]) => {
      const p = window.videoPage;
      const t0 = performance.now();
      let encodingFrom = 0;
      let savingAt = 0;
      const onProgress = (q: { phase: string }) => {
        if (q.phase === 'encoding' && encodingFrom === 0) encodingFrom = performance.now();
        if (q.phase === 'saving') savingAt = performance.now();
      };
      const video =
        kind === 'preview'
          ? await p.encodeAppPreview({ secondsPerSlide: seconds, transition: 'crossfade', kenBurns: true, fps: 30 }, onProgress)
          : await p.encodeSocialVideo(p.socialFormats[0], 'rise', seconds, 30, onProgress);
      const t1 = performance.now();
      // The first progress report comes after five frames: count them as encoding.
      const frameMs = (savingAt - encodingFrom) / (slideCount() * seconds * 30 - 5);
      function slideCount() {
        return p.store.getState().slides.length;
      }
      const encodeStart = encodingFrom - 5 * frameMs;
      return { captureMs: encodeStart - t0, encodeMs: savingAt - encodeStart, totalMs: t1 - t0, bytes: video.bytes.length };
    },
    [kind, seconds] as const,
  );
}

function rows(label: string, t: Timing): Array<[string, string]> {
  const video = slideCount * seconds;
  return [
    [`${label}: capture of ${slideCount} slides`, `${(t.captureMs / 1000).toFixed(2)} s`],
    [`${label}: composing and encoding ${video * 30} frames`, `${(t.encodeMs / 1000).toFixed(2)} s (${((video * 30) / (t.encodeMs / 1000)).toFixed(1)} fps)`],
    [`${label}: ratio to real time, all of it`, `${(video / (t.totalMs / 1000)).toFixed(2)} x (${(t.bytes / 1e6).toFixed(1)} MB)`],
  ];
}

it('video encoding speed in Chromium', async () => {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-video-bench-'));
  await buildDevPage('e2e/chromium/video', out);
  const server = await serveDist(out);
  const browser = await launchChromium();
  try {
    const page = browser.page;
    await page.goto(server.url);
    await page.waitForFunction(() => window.videoPage?.getActiveStage() != null);
    await setUp(page);
    // A first short run warms up the encoder and the page.
    await page.evaluate(() => window.videoPage.encodeAppPreview({ secondsPerSlide: 1, transition: 'none', kenBurns: false, fps: 30 }, () => {}));
    const preview = await timed(page, 'preview');
    const social = await timed(page, 'social');
    report(`video in headless Chromium, ${slideCount} slides × ${seconds} s (${slideCount * seconds} s of video)`, [
      ...rows('App Preview 886 × 1920', preview),
      ...rows('social 1080 × 1920, rise', social),
    ]);
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(out, { recursive: true, force: true });
  }
});
