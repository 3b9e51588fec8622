// Page-side helpers of the browser test pages.

// A plain picture as a data URL, for screenshots and stickers.
export function pictureUrl(width: number, height: number, from: string, to: string, label = ''): string {
  const c = document.createElement('canvas');
  c.width = width;
  c.height = height;
  const ctx = c.getContext('2d')!;
  const g = ctx.createLinearGradient(0, 0, 0, height);
  g.addColorStop(0, from);
  g.addColorStop(1, to);
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, width, height);
  if (label) {
    ctx.fillStyle = '#fff';
    ctx.font = `${Math.round(width / 8)}px sans-serif`;
    ctx.textAlign = 'center';
    ctx.fillText(label, width / 2, height / 2);
  }
  return c.toDataURL('image/png');
}

export const nextFrames = (n: number) =>
  new Promise<void>((resolve) => {
    const step = (left: number) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
    step(n);
  });
