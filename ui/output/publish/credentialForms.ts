// What the credentials dialog stores for each store, or null when the form
// may not be saved as it stands.

// The key id and issuer id are trimmed; the key file text goes in exactly as
// pasted, since a PEM block may carry its own line structure.
export function ascCredentialText(issuerId: string, keyId: string, p8: string): string | null {
  if (issuerId.trim() === '' || keyId.trim() === '' || p8.trim() === '') return null;
  return JSON.stringify({ issuerId: issuerId.trim(), keyId: keyId.trim(), p8 });
}

// The service-account file is stored unchanged; it only has to be JSON.
export function playCredentialText(serviceAccount: string): string | null {
  try {
    JSON.parse(serviceAccount);
  } catch {
    return null;
  }
  return serviceAccount;
}
