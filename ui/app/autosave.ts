// The automatic session save: the whole project with its undo history,
// images as asset references, written 1500 ms after the last change to the
// editor store and offered back at the next start.

import type { Element, HistorySnapshot, HydrateInput, Screenshot, Slide, SlideHistory } from '../editor/model';
import { useEditorStore, type EditorState } from '../editor/store';
import { rememberAssetRef, resolveAssetRef, toAssetRef } from '../base/assetRefs';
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

// Each slide carries its own undo stacks after its other fields.
export type AutosaveSlide = Slide & SlideHistory;

export interface AutosaveDocument {
  version: number;
  preset: EditorState['preset'];
  currentSlideIndex: number;
  projectLocales: string[];
  variants: EditorState['variants'];
  slides: AutosaveSlide[];
  // The current slide's stacks again, where sessions written before each
  // slide carried its own have them.
  past: HistorySnapshot[];
  future: HistorySnapshot[];
}

const noHistory: SlideHistory = { past: [], future: [] };

const convertHistory = async (h: SlideHistory, convert: Convert): Promise<SlideHistory> => ({
  past: await Promise.all(h.past.map((s) => convertSnapshot(s, convert))),
  future: await Promise.all(h.future.map((s) => convertSnapshot(s, convert))),
});

export async function buildAutosaveDocument(
  state: EditorState,
  convert: Convert = toAssetRef,
): Promise<AutosaveDocument> {
  const live = convertHistory({ past: state._past, future: state._future }, convert);
  const slides = await Promise.all(
    withLiveSlide(state).map(async (s, i) => {
      const history =
        i === state.currentSlideIndex ? live : convertHistory(state._slideHistory.get(s.id) ?? noHistory, convert);
      const [slide, { past, future }] = await Promise.all([convertSlide(s, convert), history]);
      return { ...slide, past, future };
    }),
  );
  const { past, future } = await live;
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

// One read per distinct reference: every slide and snapshot that names a
// picture waits for the same call and gets the same text, so a long history
// of one screenshot reads it once and holds it once. What was read is known
// to be stored under its reference, so the next save sends none of it again.
function readOnceEach(resolve: Convert): Convert {
  const started = new Map<string, Promise<string>>();
  return (reference) => {
    let read = started.get(reference);
    if (!read) {
      read = resolve(reference).then((source) => {
        rememberAssetRef(source, reference);
        return source;
      });
      started.set(reference, read);
    }
    return read;
  };
}

// What a stored document restores as, every slide, element and history entry
// checked and repaired; null for anything that cannot be restored.
export async function autosaveFromText(text: string, resolve: Convert = resolveAssetRef): Promise<HydrateInput | null> {
  const read = readDocumentText(text, 'session');
  if (!read.ok) return null;
  const { input } = read;
  const convert = readOnceEach(resolve);
  // Per-language screenshots stay references: the export resolves them when
  // it shows one.
  const slides = Promise.all(input.slides.map((s) => convertSlide(s, convert)));
  const live = convertHistory({ past: input.past ?? [], future: input.future ?? [] }, convert);
  const others = Promise.all(
    [...(input.slideHistory ?? [])].map(async ([id, h]) => [id, await convertHistory(h, convert)] as const),
  );
  return { ...input, slides: await slides, ...(await live), slideHistory: new Map(await others) };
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
  // Writes what the automatic save has not written yet, at once: for a
  // window about to close. Resolves when that write is over.
  flushAutosave(): Promise<void>;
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
  // A change that no written save holds yet: pending, dropped while another
  // save was written, or in a save that failed.
  let unsaved = false;
  let writing: Promise<void> = Promise.resolve();

  const saveNow = async () => {
    try {
      const state = deps.store.getState();
      unsaved = false;
      const doc = await buildAutosaveDocument(state, deps.convertOut);
      await deps.invoke('write_autosave', { json: JSON.stringify(doc) });
    } catch {
      // Silent: the next change tries again.
      unsaved = true;
    } finally {
      autosaveWriting = false;
    }
  };

  const write = () => {
    autosaveTimer = undefined;
    // A save falling due while one is written is dropped, not postponed: the
    // next change schedules the next one.
    if (autosaveWriting) return;
    autosaveWriting = true;
    writing = saveNow();
  };

  return {
    startAutosave() {
      if (!deps.desktop || autosaveStarted) return;
      autosaveStarted = true;
      deps.store.subscribe(() => {
        clearTimeout(autosaveTimer);
        if (autosaveHeld) return;
        unsaved = true;
        autosaveTimer = setTimeout(write, autosaveDelayMs);
      });
    },

    async flushAutosave() {
      if (!autosaveStarted || autosaveHeld) return;
      // A save under way may have been built before the last change.
      await writing;
      if (!unsaved) return;
      clearTimeout(autosaveTimer);
      write();
      await writing;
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

export const { startAutosave, holdAutosave, flushAutosave, readAutosave, discardAutosave } = createAutosave({
  desktop: isDesktop,
  store: useEditorStore,
  invoke: invokeCommand,
});
