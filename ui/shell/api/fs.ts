// File access on paths the user chose (the shell's fs service).
import { base64ToBytes, bytesToBase64 } from '../base64';
import { invoke } from './core';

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

export function writeFile(path: string, data: Uint8Array): Promise<void> {
  return invoke('plugin:fs|write_file', { path, data: bytesToBase64(data) });
}
