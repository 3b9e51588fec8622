// Choose a folder of captures, review how its files group into screens and
// which frame each gets, then make one slide per screen.

import { useState } from 'react';
import { deviceFrames } from '../editor/deviceFrames';
import { useTranslation } from '../base/i18n/useTranslation';
import { Icon } from '../base/primitives/Icon';
import { Modal } from '../base/primitives/Modal';
import {
  groupCaptures,
  importCaptureGroups,
  namedLocales,
  scanCaptureDir,
  sortCaptureLocales,
  withFrame,
  type CaptureGroup,
} from './captureImport';

export interface CaptureImportDialogProps {
  isOpen: boolean;
  onClose(): void;
}

type Step = 'idle' | 'scanning' | 'review' | 'importing';

async function chooseFolder(title: string): Promise<string | null> {
  const { open } = await import('../base/api/dialog');
  const chosen = await open({ title, directory: true, multiple: false });
  return typeof chosen === 'string' ? chosen : null;
}

export function CaptureImportDialog({ isOpen, onClose }: CaptureImportDialogProps) {
  const t = useTranslation();
  const [step, setStep] = useState<Step>('idle');
  const [folder, setFolder] = useState('');
  const [groups, setGroups] = useState<CaptureGroup[]>([]);
  const [locales, setLocales] = useState<string[]>([]);
  const [baseLocale, setBaseLocale] = useState('');
  const [error, setError] = useState<string | null>(null);

  const reset = () => {
    setStep('idle');
    setFolder('');
    setGroups([]);
    setLocales([]);
    setBaseLocale('');
    setError(null);
  };
  const close = () => {
    reset();
    onClose();
  };

  const pickFolder = async () => {
    setError(null);
    let dir: string | null;
    try {
      dir = await chooseFolder(t('import.pickFolder'));
    } catch (e) {
      setError(String(e));
      return;
    }
    if (dir === null) return;
    setStep('scanning');
    try {
      const found = groupCaptures(await scanCaptureDir(dir));
      if (found.length === 0) {
        setError(t('import.nothingFound'));
        setStep('idle');
        return;
      }
      const sorted = sortCaptureLocales(found);
      setFolder(dir);
      setGroups(found);
      setLocales(sorted);
      setBaseLocale(sorted[0] ?? '');
      setStep('review');
    } catch (e) {
      setError(String(e));
      setStep('idle');
    }
  };

  const apply = async () => {
    setStep('importing');
    setError(null);
    try {
      await importCaptureGroups(folder, groups, baseLocale);
      close();
    } catch (e) {
      setError(String(e));
      setStep('review');
    }
  };

  const setFrame = (key: string, frame: string) =>
    setGroups((list) => list.map((g) => (g.key === key ? withFrame(g, frame === '' ? null : frame) : g)));

  const importing = step === 'importing';
  const namedCount = locales.filter((l) => l !== '').length;

  return (
    <Modal
      isOpen={isOpen}
      onClose={close}
      width={560}
      title={
        <>
          <Icon name="folder" size={17} />
          {t('import.title')}
        </>
      }
    >
      {(step === 'idle' || step === 'scanning') && (
        <div className="import-start">
          <p className="import-hint">{t('import.hint')}</p>
          {step === 'scanning' ? (
            <p className="import-status">{t('import.scanning')}</p>
          ) : (
            <button type="button" className="btn btn-primary" onClick={() => void pickFolder()}>
              <Icon name="folder" size={15} />
              {t('import.pickFolder')}
            </button>
          )}
          {error !== null && <p className="import-error">{error}</p>}
        </div>
      )}

      {(step === 'review' || importing) && (
        <div className="import-review">
          {locales.length > 1 && (
            <div className="import-locale-row">
              <label className="field-label" htmlFor="import-base-locale">
                {t('import.baseLocale')}
              </label>
              <select
                id="import-base-locale"
                className="select"
                value={baseLocale}
                disabled={importing}
                onChange={(e) => setBaseLocale(e.target.value)}
              >
                {locales.map((l) => (
                  <option key={l} value={l}>
                    {l === '' ? t('import.noLocale') : l}
                  </option>
                ))}
              </select>
              <span className="import-note">{t('import.localesKept', { n: namedCount })}</span>
            </div>
          )}
          <div className="import-table-wrap">
            <table className="import-table">
              <thead>
                <tr>
                  <th>{t('import.screen')}</th>
                  <th>{t('import.locales')}</th>
                  <th>{t('import.frame')}</th>
                </tr>
              </thead>
              <tbody>
                {groups.map((g) => {
                  const langs = namedLocales(g.perLocale);
                  return (
                    <tr key={g.key}>
                      <td>{g.screen}</td>
                      <td>{langs.length > 0 ? langs.join(', ') : '\u2014'}</td>
                      <td>
                        <select
                          className="select"
                          value={g.frame ?? ''}
                          disabled={importing}
                          onChange={(e) => setFrame(g.key, e.target.value)}
                        >
                          <option value="">{t('import.noFrame')}</option>
                          {deviceFrames.map((f) => (
                            <option key={f.id} value={f.id}>
                              {f.label}
                            </option>
                          ))}
                        </select>
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
          {error !== null && <p className="import-error">{error}</p>}
          <div className="modal-footer">
            <button type="button" className="btn btn-secondary" disabled={importing} onClick={reset}>
              {t('templates.cancel')}
            </button>
            <button type="button" className="btn btn-primary" disabled={importing} onClick={() => void apply()}>
              {importing ? t('import.importing') : t('import.apply', { n: groups.length })}
            </button>
          </div>
        </div>
      )}
    </Modal>
  );
}
