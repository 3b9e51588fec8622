// Interface language, publishing credentials, updates and diagnostics.
import { useEffect, useState } from 'react';
import type { SettingsDialogProps } from '../frameParts';
import { uiLanguages } from '../../base/i18n/uiLanguages';
import { useSettingsStore } from '../../base/i18n/settingsStore';
import { useTranslation } from '../../base/i18n/useTranslation';
import { isDesktop } from '../../base/native';
import { Icon } from '../../base/primitives/Icon';
import { MarkedText } from '../../base/primitives/MarkedText';
import { Modal } from '../../base/primitives/Modal';
import { copyDiagnostics } from '../../editor/diagnostics';
import { useUpdateStore } from '../updates/updateStore';
import './settings.css';

async function appVersion(): Promise<string> {
  if (!isDesktop) throw new Error('the desktop shell is not present');
  const { getVersion } = await import('../../base/api/path');
  return getVersion();
}

function UpdateSection() {
  const t = useTranslation();
  const status = useUpdateStore((s) => s.status);
  const version = useUpdateStore((s) => s.version);
  const progress = useUpdateStore((s) => s.progress);
  const { checkForUpdate, install, restart } = useUpdateStore.getState();

  if (status === 'available' || status === 'downloading' || status === 'ready') {
    return (
      <div className="settings-update-row">
        <span className="settings-update-text">
          {status === 'available' && t('update.available', { version: version ?? '' })}
          {status === 'downloading' && t('update.downloading', { pct: Math.round(100 * progress) })}
          {status === 'ready' && t('update.ready')}
        </span>
        {status === 'available' && (
          <button type="button" className="btn btn-primary" onClick={() => void install()}>
            {t('update.updateNow')}
          </button>
        )}
        {status === 'ready' && (
          <button type="button" className="btn btn-primary" onClick={() => void restart()}>
            {t('update.restart')}
          </button>
        )}
      </div>
    );
  }
  const checking = status === 'checking';
  return (
    <button
      type="button"
      className="btn btn-secondary settings-wide"
      disabled={checking}
      onClick={() => void checkForUpdate({ manual: true })}
    >
      <Icon name="refresh" size={14} />
      {checking ? t('settings.checking') : t('settings.checkUpdates')}
    </button>
  );
}

function StatusLine({ appVersion }: { appVersion: string }) {
  const t = useTranslation();
  const status = useUpdateStore((s) => s.status);
  const upToDate = status === 'upToDate';
  let text = '';
  if (upToDate) text = t('settings.upToDate');
  else if (status === 'error') text = t('settings.updateError');
  else if (appVersion) text = t('settings.version', { version: appVersion });
  const className = `settings-status${status === 'error' ? ' settings-status-error' : ''}${upToDate ? ' with-icon' : ''}`;
  return (
    <div className={className}>
      <MarkedText text={text} size={12} />
    </div>
  );
}

export function SettingsDialog({ isOpen, onClose, onOpenCredentials }: SettingsDialogProps) {
  const t = useTranslation();
  const locale = useSettingsStore((s) => s.locale);
  const setLocale = useSettingsStore((s) => s.setLocale);
  const [version, setVersion] = useState('');
  const [copied, setCopied] = useState(false);

  useEffect(() => {
    if (!isOpen) return;
    setCopied(false);
    let live = true;
    appVersion().then(
      (text) => live && setVersion(text),
      () => live && setVersion(''),
    );
    return () => {
      live = false;
    };
  }, [isOpen]);

  const copy = async () => {
    try {
      await copyDiagnostics();
      setCopied(true);
    } catch {
      // A refused clipboard leaves the button as it was.
    }
  };

  return (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      width={360}
      title={
        <span className="settings-title">
          <Icon name="gear" size={17} />
          {t('settings.title')}
        </span>
      }
    >
      <div className="field-label">{t('settings.language')}</div>
      <div className="seg">
        {uiLanguages.map((language) => (
          <button
            key={language.code}
            type="button"
            className={`seg-btn${language.code === locale ? ' active' : ''}`}
            aria-pressed={language.code === locale}
            onClick={() => setLocale(language.code)}
          >
            {language.native}
          </button>
        ))}
      </div>

      <div className="field-label settings-section">{t('settings.publishing')}</div>
      <button type="button" className="btn btn-secondary settings-wide" onClick={onOpenCredentials}>
        <Icon name="key" size={14} />
        {t('cred.title')}
      </button>

      <div className="field-label settings-section">{t('settings.updates')}</div>
      <UpdateSection />
      <StatusLine appVersion={version} />

      <div className="field-label settings-section">{t('settings.support')}</div>
      <button type="button" className="btn btn-secondary settings-wide" onClick={() => void copy()}>
        <Icon name="copy" size={14} />
        <MarkedText text={copied ? t('settings.copied') : t('settings.copyDiagnostics')} size={14} />
      </button>
    </Modal>
  );
}
