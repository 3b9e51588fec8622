// The offer to restore the last session. It has no close button and ignores
// Escape and clicks beside the box: the user answers with one of the two
// buttons, because until then the automatic save must not start.

import { useTranslation } from '../base/i18n/useTranslation';

export interface RestoreDialogProps {
  isOpen: boolean;
  onRestore(): void;
  onDiscard(): void;
}

export function RestoreDialog({ isOpen, onRestore, onDiscard }: RestoreDialogProps) {
  const t = useTranslation();
  if (!isOpen) return null;
  return (
    <div className="modal-overlay" style={{ zIndex: 'var(--z-restore)' }}>
      <div className="confirm" role="alertdialog" aria-modal="true" aria-labelledby="restore-title">
        <div className="confirm-title" id="restore-title">
          {t('restore.title')}
        </div>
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
