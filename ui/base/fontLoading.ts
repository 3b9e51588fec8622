// Canvas text does not make the page load a web font: a family that is not
// loaded yet is quietly drawn and measured in a fallback, and nothing draws it
// again when the face arrives. So every text node asks for the faces its font
// and text need, and the fonts epoch moves on whenever a face has arrived,
// whoever asked for it: a caption, the interface's own text, or one more
// Unicode-range part of a family. The stage then measures and draws its texts
// again.
//
// `document.fonts.check()` is no guide to whether a load is needed: WebKit
// answers true for faces that have not loaded, so a load is always asked for
// (asking again for a loaded face costs nothing).

import { useSyncExternalStore } from 'react';

let epoch = 0;
const listeners = new Set<() => void>();
const pending = new Set<string>();
let watched: FontFaceSet | null = null;
let bumpQueued = false;

// Several faces arriving together redraw once.
function faceArrived() {
  if (bumpQueued) return;
  bumpQueued = true;
  queueMicrotask(() => {
    bumpQueued = false;
    epoch += 1;
    for (const l of [...listeners]) l();
  });
}

function watch(fonts: FontFaceSet) {
  if (watched === fonts) return;
  watched = fonts;
  fonts.addEventListener('loadingdone', faceArrived);
}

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
  watch(fonts);
  const query = fontQuery(fontStyle, families);
  const key = `${query}\u0000${text}`;
  if (pending.has(key)) return;
  let loading: Promise<FontFace[]>;
  try {
    loading = fonts.load(query, text);
  } catch {
    return;
  }
  pending.add(key);
  loading.then(
    (faces) => {
      pending.delete(key);
      if (faces.length > 0) faceArrived();
    },
    () => pending.delete(key),
  );
}

export interface FontedText {
  fontStyle: string;
  families: string;
  text: string;
}

// Loads every face these texts need, and answers whether any of them arrived
// only now: what was drawn before it came holds the fallback's boxes and
// widths and must be measured and drawn again (the fonts epoch moves on at
// once, so that begins without waiting for the font set's own event).
export async function loadFaces(texts: readonly FontedText[]): Promise<boolean> {
  const fonts = typeof document === 'undefined' ? undefined : document.fonts;
  if (!fonts) return false;
  watch(fonts);
  const loadedBefore = new Set<FontFace>();
  fonts.forEach((face) => {
    if (face.status === 'loaded') loadedBefore.add(face);
  });
  const loads = texts
    .filter((t) => t.text !== '')
    .map(async (t) => {
      try {
        return await fonts.load(fontQuery(t.fontStyle, t.families), t.text);
      } catch {
        return [];
      }
    });
  const arrived = (await Promise.all(loads)).flat().some((face) => !loadedBefore.has(face));
  if (arrived) faceArrived();
  return arrived;
}

export function fontsEpoch(): number {
  return epoch;
}

export function useFontsEpoch(): number {
  return useSyncExternalStore(subscribeFonts, fontsEpoch, fontsEpoch);
}
