import { describe, expect, it } from 'vitest';
import { defaultPreset, drawableExportSize, makePreset, maxCanvasPixels, maxPanoSlots, presets } from './presets';

describe('makePreset', () => {
  it.each([
    // export size, canvas size
    [1320, 2868, 368, 800],
    [1290, 2796, 369, 800],
    [2560, 1600, 800, 500],
    // 3120 × (800 / 1440) is 799.99…: rounds to 800
    [3120, 1440, 800, 369],
    // exact halves go up: 0.5 → 1, 1.5 → 2
    [1600, 1, 800, 1],
    [1600, 3, 800, 2],
  ])('%i × %i gives a %i × %i canvas', (w, h, pw, ph) => {
    const p = makePreset('x', 'X', 'ios', w, h);
    expect([p.previewWidth, p.previewHeight]).toEqual([pw, ph]);
    expect(Object.keys(p)).toEqual([
      'id',
      'label',
      'platform',
      'exportWidth',
      'exportHeight',
      'previewWidth',
      'previewHeight',
    ]);
  });
});

describe('presets', () => {
  it('holds the seven sizes in the top bar order, every canvas 800 on its longer side', () => {
    const rows = presets.map((p) => [
      p.id,
      p.label,
      p.platform,
      p.exportWidth,
      p.exportHeight,
      p.previewWidth,
      p.previewHeight,
    ]);
    expect(rows).toEqual([
      ['iphone-69', 'iPhone 6.9"', 'ios', 1320, 2868, 368, 800],
      ['iphone-67', 'iPhone 6.7"', 'ios', 1290, 2796, 369, 800],
      ['iphone-61', 'iPhone 6.1"', 'ios', 1179, 2556, 369, 800],
      ['ipad-pro-13', 'iPad Pro 13"', 'ios', 2064, 2752, 600, 800],
      ['android-phone', 'Android Phone', 'android', 1440, 3120, 369, 800],
      ['android-tablet', 'Android Tablet', 'android', 2560, 1600, 800, 500],
      ['macos', 'Mac App Store', 'macos', 2880, 1800, 800, 500],
    ]);
  });

  it('starts new projects on the first preset and cannot be changed', () => {
    expect(defaultPreset.id).toBe('iphone-69');
    expect(Object.isFrozen(presets) && presets.every(Object.isFrozen)).toBe(true);
  });
});

describe('drawableExportSize', () => {
  it.each<[string, number, number, number, number]>([
    ['a store size', 1320, 2868, 1320, 2868],
    ['the largest square three slots wide can draw', 9459, 9459, 9459, 9459],
    ['one pixel past it', 9460, 9460, 9459, 9459],
    ['the reported 20000 × 20000', 20000, 20000, 9459, 9459],
    ['a tall strip within the area', 1, 20000, 1, 20000],
    ['a wide one past it', 20000, 5000, 18918, 4729],
  ])('%s', (_, width, height, exportWidth, exportHeight) => {
    const size = drawableExportSize(width, height);
    expect(size).toEqual({ exportWidth, exportHeight });
    // The widest panorama of it still draws, and its aspect stays.
    expect(size.exportWidth * maxPanoSlots * size.exportHeight).toBeLessThanOrEqual(maxCanvasPixels);
    expect(Math.abs(size.exportWidth / size.exportHeight / (width / height) - 1)).toBeLessThan(0.001);
  });

  it('leaves every store size as it is', () => {
    for (const p of presets) {
      expect(drawableExportSize(p.exportWidth, p.exportHeight)).toEqual({
        exportWidth: p.exportWidth,
        exportHeight: p.exportHeight,
      });
    }
  });
});
