import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { SaveTemplateButton } from '../../library/SaveTemplateButton';
import { cleanup, press, render } from '../../base/testing/render';
import { iconIn } from '../../base/testing/icons';
import { defaultBackground, type Element, type Slide } from '../model';
import { useEditorStore } from '../store';
import { nextPano, SlidesStrip, thumbnailBackground, withAlpha } from './SlidesStrip';

// A panoramic mark as "icon name, then its text".
const mark = (e: globalThis.Element | null | undefined) => (e ? `${iconIn(e)} ${e.textContent}` : undefined);

const S = () => useEditorStore.getState();

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
});
afterEach(cleanup);

const emoji: Element = { id: 'e', type: 'emoji', x: 0, y: 0, emoji: '🔥', fontSize: 52 };

function strip() {
  const { container } = render(<SlidesStrip saveTemplateButton={<SaveTemplateButton />} />);
  const all = (sel: string) => [...container.querySelectorAll<HTMLElement>(sel)];
  return {
    container,
    thumbs: () => all('.slide-thumb'),
    add: () => container.querySelector<HTMLElement>('.slide-add')!,
    groups: () => all('.slide-actions'),
    pano: () => container.querySelector<HTMLElement>('.slide-pano-btn')!,
    titles: () => all('.slide-actions button').map((b) => b.title),
  };
}

describe('SlidesStrip', () => {
  it('starts with one slide, the add button, the save-as-template and panoramic actions', () => {
    const s = strip();
    expect(s.thumbs().map((t) => [t.className, t.title, t.textContent])).toEqual([
      ['slide-thumb active', 'Slide 1', '1Slide 1'],
    ]);
    expect(s.add().title).toBe('Add slide');
    expect(s.add().querySelector('svg')!.getAttribute('width')).toBe('16');
    expect(s.groups()).toHaveLength(1);
    expect(s.titles()).toEqual(['Save slide as template', 'Panoramic: spans 1 store slot(s). Click to change.']);
    expect(mark(s.pano())).toBe('arrowLeftRight ');
  });

  it('names every icon button for screen readers as its hint does', () => {
    S().addSlide();
    useEditorStore.setState({ pano: 2 });
    const s = strip();
    const buttons = [s.add(), ...s.groups().flatMap((g) => [...g.querySelectorAll('button')])];
    expect(buttons.map((b) => [b.getAttribute('aria-label'), b.title])).toEqual(
      [
        'Add slide',
        'Save slide as template',
        'Panoramic: spans 2 store slot(s). Click to change.',
        'Duplicate current slide',
        'Remove current slide',
      ].map((name) => [name, name]),
    );
  });

  it('adds slides, switches between them and writes the live slide back first', () => {
    const s = strip();
    useEditorStore.setState({ elements: [emoji] });
    press(s.add());
    expect(S().slides.map((x) => x.label)).toEqual(['Slide 1', 'Slide 2']);
    expect(S().currentSlideIndex).toBe(1);
    expect(S().slides[0].elements).toEqual([emoji]);
    expect(s.thumbs().map((t) => t.className)).toEqual(['slide-thumb', 'slide-thumb active']);
    expect(s.thumbs().map((t) => t.querySelector('.slide-num')!.textContent)).toEqual(['1', '2']);
    press(s.thumbs()[0]);
    expect(S().currentSlideIndex).toBe(0);
    expect(S().elements).toEqual([emoji]);
    expect(s.thumbs().map((t) => t.className)).toEqual(['slide-thumb active', 'slide-thumb']);
  });

  it('offers duplicate and remove from two slides on, acting on the current one', () => {
    const s = strip();
    press(s.add());
    expect(s.titles()).toEqual([
      'Save slide as template',
      'Panoramic: spans 1 store slot(s). Click to change.',
      'Duplicate current slide',
      'Remove current slide',
    ]);
    const [duplicate, remove] = s.groups()[1].querySelectorAll<HTMLElement>('button');
    expect(remove.classList.contains('danger')).toBe(true);
    press(s.thumbs()[0]);
    press(duplicate);
    expect(S().slides.map((x) => x.label)).toEqual(['Slide 1', 'Slide 1 (copy)', 'Slide 2']);
    expect(S().currentSlideIndex).toBe(1);
    press(s.groups()[1].querySelectorAll<HTMLElement>('button')[1]);
    expect(S().slides.map((x) => x.label)).toEqual(['Slide 1', 'Slide 2']);
    expect(S().currentSlideIndex).toBe(1);
    press(s.groups()[1].querySelectorAll<HTMLElement>('button')[1]);
    expect(S().slides.map((x) => x.label)).toEqual(['Slide 1']);
    expect(s.groups()).toHaveLength(1);
  });

  it('cycles the panoramic width 1, 2, 3, 1 and shows it on the current thumbnail', () => {
    const s = strip();
    const widths: [number, number, string, string | undefined][] = [];
    for (let i = 0; i < 3; i++) {
      press(s.pano());
      widths.push([S().pano, S().canvasWidth, mark(s.pano())!, mark(s.thumbs()[0].querySelector('.slide-pano'))]);
    }
    const w = S().preset.previewWidth;
    expect(widths).toEqual([
      [2, 2 * w, 'arrowLeftRight 2', 'arrowLeftRight 2'],
      [3, 3 * w, 'arrowLeftRight 3', 'arrowLeftRight 3'],
      [1, w, 'arrowLeftRight ', undefined],
    ]);
  });

  it('sets a slide of 3 slots back to 1 and marks other panoramic slides from their own width', () => {
    const wide: Slide = {
      id: 'w',
      label: 'Wide',
      elements: [],
      screenshot: null,
      background: { ...defaultBackground },
      pano: 3,
    };
    useEditorStore.setState({ slides: [...S().slides, wide] });
    const s = strip();
    const wideMark = s.thumbs()[1].querySelector<HTMLElement>('.slide-pano')!;
    expect([mark(wideMark), wideMark.title]).toEqual(['arrowLeftRight 3', 'Panoramic slide']);
    press(s.thumbs()[1]);
    expect(S().pano).toBe(3);
    expect(s.pano().title).toBe('Panoramic: spans 3 store slot(s). Click to change.');
    press(s.pano());
    expect(S().pano).toBe(1);
    expect(s.thumbs()[1].querySelector('.slide-pano')).toBeNull();
  });

  it('colours thumbnails from their backgrounds, the current one from the live background', () => {
    const other: Slide = {
      id: 'o',
      label: 'Other',
      elements: [],
      screenshot: null,
      background: { type: 'solid', color: '#112233' },
    };
    useEditorStore.setState({ slides: [...S().slides, other], background: { type: 'solid', color: '#445566' } });
    const s = strip();
    expect(s.thumbs().map((t) => t.style.background)).toEqual([
      thumbnailBackground({ type: 'solid', color: '#445566' }, true),
      thumbnailBackground(other.background, false),
    ]);
  });

  it('guards against an empty slide list', () => {
    useEditorStore.setState({ slides: [] });
    const s = strip();
    expect(s.container.querySelector('.slides-strip')!.textContent).toBe('No slides');
    expect(s.thumbs()).toHaveLength(0);
    expect(s.groups()).toHaveLength(0);
    expect(s.add().title).toBe('Add slide');
  });
});

describe('thumbnail colours', () => {
  it.each([
    [{ type: 'gradient', color: '#000000', gradientFrom: '#6366f1' }, false, '#6366f133'],
    [
      { type: 'gradient', color: '#6366f1', gradientFrom: '#6366f1' },
      true,
      'linear-gradient(135deg, #6366f155, rgba(108,108,245,0.18))',
    ],
    [{ type: 'solid', color: '#abcdef' }, false, '#abcdef33'],
    [undefined, false, '#1b1b2533'],
    [{ type: 'solid', color: '' }, false, '#1b1b2533'],
  ] as const)('%j (current %s) gives %s', (bg, active, css) => {
    expect(thumbnailBackground(bg, active)).toBe(css);
  });

  it.each([
    ['#AbCdEf', '33', '#AbCdEf33'],
    ['#abc', '55', '#aabbcc55'],
    ['red', '33', 'color-mix(in srgb, red 20%, transparent)'],
    ['rgb(1, 2, 3)', '55', 'color-mix(in srgb, rgb(1, 2, 3) 33.3%, transparent)'],
  ])('%s with alpha %s is %s', (color, alpha, css) => {
    expect(withAlpha(color, alpha)).toBe(css);
  });
});

it('nextPano cycles through 1 to 3', () => {
  expect([1, 2, 3, 4].map(nextPano)).toEqual([2, 3, 1, 1]);
});
