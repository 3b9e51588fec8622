import type { CSSProperties, ReactNode } from 'react';
import { useEditorStore } from '../store';
import type { Background } from '../model';
import { maxPanoSlots } from '../presets';
import { Icon } from '../../base/primitives/Icon';
import { useTranslation } from '../../base/i18n/useTranslation';
import './slides.css';

const hexColor = /^#[0-9a-f]{6}$/i;
const shortHexColor = /^#[0-9a-f]{3}$/i;

// The colour with an alpha given as two hex digits. Backgrounds come from
// files and templates too, so a colour in any other CSS form is mixed with
// transparency instead of having digits glued to it.
export function withAlpha(color: string, alpha: string): string {
  if (hexColor.test(color)) return color + alpha;
  if (shortHexColor.test(color)) return `#${[...color.slice(1)].map((d) => d + d).join('')}${alpha}`;
  const percent = Math.round((parseInt(alpha, 16) / 255) * 1000) / 10;
  return `color-mix(in srgb, ${color} ${percent}%, transparent)`;
}

export function thumbnailBackground(bg: Background | undefined, active: boolean): string {
  const c = bg?.gradientFrom || bg?.color || '#1b1b25';
  return active ? `linear-gradient(135deg, ${withAlpha(c, '55')}, rgba(108,108,245,0.18))` : withAlpha(c, '33');
}

export function nextPano(pano: number): number {
  return pano >= maxPanoSlots ? 1 : pano + 1;
}

export interface SlidesStripProps {
  // The save-as-template button, which comes with the user templates and is
  // handed down by the frame.
  saveTemplateButton?: ReactNode;
}

export function SlidesStrip({ saveTemplateButton }: SlidesStripProps) {
  const t = useTranslation();
  const slides = useEditorStore((s) => s.slides);
  const current = useEditorStore((s) => s.currentSlideIndex);
  const pano = useEditorStore((s) => s.pano);
  // The current slide's entry in the list is stale while it is edited: its
  // thumbnail follows the live background, as its width follows the live pano.
  const liveBackground = useEditorStore((s) => s.background);
  const { addSlide, switchSlide, duplicateSlide, removeSlide, setPano } = useEditorStore.getState();

  const addButton = (
    <button
      type="button"
      className="slide-add"
      aria-label={t('slides.addSlide')}
      title={t('slides.addSlide')}
      onClick={addSlide}
    >
      <Icon name="plus" size={16} />
    </button>
  );

  if (slides.length === 0) {
    return (
      <div className="slides-strip">
        <span className="slides-none">{t('slides.noSlides')}</span>
        {addButton}
      </div>
    );
  }

  return (
    <div className="slides-strip">
      {slides.map((slide, index) => {
        const active = index === current;
        const width = active ? pano : (slide.pano ?? 1);
        const style: CSSProperties = {
          background: thumbnailBackground(active ? liveBackground : slide.background, active),
        };
        return (
          <button
            key={slide.id}
            type="button"
            className={active ? 'slide-thumb active' : 'slide-thumb'}
            style={style}
            title={slide.label}
            onClick={() => switchSlide(index)}
          >
            <span className="slide-num">{index + 1}</span>
            {width > 1 && (
              <span className="slide-pano" title={t('slides.panoTip')}>
                <Icon name="arrowLeftRight" size={9} strokeWidth={2.6} />
                {width}
              </span>
            )}
            <span className="slide-name">{slide.label}</span>
          </button>
        );
      })}
      {addButton}
      <div className="slide-actions">
        {saveTemplateButton}
        <button
          type="button"
          className="slide-action-btn slide-pano-btn"
          aria-label={t('slides.pano', { n: pano })}
          title={t('slides.pano', { n: pano })}
          onClick={() => setPano(nextPano(pano))}
        >
          <Icon name="arrowLeftRight" size={12} strokeWidth={2.2} />
          {pano > 1 ? pano : ''}
        </button>
      </div>
      {slides.length >= 2 && (
        <div className="slide-actions">
          <button
            type="button"
            className="slide-action-btn"
            aria-label={t('slides.duplicate')}
            title={t('slides.duplicate')}
            onClick={() => duplicateSlide(current)}
          >
            <Icon name="copy" size={13} />
          </button>
          <button
            type="button"
            className="slide-action-btn danger"
            aria-label={t('slides.remove')}
            title={t('slides.remove')}
            onClick={() => removeSlide(current)}
          >
            <Icon name="trash" size={13} />
          </button>
        </div>
      )}
    </div>
  );
}
