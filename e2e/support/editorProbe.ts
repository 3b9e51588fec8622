// Reads the editor's state out of the real window, which exposes no store to
// the page: every store selector a mounted component uses keeps a snapshot
// function in its React hook, and calling it answers the selected value.
// Also opens the templates dialog through the frame's own open flag, for as
// long as the top bar that normally opens it has not landed.
import type { Session } from './webdriver';
import type { Background, Element, Screenshot, Slide } from '../../ui/editor/model';

export interface EditorView {
  slides: Slide[];
  // The live slide's content, as the layer list and the strip see it.
  elements: Element[];
  screenshot: Screenshot | null;
  background: Background | null;
}

// The page-side walk over the mounted function components' hooks.
const hookValues = `
  const root = document.getElementById('root');
  const key = Object.keys(root).find((k) => k.startsWith('__reactContainer$'));
  const functionTags = new Set([0, 11, 15]);
  const values = [];
  const components = [];
  const stack = [root[key]];
  while (stack.length) {
    const fiber = stack.pop();
    if (functionTags.has(fiber.tag)) {
      components.push(fiber);
      for (let hook = fiber.memoizedState; hook; hook = hook.next) {
        if (hook.queue && typeof hook.queue.getSnapshot === 'function') values.push(hook.queue.getSnapshot());
      }
    }
    if (fiber.sibling) stack.push(fiber.sibling);
    if (fiber.child) stack.push(fiber.child);
  }
`;

export async function readEditor(session: Session): Promise<EditorView> {
  return session.execute<EditorView>(`
    ${hookValues}
    const isObject = (v) => typeof v === 'object' && v !== null;
    const lists = values.filter(Array.isArray);
    const slides = lists.find((l) => l.length > 0 && l.every((s) => isObject(s) && 'label' in s && 'background' in s));
    const elements = lists.find((l) => l.length > 0 && l.every((e) => isObject(e) && 'type' in e && 'x' in e && !('label' in e)));
    const screenshot = values.find((v) => isObject(v) && !Array.isArray(v) && 'url' in v && 'width' in v && !('type' in v));
    const background = values.find((v) => isObject(v) && !Array.isArray(v) && (v.type === 'solid' || v.type === 'gradient') && 'color' in v && !('id' in v));
    return JSON.parse(JSON.stringify({ slides, elements: elements ?? [], screenshot: screenshot ?? null, background: background ?? null }));
  `);
}

// Through the top bar's Templates button, the first of its right-hand group.
export async function openTemplatesDialog(session: Session): Promise<void> {
  await session.execute(`
    const label = document.querySelector('.topbar-right svg')?.closest('button');
    label.click();
  `);
  await session.waitFor<boolean>("document.querySelector('.tpl-grid, .tpl-empty') !== null");
}
