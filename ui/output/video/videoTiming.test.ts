import { describe, expect, it } from 'vitest';
import { makePreset, presets } from '../../editor/presets';
import {
  appPreviewFileName,
  appPreviewFrame,
  appPreviewSize,
  crossfadeFrames,
  fittedBox,
  frameDurationUs,
  framesPerSlide,
  frameTimestampUs,
  isAppPreviewLengthFlagged,
  isKeyFrame,
  socialContentBox,
  socialFileName,
  socialFormats,
} from './videoTiming';

describe('App Preview size', () => {
  const preset = (id: string) => presets.find((p) => p.id === id)!;
  const ios = (w: number, h: number) => makePreset('custom', 'Custom', 'ios', w, h);

  it.each([
    ['iphone-69', 886, 1920, preset('iphone-69')],
    ['iphone-67', 886, 1920, preset('iphone-67')],
    ['iphone-61', 886, 1920, preset('iphone-61')],
    ['ipad-pro-13', 1200, 1600, preset('ipad-pro-13')],
    ['android-phone', 886, 1920, preset('android-phone')],
    ['android-tablet', 1920, 1200, preset('android-tablet')],
    ['macos', 1920, 1080, preset('macos')],
    ['an 11" iPad preset of a project', 1200, 1600, ios(1668, 2388)],
    ['the 11" iPad turned', 1600, 1200, ios(2388, 1668)],
    ['the 13" iPad turned', 1600, 1200, ios(2752, 2064)],
    ['an iPhone turned', 1920, 886, ios(2868, 1320)],
    ['an iOS preset of 3 : 5', 1200, 1600, ios(1200, 2000)],
    ['an iOS preset a little longer than 3 : 5', 886, 1920, ios(1199, 2000)],
    ['a small Android preset, its odd sides made even', 642, 1004, makePreset('small', 'Small', 'android', 641, 1003)],
  ])('%s gives %i x %i', (_, width, height, p) => {
    expect(appPreviewSize(p)).toEqual({ width, height });
  });
});

describe('the box a slide fills in the App Preview', () => {
  it('keeps a 16:10 Mac slide 16:10 in the 16:9 video, with a 96 px bar at each side', () => {
    expect(fittedBox(2880, 1800, 1920, 1080)).toEqual({ x: 96, y: 0, w: 1728, h: 1080 });
    expect(fittedBox(800, 500, 1920, 1080)).toEqual({ x: 96, y: 0, w: 1728, h: 1080 });
  });

  it.each([
    ['iphone-69', { x: 0, y: 0, w: 886, h: 1920 }],
    ['iphone-67', { x: 0, y: 0, w: 886, h: 1920 }],
    ['iphone-61', { x: 0, y: 0, w: 886, h: 1920 }],
    ['ipad-pro-13', { x: 0, y: 0, w: 1200, h: 1600 }],
    ['android-phone', { x: 0, y: 0, w: 886, h: 1920 }],
    ['android-tablet', { x: 0, y: 0, w: 1920, h: 1200 }],
    ['macos', { x: 96, y: 0, w: 1728, h: 1080 }],
  ])('puts a %s slide in its box', (id, box) => {
    const preset = presets.find((p) => p.id === id)!;
    const { width, height } = appPreviewSize(preset);
    expect(fittedBox(preset.previewWidth, preset.previewHeight, width, height)).toEqual(box);
  });

  it.each([
    // The 11" iPad's 559 × 800 slide: 1118 px wide, 41 px of bar at each side
    // but for the even pixels.
    [559, 800, 1200, 1600, { x: 42, y: 0, w: 1118, h: 1600 }],
    // Three slots of the 6.7" and the 6.9" iPhone.
    [2658, 1920, 886, 1920, { x: 0, y: 640, w: 886, h: 640 }],
    [2658, 1926, 886, 1920, { x: 0, y: 640, w: 886, h: 642 }],
    [3600, 1600, 1200, 1600, { x: 0, y: 534, w: 1200, h: 534 }],
  ])('puts a %i x %i picture in the %i x %i video', (width, height, W, H, box) => {
    expect(fittedBox(width, height, W, H)).toEqual(box);
  });

  it.each([
    [10099, 10000, 1000, 1000, true],
    [10101, 10000, 1000, 1000, false],
    [9901, 10000, 1000, 1000, true],
    [9899, 10000, 1000, 1000, false],
    // The 6.9" iPhone's export size.
    [1320, 2868, 886, 1920, true],
    [2880, 1800, 1920, 1080, false],
  ])(
    'gives a %i x %i picture the whole %i x %i video when the aspects are a hundredth apart at most: %s',
    (width, height, W, H, whole) => {
      const box = fittedBox(width, height, W, H);
      expect(box.w === W && box.h === H).toBe(whole);
      expect(box.w === W || box.h === H).toBe(true);
    },
  );

  it('lies on even pixels, inside the video and centred within a pixel, its aspect within a pixel', () => {
    for (const [W, H] of [
      [886, 1920],
      [1200, 1600],
      [1920, 1080],
      [642, 1004],
    ]) {
      for (let width = 101; width <= 3100; width += 37) {
        for (const height of [99, 500, 800, 1003, 1926, 2868]) {
          const box = fittedBox(width, height, W, H);
          const at = `${width} x ${height} in ${W} x ${H}`;
          expect(
            [box.x, box.y, box.w, box.h].map((v) => v % 2),
            at,
          ).toEqual([0, 0, 0, 0]);
          expect(box.x >= 0 && box.y >= 0 && box.x + box.w <= W && box.y + box.h <= H, at).toBe(true);
          expect(Math.abs(box.x - (W - box.w) / 2), at).toBeLessThanOrEqual(1);
          expect(Math.abs(box.y - (H - box.h) / 2), at).toBeLessThanOrEqual(1);
          const whole = box.w === W && box.h === H;
          if (!whole) {
            // One side spans the video, the other is the picture's aspect to the nearest even pixel.
            const k = Math.min(W / width, H / height);
            expect(Math.abs(box.w - width * k), at).toBeLessThanOrEqual(1);
            expect(Math.abs(box.h - height * k), at).toBeLessThanOrEqual(1);
          }
          expect(whole, at).toBe(Math.abs((width / height) * (H / W) - 1) <= 0.01);
        }
      }
    }
  });
});

describe('social formats', () => {
  it('are the three fixed sizes in order', () => {
    expect(socialFormats).toEqual([
      { id: 'tiktok-9x16', w: 1080, h: 1920 },
      { id: 'feed-1x1', w: 1080, h: 1080 },
      { id: 'wide-16x9', w: 1920, h: 1080 },
    ]);
  });

  it.each([
    ['tiktok-9x16', { x0: 134, y0: 77, cw: 812, ch: 1766 }],
    ['feed-1x1', { x0: 312, y0: 43, cw: 457, ch: 994 }],
    ['wide-16x9', { x0: 732, y0: 43, cw: 457, ch: 994 }],
  ])('%s puts a 368 x 800 stage at its content box', (id, box) => {
    const f = socialFormats.find((x) => x.id === id)!;
    expect(socialContentBox(f.w, f.h, 368, 800)).toEqual(box);
  });

  it('narrows a wide stage to 90 % of the width', () => {
    // A pano 3 stage of 1104 × 800 in the upright format.
    expect(socialContentBox(1080, 1920, 1104, 800)).toEqual({ x0: 54, y0: 608, cw: 972, ch: 704 });
  });
});

describe('frame plan of the App Preview', () => {
  const F = framesPerSlide(3, 30);
  const X = crossfadeFrames('crossfade', 30);

  it('counts 90 frames per 3-second slide and 18 crossfade frames', () => {
    expect([F, X, crossfadeFrames('none', 30)]).toEqual([90, 18, 0]);
    expect(3 * F).toBe(270);
    expect(framesPerSlide(0, 30)).toBe(1);
    expect(framesPerSlide(1, 30)).toBe(30);
  });

  it('shows the next slide over frames 72 to 89 at 0, 1/18, ... 17/18, except on the last slide', () => {
    for (const i of [0, 1]) {
      expect(appPreviewFrame(i, 71, 3, F, X, false)).toHaveLength(1);
      for (let n = 72; n < 90; n++) {
        expect(appPreviewFrame(i, n, 3, F, X, false)).toEqual([
          { slide: i, scale: 1, alpha: 1 },
          { slide: i + 1, scale: 1, alpha: (n - 72) / 18 },
        ]);
      }
    }
    for (let n = 0; n < 90; n++) expect(appPreviewFrame(2, n, 3, F, X, false)).toHaveLength(1);
  });

  it.each([
    [0, 1],
    [45, 1.04],
    [89, 1 + (0.08 * 89) / 90],
  ])('zooms frame %i to %s with Ken Burns, the incoming slide unzoomed', (n, scale) => {
    const layers = appPreviewFrame(0, n, 3, F, X, true);
    expect(layers[0].scale).toBeCloseTo(scale, 12);
    if (layers[1]) expect(layers[1].scale).toBe(1);
    expect(appPreviewFrame(0, n, 3, F, X, false)[0].scale).toBe(1);
  });

  it('cuts without crossfade', () => {
    for (let n = 0; n < 90; n++) expect(appPreviewFrame(0, n, 3, F, 0, true)).toHaveLength(1);
  });
});

describe('frame timing', () => {
  it.each([
    [0, 0, true],
    [1, 33333, false],
    [2, 66667, false],
    [59, 1966667, false],
    [60, 2000000, true],
    [120, 4000000, true],
    [269, 8966667, false],
  ])('frame %i starts at %i µs, key frame %s', (m, us, key) => {
    expect(frameTimestampUs(m, 30)).toBe(us);
    expect(isKeyFrame(m, 30)).toBe(key);
  });

  it('lasts a thirtieth of a second', () => {
    expect(frameDurationUs(30)).toBe(33333);
  });
});

describe('length and names', () => {
  it.each([
    [4 * 3, true],
    [5 * 3, false],
    [10 * 3, false],
    [11 * 3, true],
  ])('a %i s App Preview is flagged: %s', (total, flagged) => {
    expect(isAppPreviewLengthFlagged(total)).toBe(flagged);
  });

  it('names the files', () => {
    expect(appPreviewFileName('iphone-69')).toBe('tavro-preview-iphone-69.mp4');
    expect(socialFileName('feed-1x1')).toBe('tavro-feed-1x1.mp4');
  });
});
