import { act, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fire, press, render, typeInto } from '../../base/testing/render';
import { iconIn } from '../../base/testing/icons';
import type { ArrowElement, Background, CalloutElement, Element, FrameElement, TextElement } from '../model';
import { useEditorStore } from '../store';
import { useSettingsStore } from '../../base/i18n/settingsStore';
import { BackgroundPanel, withStyle } from './BackgroundPanel';
import { ArrowPanel, CalloutPanel, FrameImagePanel, ScreenshotTiltPanel } from './ElementPanels';
import { TextPanel, TranslationsPanel, withTranslation } from './TextPanel';
import { TiltControl } from './TiltControl';
import { fontFamilies } from '../nodes/textLayout';
import { callout } from '../testing/projectFixtures';

// The canvas library measures text only where there is a 2D canvas (the
// browser); here the factor is given.
const fit = vi.hoisted(() => ({ scale: 1, calls: [] as unknown[][] }));
vi.mock('./textTools', async (original) => ({
  ...(await original<typeof import('./textTools')>()),
  fitScale: (...args: unknown[]) => {
    fit.calls.push(args);
    return fit.scale;
  },
}));

const S = () => useEditorStore.getState();
const el = (id: string) => S().elements.find((e) => e.id === id)!;

const caption: TextElement = {
  id: 't',
  type: 'text',
  x: 100,
  y: 20,
  text: 'Hello',
  fontSize: 28,
  fontFamily: 'Inter',
  fill: '#ffffff',
  fontStyle: 'bold',
};

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  useSettingsStore.setState({ locale: 'en' });
  fit.scale = 1;
  fit.calls = [];
});
afterEach(cleanup);

// Shows a panel for the element as the store holds it now, as the inspector does.
function Live({ id, panel }: { id: string; panel: (e: Element) => ReactNode }) {
  const element = useEditorStore((s) => s.elements.find((e) => e.id === id));
  return element ? panel(element) : null;
}

function mount(element: Element, panel: (e: Element) => ReactNode) {
  useEditorStore.setState({ elements: [element] });
  const r = render(<Live id={element.id} panel={panel} />);
  const q = <T extends HTMLElement = HTMLElement>(sel: string) => r.container.querySelector(sel) as T;
  return { ...r, q, all: (sel: string) => [...r.container.querySelectorAll<HTMLElement>(sel)] };
}

describe('TextPanel', () => {
  const text = () => mount(caption, (e) => <TextPanel el={e as TextElement} />);

  it('offers every font, each drawn in its own family, and writes the choice', () => {
    const { q, all } = text();
    const options = all('select option');
    expect(options.map((o) => o.textContent)).toEqual([
      'Inter',
      'Roboto',
      'Montserrat',
      'Poppins',
      'Space Grotesk',
      'Playfair Display',
      'Georgia',
      'Impact',
      'Arial',
      'Courier New',
    ]);
    expect(options.map((o) => o.style.fontFamily.replace(/"/g, ''))).toEqual(options.map((o) => o.textContent));
    typeInto(q<HTMLSelectElement>('select'), 'Poppins');
    expect(el('t')).toMatchObject({ fontFamily: 'Poppins' });
  });

  it('shows a family from outside the list as the first choice, as drawn', () => {
    const { q, all } = mount({ ...caption, fontFamily: 'Lobster' }, (e) => <TextPanel el={e as TextElement} />);
    expect(q<HTMLSelectElement>('select').value).toBe('Lobster');
    const options = all('select option').map((o) => o.textContent);
    expect(options[0]).toBe('Lobster');
    expect(options.slice(1)).toEqual([...fontFamilies]);
    typeInto(q<HTMLSelectElement>('select'), 'Arial');
    expect(el('t')).toMatchObject({ fontFamily: 'Arial' });
    expect(all('select option')).toHaveLength(10);
  });

  // A size outside the limits is on its way to one within them, or a slip:
  // the record never holds it, so nothing the field makes changes on reload.
  it('writes a typed size within 8 to 300 at once, and one outside them only when the field is left, brought into them', () => {
    const { q } = text();
    const size = q<HTMLInputElement>('input.prop-number');
    expect([size.min, size.max, size.value]).toEqual(['8', '300', '28']);
    const steps: Array<[typed: string | 'leave', stored: number, shown: string]> = [
      ['1', 28, '1'],
      ['14', 14, '14'],
      ['500', 14, '500'],
      ['leave', 300, '300'],
      ['', 300, ''],
      ['leave', 8, '8'],
      ['3', 8, '3'],
      ['42', 42, '42'],
      ['leave', 42, '42'],
    ];
    for (const [typed, stored, shown] of steps) {
      if (typed === 'leave') fire(size, 'focusout');
      else typeInto(size, typed);
      expect([typed, (el('t') as TextElement).fontSize, size.value]).toEqual([typed, stored, shown]);
    }
    // Nor does any undo step.
    expect(S()._past.map((p) => (p.elements[0] as TextElement).fontSize)).toEqual([28, 14, 300, 8]);
  });

  it('shows a size above its limits that a resize made, and keeps it when the field is only visited', () => {
    const { q } = text();
    act(() => S().updateElement('t', { fontSize: 900 }));
    const size = q<HTMLInputElement>('input.prop-number');
    expect(size.value).toBe('900');
    fire(size, 'focusout');
    expect((el('t') as TextElement).fontSize).toBe(900);
  });

  it('toggles bold and italic and marks them', () => {
    const { all } = text();
    const buttons = () => all('.style-btn');
    expect(buttons().map((b) => [b.textContent, b.className])).toEqual([
      ['B', 'style-btn active'],
      ['I', 'style-btn italic'],
    ]);
    press(buttons()[1]);
    expect(el('t')).toMatchObject({ fontStyle: 'bold italic' });
    expect(buttons().map((b) => b.className)).toEqual(['style-btn active', 'style-btn italic active']);
    press(buttons()[0]);
    expect(el('t')).toMatchObject({ fontStyle: 'italic' });
    press(buttons()[1]);
    expect(el('t')).toMatchObject({ fontStyle: 'normal' });
  });

  it('writes colour and content, one undo step per change', () => {
    const { q } = text();
    expect(q('.prop-color-value').textContent).toBe('#ffffff');
    typeInto(q<HTMLInputElement>('input.prop-color'), '#ff0000');
    typeInto(q<HTMLTextAreaElement>('textarea'), 'Hello\nworld');
    expect(el('t')).toMatchObject({ fill: '#ff0000', text: 'Hello\nworld' });
    expect(q('.prop-color-value').textContent).toBe('#ff0000');
    expect(q('textarea').getAttribute('rows')).toBe('3');
    expect(S()._past).toHaveLength(2);
  });
});

// As text copied from some systems' file names arrives: conjoining jamo.
const decomposed = '\u1100\u1161\u11A8 \u1112\u1161\u11AB';
const composed = '각 한';

describe('fields over decomposed text', () => {
  const stored = { ...caption, text: decomposed, localized: { ko: decomposed } };

  it('shows the caption, its translation and their placeholder composed, and stores nothing on focus and blur', () => {
    useEditorStore.setState({ projectLocales: ['ko', 'ja'] });
    const { all } = mount(stored, (e) => <TextPanel el={e as TextElement} />);
    const [content, ko, ja] = all('textarea') as HTMLTextAreaElement[];
    expect([content.value, ko.value, ko.placeholder, ja.value, ja.placeholder]).toEqual([
      composed,
      composed,
      composed,
      '',
      composed,
    ]);
    for (const field of [content, ko, ja]) {
      act(() => field.focus());
      act(() => field.blur());
    }
    expect(el('t')).toEqual(stored);
    expect(S()._past).toHaveLength(0);
  });

  it('stores an edit as typed', () => {
    useEditorStore.setState({ projectLocales: ['ko'] });
    const { all } = mount(stored, (e) => <TextPanel el={e as TextElement} />);
    typeInto(all('textarea')[0] as HTMLTextAreaElement, `${composed}!`);
    typeInto(all('textarea')[1] as HTMLTextAreaElement, `${decomposed}?`);
    expect(el('t')).toMatchObject({ text: `${composed}!`, localized: { ko: `${decomposed}?` } });
    expect((all('textarea') as HTMLTextAreaElement[]).map((f) => f.value)).toEqual([`${composed}!`, `${composed}?`]);
  });

  it('keeps the caret where a pasted decomposed text left it', () => {
    const { q } = mount({ ...caption, text: 'ab' }, (e) => <TextPanel el={e as TextElement} />);
    const field = q<HTMLTextAreaElement>('textarea');
    act(() => field.focus());
    // "a", the pasted jamo, the caret, then "b".
    const pasted = `a${decomposed}b`;
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!.call(field, pasted);
      field.setSelectionRange(1 + decomposed.length, 1 + decomposed.length);
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(el('t')).toMatchObject({ text: pasted });
    expect([field.value, field.selectionStart, field.selectionEnd]).toEqual([`a${composed}b`, 4, 4]);
  });

  it('shows a callout composed and stores its edit', () => {
    const bubble = callout('c', decomposed);
    const { q } = mount(bubble, (e) => <CalloutPanel el={e as CalloutElement} />);
    expect(q<HTMLTextAreaElement>('textarea').value).toBe(composed);
    expect(el('c')).toMatchObject({ text: decomposed });
    typeInto(q<HTMLTextAreaElement>('textarea'), `${composed} 2`);
    expect(el('c')).toMatchObject({ text: `${composed} 2` });
  });
});

describe('TranslationsPanel', () => {
  const translations = (element: TextElement = caption) =>
    mount(element, (e) => <TranslationsPanel el={e as TextElement} />);

  it('shows nothing while the project has no languages', () => {
    expect(translations().container.innerHTML).toBe('');
  });

  it('shows one field per language in project order, the caption as placeholder', () => {
    useEditorStore.setState({ projectLocales: ['pt-BR', 'de', 'ar'] });
    const { all, q } = translations({ ...caption, localized: { de: 'Hallo' } });
    expect(q('.prop-label').textContent).toBe('Translations');
    const blocks = all('.translation');
    expect(blocks.map((b) => b.querySelector('.translation-head')!.textContent)).toEqual(['pt-BR', 'de', 'ar']);
    const fields = blocks.map((b) => b.querySelector('textarea')!);
    expect(fields.map((f) => [f.value, f.placeholder, f.getAttribute('rows')])).toEqual([
      ['', 'Hello', '1'],
      ['Hallo', 'Hello', '1'],
      ['', 'Hello', '1'],
    ]);
  });

  it('warns with the percentage when a translation will be shrunk', () => {
    useEditorStore.setState({ projectLocales: ['pt-BR'], canvasWidth: 368 });
    fit.scale = 0.7649;
    const { q } = translations({ ...caption, localized: { 'pt-BR': 'Olá, mundo inteiro' } });
    expect([iconIn(q('.translation-warn')), q('.translation-warn').textContent]).toEqual([
      'warning',
      'shrinks to 76% on export',
    ]);
    // Measured as the canvas draws it: the caption's look, the room to its right.
    expect(fit.calls.at(-1)).toEqual(['Olá, mundo inteiro', 28, 'Inter', 'bold', 368 - 100 - 16]);
  });

  it.each([
    ['fits', 1, null],
    ['rounds to 100', 0.996, null],
    ['shrinks', 0.65, 'shrinks to 65% on export'],
  ])('%s: no warning unless below 100', (_, scale, warning) => {
    useEditorStore.setState({ projectLocales: ['es'] });
    fit.scale = scale;
    const { q } = translations({ ...caption, localized: { es: 'Hola' } });
    expect(q('.translation-warn')?.textContent ?? null).toBe(warning);
  });

  it('does not measure an empty translation', () => {
    useEditorStore.setState({ projectLocales: ['es'] });
    fit.scale = 0.5;
    const { q } = translations();
    expect(q('.translation-warn')).toBeNull();
    expect(fit.calls).toEqual([]);
  });

  it('writes a new map per keystroke and removes an entry left blank', () => {
    useEditorStore.setState({ projectLocales: ['pt-BR', 'es'] });
    const original = { es: 'Hola' };
    const { all } = translations({ ...caption, localized: original });
    const field = () => all('.translation textarea')[0] as HTMLTextAreaElement;
    typeInto(field(), ' Olá ');
    expect(el('t')).toMatchObject({ localized: { es: 'Hola', 'pt-BR': ' Olá ' } });
    typeInto(field(), '   ');
    expect((el('t') as TextElement).localized).toEqual({ es: 'Hola' });
    expect(original).toEqual({ es: 'Hola' });
  });

  it('withTranslation starts from an empty map and never changes the given one', () => {
    expect(withTranslation(undefined, 'de', 'Hallo')).toEqual({ de: 'Hallo' });
    expect(withTranslation(undefined, 'de', ' \n')).toEqual({});
    const map = Object.freeze({ de: 'Hallo', es: 'Hola' });
    expect(withTranslation(map, 'de', '')).toEqual({ es: 'Hola' });
  });
});

describe('TiltControl', () => {
  const tilt = (value: number) => {
    const onChange = vi.fn();
    const r = render(<TiltControl value={value} onChange={onChange} />);
    const buttons = [...r.container.querySelectorAll<HTMLElement>('.style-btn')];
    const slider = r.container.querySelector<HTMLInputElement>('input[type=range]')!;
    return {
      onChange,
      buttons,
      slider,
      active: buttons.filter((b) => b.classList.contains('active')).map(iconIn),
      pressed: buttons.filter((b) => b.getAttribute('aria-pressed') === 'true').map(iconIn),
    };
  };

  it.each([
    [0.25, ['squareLowerRight'], '25'],
    [0.2505, ['squareLowerRight'], '25'],
    [0.26, [], '26'],
    [0, ['square'], '0'],
    [-0.25, ['squareLowerLeft'], '-25'],
    [-0.4, [], '-40'],
  ])('a tilt of %d marks %j and the slider shows %s', (value, active, shown) => {
    const t = tilt(value);
    expect(t.active).toEqual(active);
    // Said as well as shown: the chosen one is pressed, the others are not.
    expect(t.pressed).toEqual(active);
    expect(t.buttons.map((b) => b.getAttribute('aria-pressed'))).toEqual(
      t.buttons.map((b) => String(b.classList.contains('active'))),
    );
    expect(t.slider.value).toBe(shown);
  });

  it('names the presets', () => {
    const names = (t: ReturnType<typeof tilt>) => t.buttons.map((b) => [b.getAttribute('aria-label'), b.title]);
    expect(names(tilt(0))).toEqual([
      ['Tilt left', 'Tilt left'],
      ['No tilt', 'No tilt'],
      ['Tilt right', 'Tilt right'],
    ]);
    cleanup();
    useSettingsStore.setState({ locale: 'pt' });
    expect(names(tilt(0)).map(([label]) => label)).toEqual([
      'Inclinar para a esquerda',
      'Sem inclinação',
      'Inclinar para a direita',
    ]);
  });

  it('answers the presets and the slider in shear units', () => {
    const t = tilt(0);
    expect([t.slider.min, t.slider.max, t.slider.step]).toEqual(['-40', '40', '1']);
    press(t.buttons[0]);
    press(t.buttons[2]);
    typeInto(t.slider, '-13');
    expect(t.onChange.mock.calls).toEqual([[-0.25], [0.25], [-0.13]]);
  });

  it('drives the screenshot through ScreenshotTiltPanel', () => {
    useEditorStore.setState({ screenshot: { url: 'data:,', x: 0, y: 0, width: 10, height: 10 } });
    const { container } = render(<ScreenshotTiltPanel tilt={0} />);
    press(container.querySelectorAll<HTMLElement>('.style-btn')[2]);
    expect(S().screenshot).toMatchObject({ tilt: 0.25 });
  });
});

describe('FrameImagePanel', () => {
  const device: FrameElement = { id: 'f', type: 'frame', device: 'pixel-9', x: 0, y: 0, width: 300, height: 600 };
  const frame = (extra: Partial<FrameElement> = {}) =>
    mount({ ...device, ...extra }, (e) => <FrameImagePanel el={e as FrameElement} />);
  const turnButtons = (all: (s: string) => HTMLElement[]) => all('.style-btn').slice(3);

  it('turns with the presets, marks the exact one and shows the note while turned', () => {
    const { all, q } = frame({ rotY: 18 });
    expect(turnButtons(all).map((b) => [iconIn(b), b.classList.contains('active')])).toEqual([
      ['turnLeft', false],
      ['square', false],
      ['turnRight', true],
    ]);
    expect(q('.prop-note').textContent).toBe(
      'The screenshot inside is locked to the frame while rotated — set 0° to edit it separately.',
    );
    const slider = all('input[type=range]')[1] as HTMLInputElement;
    expect([slider.min, slider.max, slider.value]).toEqual(['-30', '30', '18']);
    typeInto(slider, '0');
    expect(el('f')).toMatchObject({ rotY: 0 });
    expect(q('.prop-note')).toBeNull();
    press(turnButtons(all)[0]);
    expect(el('f')).toMatchObject({ rotY: -18 });
  });

  it('names the turns', () => {
    const { all } = frame();
    expect(turnButtons(all).map((b) => [b.getAttribute('aria-label'), b.title])).toEqual([
      ['Turn left', 'Turn left'],
      ['No turn', 'No turn'],
      ['Turn right', 'Turn right'],
    ]);
  });

  it('marks no preset between them and reads an absent turn as flat', () => {
    expect(
      turnButtons(frame({ rotY: 17 }).all)
        .filter((b) => b.classList.contains('active'))
        .map(iconIn),
    ).toEqual([]);
    cleanup();
    const flat = frame();
    expect(turnButtons(flat.all)[1].classList.contains('active')).toBe(true);
    expect(flat.q('.prop-note')).toBeNull();
  });

  it('writes the tilt of frames and images', () => {
    const { all } = frame();
    press(all('.style-btn')[2]);
    expect(el('f')).toMatchObject({ tilt: 0.25 });
    cleanup();
    const picture = mount(
      { id: 'i', type: 'image', src: 'data:,', x: 0, y: 0, width: 1, height: 1, tilt: 0.1 },
      (e) => <FrameImagePanel el={e as FrameElement} />,
    );
    expect(picture.all('.style-btn')).toHaveLength(3);
    expect((picture.q('input[type=range]') as HTMLInputElement).value).toBe('10');
    typeInto(picture.q<HTMLInputElement>('input[type=range]'), '-5');
    expect(el('i')).toMatchObject({ tilt: -0.05 });
  });
});

describe('ArrowPanel and CalloutPanel', () => {
  it('writes the arrow colour and a thickness of 1 to 40', () => {
    const arrow: ArrowElement = {
      id: 'a',
      type: 'arrow',
      x: 0,
      y: 0,
      points: [0, 0, 120, 0],
      stroke: '#ffffff',
      strokeWidth: 5,
    };
    const { q } = mount(arrow, (e) => <ArrowPanel el={e as ArrowElement} />);
    const width = q<HTMLInputElement>('.prop-number');
    expect([width.min, width.max, width.value]).toEqual(['1', '40', '5']);
    typeInto(width, '12');
    typeInto(q<HTMLInputElement>('.prop-color'), '#00ff00');
    expect(el('a')).toMatchObject({ strokeWidth: 12, stroke: '#00ff00' });
  });

  it('writes the callout fields and points the bubble', () => {
    const { q, all } = mount(callout('c', 'Tap here'), (e) => <CalloutPanel el={e as CalloutElement} />);
    expect(q('textarea').getAttribute('rows')).toBe('2');
    const size = q<HTMLInputElement>('.prop-number');
    expect([size.min, size.max]).toEqual(['8', '120']);
    const pointer = () => all('.style-btn').map((b) => [iconIn(b), b.classList.contains('active')]);
    expect(pointer()).toEqual([
      ['chevronUp', false],
      ['chevronDown', true],
      ['chevronLeft', false],
      ['chevronRight', false],
    ]);
    press(all('.style-btn')[2]);
    const [bubble, label] = all('.prop-color') as HTMLInputElement[];
    typeInto(bubble, '#111111');
    typeInto(label, '#222222');
    typeInto(q<HTMLTextAreaElement>('textarea'), 'Swipe');
    typeInto(size, '30');
    expect(el('c')).toMatchObject({
      pointerDirection: 'left',
      fill: '#111111',
      textColor: '#222222',
      text: 'Swipe',
      fontSize: 30,
    });
    expect(pointer()[2]).toEqual(['chevronLeft', true]);
    expect(all('.style-btn').map((b) => [b.getAttribute('aria-label'), b.title])).toEqual(
      ['Pointer up', 'Pointer down', 'Pointer left', 'Pointer right'].map((name) => [name, name]),
    );
  });
});

describe('BackgroundPanel', () => {
  const panel = (background: Background) => {
    useEditorStore.setState({ background });
    const r = render(<BackgroundPanel />);
    const q = <T extends HTMLElement>(sel: string) => r.container.querySelector<T>(sel);
    return {
      style: () => q<HTMLSelectElement>('select')!,
      colors: () => [...r.container.querySelectorAll<HTMLInputElement>('.bg-color-row input[type=color]')],
      angle: () => q<HTMLInputElement>('.prop-slider-row input'),
      labels: () => [...r.container.querySelectorAll('.prop-label, .bg-color-stop span')].map((l) => l.textContent),
      container: r.container,
    };
  };
  const gradient: Background = {
    type: 'gradient',
    color: '#6366f1',
    gradientFrom: '#112233',
    gradientTo: '#445566',
    gradientAngle: 90,
  };

  it('shows a linear gradient with both stops and its angle', () => {
    const p = panel(gradient);
    expect(p.style().value).toBe('linear');
    expect([...p.style().options].map((o) => [o.value, o.textContent])).toEqual([
      ['solid', 'Solid'],
      ['linear', 'Linear'],
      ['radial', 'Radial'],
    ]);
    expect(p.labels()).toEqual(['Style', 'Color', 'From', 'To', 'Angle']);
    expect(p.colors().map((c) => c.value)).toEqual(['#112233', '#445566']);
    expect(p.container.querySelector('.prop-slider-val')!.textContent).toBe('90°');
    expect(p.container.querySelector('.prop-color-value')).toBeNull();
    typeInto(p.angle()!, '200');
    expect(S().background).toEqual({ ...gradient, gradientAngle: 200 });
    expect(p.container.querySelector('.prop-slider-val')!.textContent).toBe('200°');
  });

  it('turns a solid background radial keeping every colour, and back to solid', () => {
    const solid: Background = { ...gradient, type: 'solid', color: '#abcdef' };
    const p = panel(solid);
    expect(p.style().value).toBe('solid');
    expect(p.colors().map((c) => c.value)).toEqual(['#abcdef']);
    typeInto(p.style(), 'radial');
    expect(S().background).toEqual({ ...solid, type: 'gradient', gradientType: 'radial' });
    expect(p.angle()).toBeNull();
    expect(p.labels()).toEqual(['Style', 'Color', 'From', 'To']);
    typeInto(p.style(), 'solid');
    expect(S().background).toEqual({ ...solid, gradientType: 'radial' });
    typeInto(p.style(), 'linear');
    expect(S().background).toEqual({ ...solid, type: 'gradient', gradientType: 'linear' });
  });

  it('reads missing gradient fields from the colour and the default angle', () => {
    const p = panel({ type: 'gradient', color: '#101010' });
    expect(p.colors().map((c) => c.value)).toEqual(['#101010', '#101010']);
    expect(p.angle()!.value).toBe('135');
    typeInto(p.colors()[1], '#202020');
    expect(S().background).toEqual({ type: 'gradient', color: '#101010', gradientTo: '#202020' });
    typeInto(p.colors()[0], '#303030');
    expect(S().background).toEqual({
      type: 'gradient',
      color: '#101010',
      gradientTo: '#202020',
      gradientFrom: '#303030',
    });
  });

  it('writes the solid colour', () => {
    const p = panel({ type: 'solid', color: '#000000' });
    typeInto(p.colors()[0], '#ff8800');
    expect(S().background).toEqual({ type: 'solid', color: '#ff8800' });
  });

  it('withStyle keeps the other fields', () => {
    expect(withStyle(gradient, 'radial')).toEqual({ ...gradient, gradientType: 'radial' });
    expect(withStyle({ ...gradient, gradientType: 'radial' }, 'solid')).toEqual({
      ...gradient,
      type: 'solid',
      gradientType: 'radial',
    });
  });
});
