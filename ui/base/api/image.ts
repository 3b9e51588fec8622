// Image encoding by the desktop shell (its image service).
import { invokeWithBytes } from './core';

// Drawn pixels (as a canvas reads them back) as the base64 text of their PNG
// file: the shell encodes them off the page's thread, as it writes Export
// All's files.
export function encodePngBase64(pixels: ImageData): Promise<string> {
  return invokeWithBytes('plugin:image|encode_png', pixels.data, { width: pixels.width, height: pixels.height });
}
