import { bounds } from '../bounds';
import { useEditorStore } from '../store';
import type { Background } from '../model';
import { useTranslation } from '../../base/i18n/useTranslation';
import { Prop, RangeSlider } from './fields';

type BackgroundStyle = 'solid' | 'linear' | 'radial';

function styleOf(bg: Background): BackgroundStyle {
  return bg.type === 'solid' ? 'solid' : (bg.gradientType ?? 'linear');
}

// Every other field is kept, so switching back gives the old colours again.
export function withStyle(bg: Background, style: BackgroundStyle): Background {
  return style === 'solid' ? { ...bg, type: 'solid' } : { ...bg, type: 'gradient', gradientType: style };
}

export function BackgroundPanel() {
  const t = useTranslation();
  const bg = useEditorStore((s) => s.background);
  const set = (next: Background) => useEditorStore.getState().setBackground(next);
  const style = styleOf(bg);

  return (
    <>
      <Prop label={t('sidebar.bgStyle')}>
        {(id) => (
          <select
            id={id}
            className="select"
            value={style}
            onChange={(e) => set(withStyle(bg, e.target.value as BackgroundStyle))}
          >
            <option value="solid">{t('sidebar.bgSolid')}</option>
            <option value="linear">{t('sidebar.bgLinear')}</option>
            <option value="radial">{t('sidebar.bgRadial')}</option>
          </select>
        )}
      </Prop>
      <Prop label={t('sidebar.bgColor')}>
        {(id) =>
          style === 'solid' ? (
            <div className="bg-color-row">
              <input id={id} type="color" value={bg.color} onChange={(e) => set({ ...bg, color: e.target.value })} />
            </div>
          ) : (
            <div className="bg-color-row">
              <label className="bg-color-stop">
                <span>{t('sidebar.bgFrom')}</span>
                <input
                  id={id}
                  type="color"
                  value={bg.gradientFrom ?? bg.color}
                  onChange={(e) => set({ ...bg, gradientFrom: e.target.value, type: 'gradient' })}
                />
              </label>
              <label className="bg-color-stop">
                <span>{t('sidebar.bgTo')}</span>
                <input
                  type="color"
                  value={bg.gradientTo ?? bg.color}
                  onChange={(e) => set({ ...bg, gradientTo: e.target.value, type: 'gradient' })}
                />
              </label>
            </div>
          )
        }
      </Prop>
      {style === 'linear' && (
        <Prop label={t('sidebar.bgAngle')}>
          {(id) => {
            const angle = bg.gradientAngle ?? 135;
            return (
              <div className="prop-slider-row">
                <RangeSlider
                  id={id}
                  className="prop-slider"
                  range={bounds.gradientAngle}
                  value={angle}
                  onChange={(value) => set({ ...bg, gradientAngle: value })}
                />
                <span className="prop-slider-val">{angle}°</span>
              </div>
            );
          }}
        </Prop>
      )}
    </>
  );
}
