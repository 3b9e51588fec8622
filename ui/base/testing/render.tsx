// Renders into a detached container with react-dom and act, for Vitest under happy-dom.
import { act, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface Rendered {
  container: HTMLElement;
  rerender(node: ReactNode): void;
  unmount(): void;
}

const mounted = new Set<Rendered>();

export function render(node: ReactNode): Rendered {
  const container = document.createElement('div');
  document.body.appendChild(container);
  let root: Root | undefined;
  act(() => {
    root = createRoot(container);
    root.render(node);
  });
  const rendered: Rendered = {
    container,
    rerender(next) {
      act(() => root!.render(next));
    },
    unmount() {
      if (!mounted.delete(rendered)) return;
      act(() => root!.unmount());
      container.remove();
    },
  };
  mounted.add(rendered);
  return rendered;
}

// For afterEach: takes down whatever a test left mounted.
export function cleanup() {
  for (const rendered of [...mounted]) rendered.unmount();
}

export function fire(target: EventTarget, type: string, init: MouseEventInit & KeyboardEventInit = {}) {
  const event = type.startsWith('key')
    ? new KeyboardEvent(type, { bubbles: true, cancelable: true, ...init })
    : new MouseEvent(type, { bubbles: true, cancelable: true, ...init });
  act(() => {
    target.dispatchEvent(event);
  });
}

// A full press: down, up and click on one element, or down on one and up plus click
// on another (the browser sends the click to their common ancestor; here the caller names it).
export function press(down: Element, up: Element = down, clickTarget: Element = up) {
  fire(down, 'mousedown');
  fire(up, 'mouseup');
  fire(clickTarget, 'click');
}

// Types into a field the way the browser reports it: the value set through the
// element's own setter (so React sees a real change), then input and change.
export function typeInto(field: HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement, value: string) {
  const proto = Object.getPrototypeOf(field) as object;
  const setter = Object.getOwnPropertyDescriptor(proto, 'value')?.set;
  act(() => {
    setter!.call(field, value);
    field.dispatchEvent(new Event('input', { bubbles: true }));
    field.dispatchEvent(new Event('change', { bubbles: true }));
  });
}
