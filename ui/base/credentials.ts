// The page's side of the credential store: it writes, tests and removes a
// secret, and never reads one back; the native commands read it themselves.

import { invokeCommand, isDesktop } from './native';

export async function saveCredential(kind: string, data: string): Promise<void> {
  if (!isDesktop) throw new Error('Keychain is only available in the desktop app');
  await invokeCommand('save_credential', { kind, data });
}

export async function hasCredential(kind: string): Promise<boolean> {
  if (!isDesktop) return false;
  return (await invokeCommand<boolean>('has_credential', { kind })) === true;
}

export async function clearCredential(kind: string): Promise<void> {
  if (!isDesktop) return;
  await invokeCommand('clear_credential', { kind });
}
