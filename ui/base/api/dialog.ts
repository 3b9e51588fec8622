// Native open and save dialogs (the shell's dialog service).
import { invoke } from './core';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
  directory?: boolean;
  multiple?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
}

export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke('plugin:dialog|open', { ...options });
}

export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke('plugin:dialog|save', { ...options });
}
