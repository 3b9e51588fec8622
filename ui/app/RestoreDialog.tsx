// The offer to restore the last session. It has no close button and ignores
// Escape and clicks beside the box: the user answers with one of the two
// buttons, because until then the automatic save must not start.
// After the shell loaded the page again because its process ended, the offer
// says so; without an offer the same words stand in a notice of their own.
// A session that could not be read is never offered; a notice says where it
// was kept.

import { useEffect } from 'react';
import { useTranslation } from '../base/i18n/useTranslation';
import type { KeptSession } from './autosave';
import type { StoppedExport } from '../output/export/interruptedExport';

// What the reload means for an Export All that ran then: how far its folder got.
function StoppedExportText({ stopped }: { stopped: StoppedExport | null }) {
  const t = useTranslation();
  if (!stopped) return null;
  return (
    <div className="reload-export">
      {t('restore.exportStopped', { written: stopped.written, total: stopped.total, folder: stopped.folder })}
    </div>
  );
}

export interface RestoreDialogProps {
  isOpen: boolean;
  reloaded: boolean;
  // The Export All that the process's end stopped, when one ran.
  stoppedExport?: StoppedExport | null;
  onRestore(): void;
  onDiscard(): void;
}

export function RestoreDialog({ isOpen, reloaded, stoppedExport = null, onRestore, onDiscard }: RestoreDialogProps) {
  const t = useTranslation();
  if (!isOpen) return null;
  return (
    <div className="modal-overlay" style={{ zIndex: 'var(--z-restore)' }}>
      <div className="confirm" role="alertdialog" aria-modal="true" aria-labelledby="restore-title">
        <div className="confirm-title" id="restore-title">
          {t('restore.title')}
        </div>
        {reloaded && (
          <div className="restore-reloaded note-warn" role="status">
            {t('restore.reloaded')}
            <StoppedExportText stopped={stoppedExport} />
          </div>
        )}
        <div className="confirm-body">{t('restore.body')}</div>
        <div className="confirm-actions">
          <button type="button" className="btn btn-secondary" onClick={onDiscard}>
            {t('restore.discard')}
          </button>
          <button type="button" className="btn btn-primary" onClick={onRestore}>
            {t('restore.restore')}
          </button>
        </div>
      </div>
    </div>
  );
}

export interface ReloadNoticeProps {
  isOpen: boolean;
  stoppedExport?: StoppedExport | null;
  onClose(): void;
}

// The frame's notices are put away by the next mouse press anywhere, as the
// top bar's notices are.
function useCloseOnPress(isOpen: boolean, onClose: () => void) {
  useEffect(() => {
    if (!isOpen) return;
    document.addEventListener('mousedown', onClose);
    return () => document.removeEventListener('mousedown', onClose);
  }, [isOpen, onClose]);
}

export function ReloadNotice({ isOpen, stoppedExport = null, onClose }: ReloadNoticeProps) {
  const t = useTranslation();
  useCloseOnPress(isOpen, onClose);
  if (!isOpen) return null;
  return (
    <div className="reload-notice note-warn" role="status">
      {t('restore.reloaded')}
      <StoppedExportText stopped={stoppedExport} />
    </div>
  );
}

export interface KeptSessionNoticeProps {
  kept: KeptSession | null;
  onClose(): void;
}

// Where the session that could not be read is now.
export function KeptSessionNotice({ kept, onClose }: KeptSessionNoticeProps) {
  const t = useTranslation();
  useCloseOnPress(kept !== null, onClose);
  if (!kept) return null;
  return (
    <div className="reload-notice kept-notice note-warn" role="status">
      {t('restore.keptAside', { file: kept.kept })}
    </div>
  );
}
