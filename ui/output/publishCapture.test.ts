import type Konva from 'konva';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { defaultBackground, type Slide } from '../editor/model';
import { presets } from '../editor/presets';
import { setActiveStage } from '../editor/stageHolder';
import { useEditorStore } from '../editor/store';
import { captureSlidesForPublish } from './publishCapture';

const S = () => useEditorStore.getState();
const slide = (id: string, pano?: number): Slide => ({
  id,
  label: id,
  elements: [],
  screenshot: null,
  background: { ...defaultBackground },
  ...(pano ? { pano } : {}),
});

// What the stage was asked to draw, and in which editor state.
let seen: { slide: number; ratio: number; capturing: boolean; selected: string | null; variant: unknown; locale: unknown }[];
let failAt: number | null;
const stage = {
  toDataURL({ pixelRatio }: { pixelRatio: number }) {
    const s = S();
    if (failAt === s.currentSlideIndex) throw new Error('stage lost');
    seen.push({
      slide: s.currentSlideIndex,
      ratio: pixelRatio,
      capturing: s.isCapturing,
      selected: s.selectedId,
      variant: s.exportVariant,
      locale: s.exportLocale,
    });
    return `data:image/png;base64,PNG${s.currentSlideIndex}`;
  },
} as unknown as Konva.Stage;

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  seen = [];
  failAt = null;
  const android = presets.find((p) => p.id === 'android-phone')!;
  S().hydrate({ preset: android, slides: [slide('a'), slide('b', 2), slide('c')], currentSlideIndex: 1 });
  S().setSelectedId('x');
  const variant = { id: 'v', name: 'B' };
  S().setVariants([variant]);
  S().setExportVariant(variant);
  S().setExportView('de', null);
});
afterEach(() => setActiveStage(null));

describe('capturing the slides for the stores', () => {
  it('fails without a mounted canvas', async () => {
    await expect(captureSlidesForPublish()).rejects.toThrow('Canvas not ready');
  });

  it('renders every slide at the export ratio without selection, variant or language, and puts the editor back', async () => {
    setActiveStage(stage);
    const ratio = S().preset.exportWidth / S().preset.previewWidth;
    expect(await captureSlidesForPublish()).toEqual(['PNG0', 'PNG1', 'PNG2']);
    expect(seen).toEqual([0, 1, 2].map((i) => ({ slide: i, ratio, capturing: true, selected: null, variant: null, locale: null })));
    expect(S().currentSlideIndex).toBe(1);
    expect(S().pano).toBe(2);
    expect(S().isCapturing).toBe(false);
    expect(S().selectedId).toBeNull();
    expect(S().exportVariant).toMatchObject({ name: 'B' });
    expect(S().exportLocale).toBe('de');
  });

  it('puts the editor back when a slide cannot be drawn', async () => {
    setActiveStage(stage);
    failAt = 2;
    await expect(captureSlidesForPublish()).rejects.toThrow('stage lost');
    expect(S().isCapturing).toBe(false);
    expect(S().currentSlideIndex).toBe(1);
    expect(S().exportLocale).toBe('de');
  });
});
