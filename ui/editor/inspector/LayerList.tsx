import type { ReactNode } from 'react';
import { useEditorStore } from '../store';
import { screenshotId, type Element } from '../model';
import { Icon } from '../../base/primitives/Icon';
import type { IconName } from '../../base/primitives/icons';
import { useTranslation } from '../../base/i18n/useTranslation';
import { shortenedText } from '../../base/fonts';

// Fixed English names: they describe the content, not the interface. The
// element comes from stored data, so an unknown kind still gets a name.
export function layerName(el: Element): string {
  switch (el.type) {
    case 'text':
      return shortenedText(el.text, 28);
    case 'emoji':
      return el.emoji;
    case 'frame':
      return el.device;
    case 'image':
      return 'Image';
    case 'arrow':
      return 'Arrow';
    case 'callout':
      return shortenedText(el.text, 24);
    case 'placeholder':
      return el.slot === 'screenshot' ? 'Screenshot slot' : 'Image slot';
    default:
      return 'Element';
  }
}

const kindIcons: Partial<Record<string, IconName>> = {
  text: 'type',
  frame: 'phone',
  image: 'image',
  placeholder: 'image',
  arrow: 'arrowUpRight',
  callout: 'message',
};

export function layerIcon(el: Element): ReactNode {
  if (el.type === 'emoji') return <span style={{ fontSize: 13 }}>{el.emoji}</span>;
  const name = Object.hasOwn(kindIcons, el.type) ? kindIcons[el.type] : undefined;
  return name ? <Icon name={name} size={13} /> : '?';
}

export function LayerList() {
  const t = useTranslation();
  const elements = useEditorStore((s) => s.elements);
  const screenshot = useEditorStore((s) => s.screenshot);
  const selectedId = useEditorStore((s) => s.selectedId);
  const { setSelectedId, moveElementUp, moveElementDown } = useEditorStore.getState();
  const last = elements.length - 1;

  return (
    <div className="insp-layers">
      <div className="insp-title">
        <Icon name="layers" size={13} />
        <span>{t('layers.title')}</span>
      </div>
      <div className="layers-list">
        {elements.length === 0 && !screenshot && <p className="layers-empty">{t('layers.empty')}</p>}
        {elements
          .map((el, index) => ({ el, index }))
          .reverse()
          .map(({ el, index }) => {
            const name = layerName(el);
            return (
              <div
                key={el.id}
                className={el.id === selectedId ? 'layer-row selected' : 'layer-row'}
                title={name}
                onClick={() => setSelectedId(el.id)}
              >
                <span className="layer-icon">{layerIcon(el)}</span>
                <span className="layer-name">{name}</span>
                {/* The span, not the buttons, stops the press: a disabled button may
                    hand its click to the row in some engines. */}
                <span className="layer-moves" onClick={(e) => e.stopPropagation()}>
                  <button
                    type="button"
                    aria-label={t('layers.moveUp')}
                    title={t('layers.moveUp')}
                    disabled={index === last}
                    onClick={() => moveElementUp(el.id)}
                  >
                    <Icon name="chevronUp" size={12} strokeWidth={2.6} />
                  </button>
                  <button
                    type="button"
                    aria-label={t('layers.moveDown')}
                    title={t('layers.moveDown')}
                    disabled={index === 0}
                    onClick={() => moveElementDown(el.id)}
                  >
                    <Icon name="chevronDown" size={12} strokeWidth={2.6} />
                  </button>
                </span>
              </div>
            );
          })}
        {screenshot && (
          <div
            className={selectedId === screenshotId ? 'layer-row base selected' : 'layer-row base'}
            title={t('layers.screenshot')}
            onClick={() => setSelectedId(screenshotId)}
          >
            <span className="layer-icon">
              <Icon name="image" size={13} />
            </span>
            <span className="layer-name">{t('layers.screenshot')}</span>
          </div>
        )}
      </div>
    </div>
  );
}
