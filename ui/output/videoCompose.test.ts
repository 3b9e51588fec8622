import { describe, expect, it } from 'vitest';
import { drawAppPreviewFrame, drawCentered } from './videoCompose';

interface Call {
  op: 'fill' | 'image';
  style?: string;
  alpha: number;
  image?: unknown;
  rect: number[];
}

function recorder() {
  const calls: Call[] = [];
  const ctx = {
    globalAlpha: 1,
    fillStyle: '',
    fillRect(...rect: number[]) {
      calls.push({ op: 'fill', style: this.fillStyle, alpha: this.globalAlpha, rect });
    },
    drawImage(image: unknown, ...rect: number[]) {
      calls.push({ op: 'image', image, alpha: this.globalAlpha, rect });
    },
  };
  return { ctx: ctx as unknown as CanvasRenderingContext2D, calls, state: ctx };
}

const picture = (width: number, height: number) => ({ width, height }) as unknown as HTMLCanvasElement;

describe('drawCentered', () => {
  it('fits a 16:10 slide into a 16:9 frame without stretching it', () => {
    const { ctx, calls } = recorder();
    drawCentered(ctx, picture(2880, 1800), 1920, 1080, 1);
    expect(calls[0].rect).toEqual([96, 0, 1728, 1080]);
  });

  it('zooms the fitted box about its middle', () => {
    const { ctx, calls } = recorder();
    drawCentered(ctx, picture(1728, 1080), 1920, 1080, 1.08);
    const [x, y, w, h] = calls[0].rect;
    expect([w, h]).toEqual([1728 * 1.08, 1080 * 1.08]);
    expect(x + w / 2).toBeCloseTo(960, 9);
    expect(y + h / 2).toBeCloseTo(540, 9);
  });
});

describe('drawAppPreviewFrame', () => {
  it('lays the frame black, then the slide and the incoming one in the same box', () => {
    const { ctx, calls, state } = recorder();
    const slides = [picture(1728, 1080), picture(1728, 1080)];
    drawAppPreviewFrame(
      ctx,
      slides,
      [
        { slide: 0, scale: 1.04, alpha: 1 },
        { slide: 1, scale: 1, alpha: 0.5 },
      ],
      1920,
      1080,
    );
    expect(calls[0]).toEqual({ op: 'fill', style: '#000000', alpha: 1, rect: [0, 0, 1920, 1080] });
    expect(calls[1]).toMatchObject({ op: 'image', image: slides[0], alpha: 1 });
    expect(calls[1].rect[2]).toBeCloseTo(1728 * 1.04, 9);
    expect(calls[2]).toEqual({ op: 'image', image: slides[1], alpha: 0.5, rect: [96, 0, 1728, 1080] });
    expect(state.globalAlpha).toBe(1);
  });
});
