import { Icon } from './Icon';
import type { IconName } from './icons';

// Texts of the tables that carry a check or warning mark: no face the
// interface packs for Latin text draws those characters, and a fallback face
// would be fetched just for them, so the mark is drawn from the icon set. The
// space beside a mark gives way to the gap of the `with-icon` row it sits in.
const marks: Partial<Record<string, IconName>> = { '✓': 'check', '⚠': 'warning' };

export function MarkedText({ text, size }: { text: string; size: number }) {
  return text.split(/\s*([✓⚠])\s*/u).map((part, i) => {
    const mark = marks[part];
    if (mark) return <Icon key={i} name={mark} size={size} strokeWidth={2.4} />;
    return part ? <span key={i}>{part}</span> : null;
  });
}
