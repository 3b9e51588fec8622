// The automatic session save: the whole project with its undo history,
// images as asset references, written 1500 ms after the last change to the
// editor store and offered back at the next start.

import type { Element, HistorySnapshot, HydrateInput, Screenshot, Slide, SlideHistory } from '../editor/model';
import { useEditorStore, type EditorState } from '../editor/store';
import { rememberAssetRef, resolveAssetRef, toAssetRef } from '../base/assetRefs';
import { invokeCommand, isDesktop } from '../base/native';
import { readDocumentText } from '../editor/readDocument';
import { withLiveSlide } from '../editor/projectFile';
import { createStore, useStore, type StoreApi } from 'zustand';

export const autosaveVersion = 6;
export const autosaveDelayMs = 1500;
// However the changes go on (an export walking the slides changes the store
// every second or so for minutes), a change is written at most this long
// after it: one made meanwhile would wait for the export's end, and be lost
// if the window's page ended before it.
export const autosaveLongestWaitMs = 10_000;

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

// Each slide carries its own undo stacks after its other fields, but the
// current one: its stacks are the document's own, stored once.
export type AutosaveSlide = Slide & Partial<SlideHistory>;

export interface AutosaveDocument {
  version: number;
  preset: EditorState['preset'];
  currentSlideIndex: number;
  projectLocales: string[];
  variants: EditorState['variants'];
  slides: AutosaveSlide[];
  // The current slide's stacks, where sessions written before each slide
  // carried its own have them too.
  past: HistorySnapshot[];
  future: HistorySnapshot[];
}

const noHistory: SlideHistory = { past: [], future: [] };

const convertHistory = async (h: SlideHistory, convert: Convert): Promise<SlideHistory> => ({
  past: await Promise.all(h.past.map((s) => convertSnapshot(s, convert))),
  future: await Promise.all(h.future.map((s) => convertSnapshot(s, convert))),
});

// What a save is made of, as the store holds it: two states of the same
// parts write the same file. Each slide's undo stacks stand beside it, the
// current one's being the store's live ones.
interface SessionParts {
  preset: EditorState['preset'];
  currentSlideIndex: number;
  projectLocales: string[];
  variants: EditorState['variants'];
  slides: Slide[];
  history: SlideHistory[];
}

function sessionParts(state: EditorState): SessionParts {
  const slides = withLiveSlide(state);
  const live = { past: state._past, future: state._future };
  return {
    preset: state.preset,
    currentSlideIndex: state.currentSlideIndex,
    projectLocales: state.projectLocales,
    variants: state.variants,
    slides,
    history: slides.map((s, i) =>
      i === state.currentSlideIndex ? live : (state._slideHistory.get(s.id) ?? noHistory),
    ),
  };
}

async function documentOf(parts: SessionParts, convert: Convert): Promise<AutosaveDocument> {
  const current = parts.currentSlideIndex;
  const live = convertHistory(parts.history[current], convert);
  const slides = await Promise.all(
    parts.slides.map(async (s, i): Promise<AutosaveSlide> => {
      if (i === current) return convertSlide(s, convert);
      const [slide, { past, future }] = await Promise.all([
        convertSlide(s, convert),
        convertHistory(parts.history[i], convert),
      ]);
      return { ...slide, past, future };
    }),
  );
  const { past, future } = await live;
  return {
    version: autosaveVersion,
    preset: parts.preset,
    currentSlideIndex: current,
    projectLocales: parts.projectLocales,
    variants: parts.variants,
    slides,
    past,
    future,
  };
}

export function buildAutosaveDocument(state: EditorState, convert: Convert = toAssetRef): Promise<AutosaveDocument> {
  return documentOf(sessionParts(state), convert);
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

// A stored session that could not be read, moved aside under the name `kept`.
export interface KeptSession {
  kept: string;
}

export const autosaveFileName = 'tavro-autosave.json';

// What keeps this window's work from being saved automatically, shown for as
// long as it lasts: saves that fail (after a close that stayed because its
// last save failed, `closeKept`), and the three reasons the window saves
// nothing at all: another window has the data folder's session, the data
// folder cannot be made, or a session that could not be read could not be
// moved aside either and stays under the name this window would save to.
export type AutosaveTrouble =
  | { kind: 'failing'; reason: string; closeKept: boolean }
  | { kind: 'elsewhere' }
  | { kind: 'noDataFolder'; reason: string }
  | { kind: 'keptInPlace'; file: string };

// Another window that is closing still holds the session while it writes its
// last save, at most the close's 5 s: a window started meanwhile waits for
// it before it counts the session as another window's.
export const claimWaitMs = 6000;
export const claimRetryMs = 250;

// Plain data compared by value, the same objects without looking inside:
// the store copies a slide's elements when it switches slides but keeps
// their values (a screenshot's data stays one string), so this is quick.
function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  const [x, y] = [a as Record<string, unknown>, b as Record<string, unknown>];
  return keys.every((key) => Object.hasOwn(y, key) && sameValue(x[key], y[key]));
}

const reasonOf = (error: unknown) =>
  typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);

export interface Autosave {
  startAutosave(): void;
  // Writes nothing more in this window: the pending save is dropped and later
  // changes schedule none. For a window whose state could not be drawn.
  holdAutosave(): void;
  // Writes what the automatic save has not written yet, at once: for a
  // window about to close. Resolves when that write is over: true when the
  // window may go, false when the write failed and the window should stay
  // to say so, once: the next close while saves fail goes. `final` (a signal
  // to end) lets it go all the same.
  flushAutosave(final?: boolean): Promise<boolean>;
  // What this window's automatic save cannot do, while it lasts.
  trouble: StoreApi<{ trouble: AutosaveTrouble | null }>;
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
  // What the session file holds, as the last save that landed took it from
  // the store: a save of the same parts is not written again. A window's
  // changes that write nothing new (a selection, a slide looked at and left,
  // an output drawing every slide) would otherwise rewrite the whole session,
  // tens of megabytes for a project of many screenshots, every few seconds
  // for as long as Export All runs.
  let saved: SessionParts | null = null;
  // When the save of the changes since the last one falls due at the latest.
  let dueBy: number | null = null;
  const trouble = createStore<{ trouble: AutosaveTrouble | null }>(() => ({ trouble: null }));
  const tell = (t: AutosaveTrouble | null) => trouble.setState({ trouble: t });

  // The window saves nothing more, and says why.
  const turnOff = (why: AutosaveTrouble) => {
    autosaveHeld = true;
    clearTimeout(autosaveTimer);
    autosaveTimer = undefined;
    tell(why);
  };

  const saveNow = async () => {
    try {
      const state = deps.store.getState();
      unsaved = false;
      const parts = sessionParts(state);
      // While an output draws (Export All, a video, the images of an upload)
      // the current slide moves through the slides to draw each one: that
      // walk is the output's, not the user's, and saves nothing (each
      // slide's stacks are compared where that slide stands).
      const asSaved = state.isCapturing && saved ? { ...parts, currentSlideIndex: saved.currentSlideIndex } : parts;
      if (saved === null || !sameValue(asSaved, saved)) {
        const doc = await documentOf(parts, deps.convertOut ?? toAssetRef);
        await deps.invoke('write_autosave', { json: JSON.stringify(doc) });
        saved = parts;
      }
      if (trouble.getState().trouble?.kind === 'failing') tell(null);
    } catch (error) {
      // Said until a save lands again; the next change tries again.
      unsaved = true;
      const before = trouble.getState().trouble;
      tell({ kind: 'failing', reason: reasonOf(error), closeKept: before?.kind === 'failing' && before.closeKept });
    } finally {
      autosaveWriting = false;
    }
  };

  // "own", "taken" (after waiting for a window that may be closing), or the
  // data folder's failure.
  const claim = async (): Promise<string | { reason: string }> => {
    const waitUntil = Date.now() + claimWaitMs;
    for (;;) {
      let answer: string;
      try {
        answer = await deps.invoke<string>('claim_autosave');
      } catch (error) {
        return { reason: reasonOf(error) };
      }
      if (answer !== 'taken' || Date.now() >= waitUntil) return answer;
      await new Promise((r) => setTimeout(r, claimRetryMs));
    }
  };

  const write = () => {
    autosaveTimer = undefined;
    dueBy = null;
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
        dueBy ??= Date.now() + autosaveLongestWaitMs;
        autosaveTimer = setTimeout(write, Math.max(0, Math.min(autosaveDelayMs, dueBy - Date.now())));
      });
    },

    async flushAutosave(final = false) {
      if (!autosaveStarted || autosaveHeld) return true;
      // A save under way may have been built before the last change.
      await writing;
      if (unsaved) {
        clearTimeout(autosaveTimer);
        write();
        await writing;
      }
      if (!unsaved || final) return true;
      // Told at the last close that the window stayed, and closed again: it
      // goes without what it could not write.
      const now = trouble.getState().trouble;
      if (now?.kind !== 'failing' || now.closeKept) return true;
      tell({ ...now, closeKept: true });
      return false;
    },

    trouble,

    holdAutosave() {
      autosaveHeld = true;
      clearTimeout(autosaveTimer);
      autosaveTimer = undefined;
    },

    // A stored session that cannot be read (not to be looked at, not text,
    // not JSON, nothing in it that can be drawn) is moved aside under a name
    // of its own before the first save could overwrite it.
    // Another window's session is neither read nor offered here, and never
    // removed by this window's Start fresh.
    async readAutosave() {
      if (!deps.desktop) return null;
      const claimed = await claim();
      if (claimed !== 'own') {
        turnOff(typeof claimed === 'string' ? { kind: 'elsewhere' } : { kind: 'noDataFolder', ...claimed });
        return null;
      }
      const setAside = () =>
        deps.invoke<string | null>('set_aside_autosave').then(
          (name): KeptSession | null => (name ? { kept: name } : null),
          () => {
            turnOff({ kind: 'keptInPlace', file: autosaveFileName });
            return null;
          },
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
      saved = null;
    },
  };
}

export const { startAutosave, holdAutosave, flushAutosave, readAutosave, discardAutosave, trouble } = createAutosave({
  desktop: isDesktop,
  store: useEditorStore,
  invoke: invokeCommand,
});

export const useAutosaveTrouble = () => useStore(trouble, (s) => s.trouble);
