// The page side of the desktop shell's script bridge. Loaded on first use.

interface TavroBridge {
  invoke(command: string, args?: unknown, named?: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __TAVRO__?: TavroBridge;
  }
}

function call<T>(command: string, args: unknown, named?: Record<string, unknown>): Promise<T> {
  const bridge = window.__TAVRO__;
  if (!bridge) return Promise.reject('the desktop shell is not present');
  return (named === undefined ? bridge.invoke(command, args) : bridge.invoke(command, args, named)) as Promise<T>;
}

export function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  return call<T>(command, args);
}

// A call that carries bytes as they are, with its named arguments beside them:
// the bytes reach the shell without being turned into text on either side.
export function invokeWithBytes<T>(
  command: string,
  bytes: ArrayBuffer | ArrayBufferView,
  named: Record<string, unknown>,
): Promise<T> {
  return call<T>(command, bytes, named);
}
