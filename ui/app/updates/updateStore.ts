// The update check, the download with its progress, and the restart. The
// status is the only guard: the interface runs on one thread, and a check
// started while one runs, or while an update downloads or waits for the
// restart, is ignored.
import { create } from 'zustand';
import type { DownloadEvent, Update } from '../../base/api/updater';

export type UpdateStatus = 'idle' | 'checking' | 'available' | 'upToDate' | 'downloading' | 'ready' | 'error';

export interface UpdateState {
  status: UpdateStatus;
  version: string | null;
  progress: number;
  dismissed: boolean;
  checkForUpdate(options?: { manual?: boolean }): Promise<void>;
  install(): Promise<void>;
  restart(): Promise<void>;
  dismiss(): void;
}

// The update found by the last check that found one; a later check that finds
// nothing keeps it.
export let pendingUpdate: Update | null = null;

const busy: readonly UpdateStatus[] = ['checking', 'downloading', 'ready'];

export const useUpdateStore = create<UpdateState>()((set, get) => ({
  status: 'idle',
  version: null,
  progress: 0,
  dismissed: false,

  async checkForUpdate({ manual = false } = {}) {
    if (busy.includes(get().status)) return;
    set({ status: 'checking' });
    try {
      const { check } = await import('../../base/api/updater');
      const update = await check();
      if (update) {
        pendingUpdate = update;
        set({ status: 'available', version: update.version, dismissed: false });
      } else {
        set({ status: manual ? 'upToDate' : 'idle' });
      }
    } catch {
      // A silent check never shows a failure.
      set({ status: manual ? 'error' : 'idle' });
    }
  },

  async install() {
    const update = pendingUpdate;
    if (!update) return;
    set({ status: 'downloading', progress: 0 });
    let received = 0;
    let total = 0;
    const onEvent = (event: DownloadEvent) => {
      switch (event.type) {
        case 'Started':
          total = event.contentLength ?? 0;
          break;
        case 'Progress':
          received += event.chunkLength;
          // Without a size the bar waits at 0 until the download finishes.
          if (total > 0) set({ progress: received / total });
          break;
        case 'Finished':
          set({ progress: 1 });
          break;
      }
    };
    try {
      await update.downloadAndInstall(onEvent);
      set({ status: 'ready' });
    } catch {
      set({ status: 'error' });
    }
  },

  async restart() {
    try {
      const { relaunch } = await import('../../base/api/opener');
      await relaunch();
    } catch {
      // The update stays installed and "ready": the button can be pressed
      // again, and the next start runs the new version anyway.
    }
  },

  dismiss() {
    set({ dismissed: true });
  },
}));
