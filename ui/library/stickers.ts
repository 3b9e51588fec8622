// The library's stickers: icon discs, rating rows, badges and seals, each drawn
// as a standalone SVG document. Their data URLs are built once when the module
// loads, so every drag of a sticker carries exactly the same text.

import { svgDataUrl } from '../editor/deviceFrames';
import { attrText, escapeAttr, svgDocument, type Attrs } from '../editor/svgMarkup';

export interface LibraryItem {
  id: string;
  label: string;
  // Natural size in canvas pixels: the SVG's own width and height.
  width: number;
  height: number;
  getDataUrl(): string;
  url?: string;
}

const fontFamily = 'Inter, system-ui, sans-serif';

// One element; with children (markup) it gets a closing tag.
function el(name: string, attrs: Attrs, ...children: string[]): string {
  return children.length === 0
    ? `<${name}${attrText(attrs)}/>`
    : `<${name}${attrText(attrs)}>${children.join('')}</${name}>`;
}

function textEl(attrs: Attrs, content: string): string {
  return `<text${attrText({ 'font-family': fontFamily, ...attrs })}>${escapeAttr(content)}</text>`;
}

function svg(width: number, height: number, ...children: string[]): string {
  return svgDocument(width, height, children);
}

// Computed coordinates are written with one decimal at most.
function oneDecimal(v: number): number {
  const r = Math.round(v * 10) / 10;
  return r === 0 ? 0 : r;
}

const centred = { 'text-anchor': 'middle', dy: '0.35em' };

export const starPath =
  'M12 .587l3.668 7.431 8.2 1.192-5.934 5.787 1.401 8.171L12 18.896l-7.335 3.857 1.401-8.171L.132 9.21l8.2-1.192z';

function star(x: number, y: number, scale: number, fill: string): string {
  return el('g', { transform: `translate(${x} ${y}) scale(${scale})` }, el('path', { d: starPath, fill }));
}

// --- icon discs -------------------------------------------------------------

const filledWhite = { fill: '#ffffff', stroke: 'none' };

export const checkGlyph = el('path', { d: 'M20 6L9 17l-5-5' });
export const heartGlyph = el('path', {
  d: 'M20.84 4.61a5.5 5.5 0 0 0-7.78 0L12 5.67l-1.06-1.06a5.5 5.5 0 0 0-7.78 7.78l1.06 1.06L12 21.23l7.78-7.78 1.06-1.06a5.5 5.5 0 0 0 0-7.78z',
  ...filledWhite,
});
export const boltGlyph = el('path', { d: 'M13 2L3 14h9l-1 8 10-12h-9l1-8z', ...filledWhite });
export const shieldGlyph = el('path', { d: 'M12 22s8-4 8-10V5l-8-3-8 3v7c0 6 8 10 8 10z' });
export const lockGlyph =
  el('rect', { x: 3, y: 11, width: 18, height: 11, rx: 2 }) + el('path', { d: 'M7 11V7a5 5 0 0 1 10 0v4' });
export const crownGlyph = el('path', { d: 'M2 18h20l-2-9-5 4.5L12 5l-3 8.5L4 9l-2 9z', ...filledWhite });
export const giftGlyph =
  el('rect', { x: 3, y: 8, width: 18, height: 4 }) +
  el('path', { d: 'M12 8v13M19 12v9H5v-9M7.5 8a2.5 2.5 0 0 1 0-5C11 3 12 8 12 8s1-5 4.5-5a2.5 2.5 0 0 1 0 5' });
export const chatGlyph = el('path', {
  d: 'M21 11.5a8.38 8.38 0 0 1-8.5 8.5 8.5 8.5 0 0 1-3.8-.9L3 21l1.9-5.7a8.38 8.38 0 0 1-.9-3.8 8.5 8.5 0 0 1 8.5-8.5 8.38 8.38 0 0 1 8.5 8.5z',
});

export function circleIconSvg(glyph: string, color: string): string {
  return svgDataUrl(
    svg(
      64,
      64,
      el('circle', { cx: 32, cy: 32, r: 31, fill: color }),
      el(
        'g',
        {
          transform: 'translate(16 16) scale(1.333)',
          fill: 'none',
          stroke: '#ffffff',
          'stroke-width': 2.2,
          'stroke-linecap': 'round',
          'stroke-linejoin': 'round',
        },
        glyph,
      ),
    ),
  );
}

function item(id: string, label: string, width: number, height: number, getDataUrl: () => string): LibraryItem {
  return { id, label, width, height, getDataUrl };
}

function withUrl(i: LibraryItem): LibraryItem {
  return Object.freeze({ ...i, url: i.getDataUrl() });
}

function iconSticker(id: string, label: string, color: string, glyph: string): LibraryItem {
  return item(id, label, 64, 64, () => circleIconSvg(glyph, color));
}

export const iconStickers: readonly LibraryItem[] = Object.freeze([
  iconSticker('ic-check', 'Check', '#22c55e', checkGlyph),
  iconSticker('ic-heart', 'Heart', '#ef4444', heartGlyph),
  iconSticker('ic-bolt', 'Bolt', '#f59e0b', boltGlyph),
  iconSticker('ic-shield', 'Shield', '#3b82f6', shieldGlyph),
  iconSticker('ic-lock', 'Lock', '#6366f1', lockGlyph),
  iconSticker('ic-crown', 'Crown', '#eab308', crownGlyph),
  iconSticker('ic-gift', 'Gift', '#ec4899', giftGlyph),
  iconSticker('ic-chat', 'Chat', '#14b8a6', chatGlyph),
]);

export const iconItems: readonly LibraryItem[] = Object.freeze(iconStickers.map(withUrl));

// --- badges -----------------------------------------------------------------

export function pillBadgeWidth(text: string): number {
  return 11 * [...text].length + 44;
}

export function pillBadgeSvg(text: string, from: string, to: string, textColor = '#ffffff'): string {
  const w = pillBadgeWidth(text);
  return svgDataUrl(
    svg(
      w,
      40,
      el(
        'defs',
        {},
        el(
          'linearGradient',
          { id: 'g', x1: 0, y1: 0, x2: 1, y2: 1 },
          el('stop', { offset: 0, 'stop-color': from }),
          el('stop', { offset: 1, 'stop-color': to }),
        ),
      ),
      el('rect', { width: w, height: 40, rx: 20, fill: 'url(#g)' }),
      textEl(
        {
          x: oneDecimal(w / 2),
          y: 20,
          ...centred,
          'font-size': 15,
          'font-weight': 700,
          'letter-spacing': 0.5,
          fill: textColor,
        },
        text,
      ),
    ),
  );
}

export function storeBadgeSvg(top: string, bottom: string): string {
  return svgDataUrl(
    svg(
      200,
      59,
      el('rect', {
        x: 0.5,
        y: 0.5,
        width: 199,
        height: 58,
        rx: 11,
        fill: '#000000',
        stroke: '#a6a6a6',
        'stroke-width': 1,
      }),
      textEl({ x: 100, y: 23, 'text-anchor': 'middle', 'font-size': 11, fill: '#ffffff' }, top),
      textEl({ x: 100, y: 45, 'text-anchor': 'middle', 'font-size': 21, 'font-weight': 700, fill: '#ffffff' }, bottom),
    ),
  );
}

// The 24 corners of a starburst of side `size`, the first straight above the centre.
export function burstPoints(size: number): string {
  const c = size / 2;
  const outer = size / 2 - 2;
  const inner = 0.82 * outer;
  const points: string[] = [];
  for (let u = 0; u < 24; u++) {
    const angle = (Math.PI * u) / 12 - Math.PI / 2;
    const r = u % 2 === 0 ? outer : inner;
    points.push(`${oneDecimal(c + r * Math.cos(angle))},${oneDecimal(c + r * Math.sin(angle))}`);
  }
  return points.join(' ');
}

export function burstBadgeSvg(text: string, color: string, size = 110, fontSize = 20): string {
  const c = oneDecimal(size / 2);
  return svgDataUrl(
    svg(
      size,
      size,
      el('polygon', { points: burstPoints(size), fill: color }),
      textEl({ x: c, y: c, ...centred, 'font-size': fontSize, 'font-weight': 800, fill: '#ffffff' }, text),
    ),
  );
}

function starsSvg(half: boolean): string {
  const parts: string[] = [];
  for (let k = 0; k < 4; k++) parts.push(star(34 * k, 0, 1.25, '#FFB800'));
  if (half) {
    parts.push(star(136, 0, 1.25, '#4b4b5e'));
    // The clip sits on an untransformed group so that its rectangle is in the
    // document's own units: the left half of the fifth star.
    parts.push(el('defs', {}, el('clipPath', { id: 'h' }, el('rect', { x: 136, y: 0, width: 15, height: 30 }))));
    parts.push(el('g', { 'clip-path': 'url(#h)' }, star(136, 0, 1.25, '#FFB800')));
  } else {
    parts.push(star(136, 0, 1.25, '#FFB800'));
  }
  return svgDataUrl(svg(30 * 5 + 4 * 4, 30, ...parts));
}

function ratingSvg(): string {
  return svgDataUrl(
    svg(
      120,
      44,
      el('rect', { width: 120, height: 44, rx: 22, fill: '#1c1c28' }),
      star(16, 11, Math.round((22 / 24) * 10000) / 10000, '#FFB800'),
      textEl({ x: 50, y: 22, dy: '0.35em', 'font-size': 22, 'font-weight': 700, fill: '#ffffff' }, '4.9'),
    ),
  );
}

function laurelSvg(color: string, top: string, bottom: string): string {
  const parts: string[] = [];
  for (const t of [1, -1]) {
    parts.push(
      el('path', {
        d: `M${100 + 52 * t} 108 Q${100 + 78 * t} 64 ${100 + 58 * t} 14`,
        fill: 'none',
        stroke: color,
        'stroke-width': 3,
        'stroke-linecap': 'round',
      }),
    );
    for (let i = 0; i <= 5; i++) {
      const e = i / 5;
      const a = ((120 * e - 68) * Math.PI) / 180;
      const cx = oneDecimal(100 + t * (58 + 14 * Math.sin(a)) * Math.cos(0.55 * a + 0.9));
      const cy = oneDecimal(100 - 82 * e);
      const turn = Math.round(t * (-20 - 55 * e));
      parts.push(el('ellipse', { cx, cy, rx: 5, ry: 12, transform: `rotate(${turn} ${cx} ${cy})`, fill: color }));
    }
  }
  parts.push(
    textEl(
      {
        x: 100,
        y: 52,
        'text-anchor': 'middle',
        'font-size': 15,
        'font-weight': 700,
        'letter-spacing': 1,
        fill: '#ffffff',
      },
      top,
    ),
    textEl({ x: 100, y: 76, 'text-anchor': 'middle', 'font-size': 19, 'font-weight': 800, fill: '#ffffff' }, bottom),
  );
  return svgDataUrl(svg(200, 120, ...parts));
}

function ribbonSvg(main: string, dark: string, text: string): string {
  return svgDataUrl(
    svg(
      210,
      56,
      el('polygon', { points: '0,13 30,13 30,51 0,51 12,32', fill: dark }),
      el('polygon', { points: '210,13 180,13 180,51 210,51 198,32', fill: dark }),
      el('rect', { x: 22, y: 9, width: 166, height: 38, fill: main }),
      el('polygon', { points: '22,47 30,51 30,47', fill: dark }),
      el('polygon', { points: '188,47 180,51 180,47', fill: dark }),
      textEl(
        { x: 105, y: 28, ...centred, 'font-size': 16, 'font-weight': 800, 'letter-spacing': 1, fill: '#ffffff' },
        text,
      ),
    ),
  );
}

function medalSvg(disc: string, ribbon: string): string {
  return svgDataUrl(
    svg(
      96,
      128,
      el('polygon', { points: '26,56 42,56 34,122 18,106', fill: ribbon }),
      el('polygon', { points: '70,56 54,56 62,122 78,106', fill: ribbon, opacity: 0.85 }),
      el('circle', { cx: 48, cy: 46, r: 40, fill: disc }),
      el('circle', { cx: 48, cy: 46, r: 34, fill: 'none', stroke: '#ffffff', 'stroke-width': 2, opacity: 0.6 }),
      star(32, 30, Math.round((32 / 24) * 10000) / 10000, '#ffffff'),
    ),
  );
}

function trophySvg(color: string): string {
  const cup = [
    'M8 21h8M12 17v4',
    'M7 4h10v5a5 5 0 0 1-10 0V4z',
    'M7 6H4.5a1.5 1.5 0 0 0-1.5 1.5A3.5 3.5 0 0 0 6.5 11',
    'M17 6h2.5a1.5 1.5 0 0 1 1.5 1.5A3.5 3.5 0 0 1 17.5 11',
  ];
  return svgDataUrl(
    svg(
      80,
      80,
      el('circle', { cx: 40, cy: 40, r: 38, fill: color }),
      el('circle', { cx: 40, cy: 40, r: 38, fill: 'none', stroke: '#ffffff', 'stroke-width': 2, opacity: 0.45 }),
      el(
        'g',
        {
          transform: 'translate(23 22) scale(1.42)',
          fill: 'none',
          stroke: '#ffffff',
          'stroke-width': 2,
          'stroke-linecap': 'round',
          'stroke-linejoin': 'round',
        },
        ...cup.map((d) => el('path', { d })),
      ),
    ),
  );
}

function verifiedSvg(color: string): string {
  const discs: string[] = [];
  for (let n = 0; n < 12; n++) {
    const a = (2 * Math.PI * n) / 12;
    discs.push(
      el('circle', { cx: oneDecimal(36 + 27 * Math.cos(a)), cy: oneDecimal(36 + 27 * Math.sin(a)), r: 9, fill: color }),
    );
  }
  return svgDataUrl(
    svg(
      72,
      72,
      ...discs,
      el('circle', { cx: 36, cy: 36, r: 28, fill: color }),
      el('path', {
        d: 'M25 36 l8 8 l14 -15',
        fill: 'none',
        stroke: '#ffffff',
        'stroke-width': 5,
        'stroke-linecap': 'round',
        'stroke-linejoin': 'round',
      }),
    ),
  );
}

function rankSvg(): string {
  return svgDataUrl(
    svg(
      72,
      72,
      el('circle', { cx: 36, cy: 36, r: 34, fill: '#ef4444' }),
      el('circle', { cx: 36, cy: 36, r: 34, fill: 'none', stroke: '#ffffff', 'stroke-width': 2, opacity: 0.5 }),
      textEl({ x: 36, y: 36, ...centred, 'font-size': 26, 'font-weight': 800, fill: '#ffffff' }, '#1'),
    ),
  );
}

function pill(id: string, label: string, text: string, from: string, to: string): LibraryItem {
  return item(id, label, pillBadgeWidth(text), 40, () => pillBadgeSvg(text, from, to));
}

export const badgeStickers: readonly LibraryItem[] = Object.freeze(
  [
    item('stars-5', '5 Stars', 166, 30, () => starsSvg(false)),
    item('stars-45', '4.5 Stars', 166, 30, () => starsSvg(true)),
    item('rating-49', 'Rating 4.9', 120, 44, ratingSvg),
    pill('app-of-day', 'App of the Day', 'APP OF THE DAY', '#6366f1', '#8b5cf6'),
    pill('editors', "Editor's Choice", "EDITOR'S CHOICE", '#0ea5e9', '#6366f1'),
    pill('top-rated', 'Top Rated', 'TOP RATED', '#f59e0b', '#ef4444'),
    pill('downloads-1m', '1M+ Downloads', '1M+ DOWNLOADS', '#059669', '#0d9488'),
    item('laurel-best', 'Best App Laurel', 200, 120, () => laurelSvg('#d9a441', 'BEST APP', '2026')),
    item('store-apple', 'App Store badge', 200, 59, () => storeBadgeSvg('Download on the', 'App Store')),
    item('store-google', 'Google Play badge', 200, 59, () => storeBadgeSvg('GET IT ON', 'Google Play')),
    item('ribbon-top10', 'Top 10 ribbon', 210, 56, () => ribbonSvg('#6366f1', '#4338ca', 'TOP 10 APPS')),
    item('burst-new', 'New!', 90, 90, () => burstBadgeSvg('NEW', '#ef4444', 90, 22)),
    item('burst-off', '50% OFF', 110, 110, () => burstBadgeSvg('50% OFF', '#f59e0b', 110, 18)),
    item('award-medal', 'Award Medal', 96, 128, () => medalSvg('#FFB800', '#6366f1')),
    item('trophy', 'Trophy', 80, 80, () => trophySvg('#f59e0b')),
    item('verified', 'Verified', 72, 72, () => verifiedSvg('#3b82f6')),
    item('rank-1', 'Rank #1', 72, 72, rankSvg),
  ].map(withUrl),
);

export const emojiItems: readonly string[] = Object.freeze([
  '\u{1F680}',
  '\u2728',
  '\u{1F3AF}',
  '\u{1F4A1}',
  '\u{1F525}',
  '\u26A1',
  '\u{1F389}',
  '\u{1F48E}',
  '\u{1F3A8}',
  '\u{1F4F1}',
  '\u{1F31F}',
  '\u{1F446}',
]);
