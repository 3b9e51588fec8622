import type Konva from 'konva';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Variant } from '../../editor/model';
import { presets, type Preset } from '../../editor/presets';
import { useEditorStore } from '../../editor/store';
import { slide } from '../../editor/testing/projectFixtures';
import { slideLayerName } from '../../editor/canvas/captureLayers';
import { setActiveStage } from '../../editor/stageHolder';
import { useExportStatus } from './exportStatus';
import {
  exportAll,
  exportFileName,
  exportFileNames,
  localeFolderName,
  renderAllExports,
  renderExactSize,
  variantFolderName,
  type ExportOutput,
  type ExportPlan,
  type SizeCapture,
} from './exportImages';

// Picture sources the canvas failed to load, as its image nodes report them.
const failedImages = vi.hoisted(() => new Set<string>());
vi.mock('../../editor/nodes/useLoadedImage', () => ({
  holdLoadedImages: () => {},
  releaseLoadedImages: () => {},
  imageLoadsPending: () => false,
  imageLoadFailed: (src: string) => failedImages.has(src),
}));

const S = () => useEditorStore.getState();
const size = (id: string) => presets.find((p) => p.id === id)!;
const variant = (name: string): Variant => ({ id: name, name });

// The plain browser's downloads, by name, each with the view it was drawn in.
const downloads = vi.hoisted((): Array<{ name: string; shown: string }> => []);
vi.mock('../../base/browserFiles', () => ({
  downloadBlob: async (blob: Blob, name: string) => downloads.push({ name, shown: await blob.text() }),
}));
// The page's encoder, and the pixels read back from the drawn image: the view
// the store held when it was drawn, which becomes the file.
vi.mock('./pngEncoder', () => ({
  encoderCount: () => 3,
  encodePng: async (pixels: ImageData) => pixels.data,
  readPixels: (_canvas: HTMLCanvasElement, ranges = [{ x: 0 }]) => {
    const s = useEditorStore.getState();
    const view = `${s.currentSlideIndex + 1} ${s.exportVariant?.name ?? 'A'} ${s.exportLocale ?? '-'}`;
    return ranges.map(({ x }) => ({ data: new TextEncoder().encode(`${view} @${x}`) }));
  },
}));

// The kept canvases the captures draw on, at the sizes asked for.
vi.mock('./drawingSurfaces', () => ({
  drawNode: () => document.createElement('canvas'),
  blankImage: (width: number, height: number) => {
    const canvas = document.createElement('canvas');
    Object.assign(canvas, { width, height });
    return { canvas, drawImage() {} };
  },
  releaseSurfaces: () => {},
}));

// The asset references read, in turn; without the shell each answers itself.
const reads = vi.hoisted((): string[] => []);
vi.mock('../../base/assetRefs', () => ({
  resolveAssetRef: async (reference: string) => {
    reads.push(reference);
    return reference;
  },
}));

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  failedImages.clear();
  reads.length = 0;
  downloads.length = 0;
});

describe('variantFolderName', () => {
  it.each([
    ['B', 'b'],
    ['Spring Sale!', 'spring-sale'],
    ['Ünïcode', 'n-code'],
    ['  ', 'variant'],
    ['', 'variant'],
    ['A', 'a'],
    ['../../etc', 'etc'],
    ['..', 'variant'],
    ['a/b\\c', 'a-b-c'],
    ['C:\\Windows', 'c-windows'],
    ['nul\0x', 'nul-x'],
  ])('names the folder of variant %j %j', (name, folder) => {
    expect(variantFolderName(variant(name), true)).toBe(folder);
  });

  it('names the project "A", and gives no folder at all without variants', () => {
    expect(variantFolderName(null, true)).toBe('A');
    expect(variantFolderName(null, false)).toBeNull();
    expect(variantFolderName(variant('B'), false)).toBeNull();
  });
});

describe('localeFolderName', () => {
  it.each([
    ['pt-BR', 'pt-BR'],
    ['zh-Hans', 'zh-Hans'],
    ['de', 'de'],
    ['../..', 'locale'],
    ['../x', 'x'],
    ['..\\evil', 'evil'],
    ['C:', 'C'],
    ['/etc/passwd', 'etc-passwd'],
  ])('keeps %j below the chosen folder as %j', (code, folder) => {
    expect(localeFolderName(code)).toBe(folder);
  });
});

describe('exportFileName', () => {
  const one = { slideCount: 1, hasVariants: false };
  const two = { slideCount: 2, hasVariants: true };
  it.each<[string, Preset, number, string | null, Variant | null, number | null, typeof one]>([
    ['tavro-iphone-69.png', size('iphone-69'), 0, null, null, null, one],
    ['tavro-macos.png', size('macos'), 0, null, null, null, one],
    [
      'tavro-android-phone-slide-2-pano-3.png',
      size('android-phone'),
      1,
      null,
      null,
      2,
      { slideCount: 3, hasVariants: false },
    ],
    ['de/tavro-iphone-61.png', size('iphone-61'), 0, 'de', null, null, one],
    ['A/tavro-iphone-69-slide-1.png', size('iphone-69'), 0, null, null, null, two],
    ['A/pt-BR/tavro-iphone-69-slide-1.png', size('iphone-69'), 0, 'pt-BR', null, null, two],
    ['b/tavro-iphone-69-slide-1.png', size('iphone-69'), 0, null, variant('B'), null, two],
    [
      'spring-sale/pt-BR/tavro-ipad-pro-13-slide-2.png',
      size('ipad-pro-13'),
      1,
      'pt-BR',
      variant('Spring Sale!'),
      null,
      two,
    ],
    [
      'spring-sale/pt-BR/tavro-ipad-pro-13-slide-2-pano-1.png',
      size('ipad-pro-13'),
      1,
      'pt-BR',
      variant('Spring Sale!'),
      0,
      two,
    ],
    ['etc/x/tavro-iphone-69-slide-1.png', size('iphone-69'), 0, '../x', variant('../../etc'), null, two],
  ])('%s', (expected, s, index, locale, v, slice, layout) => {
    const name = exportFileName(s, index, locale, v, slice, layout);
    expect(name).toBe(expected);
    // Every folder level is a plain name: nothing climbs out or starts at a root.
    for (const part of name.split('/')) expect(part).toMatch(/^[A-Za-z0-9-][A-Za-z0-9.-]*$/);
    expect(name.split('/')).not.toContain('..');
  });
});

describe('renderExactSize', () => {
  // Sizes the web view cannot draw never reach the stage: the stand-in has nothing to draw with.
  const stage = {} as Konva.Stage;
  const custom = (exportWidth: number, exportHeight: number): Preset => ({
    ...presets[0],
    id: 'custom',
    exportWidth,
    exportHeight,
  });

  it.each<[string, Preset, number, string]>([
    [
      'a square past the area',
      custom(16385, 16384),
      1,
      'The image of 16385 × 16384 px cannot be drawn: the web view draws at most 268,435,456 pixels in one image.',
    ],
    [
      'a panorama of a size that draws alone',
      custom(9460, 9460),
      3,
      'The image of 28380 × 9460 px cannot be drawn: the web view draws at most 268,435,456 pixels in one image.',
    ],
  ])('refuses %s, naming its size and why', (_, preset, pano, message) => {
    S().setPreset(preset);
    S().setPano(pano);
    expect(() => renderExactSize(stage, preset, preset)).toThrow(message);
  });
});

// Slide, then variant (the project first), then language (the base first),
// then size, then slot: the two slides, variant B and the language de of
// setUp's plan, in two sizes.
const partOrder = [
  'A/tavro-iphone-69-slide-1.png',
  'A/tavro-iphone-67-slide-1.png',
  'A/de/tavro-iphone-69-slide-1.png',
  'A/de/tavro-iphone-67-slide-1.png',
  'b/tavro-iphone-69-slide-1.png',
  'b/tavro-iphone-67-slide-1.png',
  'b/de/tavro-iphone-69-slide-1.png',
  'b/de/tavro-iphone-67-slide-1.png',
  'A/tavro-iphone-69-slide-2-pano-1.png',
  'A/tavro-iphone-69-slide-2-pano-2.png',
  'A/tavro-iphone-67-slide-2-pano-1.png',
  'A/tavro-iphone-67-slide-2-pano-2.png',
  'A/de/tavro-iphone-69-slide-2-pano-1.png',
  'A/de/tavro-iphone-69-slide-2-pano-2.png',
  'A/de/tavro-iphone-67-slide-2-pano-1.png',
  'A/de/tavro-iphone-67-slide-2-pano-2.png',
  'b/tavro-iphone-69-slide-2-pano-1.png',
  'b/tavro-iphone-69-slide-2-pano-2.png',
  'b/tavro-iphone-67-slide-2-pano-1.png',
  'b/tavro-iphone-67-slide-2-pano-2.png',
  'b/de/tavro-iphone-69-slide-2-pano-1.png',
  'b/de/tavro-iphone-69-slide-2-pano-2.png',
  'b/de/tavro-iphone-67-slide-2-pano-1.png',
  'b/de/tavro-iphone-67-slide-2-pano-2.png',
];

describe('renderAllExports', () => {
  const stage = { find: () => [] } as unknown as Konva.Stage;
  // What the canvas showed when each image was drawn: the capture puts it
  // into the image, since the file is written later.
  type Shown = { slide: number; variant: string | null; locale: string | null; shot: string | null };
  type Seen = Shown & { name: string };

  function setUp() {
    S().hydrate({
      preset: presets[0],
      slides: [slide('one'), slide('two', [], { pano: 2, screenshotLocalized: { de: 'asset://de.png' } })],
      currentSlideIndex: 0,
      projectLocales: ['de'],
      variants: [variant('B')],
    });
    S().setSelectedId('x');
  }

  const plan = (): ExportPlan => ({
    stage,
    base: presets[0],
    sizes: presets.filter((p) => p.platform === 'ios').slice(0, 2),
    slideCount: 2,
    startIndex: S().currentSlideIndex,
    locales: ['de'],
    variants: S().variants,
    inOrder: true,
  });

  // Pixels that carry the view they were drawn in; their "encoding" is those
  // bytes.
  const pixelsOf = (shown: Shown) =>
    ({ data: new TextEncoder().encode(JSON.stringify(shown)) }) as unknown as ImageData;
  const asFile: ExportOutput<Uint8Array>['encode'] = async (_name, pixels) => pixels.data as unknown as Uint8Array;

  async function run(capture: SizeCapture, inOrder = true) {
    const seen: Seen[] = [];
    const write = async (name: string, png: Uint8Array) => {
      seen.push({ name, ...(JSON.parse(new TextDecoder().decode(png)) as Shown) });
    };
    let error: unknown = null;
    const summary = await renderAllExports({ encode: asFile, write }, { ...plan(), inOrder }, capture).catch(
      (e) => void (error = e),
    );
    return { seen, error, summary };
  }

  const oneImagePerSlot: SizeCapture = async (_stage, _size, _base, slots) => {
    expect(S().isCapturing).toBe(true);
    expect(S().selectedId).toBeNull();
    const s = S();
    const shown: Shown = {
      slide: s.currentSlideIndex,
      variant: s.exportVariant?.name ?? null,
      locale: s.exportLocale,
      shot: s.exportScreenshotUrl,
    };
    return Array.from({ length: slots }, () => pixelsOf(shown));
  };

  it.each([true, false])(
    'writes slide, variant, language, size and slot in order, with the canvas showing each (in order %s)',
    async (inOrder) => {
      setUp();
      S().addElement({ id: 'live', type: 'emoji', x: 0, y: 0, emoji: '🔥', fontSize: 52 });
      const { seen, error } = await run(oneImagePerSlot, inOrder);
      expect(error).toBeNull();
      expect(seen.map((s) => s.name)).toEqual(partOrder);
      // Known before the first image is drawn, for the progress and the folders' clearing.
      expect(exportFileNames(plan(), (i) => (i === 1 ? 2 : 1))).toEqual(partOrder);
      // The language's screenshot of slide 2 read once, for the project and the variant.
      expect(reads).toEqual(['asset://de.png']);
    },
  );

  it('shows each image as drawn: its slide, variant, language and screenshot', async () => {
    setUp();
    S().addElement({ id: 'live', type: 'emoji', x: 0, y: 0, emoji: '🔥', fontSize: 52 });
    const { seen } = await run(oneImagePerSlot);
    const at = (name: string) => seen.find((s) => s.name === name)!;
    expect(at('b/de/tavro-iphone-67-slide-1.png')).toMatchObject({ slide: 0, variant: 'B', locale: 'de', shot: null });
    // Without the shell the reference is handed on as it came.
    expect(at('A/de/tavro-iphone-69-slide-2-pano-1.png')).toMatchObject({
      slide: 1,
      variant: null,
      locale: 'de',
      shot: 'asset://de.png',
    });
    expect(at('A/tavro-iphone-69-slide-2-pano-1.png')).toMatchObject({ locale: null, shot: null });
    // Back where it started, the live slide's edit written into the list.
    expect([
      S().currentSlideIndex,
      S().isCapturing,
      S().exportVariant,
      S().exportLocale,
      S().exportScreenshotUrl,
    ]).toEqual([0, false, null, null, null]);
    expect(S().elements.map((e) => e.id)).toEqual(['live']);
    expect(S().slides[0].elements.map((e) => e.id)).toEqual(['live']);
  });

  it('writes the images of a language screenshot that cannot be read without it, and counts them', async () => {
    setUp();
    expect((await run(oneImagePerSlot)).summary).toEqual({ lackingScreenshot: 0 });
    failedImages.add('asset://de.png');
    const { seen, summary } = await run(oneImagePerSlot);
    expect(seen).toHaveLength(24);
    // Slide 2 in German: two sizes of two slots, for the project and variant B.
    expect(summary).toEqual({ lackingScreenshot: 8 });
  });

  it('puts the canvas back where it was when a step fails', async () => {
    setUp();
    S().switchSlide(1);
    const failing: SizeCapture = async (...args) => {
      if (S().exportVariant !== null && S().currentSlideIndex === 0) {
        // Someone picks another preset while the export runs, too.
        S().setPreset(presets[6]);
        throw new Error('pano slice: image decode failed');
      }
      return oneImagePerSlot(...args);
    };
    const { seen, error } = await run(failing);
    expect(String(error)).toContain('pano slice');
    // The project's images of slide 1, in the base language and in German.
    expect(seen.map((s) => s.name)).toEqual(partOrder.slice(0, 4));
    expect({
      slide: S().currentSlideIndex,
      pano: S().pano,
      capturing: S().isCapturing,
      variant: S().exportVariant,
      view: [S().exportLocale, S().exportScreenshotUrl],
      preset: S().preset.id,
    }).toEqual({ slide: 1, pano: 2, capturing: false, variant: null, view: [null, null], preset: 'iphone-69' });
  });

  it('tells a failure only once every write already handed to the shell has ended', async () => {
    setUp();
    // As on the desktop: each encode is the shell's write of the file, and
    // a few run at once.
    const handed: Array<{ resolve: () => void; reject: (error: Error) => void }> = [];
    const encode = () =>
      new Promise<void>((resolve, reject) => {
        handed.push({ resolve, reject });
      });
    let told = false;
    const running = renderAllExports(
      { encode, write: async () => undefined },
      { ...plan(), inOrder: false },
      oneImagePerSlot,
    ).catch(() => (told = true));
    await vi.waitFor(() => expect(handed.length).toBeGreaterThan(1));
    handed[0].reject(new Error('failed to write file at path: /x: No space left on device'));
    const pause = () => new Promise((resolve) => setTimeout(resolve, 50));
    await pause();
    const inFlight = handed.slice(1);
    for (const write of inFlight.slice(0, -1)) write.resolve();
    await pause();
    expect(told).toBe(false);
    inFlight.at(-1)!.reject(new Error('failed to write file at path: /y: No space left on device'));
    await running;
    expect(told).toBe(true);
    // Nothing more was handed over once the first write failed.
    expect(handed).toHaveLength(inFlight.length + 1);
  });

  it.each([
    ['encode', 'PNG encoding failed: out of memory'],
    ['write', 'failed to write file at path: /x: No space left on device'],
  ])('stops at the first failed %s, writes nothing after it and puts the canvas back', async (step, text) => {
    setUp();
    let drawn = 0;
    const capture: SizeCapture = async (...args) => {
      const images = await oneImagePerSlot(...args);
      drawn += 1;
      return step === 'encode' && drawn === 3 ? [{ data: null } as unknown as ImageData] : images;
    };
    const encode = async (_name: string, pixels: ImageData) => {
      if (pixels.data === null) throw new Error(text);
      return pixels.data;
    };
    const written: string[] = [];
    const write = async (name: string) => {
      if (step === 'write' && written.length === 2) throw new Error(text);
      written.push(name);
    };
    const error = await renderAllExports({ encode, write }, { ...plan(), inOrder: false }, capture).catch(
      (e: Error) => e,
    );
    expect(String(error)).toContain(text);
    expect(written).toEqual(['A/tavro-iphone-69-slide-1.png', 'A/tavro-iphone-67-slide-1.png']);
    // Drawing stopped too, long before the last image.
    expect(drawn).toBeLessThan(6);
    expect([S().currentSlideIndex, S().isCapturing, S().exportVariant, S().exportLocale]).toEqual([
      0,
      false,
      null,
      null,
    ]);
  });
});

describe('exportAll in a plain browser', () => {
  // A stage with its slide layer.
  const stage = {
    find: () => [],
    findOne: (selector: string) => (selector === `.${slideLayerName}` ? {} : undefined),
  } as unknown as Konva.Stage;

  beforeEach(() => {
    // Every face is there already.
    const fonts = { ready: Promise.resolve(), addEventListener() {}, forEach() {} };
    Object.defineProperty(document, 'fonts', { value: fonts, configurable: true });
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({
      drawImage() {},
    } as unknown as CanvasRenderingContext2D);
    // The downloads are spaced out in time; the test does not wait it out.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    setActiveStage(stage);
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    setActiveStage(null);
    Object.defineProperty(document, 'fonts', { value: undefined, configurable: true });
  });

  it('downloads slide, variant, language and slot in order, each showing its view, and counts them', async () => {
    const macos = presets.find((p) => p.id === 'macos')!;
    S().hydrate({
      preset: macos,
      slides: [slide('one'), slide('two', [], { pano: 2 })],
      currentSlideIndex: 1,
      projectLocales: ['de'],
      variants: [variant('B')],
    });
    const counted: number[] = [];
    const stop = useExportStatus.subscribe((s) => s.progress && counted.push(s.progress.done));
    let finished = false;
    const running = exportAll().then(() => (finished = true));
    while (!finished) await vi.advanceTimersByTimeAsync(200);
    await running;
    stop();
    const slot = 2880;
    expect(downloads).toEqual([
      { name: 'A-tavro-macos-slide-1.png', shown: '1 A - @0' },
      { name: 'A-de-tavro-macos-slide-1.png', shown: '1 A de @0' },
      { name: 'b-tavro-macos-slide-1.png', shown: '1 B - @0' },
      { name: 'b-de-tavro-macos-slide-1.png', shown: '1 B de @0' },
      { name: 'A-tavro-macos-slide-2-pano-1.png', shown: '2 A - @0' },
      { name: 'A-tavro-macos-slide-2-pano-2.png', shown: `2 A - @${slot}` },
      { name: 'A-de-tavro-macos-slide-2-pano-1.png', shown: '2 A de @0' },
      { name: 'A-de-tavro-macos-slide-2-pano-2.png', shown: `2 A de @${slot}` },
      { name: 'b-tavro-macos-slide-2-pano-1.png', shown: '2 B - @0' },
      { name: 'b-tavro-macos-slide-2-pano-2.png', shown: `2 B - @${slot}` },
      { name: 'b-de-tavro-macos-slide-2-pano-1.png', shown: '2 B de @0' },
      { name: 'b-de-tavro-macos-slide-2-pano-2.png', shown: `2 B de @${slot}` },
    ]);
    expect([...new Set(counted)]).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
    expect(useExportStatus.getState()).toMatchObject({ exportAllBusy: false, progress: null, error: null });
    expect(S().currentSlideIndex).toBe(1);
  });
});
