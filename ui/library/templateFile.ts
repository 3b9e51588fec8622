// The template file: one slide's design without its pictures. Files come from
// anywhere, so every template passes the normaliser below before it is used:
// numbers are clamped into their ranges, texts cut to their limits, unknown
// values replaced by defaults, and only unusable elements are dropped. It
// never throws.

import { bounds } from '../editor/bounds';
import {
  clampColor,
  clampInto,
  clampString,
  fields,
  readElementFields,
  templateRules,
  type ElementFields,
} from '../editor/elementFields';
import type { Background } from '../editor/model';
import { parseJsonText } from '../base/jsonText';

// The clamps templates are read with, the same for every other stored file.
export { clampNumber, clampString } from '../editor/elementFields';

// An element as a template carries it: no id (a slide gives it one).
export type TemplateElement = ElementFields;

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
export const maxPreviewLength = 2_000_000;
export const maxTemplateElements = 200;

export function normalizeBackground(value: unknown): Background {
  const o = fields(value);
  const color = clampColor(o.color, '#1a1a2e');
  if (o.type !== 'gradient') return { type: 'solid', color };
  return {
    type: 'gradient',
    color,
    gradientFrom: clampColor(o.gradientFrom, color),
    gradientTo: clampColor(o.gradientTo, color),
    gradientAngle: clampInto(o.gradientAngle, bounds.gradientAngle, 135),
    gradientType: o.gradientType === 'radial' ? 'radial' : 'linear',
  };
}

// The same reading of elements as project files and the automatic save get,
// with the template's limits and samples.
export function normalizeElement(value: unknown): TemplateElement | undefined {
  return readElementFields(value, templateRules);
}

function optionalText(value: unknown, maxLength: number): string | undefined {
  const text = clampString(value, maxLength);
  return text === '' ? undefined : text;
}

export function parseTemplate(text: string): TemplateParseResult {
  if (text.length > maxTemplateLength) return { ok: false, error: 'file too large' };
  let parsed: unknown;
  try {
    parsed = parseJsonText(text);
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
    typeof meta.preview === 'string' &&
    meta.preview.startsWith('data:image/') &&
    meta.preview.length <= maxPreviewLength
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
