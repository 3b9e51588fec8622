import { describe, expect, it } from 'vitest';
import { rotYStrips } from './rotY';

describe('rotYStrips', () => {
  it('at 0 degrees lays 96 full-height strips side by side', () => {
    const slices = rotYStrips(300, 600, 0);
    expect(slices).toHaveLength(96);
    slices.forEach((s, i) => {
      expect(s.sx).toBeCloseTo((i * 300) / 96, 9);
      expect(s.sw).toBeCloseTo(300 / 96, 9);
      expect(s.dx).toBeCloseTo(s.sx, 9);
      expect(s.dw).toBeCloseTo(300 / 96 + 0.5, 9);
      expect(s.dy).toBeCloseTo(0, 9);
      expect(s.dh).toBeCloseTo(600, 9);
    });
  });

  it('at 30 degrees keeps the left edge at full height and shortens toward the right', () => {
    const w = 300;
    const h = 600;
    const slices = rotYStrips(w, h, 30);
    // The depth scale is exactly 1 at the near (left) edge: the first strip
    // averages 1 and the scale just inside it.
    const D = 2.5 * w;
    const k = D / (D - (w / 2) * 0.5);
    const sigmaInside = D / (D + (1 / 96 - 0.5) * w * 0.5) / k;
    expect(slices[0].dh).toBeCloseTo((h * (1 + sigmaInside)) / 2, 9);
    for (let i = 1; i < slices.length; i++) expect(slices[i].dh).toBeLessThan(slices[i - 1].dh);
    // Each strip stays centred vertically.
    for (const s of slices) expect(s.dy).toBeCloseTo((h - s.dh) / 2, 9);
    // The picture narrows (cos 30° and the perspective) and stays in order.
    const last = slices[95];
    const span = last.dx + last.dw - 0.5 - slices[0].dx;
    expect(span).toBeLessThan(w * Math.cos(Math.PI / 6));
    for (let i = 1; i < slices.length; i++) expect(slices[i].dx).toBeGreaterThan(slices[i - 1].dx);
  });

  it('mirrors a negative angle: the right edge is then the near one', () => {
    const slices = rotYStrips(300, 600, -30);
    expect(slices[95].dh).toBeGreaterThan(slices[0].dh);
    expect(slices[95].dh).toBeCloseTo(rotYStrips(300, 600, 30)[0].dh, 9);
  });
});
