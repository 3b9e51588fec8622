import { describe, expect, it } from 'vitest';
import { builtinTemplates, templateFrame, templateMargin } from './builtinTemplates';
import {
  clampNumber,
  clampString,
  normalizeBackground,
  normalizeElement,
  parseTemplate,
  type TemplateFile,
} from './templateFile';

const file = (slide: unknown, meta: unknown = { name: 'T', createdAt: '2026-01-02T03:04:05.000Z' }) =>
  JSON.stringify({ schema: 1, meta, slide });

function parsed(text: string): TemplateFile {
  const r = parseTemplate(text);
  if (!r.ok) throw new Error(r.error);
  return r.template;
}

describe('parseTemplate refuses', () => {
  it.each([
    ['a text over 5,242,880 code units', 'x'.repeat(5_242_881), 'file too large'],
    ['broken JSON', '{"schema":1,', 'not valid JSON'],
    ['a second byte-order mark', '\uFEFF\uFEFF{"schema":1,"meta":{"name":"a"}}', 'not valid JSON'],
    ['an empty text', '', 'not valid JSON'],
    ['a list', '[]', 'unsupported schema'],
    ['null', 'null', 'unsupported schema'],
    ['a schema written as text', '{"schema":"1","meta":{"name":"a"}}', 'unsupported schema'],
    ['schema 2', '{"schema":2,"meta":{"name":"a"}}', 'unsupported schema'],
    ['no meta', '{"schema":1}', 'missing name'],
    ['a name of spaces', '{"schema":1,"meta":{"name":"   "}}', 'missing name'],
    ['a name that is no text', '{"schema":1,"meta":{"name":5}}', 'missing name'],
    ['a meta that is no object', '{"schema":1,"meta":"x"}', 'missing name'],
  ])('%s', (_, text, error) => {
    expect(parseTemplate(text)).toEqual({ ok: false, error });
  });
});

describe('parseTemplate normalises', () => {
  it('skips the byte-order mark an editor wrote before the text', () => {
    expect(parsed('\uFEFF{"schema":1,"meta":{"name":"Mine"}}').meta.name).toBe('Mine');
  });

  it('fills a minimal file with the defaults', () => {
    const t = parsed('{"schema":1,"meta":{"name":"  Mine  "}}');
    expect(Object.keys(t.meta)).toEqual(['name', 'createdAt', 'appVersion']);
    expect(t.meta.name).toBe('Mine');
    expect(t.meta.createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(t.meta.appVersion).toBe('?');
    expect(t.slide).toEqual({ background: { type: 'solid', color: '#1a1a2e' }, elements: [], preset: 'iphone-6-9' });
  });

  it('keeps meta fields in their order within their limits', () => {
    const preview = 'data:image/png;base64,AAAA';
    const t = parsed(
      file([], {
        appVersion: 'x'.repeat(30),
        preview,
        description: 'd'.repeat(250),
        author: '',
        name: 'n'.repeat(70),
        createdAt: 'c'.repeat(50),
      }),
    );
    expect(t.meta).toEqual({
      name: 'n'.repeat(60),
      description: 'd'.repeat(200),
      preview,
      createdAt: 'c'.repeat(40),
      appVersion: 'x'.repeat(20),
    });
  });

  it.each([
    ['a web address', 'https://example.com/p.png'],
    ['a data URL of another kind', 'data:text/html,hi'],
    [
      'one over 2,000,000 characters, which would no longer decode once cut',
      `data:image/png;base64,${'A'.repeat(2_000_000)}`,
    ],
  ])('drops a preview that is %s', (_, preview) => {
    expect(parsed(file({}, { name: 'a', preview })).meta.preview).toBeUndefined();
  });

  it('keeps the first 200 entries of the element list and drops the unusable ones among them', () => {
    const emoji = { type: 'emoji', x: 1, y: 2, emoji: 'x', fontSize: 10 };
    expect(parsed(file({ elements: Array(250).fill(emoji) })).slide.elements).toHaveLength(200);
    const list = [{ type: 'video' }, ...Array(249).fill(emoji)];
    expect(parsed(file({ elements: list })).slide.elements).toHaveLength(199);
    expect(parsed(file({ elements: [null, 5, 'text', [], emoji] })).slide.elements).toHaveLength(1);
    expect(parsed(file({ elements: { 0: emoji } })).slide.elements).toEqual([]);
  });

  it('gives every built-in back unchanged', () => {
    expect(builtinTemplates).toHaveLength(27);
    for (const b of builtinTemplates) {
      const t = parsed(file({ background: b.background, elements: b.elements, preset: 'iphone-69' }, { name: b.name }));
      expect(t.meta.name).toBe(b.name);
      expect(t.slide.background).toMatchObject(b.background);
      expect(t.slide.elements).toHaveLength(b.elements.length);
      t.slide.elements.forEach((e, i) => expect(e).toMatchObject(b.elements[i]));
    }
  });
});

describe('normalizeElement', () => {
  it.each([
    [
      'a text',
      { type: 'text' },
      {
        type: 'text',
        x: 0,
        y: 0,
        rotation: 0,
        text: 'Text',
        fontSize: 18,
        fontFamily: 'Inter',
        fill: '#ffffff',
        fontStyle: 'normal',
      },
    ],
    ['an emoji', { type: 'emoji' }, { type: 'emoji', x: 0, y: 0, rotation: 0, emoji: '✨', fontSize: 32 }],
    [
      'a frame',
      { type: 'frame' },
      { type: 'frame', x: 0, y: 0, rotation: 0, device: 'iphone-17-pro', width: 296, height: 622, tilt: 0 },
    ],
    [
      'a callout',
      { type: 'callout' },
      {
        type: 'callout',
        x: 0,
        y: 0,
        rotation: 0,
        text: 'Tap here',
        fontSize: 16,
        fill: '#6366f1',
        textColor: '#ffffff',
        pointerDirection: 'down',
      },
    ],
    [
      'a placeholder',
      { type: 'placeholder', rotation: 30 },
      { type: 'placeholder', slot: 'image', x: 0, y: 0, width: 200, height: 200 },
    ],
  ])('gives %s its defaults, in key order', (_, input, expected) => {
    const e = normalizeElement(input);
    expect(e).toEqual(expected);
    expect(Object.keys(e!)).toEqual(Object.keys(expected));
  });

  it.each([
    ['fontSize 2', { type: 'text', fontSize: 2 }, { fontSize: 4 }],
    ['fontSize 1000', { type: 'text', fontSize: 1000 }, { fontSize: 600 }],
    ['fontSize as text', { type: 'text', fontSize: '20' }, { fontSize: 18 }],
    ['rotation 720', { type: 'text', rotation: 720 }, { rotation: 360 }],
    ['x beyond the limit', { type: 'emoji', x: 1e9, y: -1e9 }, { x: 20000, y: -20000 }],
    ['a text of 2100 characters', { type: 'text', text: 'a'.repeat(2100) }, { text: 'a'.repeat(2000) }],
    ['an empty text, which stays empty', { type: 'text', text: '' }, { text: '' }],
    ['an unknown frame', { type: 'frame', device: 'nokia-3310' }, { device: 'iphone-17-pro' }],
    ['a frame tilted too far', { type: 'frame', tilt: 0.9, width: 0 }, { tilt: 0.4, width: 1 }],
    ['a slot of another name', { type: 'placeholder', slot: 'SCREENSHOT' }, { slot: 'image' }],
    ['the screenshot slot', { type: 'placeholder', slot: 'screenshot' }, { slot: 'screenshot' }],
    ['a pointer of another direction', { type: 'callout', pointerDirection: 'north' }, { pointerDirection: 'down' }],
    [
      'an arrow of ten numbers',
      { type: 'arrow', points: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10] },
      { points: [1, 2, 3, 4, 5, 6, 7, 8] },
    ],
    ['a point given as text', { type: 'arrow', points: [0, '5', 10, 0] }, { points: [0, 0, 10, 0], strokeWidth: 4 }],
    [
      'an image without opacity',
      { type: 'image', src: 'data:image/png;base64,AA', opacity: 3 },
      { opacity: 1, width: 100 },
    ],
    ['a colour that would fetch a file', { type: 'text', fill: 'url(https://x.example/a.png)' }, { fill: '#ffffff' }],
    [
      'a colour function',
      { type: 'callout', fill: 'rgba(255,255,255,0.8)', textColor: 'hsl(20 50% 40% / .5)' },
      { fill: 'rgba(255,255,255,0.8)', textColor: 'hsl(20 50% 40% / .5)' },
    ],
  ])('clamps %s', (_, input, expected) => {
    expect(normalizeElement(input)).toMatchObject(expected);
  });

  it.each([
    ['an arrow of three numbers', { type: 'arrow', points: [0, 0, 10] }],
    ['an arrow without points', { type: 'arrow', points: 'M0 0' }],
    ['an image from the web', { type: 'image', src: 'https://example.com/a.png' }],
    ['an image of 200,001 characters', { type: 'image', src: `data:image/png;base64,${'A'.repeat(200_001 - 22)}` }],
    ['an unknown kind', { type: 'video' }],
    ['no kind', {}],
    ['nothing', undefined],
  ])('drops %s', (_, input) => {
    expect(normalizeElement(input)).toBeUndefined();
  });

  it('keeps an image of exactly 200,000 characters and carries no id, translations or 3D turn', () => {
    const src = `data:image/png;base64,${'A'.repeat(200_000 - 22)}`;
    expect(normalizeElement({ type: 'image', src, id: 'x' })).toMatchObject({ src });
    const text = normalizeElement({ type: 'text', id: 'i', localized: { de: 'x' } })!;
    expect(text).not.toHaveProperty('id');
    expect(text).not.toHaveProperty('localized');
    expect(normalizeElement({ type: 'frame', rotY: 20 })).not.toHaveProperty('rotY');
  });
});

describe('normalizeBackground', () => {
  it.each([
    ['nothing', undefined, { type: 'solid', color: '#1a1a2e' }],
    ['a pattern', { type: 'pattern', color: '#123456', gradientFrom: '#000000' }, { type: 'solid', color: '#123456' }],
    [
      'a gradient without its colours',
      { type: 'gradient', color: '#abcdef' },
      {
        type: 'gradient',
        color: '#abcdef',
        gradientFrom: '#abcdef',
        gradientTo: '#abcdef',
        gradientAngle: 135,
        gradientType: 'linear',
      },
    ],
    [
      'a radial gradient turned too far',
      {
        type: 'gradient',
        color: '#000',
        gradientFrom: '#111',
        gradientTo: '#222',
        gradientAngle: 400,
        gradientType: 'radial',
      },
      {
        type: 'gradient',
        color: '#000',
        gradientFrom: '#111',
        gradientTo: '#222',
        gradientAngle: 360,
        gradientType: 'radial',
      },
    ],
  ])('%s', (_, input, expected) => {
    expect(normalizeBackground(input)).toEqual(expected);
  });
});

describe('clamping helpers', () => {
  it.each([
    [5, 0, 10, 0, 5],
    [-5, 0, 10, 0, 0],
    [NaN, 0, 10, 3, 3],
    [Infinity, 0, 10, 3, 3],
    ['7', 0, 10, 3, 3],
    [undefined, 4, 10, 0, 4],
  ])('clampNumber(%s, %s, %s, %s) is %s', (v, min, max, fallback, expected) => {
    expect(clampNumber(v, min, max, fallback)).toBe(expected);
  });

  it('cuts texts and gives anything else the fallback uncut', () => {
    expect(clampString('abcdef', 3)).toBe('abc');
    expect(clampString(12, 3, 'fallback')).toBe('fallback');
    expect(clampString('', 3, 'x')).toBe('');
  });
});

describe('built-in layout values', () => {
  it('puts texts at the margin and frames over the whole width', () => {
    expect(templateMargin).toBe(32);
    expect(templateFrame(280)).toEqual({
      type: 'frame',
      device: 'iphone-17-pro',
      x: 36,
      y: 280,
      width: 296,
      height: 622,
    });
    expect(templateFrame(288, 0.12)).toEqual({
      type: 'frame',
      device: 'iphone-17-pro',
      x: 36,
      y: 288,
      width: 296,
      height: 622,
      tilt: 0.12,
    });
  });

  it('holds the 27 templates in their order', () => {
    expect(builtinTemplates.map((t) => t.id)).toEqual([
      'headline-dark',
      'light-subtitle',
      'colorful-gradient',
      'minimal-white',
      'feature-list',
      'app-store-promo',
      'dark-neon',
      'warm-sunset',
      'midnight-pro',
      'social-proof',
      'big-stat',
      'new-feature',
      'pastel-soft',
      'ice-frost',
      'dev-dark',
      'three-words',
      'centered-cta',
      'monochrome-impact',
      'radial-glow',
      'spotlight-dark',
      'forest-calm',
      'coral-pop',
      'golden-hour',
      'fintech-blue',
      'retro-wave',
      'fresh-mint',
      'bold-question',
    ]);
    expect(builtinTemplates.filter((t) => t.background.gradientType === 'radial').map((t) => t.id)).toEqual([
      'radial-glow',
      'spotlight-dark',
    ]);
    expect(builtinTemplates.filter((t) => t.background.type === 'solid').map((t) => t.id)).toEqual([
      'minimal-white',
      'monochrome-impact',
    ]);
    const emoji = builtinTemplates.flatMap((t) => t.elements).flatMap((e) => (e.type === 'emoji' ? [e.emoji] : []));
    expect(new Set(emoji)).toEqual(
      new Set([
        '🚀',
        '⚡',
        '🔒',
        '\u2601\uFE0F',
        '⭐',
        '🌅',
        '★',
        '🌸',
        '\u2744\uFE0F',
        '🔥',
        '💡',
        '🎯',
        '🌿',
        '🎉',
        '\u{1F579}\uFE0F',
        '🥑',
      ]),
    );
  });
});
