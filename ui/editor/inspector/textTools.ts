// Caption helpers the inspector shares with the canvas's text nodes: the font
// choices, the style toggles and the shrink factor a translation gets on export.

import Konva from 'konva';
import type { FontStyle } from '../model';

// Appended to a caption's family wherever it is drawn or measured, so scripts
// the chosen family lacks fall back to the packed Noto families.
export const fallbackFontStack =
  '"Noto Sans", "Noto Sans JP", "Noto Sans KR", "Noto Sans SC", "Noto Sans Arabic", "Noto Sans Hebrew", sans-serif';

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

function styleOf(bold: boolean, italic: boolean): FontStyle {
  if (bold && italic) return 'bold italic';
  if (bold) return 'bold';
  if (italic) return 'italic';
  return 'normal';
}

export function toggleBold(fontStyle: string): FontStyle {
  return styleOf(!fontStyle.includes('bold'), fontStyle.includes('italic'));
}

export function toggleItalic(fontStyle: string): FontStyle {
  return styleOf(fontStyle.includes('bold'), !fontStyle.includes('italic'));
}

// The room a caption has between its left edge and 16 units before the
// canvas's right edge.
export function availableTextWidth(x: number, canvasWidth: number): number {
  return Math.max(40, canvasWidth - x - 16);
}

// The factor a caption is drawn at so that it fits the room; never below 0.65,
// so a far too long translation overflows rather than turning unreadable.
export function fitScale(
  text: string,
  fontSize: number,
  fontFamily: string,
  fontStyle: string,
  availableWidth: number,
): number {
  if (text === '' || availableWidth <= 0) return 1;
  // Measured exactly as the canvas will draw it, longest line included.
  const probe = new Konva.Text({ text, fontSize, fontStyle, fontFamily: `${fontFamily}, ${fallbackFontStack}` });
  const measured = probe.width();
  probe.destroy();
  return measured <= availableWidth ? 1 : Math.max(0.65, availableWidth / measured);
}
