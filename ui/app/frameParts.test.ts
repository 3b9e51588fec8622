import { describe, expect, it } from 'vitest';
import { defaultBackground, type HydrateInput, type Slide } from '../editor/model';
import { defaultPreset } from '../editor/presets';
import { startupServices } from './frameParts';

const slide = (extra: Partial<Slide>): Slide => ({
  id: 's',
  label: 'Slide 1',
  elements: [],
  screenshot: null,
  background: { ...defaultBackground },
  ...extra,
});
const input = (...slides: Slide[]): HydrateInput => ({
  preset: defaultPreset,
  slides,
  currentSlideIndex: 0,
  projectLocales: ['de'],
  variants: [{ id: 'v', name: 'B' }],
});

describe('what stands in for the parts still to come', () => {
  it.each([
    ['an empty project, languages and variants aside', input(slide({}), slide({})), false],
    [
      'a slide with an element',
      input(slide({}), slide({ elements: [{ id: 'e', type: 'emoji', x: 0, y: 0, emoji: '🔥', fontSize: 52 }] })),
      true,
    ],
    ['a slide with a screenshot', input(slide({ screenshot: { url: 'x', x: 0, y: 0, width: 1, height: 1 } })), true],
  ])('counts %s as content: %s', (_, stored, content) => {
    expect(startupServices.hasContent(stored)).toBe(content);
  });

  it('reads no session back without the desktop shell', async () => {
    expect(await startupServices.readAutosave()).toBeNull();
  });
});
