import { describe, expect, it } from 'vitest';
import {
  deviceFrames,
  deviceFramesById,
  galaxyFrameSvg,
  iphoneFrameSvg,
  svgDataUrl,
  type DeviceFrame,
} from './deviceFrames';

const prefix = 'data:image/svg+xml;charset=utf-8,';

function frame(id: string): DeviceFrame {
  const f = deviceFramesById.get(id);
  if (!f) throw new Error(id);
  return f;
}

// The drawing behind an image URL, parsed.
function parse(url: string): SVGSVGElement {
  expect(url.startsWith(prefix)).toBe(true);
  const text = decodeURIComponent(url.slice(prefix.length));
  return new DOMParser().parseFromString(text, 'image/svg+xml').documentElement as unknown as SVGSVGElement;
}

type Box = Record<string, string | null>;
function attrs(el: Element, names: string[]): Box {
  return Object.fromEntries(names.map((n) => [n, el.getAttribute(n)]));
}
const boxNames = ['x', 'y', 'width', 'height', 'rx', 'fill'];

// Drawn shapes outside the mask, in document order.
function shapes(svg: SVGSVGElement): Element[] {
  return [...svg.children].filter((c) => c.tagName !== 'mask');
}

describe('deviceFrames', () => {
  it('holds the twelve frames in library order', () => {
    const rows = deviceFrames.map((f) => [
      f.id,
      f.naturalWidth,
      f.naturalHeight,
      f.screenX,
      f.screenY,
      f.screenWidth,
      f.screenHeight,
    ]);
    expect(rows).toEqual([
      ['iphone-17-pro-max', 466, 982, 13, 13, 440, 956],
      ['iphone-17-pro', 428, 900, 13, 13, 402, 874],
      ['iphone-17-air', 444, 936, 12, 12, 420, 912],
      ['iphone-17', 430, 902, 14, 14, 402, 874],
      ['galaxy-s25-ultra', 430, 910, 9, 9, 412, 892],
      ['galaxy-s25', 404, 852, 10, 10, 384, 832],
      ['pixel-9-pro', 408, 880, 12, 12, 384, 856],
      ['pixel-9', 404, 872, 12, 12, 380, 848],
      ['ipad-pro', 576, 752, 24, 24, 528, 704],
      ['macbook-pro-16', 920, 590, 70, 28, 780, 504],
      ['macbook-air-15', 880, 560, 66, 28, 748, 484],
      ['browser-desktop', 1600, 1000, 0, 52, 1600, 948],
    ]);
    expect(deviceFrames.map((f) => f.label)).toContain('iPad Pro 13');
  });

  it('leaves equal margins on phones and tablets, 28 above laptop screens and more below', () => {
    for (const f of deviceFrames.slice(0, 9)) {
      expect(f.naturalWidth - f.screenWidth).toBe(2 * f.screenX);
      expect(f.naturalHeight - f.screenHeight).toBe(2 * f.screenY);
    }
    const below = (f: DeviceFrame) => f.naturalHeight - f.screenY - f.screenHeight;
    expect([below(frame('macbook-pro-16')), below(frame('macbook-air-15'))]).toEqual([58, 48]);
  });

  it.each(['no-such-frame', 'constructor', '__proto__', 'toString'])('finds nothing for %s', (id) => {
    expect(deviceFramesById.get(id)).toBeUndefined();
  });
});

describe('svgDataUrl', () => {
  it('percent-encodes everything but the URI-component unreserved characters', () => {
    expect(svgDataUrl(`<a b="#1">é\n</a>-_.!~*'()`)).toBe(
      `${prefix}%3Ca%20b%3D%22%231%22%3E%C3%A9%0A%3C%2Fa%3E-_.!~*'()`,
    );
  });
});

describe('iphoneFrameSvg', () => {
  const pro = frame('iphone-17-pro');
  const svg = parse(iphoneFrameSvg(pro, '#2d2926', '#4e4742'));
  const [body, edge, island, ...buttons] = shapes(svg);

  it('is the frame size with no view box, one element per line', () => {
    const size = ['width', 'height', 'viewBox'].map((n) => svg.getAttribute(n));
    expect(size).toEqual(['428', '900', null]);
    expect(svg.namespaceURI).toBe('http://www.w3.org/2000/svg');
    const text = decodeURIComponent(iphoneFrameSvg(pro, '#2d2926', '#4e4742').slice(prefix.length));
    expect(text.split('\n').every((line) => (line.match(/</g) ?? []).length === 1)).toBe(true);
  });

  it('draws the 17 Pro with screen corners 46, outer corners 59, island 125 wide at (151.5, 24)', () => {
    const hole = svg.querySelector('mask#m')!.children;
    expect(attrs(hole[0], boxNames)).toMatchObject({ width: '428', height: '900', fill: 'white' });
    expect(attrs(hole[1], boxNames)).toEqual({
      x: '13',
      y: '13',
      width: '402',
      height: '874',
      rx: '46',
      fill: 'black',
    });
    expect(attrs(body, [...boxNames, 'mask'])).toMatchObject({
      width: '428',
      height: '900',
      rx: '59',
      fill: '#2d2926',
      mask: 'url(#m)',
    });
    expect(attrs(edge, [...boxNames, 'stroke', 'stroke-width', 'mask'])).toEqual({
      x: '0.75',
      y: '0.75',
      width: '426.5',
      height: '898.5',
      rx: '58.25',
      fill: 'none',
      stroke: '#4e4742',
      'stroke-width': '0.8',
      mask: 'url(#m)',
    });
    expect(attrs(island, [...boxNames, 'mask'])).toEqual({
      x: '151.5',
      y: '24',
      width: '125',
      height: '37',
      rx: '18.5',
      fill: '#080808',
      mask: null,
    });
  });

  it.each(deviceFrames.filter((f) => f.id.startsWith('iphone')).map((f) => [f.id, f] as const))(
    'puts the buttons of %s at fixed heights, only the lowest right one scaled',
    (_, f) => {
      const drawn = shapes(parse(iphoneFrameSvg(f, '#111111', '#222222'))).slice(3);
      const W = f.naturalWidth;
      expect(drawn.map((b) => attrs(b, boxNames))).toEqual(
        [
          [-2, 190, 34],
          [-2, 248, 62],
          [-2, 322, 62],
          [W - 2, 250, 96],
          [W - 2, Math.round(0.72 * f.naturalHeight), 34],
        ].map(([x, y, height]) => ({
          x: `${x}`,
          y: `${y}`,
          width: '4',
          height: `${height}`,
          rx: '2',
          fill: '#222222',
        })),
      );
    },
  );

  it('gives the last right button of the 17 Pro at 648', () => {
    expect(buttons[4].getAttribute('y')).toBe('648');
  });

  it('keeps a colour text from breaking out of its attribute', () => {
    const drawn = parse(iphoneFrameSvg(pro, '#000" onload="x', '#222'));
    expect(shapes(drawn)[0].getAttribute('fill')).toBe('#000" onload="x');
    expect(shapes(drawn)[0].getAttribute('onload')).toBeNull();
  });
});

describe('galaxyFrameSvg', () => {
  it.each([
    ['galaxy-s25', false, '26', '36'],
    ['galaxy-s25-ultra', true, '10', '19'],
  ])('%s (ultra %s) has screen corners %s and outer corners %s', (id, ultra, c, u) => {
    const f = frame(id);
    const svg = parse(galaxyFrameSvg(f, '#1a1a24', '#2e2e40', ultra));
    expect(svg.querySelector('mask#m')!.children[1].getAttribute('rx')).toBe(c);
    const [body, edge, camera, ...rest] = shapes(svg);
    expect(body.getAttribute('rx')).toBe(u);
    expect(edge.getAttribute('stroke-width')).toBe('1.5');
    expect(attrs(camera, ['cx', 'cy', 'r', 'fill'])).toEqual({
      cx: `${f.naturalWidth / 2}`,
      cy: `${f.screenY + 22}`,
      r: '7',
      fill: '#080808',
    });
    const H = f.naturalHeight;
    const right = `${f.naturalWidth - 2}`;
    const expected = [
      { x: right, y: `${0.22 * H}`, width: '4', height: `${0.09 * H}`, rx: '2', fill: '#2e2e40' },
      { x: right, y: `${0.33 * H}`, width: '4', height: `${0.06 * H}`, rx: '2', fill: '#2e2e40' },
    ];
    if (ultra) {
      const strip = { x: `${f.naturalWidth - 3}`, y: `${0.82 * H}`, width: '3', height: `${0.12 * H}` };
      expected.push({ ...strip, rx: '1.5', fill: '#2e2e40' });
    }
    expect(rest.map((b) => attrs(b, boxNames))).toEqual(expected);
  });

  it('draws no bottom strip unless asked for the ultra form', () => {
    expect(shapes(parse(galaxyFrameSvg(frame('galaxy-s25-ultra'), '#000', '#111')))).toHaveLength(5);
  });
});
