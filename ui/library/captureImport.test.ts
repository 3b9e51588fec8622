import { answer, callsOf, resetBridge } from './testing/desktopBridge';
import { beforeEach, describe, expect, it } from 'vitest';
import { presets } from '../editor/presets';
import { useEditorStore } from '../editor/store';
import {
  capturesForFrame,
  frameForDeviceName,
  groupCaptures,
  importBackground,
  importCaptureGroups,
  layoutCapture,
  parseCapturePath,
  sortCaptureLocales,
  withFrame,
} from './captureImport';

const S = () => useEditorStore.getState();

// A snapshot run over two devices: en-US holds both, de-DE and fr-FR only the
// iPhone, ja only the iPad; the iPhone has the most files.
const iPad = (lang: string) => `${lang}/iPad Pro 13-inch (M4)-01Home.png`;
const iPhone = (lang: string) => `${lang}/iPhone 17 Pro Max-01Home.png`;
const twoDevices = [iPhone('de-DE'), iPad('en-US'), iPhone('en-US'), iPhone('fr-FR'), iPad('ja')];

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  resetBridge();
});

describe('parseCapturePath', () => {
  it.each([
    ['en-US/iPhone 15 Pro Max-01Home.png', 'en-US', 'iPhone 15 Pro Max', 1, 'Home', 'iphone-17-pro-max'],
    ['de-DE/Pixel 8-2.png', 'de-DE', 'Pixel 8', 2, '2', 'pixel-9'],
    ['zh-Hans/iPad Pro (12.9-inch)-02Settings.jpeg', 'zh-Hans', 'iPad Pro (12.9-inch)', 2, 'Settings', 'ipad-pro'],
    ['Pixel 7-01-home.png', null, 'Pixel 7', 1, '-home', 'pixel-9'],
    ['screens/Galaxy S24 Ultra-3 Login.jpg', null, 'Galaxy S24 Ultra', 3, 'Login', 'galaxy-s25-ultra'],
    ['EN-us/home.PNG', null, null, Infinity, 'home', null],
  ])('%s', (path, locale, device, order, screen, frame) => {
    const info = parseCapturePath(path);
    expect(info).toEqual({ rel: path, locale, device, order, screen });
    expect(frameForDeviceName(info.device)).toBe(frame);
  });

  it.each([
    ['only the first folder names a language', 'shots/en-US/a-1.png', null],
    ['a file in the chosen folder itself has none', 'en-US.png', null],
    ['a region of four letters', 'sr-Latn/a-1.png', 'sr-Latn'],
    ['a region of five letters is no language', 'xx-ABCDE/a-1.png', null],
  ])('%s', (_, path, locale) => {
    expect(parseCapturePath(path).locale).toBe(locale);
  });

  it('keeps leading zeros out of the order and an empty device as none', () => {
    expect(parseCapturePath('-007Intro.jpg')).toMatchObject({ device: null, order: 7, screen: 'Intro' });
  });
});

describe('frameForDeviceName', () => {
  it.each([
    ['iPhone 16 Plus', 'iphone-17-pro-max'],
    ['iPhone 16 Pro', 'iphone-17-pro'],
    ['iPhone Air', 'iphone-17-air'],
    ['  iphone se  ', 'iphone-17'],
    ['Samsung Galaxy S24 Ultra', 'galaxy-s25-ultra'],
    ['Galaxy Tab S9', 'galaxy-s25'],
    ['Google Pixel 9 Pro XL', 'pixel-9-pro'],
    ['Nexus 5X', 'pixel-9'],
    ['Android Emulator', 'pixel-9'],
    ['my MacBook Pro 14', 'macbook-pro-16'],
    ['MacBook Air 13', 'macbook-air-15'],
    ['Mac Studio', 'browser-desktop'],
    ['Desktop Chrome', 'browser-desktop'],
    ['Surface Duo', null],
    ['', null],
    [null, null],
  ])('%s gives %s', (name, frame) => {
    expect(frameForDeviceName(name)).toBe(frame);
  });
});

describe('groupCaptures', () => {
  it('makes one group per screen, lets the most files decide the frame and keeps that device in each language', () => {
    const groups = groupCaptures([
      'de-DE/iPhone 15 Pro-01Home.png',
      'en-US/Pixel 8-01Home.png',
      'en-US/iPhone 15 Pro-01Home.png',
      'en-US/iPhone 15 Pro-01home.png',
    ]);
    expect(groups).toEqual([
      {
        key: '1::home',
        order: 1,
        screen: 'Home',
        device: 'iPhone 15 Pro',
        frame: 'iphone-17-pro',
        perLocale: { 'de-DE': 'de-DE/iPhone 15 Pro-01Home.png', 'en-US': 'en-US/iPhone 15 Pro-01Home.png' },
        files: {
          'de-DE': ['de-DE/iPhone 15 Pro-01Home.png'],
          'en-US': ['en-US/Pixel 8-01Home.png', 'en-US/iPhone 15 Pro-01Home.png', 'en-US/iPhone 15 Pro-01home.png'],
        },
      },
    ]);
  });

  // A snapshot run over two devices: the iPad sorts first in en-US.
  it.each([
    {
      what: 'each language keeps the winning device even where another sorts first',
      paths: [
        'de-DE/iPhone 17 Pro Max-01Home.png',
        'en-US/iPad Pro 13-inch (M4)-01Home.png',
        'en-US/iPhone 17 Pro Max-01Home.png',
        'ja/iPhone 17 Pro Max-01Home.png',
      ],
      device: 'iPhone 17 Pro Max',
      perLocale: {
        'de-DE': 'de-DE/iPhone 17 Pro Max-01Home.png',
        'en-US': 'en-US/iPhone 17 Pro Max-01Home.png',
        ja: 'ja/iPhone 17 Pro Max-01Home.png',
      },
    },
    {
      what: 'a language with only other devices gets none, one naming no device keeps that file',
      paths: [
        'de-DE/iPhone 17-2 List.png',
        'en-US/iPhone 17-2 List.png',
        'fr-FR/iPad Air-2 List.png',
        'fr-FR/Pixel 9-2 List.png',
        'it/-2 List.png',
      ],
      device: 'iPhone 17',
      perLocale: {
        'de-DE': 'de-DE/iPhone 17-2 List.png',
        'en-US': 'en-US/iPhone 17-2 List.png',
        it: 'it/-2 List.png',
      },
    },
    {
      what: 'without device names the first path of each language stays',
      paths: ['en-US/-1 Home.png', 'en-US/-01 Home.png', 'fr-FR/-1 Home.png'],
      device: null,
      perLocale: { 'en-US': 'en-US/-1 Home.png', 'fr-FR': 'fr-FR/-1 Home.png' },
    },
  ])('$what', ({ paths, device, perLocale }) => {
    const [group, ...rest] = groupCaptures(paths);
    expect(rest).toEqual([]);
    expect(group.device).toBe(device);
    expect(group.perLocale).toEqual(perLocale);
  });

  it('gives a tie to the name voted for first', () => {
    const [group] = groupCaptures([
      'a/Pixel 8-1 x.png',
      'b/iPhone 15-1 x.png',
      'c/iPhone 15-1 x.png',
      'd/Pixel 8-1 x.png',
    ]);
    expect(group.device).toBe('Pixel 8');
    expect(group.perLocale).toEqual({ '': 'a/Pixel 8-1 x.png' });
  });

  it('leaves a group without device names unframed', () => {
    expect(groupCaptures(['home.png'])[0]).toMatchObject({ device: null, frame: null, order: Infinity });
  });

  it('orders by number, then by screen, with unnumbered screens last', () => {
    const groups = groupCaptures(['z.png', 'a.png', 'P-10 Ten.png', 'P-2 Beta.png', 'P-2 alpha.png', 'P-03 Three.png']);
    expect(groups.map((g) => [g.order, g.screen])).toEqual([
      [2, 'alpha'],
      [2, 'Beta'],
      [3, 'Three'],
      [10, 'Ten'],
      [Infinity, 'a'],
      [Infinity, 'z'],
    ]);
    expect(groups.map((g) => g.key)).toContain('Infinity::a');
  });
});

describe('capturesForFrame', () => {
  const group = (paths: string[]) => groupCaptures(paths)[0];

  it.each([
    {
      what: 'the voted iPhone gives no language the iPad capture, and ja none',
      paths: twoDevices,
      frame: 'iphone-17-pro-max',
      perLocale: { 'de-DE': iPhone('de-DE'), 'en-US': iPhone('en-US'), 'fr-FR': iPhone('fr-FR') },
    },
    {
      what: 'the iPad chosen instead gives the iPad captures only',
      paths: twoDevices,
      frame: 'ipad-pro',
      perLocale: { 'en-US': iPad('en-US'), ja: iPad('ja') },
    },
    {
      what: 'no frame keeps the voted device, else the first file',
      paths: twoDevices,
      frame: null,
      perLocale: { 'de-DE': iPhone('de-DE'), 'en-US': iPhone('en-US'), 'fr-FR': iPhone('fr-FR'), ja: iPad('ja') },
    },
    {
      what: 'a frame no file is of does as no frame',
      paths: twoDevices,
      frame: 'pixel-9',
      perLocale: { 'de-DE': iPhone('de-DE'), 'en-US': iPhone('en-US'), 'fr-FR': iPhone('fr-FR'), ja: iPad('ja') },
    },
    {
      what: 'files naming no device keep the first of each language in any frame',
      paths: ['en-US/-1 Home.png', 'en-US/-01 Home.png', 'fr-FR/-1 Home.png'],
      frame: 'iphone-17',
      perLocale: { 'en-US': 'en-US/-1 Home.png', 'fr-FR': 'fr-FR/-1 Home.png' },
    },
    {
      what: 'of two devices the frame is for, the one with more files comes first',
      paths: [
        'de-DE/iPad Pro-1 A.png',
        'en-US/iPad Air-1 A.png',
        'en-US/iPad Pro-1 A.png',
        'fr-FR/iPad Air-1 A.png',
        'it/iPad Pro-1 A.png',
        'ja/iPhone 17-1 A.png',
      ],
      frame: 'ipad-pro',
      perLocale: {
        'de-DE': 'de-DE/iPad Pro-1 A.png',
        'en-US': 'en-US/iPad Pro-1 A.png',
        'fr-FR': 'fr-FR/iPad Air-1 A.png',
        it: 'it/iPad Pro-1 A.png',
      },
    },
  ])('$what', ({ paths, frame, perLocale }) => {
    expect(capturesForFrame(group(paths), frame)).toEqual(perLocale);
    // The review shows what Create will give each language.
    expect(withFrame(group(paths), frame)).toEqual({ ...group(paths), frame, perLocale });
  });

  it('is what the voted frame gives when scanned', () => {
    const scanned = group(twoDevices);
    expect(scanned.frame).toBe('iphone-17-pro-max');
    expect(scanned.perLocale).toEqual(capturesForFrame(scanned, 'iphone-17-pro-max'));
  });
});

describe('sortCaptureLocales', () => {
  it('puts English first, then the other languages, then files outside any language folder', () => {
    const groups = groupCaptures(['fr-FR/a-1.png', 'x-1.png', 'en-US/a-1.png', 'de-DE/b-2.png', 'en-GB/b-2.png']);
    expect(sortCaptureLocales(groups)).toEqual(['en-GB', 'en-US', 'de-DE', 'fr-FR', '']);
  });

  it('has no languages without groups', () => {
    expect(sortCaptureLocales([])).toEqual([]);
  });
});

describe('layoutCapture', () => {
  it('stretches the capture over the canvas without a frame, whatever its aspect', () => {
    expect(layoutCapture(null, 'u', 368, 800)).toEqual({
      elements: [],
      screenshot: { url: 'u', x: 0, y: 0, width: 368, height: 800 },
    });
    expect(layoutCapture('no-such-frame', 'u', 800, 500).screenshot).toEqual({
      url: 'u',
      x: 0,
      y: 0,
      width: 800,
      height: 500,
    });
  });

  it.each([
    // 0.8 × 368 = 294.4; 294 × 900 / 428 = 618.2; screen offset 13 × 294 / 428 = 8.9
    ['iphone-17-pro', 368, 800, { x: 37, y: 280, width: 294, height: 618 }, { x: 46, y: 289, width: 276, height: 600 }],
    // The laptop on the Mac canvas: 640 wide, screen at (70, 28) × 640 / 920
    [
      'macbook-pro-16',
      800,
      500,
      { x: 80, y: 175, width: 640, height: 410 },
      { x: 129, y: 194, width: 543, height: 351 },
    ],
    // A narrow canvas keeps 12 units each side: 0.8 × 100 = 80 > 100 − 24
    ['pixel-9', 100, 200, { x: 12, y: 70, width: 76, height: 164 }, { x: 14, y: 72, width: 71, height: 160 }],
  ])('places %s on %i × %i', (frame, W, H, box, screen) => {
    const { elements, screenshot } = layoutCapture(frame, 'u', W, H);
    expect(elements).toHaveLength(1);
    expect(elements[0]).toMatchObject({ type: 'frame', device: frame, ...box });
    expect(elements[0].id).toMatch(/^[0-9a-f-]{36}$/);
    expect(screenshot).toEqual({ url: 'u', ...screen });
  });
});

describe('importCaptureGroups', () => {
  const paths = [
    'de-DE/iPhone 15 Pro Max-01Home.png',
    'de-DE/iPhone 15 Pro Max-02Search.png',
    'en-US/iPhone 15 Pro Max-01Home.png',
    'en-US/iPhone 15 Pro Max-02Search.png',
    'en-US/iPhone 15 Pro Max-03Profile.png',
  ];
  const ref = (rel: string) => `asset://${rel.length.toString(16).padStart(16, '0')}.png`;

  beforeEach(() => {
    answer('read_asset', (a) => `data:image/png;base64,${btoa(String(a!.reference))}`);
  });

  it('copies every capture, then appends one slide per screen with its localized screenshots', async () => {
    answer('import_capture_files', (a) => (a!.rels as string[]).map((rel) => ({ rel, reference: `asset://${rel}` })));
    const groups = groupCaptures(paths);
    const made = await importCaptureGroups('/captures', groups, 'en-US');

    expect(made).toBe(3);
    expect(callsOf('import_capture_files')).toEqual([
      { dir: '/captures', rels: [paths[0], paths[2], paths[1], paths[3], paths[4]] },
    ]);
    expect(S().slides.map((s) => s.label)).toEqual(['Slide 1', 'Home', 'Search', 'Profile']);
    expect(S().currentSlideIndex).toBe(1);
    const home = S().slides[1];
    expect(home.background).toEqual(importBackground);
    expect(home.background).not.toBe(importBackground);
    expect(home.elements).toEqual([expect.objectContaining({ type: 'frame', device: 'iphone-17-pro-max' })]);
    expect(home.screenshot!.url).toBe(`data:image/png;base64,${btoa(`asset://${paths[2]}`)}`);
    expect(home.screenshotLocalized).toEqual({ 'de-DE': `asset://${paths[0]}`, 'en-US': `asset://${paths[2]}` });
    expect(S().slides[3].screenshotLocalized).toEqual({ 'en-US': `asset://${paths[4]}` });
  });

  // The frame at the time of Create decides, whoever set it.
  it.each([
    {
      frame: 'iphone-17-pro-max',
      base: 'en-US',
      own: iPhone('en-US'),
      localized: ['de-DE', 'en-US', 'fr-FR'].map(iPhone),
    },
    { frame: 'ipad-pro', base: 'en-US', own: iPad('en-US'), localized: ['en-US', 'ja'].map(iPad) },
    { frame: 'ipad-pro', base: 'de-DE', own: iPad('en-US'), localized: ['en-US', 'ja'].map(iPad) },
    {
      frame: 'iphone-17-pro-max',
      base: 'ja',
      own: iPhone('de-DE'),
      localized: ['de-DE', 'en-US', 'fr-FR'].map(iPhone),
    },
    {
      frame: null,
      base: 'ja',
      own: iPad('ja'),
      localized: [iPhone('de-DE'), iPhone('en-US'), iPhone('fr-FR'), iPad('ja')],
    },
  ])(
    'copies and shows the $frame captures of a two-device run with $base as base',
    async ({ frame, base, own, localized }) => {
      answer('import_capture_files', (a) => (a!.rels as string[]).map((rel) => ({ rel, reference: `asset://${rel}` })));
      const [group] = groupCaptures(twoDevices);
      await importCaptureGroups('/c', [{ ...group, frame }], base);

      expect(callsOf('import_capture_files')).toEqual([{ dir: '/c', rels: localized }]);
      const slide = S().slides[1];
      expect(slide.elements.map((e) => e.type === 'frame' && e.device)).toEqual(frame === null ? [] : [frame]);
      expect(slide.screenshot!.url).toBe(`data:image/png;base64,${btoa(`asset://${own}`)}`);
      expect(slide.screenshotLocalized).toEqual(
        Object.fromEntries(localized.map((rel) => [rel.split('/')[0], `asset://${rel}`])),
      );
    },
  );

  it('takes the first language of a group that lacks the base language', async () => {
    answer('import_capture_files', (a) => (a!.rels as string[]).map((rel) => ({ rel, reference: ref(rel) })));
    await importCaptureGroups('/c', groupCaptures(['de-DE/Home.png', 'fr-FR/Home.png']), 'en-US');
    expect(S().slides[1].screenshot!.url).toBe(`data:image/png;base64,${btoa(ref('de-DE/Home.png'))}`);
  });

  it('skips groups whose files were not copied', async () => {
    // The native side copies at most 500 files: here it answers for the first only.
    answer('import_capture_files', (a) => [
      { rel: (a!.rels as string[])[0], reference: 'asset://0000000000000001.png' },
    ]);
    await importCaptureGroups('/c', groupCaptures(['Pixel-4 .png', 'Pixel-5 .png']), '');
    expect(S().slides.map((s) => s.label)).toEqual(['Slide 1', '4']);
    expect(S().slides[1].screenshotLocalized).toBeUndefined();
  });

  it('lays the captures out on the current canvas', async () => {
    S().setPreset(presets.find((p) => p.id === 'macos')!);
    answer('import_capture_files', (a) => (a!.rels as string[]).map((rel) => ({ rel, reference: ref(rel) })));
    await importCaptureGroups('/c', groupCaptures(['MacBook Pro-1 Desk.png']), '');
    expect(S().slides[1].elements[0]).toMatchObject({ x: 80, y: 175, width: 640, height: 410 });
  });

  it('makes no slide when the copy fails, and passes its text on', async () => {
    answer('import_capture_files', () => {
      throw '../x.png: outside import folder';
    });
    await expect(importCaptureGroups('/c', groupCaptures(paths), 'en-US')).rejects.toBe(
      '../x.png: outside import folder',
    );
    expect(S().slides).toHaveLength(1);
  });

  it('keeps a reference it cannot read as the screenshot', async () => {
    answer('import_capture_files', (a) => (a!.rels as string[]).map((rel) => ({ rel, reference: ref(rel) })));
    answer('read_asset', () => {
      throw 'read asset x: gone';
    });
    await importCaptureGroups('/c', groupCaptures(['a-1 A.png']), '');
    expect(S().slides[1].screenshot!.url).toBe(ref('a-1 A.png'));
  });
});
