// The small controls every inspector panel is built from. Each shows the
// store's value and hands every change straight back; none keeps a copy.

import { useId, useLayoutEffect, useRef, useState, type ReactNode, type TextareaHTMLAttributes } from 'react';
import { composedText } from '../../base/fonts';
import { useTranslation } from '../../base/i18n/useTranslation';
import type { StringKey } from '../../base/i18n/stringTables';
import { Icon } from '../../base/primitives/Icon';
import type { IconName } from '../../base/primitives/icons';

export function PropLabel({ htmlFor, children }: { htmlFor?: string; children: ReactNode }) {
  return (
    <label className="prop-label" htmlFor={htmlFor}>
      {children}
    </label>
  );
}

// A labelled control: the label above, the control below it.
export function Prop({ label, children }: { label: ReactNode; children: (id: string) => ReactNode }) {
  const id = useId();
  return (
    <div className="prop">
      <PropLabel htmlFor={id}>{label}</PropLabel>
      {children(id)}
    </div>
  );
}

export function ColorField({ id, value, onChange }: { id?: string; value: string; onChange(value: string): void }) {
  return (
    <div className="prop-row">
      <input id={id} type="color" className="prop-color" value={value} onChange={(e) => onChange(e.target.value)} />
      <span className="prop-color-value">{value}</span>
    </div>
  );
}

export interface NumberFieldProps {
  id?: string;
  value: number;
  min: number;
  max: number;
  onChange(value: number): void;
}

// Every keystroke that gives a number within the limits writes it. One
// outside them (an emptied field, the "1" on the way to "14", a "500" where
// 300 is the most) stays in the field only, so the record never holds a size
// the editor does not make; leaving the field writes it brought into the
// limits. The typed text is kept only over the value it was typed over.
export function NumberField({ id, value, min, max, onChange }: NumberFieldProps) {
  const [typed, setTyped] = useState<{ text: string; over: number } | null>(null);
  const pending = typed !== null && typed.over === value ? typed.text : null;
  return (
    <input
      id={id}
      type="number"
      className="prop-number"
      min={min}
      max={max}
      value={pending ?? value}
      onChange={(e) => {
        const text = e.target.value;
        const n = readNumber(text);
        if (text !== '' && n >= min && n <= max) {
          setTyped(null);
          onChange(n);
        } else {
          setTyped({ text, over: value });
        }
      }}
      onBlur={() => {
        if (pending === null) return;
        setTyped(null);
        onChange(Math.min(max, Math.max(min, readNumber(pending))));
      }}
    />
  );
}

// An emptied field, or one the browser could not read as a number, reads as 0.
function readNumber(text: string): number {
  const n = Number(text);
  return Number.isFinite(n) ? n : 0;
}

export interface RangeSliderProps {
  id: string;
  range: { min: number; max: number };
  value: number;
  onChange(value: number): void;
  // Slider steps per unit of the value: a tilt moves in hundredths.
  stepsPerUnit?: number;
  className?: string;
}

// A slider over one of the editor's bounds, moving in whole steps.
export function RangeSlider({
  id,
  range,
  value,
  onChange,
  stepsPerUnit = 1,
  className = 'prop-slider prop-under',
}: RangeSliderProps) {
  const steps = (v: number) => Math.round(stepsPerUnit * v);
  return (
    <input
      id={id}
      type="range"
      className={className}
      min={steps(range.min)}
      max={steps(range.max)}
      step={1}
      value={steps(value)}
      onChange={(e) => onChange(Number(e.target.value) / stepsPerUnit)}
    />
  );
}

export interface ChoiceButtonsProps<T> {
  choices: readonly (readonly [icon: IconName, value: T, name: StringKey])[];
  isActive(value: T): boolean;
  onChoose(value: T): void;
  className?: string;
}

// A row of style-btn buttons, one per choice, each showing its icon. An icon
// says nothing to a screen reader and little to a newcomer, so every choice
// carries its name as the button's label and hover hint.
export function ChoiceButtons<T>({ choices, isActive, onChoose, className = 'style-btn' }: ChoiceButtonsProps<T>) {
  const t = useTranslation();
  return (
    <div className="prop-row">
      {choices.map(([icon, value, name]) => (
        <button
          key={icon}
          type="button"
          className={isActive(value) ? `${className} active` : className}
          aria-label={t(name)}
          aria-pressed={isActive(value)}
          title={t(name)}
          onClick={() => onChoose(value)}
        >
          <Icon name={icon} size={14} />
        </button>
      ))}
    </div>
  );
}

export interface ComposedTextAreaProps extends Omit<
  TextareaHTMLAttributes<HTMLTextAreaElement>,
  'value' | 'defaultValue' | 'placeholder' | 'onChange'
> {
  value: string;
  placeholder?: string;
  onChange(typed: string): void;
}

// A field over a stored caption. It shows the text composed, as the canvas
// draws it (decomposed Hangul would be a box per jamo), but writes only what
// the user types: a text nobody edits stays stored exactly as it came.
export function ComposedTextArea({ value, placeholder, onChange, ...rest }: ComposedTextAreaProps) {
  const ref = useRef<HTMLTextAreaElement>(null);
  // Where the caret belongs after typing that composes otherwise (a paste of
  // decomposed text): the field then takes the composed value, which would
  // put the caret at its end.
  const caret = useRef<number | null>(null);
  useLayoutEffect(() => {
    const at = caret.current;
    caret.current = null;
    const area = ref.current;
    if (at !== null && area && document.activeElement === area) area.setSelectionRange(at, at);
  });
  return (
    <textarea
      ref={ref}
      {...rest}
      value={composedText(value)}
      placeholder={placeholder === undefined ? undefined : composedText(placeholder)}
      onChange={(e) => {
        const typed = e.target.value;
        if (composedText(typed) !== typed) caret.current = composedText(typed.slice(0, e.target.selectionEnd)).length;
        onChange(typed);
      }}
    />
  );
}
