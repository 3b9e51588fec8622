import { describe, expect, it } from 'vitest';
import {
  badgeStickers,
  burstBadgeSvg,
  burstPoints,
  emojiItems,
  iconItems,
  iconStickers,
  pillBadgeSvg,
  pillBadgeWidth,
  type LibraryItem,
} from './stickers';

const prefix = 'data:image/svg+xml;charset=utf-8,';
const markup = (url: string) => decodeURIComponent(url.slice(prefix.length));

function parse(url: string): Document {
  expect(url.startsWith(prefix)).toBe(true);
  return new DOMParser().parseFromString(markup(url), 'image/svg+xml');
}

describe('sticker tables', () => {
  it('lists the icons and badges in their order, each with its own id', () => {
    expect(iconStickers.map((i) => i.id)).toEqual([
      'ic-check',
      'ic-heart',
      'ic-bolt',
      'ic-shield',
      'ic-lock',
      'ic-crown',
      'ic-gift',
      'ic-chat',
    ]);
    expect(badgeStickers.map((i) => [i.id, i.width, i.height])).toEqual([
      ['stars-5', 166, 30],
      ['stars-45', 166, 30],
      ['rating-49', 120, 44],
      ['app-of-day', 198, 40],
      ['editors', 209, 40],
      ['top-rated', 143, 40],
      ['downloads-1m', 187, 40],
      ['laurel-best', 200, 120],
      ['store-apple', 200, 59],
      ['store-google', 200, 59],
      ['ribbon-top10', 210, 56],
      ['burst-new', 90, 90],
      ['burst-off', 110, 110],
      ['award-medal', 96, 128],
      ['trophy', 80, 80],
      ['verified', 72, 72],
      ['rank-1', 72, 72],
    ]);
  });

  it.each([...iconItems, ...badgeStickers].map((i) => [i.id, i] as [string, LibraryItem]))(
    '%s is a standalone SVG of its natural size, built once',
    (_, item) => {
      expect(item.url).toBe(item.getDataUrl());
      const doc = parse(item.url!);
      const root = doc.documentElement;
      expect(root.nodeName).toBe('svg');
      expect(root.getAttribute('xmlns')).toBe('http://www.w3.org/2000/svg');
      expect([root.getAttribute('width'), root.getAttribute('height')]).toEqual([
        String(item.width),
        String(item.height),
      ]);
      for (const text of doc.querySelectorAll('text')) {
        expect(text.getAttribute('font-family')).toBe('Inter, system-ui, sans-serif');
      }
    },
  );

  it('keeps the url off the icon table itself', () => {
    expect(iconStickers.every((i) => i.url === undefined)).toBe(true);
    expect(iconItems.map((i) => i.id)).toEqual(iconStickers.map((i) => i.id));
  });

  it('holds the twelve emoji, the high voltage sign without a variation selector', () => {
    expect(emojiItems.map((e) => [...e].map((c) => c.codePointAt(0)!.toString(16)).join(' '))).toEqual([
      '1f680',
      '2728',
      '1f3af',
      '1f4a1',
      '1f525',
      '26a1',
      '1f389',
      '1f48e',
      '1f3a8',
      '1f4f1',
      '1f31f',
      '1f446',
    ]);
  });
});

describe('sticker drawings', () => {
  it('sizes a pill badge by its text: 11 per character and 44', () => {
    expect(pillBadgeWidth("EDITOR'S CHOICE")).toBe(209);
    const doc = parse(pillBadgeSvg('AB', '#111111', '#222222'));
    expect(doc.documentElement.getAttribute('width')).toBe('66');
    expect(doc.querySelector('rect')!.getAttribute('fill')).toBe('url(#g)');
    expect([...doc.querySelectorAll('stop')].map((s) => s.getAttribute('stop-color'))).toEqual(['#111111', '#222222']);
    expect(doc.querySelector('text')!.textContent).toBe('AB');
    expect(doc.querySelector('text')!.getAttribute('x')).toBe('33');
  });

  it('draws a starburst of 24 corners, the first straight above the centre', () => {
    const points = burstPoints(90).split(' ');
    expect(points).toHaveLength(24);
    expect(points[0]).toBe('45,2');
    expect(points[6]).toBe('88,45');
    // An inner corner, at 0.82 of the outer radius (35.26) and 45 degrees up right.
    expect(points[3]).toBe('69.9,20.1');
    expect(points.every((p) => /^\d+(\.\d)?,\d+(\.\d)?$/.test(p))).toBe(true);
    expect(parse(burstBadgeSvg('NEW', '#ef4444')).documentElement.getAttribute('width')).toBe('110');
  });

  it('clips the half star of 4.5 Stars to its left half in document units', () => {
    const doc = parse(badgeStickers.find((b) => b.id === 'stars-45')!.url!);
    const clip = doc.querySelector('clipPath#h rect')!;
    expect([clip.getAttribute('x'), clip.getAttribute('width'), clip.getAttribute('height')]).toEqual([
      '136',
      '15',
      '30',
    ]);
    const clipped = doc.querySelector('[clip-path="url(#h)"]')!;
    expect(clipped.getAttribute('transform')).toBeNull();
    expect(clipped.querySelector('path')!.getAttribute('fill')).toBe('#FFB800');
  });

  it('writes computed laurel leaves with one decimal and whole-degree turns', () => {
    const doc = parse(badgeStickers.find((b) => b.id === 'laurel-best')!.url!);
    const leaves = [...doc.querySelectorAll('ellipse')];
    expect(leaves).toHaveLength(12);
    for (const leaf of leaves) {
      expect(leaf.getAttribute('cx')).toMatch(/^\d+(\.\d)?$/);
      expect(leaf.getAttribute('transform')).toMatch(/^rotate\(-?\d+ \d+(\.\d)? \d+(\.\d)?\)$/);
    }
    // The right branch first: its lowest leaf turns by −20 degrees, the left one's by +20.
    expect(leaves[0].getAttribute('transform')).toMatch(/^rotate\(-20 /);
    expect(leaves[6].getAttribute('transform')).toMatch(/^rotate\(20 /);
    expect([...doc.querySelectorAll('text')].map((t) => t.textContent)).toEqual(['BEST APP', '2026']);
  });
});
