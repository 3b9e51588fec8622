// How the interface reaches the native core. `isDesktop` is decided once, when
// the module loads: the desktop shell injects its bridge object before any
// page script runs.

export const isDesktop: boolean = typeof window !== 'undefined' && '__TAVRO__' in window;

export async function invokeCommand<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  const { invoke } = await import('./api/core');
  return invoke<T>(command, args);
}

declare global {
  interface Window {
    __TAVRO_BEFORE_CLOSE__?: (final: boolean) => Promise<boolean>;
  }
}

// What the shell runs when the window is to end (the user's close, a signal
// to end, the restart after an update), and waits for before the window goes
// (a few seconds at most). Answering false keeps the window open, unless
// `final`: the shell asks again with `final` on the next close.
export function beforeWindowCloses(work: (final: boolean) => Promise<boolean>): void {
  if (isDesktop) window.__TAVRO_BEFORE_CLOSE__ = work;
}
