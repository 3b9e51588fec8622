import { useEffect } from 'react';
import { useEditorStore } from '../store';
import type { TextElement } from '../model';
import { useTranslation } from '../../base/i18n/useTranslation';
import { MarkedText } from '../../base/primitives/MarkedText';
import { ColorField, ComposedTextArea, NumberField, Prop, PropLabel } from './fields';
import {
  availableTextWidth,
  fitScale,
  fontChoices,
  requestFonts,
  toggleBold,
  toggleItalic,
  useFontsEpoch,
  withFallback,
} from './textTools';

const update = (id: string, patch: Partial<TextElement>) => useEditorStore.getState().updateElement(id, patch);

export function TextPanel({ el }: { el: TextElement }) {
  const t = useTranslation();
  return (
    <>
      <Prop label={t('sidebar.font')}>
        {(id) => (
          <select
            id={id}
            className="select"
            value={el.fontFamily}
            onChange={(e) => update(el.id, { fontFamily: e.target.value })}
          >
            {fontChoices(el.fontFamily).map((family) => (
              <option key={family} value={family} style={{ fontFamily: family }}>
                {family}
              </option>
            ))}
          </select>
        )}
      </Prop>
      <Prop label={t('sidebar.sizeStyle')}>
        {(id) => (
          <div className="prop-row">
            <NumberField
              id={id}
              value={el.fontSize}
              min={8}
              max={300}
              onChange={(fontSize) => update(el.id, { fontSize })}
            />
            <button
              type="button"
              className={el.fontStyle.includes('bold') ? 'style-btn active' : 'style-btn'}
              aria-pressed={el.fontStyle.includes('bold')}
              onClick={() => update(el.id, { fontStyle: toggleBold(el.fontStyle) })}
            >
              B
            </button>
            <button
              type="button"
              className={el.fontStyle.includes('italic') ? 'style-btn italic active' : 'style-btn italic'}
              aria-pressed={el.fontStyle.includes('italic')}
              onClick={() => update(el.id, { fontStyle: toggleItalic(el.fontStyle) })}
            >
              I
            </button>
          </div>
        )}
      </Prop>
      <Prop label={t('sidebar.color')}>
        {(id) => <ColorField id={id} value={el.fill} onChange={(fill) => update(el.id, { fill })} />}
      </Prop>
      <Prop label={t('sidebar.content')}>
        {(id) => (
          <ComposedTextArea
            id={id}
            className="textarea"
            rows={3}
            value={el.text}
            onChange={(text) => update(el.id, { text })}
          />
        )}
      </Prop>
      <TranslationsPanel el={el} />
    </>
  );
}

// The localized map with one language's entry set to what was typed, or
// removed when nothing but white space is left.
export function withTranslation(
  localized: Readonly<Record<string, string>> | undefined,
  code: string,
  typed: string,
): Record<string, string> {
  const next = { ...(localized ?? {}) };
  if (typed.trim() === '') delete next[code];
  else next[code] = typed;
  return next;
}

// Own entries only: a language code is outside data.
const translationOf = (el: TextElement, code: string) =>
  el.localized && Object.hasOwn(el.localized, code) ? el.localized[code] : '';

export function TranslationsPanel({ el }: { el: TextElement }) {
  const t = useTranslation();
  const locales = useEditorStore((s) => s.projectLocales);
  const canvasWidth = useEditorStore((s) => s.canvasWidth);
  // The shares are measured as the export will draw them: in the faces each
  // translation needs, again once they have arrived.
  useFontsEpoch();
  useEffect(() => {
    for (const code of locales) requestFonts(el.fontStyle, withFallback(el.fontFamily), translationOf(el, code));
  }, [el, locales]);
  if (locales.length === 0) return null;
  const room = availableTextWidth(el.x, canvasWidth);
  return (
    <div className="translations">
      <PropLabel>{t('locales.translations')}</PropLabel>
      {locales.map((code) => {
        const value = translationOf(el, code);
        const pct =
          value === '' ? 100 : Math.round(100 * fitScale(value, el.fontSize, el.fontFamily, el.fontStyle, room));
        return (
          <div key={code} className="translation" data-locale={code}>
            <div className="translation-head">
              <span>{code}</span>
              {pct < 100 && (
                <span className="translation-warn">
                  <MarkedText text={'⚠ ' + t('locales.willShrink', { pct })} size={10} />
                </span>
              )}
            </div>
            <ComposedTextArea
              className="textarea"
              rows={1}
              placeholder={el.text}
              aria-label={code}
              value={value}
              onChange={(typed) => update(el.id, { localized: withTranslation(el.localized, code, typed) })}
            />
          </div>
        );
      })}
    </div>
  );
}
