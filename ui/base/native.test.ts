import { afterEach, describe, expect, it, vi } from 'vitest';

// `isDesktop` is fixed when the module loads, so each case loads it afresh.
async function loadNative() {
  vi.resetModules();
  return import('./native');
}

afterEach(() => {
  delete window.__TAVRO__;
});

describe('invokeCommand and isDesktop', () => {
  it('is a plain web page when no bridge object was injected', async () => {
    const native = await loadNative();
    expect(native.isDesktop).toBe(false);
    await expect(native.invokeCommand('read_autosave')).rejects.toBe('the desktop shell is not present');
  });

  it('passes the command and its arguments to the bridge and resolves with the bare result', async () => {
    const invoke = vi.fn().mockResolvedValue('asset://0123456789abcdef.png');
    window.__TAVRO__ = { invoke };
    const native = await loadNative();
    expect(native.isDesktop).toBe(true);
    await expect(native.invokeCommand('save_asset', { data: 'AA==', ext: 'png' })).resolves.toBe(
      'asset://0123456789abcdef.png',
    );
    expect(invoke).toHaveBeenCalledWith('save_asset', { data: 'AA==', ext: 'png' });
  });

  it('calls a command without arguments without an arguments object', async () => {
    const invoke = vi.fn().mockResolvedValue(null);
    window.__TAVRO__ = { invoke };
    const native = await loadNative();
    await expect(native.invokeCommand('read_autosave')).resolves.toBeNull();
    expect(invoke).toHaveBeenCalledWith('read_autosave', undefined);
  });

  it('rejects with the command error text unchanged', async () => {
    window.__TAVRO__ = { invoke: vi.fn().mockRejectedValue('Command nope not found') };
    const native = await loadNative();
    await expect(native.invokeCommand('nope')).rejects.toBe('Command nope not found');
  });

  it('keeps the flag of load time when the bridge appears later', async () => {
    const native = await loadNative();
    window.__TAVRO__ = { invoke: vi.fn() };
    expect(native.isDesktop).toBe(false);
  });
});
