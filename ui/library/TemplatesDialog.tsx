// Replacing the current slide's design with a built-in or a user template;
// importing template files and deleting user templates.

import { useCallback, useEffect, useState, type KeyboardEvent, type ReactNode } from 'react';
import { newId, type Background, type Element } from '../editor/model';
import { useEditorStore } from '../editor/store';
import { outputRunning } from '../editor/outputRun';
import { useTranslation } from '../base/i18n/useTranslation';
import { Icon } from '../base/primitives/Icon';
import { Modal } from '../base/primitives/Modal';
import { builtinTemplates } from './builtinTemplates';
import type { TemplateElement } from './templateFile';
import { deleteUserTemplate, importTemplateFile, loadUserTemplates, type UserTemplate } from './userTemplates';
import './templates.css';

export interface TemplateChoice {
  name: string;
  background: Background;
  elements: readonly TemplateElement[];
}

export interface TemplatesDialogProps {
  isOpen: boolean;
  onClose(): void;
}

export function backgroundCss(bg: Background): string {
  if (bg.type === 'gradient' && bg.gradientFrom && bg.gradientTo) {
    return bg.gradientType === 'radial'
      ? `radial-gradient(circle, ${bg.gradientFrom}, ${bg.gradientTo})`
      : `linear-gradient(${bg.gradientAngle ?? 135}deg, ${bg.gradientFrom}, ${bg.gradientTo})`;
  }
  return bg.color;
}

// Whether "Aa" on the preview wants dark ink: a light first colour given as hex.
export function isLightBackground(bg: Background): boolean {
  const color = (bg.type === 'gradient' && bg.gradientFrom) || bg.color;
  const m = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(color);
  if (!m) return false;
  const hex = m[1].length === 3 ? [...m[1]].map((d) => d + d).join('') : m[1];
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b > 0.6;
}

// Replaces the live slide's design; each store action is its own undo step.
// Label, width, localized screenshots, the other slides and the preset stay.
export function applyTemplate(choice: TemplateChoice): void {
  const store = useEditorStore.getState;
  store().setBackground(choice.background);
  for (const e of [...store().elements]) store().removeElement(e.id);
  if (store().screenshot) store().setScreenshot(null);
  for (const e of choice.elements) store().addElement({ ...e, id: newId() } as Element);
}

// Whether applying needs the user's word first: a background alone does not ask.
export function needsConfirmation(): boolean {
  const s = useEditorStore.getState();
  return s.elements.length > 0 || s.screenshot !== null;
}

function Card({
  preview,
  name,
  detail,
  onOpen,
  children,
}: {
  preview: ReactNode;
  name: string;
  detail?: string;
  onOpen(): void;
  children?: ReactNode;
}) {
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.target !== e.currentTarget || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    onOpen();
  };
  return (
    <div className="tpl-card" role="button" tabIndex={0} onClick={onOpen} onKeyDown={onKeyDown}>
      {preview}
      <div className="tpl-body">
        <div className="tpl-name">{name}</div>
        {detail && <div className="tpl-desc">{detail}</div>}
        {children}
      </div>
    </div>
  );
}

function SwatchPreview({ background }: { background: Background }) {
  return (
    <div className="tpl-preview" style={{ background: backgroundCss(background) }}>
      <span className={isLightBackground(background) ? 'tpl-preview-label on-light' : 'tpl-preview-label'}>Aa</span>
    </div>
  );
}

export function TemplatesDialog({ isOpen, onClose }: TemplatesDialogProps) {
  const t = useTranslation();
  const [tab, setTab] = useState<'builtin' | 'mine'>('builtin');
  const [pending, setPending] = useState<TemplateChoice | null>(null);
  const [userTemplates, setUserTemplates] = useState<UserTemplate[]>([]);
  const [importFailed, setImportFailed] = useState(false);
  // An output steps the editor through the slides: a design applied then
  // would land on the slide it shows, midway through its images.
  const [refused, setRefused] = useState(false);

  const reload = useCallback(() => {
    loadUserTemplates().then(setUserTemplates, () => setUserTemplates([]));
  }, []);

  useEffect(() => {
    if (!isOpen) return;
    setImportFailed(false);
    setRefused(false);
    reload();
  }, [isOpen, reload]);

  // With a choice pending, Escape closes only the confirmation: heard before
  // the dialog's own handler, and kept from it.
  useEffect(() => {
    if (!pending) return;
    const onKeyDown = (e: globalThis.KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.stopImmediatePropagation();
      setPending(null);
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, [pending]);

  const apply = (choice: TemplateChoice) => {
    setPending(null);
    if (outputRunning()) {
      setRefused(true);
      return;
    }
    applyTemplate(choice);
    onClose();
  };
  const open = (choice: TemplateChoice) => (needsConfirmation() ? setPending(choice) : apply(choice));

  const runImport = async () => {
    setImportFailed(false);
    let result;
    try {
      result = await importTemplateFile();
    } catch {
      return;
    }
    if (!result) return;
    if (result.ok) {
      reload();
      setTab('mine');
    } else {
      setImportFailed(true);
    }
  };

  const remove = (id: string) => {
    deleteUserTemplate(id).then(reload, () => undefined);
  };

  const mineLabel = userTemplates.length > 0 ? `${t('templates.mine')} (${userTemplates.length})` : t('templates.mine');

  return (
    <>
      <Modal
        isOpen={isOpen}
        onClose={onClose}
        width={620}
        title={
          <>
            <Icon name="layout" size={17} />
            {t('templates.title')}
          </>
        }
      >
        <div className="seg tpl-tabs">
          <button
            type="button"
            className={tab === 'builtin' ? 'seg-btn active' : 'seg-btn'}
            aria-pressed={tab === 'builtin'}
            onClick={() => setTab('builtin')}
          >
            {t('templates.builtin')}
          </button>
          <button
            type="button"
            className={tab === 'mine' ? 'seg-btn active' : 'seg-btn'}
            aria-pressed={tab === 'mine'}
            onClick={() => setTab('mine')}
          >
            {mineLabel}
          </button>
        </div>
        {refused && (
          <p className="msg-err tpl-refused" role="alert">
            {t('templates.exportRunning')}
          </p>
        )}

        {tab === 'builtin' && (
          <div className="tpl-grid">
            {builtinTemplates.map((b) => (
              <Card
                key={b.id}
                preview={<SwatchPreview background={b.background} />}
                name={b.name}
                detail={b.description}
                onOpen={() => open({ name: b.name, background: b.background, elements: b.elements })}
              />
            ))}
          </div>
        )}

        {tab === 'mine' && (
          <>
            <div className="tpl-import-row">
              <button type="button" className="btn btn-secondary" onClick={() => void runImport()}>
                <Icon name="folder" size={14} />
                {t('templates.import')}
              </button>
              {importFailed ? (
                <span className="tpl-import-hint invalid">{t('templates.importInvalid')}</span>
              ) : (
                <span className="tpl-import-hint">{t('templates.importHint')}</span>
              )}
            </div>
            {userTemplates.length === 0 ? (
              <p className="tpl-empty">{t('templates.empty')}</p>
            ) : (
              <div className="tpl-grid">
                {userTemplates.map(({ id, template }) => (
                  <Card
                    key={id}
                    preview={
                      template.meta.preview ? (
                        <div className="tpl-preview">
                          <img src={template.meta.preview} alt="" />
                        </div>
                      ) : (
                        <SwatchPreview background={template.slide.background} />
                      )
                    }
                    name={template.meta.name}
                    detail={template.meta.description ?? template.meta.author}
                    onOpen={() =>
                      open({
                        name: template.meta.name,
                        background: template.slide.background,
                        elements: template.slide.elements,
                      })
                    }
                  >
                    <button
                      type="button"
                      className="slide-action-btn danger tpl-delete"
                      aria-label={t('templates.delete')}
                      title={t('templates.delete')}
                      onClick={(e) => {
                        e.stopPropagation();
                        remove(id);
                      }}
                    >
                      <Icon name="trash" size={12} />
                    </button>
                  </Card>
                ))}
              </div>
            )}
          </>
        )}
      </Modal>

      {pending && (
        <div className="confirm-overlay" onClick={(e) => e.stopPropagation()}>
          <div className="confirm" role="alertdialog" aria-modal="true">
            <div className="confirm-title">{t('templates.replaceTitle')}</div>
            <div className="confirm-body">{t('templates.replaceBody', { name: pending.name })}</div>
            <div className="confirm-actions">
              <button type="button" className="btn btn-secondary" onClick={() => setPending(null)}>
                {t('templates.cancel')}
              </button>
              <button type="button" className="btn btn-primary" onClick={() => apply(pending)}>
                {t('templates.apply')}
              </button>
            </div>
          </div>
        </div>
      )}
    </>
  );
}
