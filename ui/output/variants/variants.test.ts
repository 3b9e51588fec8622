import { beforeEach, describe, expect, it } from 'vitest';
import { defaultBackground, type Background, type TextElement } from '../../editor/model';
import { shownText } from '../../editor/nodes/textLayout';
import { useEditorStore } from '../../editor/store';
import { caption } from '../../editor/testing/projectFixtures';
import {
  addVariant,
  backgroundSwatch,
  captionOf,
  maxVariants,
  removeVariant,
  setTextOverride,
  updateVariant,
} from './variants';

const S = () => useEditorStore.getState();
const byName = () => S().variants.map((v) => v.name);
const variant = (name: string) => S().variants.find((v) => v.name === name)!;
const solid = (color: string): Background => ({ type: 'solid', color });

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
});

describe('making and removing variants', () => {
  it('names them B, C, D with random ids and stops at three', () => {
    const made = [addVariant(), addVariant(), addVariant()];
    expect(byName()).toEqual(['B', 'C', 'D']);
    expect(made.map((v) => v?.name)).toEqual(['B', 'C', 'D']);
    for (const v of S().variants)
      expect(v.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(new Set(S().variants.map((v) => v.id)).size).toBe(3);
    expect(addVariant()).toBeNull();
    expect(S().variants).toHaveLength(maxVariants);
  });

  it('takes the letter of the count, not a free one', () => {
    addVariant();
    addVariant();
    removeVariant(variant('B').id);
    addVariant();
    expect(byName()).toEqual(['C', 'C']);
  });

  it('stops showing a variant that is removed, and keeps showing another', () => {
    const b = addVariant()!;
    const c = addVariant()!;
    S().setExportVariant({ ...c });
    removeVariant(b.id);
    expect(S().exportVariant?.id).toBe(c.id);
    removeVariant(c.id);
    expect(S().exportVariant).toBeNull();
    expect(S().variants).toEqual([]);
  });

  it('is no undo step', () => {
    addVariant();
    updateVariant(variant('B').id, { name: 'Spring' });
    expect(S().canUndo).toBe(false);
  });
});

describe('updating a variant', () => {
  it('replaces the record with a copy and keeps the shown copy in step', () => {
    const b = addVariant()!;
    addVariant();
    S().setExportVariant({ ...b });
    const before = S().variants;
    updateVariant(b.id, { name: 'Spring Sale!' });
    expect(byName()).toEqual(['Spring Sale!', 'C']);
    expect(before[0].name).toBe('B');
    expect(S().exportVariant).toEqual({ id: b.id, name: 'Spring Sale!' });
    expect(S().exportVariant).not.toBe(S().variants[0]);
  });

  it('leaves the shown copy alone when another variant changes', () => {
    const b = addVariant()!;
    const c = addVariant()!;
    S().setExportVariant({ ...b });
    updateVariant(c.id, { name: 'x' });
    expect(S().exportVariant).toEqual({ id: b.id, name: 'B' });
  });

  it('captures a copy of a background that later edits do not reach, and clears it to absent', () => {
    const b = addVariant()!;
    S().setBackground(solid('#123456'));
    updateVariant(b.id, { background: { ...S().background } });
    S().setBackground(solid('#abcdef'));
    expect(variant('B').background).toEqual(solid('#123456'));
    updateVariant(b.id, { background: undefined });
    expect('background' in variant('B')).toBe(false);
    expect(JSON.parse(JSON.stringify(variant('B')))).toEqual({ id: b.id, name: 'B' });
  });

  it('allows empty and repeated names', () => {
    const b = addVariant()!;
    addVariant();
    updateVariant(b.id, { name: '' });
    updateVariant(variant('C').id, { name: '' });
    expect(byName()).toEqual(['', '']);
  });
});

describe('text overrides', () => {
  const overrides = () => S().variants[0].textOverrides;

  it.each([
    ['Hi ', { e1: 'Hi ' }],
    ['  two\nlines  ', { e1: '  two\nlines  ' }],
    ['   ', {}],
    ['\n\t ', {}],
    ['', {}],
  ])('keeps %j as typed, or removes a blank entry', (typed, expected) => {
    const b = addVariant()!;
    setTextOverride(b, 'e1', 'old');
    setTextOverride(variant('B'), 'e1', typed);
    expect(overrides()).toEqual(expected);
  });

  it('changes an entry in place and leaves the others', () => {
    const b = addVariant()!;
    setTextOverride(b, 'e1', 'one');
    setTextOverride(b, 'e2', 'two');
    // The record passed in may be an older copy: the list's own entries count.
    setTextOverride(b, 'e1', 'uno');
    expect(Object.entries(overrides()!)).toEqual([
      ['e1', 'uno'],
      ['e2', 'two'],
    ]);
  });

  it('keeps any id as an own key', () => {
    const b = addVariant()!;
    setTextOverride(b, '__proto__', 'x');
    setTextOverride(variant('B'), 'constructor', 'y');
    expect(Object.hasOwn(overrides()!, '__proto__')).toBe(true);
    expect(Object.keys(overrides()!)).toEqual(['__proto__', 'constructor']);
  });

  it('applies by element id on every slide, also on a duplicated one, and wins over a translation', () => {
    S().addElement({ ...caption('e1', 'Hello'), localized: { de: 'Hallo' } });
    S().duplicateSlide(0);
    const b = addVariant()!;
    setTextOverride(b, 'e1', 'Hi ');
    setTextOverride(variant('B'), 'gone', 'no such element');
    const onCopy = S().elements[0] as TextElement;
    expect(onCopy.id).toBe('e1');
    expect(shownText(onCopy, 'de', variant('B'))).toEqual({ text: 'Hi ', localized: false, rtl: false });
    expect(shownText(onCopy, 'de', null).text).toBe('Hallo');
  });
});

describe('dialog helpers', () => {
  it.each<[Background, string]>([
    [{ ...defaultBackground }, 'linear-gradient(135deg, #6366f1, #8b5cf6)'],
    [
      {
        type: 'gradient',
        color: '#111',
        gradientFrom: '#222',
        gradientTo: '#333',
        gradientAngle: 0,
        gradientType: 'radial',
      },
      'linear-gradient(0deg, #222, #333)',
    ],
    [{ type: 'gradient', color: '#111', gradientFrom: '#222' }, 'linear-gradient(135deg, #222, #8b5cf6)'],
    [{ type: 'gradient', color: '#111' }, '#111'],
    [solid('#ff0000'), '#ff0000'],
  ])('paints the swatch of %j as %s', (bg, css) => {
    expect(backgroundSwatch(bg)).toBe(css);
  });

  it('cuts captions after 40 characters', () => {
    expect(captionOf('a'.repeat(40))).toBe('a'.repeat(40));
    expect(captionOf('a'.repeat(41))).toBe(`${'a'.repeat(40)}…`);
    // Characters, not UTF-16 units: an emoji is never split.
    expect(captionOf('😀'.repeat(41))).toBe(`${'😀'.repeat(40)}…`);
    // Nor is a flag, a family joined by ZWJ, or a decomposed syllable.
    expect(captionOf(`${'a'.repeat(39)}🇧🇷x`)).toBe(`${'a'.repeat(39)}🇧🇷…`);
    expect(captionOf(`${'a'.repeat(39)}👨‍👩‍👧x`)).toBe(`${'a'.repeat(39)}👨‍👩‍👧…`);
    expect(captionOf(`${'a'.repeat(39)}\u1100\u1161\u11a8x`)).toBe(`${'a'.repeat(39)}각…`);
  });
});
