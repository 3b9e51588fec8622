import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '../../base/testing/render';
import { holdLoadedImages, imageLoadsPending, releaseLoadedImages, useLoadedImage } from './useLoadedImage';

// Pictures that load when the test says so, each a new one per load.
const loads: FakeImage[] = [];
class FakeImage {
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  src = '';
  constructor() {
    loads.push(this);
  }
}

let shown: unknown = null;
function Node({ src }: { src: string }) {
  shown = useLoadedImage(src);
  return null;
}

beforeEach(() => {
  loads.length = 0;
  vi.stubGlobal('Image', FakeImage);
});

afterEach(() => {
  cleanup();
  releaseLoadedImages();
  vi.unstubAllGlobals();
});

// Shows each source in turn, loading it where the node asks for a load;
// answers the picture shown for each.
function showInTurn(sources: string[]): unknown[] {
  const r = render(<Node src={sources[0]} />);
  const pictures: unknown[] = [];
  for (const [i, src] of sources.entries()) {
    if (i > 0) r.rerender(<Node src={src} />);
    const asked = loads.at(-1);
    if (asked && asked.src === src && asked.onload) act(() => asked.onload!());
    pictures.push(shown);
  }
  return pictures;
}

describe('useLoadedImage', () => {
  it('loads a source again each time it is shown again', () => {
    const [a, b, again] = showInTurn(['a.png', 'b.png', 'a.png']);
    expect(loads.map((l) => l.src)).toEqual(['a.png', 'b.png', 'a.png']);
    expect([a, b, again].every((p) => p !== null)).toBe(true);
    expect(again).not.toBe(a);
  });

  it('while held, shows a source loaded before at once, the same picture, without loading it again', () => {
    holdLoadedImages();
    const [a, b, again, bAgain] = showInTurn(['a.png', 'b.png', 'a.png', 'b.png']);
    expect(loads.map((l) => l.src)).toEqual(['a.png', 'b.png']);
    expect([again, bAgain]).toEqual([a, b]);
    expect(imageLoadsPending()).toBe(false);
    // Let go: the next showing loads it anew.
    releaseLoadedImages();
    showInTurn(['a.png']);
    expect(loads.map((l) => l.src)).toEqual(['a.png', 'b.png', 'a.png']);
  });
});
