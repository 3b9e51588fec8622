import { useTranslation } from '../../base/i18n/useTranslation';
import { bounds } from '../bounds';
import { ChoiceButtons, Prop, RangeSlider } from './fields';

export interface TiltControlProps {
  value: number;
  onChange(tilt: number): void;
}

// The presets sit at a quarter either way; the slider reaches 0.40.
const tiltPresets = [
  ['squareLowerLeft', -0.25, 'sidebar.tiltLeft'],
  ['square', 0, 'sidebar.tiltFlat'],
  ['squareLowerRight', 0.25, 'sidebar.tiltRight'],
] as const;

export function TiltControl({ value, onChange }: TiltControlProps) {
  const t = useTranslation();
  return (
    <Prop label={t('sidebar.tilt')}>
      {(id) => (
        <>
          <ChoiceButtons
            choices={tiltPresets}
            isActive={(preset) => Math.abs(value - preset) < 0.001}
            onChoose={onChange}
          />
          <RangeSlider id={id} range={bounds.tilt} stepsPerUnit={100} value={value} onChange={onChange} />
        </>
      )}
    </Prop>
  );
}
