// Everything the frame mounts or calls that belongs to other parts of the
// program, in one place, so the frame itself (and its tests) name only these.

import { discardAutosave, hasContent, readAutosave, startAutosave } from './autosave';
export { useAutosaveTrouble } from './autosave';
export { AutosaveNotice } from './AutosaveNotice';
import { reloadedAfterProcessEnd } from './pageReload';
import { takeStoppedExport, type StoppedExport } from '../output/export/interruptedExport';
import type { StartupServices } from './startup';
import { useUpdateStore } from './updates/updateStore';

export { CanvasArea } from '../editor/canvas/CanvasArea';
export { CanvasStage } from '../editor/canvas/CanvasStage';
export { KeptSessionNotice, ReloadNotice, RestoreDialog } from './RestoreDialog';
export { TopBar } from './TopBar';

export interface DialogProps {
  isOpen: boolean;
  onClose(): void;
}

export interface SettingsDialogProps extends DialogProps {
  onOpenCredentials(): void;
}

export interface RestoreDialogProps {
  isOpen: boolean;
  reloaded: boolean;
  stoppedExport?: StoppedExport | null;
  onRestore(): void;
  onDiscard(): void;
}

export { LibrarySidebar } from '../library/LibrarySidebar';
export { SaveTemplateButton } from '../library/SaveTemplateButton';
export { LocalesDialog } from '../translation/LocalesDialog';
export { TemplatesDialog } from '../library/TemplatesDialog';
export { SettingsDialog } from './settings/SettingsDialog';
export { CredentialsDialog } from '../output/publish/CredentialsDialog';
export { VideoDialog } from '../output/video/VideoDialog';
export { PublishDialog } from '../output/publish/PublishDialog';
export { UpdateBanner } from './updates/UpdateBanner';

export const startupServices: StartupServices & { takeStoppedExport(): StoppedExport | null } = {
  checkForUpdateSilently: () => useUpdateStore.getState().checkForUpdate({ manual: false }),
  readAutosave,
  hasContent,
  startAutosave,
  discardAutosave,
  reloadedAfterProcessEnd,
  takeStoppedExport,
};
