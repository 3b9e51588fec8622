// Stores, replaces and removes the two publishing keys in the OS keychain.
// A stored key is never read back: the dialog only learns whether one exists.

import { useCallback, useEffect, useRef, useState, type ChangeEvent } from 'react';
import { useTranslation } from '../../base/i18n/useTranslation';
import { Icon } from '../../base/primitives/Icon';
import { MarkedText } from '../../base/primitives/MarkedText';
import { Modal } from '../../base/primitives/Modal';
import { ascCredentialText, playCredentialText } from './credentialForms';
import { clearCredential, hasCredential, saveCredential } from '../../base/credentials';
import { errorText } from '../../base/errorText';
import { TextAreaField, TextField } from './dialogFields';
import './publishing.css';

export interface CredentialsDialogProps {
  isOpen: boolean;
  onClose(): void;
}

type Message = { text: string; failed: boolean } | null;

// Whether a key is stored: null until its check has answered, and after a
// check that failed, so that a key that could not be checked never reads as
// not configured.
interface Flags {
  asc: boolean | null;
  play: boolean | null;
}

const kinds = ['asc', 'play'] as const;

export function CredentialsDialog({ isOpen, onClose }: CredentialsDialogProps) {
  const t = useTranslation();
  const [flags, setFlags] = useState<Flags>({ asc: null, play: null });
  const [issuerId, setIssuerId] = useState('');
  const [keyId, setKeyId] = useState('');
  const [p8, setP8] = useState('');
  const [serviceAccount, setServiceAccount] = useState('');
  // What the last save or removal came to, and beside it why the check of
  // the keys that followed could not tell whether one is stored: a refused
  // check of one key must not read as a failure of what was done to another.
  const [message, setMessage] = useState<Message>(null);
  const [checkFailure, setCheckFailure] = useState<string | null>(null);
  // Only the latest check speaks: one started on opening may answer after
  // the one that followed a save.
  const checks = useRef(0);

  // Each check sets its own flag as it answers; the first failure is shown
  // once both have answered.
  const refresh = useCallback(async () => {
    const check = ++checks.current;
    let failure: string | null = null;
    for (const kind of kinds) {
      let stored: boolean | null = null;
      try {
        stored = await hasCredential(kind);
      } catch (e) {
        failure ??= errorText(e);
      }
      if (check === checks.current) setFlags((f) => ({ ...f, [kind]: stored }));
    }
    if (check === checks.current) setCheckFailure(failure);
  }, []);

  // Typed secrets are dropped on closing as well as on opening, so none stays
  // in the page longer than the dialog is shown.
  useEffect(() => {
    setIssuerId('');
    setKeyId('');
    setP8('');
    setServiceAccount('');
    setMessage(null);
    setCheckFailure(null);
    // A check still under way when the dialog closes has nothing more to say.
    if (isOpen) void refresh();
    else checks.current++;
  }, [isOpen, refresh]);

  // A store failure leaves the fields and flags as they were and says why;
  // after a success the keys are checked again. A failed check stays shown
  // until the next one, as the keys it could not tell about still show no
  // status.
  const attempt = async (step: () => Promise<boolean>) => {
    let done: boolean;
    try {
      done = await step();
    } catch (e) {
      setMessage({ text: errorText(e), failed: true });
      return;
    }
    if (done) await refresh();
  };

  const saveAsc = () =>
    attempt(async () => {
      const text = ascCredentialText(issuerId, keyId, p8);
      if (text === null) {
        setMessage({ text: t('cred.fillAll'), failed: false });
        return false;
      }
      await saveCredential('asc', text);
      setIssuerId('');
      setKeyId('');
      setP8('');
      setMessage({ text: t('cred.saved'), failed: false });
      return true;
    });

  const savePlay = () =>
    attempt(async () => {
      const text = playCredentialText(serviceAccount);
      if (text === null) {
        setMessage({ text: t('cred.invalidJson'), failed: false });
        return false;
      }
      await saveCredential('play', text);
      setServiceAccount('');
      setMessage({ text: t('cred.saved'), failed: false });
      return true;
    });

  const remove = (kind: 'asc' | 'play') =>
    attempt(async () => {
      await clearCredential(kind);
      setMessage({ text: t('cred.removed'), failed: false });
      return true;
    });

  return (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      width={480}
      zIndex={1100}
      title={
        <>
          <Icon name="key" size={17} />
          {t('cred.title')}
        </>
      }
    >
      <div className="cred-dialog">
        <p className="intro-note">{t('cred.intro')}</p>

        <section className="cred-section" data-store="asc">
          <CredHead title="App Store Connect" configured={flags.asc} />
          <TextField
            id="cred-issuer"
            label="Issuer ID"
            placeholder="69a6de70-…"
            value={issuerId}
            onChange={setIssuerId}
          />
          <TextField id="cred-key-id" label="Key ID" placeholder="2X9R4HXF34" value={keyId} onChange={setKeyId} />
          <TextAreaField
            id="cred-p8"
            label={t('cred.p8')}
            placeholder="-----BEGIN PRIVATE KEY-----"
            value={p8}
            onChange={setP8}
          />
          <CredActions
            accept=".p8,.pem,text/plain"
            uploadLabel={t('cred.upload') + ' .p8'}
            onFile={setP8}
            configured={flags.asc}
            onRemove={() => remove('asc')}
            onSave={saveAsc}
          />
        </section>

        <section className="cred-section" data-store="play">
          <CredHead title="Google Play" configured={flags.play} />
          <TextAreaField
            id="cred-service-account"
            label={t('cred.serviceAccount')}
            placeholder={'{ "type": "service_account", … }'}
            value={serviceAccount}
            onChange={setServiceAccount}
          />
          <CredActions
            accept=".json,application/json"
            uploadLabel={t('cred.upload') + ' JSON'}
            onFile={setServiceAccount}
            configured={flags.play}
            onRemove={() => remove('play')}
            onSave={savePlay}
          />
        </section>

        {message && <p className={message.failed ? 'msg-err' : 'msg-busy'}>{message.text}</p>}
        {checkFailure !== null && <p className="msg-err cred-check-failure">{checkFailure}</p>}
      </div>
    </Modal>
  );
}

function CredHead({ title, configured }: { title: string; configured: boolean | null }) {
  const t = useTranslation();
  return (
    <div className="cred-head">
      <h3>{title}</h3>
      {configured === true && (
        <span className="status-ok with-icon">
          <MarkedText text={'✓ ' + t('cred.configured')} size={12} />
        </span>
      )}
      {configured === false && <span className="status-off">{t('cred.notConfigured')}</span>}
    </div>
  );
}

interface CredActionsProps {
  accept: string;
  uploadLabel: string;
  onFile(text: string): void;
  configured: boolean | null;
  onRemove(): void;
  onSave(): void;
}

function CredActions({ accept, uploadLabel, onFile, configured, onRemove, onSave }: CredActionsProps) {
  const t = useTranslation();
  // The file only fills the field; nothing is stored until Save.
  const onChange = (e: ChangeEvent<HTMLInputElement>) => {
    const input = e.currentTarget;
    const file = input.files?.[0];
    // Emptied so that choosing the same file again reads it again.
    input.value = '';
    // A file that cannot be read leaves the field as it was.
    file?.text().then(onFile, () => {});
  };
  return (
    <div className="cred-actions">
      <label className="btn btn-secondary">
        <Icon name="upload" size={13} />
        {uploadLabel}
        <input type="file" accept={accept} hidden onChange={onChange} />
      </label>
      <div className="cred-right">
        {configured === true && (
          <button type="button" className="btn btn-danger" data-action="remove" onClick={onRemove}>
            {t('cred.remove')}
          </button>
        )}
        <button type="button" className="btn btn-primary" data-action="save" onClick={onSave}>
          {t('cred.save')}
        </button>
      </div>
    </div>
  );
}
