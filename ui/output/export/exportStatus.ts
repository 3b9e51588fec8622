// Whether an image export runs and how far Export All has come. Kept outside
// the top bar so that every way of starting an export (buttons, shortcuts)
// sees the same flags, and a second start while one runs is dropped.

import { create } from 'zustand';
import { setOutputRunning } from '../../editor/outputRun';

export interface ExportProgress {
  done: number;
  total: number;
}

export interface ExportStatus {
  exportBusy: boolean;
  exportAllBusy: boolean;
  progress: ExportProgress | null;
  // The text of the last failed export, project save or open, until the
  // user dismisses it.
  error: string | null;
  // How many images the last Export All wrote without their language's
  // screenshot, until the user dismisses it.
  lackingScreenshot: number;
}

export const useExportStatus = create<ExportStatus>()(() => ({
  exportBusy: false,
  exportAllBusy: false,
  progress: null,
  error: null,
  lackingScreenshot: 0,
}));

// Every capture holds one of the two flags for as long as it draws, so the
// editor learns from them when the document must stay as it is.
useExportStatus.subscribe((s) => setOutputRunning(s.exportBusy || s.exportAllBusy));

export const anyExportBusy = () => {
  const s = useExportStatus.getState();
  return s.exportBusy || s.exportAllBusy;
};
