// A found update, offered in the window's lower right corner until it is
// installed or put off with Later.
import { useTranslation } from '../../base/i18n/useTranslation';
import { useUpdateStore } from './updateStore';
import './updates.css';

export function UpdateBanner() {
  const t = useTranslation();
  const status = useUpdateStore((s) => s.status);
  const version = useUpdateStore((s) => s.version);
  const progress = useUpdateStore((s) => s.progress);
  const dismissed = useUpdateStore((s) => s.dismissed);

  if (dismissed || (status !== 'available' && status !== 'downloading' && status !== 'ready')) return null;
  const pct = Math.round(100 * progress);
  const { dismiss, install, restart } = useUpdateStore.getState();

  return (
    <div className="update-banner" role="status">
      {status === 'available' && (
        <>
          <div className="update-banner-text update-banner-title">
            {t('update.available', { version: version ?? '' })}
          </div>
          <div className="update-banner-actions">
            <button type="button" className="btn btn-secondary" onClick={dismiss}>
              {t('update.later')}
            </button>
            <button type="button" className="btn btn-primary" onClick={() => void install()}>
              {t('update.updateNow')}
            </button>
          </div>
        </>
      )}
      {status === 'downloading' && (
        <>
          <div className="update-banner-text">{t('update.downloading', { pct })}</div>
          <div className="update-banner-track">
            <div className="update-banner-fill" style={{ width: `${pct}%` }} />
          </div>
        </>
      )}
      {status === 'ready' && (
        <>
          <div className="update-banner-text update-banner-title">{t('update.ready')}</div>
          <div className="update-banner-actions">
            <button type="button" className="btn btn-primary" onClick={() => void restart()}>
              {t('update.restart')}
            </button>
          </div>
        </>
      )}
    </div>
  );
}
