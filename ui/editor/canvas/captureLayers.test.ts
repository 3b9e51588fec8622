import { expect, it } from 'vitest';
import { drawnParts } from './captureLayers';

it.each([
  [null, { background: true, device: true, placeholders: true, decor: true, text: true }],
  ['bg', { background: true, device: false, placeholders: false, decor: false, text: false }],
  ['device', { background: false, device: true, placeholders: false, decor: false, text: false }],
  ['text', { background: false, device: false, placeholders: false, decor: false, text: true }],
  ['decor', { background: false, device: false, placeholders: false, decor: true, text: false }],
] as const)('capture layer %s', (layer, parts) => {
  expect(drawnParts(layer)).toEqual(parts);
});
