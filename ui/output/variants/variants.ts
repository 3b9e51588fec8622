// The A/B variants of a project: at most three besides the project itself
// ("A"), each replacing every slide's background and the texts of chosen
// text elements. The list lives in the editor store; the variant shown on the
// canvas is a copy that these operations keep in step with the list.

import { newId, type Background, type Variant } from '../../editor/model';
import { useEditorStore } from '../../editor/store';
import { shortenedText } from '../../base/fonts';

export const maxVariants = 3;

// Fields given as undefined are removed from the record: a cleared background
// is absent, never null or undefined.
export type VariantPatch = {
  name?: string;
  background?: Background | undefined;
  textOverrides?: Record<string, string>;
};

function withPatch(v: Variant, patch: VariantPatch): Variant {
  const out: Variant = { ...v, ...patch };
  for (const key of Object.keys(patch) as (keyof VariantPatch)[]) {
    if (patch[key] === undefined) delete out[key];
  }
  return out;
}

// The new variant takes the letter of the count ("B" for the first), not a
// free letter: after removing B from B, C the next one is C again.
export function addVariant(): Variant | null {
  const { variants, setVariants } = useEditorStore.getState();
  if (variants.length >= maxVariants) return null;
  const made: Variant = { id: newId(), name: String.fromCharCode(66 + variants.length) };
  setVariants([...variants, made]);
  return made;
}

export function removeVariant(id: string): void {
  const s = useEditorStore.getState();
  if (s.exportVariant?.id === id) s.setExportVariant(null);
  s.setVariants(s.variants.filter((v) => v.id !== id));
}

export function updateVariant(id: string, patch: VariantPatch): void {
  const s = useEditorStore.getState();
  s.setVariants(s.variants.map((v) => (v.id === id ? withPatch(v, patch) : v)));
  if (s.exportVariant?.id === id) s.setExportVariant(withPatch(s.exportVariant, patch));
}

// The text is kept exactly as typed; a text that is blank once trimmed
// removes the override instead.
export function setTextOverride(variant: Variant, elementId: string, text: string): void {
  // The list's own record: two changes in one event must not undo each other.
  const current = useEditorStore.getState().variants.find((v) => v.id === variant.id) ?? variant;
  const keep = text.trim() !== '';
  const entries = Object.entries(current.textOverrides ?? {});
  const at = entries.findIndex(([id]) => id === elementId);
  if (at >= 0 && keep) entries[at] = [elementId, text];
  else if (at >= 0) entries.splice(at, 1);
  else if (keep) entries.push([elementId, text]);
  // Built from entries so that any id, "__proto__" included, is an own key.
  updateVariant(variant.id, { textOverrides: Object.fromEntries(entries) });
}

// The CSS painting of a background swatch.
export function backgroundSwatch(bg: Background): string {
  if (bg.type === 'gradient' && bg.gradientFrom) {
    return `linear-gradient(${bg.gradientAngle ?? 135}deg, ${bg.gradientFrom}, ${bg.gradientTo ?? '#8b5cf6'})`;
  }
  return bg.color;
}

// An element's text as a caption: cut after 40 characters.
export function captionOf(text: string): string {
  return shortenedText(text, 40);
}
