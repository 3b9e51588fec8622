// The drawing of every device frame, as an image URL the frame node can load.

import {
  bodyWithEdge,
  deviceFramesById,
  galaxyFrameSvg,
  iphoneFrameSvg,
  sideButton,
  svgDataUrl,
  type DeviceFrame,
} from './deviceFrames';
import { masked, maskLines, svgDocument, tag } from './svgMarkup';

function pixelFrameSvg(f: DeviceFrame): string {
  const W = f.naturalWidth;
  const H = f.naturalHeight;
  const edge = '#2e2e4e';
  return svgDocument(W, H, [
    ...bodyWithEdge(f, 30, 30 + f.screenX, '#1a1a2e', edge, 1.5),
    tag('circle', { cx: W / 2, cy: f.screenY + 26, r: 9, fill: '#0a0a12' }),
    tag('circle', { cx: W / 2, cy: f.screenY + 26, r: 4, fill: '#1c2431' }),
    sideButton(W - 2, Math.round(0.22 * H), 54, edge),
    sideButton(W - 2, Math.round(0.32 * H), 88, edge),
  ]);
}

function laptopFrameSvg(f: DeviceFrame): string {
  const W = f.naturalWidth;
  const H = f.naturalHeight;
  const sy = f.screenY;
  const lid = sy + f.screenHeight + 16;
  return svgDocument(W, H, [
    ...maskLines(
      { width: W, height: lid },
      { x: f.screenX, y: sy, width: f.screenWidth, height: f.screenHeight, rx: 3 },
    ),
    tag('rect', { width: W, height: lid, rx: 12, fill: '#1d1d1f', ...masked }),
    tag('rect', {
      x: 0.75,
      y: 0.75,
      width: W - 1.5,
      height: lid,
      rx: 11.25,
      fill: 'none',
      stroke: '#3d3d3f',
      'stroke-width': 1.5,
      ...masked,
    }),
    // The camera notch hangs from the top of the screen, its lower corners rounded.
    tag('path', { d: `M${W / 2 - 21} ${sy}h42v8a5 5 0 0 1 -5 5h-32a5 5 0 0 1 -5 -5z`, fill: '#111' }),
    tag('rect', { y: lid, width: W, height: H - lid, fill: '#2c2c2e' }),
    tag('rect', { x: 0.2 * W, y: lid + 6, width: 0.6 * W, height: H - lid - 12, rx: 8, fill: '#1a1a1c' }),
  ]);
}

function tabletFrameSvg(f: DeviceFrame): string {
  const W = f.naturalWidth;
  const H = f.naturalHeight;
  return svgDocument(W, H, [
    ...bodyWithEdge(f, 14, 14 + Math.round(0.5 * f.screenX), '#1C1C1E', '#3a3a3c', 1.5),
    tag('circle', { cx: f.screenX / 2, cy: H / 2, r: 4, fill: '#0a0a0a' }),
    tag('rect', { x: W - 2, y: H / 2 - 40, width: 4, height: 80, rx: 2, fill: '#3a3a3c' }),
  ]);
}

function browserFrameSvg(f: DeviceFrame): string {
  const W = f.naturalWidth;
  const H = f.naturalHeight;
  const bar = f.screenY;
  return svgDocument(W, H, [
    ...maskLines({ width: W, height: H }, { y: bar, width: W, height: H - bar }),
    tag('rect', { width: W, height: H, rx: 10, fill: '#1e1e1e', ...masked }),
    tag('circle', { cx: 18, cy: bar / 2, r: 6, fill: '#ff5f57' }),
    tag('circle', { cx: 38, cy: bar / 2, r: 6, fill: '#febc2e' }),
    tag('circle', { cx: 58, cy: bar / 2, r: 6, fill: '#28c840' }),
    tag('rect', { x: 120, y: bar / 2 - 11, width: 460, height: 22, rx: 6, fill: '#2c2c2e' }),
    tag('rect', { y: bar - 1, width: W, height: 1, fill: '#333' }),
  ]);
}

const drawings: Record<string, (f: DeviceFrame) => string> = {
  'iphone-17-pro-max': (f) => iphoneFrameSvg(f, '#2d2926', '#4e4742'),
  'iphone-17-pro': (f) => iphoneFrameSvg(f, '#2d2926', '#4e4742'),
  'iphone-17-air': (f) => iphoneFrameSvg(f, '#ececf0', '#b7b7bf'),
  'iphone-17': (f) => iphoneFrameSvg(f, '#1c1c1e', '#3d3d40'),
  'galaxy-s25-ultra': (f) => galaxyFrameSvg(f, '#1c1c1e', '#2e2e30', true),
  'galaxy-s25': (f) => galaxyFrameSvg(f, '#1a1a24', '#2e2e40'),
  'pixel-9-pro': (f) => svgDataUrl(pixelFrameSvg(f)),
  'pixel-9': (f) => svgDataUrl(pixelFrameSvg(f)),
  'ipad-pro': (f) => svgDataUrl(tabletFrameSvg(f)),
  'macbook-pro-16': (f) => svgDataUrl(laptopFrameSvg(f)),
  'macbook-air-15': (f) => svgDataUrl(laptopFrameSvg(f)),
  'browser-desktop': (f) => svgDataUrl(browserFrameSvg(f)),
};

// The drawing of a device frame as an SVG data URL; nothing for an id outside
// the table (the frame node then stays invisible).
export function frameSvgFor(deviceId: string): string | undefined {
  const f = deviceFramesById.get(deviceId);
  return f && drawings[f.id](f);
}
