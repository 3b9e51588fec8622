// The fields of elements and backgrounds read from files that come from
// anywhere (templates, project files, the automatic save): numbers clamped
// into their ranges, texts cut to their limits, unknown values replaced by
// defaults, and only elements that cannot be drawn left out. Nothing here
// throws, whatever the value.

import { bounds, type Range } from './bounds';
import type { Element, FontStyle } from './model';

type WithoutId<T> = T extends unknown ? Omit<T, 'id'> : never;

// An element without its id: a template's form, and a document's before the
// id is checked.
export type ElementFields = WithoutId<Element>;

export const maxCoordinate = bounds.coordinate.max;
export const maxImageSrcLength = 200_000;

export const knownFrameIds: readonly string[] = Object.freeze([
  'iphone-17-pro-max',
  'iphone-17-pro',
  'iphone-17-air',
  'iphone-17',
  'galaxy-s25-ultra',
  'galaxy-s25',
  'pixel-9-pro',
  'pixel-9',
  'macbook-pro-16',
  'macbook-air-15',
  'ipad-pro',
  'browser-desktop',
]);

export function clampNumber(value: unknown, min: number, max: number, fallback = 0): number {
  const v = typeof value === 'number' && Number.isFinite(value) ? value : fallback;
  return Math.min(max, Math.max(min, v));
}

export function clampString(value: unknown, maxLength: number, fallback = ''): string {
  return typeof value === 'string' ? value.slice(0, maxLength) : fallback;
}

// Colour texts reach style sheets (card previews, swatches) as well as the
// canvas: one that is not a plain colour (a url(...), say, which would make
// the page fetch it) reads as unknown and gets the default.
const plainColor = /^(#[0-9a-f]{3,8}|[a-z]+|(rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\([0-9a-z%.,\s/+-]*\))$/i;

export function clampColor(value: unknown, fallback: string): string {
  const text = clampString(value, 50, fallback);
  return plainColor.test(text) ? text : fallback;
}

export type Fields = Record<string, unknown>;

export const isList = (v: unknown): v is unknown[] => Array.isArray(v);
export const isRecord = (v: unknown): v is Fields => typeof v === 'object' && v !== null && !isList(v);

// Anything that is not an object reads as an empty one.
export function fields(value: unknown): Fields {
  return typeof value === 'object' && value !== null ? (value as Fields) : {};
}

export function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

// A number of a field of the document model, within that field's range.
export const clampInto = (v: unknown, range: Range, fallback: number) => clampNumber(v, range.min, range.max, fallback);
export const coordinate = (v: unknown) => clampInto(v, bounds.coordinate, 0);
export const boxSize = (v: unknown, fallback: number) => clampInto(v, bounds.boxSize, fallback);
export const rotationOf = (v: unknown) => clampInto(v, bounds.rotation, 0);
export const tiltOf = (v: unknown) => clampInto(v, bounds.tilt, 0);

// Where the readers of templates and of documents differ.
export interface ElementRules {
  // The element's own words (a text's or callout's text, an emoji): templates
  // cut them to their limits and put in a sample when missing; documents keep
  // what the user wrote, whole.
  words(value: unknown, maxLength: number, sample: string): string;
  // An image's source, or undefined to leave the image out.
  imageSrc(value: unknown): string | undefined;
  // Whether an optional field the input lacks (rotation, tilt, opacity) is
  // written with its neutral value, or stays absent.
  fillOptional: boolean;
  // The sizes of texts, emoji and callouts.
  fontSize: Range;
}

export const templateRules: ElementRules = {
  words: (value, maxLength, sample) => clampString(value, maxLength, sample),
  imageSrc: (v) =>
    typeof v === 'string' && v.startsWith('data:image/') && v.length <= maxImageSrcLength ? v : undefined,
  fillOptional: true,
  // The template format's own limit, narrower than a project's.
  fontSize: { min: 4, max: 600 },
};

// An element's fields by its kind, or undefined for one that cannot be drawn
// (an unknown kind, an image without a usable source, an arrow of fewer than
// two points).
export function readElementFields(value: unknown, rules: ElementRules): ElementFields | undefined {
  const o = fields(value);
  const optional = (key: string, read: (v: unknown) => number) =>
    rules.fillOptional || Object.hasOwn(o, key) ? { [key]: read(o[key]) } : {};
  if (o.type === 'placeholder') {
    return {
      type: 'placeholder',
      slot: o.slot === 'screenshot' ? 'screenshot' : 'image',
      x: coordinate(o.x),
      y: coordinate(o.y),
      width: boxSize(o.width, 200),
      height: boxSize(o.height, 200),
    };
  }
  const common = { x: coordinate(o.x), y: coordinate(o.y), ...optional('rotation', rotationOf) };
  const fontSize = (v: unknown, fallback: number) => clampInto(v, rules.fontSize, fallback);
  switch (o.type) {
    case 'text':
      return {
        type: 'text',
        ...common,
        text: rules.words(o.text, 2000, 'Text'),
        fontSize: fontSize(o.fontSize, 18),
        fontFamily: clampString(o.fontFamily, 60, 'Inter'),
        fill: clampColor(o.fill, '#ffffff'),
        // Kept as any short text, as the file gave it.
        fontStyle: clampString(o.fontStyle, 20, 'normal') as FontStyle,
      };
    case 'emoji':
      return {
        type: 'emoji',
        ...common,
        emoji: rules.words(o.emoji, 20, '\u2728'),
        fontSize: fontSize(o.fontSize, 32),
      };
    case 'frame':
      return {
        type: 'frame',
        ...common,
        device: oneOf(o.device, knownFrameIds, 'iphone-17-pro'),
        width: boxSize(o.width, 296),
        height: boxSize(o.height, 622),
        ...optional('tilt', tiltOf),
      };
    case 'image': {
      const src = rules.imageSrc(o.src);
      if (src === undefined) return undefined;
      return {
        type: 'image',
        ...common,
        src,
        width: boxSize(o.width, 100),
        height: boxSize(o.height, 100),
        ...optional('opacity', (v) => clampInto(v, bounds.opacity, 1)),
        ...optional('tilt', tiltOf),
      };
    }
    case 'arrow': {
      const points = (Array.isArray(o.points) ? o.points.slice(0, 8) : []).map(coordinate);
      if (points.length < 4) return undefined;
      return {
        type: 'arrow',
        ...common,
        points,
        stroke: clampColor(o.stroke, '#ffffff'),
        strokeWidth: clampInto(o.strokeWidth, bounds.strokeWidth, 4),
      };
    }
    case 'callout':
      return {
        type: 'callout',
        ...common,
        text: rules.words(o.text, 500, 'Tap here'),
        fontSize: fontSize(o.fontSize, 16),
        fill: clampColor(o.fill, '#6366f1'),
        textColor: clampColor(o.textColor, '#ffffff'),
        pointerDirection: oneOf(o.pointerDirection, ['up', 'down', 'left', 'right'] as const, 'down'),
      };
    default:
      return undefined;
  }
}
