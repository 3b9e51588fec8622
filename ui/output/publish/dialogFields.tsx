// The labelled fields of the publishing dialogs.

import type { ReactNode } from 'react';

interface FieldProps {
  id: string;
  label: ReactNode;
  value: string;
  onChange(value: string): void;
}

// Key material is never offered to the web view's completion or spelling.
const secretSafe = { autoComplete: 'off', spellCheck: false } as const;

export function TextField({ id, label, value, onChange, placeholder }: FieldProps & { placeholder: string }) {
  return (
    <>
      <label className="field-label" htmlFor={id}>
        {label}
      </label>
      <input
        id={id}
        className="input"
        placeholder={placeholder}
        {...secretSafe}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </>
  );
}

export function TextAreaField({ id, label, value, onChange, placeholder }: FieldProps & { placeholder: string }) {
  return (
    <>
      <label className="field-label" htmlFor={id}>
        {label}
      </label>
      <textarea
        id={id}
        className="textarea cred-secret"
        rows={4}
        placeholder={placeholder}
        {...secretSafe}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </>
  );
}

export function ChoiceField({
  id,
  label,
  value,
  onChange,
  options,
}: FieldProps & { options: readonly { value: string; text: string }[] }) {
  return (
    <>
      <label className="field-label" htmlFor={id}>
        {label}
      </label>
      <select id={id} className="select" value={value} onChange={(e) => onChange(e.target.value)}>
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.text}
          </option>
        ))}
      </select>
    </>
  );
}

// Options whose text is the value itself.
export const plainOptions = (values: readonly string[]) => values.map((value) => ({ value, text: value }));
