import { bounds } from '../bounds';
import { useEditorStore } from '../store';
import type {
  ArrowElement,
  CalloutElement,
  ElementPatch,
  FrameElement,
  ImageElement,
  PointerDirection,
} from '../model';
import { useTranslation } from '../../base/i18n/useTranslation';
import type { StringKey } from '../../base/i18n/stringTables';
import type { IconName } from '../../base/primitives/icons';
import { ChoiceButtons, ColorField, ComposedTextArea, NumberField, Prop, RangeSlider } from './fields';
import { TiltControl } from './TiltControl';

const update = (id: string, patch: ElementPatch) => useEditorStore.getState().updateElement(id, patch);

export function ArrowPanel({ el }: { el: ArrowElement }) {
  const t = useTranslation();
  return (
    <>
      <Prop label={t('sidebar.color')}>
        {(id) => <ColorField id={id} value={el.stroke} onChange={(stroke) => update(el.id, { stroke })} />}
      </Prop>
      <Prop label={t('sidebar.thickness')}>
        {(id) => (
          <NumberField
            id={id}
            value={el.strokeWidth}
            min={1}
            max={40}
            onChange={(strokeWidth) => update(el.id, { strokeWidth })}
          />
        )}
      </Prop>
    </>
  );
}

const pointerChoices: readonly (readonly [IconName, PointerDirection, StringKey])[] = [
  ['chevronUp', 'up', 'sidebar.pointerUp'],
  ['chevronDown', 'down', 'sidebar.pointerDown'],
  ['chevronLeft', 'left', 'sidebar.pointerLeft'],
  ['chevronRight', 'right', 'sidebar.pointerRight'],
];

export function CalloutPanel({ el }: { el: CalloutElement }) {
  const t = useTranslation();
  return (
    <>
      <Prop label={t('sidebar.content')}>
        {(id) => (
          <ComposedTextArea
            id={id}
            className="textarea"
            rows={2}
            value={el.text}
            onChange={(text) => update(el.id, { text })}
          />
        )}
      </Prop>
      <Prop label={t('sidebar.sizeStyle')}>
        {(id) => (
          <NumberField
            id={id}
            value={el.fontSize}
            min={8}
            max={120}
            onChange={(fontSize) => update(el.id, { fontSize })}
          />
        )}
      </Prop>
      <Prop label={t('sidebar.bubbleColor')}>
        {(id) => <ColorField id={id} value={el.fill} onChange={(fill) => update(el.id, { fill })} />}
      </Prop>
      <Prop label={t('sidebar.textColor')}>
        {(id) => <ColorField id={id} value={el.textColor} onChange={(textColor) => update(el.id, { textColor })} />}
      </Prop>
      <Prop label={t('sidebar.pointer')}>
        {() => (
          <ChoiceButtons
            choices={pointerChoices}
            isActive={(direction) => direction === el.pointerDirection}
            onChoose={(pointerDirection) => update(el.id, { pointerDirection })}
          />
        )}
      </Prop>
    </>
  );
}

const turnPresets = [
  ['turnLeft', -18, 'sidebar.turnLeft'],
  ['square', 0, 'sidebar.turnFlat'],
  ['turnRight', 18, 'sidebar.turnRight'],
] as const;

export function FrameImagePanel({ el }: { el: FrameElement | ImageElement }) {
  const t = useTranslation();
  const rotY = el.type === 'frame' ? (el.rotY ?? 0) : 0;
  return (
    <>
      <TiltControl value={el.tilt ?? 0} onChange={(tilt) => update(el.id, { tilt })} />
      {el.type === 'frame' && (
        <Prop label={t('sidebar.rot3d')}>
          {(id) => (
            <>
              <ChoiceButtons
                choices={turnPresets}
                isActive={(preset) => rotY === preset}
                onChoose={(value) => update(el.id, { rotY: value })}
              />
              <RangeSlider
                id={id}
                range={bounds.rotY}
                value={rotY}
                onChange={(value) => update(el.id, { rotY: value })}
              />
              {rotY !== 0 && <p className="prop-note">{t('sidebar.rot3dHint')}</p>}
            </>
          )}
        </Prop>
      )}
    </>
  );
}

export function ScreenshotTiltPanel({ tilt }: { tilt: number }) {
  return <TiltControl value={tilt} onChange={(value) => useEditorStore.getState().updateScreenshot({ tilt: value })} />;
}
