import { newId, type PlaceholderElement } from '../model';
import { useEditorStore } from '../store';
import { readAsDataUrl } from '../../base/browserFiles';

function chooseImageFile(): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = 'image/*';
    input.addEventListener('change', () => resolve(input.files?.[0] ?? null), { once: true });
    input.addEventListener('cancel', () => resolve(null), { once: true });
    input.click();
  });
}

// Puts an image file into the placeholder's box, stretched to it, and removes
// the placeholder. The placeholder is looked up again after the file is read:
// if it went away meanwhile (undo, slide switch), nothing is put anywhere.
export async function fillPlaceholder(placeholder: PlaceholderElement, choose = chooseImageFile): Promise<void> {
  const file = await choose();
  if (!file) return;
  const url = await readAsDataUrl(file);
  const store = useEditorStore.getState();
  if (!store.elements.some((e) => e.id === placeholder.id)) return;
  const { x, y, width, height } = placeholder;
  if (placeholder.slot === 'screenshot') store.setScreenshot({ url, x, y, width, height });
  else store.addElement({ id: newId(), type: 'image', src: url, x, y, width, height });
  store.removeElement(placeholder.id);
}
