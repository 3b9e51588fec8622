// Helpers the library calls that belong to other parts of the program. One
// that has not landed yet stands in here as a small version; landing it means
// replacing its function below with a re-export of the real one.

import { invokeCommand, isDesktop } from '../shell/native';

export { copyDiagnostics } from '../shell/updates/diagnostics';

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
