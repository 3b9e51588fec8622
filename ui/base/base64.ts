// Standard base64 (RFC 4648 alphabet, "=" fill) between bytes and text. The
// bytes become a character string in 32 KiB chunks: one call per byte would be
// slow for large images, one call for all of them overflows the argument stack.

const chunk = 0x8000;

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + chunk) as unknown as number[]);
  }
  return btoa(binary);
}

// Throws on text that is not base64 (atob's own check).
export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
