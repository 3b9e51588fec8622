// Video encoding speed as seconds of video made per second of wall time: a
// 5-slide App Preview at 886 × 1920 (the 6.7" iPhone preset) and the upright
// social format at 1080 × 1920, 3 s per slide (15 s of video each), capture
// of the slides from the canvas included. In headless Chromium on the
// production build of the video test page, and in the program's own window
// (WebKitGTK under Xvfb) through the video dialog, saving included.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { it } from 'vitest';
import { launchChromium, serveDist } from '../e2e/support/chromium';
import { buildDevPage } from '../e2e/support/devPage';
import { solidPng } from '../e2e/support/png';
import { launchTavro, type TavroApp } from '../e2e/support/tavro';
import type { Slide } from '../ui/editor/model';
import { presets } from '../ui/editor/presets';
import { report } from './support';

const slideCount = 5;
const seconds = 3;
const videoSeconds = slideCount * seconds;
const frames = videoSeconds * 30;
const preset = presets.find((p) => p.id === 'iphone-67')!;

// Five busy slides: a screenshot in a device frame, a two-line caption, an
// emoji, an arrow and a callout on a gradient.
function benchSlides(): Slide[] {
  return Array.from({ length: slideCount }, (_, i) => ({
    id: `s${i}`,
    label: `Slide ${i + 1}`,
    screenshot: {
      url: `data:image/png;base64,${solidPng(603, 1311, [20 + i * 40, 120, 200 - i * 30]).toString('base64')}`,
      x: 62,
      y: 200,
      width: 245,
      height: 532,
    },
    elements: [
      { id: `f${i}`, type: 'frame', device: 'iphone-17-pro', x: 54, y: 192, width: 261, height: 549 },
      {
        id: `t${i}`,
        type: 'text',
        x: 30,
        y: 50,
        text: `Feature number ${i + 1}\nin two lines`,
        fontSize: 30,
        fontFamily: 'Inter',
        fill: '#ffffff',
        fontStyle: 'bold',
      },
      { id: `e${i}`, type: 'emoji', x: 290, y: 40, emoji: '🚀', fontSize: 48 },
      {
        id: `a${i}`,
        type: 'arrow',
        x: 250,
        y: 760,
        points: [0, 0, 60, -30, 90, -80],
        stroke: '#ffffff',
        strokeWidth: 6,
      },
      {
        id: `c${i}`,
        type: 'callout',
        x: 120,
        y: 180,
        text: 'Tap here',
        fontSize: 20,
        fill: '#6366f1',
        textColor: '#ffffff',
        pointerDirection: 'down',
      },
    ],
    background: {
      type: 'gradient',
      color: '#6366f1',
      gradientFrom: '#6366f1',
      gradientTo: ['#8b5cf6', '#ec4899', '#14b8a6', '#f59e0b', '#0ea5e9'][i],
      gradientAngle: 135,
    },
  }));
}

interface Timing {
  // From the start to the first encoding report, and from there to the
  // finished file (after the last frame: flush, muxing, and saving).
  captureMs: number;
  encodeMs: number;
  totalMs: number;
}

function rows(label: string, t: Timing): Array<[string, string]> {
  return [
    [`${label}: capture of ${slideCount} slides`, `${(t.captureMs / 1000).toFixed(2)} s`],
    [
      `${label}: composing and encoding ${frames} frames`,
      `${(t.encodeMs / 1000).toFixed(2)} s (${(frames / (t.encodeMs / 1000)).toFixed(1)} fps)`,
    ],
    [`${label}: ratio to real time, all of it`, `${(videoSeconds / (t.totalMs / 1000)).toFixed(2)} x`],
  ];
}

function chromiumRun(page: Page, kind: 'preview' | 'social'): Promise<Timing> {
  return page.evaluate(
    async ([kind, seconds]) => {
      const p = window.videoPage;
      const t0 = performance.now();
      let encodingAt = 0;
      const onProgress = (q: { phase: string }) => {
        if (q.phase === 'encoding' && encodingAt === 0) encodingAt = performance.now();
      };
      if (kind === 'preview')
        await p.encodeAppPreview(
          { secondsPerSlide: seconds, transition: 'crossfade', kenBurns: true, fps: 30 },
          onProgress,
        );
      else await p.encodeSocialVideo(p.socialFormats[0], 'rise', seconds, 30, onProgress);
      const t1 = performance.now();
      return { captureMs: encodingAt - t0, encodeMs: t1 - encodingAt, totalMs: t1 - t0 };
    },
    [kind, seconds] as const,
  );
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
    await page.evaluate(
      ([slides, preset]) => window.videoPage.store.getState().hydrate({ preset, slides, currentSlideIndex: 0 }),
      [benchSlides(), preset] as const,
    );
    await page.evaluate(() => document.fonts.ready);
    await page.waitForTimeout(500);
    // A first short run warms up the encoder and the page.
    await page.evaluate(() =>
      window.videoPage.encodeAppPreview({ secondsPerSlide: 1, transition: 'none', kenBurns: false, fps: 30 }, () => {}),
    );
    const preview = await chromiumRun(page, 'preview');
    const social = await chromiumRun(page, 'social');
    report(`video in headless Chromium, ${slideCount} slides × ${seconds} s (${videoSeconds} s of video)`, [
      ...rows('App Preview 886 × 1920', preview),
      ...rows('social 1080 × 1920, rise', social),
    ]);
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(out, { recursive: true, force: true });
  }
});

// Through the dialog: the page's clock at the click, at the first encoding
// report shown, and when the dialog closes after the file is written.
async function windowRun(app: TavroApp, answers: string, file: string, format: string): Promise<Timing> {
  await app.session.execute("document.querySelector('.split-caret').click();");
  await app.session.execute(
    "[...document.querySelectorAll('.menu-item')].find((b) => b.textContent.includes('Video')).click();",
  );
  await app.session.waitFor("document.querySelector('.video-settings') !== null");
  await app.session.execute(
    `const field = document.querySelector('#video-format');
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(field, arguments[0]);
     field.dispatchEvent(new Event('change', { bubbles: true }));`,
    format,
  );
  fs.writeFileSync(answers, `${JSON.stringify(file)}\n`);
  return app.session.executeAsync<Timing>(
    `const done = arguments[0];
     const t0 = performance.now();
     let encodingAt = 0;
     [...document.querySelectorAll('.modal-footer button')].find((b) => b.textContent === 'Export video').click();
     const look = () => {
       const phase = document.querySelector('.video-phase')?.textContent ?? '';
       if (encodingAt === 0 && phase.startsWith('Encoding')) encodingAt = performance.now();
       if (document.querySelector('.modal') === null) {
         const t1 = performance.now();
         done({ captureMs: encodingAt - t0, encodeMs: t1 - encodingAt, totalMs: t1 - t0 });
       } else requestAnimationFrame(look);
     };
     requestAnimationFrame(look);`,
  );
}

it('video encoding speed in the desktop web view', async () => {
  const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-bench-video-'));
  const answers = path.join(home, 'answers.json');
  const app = await launchTavro({ env: { TAVRO_DIALOG_ANSWERS: answers } });
  try {
    await app.session.command('POST', '/timeouts', { script: 600_000 });
    await app.session.waitFor('document.querySelector(".konvajs-content")');
    const project = path.join(home, 'project.json');
    fs.writeFileSync(
      project,
      JSON.stringify({
        version: 4,
        preset,
        currentSlideIndex: 0,
        projectLocales: [],
        variants: [],
        slides: benchSlides(),
      }),
    );
    fs.writeFileSync(answers, `${JSON.stringify(project)}\n`);
    await app.session.click('.topbar-left [aria-label="Load project from JSON file"]');
    await app.session.waitFor(`document.querySelectorAll(".slide-thumb").length === ${slideCount}`);
    await new Promise((r) => setTimeout(r, 1000));
    const preview = await windowRun(app, answers, path.join(home, 'preview.mp4'), 'app-preview');
    const social = await windowRun(app, answers, path.join(home, 'social.mp4'), 'tiktok-9x16');
    const size = (name: string) => `${(fs.statSync(path.join(home, name)).size / 1e6).toFixed(1)} MB`;
    report(
      `video in the program's window (WebKitGTK, Xvfb), ${slideCount} slides × ${seconds} s, saved through the shell`,
      [
        ...rows('App Preview 886 × 1920', preview),
        ['App Preview file', size('preview.mp4')],
        ...rows('social 1080 × 1920, rise', social),
        ['social file', size('social.mp4')],
      ],
    );
  } finally {
    await app.close();
    fs.rmSync(home, { recursive: true, force: true });
  }
});
