// Update check, download and install (the shell's updater service). The
// shell reports a download's progress as "tavro:updater" events on the
// window, each carrying the channel number of the call it belongs to.
import { invoke } from './core';

export type DownloadEvent =
  { type: 'Started'; contentLength?: number } | { type: 'Progress'; chunkLength: number } | { type: 'Finished' };

export interface Update {
  version: string;
  currentVersion: string;
  // Resolves once the package is downloaded, its signature verified and it is installed.
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
}

interface OfferedUpdate {
  version: string;
  currentVersion: string;
}

interface UpdaterEventDetail {
  channel: number;
  event: DownloadEvent;
}

export const updaterEventName = 'tavro:updater';

let lastChannel = 0;

function downloadAndInstall(version: string, onEvent?: (event: DownloadEvent) => void): Promise<void> {
  const channel = ++lastChannel;
  const listener = (e: Event) => {
    const detail = (e as CustomEvent<UpdaterEventDetail>).detail;
    if (detail && detail.channel === channel) onEvent?.(detail.event);
  };
  window.addEventListener(updaterEventName, listener);
  return invoke<null>('plugin:updater|download_and_install', { version, channel })
    .then(() => undefined)
    .finally(() => window.removeEventListener(updaterEventName, listener));
}

// The update the endpoint offers, or null when there is none.
export async function check(): Promise<Update | null> {
  const offered = await invoke<OfferedUpdate | null>('plugin:updater|check');
  if (!offered) return null;
  return {
    version: offered.version,
    currentVersion: offered.currentVersion,
    downloadAndInstall: (onEvent) => downloadAndInstall(offered.version, onEvent),
  };
}
