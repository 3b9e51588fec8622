// The canvases the image captures draw on: one for the stage's drawing, one
// for the image at its store size. Both are made once and drawn on again for
// every image, and both are made to be read back (willReadFrequently), so
// they live in the page's own memory rather than in the web view's graphics
// memory.
//
// A canvas made anew for each image (tens of megabytes apiece) is a canvas
// of graphics memory that goes back to the engine's resource cache only when
// the collector takes the element; over repeated exports in one window the
// web process's address space and mappings grew with every run until the
// engine found its cache broken and ended the process (after some 1,700
// images). A canvas in plain memory gives its pixels back when it is resized,
// at once, and its pixels are read without a copy out of graphics memory.

import type Konva from 'konva';
import { SceneCanvas } from 'konva/lib/Canvas';

// A part of the stage in canvas units, and the device pixels per unit to draw it at.
export interface Region {
  x: number;
  y: number;
  width: number;
  height: number;
  pixelRatio: number;
}

// A scene canvas in plain memory whose scratch surfaces (for a group or a
// shape drawn through one of its own, as a stroked shape with a shadow is)
// are of the same kind.
class ReadableCanvas extends SceneCanvas {
  constructor(pixelRatio: number) {
    super({ width: 0, height: 0, pixelRatio, willReadFrequently: true });
  }

  override _prepareIsolationCanvas(rect?: Parameters<SceneCanvas['_prepareIsolationCanvas']>[0]): SceneCanvas {
    const own = this as unknown as { _isolationCanvas?: SceneCanvas };
    own._isolationCanvas ??= new ReadableCanvas(this.pixelRatio);
    return super._prepareIsolationCanvas(rect);
  }
}

let scene: SceneCanvas | null = null;
let image: HTMLCanvasElement | null = null;

// `node` (a layer or a node of one) as the stage shows it over `region`,
// drawn alone; the canvas is the kept one, good until the next drawing.
export function drawNode(node: Konva.Node, region: Region): HTMLCanvasElement {
  scene ??= new ReadableCanvas(1);
  scene.pixelRatio = region.pixelRatio;
  // Always reallocates, and so clears, the bitmap.
  scene.setSize(region.width, region.height);
  const context = scene.getContext();
  context.save();
  try {
    context.translate(-region.x, -region.y);
    node.drawScene(scene);
  } finally {
    context.restore();
  }
  return scene._canvas;
}

// The kept image canvas at `width` × `height`, cleared.
export function blankImage(width: number, height: number): CanvasRenderingContext2D {
  image ??= document.createElement('canvas');
  image.width = width;
  image.height = height;
  const context = image.getContext('2d', { willReadFrequently: true })!;
  context.imageSmoothingQuality = 'high';
  return context;
}

// Gives the pixels back when an export ends; the canvases stay for the next.
export function releaseSurfaces(): void {
  scene?.setSize(0, 0);
  if (image) {
    image.width = 0;
    image.height = 0;
  }
}
