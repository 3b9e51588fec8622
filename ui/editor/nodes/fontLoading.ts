// Canvas text does not make the page load a web font: a family that is not
// loaded yet is quietly drawn and measured in a fallback. Every text node asks
// for the faces its font and text need; when a load finishes the fonts epoch
// moves on, and the stage measures and draws its texts again.

import { useSyncExternalStore } from 'react';

let epoch = 0;
const listeners = new Set<() => void>();
const pending = new Set<string>();

export function subscribeFonts(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// Quotes names with blanks, as the canvas library does when it builds the
// same font text.
export function quotedFamilies(families: string): string {
  return families
    .split(',')
    .map((f) => f.trim())
    .map((f) => (f.includes(' ') && !/["']/.test(f) ? `"${f}"` : f))
    .join(', ');
}

// The size does not choose a face, so one size serves every caption.
export function fontQuery(fontStyle: string, families: string): string {
  return `${fontStyle} 32px ${quotedFamilies(families)}`;
}

export function requestFonts(fontStyle: string, families: string, text: string): void {
  const fonts = typeof document === 'undefined' ? undefined : document.fonts;
  if (!fonts || text === '') return;
  const query = fontQuery(fontStyle, families);
  try {
    if (fonts.check(query, text)) return;
  } catch {
    return;
  }
  const key = `${query}\u0000${text}`;
  if (pending.has(key)) return;
  pending.add(key);
  fonts.load(query, text).then(
    (faces) => {
      pending.delete(key);
      if (faces.length === 0) return;
      epoch += 1;
      for (const l of [...listeners]) l();
    },
    () => pending.delete(key),
  );
}

export function fontsEpoch(): number {
  return epoch;
}

export function useFontsEpoch(): number {
  return useSyncExternalStore(subscribeFonts, fontsEpoch, fontsEpoch);
}
