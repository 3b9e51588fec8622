// The slides of the projects that the tests of long exports open: a caption
// in the base language and its translations, a phone frame and a screenshot
// in it, on a gradient; a panorama when it is given its slots.
import { presets, type Platform } from '../../ui/editor/presets';
import { noisePng, speckledPng } from './png';
import type { Session } from './webdriver';

export const dataUrl = (png: Buffer) => `data:image/png;base64,${png.toString('base64')}`;

export interface SlideContent {
  // The caption in each project language.
  localized: Record<string, string>;
  screenshot: string;
  // Each project language's own screenshot.
  screenshotLocalized?: Record<string, string>;
  pano?: number;
}

export const captionedSlide = (i: number, { localized, screenshot, screenshotLocalized, pano }: SlideContent) => ({
  id: `s${i}`,
  label: `Slide ${i + 1}`,
  ...(pano ? { pano } : {}),
  elements: [
    {
      id: `t${i}`,
      type: 'text',
      x: 30,
      y: 50,
      text: `Everything in one place ${i + 1}`,
      fontSize: 28,
      fontFamily: 'Inter',
      fill: '#ffffff',
      fontStyle: 'bold',
      localized,
    },
    { id: `f${i}`, type: 'frame', device: 'pixel-9-pro', x: 44, y: 160, width: 280, height: 604 },
  ],
  screenshot: { url: screenshot, x: 56, y: 172, width: 256, height: 571 },
  ...(screenshotLocalized ? { screenshotLocalized } : {}),
  background: {
    type: 'gradient',
    color: '#6366f1',
    gradientFrom: '#6366f1',
    gradientTo: '#8b5cf6',
    gradientAngle: 135,
  },
});

const shot = dataUrl(noisePng(120, 260));
const slide = (i: number, pano?: number) =>
  captionedSlide(i, { localized: { de: `Alles an einem Ort ${i + 1}` }, screenshot: shot, pano });

// A project whose Export All writes 40 images: a panorama and two single
// slides, the project and a variant, the base language and one more, on the
// platform of two sizes.
export const exportProject = {
  version: 4,
  preset: presets.find((p) => p.id === 'android-phone'),
  currentSlideIndex: 0,
  projectLocales: ['de'],
  variants: [{ id: 'b', name: 'B', background: { type: 'solid', color: '#0f172a' } }],
  slides: [slide(0, 3), slide(1), slide(2)],
};
export const exportImageCount = 2 * 2 * 2 * (3 + 1 + 1);

// A store listing as the user who found the web process's death had it: six
// slides (the first a panorama of three slots), five languages each with its
// own screenshot per slide, and two variants, designed on the size `presetId`
// names. Every slide and language has its own pixels, at a phone
// screenshot's size. The automatic save stores a slide's own screenshot as
// an asset but keeps the languages' ones in the session as they came, and a
// session holds at most 256 MiB: thirty of noise (10 MB each as data) would
// leave nothing to restore, so theirs are speckled, as large in pixels and
// smaller to store.
const listingLocales = ['de', 'fr', 'es', 'ja', 'pt-BR'];
const listingCaptions: Record<string, string> = {
  de: 'Alles an einem Ort',
  fr: 'Tout au même endroit',
  es: 'Todo en un solo lugar',
  ja: 'すべてを一か所に',
  'pt-BR': 'Tudo em um só lugar',
};
const [shotWidth, shotHeight] = [1080, 2400];
const listingSlide = (i: number, pano?: number) =>
  captionedSlide(i, {
    localized: Object.fromEntries(listingLocales.map((l) => [l, `${listingCaptions[l]} ${i + 1}`])),
    screenshot: dataUrl(noisePng(shotWidth, shotHeight)),
    screenshotLocalized: Object.fromEntries(
      listingLocales.map((l) => [l, dataUrl(speckledPng(shotWidth, shotHeight))]),
    ),
    pano,
  });

export function storeListing(presetId: string) {
  const slides = [listingSlide(0, 3), ...[1, 2, 3, 4, 5].map((i) => listingSlide(i))];
  const variants = [
    { id: 'b', name: 'B', background: { type: 'solid', color: '#0f172a' } },
    { id: 'c', name: 'C', background: { type: 'solid', color: '#7c2d12' } },
  ];
  const project = {
    version: 4,
    preset: presets.find((p) => p.id === presetId),
    currentSlideIndex: 0,
    projectLocales: listingLocales,
    variants,
    slides,
  };
  // What Export All writes on a platform, counted as it names its files:
  // every slot of every slide, for the project and each variant, the base
  // language and each project language, at every size of the platform.
  const slots = slides.reduce((sum, s) => sum + (s.pano ?? 1), 0);
  const filesOn = (platform: Platform) =>
    slots * (1 + variants.length) * (1 + listingLocales.length) * presets.filter((p) => p.platform === platform).length;
  return { project, filesOn };
}

// Export All clicked in the window and waited for from here in short calls
// (one long call would outlast the HTTP client's wait for an answer), once a
// second: the driver's scripts add to the web process, and polls ten times
// a second grew its address space by some 230 MB over 23 runs of 40 images,
// still climbing, where polls every few seconds left it flat from the sixth
// run; answers the export's error as the window shows it, or null.
export async function runExportAll(session: Session, timeoutMs = 3_600_000): Promise<string | null> {
  await session.execute(
    `const button = document.querySelector('[data-action="export-all"]');
     window.__exportRun = { busy: false, done: false, error: null };
     const look = () => {
       window.__exportRun.busy = window.__exportRun.busy || button.disabled;
       if (window.__exportRun.busy && !button.disabled) {
         window.__exportRun.done = true;
         window.__exportRun.error = document.querySelector('.export-error')?.textContent ?? null;
       } else setTimeout(look, 20);
     };
     button.click();
     look();`,
  );
  await session.waitFor('window.__exportRun.done', timeoutMs, 1000);
  return session.execute<string | null>('return window.__exportRun.error;');
}
