// A stand-in for the desktop shell's bridge object, for Vitest. Import it
// before anything that reads `isDesktop`, which is fixed when ui/base/native
// loads: the import order makes the page look like the desktop program.

// Loaded here so that the lazy imports of the shell services answer at once.
import '../../base/api/core';
import '../../base/api/dialog';
import '../../base/api/fs';
import '../../base/api/path';

type Handler = (args: Record<string, unknown> | undefined) => unknown;

const handlers = new Map<string, Handler>();
export const calls: Array<[string, Record<string, unknown> | undefined]> = [];

window.__TAVRO__ = {
  async invoke(command: string, args?: unknown) {
    const a = args as Record<string, unknown> | undefined;
    calls.push([command, a]);
    const handler = handlers.get(command);
    if (!handler) throw `Command ${command} not found`;
    return handler(a);
  },
};

// Answers `command` with the handler's result (a thrown text rejects the call).
export function answer(command: string, handler: Handler): void {
  handlers.set(command, handler);
}

export function resetBridge(): void {
  handlers.clear();
  calls.length = 0;
}

// The calls of one command, their arguments only.
export function callsOf(command: string): Array<Record<string, unknown> | undefined> {
  return calls.filter(([c]) => c === command).map(([, a]) => a);
}
