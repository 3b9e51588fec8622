// The line-icon set: every drawing sits on a 24 x 24 grid and is stroked in the
// current text colour by `Icon`; only drawings marked `filled` are painted instead.

export type IconShape =
  | { type: 'path'; d: string }
  | { type: 'rect'; x: number; y: number; width: number; height: number; rx?: number }
  | { type: 'circle'; cx: number; cy: number; r: number };

export interface IconDrawing {
  shapes: readonly IconShape[];
  filled?: boolean;
}

const path = (d: string): IconShape => ({ type: 'path', d });
const rect = (x: number, y: number, width: number, height: number, rx?: number): IconShape =>
  rx === undefined ? { type: 'rect', x, y, width, height } : { type: 'rect', x, y, width, height, rx };
const circle = (cx: number, cy: number, r: number): IconShape => ({ type: 'circle', cx, cy, r });

const round2 = (n: number) => Math.round(n * 100) / 100;

// A cog outline of `teeth` flat-topped teeth around (12, 12); computed once so the
// teeth stay evenly spaced without hand-placed coordinates.
function cogPath(teeth: number, inner: number, outer: number): string {
  const point = (radius: number, degrees: number) => {
    const a = (degrees * Math.PI) / 180;
    return `${round2(12 + radius * Math.cos(a))} ${round2(12 + radius * Math.sin(a))}`;
  };
  const step = 360 / teeth;
  const parts: string[] = [];
  for (let i = 0; i < teeth; i++) {
    const mid = i * step - 90;
    parts.push(
      `${i === 0 ? 'M' : 'L'}${point(inner, mid - step * 0.3)}`,
      `L${point(outer, mid - step * 0.17)}`,
      `A${outer} ${outer} 0 0 1 ${point(outer, mid + step * 0.17)}`,
      `L${point(inner, mid + step * 0.3)}`,
      `A${inner} ${inner} 0 0 1 ${point(inner, mid + step * 0.7)}`,
    );
  }
  return parts.join(' ') + ' Z';
}

const tray = path('M4 15v4a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-4');

export const icons = {
  sparkle: {
    filled: true,
    shapes: [
      path('M12 2C12.9 7.3 15.7 10.1 21 11C15.7 11.9 12.9 14.7 12 20C11.1 14.7 8.3 11.9 3 11C8.3 10.1 11.1 7.3 12 2Z'),
    ],
  },
  undo: { shapes: [path('M9 14L4 9l5-5'), path('M4 9h10.5a5.5 5.5 0 0 1 0 11H11')] },
  redo: { shapes: [path('M15 14l5-5-5-5'), path('M20 9H9.5a5.5 5.5 0 0 0 0 11H13')] },
  save: {
    shapes: [
      path('M5 3h11l5 5v11a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2z'),
      path('M7 21v-7h10v7'),
      path('M7 3v5h8'),
    ],
  },
  folder: { shapes: [path('M3 7a2 2 0 0 1 2-2h4.5l2 2.5H19a2 2 0 0 1 2 2V18a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z')] },
  gear: { shapes: [path(cogPath(8, 7.2, 9.8)), circle(12, 12, 3)] },
  chevronDown: { shapes: [path('M6 9l6 6 6-6')] },
  chevronUp: { shapes: [path('M18 15l-6-6-6 6')] },
  film: {
    shapes: [rect(2, 4, 20, 16, 2.5), path('M7 4v16M17 4v16'), path('M2 8h5M2 12h5M2 16h5M17 8h5M17 12h5M17 16h5')],
  },
  uploadCloud: {
    shapes: [
      path('M8.5 18H7a4 4 0 0 1-.5-7.97A6 6 0 0 1 17.5 9.5a4.25 4.25 0 0 1-.5 8.5h-1.5'),
      path('M12 21v-9'),
      path('M8.5 15.5L12 12l3.5 3.5'),
    ],
  },
  layout: { shapes: [rect(3, 3, 18, 18, 2), path('M3 9h18M9 9v12')] },
  camera: {
    shapes: [
      path('M3 8.5a2 2 0 0 1 2-2h2.5L9 4.5h6l1.5 2H19a2 2 0 0 1 2 2V18a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z'),
      circle(12, 13.25, 4),
    ],
  },
  moon: { shapes: [path('M20 14.5A8 8 0 1 1 9.5 4 7.5 7.5 0 0 0 20 14.5z')] },
  image: { shapes: [rect(3, 3, 18, 18, 2), circle(8.5, 8.5, 1.5), path('M21 15l-5-5L5 21')] },
  phone: { shapes: [rect(7, 2, 10, 20, 2), path('M11 18h2')] },
  tablet: { shapes: [rect(4, 2, 16, 20, 2), path('M11 18h2')] },
  laptop: { shapes: [rect(4, 5, 16, 11, 1.5), path('M2 19.5h20')] },
  globe: { shapes: [circle(12, 12, 10), path('M12 2a4.5 10 0 0 1 0 20 4.5 10 0 0 1 0-20z'), path('M2 12h20')] },
  type: { shapes: [path('M5 7V5h14v2'), path('M12 5v14'), path('M9 19h6')] },
  arrowUpRight: { shapes: [path('M7 17L17 7'), path('M8 7h9v9')] },
  message: { shapes: [path('M21 14a2 2 0 0 1-2 2H8l-4 4V6a2 2 0 0 1 2-2h13a2 2 0 0 1 2 2z')] },
  layers: {
    shapes: [path('M12 3l9 4.5-9 4.5-9-4.5z'), path('M3 12l9 4.5 9-4.5'), path('M3 16.5l9 4.5 9-4.5')],
  },
  trash: {
    shapes: [
      path('M3 6h18'),
      path('M9 6V4a1 1 0 0 1 1-1h4a1 1 0 0 1 1 1v2'),
      path('M5.5 6l1 13.1a2 2 0 0 0 2 1.9h7a2 2 0 0 0 2-1.9L18.5 6'),
      path('M10 10.5v6M14 10.5v6'),
    ],
  },
  plus: { shapes: [path('M12 5v14M5 12h14')] },
  copy: {
    shapes: [rect(9, 9, 12, 12, 2), path('M15 9V5a2 2 0 0 0-2-2H5a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h4')],
  },
  x: { shapes: [path('M6 6l12 12M18 6L6 18')] },
  key: {
    shapes: [circle(7.5, 16.5, 4.5), path('M10.7 13.3L20.5 3.5'), path('M16.5 7.5l3 3'), path('M19 5l2 2')],
  },
  upload: { shapes: [tray, path('M12 16V3'), path('M7 8l5-5 5 5')] },
  download: { shapes: [tray, path('M12 3v13'), path('M7 11l5 5 5-5')] },
  refresh: {
    shapes: [
      path('M4 12a8 8 0 0 1 14.93-4'),
      path('M20.1 3.65L18.93 8l-4.35-1.17'),
      path('M20 12a8 8 0 0 1-14.93 4'),
      path('M3.9 20.35L5.07 16l4.35 1.17'),
    ],
  },
  // The interface's own marks, in place of symbol characters that its face
  // lacks: the packed faces that hold those are CJK ones, which a page with
  // Latin text only would otherwise fetch just for them.
  chevronLeft: { shapes: [path('M15 18l-6-6 6-6')] },
  chevronRight: { shapes: [path('M9 6l6 6-6 6')] },
  square: { shapes: [rect(4, 4, 16, 16, 2)] },
  squareLowerLeft: { shapes: [rect(4, 4, 16, 16, 2), path('M4 12h8v8')] },
  squareLowerRight: { shapes: [rect(4, 4, 16, 16, 2), path('M20 12h-8v8')] },
  turnLeft: { shapes: [path('M5.07 16A8 8 0 1 0 5.07 8'), path('M3.9 3.65L5.07 8l4.35-1.17')] },
  turnRight: { shapes: [path('M18.93 16A8 8 0 1 1 18.93 8'), path('M20.1 3.65L18.93 8l-4.35-1.17')] },
  arrowLeftRight: { shapes: [path('M3 12h18'), path('M7 8l-4 4 4 4'), path('M17 8l4 4-4 4')] },
  check: { shapes: [path('M5 12.5l4.5 4.5L19 7.5')] },
  warning: {
    shapes: [
      path('M10.27 4.5a2 2 0 0 1 3.46 0l7.8 13.5a2 2 0 0 1-1.73 3H4.2a2 2 0 0 1-1.73-3z'),
      path('M12 9.5v4.5'),
      path('M12 17.5h.01'),
    ],
  },
} satisfies Record<string, IconDrawing>;

export type IconName = keyof typeof icons;

export const iconNames = Object.keys(icons) as IconName[];

export function iconDrawing(name: string): IconDrawing | undefined {
  // Own keys only: a name like "constructor" must not find something on the prototype.
  return Object.hasOwn(icons, name) ? icons[name as IconName] : undefined;
}
