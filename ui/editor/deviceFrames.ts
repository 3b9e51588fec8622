// Device outlines a screenshot can be put into, and the drawings of the iPhone
// and Galaxy phones. The screen of every drawing is a hole (a mask), so the
// screenshot drawn under the frame shows through it.

import { masked, maskLines, svgDocument, tag } from './svgMarkup';

export interface DeviceFrame {
  id: string;
  label: string;
  naturalWidth: number;
  naturalHeight: number;
  screenX: number;
  screenY: number;
  screenWidth: number;
  screenHeight: number;
}

function frame(
  id: string,
  label: string,
  naturalWidth: number,
  naturalHeight: number,
  screenX: number,
  screenY: number,
  screenWidth: number,
  screenHeight: number,
): DeviceFrame {
  return Object.freeze({ id, label, naturalWidth, naturalHeight, screenX, screenY, screenWidth, screenHeight });
}

// The library's order.
export const deviceFrames: readonly DeviceFrame[] = Object.freeze([
  frame('iphone-17-pro-max', 'iPhone 17 Pro Max', 466, 982, 13, 13, 440, 956),
  frame('iphone-17-pro', 'iPhone 17 Pro', 428, 900, 13, 13, 402, 874),
  frame('iphone-17-air', 'iPhone 17 Air', 444, 936, 12, 12, 420, 912),
  frame('iphone-17', 'iPhone 17', 430, 902, 14, 14, 402, 874),
  frame('galaxy-s25-ultra', 'Galaxy S25 Ultra', 430, 910, 9, 9, 412, 892),
  frame('galaxy-s25', 'Galaxy S25', 404, 852, 10, 10, 384, 832),
  frame('pixel-9-pro', 'Pixel 9 Pro', 408, 880, 12, 12, 384, 856),
  frame('pixel-9', 'Pixel 9', 404, 872, 12, 12, 380, 848),
  frame('ipad-pro', 'iPad Pro 13', 576, 752, 24, 24, 528, 704),
  frame('macbook-pro-16', 'MacBook Pro 16', 920, 590, 70, 28, 780, 504),
  frame('macbook-air-15', 'MacBook Air 15', 880, 560, 66, 28, 748, 484),
  frame('browser-desktop', 'Browser Desktop', 1600, 1000, 0, 52, 1600, 948),
]);

// A Map rather than a plain object, so that an id such as "constructor" read
// from a project file finds nothing instead of an inherited property.
export const deviceFramesById: ReadonlyMap<string, DeviceFrame> = new Map(deviceFrames.map((f) => [f.id, f]));

export function svgDataUrl(svg: string): string {
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}

// Shared by every masked phone-like body: the mask with the screen hole, the
// body and its edge line.
export function bodyWithEdge(
  f: DeviceFrame,
  screenRadius: number,
  outerRadius: number,
  body: string,
  edge: string,
  edgeWidth: number,
): string[] {
  const W = f.naturalWidth;
  const H = f.naturalHeight;
  return [
    ...maskLines(
      { width: W, height: H },
      { x: f.screenX, y: f.screenY, width: f.screenWidth, height: f.screenHeight, rx: screenRadius },
    ),
    tag('rect', { width: W, height: H, rx: outerRadius, fill: body, ...masked }),
    tag('rect', {
      x: 0.75,
      y: 0.75,
      width: W - 1.5,
      height: H - 1.5,
      rx: outerRadius - 0.75,
      fill: 'none',
      stroke: edge,
      'stroke-width': edgeWidth,
      ...masked,
    }),
  ];
}

// A side button: 4 wide and centred on the drawing's edge at x, so that only
// a 2-unit strip of it shows.
export function sideButton(x: number, y: number, height: number, fill: string): string {
  return tag('rect', { x, y, width: 4, height, rx: 2, fill });
}

export function iphoneFrameSvg(f: DeviceFrame, body: string, edge: string): string {
  const W = f.naturalWidth;
  const H = f.naturalHeight;
  const c = Math.round(0.115 * f.screenWidth);
  const u = c + f.screenX;
  const d = Math.round(0.31 * f.screenWidth);
  return svgDataUrl(
    svgDocument(W, H, [
      ...bodyWithEdge(f, c, u, body, edge, 0.8),
      tag('rect', { x: W / 2 - d / 2, y: f.screenY + 11, width: d, height: 37, rx: 18.5, fill: '#080808' }),
      // The buttons sit at the same heights on every iPhone; only the lowest
      // right one follows the frame's height.
      sideButton(-2, 190, 34, edge),
      sideButton(-2, 248, 62, edge),
      sideButton(-2, 322, 62, edge),
      sideButton(W - 2, 250, 96, edge),
      sideButton(W - 2, Math.round(0.72 * H), 34, edge),
    ]),
  );
}

export function galaxyFrameSvg(f: DeviceFrame, body: string, edge: string, ultra = false): string {
  const W = f.naturalWidth;
  const H = f.naturalHeight;
  const c = ultra ? 10 : 26;
  const u = c + f.screenX;
  const lines = [
    ...bodyWithEdge(f, c, u, body, edge, 1.5),
    tag('circle', { cx: W / 2, cy: f.screenY + 22, r: 7, fill: '#080808' }),
    sideButton(W - 2, 0.22 * H, 0.09 * H, edge),
    sideButton(W - 2, 0.33 * H, 0.06 * H, edge),
  ];
  if (ultra) lines.push(tag('rect', { x: W - 3, y: 0.82 * H, width: 3, height: 0.12 * H, rx: 1.5, fill: edge }));
  return svgDataUrl(svgDocument(W, H, lines));
}
