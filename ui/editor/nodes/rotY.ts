// The turn of a flat picture about its vertical centre line, seen in
// perspective: the picture is cut into column strips, each drawn at the width
// and height its depth gives it.

export interface StripSlice {
  sx: number;
  sw: number;
  dx: number;
  dw: number;
  dy: number;
  dh: number;
}

// A positive angle turns the right edge away from the viewer. The edge
// nearest the camera keeps the full height, and the picture stays centred.
export function rotYStrips(w: number, h: number, degrees: number, strips = 96, distance = 2.5): StripSlice[] {
  const theta = (degrees * Math.PI) / 180;
  const c = Math.cos(theta);
  const s = Math.sin(theta);
  const D = distance * w;
  const k = D / (D - (w / 2) * Math.abs(s));
  const sigma = (u: number) => D / (D + u * s) / k;
  const project = (u: number) => u * c * sigma(u);
  const slices: StripSlice[] = [];
  for (let i = 0; i < strips; i++) {
    const u0 = (i / strips - 0.5) * w;
    const u1 = ((i + 1) / strips - 0.5) * w;
    const x0 = project(u0);
    const x1 = project(u1);
    const dh = (h * (sigma(u0) + sigma(u1))) / 2;
    slices.push({
      sx: (i * w) / strips,
      sw: w / strips,
      dx: w / 2 + Math.min(x0, x1),
      // The extra half pixel closes the seams between strips.
      dw: Math.abs(x1 - x0) + 0.5,
      dy: (h - dh) / 2,
      dh,
    });
  }
  return slices;
}

export interface RotYOptions {
  shadow?: boolean;
}

export function renderRotY(
  source: HTMLCanvasElement,
  degrees: number,
  { shadow = true }: RotYOptions = {},
): HTMLCanvasElement {
  const w = source.width;
  const h = source.height;
  const pad = shadow ? Math.round(0.05 * h) : 0;
  const out = document.createElement('canvas');
  out.width = w;
  out.height = h + pad;
  const ctx = out.getContext('2d');
  if (!ctx || w === 0 || h === 0) return out;
  const slices = rotYStrips(w, h, degrees);
  if (shadow) {
    const first = slices[0];
    const last = slices[slices.length - 1];
    const left = Math.min(first.dx, last.dx);
    const right = Math.max(first.dx + first.dw, last.dx + last.dw);
    const cx = (left + right) / 2;
    const cy = h + 0.35 * pad;
    const rx = ((right - left) / 2) * 0.92;
    const ry = 0.6 * pad;
    if (rx > 0 && ry > 0) {
      // A circle's radial fade squashed into the ellipse.
      ctx.save();
      ctx.translate(cx, cy);
      ctx.scale(rx, ry);
      const fade = ctx.createRadialGradient(0, 0, 0, 0, 0, 1);
      fade.addColorStop(0, 'rgba(0,0,0,0.35)');
      fade.addColorStop(1, 'rgba(0,0,0,0)');
      ctx.fillStyle = fade;
      ctx.beginPath();
      ctx.arc(0, 0, 1, 0, Math.PI * 2);
      ctx.fill();
      ctx.restore();
    }
  }
  for (const s of slices) ctx.drawImage(source, s.sx, 0, s.sw, h, s.dx, s.dy, s.dw, s.dh);
  return out;
}
