import { describe, expect, it } from 'vitest';
import { deviceFrames } from './deviceFrames';
import { frameSvgFor } from './frameSvg';

const prefix = 'data:image/svg+xml;charset=utf-8,';

function parse(id: string): SVGSVGElement {
  const url = frameSvgFor(id);
  expect(url?.startsWith(prefix)).toBe(true);
  const text = decodeURIComponent(url!.slice(prefix.length));
  return new DOMParser().parseFromString(text, 'image/svg+xml').documentElement as unknown as SVGSVGElement;
}

const get = (el: Element, ...names: string[]) => names.map((n) => el.getAttribute(n));
const drawn = (svg: SVGSVGElement) => [...svg.children].filter((c) => c.tagName !== 'mask');

describe('frameSvgFor', () => {
  it.each(deviceFrames.map((f) => [f.id, f] as const))('draws %s at its natural size with a screen hole', (id, f) => {
    const svg = parse(id);
    expect(get(svg, 'width', 'height')).toEqual([`${f.naturalWidth}`, `${f.naturalHeight}`]);
    const hole = svg.querySelector('mask#m')!.children[1];
    expect(hole.getAttribute('fill')).toBe('black');
    expect(Number(hole.getAttribute('y') ?? 0)).toBe(f.screenY);
  });

  it.each(['no-such-frame', 'constructor', ''])('gives nothing for %j', (id) => {
    expect(frameSvgFor(id)).toBeUndefined();
  });

  it.each([
    ['iphone-17-air', '#ececf0'],
    ['iphone-17', '#1c1c1e'],
    ['galaxy-s25-ultra', '#1c1c1e'],
    ['pixel-9', '#1a1a2e'],
    ['ipad-pro', '#1C1C1E'],
    ['macbook-air-15', '#1d1d1f'],
    ['browser-desktop', '#1e1e1e'],
  ])('paints the body of %s %s', (id, body) => {
    expect(drawn(parse(id))[0].getAttribute('fill')).toBe(body);
  });

  it('gives the Pixel a two-ring camera and two right buttons at rounded heights', () => {
    const [body, , outer, inner, b1, b2] = drawn(parse('pixel-9-pro'));
    expect(body.getAttribute('rx')).toBe('42');
    expect(get(outer, 'cx', 'cy', 'r')).toEqual(['204', '38', '9']);
    expect(get(inner, 'r', 'fill')).toEqual(['4', '#1c2431']);
    expect([get(b1, 'x', 'y', 'height'), get(b2, 'x', 'y', 'height')]).toEqual([
      ['406', '194', '54'],
      ['406', '282', '88'],
    ]);
  });

  it('draws a laptop lid over a base, with the notch under the top of the screen', () => {
    const svg = parse('macbook-pro-16');
    const [lid, outline, notch, base, foot] = drawn(svg);
    expect(get(lid, 'width', 'height', 'rx')).toEqual(['920', '548', '12']);
    expect(get(outline, 'height', 'rx')).toEqual(['548', '11.25']);
    expect(notch.getAttribute('d')).toBe('M439 28h42v8a5 5 0 0 1 -5 5h-32a5 5 0 0 1 -5 -5z');
    expect(get(base, 'y', 'height')).toEqual(['548', '42']);
    expect(get(foot, 'x', 'y', 'width', 'height')).toEqual(['184', '554', '552', '30']);
  });

  it('draws the tablet camera on the left margin and the browser bar above the page', () => {
    const [tablet, , camera, button] = drawn(parse('ipad-pro'));
    expect(tablet.getAttribute('rx')).toBe('26');
    expect(get(camera, 'cx', 'cy')).toEqual(['12', '376']);
    expect(get(button, 'x', 'y', 'height')).toEqual(['574', '336', '80']);
    const [, red, yellow, green, address, separator] = drawn(parse('browser-desktop'));
    expect([red, yellow, green].map((c) => get(c, 'cx', 'cy', 'fill'))).toEqual([
      ['18', '26', '#ff5f57'],
      ['38', '26', '#febc2e'],
      ['58', '26', '#28c840'],
    ]);
    expect(get(address, 'x', 'y', 'width')).toEqual(['120', '15', '460']);
    expect(get(separator, 'y', 'height')).toEqual(['51', '1']);
  });
});
