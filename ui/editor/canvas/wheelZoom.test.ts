import { expect, it } from 'vitest';
import { wheelZoom } from './wheelZoom';

it.each([
  ['Ctrl + wheel down zooms out', 1, { deltaY: 100, ctrlKey: true, metaKey: false }, 0.9],
  ['Cmd + wheel up zooms in', 1, { deltaY: -3, ctrlKey: false, metaKey: true }, 1.1],
  ['zooming in at 3 stays at 3', 3, { deltaY: -100, ctrlKey: true, metaKey: false }, 3],
  ['zooming out at 0.25 stays at 0.25', 0.25, { deltaY: 100, ctrlKey: true, metaKey: false }, 0.25],
  ['0.3 zoomed out stops at 0.25', 0.3, { deltaY: 1, ctrlKey: true, metaKey: false }, 0.25],
  ['a plain wheel is no zoom', 1, { deltaY: 100, ctrlKey: false, metaKey: false }, null],
])('%s', (_name, zoom, e, expected) => {
  const next = wheelZoom(zoom, e);
  if (expected === null) expect(next).toBeNull();
  else expect(next).toBeCloseTo(expected, 10);
});
