import { Icon } from './Icon';
import type { IconName } from './icons';

// Texts that carry a check or warning mark (of the tables, or put before or
// after one): no face the interface packs for Latin text draws those
// characters, and a fallback face would be fetched just for them, so the mark
// is drawn from the icon set. The space beside a mark gives way to the gap of
// the `with-icon` row it sits in.
const marks: Partial<Record<string, readonly [IconName, number]>> = { '✓': ['check', 2.4], '⚠': ['warning', 2] };

export function MarkedText({ text, size }: { text: string; size: number }) {
  return text.split(/\s*([✓⚠])\s*/u).map((part, i) => {
    const mark = marks[part];
    if (mark) return <Icon key={i} name={mark[0]} size={size} strokeWidth={mark[1]} />;
    return part || null;
  });
}
