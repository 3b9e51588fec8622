// Drawing one video frame from the captured slides or layers.

import { renderRotY } from '../../editor/nodes/rotY';
import { layerTransform, motionLayers, rotate3dAngle, type MotionPreset } from './motion';
import type { LayerCapture } from './videoCapture';
import { fittedBox, type Box, type ContentBox, type PlannedLayer } from './videoTiming';

type Picture = CanvasImageSource & { width: number; height: number };

// The image in its box of the W × H video, scaled to cover the box, then by s
// about the box's middle. Covering rather than stretched to it: the box is
// rounded to even pixels, or is the whole video for an aspect within 1 %, and
// a capture made for the box is then drawn unscaled, only its edge cut.
// Clipped to the box, so that a zoomed or fading slide never reaches the
// black around it.
export function drawCentered(ctx: CanvasRenderingContext2D, image: Picture, W: number, H: number, s: number): void {
  const box = fittedBox(image.width, image.height, W, H);
  const k = s * Math.max(box.w / image.width, box.h / image.height);
  const w = image.width * k;
  const h = image.height * k;
  ctx.save();
  ctx.beginPath();
  ctx.rect(box.x, box.y, box.w, box.h);
  ctx.clip();
  ctx.drawImage(image, box.x + (box.w - w) / 2, box.y + (box.h - h) / 2, w, h);
  ctx.restore();
}

export function drawAppPreviewFrame(
  ctx: CanvasRenderingContext2D,
  slides: readonly Picture[],
  layers: readonly PlannedLayer[],
  W: number,
  H: number,
): void {
  // Black, not cleared: a slide of another aspect than the video leaves bars,
  // and they must be black whatever canvas the frame is drawn on.
  ctx.globalAlpha = 1;
  ctx.fillStyle = '#000000';
  ctx.fillRect(0, 0, W, H);
  for (const layer of layers) {
    ctx.globalAlpha = layer.alpha;
    drawCentered(ctx, slides[layer.slide], W, H, layer.scale);
  }
  ctx.globalAlpha = 1;
}

export type Bounds = Box;

const edgeMargin = 2;

// The rectangle holding every visible pixel of a layer; null when nothing
// shows. Text and decoration layers are mostly empty, and blending
// empty pixels into every frame is most of the cost of a frame.
export function visibleBounds(canvas: HTMLCanvasElement): Bounds | null {
  const whole = { x: 0, y: 0, w: canvas.width, h: canvas.height };
  const ctx = canvas.getContext('2d');
  if (!ctx || whole.w === 0 || whole.h === 0) return whole;
  let data: Uint8ClampedArray;
  try {
    data = ctx.getImageData(0, 0, whole.w, whole.h).data;
  } catch {
    // A picture from elsewhere keeps the canvas from being read: draw all of it.
    return whole;
  }
  let top = -1;
  let bottom = -1;
  let left = whole.w;
  let right = -1;
  for (let y = 0; y < whole.h; y++) {
    const row = y * whole.w * 4;
    let first = -1;
    for (let x = 0; x < whole.w; x++) {
      if (data[row + x * 4 + 3] !== 0) {
        first = x;
        break;
      }
    }
    if (first < 0) continue;
    let last = first;
    for (let x = whole.w - 1; x > first; x--) {
      if (data[row + x * 4 + 3] !== 0) {
        last = x;
        break;
      }
    }
    if (top < 0) top = y;
    bottom = y;
    left = Math.min(left, first);
    right = Math.max(right, last);
  }
  if (top < 0) return null;
  // A margin of empty pixels keeps the edges blended as when drawn whole.
  const x = Math.max(0, left - edgeMargin);
  const y = Math.max(0, top - edgeMargin);
  return { x, y, w: Math.min(whole.w, right + 1 + edgeMargin) - x, h: Math.min(whole.h, bottom + 1 + edgeMargin) - y };
}

export type LayerBounds = Record<(typeof motionLayers)[number], Bounds | null>;

export function layerBounds(capture: LayerCapture): LayerBounds {
  return {
    device: visibleBounds(capture.device),
    text: visibleBounds(capture.text),
    decor: visibleBounds(capture.decor),
  };
}

export interface SocialFrame {
  w: number;
  h: number;
  box: ContentBox;
  preset: MotionPreset;
  // ms since the slide began, and the slide's length in ms.
  t: number;
  T: number;
}

export function drawSocialFrame(
  ctx: CanvasRenderingContext2D,
  capture: LayerCapture,
  bounds: LayerBounds,
  f: SocialFrame,
): void {
  const { w, h, box, preset, t, T } = f;
  ctx.clearRect(0, 0, w, h);
  ctx.globalAlpha = 1;
  const bg = capture.bg;
  const b = layerTransform(preset.layers.bg, t, T, box.cw);
  // Covers the frame, then drifts.
  const cover = Math.max(w / bg.width, h / bg.height) * b.scale;
  const bw = bg.width * cover;
  const bh = bg.height * cover;
  ctx.drawImage(bg, (w - bw) / 2, (h - bh) / 2, bw, bh);

  for (const layer of motionLayers) {
    const effects = preset.layers[layer];
    const g = layerTransform(effects, t, T, box.cw);
    const visible = bounds[layer];
    if (g.alpha <= 0.01 || visible === null) continue;
    const source = capture[layer];
    const r = layer === 'device' ? rotate3dAngle(effects, t, T) : 0;
    // A turned layer is turned whole: the turn is about its own middle.
    const image: Picture = r !== 0 ? renderRotY(source, r, { shadow: false }) : source;
    const part = r !== 0 ? { x: 0, y: 0, w: image.width, h: image.height } : visible;
    const dw = box.cw * g.scale;
    const dh = (box.ch * g.scale * image.height) / source.height;
    const x = box.x0 + (box.cw - dw) / 2 + g.dx;
    const y = box.y0 + (box.ch - dh) / 2 + g.dy;
    const kx = dw / image.width;
    const ky = dh / image.height;
    ctx.globalAlpha = g.alpha;
    ctx.drawImage(image, part.x, part.y, part.w, part.h, x + part.x * kx, y + part.y * ky, part.w * kx, part.h * ky);
  }
  ctx.globalAlpha = 1;
}
