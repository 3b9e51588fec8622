// Makes, names, edits and removes the A/B variants, and previews any of them
// on the canvas while the dialog is open.

import { useEffect, useState } from 'react';
import type { TextElement } from '../../editor/model';
import { useEditorStore } from '../../editor/store';
import { ComposedTextArea } from '../../editor/inspector/fields';
import { useTranslation } from '../../base/i18n/useTranslation';
import { Icon } from '../../base/primitives/Icon';
import { Modal } from '../../base/primitives/Modal';
import { Tooltip } from '../../base/primitives/Tooltip';
import {
  addVariant,
  backgroundSwatch,
  captionOf,
  maxVariants,
  removeVariant,
  setTextOverride,
  updateVariant,
} from './variants';
import './variants.css';

export interface VariantsDialogProps {
  isOpen: boolean;
  onClose(): void;
}

export function VariantsDialog({ isOpen, onClose }: VariantsDialogProps) {
  const t = useTranslation();
  const variants = useEditorStore((s) => s.variants);
  const shownId = useEditorStore((s) => s.exportVariant?.id ?? null);
  const elements = useEditorStore((s) => s.elements);
  // Survives closing and opening: the dialog stays mounted.
  const [openVariantId, setOpenVariantId] = useState<string | null>(null);

  // A preview never outlives the dialog.
  useEffect(() => {
    if (!isOpen) useEditorStore.getState().setExportVariant(null);
  }, [isOpen]);

  const texts = elements.filter((e): e is TextElement => e.type === 'text');
  const show = (id: string | null) => {
    const s = useEditorStore.getState();
    const v = id === null ? undefined : s.variants.find((x) => x.id === id);
    s.setExportVariant(v ? { ...v } : null);
  };
  const add = () => {
    const made = addVariant();
    if (made) setOpenVariantId(made.id);
  };

  const title = (
    <>
      <Icon name="layers" size={17} />
      {t('variants.title')}
    </>
  );

  return (
    <Modal isOpen={isOpen} onClose={onClose} title={title} width={480}>
      <p className="variants-hint">{t('variants.hint')}</p>

      <div className="variant-box variant-base">
        <div className="variant-row">
          <span className="variant-letter">A</span>
          <span className="variant-baseline">{t('variants.baseline')}</span>
          <button
            type="button"
            className={shownId === null ? 'btn btn-primary' : 'btn btn-secondary'}
            onClick={() => show(null)}
          >
            {t('variants.preview')}
          </button>
        </div>
      </div>

      {variants.map((v) => {
        const editing = openVariantId === v.id;
        const shown = shownId === v.id;
        const chevron = (
          <button
            type="button"
            className="icon-btn variant-toggle"
            aria-expanded={editing}
            aria-label={t('variants.edit')}
            onClick={() => setOpenVariantId(editing ? null : v.id)}
          >
            <Icon name={editing ? 'chevronUp' : 'chevronDown'} />
          </button>
        );
        return (
          <div key={v.id} className="variant-box" data-variant-id={v.id}>
            <div className="variant-row">
              <input
                className="input variant-name"
                aria-label={t('variants.name')}
                value={v.name}
                onChange={(e) => updateVariant(v.id, { name: e.target.value })}
              />
              <button
                type="button"
                className={shown ? 'btn btn-primary' : 'btn btn-secondary'}
                onClick={() => show(shown ? null : v.id)}
              >
                {t('variants.preview')}
              </button>
              {editing ? chevron : <Tooltip label={t('variants.edit')}>{chevron}</Tooltip>}
              <Tooltip label={t('variants.remove')}>
                <button
                  type="button"
                  className="slide-action-btn danger"
                  aria-label={t('variants.remove')}
                  onClick={() => removeVariant(v.id)}
                >
                  <Icon name="trash" size={12} />
                </button>
              </Tooltip>
            </div>

            {editing && (
              <div className="variant-editor">
                <div className="field-label">{t('variants.background')}</div>
                {v.background ? (
                  <div className="variant-bg">
                    <span className="variant-swatch" style={{ background: backgroundSwatch(v.background) }} />
                    <button
                      type="button"
                      className="btn btn-secondary"
                      onClick={() => updateVariant(v.id, { background: undefined })}
                    >
                      {t('variants.bgClear')}
                    </button>
                  </div>
                ) : (
                  <Tooltip label={t('variants.bgFromCurrentTip')}>
                    <button
                      type="button"
                      className="btn btn-secondary"
                      onClick={() => updateVariant(v.id, { background: { ...useEditorStore.getState().background } })}
                    >
                      {t('variants.bgFromCurrent')}
                    </button>
                  </Tooltip>
                )}

                <div className="field-label">{t('variants.texts')}</div>
                {texts.length === 0 ? (
                  <p className="variants-empty">{t('variants.noTexts')}</p>
                ) : (
                  texts.map((el) => (
                    <div key={el.id} className="variant-text">
                      <div className="variant-caption">{captionOf(el.text)}</div>
                      <ComposedTextArea
                        className="textarea"
                        rows={1}
                        placeholder={el.text}
                        value={v.textOverrides && Object.hasOwn(v.textOverrides, el.id) ? v.textOverrides[el.id] : ''}
                        onChange={(typed) => setTextOverride(v, el.id, typed)}
                      />
                    </div>
                  ))
                )}
              </div>
            )}
          </div>
        );
      })}

      {variants.length < maxVariants && (
        <button type="button" className="btn btn-secondary variants-add" onClick={add}>
          <Icon name="plus" size={14} />
          {t('variants.add')}
        </button>
      )}

      <p className="variants-note">{t('variants.exportNote')}</p>
    </Modal>
  );
}
