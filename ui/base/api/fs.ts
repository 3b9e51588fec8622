// File access on paths the user chose (the shell's fs service).
import { base64ToBytes } from '../base64';
import { invoke, invokeWithBytes } from './core';

export function mkdir(path: string, options?: { recursive?: boolean }): Promise<void> {
  return invoke('plugin:fs|mkdir', { path, options: options ?? {} });
}

export function readTextFile(path: string): Promise<string> {
  return invoke('plugin:fs|read_text_file', { path });
}

export async function readFile(path: string): Promise<Uint8Array> {
  const base64 = await invoke<string>('plugin:fs|read_file', { path });
  return base64ToBytes(base64);
}

export function writeTextFile(path: string, data: string): Promise<void> {
  return invoke('plugin:fs|write_text_file', { path, data });
}

// The content goes as raw bytes (a PNG or a video of many megabytes costs a
// copy, not a base64 round trip).
export function writeFile(path: string, data: Uint8Array): Promise<void> {
  return invokeWithBytes('plugin:fs|write_file', data, { path });
}

// Drawn pixels (as a canvas reads them back) written as a PNG file: the shell
// encodes them, off the page's thread.
export function writePng(path: string, pixels: ImageData): Promise<void> {
  return invokeWithBytes('plugin:fs|write_png', pixels.data, { path, width: pixels.width, height: pixels.height });
}

// Removes from the folder the temporary files that writes of these file
// names left when the program was killed before their end (none that a
// running write holds); answers how many it removed.
export function removeLeftOverWrites(path: string, names: string[]): Promise<number> {
  return invoke('plugin:fs|remove_left_over_writes', { path, names });
}
