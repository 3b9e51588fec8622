// The one editor store: the slide list, the live content of the slide being
// edited, selection, zoom, project languages, A/B variants, the export view
// that captures steer, and the undo history.
//
// Every action builds new lists and records; nothing a caller handed in or
// read out is ever changed in place.

import { create } from 'zustand';
import {
  defaultBackground,
  makeSlide,
  newId,
  screenshotId,
  type Background,
  type CaptureLayer,
  type Element,
  type ElementPatch,
  type HistorySnapshot,
  type HydrateInput,
  type Screenshot,
  type Slide,
  type SlideHistory,
  type Variant,
} from './model';
import { defaultPreset, type Preset } from './presets';
import { clampCoordinate } from './bounds';

export const historyLimit = 50;

export interface EditorState {
  preset: Preset;
  // Always preset.previewWidth × pano.
  canvasWidth: number;
  canvasHeight: number;
  // The live slide: the entry of `slides` at currentSlideIndex is stale until
  // it is written back.
  screenshot: Screenshot | null;
  background: Background;
  elements: Element[];
  // An element id, screenshotId or null.
  selectedId: string | null;
  zoom: number;
  slides: Slide[];
  currentSlideIndex: number;
  projectLocales: string[];
  exportLocale: string | null;
  exportScreenshotUrl: string | null;
  variants: Variant[];
  exportVariant: Variant | null;
  pano: number;
  isCapturing: boolean;
  captureLayer: CaptureLayer | null;
  // Undo stack of the live slide, oldest first.
  _past: HistorySnapshot[];
  // Redo stack of the live slide, the next redo last.
  _future: HistorySnapshot[];
  canUndo: boolean;
  canRedo: boolean;
  // The undo stacks of the slides that are not live, by slide id. A snapshot
  // names no slide, so each slide keeps its own pair: undo after a slide
  // switch undoes that slide's edits and never pours another slide's content
  // into it. The live slide's pair is `_past` / `_future`.
  _slideHistory: ReadonlyMap<string, SlideHistory>;
  // Counts the projects loaded (opened or restored): work that outlives a
  // load, such as a translation, lands only on the project it started on.
  projectGeneration: number;
}

export interface EditorActions {
  setProjectLocales(list: string[]): void;
  setExportView(locale: string | null, url: string | null): void;
  setVariants(list: Variant[]): void;
  setExportVariant(variant: Variant | null): void;
  setPano(n: number): void;
  setIsCapturing(flag: boolean): void;
  setCaptureLayer(layer: CaptureLayer | null): void;
  // Source text → (project language code → translated text).
  applyTranslations(map: Record<string, Record<string, string>>): void;
  pushHistory(): void;
  undo(): void;
  redo(): void;
  setPreset(preset: Preset): void;
  setScreenshot(screenshot: Screenshot | null): void;
  updateScreenshot(patch: Partial<Screenshot>): void;
  setBackground(background: Background): void;
  addElement(element: Element): void;
  updateElement(id: string, patch: ElementPatch): void;
  removeElement(id: string): void;
  duplicateElement(id: string): void;
  moveElementUp(id: string): void;
  moveElementDown(id: string): void;
  setSelectedId(id: string | null): void;
  setZoom(z: number): void;
  addSlide(): void;
  removeSlide(index: number): void;
  switchSlide(index: number): void;
  duplicateSlide(index: number): void;
  appendSlides(list: Slide[]): void;
  hydrate(input: HydrateInput): void;
}

export type EditorStore = EditorState & EditorActions;

type LiveContent = Pick<EditorState, 'elements' | 'screenshot' | 'background'>;

function copyContent(c: LiveContent): HistorySnapshot {
  return {
    elements: c.elements.map((e) => ({ ...e })),
    screenshot: c.screenshot ? { ...c.screenshot } : null,
    background: { ...c.background },
  };
}

function lastEntries<T>(list: T[]): T[] {
  return list.length > historyLimit ? list.slice(list.length - historyLimit) : list;
}

// The fields a history action sets besides its own change: the live slide as
// it was, pushed onto the undo stack, and the redo stack emptied.
function pushed(s: EditorState): Partial<EditorState> {
  return { _past: lastEntries([...s._past, copyContent(s)]), _future: [], canUndo: true, canRedo: false };
}

// The slide list with the live content written into the current entry.
export function writeBackLiveSlide(s: EditorState): Slide[] {
  const current = s.slides[s.currentSlideIndex];
  if (!current) return s.slides;
  // Spreading over the slide keeps its keys in their order; a width of 1 is
  // stored as no pano key at all.
  const { pano: _dropped, ...own } = current;
  const written: Slide = s.pano > 1 ? { ...current, ...copyContent(s), pano: s.pano } : { ...own, ...copyContent(s) };
  return s.slides.map((slide, i) => (i === s.currentSlideIndex ? written : slide));
}

// The store fields that make `slide` the live one.
export function loadLiveSlide(s: Pick<EditorState, 'preset'>, slide: Slide): Partial<EditorState> {
  const pano = slide.pano ?? 1;
  return {
    ...copyContent(slide),
    pano,
    canvasWidth: s.preset.previewWidth * pano,
    selectedId: null,
  };
}

const noHistory: SlideHistory = { past: [], future: [] };

// Parks the live slide's undo stacks under `leaving` and takes up those of
// `entering` (empty for a slide never edited). `leaving` null drops the live
// stacks: their slide is gone.
function swapHistory(s: EditorState, leaving: string | null, entering: string): Partial<EditorState> {
  const parked = new Map(s._slideHistory);
  if (leaving !== null) parked.set(leaving, { past: s._past, future: s._future });
  const next = parked.get(entering) ?? noHistory;
  parked.delete(entering);
  return {
    _past: next.past,
    _future: next.future,
    canUndo: next.past.length > 0,
    canRedo: next.future.length > 0,
    _slideHistory: parked,
  };
}

// The stored stacks of the slides other than the current one, each as long
// as the store keeps it.
function storedSlideHistory(input: HydrateInput, slides: Slide[], current: number): Map<string, SlideHistory> {
  const parked = new Map<string, SlideHistory>();
  slides.forEach((slide, i) => {
    const h = input.slideHistory?.get(slide.id);
    if (i === current || !h || (h.past.length === 0 && h.future.length === 0)) return;
    parked.set(slide.id, { past: lastEntries(h.past), future: lastEntries(h.future) });
  });
  return parked;
}

function isSlideIndex(slides: Slide[], index: number): boolean {
  return Number.isInteger(index) && index >= 0 && index < slides.length;
}

function clamp(v: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, v));
}

function translated(elements: Element[], map: Record<string, Record<string, string>>): Element[] {
  let changed = false;
  const out = elements.map((e) => {
    // Own keys only: a caption reading "constructor" must not pick up an
    // inherited property of the map.
    if (e.type !== 'text' || !Object.hasOwn(map, e.text)) return e;
    changed = true;
    return { ...e, localized: { ...(e.localized ?? {}), ...map[e.text] } };
  });
  return changed ? out : elements;
}

function freshSlide(label: string): Slide {
  return makeSlide(label, [], null, { ...defaultBackground });
}

function initialState(): EditorState {
  const first = freshSlide('Slide 1');
  return {
    preset: defaultPreset,
    canvasWidth: defaultPreset.previewWidth,
    canvasHeight: defaultPreset.previewHeight,
    screenshot: null,
    background: { ...defaultBackground },
    elements: [],
    selectedId: null,
    zoom: 1,
    slides: [first],
    currentSlideIndex: 0,
    projectLocales: [],
    exportLocale: null,
    exportScreenshotUrl: null,
    variants: [],
    exportVariant: null,
    pano: 1,
    isCapturing: false,
    captureLayer: null,
    _past: [],
    _future: [],
    canUndo: false,
    canRedo: false,
    _slideHistory: new Map(),
    projectGeneration: 0,
  };
}

// An update function that answers the state it was given changes nothing and
// tells no subscriber; that is how the actions below do "nothing at all".
export const useEditorStore = create<EditorStore>()((set, get) => {
  // A history action: one update that pushes the live slide and applies the
  // change, so subscribers hear of it once.
  const edit = (change: (s: EditorState) => Partial<EditorState>) => set((s) => ({ ...pushed(s), ...change(s) }));

  return {
    ...initialState(),

    setProjectLocales: (list) => set({ projectLocales: list }),
    setExportView: (locale, url) => set({ exportLocale: locale, exportScreenshotUrl: url }),
    setVariants: (list) => set({ variants: list }),
    setExportVariant: (variant) => set({ exportVariant: variant }),
    setPano: (n) => set((s) => ({ pano: n, canvasWidth: s.preset.previewWidth * n })),
    setIsCapturing: (flag) => set({ isCapturing: flag }),
    setCaptureLayer: (layer) => set({ captureLayer: layer }),

    applyTranslations: (map) =>
      edit((s) => {
        // The other slides' stored content changes too, so each changed slide
        // gets an undo step of its own: undoing there takes the translation
        // back before any older edit.
        const parked = new Map(s._slideHistory);
        const slides = s.slides.map((slide, i) => {
          const elements = translated(slide.elements, map);
          if (elements === slide.elements) return slide;
          if (i !== s.currentSlideIndex) {
            const h = parked.get(slide.id) ?? noHistory;
            parked.set(slide.id, { past: lastEntries([...h.past, copyContent(slide)]), future: [] });
          }
          return { ...slide, elements };
        });
        return { elements: translated(s.elements, map), slides, _slideHistory: parked };
      }),

    pushHistory: () => set(pushed),

    undo: () =>
      set((s) => {
        if (s._past.length === 0) return s;
        const taken = s._past[s._past.length - 1];
        const past = s._past.slice(0, -1);
        return {
          ...copyContent(taken),
          _past: past,
          _future: lastEntries([...s._future, copyContent(s)]),
          canUndo: past.length > 0,
          canRedo: true,
        };
      }),

    redo: () =>
      set((s) => {
        if (s._future.length === 0) return s;
        const taken = s._future[s._future.length - 1];
        const future = s._future.slice(0, -1);
        return {
          ...copyContent(taken),
          _past: lastEntries([...s._past, copyContent(s)]),
          _future: future,
          canUndo: true,
          canRedo: future.length > 0,
        };
      }),

    setPreset: (preset) =>
      set((s) => ({ preset, canvasWidth: preset.previewWidth * s.pano, canvasHeight: preset.previewHeight })),

    setScreenshot: (screenshot) => edit(() => ({ screenshot })),
    updateScreenshot: (patch) => edit((s) => ({ screenshot: s.screenshot ? { ...s.screenshot, ...patch } : null })),
    setBackground: (background) => edit(() => ({ background })),
    addElement: (element) => edit((s) => ({ elements: [...s.elements, element] })),
    updateElement: (id, patch) =>
      edit((s) => ({
        elements: s.elements.map((e) => (e.id === id ? ({ ...e, ...patch } as Element) : e)),
      })),
    removeElement: (id) => edit((s) => ({ elements: s.elements.filter((e) => e.id !== id) })),
    duplicateElement: (id) =>
      edit((s) => {
        const source = id === screenshotId ? undefined : s.elements.find((e) => e.id === id);
        if (!source) return {};
        const copy = { ...source, id: newId(), x: clampCoordinate(source.x + 10), y: clampCoordinate(source.y + 10) };
        return { elements: [...s.elements, copy] };
      }),

    moveElementUp: (id) => {
      const { elements } = get();
      const i = elements.findIndex((e) => e.id === id);
      if (i < 0 || i === elements.length - 1) return;
      const next = [...elements];
      [next[i], next[i + 1]] = [next[i + 1], next[i]];
      set({ elements: next });
    },
    moveElementDown: (id) => {
      const { elements } = get();
      const i = elements.findIndex((e) => e.id === id);
      if (i <= 0) return;
      const next = [...elements];
      [next[i - 1], next[i]] = [next[i], next[i - 1]];
      set({ elements: next });
    },

    setSelectedId: (id) => set({ selectedId: id }),
    setZoom: (z) => set({ zoom: clamp(z, 0.25, 3) }),

    addSlide: () =>
      set((s) => {
        const written = writeBackLiveSlide(s);
        const slide = freshSlide(`Slide ${written.length + 1}`);
        return {
          slides: [...written, slide],
          currentSlideIndex: written.length,
          ...loadLiveSlide(s, slide),
          ...swapHistory(s, s.slides[s.currentSlideIndex].id, slide.id),
        };
      }),

    removeSlide: (index) =>
      set((s) => {
        if (s.slides.length < 2 || !isSlideIndex(s.slides, index)) return s;
        const removed = s.slides[index];
        const slides = s.slides.filter((_, i) => i !== index);
        if (index !== s.currentSlideIndex) {
          // Another slide goes: the live slide stays live and keeps its
          // content, selection and history; only its position moves.
          const parked = new Map(s._slideHistory);
          parked.delete(removed.id);
          return {
            slides,
            currentSlideIndex: index < s.currentSlideIndex ? s.currentSlideIndex - 1 : s.currentSlideIndex,
            _slideHistory: parked,
          };
        }
        const current = Math.min(index, slides.length - 1);
        return {
          slides,
          currentSlideIndex: current,
          ...loadLiveSlide(s, slides[current]),
          ...swapHistory(s, null, slides[current].id),
        };
      }),

    switchSlide: (index) =>
      set((s) => {
        if (index === s.currentSlideIndex || !isSlideIndex(s.slides, index)) return s;
        const slides = writeBackLiveSlide(s);
        return {
          slides,
          currentSlideIndex: index,
          ...loadLiveSlide(s, slides[index]),
          ...swapHistory(s, slides[s.currentSlideIndex].id, slides[index].id),
        };
      }),

    duplicateSlide: (index) =>
      set((s) => {
        if (!isSlideIndex(s.slides, index)) return s;
        const written = writeBackLiveSlide(s);
        const source = written[index];
        const copy: Slide = {
          ...source,
          id: newId(),
          label: `${source.label} (copy)`,
          ...copyContent(source),
        };
        const slides = [...written.slice(0, index + 1), copy, ...written.slice(index + 1)];
        return {
          slides,
          currentSlideIndex: index + 1,
          ...loadLiveSlide(s, copy),
          ...swapHistory(s, written[s.currentSlideIndex].id, copy.id),
        };
      }),

    appendSlides: (list) =>
      set((s) => {
        if (list.length === 0) return s;
        const written = writeBackLiveSlide(s);
        const first = list[0];
        return {
          slides: [...written, ...list],
          currentSlideIndex: written.length,
          ...loadLiveSlide(s, first),
          ...swapHistory(s, written[s.currentSlideIndex].id, first.id),
        };
      }),

    hydrate: (input) =>
      set((s) => {
        const slides = Array.isArray(input.slides) && input.slides.length > 0 ? input.slides : [freshSlide('Slide 1')];
        // A stored index is outside data: anything but a whole number in range
        // is brought into range rather than refused.
        const wanted = Number.isFinite(input.currentSlideIndex) ? Math.trunc(input.currentSlideIndex) : 0;
        const index = clamp(wanted, 0, slides.length - 1);
        const past = lastEntries(input.past ?? []);
        const future = lastEntries(input.future ?? []);
        return {
          preset: input.preset,
          canvasHeight: input.preset.previewHeight,
          slides,
          currentSlideIndex: index,
          projectLocales: input.projectLocales ?? [],
          variants: input.variants ?? [],
          ...loadLiveSlide({ preset: input.preset }, slides[index]),
          _past: past,
          _future: future,
          canUndo: past.length > 0,
          canRedo: future.length > 0,
          _slideHistory: storedSlideHistory(input, slides, index),
          projectGeneration: s.projectGeneration + 1,
        };
      }),
  };
});
