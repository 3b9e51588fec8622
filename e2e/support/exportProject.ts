// The slides of the projects that the tests of long exports open: a caption
// in the base language and its translations, a phone frame and a screenshot
// in it, on a gradient; a panorama when it is given its slots.
import { presets } from '../../ui/editor/presets';
import { noisePng } from './png';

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
