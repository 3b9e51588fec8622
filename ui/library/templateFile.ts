// The template file: one slide's design without its pictures. Files come from
// anywhere, so every template passes the normaliser below before it is used:
// numbers are clamped into their ranges, texts cut to their limits, unknown
// values replaced by defaults, and only unusable elements are dropped. It
// never throws.

import type { Background, Element, FontStyle } from '../editor/model';

type WithoutId<T> = T extends unknown ? Omit<T, 'id'> : never;

// An element as a template carries it: no id (a slide gives it one).
export type TemplateElement = WithoutId<Element>;

export interface TemplateMeta {
  name: string;
  author?: string;
  description?: string;
  preview?: string;
  createdAt: string;
  appVersion: string;
}

export interface TemplateSlide {
  background: Background;
  elements: TemplateElement[];
  // The preset the slide was made at; informational only.
  preset: string;
}

export interface TemplateFile {
  schema: 1;
  meta: TemplateMeta;
  slide: TemplateSlide;
}

export type TemplateParseResult = { ok: false; error: string } | { ok: true; template: TemplateFile };

export const templateExtension = 'tavrotemplate';
export const maxTemplateLength = 5_242_880;
export const maxCoordinate = 20000;
export const maxPreviewLength = 2_000_000;
export const maxImageSrcLength = 200_000;
export const maxTemplateElements = 200;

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

type Fields = Record<string, unknown>;

// Anything that is not an object reads as an empty one.
function fields(value: unknown): Fields {
  return typeof value === 'object' && value !== null ? (value as Fields) : {};
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

const coordinate = (v: unknown) => clampNumber(v, -maxCoordinate, maxCoordinate, 0);
const size = (v: unknown, fallback: number) => clampNumber(v, 1, maxCoordinate, fallback);
const fontSize = (v: unknown, fallback: number) => clampNumber(v, 4, 600, fallback);
const tilt = (v: unknown) => clampNumber(v, -0.4, 0.4, 0);

export function normalizeBackground(value: unknown): Background {
  const o = fields(value);
  const color = clampColor(o.color, '#1a1a2e');
  if (o.type !== 'gradient') return { type: 'solid', color };
  return {
    type: 'gradient',
    color,
    gradientFrom: clampColor(o.gradientFrom, color),
    gradientTo: clampColor(o.gradientTo, color),
    gradientAngle: clampNumber(o.gradientAngle, 0, 360, 135),
    gradientType: o.gradientType === 'radial' ? 'radial' : 'linear',
  };
}

export function normalizeElement(value: unknown): TemplateElement | undefined {
  const o = fields(value);
  if (o.type === 'placeholder') {
    return {
      type: 'placeholder',
      slot: o.slot === 'screenshot' ? 'screenshot' : 'image',
      x: coordinate(o.x),
      y: coordinate(o.y),
      width: size(o.width, 200),
      height: size(o.height, 200),
    };
  }
  const common = { x: coordinate(o.x), y: coordinate(o.y), rotation: clampNumber(o.rotation, -360, 360, 0) };
  switch (o.type) {
    case 'text':
      return {
        type: 'text',
        ...common,
        text: clampString(o.text, 2000, 'Text'),
        fontSize: fontSize(o.fontSize, 18),
        fontFamily: clampString(o.fontFamily, 60, 'Inter'),
        fill: clampColor(o.fill, '#ffffff'),
        // Kept as any short text, as the file gave it.
        fontStyle: clampString(o.fontStyle, 20, 'normal') as FontStyle,
      };
    case 'emoji':
      return { type: 'emoji', ...common, emoji: clampString(o.emoji, 20, '\u2728'), fontSize: fontSize(o.fontSize, 32) };
    case 'frame':
      return {
        type: 'frame',
        ...common,
        device: oneOf(o.device, knownFrameIds, 'iphone-17-pro'),
        width: size(o.width, 296),
        height: size(o.height, 622),
        tilt: tilt(o.tilt),
      };
    case 'image': {
      if (typeof o.src !== 'string' || !o.src.startsWith('data:image/') || o.src.length > maxImageSrcLength) return undefined;
      return {
        type: 'image',
        ...common,
        src: o.src,
        width: size(o.width, 100),
        height: size(o.height, 100),
        opacity: clampNumber(o.opacity, 0, 1, 1),
        tilt: tilt(o.tilt),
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
        strokeWidth: clampNumber(o.strokeWidth, 1, 100, 4),
      };
    }
    case 'callout':
      return {
        type: 'callout',
        ...common,
        text: clampString(o.text, 500, 'Tap here'),
        fontSize: fontSize(o.fontSize, 16),
        fill: clampColor(o.fill, '#6366f1'),
        textColor: clampColor(o.textColor, '#ffffff'),
        pointerDirection: oneOf(o.pointerDirection, ['up', 'down', 'left', 'right'] as const, 'down'),
      };
    default:
      return undefined;
  }
}

function optionalText(value: unknown, maxLength: number): string | undefined {
  const text = clampString(value, maxLength);
  return text === '' ? undefined : text;
}

export function parseTemplate(text: string): TemplateParseResult {
  if (text.length > maxTemplateLength) return { ok: false, error: 'file too large' };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { ok: false, error: 'not valid JSON' };
  }
  const root = fields(parsed);
  if (root.schema !== 1) return { ok: false, error: 'unsupported schema' };
  const meta = fields(root.meta);
  const name = clampString(meta.name, 60).trim();
  if (name === '') return { ok: false, error: 'missing name' };
  const slide = fields(root.slide);
  const elements = (Array.isArray(slide.elements) ? slide.elements.slice(0, maxTemplateElements) : [])
    .map(normalizeElement)
    .filter((e): e is TemplateElement => e !== undefined);

  const author = optionalText(meta.author, 60);
  const description = optionalText(meta.description, 200);
  // A preview past the limit would no longer decode once cut, so it is left out.
  const preview =
    typeof meta.preview === 'string' && meta.preview.startsWith('data:image/') && meta.preview.length <= maxPreviewLength
      ? meta.preview
      : undefined;
  const outMeta: TemplateMeta = {
    name,
    ...(author !== undefined && { author }),
    ...(description !== undefined && { description }),
    ...(preview !== undefined && { preview }),
    createdAt: clampString(meta.createdAt, 40, new Date().toISOString()),
    appVersion: clampString(meta.appVersion, 20, '?'),
  };

  return {
    ok: true,
    template: {
      schema: 1,
      meta: outMeta,
      slide: {
        background: normalizeBackground(slide.background),
        elements,
        preset: clampString(slide.preset, 40, 'iphone-6-9'),
      },
    },
  };
}
