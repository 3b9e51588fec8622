import { describe, expect, it } from 'vitest';
import type { EmojiElement, TextElement, Variant } from '../model';
import { availableTextWidth, fitFactor, isRtlLocale, shownText, toggleBold, toggleItalic } from './textLayout';

const caption: TextElement = {
  id: 't1',
  type: 'text',
  x: 32,
  y: 40,
  text: 'Plan trips',
  fontSize: 30,
  fontFamily: 'Inter',
  fill: '#fff',
  fontStyle: 'bold',
  localized: { 'pt-BR': 'Planeje viagens', ar: 'خطط', es: '' },
};
const variant = (overrides: Record<string, string>): Variant => ({ id: 'v', name: 'B', textOverrides: overrides });

describe('fitFactor', () => {
  it.each([
    ['a text that fits', 200, 300, 1],
    ['exactly the room', 300, 300, 1],
    ['30 % wider than the room', 390, 300, 300 / 390],
    ['twice as wide stops at 0.65', 600, 300, 0.65],
    ['no room at all', 600, 0, 1],
    ['negative room', 600, -5, 1],
  ])('%s', (_name, measured, room, factor) => {
    expect(fitFactor(measured, room)).toBeCloseTo(factor, 12);
  });
});

describe('availableTextWidth', () => {
  it.each([
    [32, 368, 320],
    [300, 368, 52],
    [330, 368, 40],
    [500, 368, 40],
  ])('x %s on a canvas %s wide leaves %s', (x, W, room) => {
    expect(availableTextWidth(x, W)).toBe(room);
  });
});

describe('shownText', () => {
  it.each([
    ['its own text without a language', null, null, { text: 'Plan trips', localized: false, rtl: false }],
    ['the translation for the language', 'pt-BR', null, { text: 'Planeje viagens', localized: true, rtl: false }],
    ['right to left for Arabic', 'ar', null, { text: 'خطط', localized: true, rtl: true }],
    ['its own text for an empty translation', 'es', null, { text: 'Plan trips', localized: false, rtl: false }],
    ['its own text for a language without one', 'de', null, { text: 'Plan trips', localized: false, rtl: false }],
    [
      'the variant override, never fitted or turned',
      'ar',
      variant({ t1: 'Override' }),
      { text: 'Override', localized: false, rtl: false },
    ],
    [
      'the translation when the override is empty',
      'ar',
      variant({ t1: '' }),
      { text: 'خطط', localized: true, rtl: true },
    ],
  ])('shows %s', (_name, locale, v, shown) => {
    expect(shownText(caption, locale, v)).toEqual(shown);
  });

  it('shows a decomposed text composed, as the packed faces draw it', () => {
    const gak = '\u1100\u1161\u11a8';
    const el: TextElement = { ...caption, text: gak, localized: { ko: `${gak} \u1112\u1161\u11ab` } };
    expect(shownText(el, null, null).text).toBe('각');
    expect(shownText(el, 'ko', null).text).toBe('각 한');
    expect(shownText(el, null, variant({ t1: `${gak}!` })).text).toBe('각!');
  });

  it('shows an emoji as it is', () => {
    const e: EmojiElement = { id: 'e', type: 'emoji', x: 0, y: 0, emoji: '🔥', fontSize: 52 };
    expect(shownText(e, 'ar', variant({ e: 'x' }))).toEqual({ text: '🔥', localized: false, rtl: false });
  });

  it('reads no inherited entry as a translation', () => {
    expect(shownText(caption, 'constructor', null).text).toBe('Plan trips');
  });
});

describe('right-to-left languages', () => {
  it.each([
    ['ar', true],
    ['he-IL', true],
    ['FA', true],
    ['ur-PK', true],
    ['en-US', false],
    ['arn', false],
  ])('%s', (code, rtl) => {
    expect(isRtlLocale(code)).toBe(rtl);
  });
});

describe('font style toggles', () => {
  it.each([
    ['normal', 'bold', 'italic'],
    ['bold', 'normal', 'bold italic'],
    ['italic', 'bold italic', 'normal'],
    ['bold italic', 'italic', 'bold'],
  ] as const)('%s: bold gives %s, italic gives %s', (style, bold, italic) => {
    expect(toggleBold(style)).toBe(bold);
    expect(toggleItalic(style)).toBe(italic);
  });
});
