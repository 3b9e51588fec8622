import type Konva from 'konva';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultBackground, type Slide } from '../../editor/model';
import { presets, type Preset } from '../../editor/presets';
import { setActiveStage } from '../../editor/stageHolder';
import { useEditorStore } from '../../editor/store';
import { useExportStatus } from '../export/exportStatus';
import { useSettingsStore } from '../../base/i18n/settingsStore';

// The stage cannot draw under happy-dom: each capture reports the editor state
// it was made in instead of pixels.
const drawn = vi.hoisted(() => ({
  seen: [] as Record<string, unknown>[],
  failAt: null as number | null,
}));
vi.mock('../export/exportImages', async (original) => ({
  ...(await original<typeof import('../export/exportImages')>()),
  captureSize: async (_stage: Konva.Stage, size: Preset, base: Preset, slots: number) => {
    const s = useEditorStore.getState();
    if (drawn.failAt === s.currentSlideIndex) throw new Error('stage lost');
    drawn.seen.push({
      slide: s.currentSlideIndex,
      size: size.id,
      base: base.id,
      slots,
      capturing: s.isCapturing,
      selected: s.selectedId,
      variant: s.exportVariant,
      locale: s.exportLocale,
      busy: useExportStatus.getState().exportBusy,
    });
    return [{ data: new TextEncoder().encode(`PNG${s.currentSlideIndex}`) } as unknown as ImageData];
  },
}));
// The shell's answer: the base64 of the bytes the capture gave.
vi.mock('../../base/api/image', () => ({
  encodePngBase64: async (pixels: ImageData) => btoa(new TextDecoder().decode(pixels.data)),
}));

const { captureSlidesForPublish } = await import('./publishCapture');

const S = () => useEditorStore.getState();
const slide = (id: string, pano?: number): Slide => ({
  id,
  label: id,
  elements: [],
  screenshot: null,
  background: { ...defaultBackground },
  ...(pano ? { pano } : {}),
});
const stage = { find: () => [] } as unknown as Konva.Stage;

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  useExportStatus.setState(useExportStatus.getInitialState(), true);
  drawn.seen = [];
  drawn.failAt = null;
  const android = presets.find((p) => p.id === 'android-phone')!;
  S().hydrate({ preset: android, slides: [slide('a'), slide('b', 2), slide('c')], currentSlideIndex: 1 });
  S().setSelectedId('x');
  const variant = { id: 'v', name: 'B' };
  S().setVariants([variant]);
  S().setExportVariant(variant);
  S().setExportView('de', null);
});
afterEach(() => {
  setActiveStage(null);
  useSettingsStore.setState({ locale: 'en' });
});

describe('capturing the slides for the stores', () => {
  it('fails without a mounted canvas', async () => {
    await expect(captureSlidesForPublish()).rejects.toThrow('Canvas not ready');
  });

  it('renders every slide whole at the export size without selection, variant or language, and puts the editor back', async () => {
    setActiveStage(stage);
    expect(await captureSlidesForPublish()).toEqual(['PNG0', 'PNG1', 'PNG2'].map((text) => btoa(text)));
    const shown = {
      size: 'android-phone',
      base: 'android-phone',
      slots: 1,
      capturing: true,
      selected: null,
      variant: null,
      locale: null,
      busy: true,
    };
    expect(drawn.seen).toEqual([0, 1, 2].map((i) => ({ slide: i, ...shown })));
    expect(S()).toMatchObject({
      currentSlideIndex: 1,
      pano: 2,
      isCapturing: false,
      selectedId: null,
      exportLocale: 'de',
    });
    expect(S().exportVariant).toMatchObject({ name: 'B' });
    expect(useExportStatus.getState().exportBusy).toBe(false);
  });

  it('puts the editor back when a slide cannot be drawn', async () => {
    setActiveStage(stage);
    drawn.failAt = 2;
    await expect(captureSlidesForPublish()).rejects.toThrow('stage lost');
    expect(S()).toMatchObject({ currentSlideIndex: 1, isCapturing: false, exportLocale: 'de' });
    expect(useExportStatus.getState().exportBusy).toBe(false);
  });

  it.each([
    ['en', 'An export is running; publish when it has finished'],
    ['pt', 'Uma exportação está em andamento; publique quando ela terminar'],
    ['es', 'Hay una exportación en curso; publica cuando haya terminado'],
  ])('does not start while an image export drives the canvas, and says so in %s', async (locale, text) => {
    useSettingsStore.setState({ locale });
    setActiveStage(stage);
    useExportStatus.setState({ exportAllBusy: true });
    await expect(captureSlidesForPublish()).rejects.toThrow(text);
    expect(drawn.seen).toEqual([]);
    expect(S().currentSlideIndex).toBe(1);
  });
});
