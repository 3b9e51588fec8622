// Drawing one video frame from the captured slides or layers.

import { renderRotY } from '../editor/nodes/rotY';
import { layerTransform, motionLayers, rotate3dAngle, type MotionPreset } from './motion';
import type { LayerCapture } from './videoCapture';
import type { ContentBox, PlannedLayer } from './videoTiming';

type Picture = CanvasImageSource & { width: number; height: number };

// The image stretched to W × s by H × s, centred in W × H.
export function drawCentered(ctx: CanvasRenderingContext2D, image: CanvasImageSource, W: number, H: number, s: number): void {
  const w = W * s;
  const h = H * s;
  ctx.drawImage(image, (W - w) / 2, (H - h) / 2, w, h);
}

export function drawAppPreviewFrame(ctx: CanvasRenderingContext2D, slides: readonly CanvasImageSource[], layers: readonly PlannedLayer[], W: number, H: number): void {
  ctx.clearRect(0, 0, W, H);
  for (const layer of layers) {
    ctx.globalAlpha = layer.alpha;
    drawCentered(ctx, slides[layer.slide], W, H, layer.scale);
  }
  ctx.globalAlpha = 1;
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

export function drawSocialFrame(ctx: CanvasRenderingContext2D, capture: LayerCapture, f: SocialFrame): void {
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
    if (g.alpha <= 0.01) continue;
    const source = capture[layer];
    let image: Picture = source;
    if (layer === 'device') {
      const r = rotate3dAngle(effects, t, T);
      if (r !== 0) image = renderRotY(source, r, { shadow: false });
    }
    const dw = box.cw * g.scale;
    const dh = (box.ch * g.scale * image.height) / source.height;
    ctx.globalAlpha = g.alpha;
    ctx.drawImage(image, box.x0 + (box.cw - dw) / 2 + g.dx, box.y0 + (box.ch - dh) / 2 + g.dy, dw, dh);
  }
  ctx.globalAlpha = 1;
}
