// Renders every slide from the live canvas for the video: whole, or as its
// four capture layers. Each slide (or layer) is rendered once; the frames are
// composed from these canvases afterwards.

import type Konva from 'konva';
import type { CaptureLayer } from '../../editor/model';
import { getActiveStage } from '../../editor/stageHolder';
import { useEditorStore } from '../../editor/store';
import { nextFrame, settle } from '../export/exportImages';
import { anyExportBusy, useExportStatus } from '../export/exportStatus';
import { useSettingsStore } from '../../base/i18n/settingsStore';
import { translate } from '../../base/i18n/useTranslation';
import type { ContentBox } from './videoTiming';

export const canvasNotReadyMessage = 'Canvas not ready';

export interface VideoProgress {
  phase: 'capturing' | 'encoding' | 'saving';
  done: number;
  total: number;
}

export type ProgressCallback = (progress: VideoProgress) => void;

export type LayerCapture = Record<CaptureLayer, HTMLCanvasElement>;

export const captureOrder = ['bg', 'device', 'text', 'decor'] as const satisfies readonly CaptureLayer[];

function stage(): Konva.Stage {
  const s = getActiveStage();
  if (!s) throw new Error(canvasNotReadyMessage);
  return s;
}

// Steps through the slides with the selection cleared and the capture flag
// set, so neither handles nor pano dividers are drawn; afterwards, also when
// a step fails, the editor is back on the slide it was on with the whole
// slide drawn.
async function eachSlide<T>(onProgress: ProgressCallback, render: (stage: Konva.Stage) => Promise<T>): Promise<T[]> {
  stage();
  // Every capture drives the canvas through the store; interleaved, each
  // would capture the other's slides. The image exports and publishing see
  // this flag and wait their turn.
  if (anyExportBusy()) throw new Error(translate(useSettingsStore.getState().locale, 'video.exportRunning'));
  useExportStatus.setState({ exportBusy: true });
  const store = useEditorStore.getState();
  const current = store.currentSlideIndex;
  const count = store.slides.length;
  store.setSelectedId(null);
  store.setIsCapturing(true);
  const out: T[] = [];
  try {
    for (let i = 0; i < count; i++) {
      useEditorStore.getState().switchSlide(i);
      await settle(stage());
      out.push(await render(stage()));
      onProgress({ phase: 'capturing', done: i + 1, total: count });
    }
  } finally {
    const s = useEditorStore.getState();
    s.setCaptureLayer(null);
    s.setIsCapturing(false);
    s.switchSlide(current);
    await nextFrame();
    useExportStatus.setState({ exportBusy: false });
  }
  return out;
}

// The whole of every slide at the pixel ratio at which one preset slide
// covers `width` × `height` pixels: the box it fills in the video, so that it
// is drawn there without being scaled.
export function captureSlides(
  width: number,
  height: number,
  onProgress: ProgressCallback,
): Promise<HTMLCanvasElement[]> {
  // A preset slide, not the current canvas: a panoramic current slide must
  // not halve the resolution of every other slide. The larger ratio, because
  // the rendered canvas is cut down to whole pixels, and the box is rounded to
  // even ones and may differ from the slide's aspect by up to 1 %: the other
  // could leave the capture short of the box.
  const { previewWidth, previewHeight } = useEditorStore.getState().preset;
  const pixelRatio = Math.max(width / previewWidth, height / previewHeight);
  return eachSlide(onProgress, async (s) => s.toCanvas({ pixelRatio }));
}

export interface SlideLayers {
  layers: LayerCapture;
  // Where this slide's layers go in the frame, for its own aspect.
  box: ContentBox;
}

// The four layers of every slide, each as high as the box `boxOf` gives the
// slide's own canvas (a panorama is wider than the others).
export function captureLayers(
  boxOf: (stageWidth: number, stageHeight: number) => ContentBox,
  onProgress: ProgressCallback,
): Promise<SlideLayers[]> {
  return eachSlide(onProgress, async (first) => {
    const box = boxOf(first.width(), first.height());
    const pixelRatio = box.ch / first.height();
    const layers: Partial<LayerCapture> = {};
    for (const layer of captureOrder) {
      useEditorStore.getState().setCaptureLayer(layer);
      await settle(stage());
      layers[layer] = stage().toCanvas({ pixelRatio });
    }
    useEditorStore.getState().setCaptureLayer(null);
    return { layers: layers as LayerCapture, box };
  });
}
