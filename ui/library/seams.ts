// Two helpers the library calls that belong to other parts of the program:
// turning an asset reference back into an image, and copying the diagnostics
// report. Until those parts land, small versions stand in here; landing one
// means replacing its function below with a re-export of the real one.

import { invokeCommand, isDesktop } from '../shell/native';

// An asset reference as a data URL; anything else, and a reference that
// cannot be read, comes back unchanged.
export async function resolveAssetRef(reference: string): Promise<string> {
  if (!reference.startsWith('asset://') || !isDesktop) return reference;
  try {
    return await invokeCommand<string>('read_asset', { reference });
  } catch {
    return reference;
  }
}

// The report a user sends when a capture fails: the program and the adb side.
export async function copyDiagnostics(): Promise<void> {
  const lines = [`User agent: ${navigator.userAgent}`];
  if (isDesktop) {
    let adb: string;
    try {
      adb = await invokeCommand<string>('emulator_diagnostics');
    } catch (e) {
      adb = `emulator_diagnostics failed: ${String(e)}`;
    }
    lines.push('', '\u2014 Emulators \u2014', adb);
  }
  await navigator.clipboard.writeText(lines.join('\n'));
}
