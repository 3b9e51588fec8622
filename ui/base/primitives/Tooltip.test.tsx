import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { cleanup, fire, render } from '../testing/render';
import { Tooltip } from './Tooltip';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

function setup(props: { shortcut?: string; position?: 'bottom' | 'top' } = {}) {
  const view = render(
    <Tooltip label="Undo" {...props}>
      <button id="trigger">u</button>
    </Tooltip>,
  );
  const anchor = view.container.querySelector<HTMLElement>('.tooltip-anchor')!;
  return { ...view, anchor, bubble: () => view.container.querySelector<HTMLElement>('.tooltip') };
}

describe('Tooltip', () => {
  it('wraps the trigger and shows the bubble only after 420 ms of hovering', () => {
    const { anchor, bubble } = setup();
    expect(anchor.querySelector('#trigger')).not.toBeNull();
    fire(anchor, 'mouseover');
    advance(419);
    expect(bubble()).toBeNull();
    advance(1);
    expect(bubble()).not.toBeNull();
    expect(bubble()!.className).toBe('tooltip pos-bottom');
    expect(bubble()!.querySelector('.tooltip-label')!.textContent).toBe('Undo');
    expect(bubble()!.querySelector('kbd')).toBeNull();
  });

  it('shows the shortcut in a key cap after the label, above the trigger when asked', () => {
    const { anchor, bubble } = setup({ shortcut: '⌘Z', position: 'top' });
    fire(anchor, 'mouseover');
    advance(420);
    expect(bubble()!.className).toBe('tooltip pos-top');
    const [label, kbd] = [...bubble()!.children];
    expect(label.className).toBe('tooltip-label');
    expect(kbd.tagName).toBe('KBD');
    expect(kbd.textContent).toBe('⌘Z');
  });

  it('shows nothing when the pointer leaves within the delay', () => {
    const { anchor, bubble } = setup();
    fire(anchor, 'mouseover');
    advance(300);
    fire(anchor, 'mouseout');
    advance(1000);
    expect(bubble()).toBeNull();
  });

  it('starts the full delay again on re-entering', () => {
    const { anchor, bubble } = setup();
    fire(anchor, 'mouseover');
    advance(300);
    fire(anchor, 'mouseout');
    fire(anchor, 'mouseover');
    advance(300);
    expect(bubble()).toBeNull();
    advance(120);
    expect(bubble()).not.toBeNull();
  });

  it.each([
    ['leaving', 'mouseout'],
    ['a press on the trigger', 'click'],
  ])('hides the bubble on %s', (_, event) => {
    const { anchor, bubble } = setup();
    fire(anchor, 'mouseover');
    advance(420);
    fire(anchor.querySelector('#trigger')!, event);
    expect(bubble()).toBeNull();
  });

  it('shows nothing after a press within the delay', () => {
    const { anchor, bubble } = setup();
    fire(anchor, 'mouseover');
    advance(300);
    fire(anchor.querySelector('#trigger')!, 'click');
    advance(1000);
    expect(bubble()).toBeNull();
  });

  it('cancels its timer when taken down', () => {
    const { anchor, unmount } = setup();
    fire(anchor, 'mouseover');
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
