import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '../testing/render';
import { Icon } from './Icon';
import { iconNames, icons, type IconName } from './icons';

afterEach(cleanup);

const svgOf = (node: React.ReactNode) => render(node).container.querySelector('svg')!;

describe('icons', () => {
  it('holds the names of the set', () => {
    expect(iconNames).toEqual([
      'sparkle',
      'undo',
      'redo',
      'save',
      'folder',
      'gear',
      'chevronDown',
      'chevronUp',
      'film',
      'uploadCloud',
      'layout',
      'camera',
      'moon',
      'image',
      'phone',
      'tablet',
      'laptop',
      'globe',
      'type',
      'arrowUpRight',
      'message',
      'layers',
      'trash',
      'plus',
      'copy',
      'x',
      'key',
      'upload',
      'download',
      'refresh',
      'chevronLeft',
      'chevronRight',
      'square',
      'squareLowerLeft',
      'squareLowerRight',
      'turnLeft',
      'turnRight',
      'arrowLeftRight',
      'check',
      'warning',
    ]);
  });

  it('keeps every drawing on the 24 x 24 grid', () => {
    for (const name of iconNames) {
      for (const shape of icons[name].shapes) {
        const numbers =
          shape.type === 'path'
            ? (shape.d.match(/-?\d*\.?\d+/g) ?? []).map(Number)
            : shape.type === 'rect'
              ? [shape.x, shape.y, shape.x + shape.width, shape.y + shape.height]
              : [shape.cx - shape.r, shape.cy - shape.r, shape.cx + shape.r, shape.cy + shape.r];
        expect(numbers.length, name).toBeGreaterThan(0);
        // Relative path steps may be negative; absolute positions and sizes stay within 0..24.
        for (const n of numbers) expect(Math.abs(n), name).toBeLessThanOrEqual(24);
      }
    }
  });

  it('draws the shapes the table fixes', () => {
    expect(icons.chevronDown.shapes).toEqual([{ type: 'path', d: 'M6 9l6 6 6-6' }]);
    expect(icons.chevronUp.shapes).toEqual([{ type: 'path', d: 'M18 15l-6-6-6 6' }]);
    expect(icons.gear.shapes).toContainEqual({ type: 'circle', cx: 12, cy: 12, r: 3 });
    expect(icons.camera.shapes.some((s) => s.type === 'circle' && s.r === 4)).toBe(true);
    expect(icons.globe.shapes).toContainEqual({ type: 'circle', cx: 12, cy: 12, r: 10 });
    expect(icons.film.shapes).toContainEqual({ type: 'rect', x: 2, y: 4, width: 20, height: 16, rx: 2.5 });
    expect(icons.phone.shapes[0]).toMatchObject({ type: 'rect', width: 10, height: 20 });
    expect(icons.tablet.shapes[0]).toMatchObject({ type: 'rect', width: 16, height: 20 });
    for (const name of ['layout', 'image'] as const) {
      expect(icons[name].shapes[0]).toMatchObject({ type: 'rect', width: 18, height: 18 });
    }
    expect(icons.sparkle.shapes[0]).toEqual({ type: 'path', d: expect.stringMatching(/^M12 2C.*12 20C.*3 11C/) });
  });
});

describe('Icon', () => {
  it('renders a stroked square image with the defaults', () => {
    const svg = svgOf(<Icon name="undo" />);
    expect(svg.getAttribute('width')).toBe('16');
    expect(svg.getAttribute('height')).toBe('16');
    expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
    expect(svg.getAttribute('fill')).toBe('none');
    expect(svg.getAttribute('stroke')).toBe('currentColor');
    expect(svg.getAttribute('stroke-width')).toBe('1.8');
    expect(svg.getAttribute('stroke-linecap')).toBe('round');
    expect(svg.getAttribute('stroke-linejoin')).toBe('round');
    expect(svg.getAttribute('aria-hidden')).toBe('true');
    expect(svg.getAttribute('focusable')).toBe('false');
    expect(svg.querySelectorAll('path')).toHaveLength(2);
  });

  it('passes size, stroke width and class on', () => {
    const svg = svgOf(<Icon name="copy" size={13} strokeWidth={2.2} className="asset-icon" />);
    expect(svg.getAttribute('width')).toBe('13');
    expect(svg.getAttribute('stroke-width')).toBe('2.2');
    expect(svg.getAttribute('class')).toBe('asset-icon');
    expect(svg.querySelectorAll('rect')).toHaveLength(1);
  });

  it('fills the sparkle without a stroke', () => {
    const svg = svgOf(<Icon name="sparkle" />);
    expect(svg.getAttribute('fill')).toBe('currentColor');
    expect(svg.getAttribute('stroke')).toBe('none');
  });

  it.each(iconNames)('draws %s', (name) => {
    expect(svgOf(<Icon name={name} />).children.length).toBe(icons[name].shapes.length);
  });

  it.each(['nope', 'constructor', 'toString', '__proto__', ''])('renders %j as an empty image', (name) => {
    const svg = svgOf(<Icon name={name as IconName} size={20} />);
    expect(svg.getAttribute('width')).toBe('20');
    expect(svg.getAttribute('height')).toBe('20');
    expect(svg.children).toHaveLength(0);
  });
});
