// The automatic session save: the whole project with its undo history,
// images as asset references, written 1500 ms after the last change to the
// editor store and offered back at the next start.

import type { Element, HistorySnapshot, HydrateInput, Screenshot, Slide } from '../editor/model';
import { useEditorStore, type EditorState } from '../editor/store';
import { resolveAssetRef, toAssetRef } from '../base/assetRefs';
import { invokeCommand, isDesktop } from '../base/native';
import { readDocumentText } from '../editor/readDocument';
import { withLiveSlide } from '../editor/projectFile';

export const autosaveVersion = 6;
export const autosaveDelayMs = 1500;

type Convert = (source: string) => Promise<string>;

async function convertScreenshot(screenshot: Screenshot | null | undefined, convert: Convert) {
  return screenshot ? { ...screenshot, url: await convert(screenshot.url) } : null;
}

async function convertElement(element: Element, convert: Convert): Promise<Element> {
  return element.type === 'image' ? { ...element, src: await convert(element.src) } : element;
}

const convertElements = (elements: Element[] | undefined, convert: Convert) =>
  Promise.all((Array.isArray(elements) ? elements : []).map((e) => convertElement(e, convert)));

export const elementToAssetRef = (element: Element) => convertElement(element, toAssetRef);
export const elementFromAssetRef = (element: Element) => convertElement(element, resolveAssetRef);

type Content = Pick<Slide, 'screenshot' | 'elements'>;

// An absent screenshot becomes null and absent elements an empty list.
async function convertContent(c: Content, convert: Convert): Promise<Content> {
  const [screenshot, elements] = await Promise.all([
    convertScreenshot(c.screenshot, convert),
    convertElements(c.elements, convert),
  ]);
  return { screenshot, elements };
}

// Stored snapshots keep the keys background, screenshot, elements in that order.
async function convertSnapshot(snapshot: HistorySnapshot, convert: Convert): Promise<HistorySnapshot> {
  return { background: snapshot.background, ...(await convertContent(snapshot, convert)) };
}

export const snapshotToAssetRefs = (s: HistorySnapshot) => convertSnapshot(s, toAssetRef);
export const snapshotFromAssetRefs = (s: HistorySnapshot) => convertSnapshot(s, resolveAssetRef);

const convertSlide = async (slide: Slide, convert: Convert): Promise<Slide> => ({
  ...slide,
  ...(await convertContent(slide, convert)),
});

export interface AutosaveDocument {
  version: number;
  preset: EditorState['preset'];
  currentSlideIndex: number;
  projectLocales: string[];
  variants: EditorState['variants'];
  slides: Slide[];
  past: HistorySnapshot[];
  future: HistorySnapshot[];
}

export async function buildAutosaveDocument(
  state: EditorState,
  convert: Convert = toAssetRef,
): Promise<AutosaveDocument> {
  const slides = await Promise.all(withLiveSlide(state).map((s) => convertSlide(s, convert)));
  const past = await Promise.all(state._past.map((s) => convertSnapshot(s, convert)));
  const future = await Promise.all(state._future.map((s) => convertSnapshot(s, convert)));
  return {
    version: autosaveVersion,
    preset: state.preset,
    currentSlideIndex: state.currentSlideIndex,
    projectLocales: state.projectLocales,
    variants: state.variants,
    slides,
    past,
    future,
  };
}

// What a stored document restores as, every slide, element and history entry
// checked and repaired; null for anything that cannot be restored.
export async function autosaveFromText(text: string, convert: Convert = resolveAssetRef): Promise<HydrateInput | null> {
  const read = readDocumentText(text, 'session');
  if (!read.ok) return null;
  const { input } = read;
  // Per-language screenshots stay references: the export resolves them when
  // it shows one.
  const slides = await Promise.all(input.slides.map((s) => convertSlide(s, convert)));
  const snapshots = (list: HistorySnapshot[] = []) => Promise.all(list.map((s) => convertSnapshot(s, convert)));
  return { ...input, slides, past: await snapshots(input.past), future: await snapshots(input.future) };
}

export function hasContent(input: HydrateInput): boolean {
  return input.slides.some((s) => (s.elements?.length ?? 0) > 0 || (s.screenshot ?? null) !== null);
}

export interface AutosaveDeps {
  desktop: boolean;
  store: Pick<typeof useEditorStore, 'getState' | 'subscribe'>;
  invoke: <T>(command: string, args?: Record<string, unknown>) => Promise<T>;
  convertOut?: Convert;
  convertIn?: Convert;
}

// A stored session that could not be read: moved aside under the name
// `kept`, or, when even that failed, left as it is under its own name, which
// this window must then not save over.
export interface KeptSession {
  kept: string;
  movedAside: boolean;
}

export const autosaveFileName = 'tavro-autosave.json';

export interface Autosave {
  startAutosave(): void;
  // Writes nothing more in this window: the pending save is dropped and later
  // changes schedule none. For a window whose state could not be drawn.
  holdAutosave(): void;
  readAutosave(): Promise<HydrateInput | KeptSession | null>;
  discardAutosave(): Promise<void>;
}

// One automatic save per window. Its state lives in the closure and is not
// persisted.
export function createAutosave(deps: AutosaveDeps): Autosave {
  let autosaveStarted = false;
  let autosaveTimer: ReturnType<typeof setTimeout> | undefined;
  let autosaveWriting = false;
  let autosaveHeld = false;

  const write = async () => {
    autosaveTimer = undefined;
    // A save falling due while one is written is dropped, not postponed: the
    // next change schedules the next one.
    if (autosaveWriting) return;
    autosaveWriting = true;
    try {
      const doc = await buildAutosaveDocument(deps.store.getState(), deps.convertOut);
      await deps.invoke('write_autosave', { json: JSON.stringify(doc) });
    } catch {
      // Silent: the next change tries again.
    } finally {
      autosaveWriting = false;
    }
  };

  return {
    startAutosave() {
      if (!deps.desktop || autosaveStarted) return;
      autosaveStarted = true;
      deps.store.subscribe(() => {
        clearTimeout(autosaveTimer);
        if (!autosaveHeld) autosaveTimer = setTimeout(() => void write(), autosaveDelayMs);
      });
    },

    holdAutosave() {
      autosaveHeld = true;
      clearTimeout(autosaveTimer);
      autosaveTimer = undefined;
    },

    // A stored session that cannot be read (not to be looked at, not text,
    // not JSON, nothing in it that can be drawn) is moved aside under a name
    // of its own before the first save could overwrite it.
    async readAutosave() {
      if (!deps.desktop) return null;
      const setAside = () =>
        deps.invoke<string | null>('set_aside_autosave').then(
          (name): KeptSession | null => (name ? { kept: name, movedAside: true } : null),
          (): KeptSession => ({ kept: autosaveFileName, movedAside: false }),
        );
      let text: string | null;
      try {
        text = await deps.invoke<string | null>('read_autosave');
      } catch {
        return setAside();
      }
      if (!text) return null;
      return (await autosaveFromText(text, deps.convertIn)) ?? setAside();
    },

    async discardAutosave() {
      if (!deps.desktop) return;
      await deps.invoke('clear_autosave');
    },
  };
}

export const { startAutosave, holdAutosave, readAutosave, discardAutosave } = createAutosave({
  desktop: isDesktop,
  store: useEditorStore,
  invoke: invokeCommand,
});
