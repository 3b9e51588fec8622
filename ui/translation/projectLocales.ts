// The project's content languages and the machine translation of its
// captions into them.

import type { Element, Slide } from '../editor/model';
import { useEditorStore } from '../editor/store';
import { whenNoOutputRuns } from '../editor/outputRun';
import { errorText } from '../base/errorText';
import { invokeCommand } from '../base/native';

export const localeCodePattern = /^[a-z]{2}(-[A-Za-z]{2,4})?$/;
export const maxProjectLocales = 30;
export const localeSuggestions = ['en-US', 'pt-BR', 'es-ES', 'de-DE', 'fr-FR', 'it-IT', 'ja', 'ko', 'zh-Hans', 'ar'];
export const translateCredentialKind = 'translate';

export type TranslateProvider = 'deepl' | 'claude';
// Source text → (project language code → translated text).
export type TranslationMap = Record<string, Record<string, string>>;

export type LocaleOffer =
  | { type: 'invalid' }
  // The list to store; the same list when the code was present or the list full.
  | { type: 'valid'; code: string; locales: string[] };

// "pt-br" and "pt-BR" are one language: a project holding both would export
// two folders that collide on a file system that ignores case.
function holdsLocale(locales: readonly string[], code: string): boolean {
  const wanted = code.toLowerCase();
  return locales.some((l) => l.toLowerCase() === wanted);
}

export function offerLocale(locales: readonly string[], typed: string): LocaleOffer {
  const code = typed.trim();
  if (!localeCodePattern.test(code)) return { type: 'invalid' };
  const fits = !holdsLocale(locales, code) && locales.length < maxProjectLocales;
  return { type: 'valid', code, locales: fits ? [...locales, code] : [...locales] };
}

// Answers whether the code was well formed; a repeat or a full list adds
// nothing and is no error.
export function addProjectLocale(typed: string): boolean {
  const store = useEditorStore.getState();
  const offer = offerLocale(store.projectLocales, typed);
  if (offer.type === 'invalid') return false;
  if (offer.locales.length !== store.projectLocales.length) store.setProjectLocales(offer.locales);
  return true;
}

export function remainingSuggestions(locales: readonly string[]): string[] {
  return localeSuggestions.filter((code) => !holdsLocale(locales, code));
}

type TextSource = { slides: Slide[]; currentSlideIndex: number; elements: Element[] };

// Every caption text of the project, once each, in first-seen order; the
// current slide counts with its live elements.
export function collectProjectTexts(source: TextSource = useEditorStore.getState()): string[] {
  const seen = new Set<string>();
  source.slides.forEach((slide, i) => {
    const elements = i === source.currentSlideIndex ? source.elements : slide.elements;
    for (const e of elements) if (e.type === 'text' && e.text.trim() !== '') seen.add(e.text);
  });
  return [...seen];
}

export function translateCredentialText(provider: TranslateProvider, key: string): string {
  return JSON.stringify({ provider, key: key.trim() });
}

type TranslateResult = Record<string, string[]>;

async function translateInto(texts: string[], language: string): Promise<TranslateResult> {
  const call = () => invokeCommand<TranslateResult>('ai_translate', { texts, source: '', targets: [language] });
  // A single failure is often a passing one (rate limit, dropped connection).
  try {
    return await call();
  } catch {
    // asked once more below
  }
  try {
    return await call();
  } catch (e) {
    // The provider's own text seldom says which of the project's languages
    // it refused.
    const text = errorText(e);
    throw text.startsWith(`${language}: `) ? text : `${language}: ${text}`;
  }
}

// How a translation ended: applied to the project it was started on, or
// dropped because another project took its place in the editor meanwhile.
export type TranslationOutcome = 'applied' | 'dropped';

// One language after another; the translations are applied together at the
// end, as one undo step, and not at all when a language fails. They land
// only on the project they were made for, and never while an output draws
// the document: they wait for it to end, so that every image of it shows
// the captions as they were when it started.
export async function translateProject(onProgress: (done: number, total: number) => void): Promise<TranslationOutcome> {
  const started = useEditorStore.getState().projectGeneration;
  const onItsProject = () => useEditorStore.getState().projectGeneration === started;
  const languages = [...useEditorStore.getState().projectLocales];
  const texts = collectProjectTexts();
  if (texts.length === 0 || languages.length === 0) return 'applied';
  // Without a prototype: captions are user text, and one reading "__proto__"
  // must become a key like any other.
  const map: TranslationMap = Object.create(null) as TranslationMap;
  onProgress(0, languages.length);
  for (const [done, language] of languages.entries()) {
    let answer: TranslateResult;
    try {
      answer = await translateInto(texts, language);
    } catch (e) {
      if (!onItsProject()) return 'dropped';
      throw e;
    }
    // The rest would be asked for a project no longer open.
    if (!onItsProject()) return 'dropped';
    const answers = Object.hasOwn(answer, language) && Array.isArray(answer[language]) ? answer[language] : [];
    texts.forEach((text, i) => {
      const translated = answers[i];
      if (typeof translated !== 'string' || translated === '') return;
      if (!Object.hasOwn(map, text)) map[text] = {};
      map[text][language] = translated;
    });
    onProgress(done + 1, languages.length);
  }
  await whenNoOutputRuns();
  if (!onItsProject()) return 'dropped';
  useEditorStore.getState().applyTranslations(map);
  return 'applied';
}
