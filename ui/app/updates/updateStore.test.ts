import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DownloadEvent } from '../../base/api/updater';
import type { UpdateState, UpdateStatus } from './updateStore';

// A stand-in for the shell's updater and process services behind the page's
// bridge object: each call waits until the test answers it.
interface Pending {
  command: string;
  args: Record<string, unknown> | undefined;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

function fakeShell() {
  const calls: Pending[] = [];
  let handedOut = 0;
  window.__TAVRO__ = {
    invoke: (command: string, args?: unknown) =>
      new Promise((resolve, reject) => {
        calls.push({ command, args: args as Record<string, unknown> | undefined, resolve, reject });
      }),
  };
  return {
    calls,
    last: () => calls[calls.length - 1],
    // The first call not handed out yet, once it is made.
    async next(): Promise<Pending> {
      await vi.waitFor(() => expect(calls.length).toBeGreaterThan(handedOut));
      return calls[handedOut++];
    },
    // Sends download events the way the shell does: on the window, with the call's channel.
    emit(channel: unknown, ...events: DownloadEvent[]) {
      for (const event of events) {
        window.dispatchEvent(new CustomEvent('tavro:updater', { detail: { channel, event } }));
      }
    },
  };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

// The store and its pending update live for the window's life: each case
// starts afresh. The services the store loads on first use are loaded here
// too, so that its calls come at once: a first load on a busy machine can
// take longer than a wait for a call allows.
async function loadStore() {
  vi.resetModules();
  const module = await import('./updateStore');
  await Promise.all([import('../../base/api/updater'), import('../../base/api/opener')]);
  return { store: module.useUpdateStore, module };
}

afterEach(() => {
  delete window.__TAVRO__;
});

const offered = (version: string) => ({ version, currentVersion: '0.1.3' });

describe('useUpdateStore checks', () => {
  it('starts idle, with no version, no progress and nothing dismissed', async () => {
    const { store, module } = await loadStore();
    expect(store.getState()).toMatchObject({ status: 'idle', version: null, progress: 0, dismissed: false });
    expect(module.pendingUpdate).toBeNull();
  });

  it.each<[string, boolean, (p: Pending) => void, Partial<UpdateState>]>([
    ['an offered update', false, (p) => p.resolve(offered('0.2.0')), { status: 'available', version: '0.2.0' }],
    ['an offered update', true, (p) => p.resolve(offered('0.2.0')), { status: 'available', version: '0.2.0' }],
    ['no update', false, (p) => p.resolve(null), { status: 'idle', version: null }],
    ['no update', true, (p) => p.resolve(null), { status: 'upToDate', version: null }],
    ['a failed check', false, (p) => p.reject('Update check 500 Internal Server Error: x'), { status: 'idle' }],
    ['a failed check', true, (p) => p.reject('Update check 500 Internal Server Error: x'), { status: 'error' }],
  ])('turns %s (manual: %s) into its state', async (_, manual, answer, expected) => {
    const shell = fakeShell();
    const { store } = await loadStore();
    const running = store.getState().checkForUpdate({ manual });
    const call = await shell.next();
    expect(store.getState().status).toBe('checking');
    expect(call.command).toBe('plugin:updater|check');
    answer(call);
    await running;
    expect(store.getState()).toMatchObject(expected);
  });

  it('fails every check without the desktop shell: silently idle, manually an error', async () => {
    const { store } = await loadStore();
    await store.getState().checkForUpdate();
    expect(store.getState().status).toBe('idle');
    await store.getState().checkForUpdate({ manual: true });
    expect(store.getState().status).toBe('error');
  });

  it.each<UpdateStatus>(['checking', 'downloading', 'ready'])('refuses a check while %s', async (status) => {
    const shell = fakeShell();
    const { store } = await loadStore();
    store.setState({ status });
    await store.getState().checkForUpdate({ manual: true });
    await settle();
    expect(shell.calls).toHaveLength(0);
    expect(store.getState().status).toBe(status);
  });

  it.each<UpdateStatus>(['idle', 'available', 'upToDate', 'error'])('checks again from %s', async (status) => {
    const shell = fakeShell();
    const { store } = await loadStore();
    store.setState({ status });
    void store.getState().checkForUpdate();
    await shell.next();
    expect(shell.calls).toHaveLength(1);
    expect(store.getState().status).toBe('checking');
  });

  it('runs one check when asked twice quickly', async () => {
    const shell = fakeShell();
    const { store } = await loadStore();
    const first = store.getState().checkForUpdate({ manual: true });
    const second = store.getState().checkForUpdate({ manual: true });
    (await shell.next()).resolve(null);
    expect(shell.calls).toHaveLength(1);
    await Promise.all([first, second]);
    expect(store.getState().status).toBe('upToDate');
  });

  it('keeps the offer in the settings after Later, and a check that finds it shows the banner again', async () => {
    const shell = fakeShell();
    const { store, module } = await loadStore();
    let running = store.getState().checkForUpdate();
    (await shell.next()).resolve(offered('0.2.0'));
    await running;
    store.getState().dismiss();
    expect(store.getState()).toMatchObject({ status: 'available', dismissed: true, version: '0.2.0' });

    running = store.getState().checkForUpdate({ manual: true });
    (await shell.next()).resolve(offered('0.2.0'));
    await running;
    expect(store.getState()).toMatchObject({ status: 'available', dismissed: false });

    // A later check that finds nothing keeps the update it found before.
    running = store.getState().checkForUpdate({ manual: true });
    (await shell.next()).resolve(null);
    await running;
    expect(store.getState().status).toBe('upToDate');
    expect(module.pendingUpdate?.version).toBe('0.2.0');
  });
});

describe('useUpdateStore install and restart', () => {
  async function offeredStore() {
    const shell = fakeShell();
    const { store } = await loadStore();
    const running = store.getState().checkForUpdate();
    (await shell.next()).resolve(offered('0.2.0'));
    await running;
    return { shell, store };
  }

  it('does nothing without a found update', async () => {
    const shell = fakeShell();
    const { store } = await loadStore();
    await store.getState().install();
    expect(shell.calls).toHaveLength(0);
    expect(store.getState().status).toBe('idle');
  });

  it.each<[string, DownloadEvent[], number[]]>([
    [
      'with a total',
      [
        { type: 'Started', contentLength: 1000 },
        { type: 'Progress', chunkLength: 250 },
        { type: 'Progress', chunkLength: 500 },
        { type: 'Progress', chunkLength: 250 },
        { type: 'Finished' },
      ],
      [0, 0.25, 0.75, 1, 1],
    ],
    [
      'without a total',
      [
        { type: 'Started' },
        { type: 'Progress', chunkLength: 600 },
        { type: 'Progress', chunkLength: 400 },
        { type: 'Finished' },
      ],
      [0, 0, 0, 1],
    ],
  ])('follows the download %s, then is ready', async (_, events, progress) => {
    const { shell, store } = await offeredStore();
    const running = store.getState().install();
    expect(store.getState()).toMatchObject({ status: 'downloading', progress: 0 });
    const call = await shell.next();
    expect(call.command).toBe('plugin:updater|download_and_install');
    expect(call.args).toMatchObject({ version: '0.2.0' });
    const seen: number[] = [];
    for (const event of events) {
      // Events of another call on another channel are not this download's.
      shell.emit(Number(call.args!.channel) + 1, { type: 'Progress', chunkLength: 999_999 });
      shell.emit(call.args!.channel, event);
      seen.push(store.getState().progress);
    }
    expect(seen).toEqual(progress);
    call.resolve(null);
    await running;
    expect(store.getState().status).toBe('ready');
  });

  it('turns a failed installation into an error that hides nothing it should keep', async () => {
    const { shell, store } = await offeredStore();
    const running = store.getState().install();
    (await shell.next()).reject('update signature: the signature does not match the file');
    await running;
    expect(store.getState()).toMatchObject({ status: 'error', version: '0.2.0' });
  });

  it('asks the process service to restart', async () => {
    const { shell, store } = await offeredStore();
    void store.getState().restart();
    expect((await shell.next()).command).toBe('plugin:process|restart');
  });
});
