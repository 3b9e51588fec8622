import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const shell = vi.hoisted(() => ({
  desktop: true,
  calls: [] as Array<[string, Record<string, unknown> | undefined]>,
  answer: (command: string, args?: Record<string, unknown>): Promise<unknown> =>
    Promise.resolve(command === 'save_asset' ? `asset://${String(args?.data).length}.${String(args?.ext)}` : ''),
}));
vi.mock('./native', () => ({
  get isDesktop() {
    return shell.desktop;
  },
  invokeCommand: (command: string, args?: Record<string, unknown>) => {
    shell.calls.push([command, args]);
    return shell.answer(command, args);
  },
}));

const { assetRefCache, extensionForMediaType, rememberAssetRef, resolveAssetRef, toAssetRef } =
  await import('./assetRefs');

const png = 'data:image/png;base64,iVBORw0KGgo=';
const saved = shell.answer;

beforeEach(() => {
  shell.desktop = true;
  shell.calls = [];
  shell.answer = saved;
  assetRefCache.clear();
});
afterEach(() => vi.unstubAllGlobals());

describe('toAssetRef', () => {
  it.each([
    ['an empty source', ''],
    ['an asset reference', 'asset://0123456789abcdef.png'],
    ['an inline SVG', 'data:image/svg+xml;base64,PHN2Zy8+'],
  ])('passes %s through without a call', async (_, source) => {
    expect(await toAssetRef(source)).toBe(source);
    expect(shell.calls).toEqual([]);
  });

  it('keeps every source as it is without the desktop shell', async () => {
    shell.desktop = false;
    expect(await toAssetRef(png)).toBe(png);
    expect(shell.calls).toEqual([]);
  });

  it('stores a data URL once and answers later calls from the cache', async () => {
    const first = await toAssetRef(png);
    expect(await toAssetRef(png)).toBe(first);
    expect(shell.calls).toEqual([['save_asset', { data: 'iVBORw0KGgo=', ext: 'png' }]]);
    expect(await assetRefCache.get(png)).toBe(first);
  });

  it('answers a picture read back from its reference without storing it again', async () => {
    rememberAssetRef(png, 'asset://0123456789abcdef.png');
    rememberAssetRef('x', 'x');
    expect(await toAssetRef(png)).toBe('asset://0123456789abcdef.png');
    expect(assetRefCache.has('x')).toBe(false);
    expect(shell.calls).toEqual([]);
  });

  it('stores each distinct source once while many conversions of it run at once', async () => {
    const other = 'data:image/png;base64,AAAA';
    const sources = Array.from({ length: 32 }, (_, i) => (i % 2 ? png : other));
    const refs = await Promise.all(sources.map(toAssetRef));
    expect(new Set(refs)).toEqual(new Set(['asset://12.png', 'asset://4.png']));
    expect(shell.calls.map(([command, args]) => [command, args?.data])).toEqual([
      ['save_asset', 'AAAA'],
      ['save_asset', 'iVBORw0KGgo='],
    ]);
  });

  it('answers every waiting conversion with its source when the one store fails, and tries again later', async () => {
    shell.answer = () => Promise.reject('write failed');
    expect(await Promise.all([toAssetRef(png), toAssetRef(png)])).toEqual([png, png]);
    expect(assetRefCache.size).toBe(0);
    shell.answer = saved;
    expect(await toAssetRef(png)).toBe('asset://12.png');
    expect(shell.calls).toHaveLength(2);
  });

  it('fetches other sources and names the extension after the media type', async () => {
    vi.stubGlobal(
      'fetch',
      async () => new Response(new Blob([new Uint8Array([255, 216, 255])], { type: 'image/jpeg' })),
    );
    expect(await toAssetRef('blob:http://x/1')).toBe('asset://4.jpg');
    expect(shell.calls).toEqual([['save_asset', { data: '/9j/', ext: 'jpg' }]]);
  });

  it('keeps the source and caches nothing when storing fails, so the next save tries again', async () => {
    shell.answer = () => Promise.reject('write failed');
    expect(await toAssetRef(png)).toBe(png);
    expect(assetRefCache.size).toBe(0);
    shell.answer = saved;
    expect(await toAssetRef(png)).toMatch(/^asset:\/\//);
    expect(shell.calls).toHaveLength(2);

    vi.stubGlobal('fetch', async () => Promise.reject(new TypeError('Load failed')));
    expect(await toAssetRef('https://x.test/a.png')).toBe('https://x.test/a.png');
  });

  it.each([
    ['image/jpeg', 'jpg'],
    ['image/jpg', 'jpg'],
    ['image/webp', 'webp'],
    ['image/gif', 'gif'],
    ['image/svg+xml', 'svg'],
    ['image/png', 'png'],
    ['', 'png'],
    ['application/octet-stream', 'png'],
  ])('names %j as %s', (type, ext) => {
    expect(extensionForMediaType(type)).toBe(ext);
  });
});

describe('resolveAssetRef', () => {
  it.each([['data:image/png;base64,AA=='], ['https://x.test/a.png'], ['']])(
    'passes %j through without a call',
    async (ref) => {
      expect(await resolveAssetRef(ref)).toBe(ref);
      expect(shell.calls).toEqual([]);
    },
  );

  it('reads the asset every time it is asked', async () => {
    shell.answer = async () => png;
    expect(await resolveAssetRef('asset://0123456789abcdef.png')).toBe(png);
    expect(await resolveAssetRef('asset://0123456789abcdef.png')).toBe(png);
    expect(shell.calls).toEqual([
      ['read_asset', { reference: 'asset://0123456789abcdef.png' }],
      ['read_asset', { reference: 'asset://0123456789abcdef.png' }],
    ]);
  });

  it('answers the reference itself when it cannot be read or there is no shell', async () => {
    shell.answer = () => Promise.reject('read asset x: No such file or directory');
    expect(await resolveAssetRef('asset://x.png')).toBe('asset://x.png');
    shell.desktop = false;
    expect(await resolveAssetRef('asset://y.png')).toBe('asset://y.png');
    expect(shell.calls).toHaveLength(1);
  });
});
