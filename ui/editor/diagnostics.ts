// The report a user copies when asking for help: the program, the web view,
// the current project and the Android Debug Bridge. It never fails on a
// missing piece; only the clipboard can refuse it.
import { useEditorStore } from './store';
import { useSettingsStore } from '../base/i18n/settingsStore';
import { invokeCommand, isDesktop } from '../base/native';

// The word on the "Runtime: " line that names the desktop shell.
export const desktopRuntime = 'webkitgtk';

async function appVersion(): Promise<string> {
  if (!isDesktop) return 'web';
  try {
    const { getVersion } = await import('../base/api/path');
    return await getVersion();
  } catch {
    return 'unknown';
  }
}

async function emulatorReport(): Promise<string> {
  try {
    return await invokeCommand<string>('emulator_diagnostics');
  } catch (error) {
    return `emulator_diagnostics failed: ${String(error)}`;
  }
}

export async function buildDiagnosticsText(): Promise<string> {
  const now = new Date().toISOString();
  const version = await appVersion();
  const editor = useEditorStore.getState();
  const { preset } = editor;
  const preview = `${editor.canvasWidth}×${editor.canvasHeight}`;
  const lines = [
    `Tavro diagnostics — ${now}`,
    `App version: ${version}`,
    `Runtime: ${isDesktop ? desktopRuntime : 'browser'}`,
    `Platform: ${navigator.platform}`,
    `User agent: ${navigator.userAgent}`,
    `UI locale: ${useSettingsStore.getState().locale}`,
    `WebCodecs (VideoEncoder): ${'VideoEncoder' in globalThis ? 'available' : 'missing'}`,
    '',
    '— Project —',
    `Preset: ${preset.id} (${preset.exportWidth}×${preset.exportHeight}, preview ${preview})`,
    `Slides: ${editor.slides.length} (current: ${editor.currentSlideIndex + 1})`,
    `Elements on current slide: ${editor.elements.length}`,
    `Screenshot loaded: ${editor.screenshot ? 'yes' : 'no'}`,
  ];
  if (isDesktop) lines.push('', '— Emulators —', await emulatorReport());
  return lines.join('\n');
}

export async function copyDiagnostics(): Promise<void> {
  const text = await buildDiagnosticsText();
  await navigator.clipboard.writeText(text);
}
