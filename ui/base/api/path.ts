// Path joining and the application's own facts (the shell's path and app services).
import { invoke } from './core';

export function join(...paths: string[]): Promise<string> {
  return invoke('plugin:path|join', { paths });
}

export function getVersion(): Promise<string> {
  return invoke('plugin:app|version');
}
