// What a caption shows and how: its text for the language and variant on
// show, the fitting of a translation into the room left of the canvas edge,
// and right-to-left drawing.

import type { EmojiElement, FontStyle, TextElement, Variant } from '../model';
import { composedText } from '../../base/fonts';

export const rtlLanguages: readonly string[] = Object.freeze(['ar', 'he', 'fa', 'ur']);

export const fontFamilies: readonly string[] = Object.freeze([
  'Inter',
  'Roboto',
  'Montserrat',
  'Poppins',
  'Space Grotesk',
  'Playfair Display',
  'Georgia',
  'Impact',
  'Arial',
  'Courier New',
]);

// The font choices offered for a caption: a family that is not in the list
// (a template may carry any) comes first, so the choice shows what is drawn.
export function fontChoices(fontFamily: string): string[] {
  return fontFamilies.includes(fontFamily) ? [...fontFamilies] : [fontFamily, ...fontFamilies];
}

// A translation never shrinks below this share of its size: past it the
// caption overflows rather than turning unreadable.
export const minimumFit = 0.65;

export function availableTextWidth(x: number, canvasWidth: number): number {
  return Math.max(40, canvasWidth - x - 16);
}

export function fitFactor(measuredWidth: number, availableWidth: number): number {
  if (availableWidth <= 0 || measuredWidth <= availableWidth) return 1;
  return Math.max(minimumFit, availableWidth / measuredWidth);
}

export function isRtlLocale(locale: string): boolean {
  return rtlLanguages.includes(locale.split('-')[0].toLowerCase());
}

export interface ShownText {
  text: string;
  // A translation is on show: it is fitted and may run right to left.
  localized: boolean;
  rtl: boolean;
}

function nonEmpty(v: unknown): v is string {
  return typeof v === 'string' && v !== '';
}

// The text as drawn: composed (composedText).
export function shownText(el: TextElement | EmojiElement, locale: string | null, variant: Variant | null): ShownText {
  const shown = (text: string, localized = false, rtl = false) => ({ text: composedText(text), localized, rtl });
  if (el.type === 'emoji') return shown(el.emoji);
  const overrides = variant?.textOverrides;
  const override = overrides && Object.hasOwn(overrides, el.id) ? overrides[el.id] : undefined;
  if (nonEmpty(override)) return shown(override);
  const translation =
    locale !== null && el.localized && Object.hasOwn(el.localized, locale) ? el.localized[locale] : undefined;
  if (locale !== null && nonEmpty(translation)) return shown(translation, true, isRtlLocale(locale));
  return shown(el.text);
}

export function toggleBold(style: FontStyle): FontStyle {
  const italic = style.includes('italic');
  if (style.includes('bold')) return italic ? 'italic' : 'normal';
  return italic ? 'bold italic' : 'bold';
}

export function toggleItalic(style: FontStyle): FontStyle {
  const bold = style.includes('bold');
  if (style.includes('italic')) return bold ? 'bold' : 'normal';
  return bold ? 'bold italic' : 'italic';
}
