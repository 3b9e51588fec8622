// The one list of packed faces behind every text the user writes or reads:
// captions, callouts and placeholder captions on the canvas and in every
// export, the inline editor, and the interface's own text (the layer list,
// the inspector's and the translation fields). The chosen family stays first,
// so these faces draw only the characters it lacks.
//
// For each character the engine takes the first face whose Unicode range
// holds it (the build gives every Noto face the range of what its font draws,
// tools/fontFaces.ts). The faces packed first keep their place in front, so
// what they drew stays as it was; the others draw what none of them has.

export const fallbackFamilies: readonly string[] = Object.freeze([
  // Latin with Vietnamese, Cyrillic, Greek and Devanagari (Hindi, Marathi, Nepali).
  'Noto Sans',
  'Noto Sans JP',
  'Noto Sans KR',
  'Noto Sans SC',
  // Also Persian and Urdu.
  'Noto Sans Arabic',
  'Noto Sans Hebrew',
  // Traditional Chinese of Taiwan, then the Hong Kong face for the characters
  // the Taiwan set lacks.
  'Noto Sans TC',
  'Noto Sans HK',
  'Noto Sans Thai',
  'Noto Sans Lao',
  'Noto Sans Khmer',
  'Noto Sans Myanmar',
  'Noto Sans Bengali',
  'Noto Sans Gurmukhi',
  'Noto Sans Gujarati',
  'Noto Sans Tamil',
  'Noto Sans Telugu',
  'Noto Sans Kannada',
  'Noto Sans Malayalam',
  'Noto Sans Sinhala',
  'Noto Sans Georgian',
  'Noto Sans Armenian',
  'Noto Sans Ethiopic',
]);

// Every name quoted, as the canvas library and CSS both read it.
const packedFaces = fallbackFamilies.map((f) => `"${f}"`).join(', ');

export const fallbackFontStack = `${packedFaces}, sans-serif`;

export function withFallback(fontFamily: string): string {
  return `${fontFamily}, ${fallbackFontStack}`;
}

// Callouts, placeholder captions and the empty-canvas hint: the interface's
// family, then the packed faces, and only then the machine's own. A machine
// font in front of the packed faces would draw the scripts it has (DejaVu Sans
// has Arabic, Hebrew, Georgian, Armenian and Lao) unlike the same word in a
// caption, and unlike it on another machine.
export const labelFontFamily = `Inter, ${packedFaces}, system-ui, sans-serif`;

export const interfaceFontStack = withFallback('Inter');

// The style sheet's root font reads this property, so the interface's text
// falls back to the same faces as the canvas.
export function applyInterfaceFonts(root: HTMLElement): void {
  root.style.setProperty('--interface-fonts', interfaceFontStack);
}

// The packed faces hold Hangul as whole syllables only: decomposed Korean
// (conjoining jamo, as in text copied from some systems' file names) would
// come out as a box per jamo. Texts are therefore drawn and measured composed,
// while what is stored stays as it was typed.
export function composedText(text: string): string {
  return text.normalize('NFC');
}

const characters = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

// A text shortened to `length` characters and "…", composed first as it is
// drawn. Characters are what a reader sees as one (an emoji with its joiners
// and modifiers, a flag, a letter with its marks, a Hangul syllable), so a
// text is never cut inside one.
export function shortenedText(text: string, length: number): string {
  const shown = composedText(text);
  let count = 0;
  for (const { index } of characters.segment(shown)) {
    if (count === length) return `${shown.slice(0, index)}…`;
    count += 1;
  }
  return shown;
}
