import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, typeInto } from '../../base/testing/render';
import type { EmojiElement } from '../model';
import { callout, caption } from '../testing/projectFixtures';
import { InlineTextEditor, type EditableElement } from './InlineTextEditor';

afterEach(cleanup);

// As text copied from some systems' file names arrives: conjoining jamo.
const decomposed = '\u1100\u1161\u11A8 \u1112\u1161\u11AB';
const composed = '각 한';

const text = caption('t', decomposed);
const bubble = callout('c', decomposed);
// A flag and a letter with its mark, the mark apart.
const emoji: EmojiElement = { id: 'e', type: 'emoji', x: 0, y: 0, emoji: '🇰🇷e\u0301', fontSize: 52 };

function open(el: EditableElement) {
  const onClose = vi.fn();
  const { container } = render(<InlineTextEditor el={el} onClose={onClose} />);
  return { onClose, area: container.querySelector('textarea')! };
}

describe('InlineTextEditor', () => {
  it.each([
    ['a caption', text, composed],
    ['a callout', bubble, composed],
    ['an emoji', emoji, '🇰🇷é'],
  ])('shows %s composed, and leaving it unchanged writes nothing', (_, el, shown) => {
    const { onClose, area } = open(el);
    expect(area.value).toBe(shown);
    expect(document.activeElement).toBe(area);
    act(() => area.blur());
    expect(onClose.mock.calls).toEqual([[null]]);
  });

  it('hands back an edit as typed', () => {
    const { onClose, area } = open(text);
    typeInto(area, `${composed}!`);
    act(() => area.blur());
    expect(onClose.mock.calls).toEqual([[`${composed}!`]]);
  });

  it('writes nothing for a text typed back to what it showed', () => {
    const { onClose, area } = open(text);
    typeInto(area, `${composed}!`);
    typeInto(area, composed);
    act(() => area.blur());
    expect(onClose.mock.calls).toEqual([[null]]);
  });

  it('leaves the element as it was on Escape, even after typing', () => {
    const { onClose, area } = open(text);
    typeInto(area, 'other');
    act(() => {
      area.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    });
    act(() => area.blur());
    expect(onClose.mock.calls).toEqual([[null]]);
  });
});
