// The page side of the desktop shell's script bridge. Loaded on first use.

interface TavroBridge {
  invoke(command: string, args?: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    __TAVRO__?: TavroBridge;
  }
}

export function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  const bridge = window.__TAVRO__;
  if (!bridge) return Promise.reject('the desktop shell is not present');
  return bridge.invoke(command, args) as Promise<T>;
}
