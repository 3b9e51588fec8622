// The project file: a portable JSON file with every image inlined, saved and
// opened from the top bar. It carries no undo history.

import { defaultBackground, makeSlide, type Element, type HydrateInput, type Slide } from '../editor/model';
import type { Preset } from '../editor/presets';
import { useEditorStore, writeBackLiveSlide, type EditorState } from '../editor/store';
import { isDesktop } from './native';
import { downloadBlob, readAsDataUrl } from './browserFiles';

export const projectFileVersion = 4;
const projectFileName = 'tavro-project.json';
const projectFilter = { name: 'Tavro Project', extensions: ['json'] };

export interface ProjectFile {
  version: number;
  preset: Preset;
  currentSlideIndex: number;
  projectLocales: string[];
  variants: EditorState['variants'];
  slides: Slide[];
}

// The slide list with the current entry carrying the store's live content
// (its panoramic width included), as the store's own slide actions write it.
export function withLiveSlide(state: EditorState): Slide[] {
  return writeBackLiveSlide(state);
}


// An image the file cannot carry inline keeps its URL.
export async function embedImageUrl(url: string): Promise<string> {
  if (!url || url.startsWith('data:')) return url;
  try {
    const response = await fetch(url);
    if (!response.ok) return url;
    return await readAsDataUrl(await response.blob());
  } catch {
    return url;
  }
}

export async function embedElementImage(element: Element): Promise<Element> {
  return element.type === 'image' ? { ...element, src: await embedImageUrl(element.src) } : element;
}

async function embedSlide(slide: Slide): Promise<Slide> {
  const [screenshot, elements] = await Promise.all([
    slide.screenshot ? embedImageUrl(slide.screenshot.url).then((url) => ({ ...slide.screenshot!, url })) : null,
    Promise.all(slide.elements.map(embedElementImage)),
  ]);
  return { ...slide, elements, screenshot };
}

export async function buildProjectFile(state: EditorState): Promise<ProjectFile> {
  const slides = await Promise.all(withLiveSlide(state).map(embedSlide));
  return {
    version: projectFileVersion,
    preset: state.preset,
    currentSlideIndex: state.currentSlideIndex,
    projectLocales: state.projectLocales,
    variants: state.variants,
    slides,
  };
}


// A failed write rejects towards the caller; a cancelled dialog writes nothing.
export async function saveProject(): Promise<void> {
  const text = JSON.stringify(await buildProjectFile(useEditorStore.getState()), null, 2);
  if (isDesktop) {
    const { save } = await import('./api/dialog');
    const path = await save({ title: 'Save Tavro project', filters: [projectFilter], defaultPath: projectFileName });
    if (typeof path !== 'string' || !path) return;
    const { writeTextFile } = await import('./api/fs');
    await writeTextFile(path, text);
    return;
  }
  downloadBlob(new Blob([text], { type: 'application/json' }), projectFileName);
}

export const isList = (v: unknown): v is unknown[] => Array.isArray(v);
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !isList(v);

export type StoredProject = Record<string, unknown> & { preset: Record<string, unknown> };

// A stored project (file or automatic save) parsed, or null for text that is
// not JSON or has no preset.
export function parseStoredProject(text: string): StoredProject | null {
  let doc: unknown;
  try {
    doc = JSON.parse(text);
  } catch {
    return null;
  }
  return isRecord(doc) && isRecord(doc.preset) ? (doc as StoredProject) : null;
}

// The project-wide fields of a stored project, with what is missing filled in.
export function storedProjectFields(doc: StoredProject): Omit<HydrateInput, 'slides'> {
  return {
    preset: doc.preset as unknown as Preset,
    currentSlideIndex: typeof doc.currentSlideIndex === 'number' ? doc.currentSlideIndex : 0,
    projectLocales: isList(doc.projectLocales) ? (doc.projectLocales as string[]) : [],
    variants: isList(doc.variants) ? (doc.variants as HydrateInput['variants']) : [],
  };
}

// What a project file's text loads as, or null when it is no project at all.
// A file without a slide list is the older one-slide form.
export function projectFromText(text: string): HydrateInput | null {
  const doc = parseStoredProject(text);
  if (!doc) return null;
  const slides =
    isList(doc.slides) && doc.slides.length > 0
      ? (doc.slides as Slide[])
      : [
          makeSlide(
            'Slide 1',
            isList(doc.elements) ? (doc.elements as Element[]) : [],
            (doc.screenshot as Slide['screenshot']) ?? null,
            (doc.background as Slide['background']) ?? { ...defaultBackground },
          ),
        ];
  return { ...storedProjectFields(doc), slides };
}

// Loads the text into the store, emptying the undo history. Anything the
// store cannot load leaves the project as it was, without a message.
export function loadProjectText(text: string): boolean {
  const input = projectFromText(text);
  if (!input) return false;
  try {
    useEditorStore.getState().hydrate(input);
    return true;
  } catch {
    return false;
  }
}

// The browser's file chooser: the text of the chosen file, or null when the
// chooser is dismissed.
function chooseTextFile(): Promise<string | null> {
  return new Promise((resolve, reject) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = '.json';
    input.addEventListener('cancel', () => resolve(null));
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      if (!file) reject(new Error('No file selected'));
      else file.text().then(resolve, reject);
    });
    input.click();
  });
}

export async function openProject(): Promise<void> {
  let text: string | null;
  if (isDesktop) {
    const { open } = await import('./api/dialog');
    const path = await open({ title: 'Open Tavro project', filters: [projectFilter], multiple: false });
    if (typeof path !== 'string' || !path) return;
    const { readTextFile } = await import('./api/fs');
    text = await readTextFile(path);
  } else {
    text = await chooseTextFile();
  }
  if (text !== null) loadProjectText(text);
}
