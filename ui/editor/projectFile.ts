// The project file: a portable JSON file with every image inlined, saved and
// opened from the top bar. It carries no undo history.

import type { Element, Slide } from './model';
import type { Preset } from './presets';
import { readDocumentText, type DocumentRead, type DocumentRefusal } from './readDocument';
import { useEditorStore, writeBackLiveSlide, type EditorState } from './store';
import { outputRunning } from './outputRun';
import { isDesktop } from '../base/native';
import { downloadBlob, readAsDataUrl } from '../base/browserFiles';
import { useSettingsStore } from '../base/i18n/settingsStore';
import type { StringKey } from '../base/i18n/stringTables';
import { translate } from '../base/i18n/useTranslation';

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
    const { save } = await import('../base/api/dialog');
    const path = await save({ title: 'Save Tavro project', filters: [projectFilter], defaultPath: projectFileName });
    if (typeof path !== 'string' || !path) return;
    const { writeTextFile } = await import('../base/api/fs');
    await writeTextFile(path, text);
    return;
  }
  downloadBlob(new Blob([text], { type: 'application/json' }), projectFileName);
}

const refusalKeys: Record<DocumentRefusal, StringKey> = {
  'not-json': 'recover.notJson',
  'no-preset': 'recover.noPreset',
  'no-slides': 'recover.noSlides',
};

// What a project file's text loads as: every slide and element checked and
// repaired, or the reason it cannot be loaded at all.
export function projectFromText(text: string): DocumentRead {
  return readDocumentText(text, 'project');
}

const refusal = (key: StringKey) => new Error(translate(useSettingsStore.getState().locale, key));

// An output draws the project it started on to its end: another project
// taking its place midway would fill the rest of its images.
function refuseWhileOutputRuns(): void {
  if (outputRunning()) throw refusal('recover.exportRunning');
}

// Loads the text into the store, emptying the undo history. A file that
// cannot be loaded, or one that comes while an output runs, leaves the
// project as it was and fails with its reason, in the interface's language.
export function loadProjectText(text: string): void {
  refuseWhileOutputRuns();
  const read = projectFromText(text);
  if (!read.ok) throw refusal(refusalKeys[read.reason]);
  useEditorStore.getState().hydrate(read.input);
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
  // Before a file is chosen in vain; looked at again when it has been read.
  refuseWhileOutputRuns();
  let text: string | null;
  if (isDesktop) {
    const { open } = await import('../base/api/dialog');
    const path = await open({ title: 'Open Tavro project', filters: [projectFilter], multiple: false });
    if (typeof path !== 'string' || !path) return;
    const { readTextFile } = await import('../base/api/fs');
    text = await readTextFile(path);
  } else {
    text = await chooseTextFile();
  }
  if (text !== null) loadProjectText(text);
}
