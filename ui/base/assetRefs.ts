// Images as short asset references ("asset://<content id>.<ext>") in the
// application data folder, and back. The automatic save stores every image
// once this way instead of carrying its bytes.

import { bytesToBase64 } from './base64';
import { invokeCommand, isDesktop } from './native';

const assetPrefix = 'asset://';

// Image source (data, object or web URL) → its store, from the moment the
// store starts: conversions running at once (the snapshots of one automatic
// save) wait for that one store instead of each sending the picture. Lives as
// long as the page; a store that fails is taken out, so the next save tries
// again.
export const assetRefCache = new Map<string, Promise<string>>();

export function extensionForMediaType(type: string): string {
  if (type.includes('jpeg') || type.includes('jpg')) return 'jpg';
  if (type.includes('webp')) return 'webp';
  if (type.includes('gif')) return 'gif';
  if (type.includes('svg')) return 'svg';
  return 'png';
}

// A base64 data URL already carries the text the command takes; decoding it
// only to encode it again would double the work for large screenshots. The
// core checks the base64 strictly, so a damaged one still fails the store.
function inlineBase64(source: string): { data: string; type: string } | null {
  const comma = source.indexOf(',');
  if (comma < 0) return null;
  const head = source.slice(5, comma);
  if (!head.endsWith(';base64')) return null;
  return { data: source.slice(comma + 1), type: head.slice(0, -';base64'.length) };
}

async function sourceBytes(source: string): Promise<{ data: string; type: string }> {
  const inline = source.startsWith('data:') ? inlineBase64(source) : null;
  if (inline) return inline;
  const blob = await (await fetch(source)).blob();
  return { data: bytesToBase64(new Uint8Array(await blob.arrayBuffer())), type: blob.type };
}

async function storeAsset(source: string): Promise<string> {
  const { data, type } = await sourceBytes(source);
  return invokeCommand<string>('save_asset', { data, ext: extensionForMediaType(type) });
}

// A picture read back from its reference is stored already: the next save
// answers it from the cache instead of sending it again.
export function rememberAssetRef(source: string, reference: string): void {
  if (reference.startsWith(assetPrefix) && source !== reference && !assetRefCache.has(source))
    assetRefCache.set(source, Promise.resolve(reference));
}

export async function toAssetRef(source: string): Promise<string> {
  if (!source || source.startsWith(assetPrefix) || source.startsWith('data:image/svg')) return source;
  if (!isDesktop) return source;
  let stored = assetRefCache.get(source);
  if (!stored) {
    stored = storeAsset(source);
    assetRefCache.set(source, stored);
    stored.catch(() => assetRefCache.delete(source));
  }
  try {
    return await stored;
  } catch {
    return source;
  }
}

export async function resolveAssetRef(reference: string): Promise<string> {
  if (!reference || !reference.startsWith(assetPrefix) || !isDesktop) return reference;
  try {
    return await invokeCommand<string>('read_asset', { reference });
  } catch {
    return reference;
  }
}
