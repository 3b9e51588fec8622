// The one reader of stored projects: project files of every version, the
// older one-slide form and the automatic save. Each slide, element, preset and
// history entry is checked against the document model; what does not fit is
// repaired or left out, so that whatever loads can be drawn, switched to and
// exported. A document with nothing usable left is refused as a whole.

import { bounds } from './bounds';
import {
  clampColor,
  clampInto,
  fields,
  isList,
  isRecord,
  maxCoordinate,
  readElementFields,
  type ElementRules,
} from './elementFields';
import {
  defaultBackground,
  makeSlide,
  newId,
  type Background,
  type Element,
  type HistorySnapshot,
  type HydrateInput,
  type Screenshot,
  type Slide,
  type SlideHistory,
  type Variant,
} from './model';
import { drawableExportSize, presets, type Platform, type Preset } from './presets';
import { parseJsonText } from '../base/jsonText';

// Documents keep the user's own words whole and take any image address the
// web view may load (data URLs, asset references, web addresses); a missing
// text reads as an empty one rather than as a sample nobody wrote.
const documentRules: ElementRules = {
  words: (value) => (typeof value === 'string' ? value : ''),
  imageSrc: (value) => (typeof value === 'string' ? value : undefined),
  fillOptional: false,
  fontSize: bounds.fontSize,
};

// The most A/B variants a project holds.
const maxVariants = 3;

// An id that is a non-empty text not taken yet in its list, else a new one.
function uniqueId(value: unknown, taken: Set<string>): string {
  const id = typeof value === 'string' && value !== '' && !taken.has(value) ? value : newId();
  taken.add(id);
  return id;
}

// A map of texts, entries of other values left out.
function textMap(value: unknown): Record<string, string> | undefined {
  if (!isRecord(value)) return undefined;
  return Object.fromEntries(
    Object.entries(value).filter((entry): entry is [string, string] => typeof entry[1] === 'string'),
  );
}

const has = (o: Record<string, unknown>, key: string) => Object.hasOwn(o, key);

export function readElement(value: unknown, taken: Set<string>): Element | undefined {
  const o = fields(value);
  const el = readElementFields(o, documentRules);
  if (!el) return undefined;
  const id = uniqueId(o.id, taken);
  if (el.type === 'text') {
    const localized = textMap(o.localized);
    return { id, ...el, ...(localized && { localized }) };
  }
  if (el.type === 'frame' && has(o, 'rotY')) return { id, ...el, rotY: clampInto(o.rotY, bounds.rotY, 0) };
  return { id, ...el };
}

export function readElements(value: unknown): Element[] {
  const taken = new Set<string>();
  return (isList(value) ? value : []).flatMap((e) => readElement(e, taken) ?? []);
}

// A screenshot is read as an image whose source is its url; without a url
// there is none.
export function readScreenshot(value: unknown): Screenshot | null {
  const o = fields(value);
  const image = readElementFields({ ...o, type: 'image', src: o.url }, documentRules);
  if (image?.type !== 'image') return null;
  const { src, x, y, width, height } = image;
  return {
    url: src,
    x,
    y,
    width,
    height,
    ...(image.rotation !== undefined && { rotation: image.rotation }),
    ...(image.tilt !== undefined && { tilt: image.tilt }),
  };
}

// A missing background is the default one. The colour fields are kept
// whatever the type, as the editor keeps them.
export function readBackground(value: unknown): Background {
  if (!isRecord(value)) return { ...defaultBackground };
  const color = clampColor(value.color, defaultBackground.color);
  return {
    type: value.type === 'gradient' ? 'gradient' : 'solid',
    color,
    ...(has(value, 'gradientFrom') && {
      gradientFrom: clampColor(value.gradientFrom, defaultBackground.gradientFrom!),
    }),
    ...(has(value, 'gradientTo') && { gradientTo: clampColor(value.gradientTo, defaultBackground.gradientTo!) }),
    ...(has(value, 'gradientAngle') && { gradientAngle: clampInto(value.gradientAngle, bounds.gradientAngle, 135) }),
    ...((value.gradientType === 'linear' || value.gradientType === 'radial') && { gradientType: value.gradientType }),
  };
}

// A slide is anything that is an object; what it lacks is filled in. `at` is
// its position, for the label of a slide that has none.
export function readSlide(value: unknown, at: number, taken: Set<string>): Slide | undefined {
  if (!isRecord(value)) return undefined;
  const localized = textMap(value.screenshotLocalized);
  return {
    id: uniqueId(value.id, taken),
    label: typeof value.label === 'string' ? value.label : `Slide ${at + 1}`,
    elements: readElements(value.elements),
    screenshot: readScreenshot(value.screenshot),
    background: readBackground(value.background),
    // Only the widths the editor makes: anything else is one slot.
    ...((value.pano === 2 || value.pano === 3) && { pano: value.pano }),
    ...(localized && { screenshotLocalized: localized }),
  };
}

export function readSnapshot(value: unknown): HistorySnapshot | undefined {
  if (!isRecord(value)) return undefined;
  return {
    elements: readElements(value.elements),
    screenshot: readScreenshot(value.screenshot),
    background: readBackground(value.background),
  };
}

const readSnapshots = (value: unknown) => (isList(value) ? value : []).flatMap((s) => readSnapshot(s) ?? []);

const platforms: readonly Platform[] = ['ios', 'android', 'macos'];
const presetSizes = ['exportWidth', 'exportHeight', 'previewWidth', 'previewHeight'] as const;

// A preset record as stored, with what it lacks (or holds in a form that
// cannot be used) taken from the preset of the same id. A record that names
// no preset and lacks a size or a platform cannot be used. An export size
// larger than the web view can draw is scaled down to one it can.
export function readPreset(value: unknown): Preset | undefined {
  if (!isRecord(value) || typeof value.id !== 'string' || value.id === '') return undefined;
  const id = value.id;
  const row = presets.find((p) => p.id === id);
  const sizeOf = (key: (typeof presetSizes)[number]) => {
    const v = value[key];
    return typeof v === 'number' && Number.isFinite(v) && v >= 1 && v <= maxCoordinate ? v : row?.[key];
  };
  const [exportWidth, exportHeight, previewWidth, previewHeight] = presetSizes.map(sizeOf);
  const platform = platforms.includes(value.platform as Platform) ? (value.platform as Platform) : row?.platform;
  if (
    platform === undefined ||
    exportWidth === undefined ||
    exportHeight === undefined ||
    previewWidth === undefined ||
    previewHeight === undefined
  ) {
    return undefined;
  }
  const label = typeof value.label === 'string' ? value.label : (row?.label ?? id);
  const preset: Preset = {
    id,
    label,
    platform,
    ...drawableExportSize(exportWidth, exportHeight),
    previewWidth,
    previewHeight,
  };
  // The table's own record when nothing differs, as the preset select gives it.
  return row && (Object.keys(row) as Array<keyof Preset>).every((k) => row[k] === preset[k]) ? row : preset;
}

export function readVariants(value: unknown): Variant[] {
  const taken = new Set<string>();
  return (isList(value) ? value : [])
    .filter(isRecord)
    .slice(0, maxVariants)
    .map((v) => {
      const textOverrides = textMap(v.textOverrides);
      return {
        id: uniqueId(v.id, taken),
        name: typeof v.name === 'string' ? v.name : '',
        ...(isRecord(v.background) && { background: readBackground(v.background) }),
        ...(textOverrides && { textOverrides }),
      };
    });
}

// Language codes: texts, each once.
export function readLocales(value: unknown): string[] {
  return [...new Set((isList(value) ? value : []).filter((c): c is string => typeof c === 'string' && c !== ''))];
}

export type DocumentForm = 'project' | 'session';
export type DocumentRefusal = 'not-json' | 'no-preset' | 'no-slides';
export type DocumentRead = { ok: true; input: HydrateInput } | { ok: false; reason: DocumentRefusal };

// The slides of a document, with the index of the one that was current among
// those kept: the nearest kept one at or after it, else the last; and the
// undo stacks each kept slide carries, by its id as read.
function readSlides(
  list: unknown[],
  current: unknown,
): { slides: Slide[]; index: number; slideHistory: Map<string, SlideHistory> } {
  const taken = new Set<string>();
  const kept: number[] = [];
  const slideHistory = new Map<string, SlideHistory>();
  const slides = list.flatMap((value, i) => {
    const slide = readSlide(value, i, taken);
    if (!slide) return [];
    kept.push(i);
    const { past, future } = value as Record<string, unknown>;
    slideHistory.set(slide.id, { past: readSnapshots(past), future: readSnapshots(future) });
    return slide;
  });
  const wanted = typeof current === 'number' && Number.isFinite(current) ? Math.trunc(current) : 0;
  const at = kept.findIndex((i) => i >= wanted);
  return { slides, index: at < 0 ? slides.length - 1 : at, slideHistory };
}

// A project file (`form` "project") may be the one-slide form without a
// slide list; the automatic save always has its list and carries the undo
// history.
export function readDocument(doc: unknown, form: DocumentForm): DocumentRead {
  if (!isRecord(doc)) return { ok: false, reason: 'no-preset' };
  const preset = readPreset(doc.preset);
  if (!preset) return { ok: false, reason: 'no-preset' };
  const listed = isList(doc.slides) && doc.slides.length > 0 ? doc.slides : null;
  let slides: Slide[];
  let index = 0;
  let slideHistory = new Map<string, SlideHistory>();
  if (listed) {
    ({ slides, index, slideHistory } = readSlides(listed, doc.currentSlideIndex));
    if (slides.length === 0) return { ok: false, reason: 'no-slides' };
  } else if (form === 'project') {
    slides = [
      makeSlide('Slide 1', readElements(doc.elements), readScreenshot(doc.screenshot), readBackground(doc.background)),
    ];
  } else {
    return { ok: false, reason: 'no-slides' };
  }
  const input: HydrateInput = {
    preset,
    slides,
    currentSlideIndex: index,
    projectLocales: readLocales(doc.projectLocales),
    variants: readVariants(doc.variants),
  };
  // The current slide's stacks are the top-level ones, which older sessions
  // hold alone; its own entry repeats them.
  if (form === 'session') {
    input.past = readSnapshots(doc.past);
    input.future = readSnapshots(doc.future);
    slideHistory.delete(slides[index].id);
    input.slideHistory = slideHistory;
  }
  return { ok: true, input };
}

export function readDocumentText(text: string, form: DocumentForm): DocumentRead {
  let doc: unknown;
  try {
    doc = parseJsonText(text);
  } catch {
    return { ok: false, reason: 'not-json' };
  }
  return readDocument(doc, form);
}
