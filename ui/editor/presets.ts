// Store screenshot sizes. Each preset pairs the exported PNG size with the
// editing canvas that stands for it: the canvas's longer side is always 800
// units, so layouts look alike whatever the store size.

export type Platform = 'ios' | 'android' | 'macos';

export interface Preset {
  id: string;
  label: string;
  platform: Platform;
  exportWidth: number;
  exportHeight: number;
  previewWidth: number;
  previewHeight: number;
}

const canvasSide = 800;

export function makePreset(
  id: string,
  label: string,
  platform: Platform,
  exportWidth: number,
  exportHeight: number,
): Preset {
  const s = Math.min(canvasSide / exportWidth, canvasSide / exportHeight);
  // Math.round sends halves toward +infinity, which is the rounding we want.
  return {
    id,
    label,
    platform,
    exportWidth,
    exportHeight,
    previewWidth: Math.round(exportWidth * s),
    previewHeight: Math.round(exportHeight * s),
  };
}

// The order is the order of the top bar's choices.
export const presets: readonly Preset[] = Object.freeze(
  [
    makePreset('iphone-69', 'iPhone 6.9"', 'ios', 1320, 2868),
    makePreset('iphone-67', 'iPhone 6.7"', 'ios', 1290, 2796),
    makePreset('iphone-61', 'iPhone 6.1"', 'ios', 1179, 2556),
    makePreset('ipad-pro-13', 'iPad Pro 13"', 'ios', 2064, 2752),
    makePreset('android-phone', 'Android Phone', 'android', 1440, 3120),
    makePreset('android-tablet', 'Android Tablet', 'android', 2560, 1600),
    makePreset('macos', 'Mac App Store', 'macos', 2880, 1800),
  ].map((p) => Object.freeze(p)),
);

export const defaultPreset: Preset = presets[0];

// The most pixels the web view draws in one canvas, measured in WebKitGTK 2.50
// and in Chromium alike: 16384 × 16384 and 32768 × 8192 draw and encode, while
// a canvas one column or row larger at that area draws nothing and cannot be
// encoded ("The object is in an invalid state").
export const maxCanvasPixels = 16384 * 16384;

// The widest panoramic slide, in slots; its image is that many export widths wide.
export const maxPanoSlots = 3;

// An export size at which every slide can be drawn, the widest panorama
// included. A larger one is scaled down whole, keeping its aspect; the
// canvas (the preview size) stays, so no layout changes.
export function drawableExportSize(width: number, height: number): { exportWidth: number; exportHeight: number } {
  const limit = maxCanvasPixels / maxPanoSlots;
  if (width * height <= limit) return { exportWidth: width, exportHeight: height };
  const scale = Math.sqrt(limit / (width * height));
  let exportWidth = Math.max(1, Math.floor(width * scale));
  let exportHeight = Math.max(1, Math.floor(height * scale));
  // Rounding can leave the product a pixel row over.
  while (exportWidth * exportHeight > limit) {
    if (exportWidth >= exportHeight) exportWidth -= 1;
    else exportHeight -= 1;
  }
  return { exportWidth, exportHeight };
}
