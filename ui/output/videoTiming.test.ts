import { describe, expect, it } from 'vitest';
import { makePreset, presets } from '../editor/presets';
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
    ['iphone-69', { x: 2, y: 0, w: 883, h: 1920 }],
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

  it('fits a slide wider than the video to its width, centred vertically', () => {
    // A three-slot panorama of the 6.7" iPhone.
    expect(fittedBox(2658, 1920, 886, 1920)).toEqual({ x: 0, y: 640, w: 886, h: 640 });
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
