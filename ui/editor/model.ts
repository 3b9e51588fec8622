// The records of a project. They are values: nothing changes one in place, so
// anyone holding an older value (a component, an undo snapshot, the slide
// list) keeps seeing it as it was, and shallow copies are enough everywhere.
//
// Positions and sizes are canvas units (one pixel of the editing canvas at
// zoom 1); angles are degrees, clockwise about the thing's own origin.

import type { Preset } from './presets';

export interface Screenshot {
  // A data URL or any URL the web view can load; an asset reference inside
  // the automatic save.
  url: string;
  x: number;
  y: number;
  width: number;
  height: number;
  rotation?: number;
  // Vertical shear: a point u units right of the left edge moves down tilt × u.
  tilt?: number;
}

export interface Background {
  // The colour fields are all kept whatever the type, so switching between
  // solid and gradient gives the old colours back.
  type: 'solid' | 'gradient';
  color: string;
  gradientFrom?: string;
  gradientTo?: string;
  gradientAngle?: number;
  // Absent means linear.
  gradientType?: 'linear' | 'radial';
}

export type FontStyle = 'normal' | 'bold' | 'italic' | 'bold italic';

export interface TextElement {
  id: string;
  type: 'text';
  x: number;
  y: number;
  text: string;
  fontSize: number;
  fontFamily: string;
  fill: string;
  fontStyle: FontStyle;
  rotation?: number;
  // Project language code → translated text.
  localized?: Record<string, string>;
}

export interface EmojiElement {
  id: string;
  type: 'emoji';
  x: number;
  y: number;
  emoji: string;
  fontSize: number;
  rotation?: number;
}

export interface FrameElement {
  id: string;
  type: 'frame';
  // A device frame id.
  device: string;
  x: number;
  y: number;
  width: number;
  height: number;
  rotation?: number;
  tilt?: number;
  // Turn about the vertical axis; 0 or absent is flat.
  rotY?: number;
}

export interface ImageElement {
  id: string;
  type: 'image';
  src: string;
  x: number;
  y: number;
  width: number;
  height: number;
  rotation?: number;
  // 0 to 1; absent means 1.
  opacity?: number;
  tilt?: number;
}

export interface ArrowElement {
  id: string;
  type: 'arrow';
  x: number;
  y: number;
  // Flat x1, y1, x2, y2, ... relative to x, y; the head is at the last point.
  points: number[];
  stroke: string;
  strokeWidth: number;
  rotation?: number;
}

export type PointerDirection = 'up' | 'down' | 'left' | 'right';

export interface CalloutElement {
  id: string;
  type: 'callout';
  // The tip of the pointer.
  x: number;
  y: number;
  text: string;
  fontSize: number;
  // Bubble colour.
  fill: string;
  textColor: string;
  pointerDirection: PointerDirection;
  rotation?: number;
}

// Only templates make placeholders; on a slide they always carry an id (the
// template file's own form may lack it). They never rotate.
export interface PlaceholderElement {
  type: 'placeholder';
  slot: 'screenshot' | 'image';
  x: number;
  y: number;
  width: number;
  height: number;
  id: string;
}

export type Element =
  TextElement | EmojiElement | FrameElement | ImageElement | ArrowElement | CalloutElement | PlaceholderElement;

export type ElementType = Element['type'];

type DistributiveOmit<T, K extends PropertyKey> = T extends unknown ? Omit<T, K> : never;

// Fields laid over an element by updateElement; its id and kind stay.
export type ElementPatch = Partial<DistributiveOmit<Element, 'id' | 'type'>>;

export interface Slide {
  id: string;
  label: string;
  // Stacking order within each kind group, bottom first.
  elements: Element[];
  screenshot: Screenshot | null;
  background: Background;
  // How many preset widths the slide spans (2 or 3); absent means 1.
  pano?: number;
  // Project language code → asset reference of that language's screenshot.
  screenshotLocalized?: Record<string, string>;
}

export interface HistorySnapshot {
  elements: Element[];
  screenshot: Screenshot | null;
  background: Background;
}

// One slide's undo stacks: `past` oldest first, `future` with the next redo
// last.
export interface SlideHistory {
  past: HistorySnapshot[];
  future: HistorySnapshot[];
}

export interface Variant {
  id: string;
  name: string;
  // Drawn instead of every slide's own background. A cleared background is
  // absent, never null.
  background?: Background;
  // Text element id → text shown instead of the element's own.
  textOverrides?: Record<string, string>;
}

export interface HydrateInput {
  preset: Preset;
  slides: Slide[];
  currentSlideIndex: number;
  projectLocales?: string[];
  variants?: Variant[];
  // The current slide's undo stacks.
  past?: HistorySnapshot[];
  future?: HistorySnapshot[];
  // Every other slide's, by slide id.
  slideHistory?: ReadonlyMap<string, SlideHistory>;
}

// What the canvas draws during a layered capture; null draws everything.
export type CaptureLayer = 'bg' | 'device' | 'text' | 'decor';

// Stands for the slide's screenshot wherever an element id is expected.
export const screenshotId = '__screenshot__';

export const defaultBackground: Readonly<Background> = Object.freeze({
  type: 'gradient',
  color: '#6366f1',
  gradientFrom: '#6366f1',
  gradientTo: '#8b5cf6',
  gradientAngle: 135,
});

// A random RFC 4122 version 4 id. randomUUID exists only in secure contexts;
// the plain-page build can be served from elsewhere, so fall back to the same
// layout over getRandomValues, which every context has.
export function newId(): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const hex = Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export function makeSlide(
  label: string,
  elements: Element[],
  screenshot: Screenshot | null,
  background: Background,
): Slide {
  return { id: newId(), label, elements, screenshot, background };
}
