// What the frame does once after its first render: the silent update check a
// little later, and the offer to restore the last session before the
// automatic save may overwrite it.

import type { HydrateInput } from '../editor/model';
import type { KeptSession } from './autosave';

export const silentCheckDelayMs = 3000;

export interface StartupServices {
  // The update store's check with `manual` false: it reports only through the
  // store and never fails in a way the frame would see.
  checkForUpdateSilently(): Promise<unknown> | void;
  readAutosave(): Promise<HydrateInput | KeptSession | null>;
  hasContent(input: HydrateInput): boolean;
  startAutosave(): void;
  discardAutosave(): Promise<unknown>;
  // Whether the shell loaded this page again because its web process ended.
  reloadedAfterProcessEnd(): boolean;
}

const ignore = () => {};

// Starts the sequence and answers the function that takes it down: the
// pending check is cancelled and a read that finishes later is dropped.
// `tellReloaded` comes with the restore decision, after a reload by the shell
// only, so that its notice stands beside the offer when there is one.
// `tellKept` says where a session that could not be read was kept.
export function runStartup(
  services: StartupServices,
  offerRestore: (input: HydrateInput) => void,
  tellReloaded: () => void,
  tellKept: (kept: KeptSession) => void,
): () => void {
  let live = true;
  const reloaded = services.reloadedAfterProcessEnd();
  const timer = setTimeout(() => {
    void Promise.resolve(services.checkForUpdateSilently()).catch(ignore);
  }, silentCheckDelayMs);

  const decide = (read: HydrateInput | KeptSession | null) => {
    if (!live) return;
    if (read && 'kept' in read) {
      services.startAutosave();
      tellKept(read);
    } else if (read && services.hasContent(read)) {
      // The automatic save waits for the user's answer, so the stored session
      // cannot be overwritten behind the offer.
      offerRestore(read);
    } else {
      services.startAutosave();
    }
    if (reloaded) tellReloaded();
  };
  // A read that fails counts as nothing stored, the same as an unreadable file.
  services.readAutosave().then(decide, () => decide(null));

  return () => {
    live = false;
    clearTimeout(timer);
  };
}
