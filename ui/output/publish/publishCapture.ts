// Every slide rendered at the export size for the store uploads, through the
// export's own capture sequence. The shell encodes them, as it does Export
// All's files, and answers the base64 text the upload commands take.

import { getActiveStage } from '../../editor/stageHolder';
import { useEditorStore } from '../../editor/store';
import { encodePngBase64 } from '../../base/api/image';
import { captureSize, renderAllExports } from '../export/exportImages';
import { anyExportBusy, useExportStatus } from '../export/exportStatus';
import { useSettingsStore } from '../../base/i18n/settingsStore';
import { translate } from '../../base/i18n/useTranslation';

// The images show the project's own design and base texts, one whole image
// per slide (a panorama is not cut into slots): the chosen store locale only
// says where they go. A variant or language being previewed is put back
// afterwards.
export async function captureSlidesForPublish(): Promise<string[]> {
  const stage = getActiveStage();
  if (!stage) throw new Error('Canvas not ready');
  // Both drive the canvas through the store; interleaved, each would capture
  // the other's slides.
  if (anyExportBusy()) throw new Error(translate(useSettingsStore.getState().locale, 'publish.exportRunning'));
  const { preset, slides, currentSlideIndex, exportVariant, exportLocale, exportScreenshotUrl } =
    useEditorStore.getState();
  const images: string[] = [];
  useExportStatus.setState({ exportBusy: true });
  try {
    await renderAllExports(
      {
        encode: (_name, pixels) => encodePngBase64(pixels),
        write: async (_name, png) => {
          images.push(png);
        },
      },
      {
        stage,
        base: preset,
        sizes: [preset],
        slideCount: slides.length,
        startIndex: currentSlideIndex,
        locales: [],
        variants: [],
        inOrder: true,
      },
      (s, size, base) => captureSize(s, size, base, 1),
    );
  } finally {
    useExportStatus.setState({ exportBusy: false });
    const store = useEditorStore.getState();
    store.setExportVariant(exportVariant);
    store.setExportView(exportLocale, exportScreenshotUrl);
  }
  return images;
}
