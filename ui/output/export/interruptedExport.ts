// What Export All had written when the page's process ended under it. The
// page keeps a note of the running export (its folder, the files written so
// far and how many it was to write) in the web view's local storage, which
// outlives the process, and takes it back when it ends; a page loaded again
// after its process ended finds the note of the export that stopped.

export interface StoppedExport {
  folder: string;
  written: number;
  total: number;
}

const noteKey = 'tavro.export-all-running';

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function keep(note: StoppedExport) {
  try {
    storage()?.setItem(noteKey, JSON.stringify(note));
  } catch {
    // Full or refused: the reload then only says that an export ended.
  }
}

// The running export's note, kept up to date as its files are written.
export function exportAllRunning(folder: string, total: number): { wrote(written: number): void; ended(): void } {
  const note = { folder, written: 0, total };
  keep(note);
  return {
    wrote(written) {
      note.written = written;
      keep(note);
    },
    ended() {
      try {
        storage()?.removeItem(noteKey);
      } catch {
        // Left behind, it is taken (and dropped) at the next start.
      }
    },
  };
}

function readNote(text: string | null): StoppedExport | null {
  if (text === null) return null;
  try {
    const note: unknown = JSON.parse(text);
    if (typeof note !== 'object' || note === null) return null;
    const { folder, written, total } = note as Record<string, unknown>;
    const count = (n: unknown): n is number => typeof n === 'number' && Number.isInteger(n) && n >= 0;
    if (typeof folder !== 'string' || !count(written) || !count(total) || written > total) return null;
    return { folder, written, total };
  } catch {
    return null;
  }
}

let taken: { note: StoppedExport | null } | undefined;

// The note an export left when its page ended before it did, taken off at
// the page's first call (a later start must not tell it again) and answered
// alike to every call of the same page.
export function takeStoppedExport(): StoppedExport | null {
  if (taken === undefined) {
    let text: string | null = null;
    try {
      text = storage()?.getItem(noteKey) ?? null;
      storage()?.removeItem(noteKey);
    } catch {
      // No storage: nothing was kept either.
    }
    taken = { note: readNote(text) };
  }
  return taken.note;
}
