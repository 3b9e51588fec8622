import { afterEach, describe, expect, it } from 'vitest';
import { fontsEpoch, loadFaces } from './fontLoading';

// A font set of two faces, one loaded already; a load answers the faces
// its text needs after a while and marks them loaded.
function fakeFonts() {
  const face = (family: string, status: FontFaceLoadStatus) => ({ family, status }) as FontFace;
  const faces = { latin: face('Inter', 'loaded'), thai: face('Noto Sans Thai', 'unloaded') };
  const queries: string[] = [];
  const fonts = {
    forEach: (fn: (f: FontFace) => void) => Object.values(faces).forEach(fn),
    addEventListener: () => {},
    load: async (query: string, text: string) => {
      queries.push(query);
      await new Promise((r) => setTimeout(r, 5));
      const needed = [faces.latin, ...(/[\u0e00-\u0e7f]/.test(text) ? [faces.thai] : [])];
      for (const f of needed) (f as { status: FontFaceLoadStatus }).status = 'loaded';
      return needed;
    },
  };
  Object.defineProperty(document, 'fonts', { value: fonts, configurable: true });
  return { faces, queries };
}

afterEach(() => {
  Object.defineProperty(document, 'fonts', { value: undefined, configurable: true });
});

describe('loadFaces', () => {
  it('answers whether a face arrived only now, and moves the fonts epoch once it has', async () => {
    const { queries } = fakeFonts();
    const epoch = fontsEpoch();
    const texts = [
      { fontStyle: 'bold', families: 'Inter, Noto Sans Thai', text: 'สวัสดี' },
      { fontStyle: 'normal', families: 'Inter', text: '' },
    ];
    expect(await loadFaces(texts)).toBe(true);
    await Promise.resolve();
    expect(fontsEpoch()).toBe(epoch + 1);
    // An empty text needs no face; the names with blanks are quoted.
    expect(queries).toEqual(['bold 32px Inter, "Noto Sans Thai"']);

    // Loaded by now: nothing new, nothing to draw again.
    expect(await loadFaces(texts)).toBe(false);
    await Promise.resolve();
    expect(fontsEpoch()).toBe(epoch + 1);
  });

  it('answers false when a load fails or there is no font set', async () => {
    const fonts = fakeFonts();
    (document.fonts as unknown as { load: () => Promise<never> }).load = () => Promise.reject(new Error('bad font'));
    expect(await loadFaces([{ fontStyle: 'normal', families: 'Inter', text: 'ภ' }])).toBe(false);
    expect(fonts.faces.thai.status).toBe('unloaded');
    Object.defineProperty(document, 'fonts', { value: undefined, configurable: true });
    expect(await loadFaces([{ fontStyle: 'normal', families: 'Inter', text: 'ภ' }])).toBe(false);
  });
});
