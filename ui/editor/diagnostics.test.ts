import { afterEach, describe, expect, it, vi } from 'vitest';

// `isDesktop` is fixed when the modules load: each case loads them afresh,
// with or without a bridge object standing in for the shell.
async function load(bridge?: (command: string, args?: unknown) => Promise<unknown>) {
  vi.resetModules();
  if (bridge) window.__TAVRO__ = { invoke: bridge };
  const diagnostics = await import('./diagnostics');
  const { useSettingsStore } = await import('../base/i18n/settingsStore');
  const { useEditorStore } = await import('./store');
  return { ...diagnostics, useSettingsStore, useEditorStore };
}

afterEach(() => {
  delete window.__TAVRO__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
  localStorage.clear();
});

describe('buildDiagnosticsText', () => {
  it('reports a plain browser line by line, without an emulator section or a final line feed', async () => {
    vi.useFakeTimers({ now: new Date('2026-01-31T09:05:00.000Z'), toFake: ['Date'] });
    const { buildDiagnosticsText, useSettingsStore } = await load();
    useSettingsStore.getState().setLocale('pt');
    const text = await buildDiagnosticsText();
    expect(text.split('\n')).toEqual([
      'Tavro diagnostics — 2026-01-31T09:05:00.000Z',
      'App version: web',
      'Runtime: browser',
      `Platform: ${navigator.platform}`,
      `User agent: ${navigator.userAgent}`,
      'UI locale: pt',
      'WebCodecs (VideoEncoder): missing',
      '',
      '— Project —',
      'Preset: iphone-69 (1320×2868, preview 368×800)',
      'Slides: 1 (current: 1)',
      'Elements on current slide: 0',
      'Screenshot loaded: no',
    ]);
    expect(text.endsWith('\n')).toBe(false);
  });

  it('reads the project from the editor store', async () => {
    vi.stubGlobal('VideoEncoder', class {});
    const { buildDiagnosticsText, useEditorStore } = await load();
    const editor = useEditorStore.getState();
    editor.addSlide();
    editor.addSlide();
    editor.switchSlide(1);
    useEditorStore.setState({
      elements: [{ id: 'e', type: 'emoji', x: 0, y: 0, emoji: '🔥', fontSize: 52 }],
      screenshot: { url: 'data:image/png;base64,AA==', x: 0, y: 0, width: 10, height: 20 },
    });
    const lines = (await buildDiagnosticsText()).split('\n');
    expect(lines.slice(6)).toEqual([
      'WebCodecs (VideoEncoder): available',
      '',
      '— Project —',
      'Preset: iphone-69 (1320×2868, preview 368×800)',
      'Slides: 3 (current: 2)',
      'Elements on current slide: 1',
      'Screenshot loaded: yes',
    ]);
  });

  it.each<[string, Record<string, () => Promise<unknown>>, string, string[]]>([
    [
      'the shell answers both',
      {
        'plugin:app|version': async () => '0.1.3',
        emulator_diagnostics: async () => 'adb: /usr/bin/adb\ndevices: 0\n',
      },
      'App version: 0.1.3',
      ['', '— Emulators —', 'adb: /usr/bin/adb', 'devices: 0', ''],
    ],
    [
      'both fail',
      {
        'plugin:app|version': () => Promise.reject('app.version not allowed'),
        emulator_diagnostics: () => Promise.reject('adb not found'),
      },
      'App version: unknown',
      ['', '— Emulators —', 'emulator_diagnostics failed: adb not found'],
    ],
  ])('with the desktop shell, when %s', async (_, answers, versionLine, tail) => {
    const { buildDiagnosticsText, desktopRuntime } = await load((command) => answers[command]());
    const text = await buildDiagnosticsText();
    const lines = text.split('\n');
    expect(lines[1]).toBe(versionLine);
    expect(lines[2]).toBe(`Runtime: ${desktopRuntime}`);
    expect(lines.slice(13)).toEqual(tail);
  });
});

describe('copyDiagnostics', () => {
  it('puts the whole report on the clipboard as plain text', async () => {
    const writeText = vi.spyOn(navigator.clipboard, 'writeText').mockResolvedValue(undefined);
    const { copyDiagnostics, buildDiagnosticsText } = await load();
    await copyDiagnostics();
    expect(writeText).toHaveBeenCalledTimes(1);
    const [copied] = writeText.mock.calls[0] as [string];
    expect(copied.split('\n').slice(1)).toEqual((await buildDiagnosticsText()).split('\n').slice(1));
  });

  it('fails when the clipboard refuses the text', async () => {
    vi.spyOn(navigator.clipboard, 'writeText').mockRejectedValue(new DOMException('denied', 'NotAllowedError'));
    const { copyDiagnostics } = await load();
    await expect(copyDiagnostics()).rejects.toThrow('denied');
  });
});
