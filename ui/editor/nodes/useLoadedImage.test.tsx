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

// The decoded pixels of a picture, as the web view makes them.
const closed: string[] = [];
class FakeBitmap {
  constructor(readonly decodedFrom: string) {}
  close() {
    closed.push(this.decodedFrom);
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
  closed.length = 0;
  vi.stubGlobal('createImageBitmap', async (image: FakeImage) => new FakeBitmap(image.src));
});

afterEach(() => {
  cleanup();
  releaseLoadedImages();
  vi.unstubAllGlobals();
});

// Shows each source in turn, loading it where the node asks for a load;
// answers the picture shown for each.
async function showInTurn(sources: string[]): Promise<unknown[]> {
  const r = render(<Node src={sources[0]} />);
  const pictures: unknown[] = [];
  for (const [i, src] of sources.entries()) {
    if (i > 0) r.rerender(<Node src={src} />);
    const asked = loads.at(-1);
    if (asked && asked.src === src && asked.onload) await act(async () => asked.onload!());
    pictures.push(shown);
  }
  r.unmount();
  return pictures;
}

const drawing = 'data:image/svg+xml;utf8,<svg xmlns="http://www.w3.org/2000/svg"/>';

describe('useLoadedImage', () => {
  it('loads a source again each time it is shown again', async () => {
    const [a, b, again] = await showInTurn(['a.png', 'b.png', 'a.png']);
    expect(loads.map((l) => l.src)).toEqual(['a.png', 'b.png', 'a.png']);
    expect([a, b, again]).toEqual([loads[0], loads[1], loads[2]]);
  });

  it('while held, shows a source loaded before at once, decoded, without loading it again', async () => {
    holdLoadedImages();
    const [a, b, svg, again, bAgain, svgAgain] = await showInTurn([
      'a.png',
      'b.png',
      drawing,
      'a.png',
      'b.png',
      drawing,
    ]);
    expect(loads.map((l) => l.src)).toEqual(['a.png', 'b.png', drawing]);
    expect([a, b]).toEqual([{ decodedFrom: 'a.png' }, { decodedFrom: 'b.png' }]);
    // A drawing stays the image, to be drawn sharp at any size.
    expect(svg).toBe(loads[2]);
    expect([again, bAgain, svgAgain]).toEqual([a, b, svg]);
    expect(imageLoadsPending()).toBe(false);
    // Let go: the next showing loads it anew.
    releaseLoadedImages();
    expect(await showInTurn(['a.png'])).toEqual([loads[3]]);
    expect(loads.map((l) => l.src)).toEqual(['a.png', 'b.png', drawing, 'a.png']);
  });

  it('closes decoded pixels once they are neither kept nor shown, and never those a node shows', async () => {
    holdLoadedImages();
    const r = render(<Node src="a.png" />);
    await act(async () => loads.at(-1)!.onload!());
    r.rerender(<Node src="b.png" />);
    await act(async () => loads.at(-1)!.onload!());
    expect(shown).toEqual({ decodedFrom: 'b.png' });
    // a.png is no longer shown but still kept for the next showing.
    expect(closed).toEqual([]);
    releaseLoadedImages();
    expect(closed).toEqual(['a.png']);
    // b.png is shown until the node shows something else.
    r.rerender(<Node src="c.png" />);
    expect(closed).toEqual(['a.png', 'b.png']);
    await act(async () => loads.at(-1)!.onload!());
    expect(shown).toBe(loads.at(-1));
    r.unmount();
    expect(closed).toEqual(['a.png', 'b.png']);
  });
});
