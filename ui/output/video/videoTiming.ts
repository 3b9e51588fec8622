// Sizes, frame counts and the frame-by-frame plan of both kinds of video.
// Everything here is arithmetic, so the dialog, the encoder and the tests
// share one account of which frame shows what.

import type { Preset } from '../../editor/presets';

export const videoFps = 30;

export interface AppPreviewOptions {
  // Whole seconds, 1 to 8.
  secondsPerSlide: number;
  transition: 'crossfade' | 'none';
  kenBurns: boolean;
  fps: number;
}

export const defaultAppPreviewOptions: Readonly<AppPreviewOptions> = Object.freeze({
  secondsPerSlide: 3,
  transition: 'crossfade',
  kenBurns: true,
  fps: videoFps,
});

export type SocialFormatId = 'tiktok-9x16' | 'feed-1x1' | 'wide-16x9';

export interface SocialFormat {
  id: SocialFormatId;
  w: number;
  h: number;
}

export const socialFormats: readonly SocialFormat[] = [
  { id: 'tiktok-9x16', w: 1080, h: 1920 },
  { id: 'feed-1x1', w: 1080, h: 1080 },
  { id: 'wide-16x9', w: 1920, h: 1080 },
];

export interface Size {
  width: number;
  height: number;
}

const evenRound = (v: number) => 2 * Math.round(v / 2);

// Sizes App Store Connect takes for previews of these devices, upright. A
// preview scaled from the screenshot size (884 × 1920 for the 6.9" iPhone) is
// refused, so these are fixed.
const iPhonePreview: Size = { width: 886, height: 1920 };
const iPadPreview: Size = { width: 1200, height: 1600 };
const macPreview: Size = { width: 1920, height: 1080 };

const turned = (size: Size): Size => ({ width: size.height, height: size.width });

// The App Store sizes for the Apple presets, upright or turned like the
// preset. The iPad's goes by shape, not by id, since a project may carry an
// iPad size the preset list lacks: an iPad's short side is at least 0.6 of
// its long side, a phone's under half. Elsewhere the preset's export size
// scaled down to at most 1920 px on its longer side, both sides even (the
// encoder works in 2 × 2 colour blocks).
export function appPreviewSize(preset: Pick<Preset, 'platform' | 'exportWidth' | 'exportHeight'>): Size {
  const { exportWidth: w, exportHeight: h } = preset;
  if (preset.platform === 'macos') return macPreview;
  if (preset.platform === 'ios') {
    const upright = Math.min(w, h) / Math.max(w, h) >= 0.6 ? iPadPreview : iPhonePreview;
    return w > h ? turned(upright) : upright;
  }
  const k = Math.min(1, 1920 / Math.max(w, h));
  return { width: evenRound(w * k), height: evenRound(h * k) };
}

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

// Where a picture goes in a W × H video (both even), black around it: the
// largest box of its aspect, centred, its corners on even pixels so that no
// 2 × 2 colour block of the encoder is half picture, half black (such a
// block shows as a coloured seam). A picture within 1 % of the video's
// aspect gets the whole video instead of bars a pixel or two wide.
export function fittedBox(width: number, height: number, W: number, H: number): Box {
  if (Math.abs((width * H) / (height * W) - 1) <= 0.01) return { x: 0, y: 0, w: W, h: H };
  const k = Math.min(W / width, H / height);
  const w = evenRound(width * k);
  const h = evenRound(height * k);
  return { x: evenRound((W - w) / 2), y: evenRound((H - h) / 2), w, h };
}

export interface ContentBox {
  x0: number;
  y0: number;
  cw: number;
  ch: number;
}

// Where a slide's layers sit in a social frame, for the aspect of that
// slide's own canvas (a panorama's is wider): 92 % of the height, at most
// 90 % of the width, centred.
export function socialContentBox(w: number, h: number, stageWidth: number, stageHeight: number): ContentBox {
  const a = stageWidth / stageHeight;
  let ch = Math.round(0.92 * h);
  let cw = Math.round(ch * a);
  if (cw > 0.9 * w) {
    cw = Math.round(0.9 * w);
    ch = Math.round(cw / a);
  }
  return { x0: Math.round((w - cw) / 2), y0: Math.round((h - ch) / 2), cw, ch };
}

export function framesPerSlide(seconds: number, fps: number): number {
  return Math.max(1, Math.round(seconds * fps));
}

// 0.6 s of overlap between slides.
export function crossfadeFrames(transition: AppPreviewOptions['transition'], fps: number): number {
  return transition === 'crossfade' ? Math.round(0.6 * fps) : 0;
}

export interface PlannedLayer {
  slide: number;
  scale: number;
  alpha: number;
}

// What frame n of slide i of the App Preview draws, bottom first: the slide
// itself (slowly zoomed with Ken Burns), then in the last X frames the next
// slide fading in over it.
export function appPreviewFrame(
  i: number,
  n: number,
  slideCount: number,
  F: number,
  X: number,
  kenBurns: boolean,
): PlannedLayer[] {
  const q = n / F;
  const layers: PlannedLayer[] = [{ slide: i, scale: kenBurns ? 1 + 0.08 * q : 1, alpha: 1 }];
  if (X > 0 && i < slideCount - 1 && n >= F - X) layers.push({ slide: i + 1, scale: 1, alpha: (n - (F - X)) / X });
  return layers;
}

export function frameTimestampUs(m: number, fps: number): number {
  return Math.round((m * 1_000_000) / fps);
}

export function frameDurationUs(fps: number): number {
  return Math.round(1_000_000 / fps);
}

// One key frame every two seconds.
export function isKeyFrame(m: number, fps: number): boolean {
  return m % (2 * fps) === 0;
}

// Store previews must run 15 to 30 seconds; social videos have no such rule.
export function isAppPreviewLengthFlagged(totalSeconds: number): boolean {
  return totalSeconds < 15 || totalSeconds > 30;
}

export const appPreviewFileName = (presetId: string) => `tavro-preview-${presetId}.mp4`;
export const socialFileName = (formatId: string) => `tavro-${formatId}.mp4`;
