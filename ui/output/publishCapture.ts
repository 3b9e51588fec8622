// Every slide rendered at the export size for the store uploads.

import { getActiveStage } from '../editor/stageHolder';
import { useEditorStore } from '../editor/store';
import { renderEverySlide } from './slideCaptureStandIn';

// The images show the project's own design and base texts: a variant or
// language being previewed is set aside while they are rendered, since the
// chosen store locale only says where they go.
export async function captureSlidesForPublish(): Promise<string[]> {
  const stage = getActiveStage();
  if (!stage) throw new Error('Canvas not ready');
  const { preset, exportVariant, exportLocale, exportScreenshotUrl } = useEditorStore.getState();
  const pixelRatio = preset.exportWidth / preset.previewWidth;
  const store = useEditorStore.getState();
  store.setExportVariant(null);
  store.setExportView(null, null);
  try {
    const urls = await renderEverySlide(stage, pixelRatio);
    return urls.map((url) => url.slice(url.indexOf(',') + 1));
  } finally {
    useEditorStore.getState().setExportVariant(exportVariant);
    useEditorStore.getState().setExportView(exportLocale, exportScreenshotUrl);
  }
}
