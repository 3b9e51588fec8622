// What Export All leaves decoded: the pictures it keeps for a slide's
// variants must be let go once the slide is drawn, and once the export ends,
// whether it ends well or fails.
import type Konva from 'konva';
import type { ReactNode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Variant } from '../../editor/model';
import { presets } from '../../editor/presets';
import { useEditorStore } from '../../editor/store';
import { slide } from '../../editor/testing/projectFixtures';
import { useLoadedImage } from '../../editor/nodes/useLoadedImage';
import { renderAllExports, type ExportPlan, type SizeCapture } from './exportImages';

vi.mock('../../base/assetRefs', () => ({ resolveAssetRef: async (reference: string) => reference }));

// The pictures load on their own, as in the page, one after another.
class FakeImage {
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  #src = '';
  get src() {
    return this.#src;
  }
  set src(value: string) {
    this.#src = value;
    setTimeout(() => this.onload?.(), 0);
  }
}

// Decoded pixels, which the export closes once it lets them go.
class FakeBitmap {
  constructor(readonly decodedFrom: string) {}
  close() {}
}

const S = () => useEditorStore.getState();
const shotOf = (n: number) => `asset://slide-${n}-de.png`;

// The pictures render when the page gets to them, not inside act().
let roots: Root[] = [];
function mount(node: ReactNode) {
  const root = createRoot(document.createElement('div'));
  roots.push(root);
  flushSync(() => root.render(node));
  return root;
}

// The canvas's screenshot: the language's one while the export shows it.
function Screenshot() {
  useLoadedImage(useEditorStore((s) => s.exportScreenshotUrl));
  return null;
}

// Whether a node given the source now would show it at once, from what is
// kept decoded, rather than loading it.
function isKept(src: string): boolean {
  let first: unknown;
  function Probe() {
    const shown = useLoadedImage(src);
    if (first === undefined) first = shown;
    return null;
  }
  mount(<Probe />).unmount();
  return first !== null;
}

beforeEach(() => {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = false;
  vi.stubGlobal('Image', FakeImage);
  vi.stubGlobal('createImageBitmap', async (image: FakeImage) => new FakeBitmap(image.src));
  const variant: Variant = { id: 'B', name: 'B' };
  S().hydrate({
    preset: presets[0],
    slides: [1, 2, 3].map((n) => slide(`s${n}`, [], { screenshotLocalized: { de: shotOf(n) } })),
    currentSlideIndex: 0,
    projectLocales: ['de'],
    variants: [variant],
  });
  mount(<Screenshot />);
});

afterEach(() => {
  for (const root of roots) root.unmount();
  roots = [];
  vi.unstubAllGlobals();
});

const plan = (): ExportPlan => ({
  stage: { find: () => [] } as unknown as Konva.Stage,
  base: presets[0],
  sizes: [presets[0]],
  slideCount: 3,
  startIndex: 0,
  locales: ['de'],
  variants: S().variants,
  inOrder: true,
});

const output = { encode: async () => new Uint8Array(), write: async () => {} };
const image = { data: new Uint8ClampedArray(4) } as unknown as ImageData;

describe('Export All', () => {
  it('keeps a slide’s pictures for its variants only, and nothing once it has ended', async () => {
    const seen: string[] = [];
    const capture: SizeCapture = async () => {
      const i = S().currentSlideIndex;
      const view = `${i + 1} ${S().exportVariant?.name ?? 'A'} ${S().exportLocale ?? '-'}`;
      // The variant shows the language's screenshot the project showed.
      if (S().exportVariant && S().exportLocale) expect(isKept(shotOf(i + 1)), view).toBe(true);
      for (let n = 1; n <= i; n++) expect(isKept(shotOf(n)), `${view}: slide ${n}'s`).toBe(false);
      seen.push(view);
      return [image];
    };
    await renderAllExports(output, plan(), capture);
    expect(seen).toHaveLength(12);
    for (const n of [1, 2, 3]) expect(isKept(shotOf(n)), `slide ${n}'s`).toBe(false);
  });

  it('keeps nothing once it has failed', async () => {
    const capture: SizeCapture = async () => {
      if (S().exportVariant && S().exportLocale) {
        expect(isKept(shotOf(1))).toBe(true);
        throw new Error('the disk is full');
      }
      return [image];
    };
    await expect(renderAllExports(output, plan(), capture)).rejects.toThrow('the disk is full');
    expect(isKept(shotOf(1))).toBe(false);
  });
});
