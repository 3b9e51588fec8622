// Small records for the tests of project files, the automatic save, export and
// the editors.
import type { CalloutElement, Element, Slide, TextElement } from '../model';

export const png = 'data:image/png;base64,iVBORw0KGgo=';

export const image = (id: string, src: string): Element => ({
  id,
  type: 'image',
  src,
  x: 0,
  y: 0,
  width: 10,
  height: 10,
});
export const caption = (id: string, text: string): TextElement => ({
  id,
  type: 'text',
  x: 0,
  y: 0,
  text,
  fontSize: 28,
  fontFamily: 'Inter',
  fill: '#ffffff',
  fontStyle: 'bold',
});
export const callout = (id: string, text: string): CalloutElement => ({
  id,
  type: 'callout',
  x: 0,
  y: 0,
  text,
  fontSize: 20,
  fill: '#6366f1',
  textColor: '#ffffff',
  pointerDirection: 'down',
});
export const emoji = (id: string): Element => ({ id, type: 'emoji', x: 1, y: 2, emoji: '🔥', fontSize: 52 });

export const slide = (id: string, elements: Element[] = [], extra: Partial<Slide> = {}): Slide => ({
  id,
  label: id,
  elements,
  screenshot: null,
  background: { type: 'solid', color: '#101010' },
  ...extra,
});
