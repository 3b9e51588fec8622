// Links opened in the system's default handler, and process restart.
import { invoke } from './core';

export function openUrl(url: string): Promise<void> {
  return invoke('plugin:opener|open_url', { url });
}

export function relaunch(): Promise<void> {
  return invoke('plugin:process|restart');
}
