import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultBackground } from './model';
import { presets } from './presets';
import { useEditorStore } from './store';
import { setOutputRunning } from './outputRun';
import { emoji, image, png, slide } from './testing/projectFixtures';

// The shell's dialogs and files, and whether the page runs in it.
const shell = vi.hoisted(() => ({
  desktop: true,
  files: new Map<string, string>(),
  answer: null as string | null,
  dialogs: [] as Array<[string, Record<string, unknown>]>,
}));
vi.mock('../base/native', () => ({
  get isDesktop() {
    return shell.desktop;
  },
  invokeCommand: vi.fn(),
}));
vi.mock('../base/api/dialog', () => ({
  save: async (options: Record<string, unknown>) => (shell.dialogs.push(['save', options]), shell.answer),
  open: async (options: Record<string, unknown>) => (shell.dialogs.push(['open', options]), shell.answer),
}));
vi.mock('../base/api/fs', () => ({
  writeTextFile: async (path: string, text: string) => void shell.files.set(path, text),
  readTextFile: async (path: string) => {
    if (!shell.files.has(path)) throw 'failed to open file';
    return shell.files.get(path)!;
  },
}));

const { buildProjectFile, openProject, projectFromText, saveProject, withLiveSlide, loadProjectText } =
  await import('./projectFile');

const S = () => useEditorStore.getState();

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  shell.desktop = true;
  shell.files.clear();
  shell.answer = '/home/u/p.json';
  shell.dialogs = [];
});
afterEach(() => {
  setOutputRunning(false);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// Two slides with the second live and edited since it was loaded.
function composeProject() {
  S().hydrate({
    preset: presets[4],
    slides: [
      slide('one', [emoji('e1')], { screenshotLocalized: { 'pt-BR': 'asset://0123456789abcdef.png' } }),
      slide('two', []),
    ],
    currentSlideIndex: 1,
    projectLocales: ['pt-BR', 'de'],
    variants: [{ id: 'v', name: 'B', textOverrides: { e1: 'Hi' } }],
  });
  S().addElement(image('i1', png));
  S().setScreenshot({ url: png, x: 1, y: 2, width: 30, height: 60 });
  S().setPano(3);
}

describe('withLiveSlide', () => {
  it('puts the live content into the current entry only, keeping its other fields in order', () => {
    composeProject();
    const slides = withLiveSlide(S());
    expect(slides[0]).toBe(S().slides[0]);
    expect(Object.keys(slides[1])).toEqual(['id', 'label', 'elements', 'screenshot', 'background', 'pano']);
    expect(slides[1]).toMatchObject({ id: 'two', elements: S().elements, screenshot: S().screenshot, pano: 3 });
    // The store itself is left as it was.
    expect(S().slides[1].elements).toEqual([]);
  });

  it('writes no pano key for a slide one slot wide', () => {
    S().hydrate({ preset: presets[0], slides: [slide('one', [], { pano: 2 })], currentSlideIndex: 0 });
    S().setPano(1);
    expect('pano' in withLiveSlide(S())[0]).toBe(false);
  });
});

describe('the project file', () => {
  it('is version 4, indented by two spaces, keys in order, with no history', async () => {
    composeProject();
    await saveProject();
    const text = shell.files.get('/home/u/p.json')!;
    expect(text.startsWith('{\n  "version": 4,\n  "preset": {')).toBe(true);
    const doc = JSON.parse(text);
    expect(Object.keys(doc)).toEqual([
      'version',
      'preset',
      'currentSlideIndex',
      'projectLocales',
      'variants',
      'slides',
    ]);
    expect(doc.preset).toEqual(presets[4]);
    expect(doc.slides[0].screenshotLocalized).toEqual({ 'pt-BR': 'asset://0123456789abcdef.png' });
    expect(doc.slides[1].pano).toBe(3);
    expect(text).not.toContain('_past');
    expect(shell.dialogs).toEqual([
      [
        'save',
        {
          title: 'Save Tavro project',
          filters: [{ name: 'Tavro Project', extensions: ['json'] }],
          defaultPath: 'tavro-project.json',
        },
      ],
    ]);
  });

  it('opens as the project it was saved from, with an empty undo history', async () => {
    composeProject();
    const saved = {
      slides: withLiveSlide(S()),
      preset: S().preset,
      locales: S().projectLocales,
      variants: S().variants,
    };
    await saveProject();
    useEditorStore.setState(useEditorStore.getInitialState(), true);
    S().addElement(emoji('other'));
    expect(S().canUndo).toBe(true);

    await openProject();
    expect(shell.dialogs[1]).toEqual([
      'open',
      { title: 'Open Tavro project', filters: [{ name: 'Tavro Project', extensions: ['json'] }], multiple: false },
    ]);
    expect(S().slides).toEqual(saved.slides);
    expect(S().currentSlideIndex).toBe(1);
    expect(S().preset).toEqual(saved.preset);
    expect(S().projectLocales).toEqual(saved.locales);
    expect(S().variants).toEqual(saved.variants);
    expect(S().pano).toBe(3);
    expect(S().elements).toEqual(saved.slides[1].elements);
    expect([S().canUndo, S().canRedo, S()._past.length]).toEqual([false, false, 0]);
  });

  it('embeds images it can fetch and keeps the address of those it cannot', async () => {
    const fetched: string[] = [];
    vi.stubGlobal('fetch', async (url: string) => {
      fetched.push(url);
      if (url.includes('missing')) return new Response('gone', { status: 404 });
      if (url.includes('offline')) throw new TypeError('Load failed');
      return new Response(new Blob([new Uint8Array([1, 2, 3])], { type: 'image/webp' }));
    });
    S().addElement(image('a', 'https://x.test/a.webp'));
    S().addElement(image('b', 'https://x.test/missing.png'));
    S().addElement(image('c', 'https://x.test/offline.png'));
    S().addElement(image('d', png));
    S().addElement(image('e', ''));
    const file = await buildProjectFile(S());
    const srcs = file.slides[0].elements.map((e) => (e.type === 'image' ? e.src : ''));
    expect(srcs).toEqual([
      'data:image/webp;base64,AQID',
      'https://x.test/missing.png',
      'https://x.test/offline.png',
      png,
      '',
    ]);
    expect(fetched).toHaveLength(3);
  });

  const inputOf = (text: string) => {
    const read = projectFromText(text);
    if (!read.ok) throw new Error(read.reason);
    return read.input;
  };

  it('reads the one-slide form with and without a background', () => {
    const withBackground = inputOf(
      JSON.stringify({ preset: presets[0], elements: [emoji('e')], background: { type: 'solid', color: '#222222' } }),
    );
    expect(withBackground.slides).toHaveLength(1);
    const [one] = withBackground.slides;
    expect(Object.keys(one)).toEqual(['id', 'label', 'elements', 'screenshot', 'background']);
    expect(one.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(one).toMatchObject({ label: 'Slide 1', elements: [emoji('e')], screenshot: null });
    expect(one.background).toEqual({ type: 'solid', color: '#222222' });
    expect(withBackground).toMatchObject({ currentSlideIndex: 0, projectLocales: [], variants: [] });

    const bare = inputOf(JSON.stringify({ version: 1, preset: presets[0], slides: [] }));
    expect(bare.slides[0]).toMatchObject({ label: 'Slide 1', elements: [], screenshot: null });
    expect(bare.slides[0].background).toEqual(defaultBackground);
  });

  it.each([
    ['text that is not JSON', '{"preset": ', 'This file is not a Tavro project: it is not valid JSON.'],
    [
      'a document without a preset',
      JSON.stringify({ version: 4, slides: [slide('x', [])] }),
      'it names no screenshot size',
    ],
    ['a list', '[1, 2]', 'it names no screenshot size'],
    [
      'slides the store cannot load',
      JSON.stringify({ preset: presets[0], slides: [null, 2] }),
      'holds no slide that can be opened',
    ],
  ])('leaves the project unchanged for %s, and says why', (_, text, message) => {
    S().addElement(emoji('kept'));
    const before = S();
    expect(() => loadProjectText(text)).toThrow(message);
    expect(S()).toBe(before);
  });

  it('opens a file of any version the same way', () => {
    loadProjectText(JSON.stringify({ version: 99, preset: presets[6], slides: [slide('m', [emoji('e')])] }));
    expect([S().preset.id, S().slides[0].id, S().elements.length]).toEqual(['macos', 'm', 1]);
  });

  it('writes and changes nothing when a dialog is cancelled', async () => {
    shell.answer = null;
    S().addElement(emoji('kept'));
    const before = S();
    await saveProject();
    await openProject();
    expect(shell.files.size).toBe(0);
    expect(S()).toBe(before);
  });

  it('opens no project while an output draws the one open, before and after the file is chosen', async () => {
    const text = JSON.stringify({ preset: presets[6], slides: [slide('m', [emoji('e')])] });
    shell.files.set('/home/u/p.json', text);
    S().addElement(emoji('kept'));
    const before = S();
    const refused = 'An export is running; open the project when it has finished';
    setOutputRunning(true);
    await expect(openProject()).rejects.toThrow(refused);
    expect(shell.dialogs).toEqual([]);
    // The output started while the file was being chosen.
    setOutputRunning(false);
    const fs = await import('../base/api/fs');
    const reading = vi.spyOn(fs, 'readTextFile').mockImplementation(async () => (setOutputRunning(true), text));
    await expect(openProject()).rejects.toThrow(refused);
    expect(S()).toBe(before);
    setOutputRunning(false);
    reading.mockRestore();
    await openProject();
    expect(S().slides[0].id).toBe('m');
  });

  it('passes a failed write on to its caller', async () => {
    const fs = await import('../base/api/fs');
    vi.spyOn(fs, 'writeTextFile').mockRejectedValue('failed to write file');
    await expect(saveProject()).rejects.toBe('failed to write file');
  });
});

describe('the project file in a plain browser', () => {
  beforeEach(() => {
    shell.desktop = false;
  });

  it('downloads the file', async () => {
    const clicks: Array<{ href: string; download: string }> = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push({ href: this.href, download: this.download });
    });
    const blobs: Blob[] = [];
    vi.spyOn(URL, 'createObjectURL').mockImplementation((b) => (blobs.push(b as Blob), 'blob:project'));
    composeProject();
    await saveProject();
    expect(clicks).toEqual([{ href: 'blob:project', download: 'tavro-project.json' }]);
    expect(blobs[0].type).toBe('application/json');
    expect(JSON.parse(await blobs[0].text()).version).toBe(4);
  });

  it('opens the chosen file, and fails with "No file selected" when the chooser reports none', async () => {
    const text = JSON.stringify({ preset: presets[6], slides: [slide('m', [])] });
    let files: File[] = [new File([text], 'p.json')];
    let accepted = '';
    vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(function (this: HTMLInputElement) {
      accepted = this.accept;
      Object.defineProperty(this, 'files', { value: files });
      this.dispatchEvent(new Event('change'));
    });
    await openProject();
    expect(accepted).toBe('.json');
    expect(S().preset.id).toBe('macos');

    files = [];
    await expect(openProject()).rejects.toThrow('No file selected');
  });
});
