// File access on paths the user chose (the shell's fs service).
import { invoke } from './core';

export function mkdir(path: string, options?: { recursive?: boolean }): Promise<void> {
  return invoke('plugin:fs|mkdir', { path, options: options ?? {} });
}

export function readTextFile(path: string): Promise<string> {
  return invoke('plugin:fs|read_text_file', { path });
}

export async function readFile(path: string): Promise<Uint8Array> {
  const base64 = await invoke<string>('plugin:fs|read_file', { path });
  return Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
}

export function writeTextFile(path: string, data: string): Promise<void> {
  return invoke('plugin:fs|write_text_file', { path, data });
}

export function writeFile(path: string, data: Uint8Array): Promise<void> {
  return invoke('plugin:fs|write_file', { path, data: bytesToBase64(data) });
}

function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + chunk) as unknown as number[]);
  }
  return btoa(binary);
}
