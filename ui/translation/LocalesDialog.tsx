// The project's content languages, and machine translation of every caption
// into them with the user's own DeepL or Claude key. Mounted once by the top
// bar, so the provider choice and the last progress survive closing.

import { useEffect, useRef, useState } from 'react';
import { useEditorStore } from '../editor/store';
import { clearCredential, hasCredential, saveCredential } from '../base/credentials';
import { errorText } from '../base/errorText';
import { useTranslation } from '../base/i18n/useTranslation';
import { Icon } from '../base/primitives/Icon';
import { MarkedText } from '../base/primitives/MarkedText';
import { Modal } from '../base/primitives/Modal';
import { Tooltip } from '../base/primitives/Tooltip';
import {
  addProjectLocale,
  collectProjectTexts,
  remainingSuggestions,
  translateCredentialKind,
  translateCredentialText,
  translateProject,
  type TranslateProvider,
} from './projectLocales';
import './locales.css';

export interface LocalesDialogProps {
  isOpen: boolean;
  onClose(): void;
}

type TranslateStatus = 'idle' | 'saving' | 'translating' | 'done' | 'error';

interface TranslateProgress {
  done: number;
  total: number;
}

// Only the general shape of a key, never a usable one.
const keyPlaceholders: Record<TranslateProvider, string> = {
  deepl: 'xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx:fx',
  claude: 'sk-ant-…',
};

export function LocalesDialog({ isOpen, onClose }: LocalesDialogProps) {
  const t = useTranslation();
  const locales = useEditorStore((s) => s.projectLocales);
  const setProjectLocales = useEditorStore((s) => s.setProjectLocales);
  // Mounted for as long as the top bar, so the check runs only while shown.
  const hasTexts = useEditorStore((s) => isOpen && collectProjectTexts(s).length > 0);
  const [codeInput, setCodeInput] = useState('');
  const [invalid, setInvalid] = useState(false);
  const [provider, setProvider] = useState<TranslateProvider>('deepl');
  const [keyInput, setKeyInput] = useState('');
  // Null until the check has answered, and after one that failed: a key that
  // could not be checked shows neither the form nor the stored state.
  const [keyConfigured, setKeyConfigured] = useState<boolean | null>(null);
  const [status, setStatus] = useState<TranslateStatus>('idle');
  const [progress, setProgress] = useState<TranslateProgress>({ done: 0, total: 0 });
  const [errorLine, setErrorLine] = useState('');
  // A translation dropped because another project was opened meanwhile: said
  // beside the editor, since the dialog is mostly closed by then.
  const [dropped, setDropped] = useState(false);
  const projectGeneration = useEditorStore((s) => s.projectGeneration);
  // A translation goes on while the dialog is closed; reopening must not
  // reset its status, or the button would allow a second one alongside.
  const translating = useRef(false);

  // A failure of the key's check or removal goes to the error line, unless a
  // translation runs: its own outcome is the one that line shows then.
  const showKeyFailure = (e: unknown) => {
    if (translating.current) return;
    setErrorLine(errorText(e));
    setStatus('error');
  };

  useEffect(() => {
    if (!isOpen) return;
    if (!translating.current) setStatus('idle');
    setKeyInput('');
    let current = true;
    hasCredential(translateCredentialKind).then(
      (stored) => current && setKeyConfigured(stored),
      (e: unknown) => {
        if (!current) return;
        setKeyConfigured(null);
        showKeyFailure(e);
      },
    );
    return () => {
      current = false;
    };
  }, [isOpen]);

  // A run that ended on the project open before is not this project's.
  useEffect(() => {
    if (!translating.current) setStatus((s) => (s === 'done' ? 'idle' : s));
  }, [projectGeneration]);

  useEffect(() => {
    if (!dropped) return;
    const dismiss = () => setDropped(false);
    document.addEventListener('mousedown', dismiss);
    return () => document.removeEventListener('mousedown', dismiss);
  }, [dropped]);

  const suggestions = remainingSuggestions(locales);

  const offer = (code: string) => {
    if (addProjectLocale(code)) {
      setInvalid(false);
      setCodeInput('');
    } else {
      setInvalid(true);
    }
  };

  const saveKey = async () => {
    if (keyInput.trim() === '') return;
    setStatus('saving');
    try {
      await saveCredential(translateCredentialKind, translateCredentialText(provider, keyInput));
      setKeyInput('');
      setKeyConfigured(true);
      setStatus('idle');
    } catch (e) {
      setErrorLine(errorText(e));
      setStatus('error');
    }
  };

  const removeKey = async () => {
    try {
      await clearCredential(translateCredentialKind);
      setKeyConfigured(false);
    } catch (e) {
      showKeyFailure(e);
    }
  };

  const translate = async () => {
    if (translating.current) return;
    translating.current = true;
    setStatus('translating');
    setErrorLine('');
    setDropped(false);
    try {
      const outcome = await translateProject((done, total) => setProgress({ done, total }));
      setStatus(outcome === 'applied' ? 'done' : 'idle');
      setDropped(outcome === 'dropped');
    } catch (e) {
      setErrorLine(errorText(e));
      setStatus('error');
    } finally {
      translating.current = false;
    }
  };

  const isTranslating = status === 'translating';
  const canTranslate = !isTranslating && keyConfigured === true && locales.length > 0 && hasTexts;

  const dialog = (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      width={420}
      title={
        <>
          <Icon name="globe" size={17} />
          {t('locales.title')}
        </>
      }
    >
      <div className="locales-dialog">
        <p className="locales-hint">{t('locales.hint')}</p>

        {locales.length > 0 && (
          <div className="locale-chips">
            {locales.map((code) => (
              <span key={code} className="locale-chip" data-locale={code}>
                {code}
                <Tooltip label={t('locales.remove')}>
                  <button
                    type="button"
                    className="locale-chip-remove"
                    aria-label={t('locales.remove')}
                    onClick={() => setProjectLocales(locales.filter((c) => c !== code))}
                  >
                    <Icon name="x" size={11} />
                  </button>
                </Tooltip>
              </span>
            ))}
          </div>
        )}

        <div className="locale-add-row">
          <input
            className="input"
            placeholder="pt-BR"
            list="locale-suggestions"
            aria-label={t('locales.add')}
            value={codeInput}
            onChange={(e) => {
              setCodeInput(e.target.value);
              setInvalid(false);
            }}
            onKeyDown={(e) => {
              if (e.key === 'Enter') offer(codeInput);
            }}
          />
          <datalist id="locale-suggestions">
            {suggestions.map((code) => (
              <option key={code} value={code} />
            ))}
          </datalist>
          <button
            type="button"
            className="btn btn-primary"
            data-action="add"
            disabled={codeInput.trim() === ''}
            onClick={() => offer(codeInput)}
          >
            {t('locales.add')}
          </button>
        </div>
        {invalid && <p className="locale-invalid">{t('locales.invalid')}</p>}

        {suggestions.length > 0 && (
          <div className="locale-suggestions">
            {suggestions.slice(0, 8).map((code) => (
              <button key={code} type="button" className="locale-suggestion" onClick={() => offer(code)}>
                {'+ ' + code}
              </button>
            ))}
          </div>
        )}

        <label className="field-label locales-ai-label">{t('locales.ai')}</label>
        {keyConfigured === true && (
          <div className="locales-key-row">
            <span className="status-ok with-icon">
              <MarkedText text={'✓ ' + t('locales.aiConfigured')} size={12} />
            </span>
            <button type="button" className="btn btn-danger" data-action="remove-key" onClick={removeKey}>
              {t('cred.remove')}
            </button>
          </div>
        )}
        {keyConfigured === false && (
          <>
            <div className="seg">
              {(['deepl', 'claude'] as const).map((p) => (
                <button
                  key={p}
                  type="button"
                  className={provider === p ? 'seg-btn active' : 'seg-btn'}
                  aria-pressed={provider === p}
                  data-provider={p}
                  onClick={() => setProvider(p)}
                >
                  {p === 'deepl' ? 'DeepL' : 'Claude'}
                </button>
              ))}
            </div>
            <div className="locales-key-row">
              <input
                className="input locales-key"
                type="password"
                autoComplete="off"
                spellCheck={false}
                placeholder={keyPlaceholders[provider]}
                value={keyInput}
                onChange={(e) => setKeyInput(e.target.value)}
              />
              <button
                type="button"
                className="btn btn-secondary"
                data-action="save-key"
                disabled={keyInput.trim() === '' || status === 'saving'}
                onClick={saveKey}
              >
                {t('locales.aiSaveKey')}
              </button>
            </div>
            <p className="locales-hint">{t('locales.aiKeyHint')}</p>
          </>
        )}

        <button
          type="button"
          className="btn btn-primary locales-translate"
          data-action="translate"
          disabled={!canTranslate}
          onClick={translate}
        >
          <Icon name="globe" size={14} />
          {isTranslating ? t('locales.aiTranslating', { ...progress }) : t('locales.aiTranslate')}
        </button>
        {status === 'done' && <p className="locales-done">{t('locales.aiDone')}</p>}
        {status === 'error' && <p className="locales-error">{errorLine}</p>}
      </div>
    </Modal>
  );
  if (!dropped) return dialog;
  // In the frame's notice, above any dialog, put away as the frame's are.
  return (
    <>
      {dialog}
      <div className="frame-notices">
        <div className="reload-notice note-warn locales-dropped" role="status">
          {t('locales.dropped')}
        </div>
      </div>
    </>
  );
}
