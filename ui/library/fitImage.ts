// Fitting a picture to the canvas: as wide as the canvas, or as high when it
// would run below it, keeping its aspect, at the top left corner.

import { clampBoxSize } from '../editor/bounds';
import { useEditorStore } from '../editor/store';

export interface FittedImage {
  url: string;
  width: number;
  height: number;
}

export function fitSize(imageWidth: number, imageHeight: number, W: number, H: number): [number, number] {
  const ratio = imageWidth / imageHeight;
  let width = W;
  let height = width / ratio;
  if (height > H) {
    height = H;
    width = height * ratio;
  }
  // A sliver of a picture is still a box a project keeps: at least 1 unit.
  return [clampBoxSize(Math.round(width)), clampBoxSize(Math.round(height))];
}

export const undecodableCapture = 'Captured image could not be decoded';

// Resolves once the image has loaded; a picture that cannot be decoded
// rejects, so whoever waits for it does not wait for ever.
export function measureFitted(url: string, W: number, H: number): Promise<FittedImage> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => {
      const [width, height] = fitSize(img.naturalWidth, img.naturalHeight, W, H);
      resolve({ url, width, height });
    };
    img.onerror = () => reject(undecodableCapture);
    img.src = url;
  });
}

// Replaces the live slide's screenshot once the picture has loaded; nothing
// happens when it never does.
export function setScreenshotFitted(url: string, W: number, H: number): void {
  measureFitted(url, W, H).then(
    ({ width, height }) => useEditorStore.getState().setScreenshot({ url, x: 0, y: 0, width, height }),
    () => undefined,
  );
}
