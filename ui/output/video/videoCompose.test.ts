import { describe, expect, it } from 'vitest';
import { drawAppPreviewFrame, drawCentered } from './videoCompose';

type Rect = [number, number, number, number];

interface Call {
  op: 'fill' | 'image';
  style?: string;
  alpha: number;
  // The clip in force, null for none.
  clip: Rect | null;
  image?: unknown;
  rect: number[];
}

// A context that keeps each draw with the alpha and the clip it was made
// under, saving and restoring both as a canvas does; it knows clips of one
// rectangle only.
function recorder() {
  const calls: Call[] = [];
  const saved: Array<{ alpha: number; clip: Rect | null }> = [];
  let path: Rect | null = null;
  const ctx = {
    globalAlpha: 1,
    fillStyle: '',
    clipRect: null as Rect | null,
    save() {
      saved.push({ alpha: this.globalAlpha, clip: this.clipRect });
    },
    restore() {
      const s = saved.pop();
      if (s) [this.globalAlpha, this.clipRect] = [s.alpha, s.clip];
    },
    beginPath() {
      path = null;
    },
    rect(x: number, y: number, w: number, h: number) {
      if (path) throw new Error('one rectangle to a path');
      path = [x, y, w, h];
    },
    clip() {
      if (!path || this.clipRect) throw new Error('a clip is one rectangle, not within another');
      this.clipRect = path;
    },
    fillRect(...rect: number[]) {
      calls.push({ op: 'fill', style: this.fillStyle, alpha: this.globalAlpha, clip: this.clipRect, rect });
    },
    drawImage(image: unknown, ...rect: number[]) {
      calls.push({ op: 'image', image, alpha: this.globalAlpha, clip: this.clipRect, rect });
    },
  };
  return { ctx: ctx as unknown as CanvasRenderingContext2D, calls, state: ctx };
}

const picture = (width: number, height: number) => ({ width, height }) as unknown as HTMLCanvasElement;

const middle = (rect: number[]) => [rect[0] + rect[2] / 2, rect[1] + rect[3] / 2];

describe('drawCentered', () => {
  it.each([
    [
      'a 16:10 slide between bars of a 16:9 video',
      [2880, 1800],
      [1920, 1080],
      [96, 0, 1728, 1080],
      [96, 0, 1728, 1080],
    ],
    // The 6.9" iPhone slide captured for the whole video: unscaled, three rows cut at top and bottom.
    [
      'a slide within 1 % of the video’s aspect over all of it',
      [886, 1926],
      [886, 1920],
      [0, -3, 886, 1926],
      [0, 0, 886, 1920],
    ],
    ['a three-slot panorama whole in its own box', [2658, 1926], [886, 1920], [0, 640, 886, 642], [0, 640, 886, 642]],
  ])('draws %s, clipped to its box', (_, [w, h], [W, H], rect, box) => {
    const { ctx, calls, state } = recorder();
    drawCentered(ctx, picture(w, h), W, H, 1);
    expect(calls).toEqual([expect.objectContaining({ op: 'image', rect, clip: box })]);
    expect(state.clipRect).toBeNull();
  });

  it('zooms about the middle of the box, the slide cut at its edges', () => {
    const { ctx, calls, state } = recorder();
    drawCentered(ctx, picture(1728, 1080), 1920, 1080, 1.08);
    const [, , w, h] = calls[0].rect;
    expect([w, h]).toEqual([1728 * 1.08, 1080 * 1.08]);
    expect(middle(calls[0].rect)).toEqual([960, 540]);
    expect(calls[0].clip).toEqual([96, 0, 1728, 1080]);
    expect(state.clipRect).toBeNull();
  });
});

describe('drawAppPreviewFrame', () => {
  it('lays each frame black, then the zoomed slide and the incoming one fading in, both clipped to the box', () => {
    const { ctx, calls, state } = recorder();
    const slides = [picture(1728, 1080), picture(1728, 1080)];
    const frame = (scale: number, alpha: number) =>
      drawAppPreviewFrame(
        ctx,
        slides,
        [
          { slide: 0, scale, alpha: 1 },
          { slide: 1, scale: 1, alpha },
        ],
        1920,
        1080,
      );
    frame(1.04, 0.5);
    frame(1.08, 0.9);
    const box = [96, 0, 1728, 1080];
    // The second frame's black is not clipped by the first frame's slides.
    for (const [n, scale, alpha] of [
      [0, 1.04, 0.5],
      [1, 1.08, 0.9],
    ]) {
      const [black, outgoing, incoming] = calls.slice(3 * n, 3 * n + 3);
      expect(black).toEqual({ op: 'fill', style: '#000000', alpha: 1, clip: null, rect: [0, 0, 1920, 1080] });
      expect(outgoing).toMatchObject({ op: 'image', image: slides[0], alpha: 1, clip: box });
      expect(outgoing.rect[2]).toBeCloseTo(1728 * scale, 9);
      expect(middle(outgoing.rect)).toEqual([960, 540]);
      expect(incoming).toEqual({ op: 'image', image: slides[1], alpha, clip: box, rect: box });
    }
    expect(calls).toHaveLength(6);
    expect([state.globalAlpha, state.clipRect]).toEqual([1, null]);
  });
});
