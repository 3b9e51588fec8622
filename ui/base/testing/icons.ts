// Which drawing of the icon set an element shows, read back from its markup.
import { iconNames, icons, type IconName, type IconShape } from '../primitives/icons';

const shapeText = (s: IconShape) =>
  s.type === 'path'
    ? `path ${s.d}`
    : s.type === 'rect'
      ? `rect ${s.x} ${s.y} ${s.width} ${s.height} ${s.rx ?? ''}`
      : `circle ${s.cx} ${s.cy} ${s.r}`;

const drawnText = (e: Element) => {
  const a = (name: string) => e.getAttribute(name) ?? '';
  if (e.tagName.toLowerCase() === 'path') return `path ${a('d')}`;
  if (e.tagName.toLowerCase() === 'rect') return `rect ${a('x')} ${a('y')} ${a('width')} ${a('height')} ${a('rx')}`;
  return `circle ${a('cx')} ${a('cy')} ${a('r')}`;
};

// The icon of the first vector image inside the element; null without one.
export function iconIn(node: Element): IconName | null {
  const svg = node.querySelector('svg');
  if (!svg) return null;
  const drawn = [...svg.children].map(drawnText).join('\n');
  return iconNames.find((name) => icons[name].shapes.map(shapeText).join('\n') === drawn) ?? null;
}
