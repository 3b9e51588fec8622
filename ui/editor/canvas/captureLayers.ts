import type { CaptureLayer } from '../model';

// The name of the stage's background node, which exports of another aspect
// draw on its own.
export const backgroundNodeName = 'slide-background';
// The layer that holds the whole slide; the selection handles lie in
// another, which captures leave out.
export const slideLayerName = 'slide';

export interface DrawnParts {
  background: boolean;
  // The screenshot and the frames.
  device: boolean;
  placeholders: boolean;
  // Images, arrows and callouts.
  decor: boolean;
  // Texts and emoji.
  text: boolean;
}

const everything: DrawnParts = { background: true, device: true, placeholders: true, decor: true, text: true };
const nothing: DrawnParts = { background: false, device: false, placeholders: false, decor: false, text: false };

// What the canvas draws for a layered capture; null draws the whole slide.
export function drawnParts(layer: CaptureLayer | null): DrawnParts {
  switch (layer) {
    case null:
      return everything;
    case 'bg':
      return { ...nothing, background: true };
    case 'device':
      return { ...nothing, device: true };
    case 'text':
      return { ...nothing, text: true };
    case 'decor':
      return { ...nothing, decor: true };
  }
}
