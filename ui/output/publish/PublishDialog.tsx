// Uploads every slide to App Store Connect (one screenshot per call) or to
// Google Play (one edit with all images). The native commands read the keys
// themselves; the dialog only picks the app, listing and image kind.

import { useEffect, useRef, useState, type ReactNode } from 'react';
import { invokeCommand } from '../../base/native';
import { useTranslation } from '../../base/i18n/useTranslation';
import { Icon } from '../../base/primitives/Icon';
import { MarkedText } from '../../base/primitives/MarkedText';
import { Modal } from '../../base/primitives/Modal';
import { errorText } from '../../base/errorText';
import { ChoiceField, plainOptions, TextField } from './dialogFields';
import { captureSlidesForPublish } from './publishCapture';
import './publishing.css';

export const ascDisplayTypes = [
  'APP_IPHONE_67',
  'APP_IPHONE_65',
  'APP_IPHONE_61',
  'APP_IPHONE_58',
  'APP_IPAD_PRO_3GEN_129',
  'APP_IPAD_PRO_129',
] as const;

export const playImageTypes = ['phoneScreenshots', 'sevenInchScreenshots', 'tenInchScreenshots'] as const;

export interface PublishDialogProps {
  isOpen: boolean;
  onClose(): void;
}

interface AscApp {
  id: string;
  name: string;
  bundle_id: string;
}

export interface AppEntry {
  id: string;
  name: string;
  bundleId: string;
}

export function ascUploadScreenshot(
  appId: string,
  locale: string,
  displayType: string,
  fileName: string,
  data: string,
): Promise<null> {
  return invokeCommand('asc_upload_screenshot', { appId, locale, displayType, fileName, data });
}

type Tab = 'ios' | 'android';

export function PublishDialog({ isOpen, onClose }: PublishDialogProps) {
  const t = useTranslation();
  const [tab, setTab] = useState<Tab>('ios');
  const [apps, setApps] = useState<AppEntry[]>([]);
  const [appId, setAppId] = useState('');
  const [locale, setLocale] = useState('en-US');
  const [displayType, setDisplayType] = useState<string>(ascDisplayTypes[0]);
  const [identity, setIdentity] = useState<string | null>(null);
  const [packageName, setPackageName] = useState('');
  const [language, setLanguage] = useState('en-US');
  const [imageType, setImageType] = useState<string>(playImageTypes[0]);
  const [busy, setBusy] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  // The tab whose step the busy, success and error texts report on: each tab
  // shows only its own.
  const [reportedTab, setReportedTab] = useState<Tab>('ios');
  // Held from the first moment of a step, before its first busy text: the
  // slide capture switches the editor through every slide, and a second
  // capture or upload started meanwhile would interleave with it.
  const running = useRef(false);
  const [isRunning, setIsRunning] = useState(false);

  useEffect(() => {
    if (!isOpen || running.current) return;
    setSuccess(null);
    setError(null);
    setBusy(null);
  }, [isOpen]);

  const runBusy = async (step: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setIsRunning(true);
    setReportedTab(tab);
    setError(null);
    setSuccess(null);
    try {
      await step();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(null);
      running.current = false;
      setIsRunning(false);
    }
  };

  const connect = () =>
    runBusy(async () => {
      // A failed connect must not leave the apps of an earlier one on show.
      setApps([]);
      setAppId('');
      setBusy(t('publish.connecting'));
      const listed = await invokeCommand<AscApp[]>('asc_list_apps');
      const entries = listed.map((a) => ({ id: a.id, name: a.name, bundleId: a.bundle_id }));
      setApps(entries);
      if (entries.length > 0) setAppId(entries[0].id);
      setSuccess(t('publish.connected', { n: entries.length }));
    });

  const publishToAppStore = () =>
    runBusy(async () => {
      if (appId === '') {
        setError(t('publish.pickApp'));
        return;
      }
      const images = await captureSlidesForPublish();
      for (let n = 1; n <= images.length; n++) {
        setBusy(`iOS ${n}/${images.length}`);
        try {
          await ascUploadScreenshot(appId, locale, displayType, `slide-${n}.png`, images[n - 1]);
        } catch (e) {
          // Those already up stay in the set: the user must know before trying again.
          if (n === 1) throw e;
          throw new Error(t('publish.partlyUploaded', { done: n - 1, total: images.length, error: errorText(e) }), {
            cause: e,
          });
        }
      }
      setSuccess(t('publish.done', { n: images.length }));
    });

  const validate = () =>
    runBusy(async () => {
      setIdentity(null);
      setBusy(t('publish.connecting'));
      setIdentity(await invokeCommand<string>('play_validate'));
      setSuccess(t('publish.validated'));
    });

  const publishToPlay = () =>
    runBusy(async () => {
      const pkg = packageName.trim();
      if (pkg === '') {
        setError(t('publish.pkgRequired'));
        return;
      }
      const images = await captureSlidesForPublish();
      setBusy(`Android ${images.length}`);
      await invokeCommand('play_upload_screenshots', { packageName: pkg, language, imageType, images });
      setSuccess(t('publish.done', { n: images.length }));
    });

  return (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      width={460}
      zIndex={1100}
      locked={isRunning}
      title={
        <>
          <Icon name="uploadCloud" size={17} />
          {t('publish.title')}
          <span className="beta-tag publish-beta">{t('common.beta')}</span>
        </>
      }
    >
      <div className="publish-dialog" data-store={tab}>
        <div className="tabs" role="tablist">
          <button
            type="button"
            role="tab"
            aria-selected={tab === 'ios'}
            className={tab === 'ios' ? 'tab active' : 'tab'}
            data-tab="ios"
            disabled={isRunning}
            onClick={() => setTab('ios')}
          >
            App Store Connect
          </button>
          <button
            type="button"
            role="tab"
            aria-selected={tab === 'android'}
            className={tab === 'android' ? 'tab active' : 'tab'}
            data-tab="android"
            disabled={isRunning}
            onClick={() => setTab('android')}
          >
            Google Play
          </button>
        </div>
        <p className="note-warn with-icon">
          <MarkedText text={'⚠ ' + t('publish.draftNote') + ' ' + t('publish.betaNote')} size={12} />
        </p>

        {tab === 'ios' ? (
          <StoreTab
            action="connect"
            actionLabel={t('publish.connect')}
            status={apps.length > 0 ? apps.length + ' apps' : null}
            disabled={isRunning}
            onAction={connect}
            onPublish={publishToAppStore}
            publishLabel={t('publish.publish')}
          >
            {apps.length > 0 && (
              <ChoiceField
                id="publish-app"
                label={t('publish.app')}
                value={appId}
                onChange={setAppId}
                options={apps.map((a) => ({ value: a.id, text: `${a.name} (${a.bundleId})` }))}
              />
            )}
            <TextField
              id="publish-locale"
              label={t('publish.locale')}
              placeholder="en-US"
              value={locale}
              onChange={setLocale}
            />
            <ChoiceField
              id="publish-display-type"
              label={t('publish.displayType')}
              value={displayType}
              onChange={setDisplayType}
              options={plainOptions(ascDisplayTypes)}
            />
          </StoreTab>
        ) : (
          <StoreTab
            action="validate"
            actionLabel={t('publish.validate')}
            status={identity}
            disabled={isRunning}
            onAction={validate}
            onPublish={publishToPlay}
            publishLabel={t('publish.publish')}
          >
            <TextField
              id="publish-package"
              label={t('publish.packageName')}
              placeholder="com.example.app"
              value={packageName}
              onChange={setPackageName}
            />
            <TextField
              id="publish-language"
              label={t('publish.language')}
              placeholder="en-US"
              value={language}
              onChange={setLanguage}
            />
            <ChoiceField
              id="publish-image-type"
              label={t('publish.imageType')}
              value={imageType}
              onChange={setImageType}
              options={plainOptions(playImageTypes)}
            />
          </StoreTab>
        )}

        {reportedTab === tab && (
          <>
            {busy !== null && <p className="msg-busy">{busy + '…'}</p>}
            {success !== null && <p className="msg-ok">{success}</p>}
            {error !== null && <p className="msg-err">{error}</p>}
          </>
        )}
      </div>
    </Modal>
  );
}

interface StoreTabProps {
  action: string;
  actionLabel: string;
  // Beside the action button: the app count or the validated identity.
  status: string | null;
  disabled: boolean;
  onAction(): void;
  onPublish(): void;
  publishLabel: string;
  children: ReactNode;
}

function StoreTab({
  action,
  actionLabel,
  status,
  disabled,
  onAction,
  onPublish,
  publishLabel,
  children,
}: StoreTabProps) {
  return (
    <>
      <div className="publish-row">
        <button type="button" className="btn btn-secondary" data-action={action} disabled={disabled} onClick={onAction}>
          {actionLabel}
        </button>
        {status !== null && <span className="status-ok publish-status">{status}</span>}
      </div>
      {children}
      <div className="modal-footer">
        <button type="button" className="btn btn-primary" data-action="publish" disabled={disabled} onClick={onPublish}>
          {publishLabel}
        </button>
      </div>
    </>
  );
}
