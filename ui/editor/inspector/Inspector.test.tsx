import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fire, press, render } from '../../base/testing/render';
import { iconIn } from '../../base/testing/icons';
import { screenshotId, type Element, type Screenshot } from '../model';
import { useEditorStore } from '../store';
import { clampInspectorWidth, Inspector } from './Inspector';
import { layerName } from './LayerList';

const S = () => useEditorStore.getState();

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
});
afterEach(cleanup);

const text = (id: string, t = 'Hello'): Element => ({
  id,
  type: 'text',
  x: 10,
  y: 20,
  text: t,
  fontSize: 28,
  fontFamily: 'Inter',
  fill: '#ffffff',
  fontStyle: 'bold',
});
const arrow = (id: string): Element => ({
  id,
  type: 'arrow',
  x: 0,
  y: 0,
  points: [0, 0, 120, 0],
  stroke: '#ffffff',
  strokeWidth: 5,
});
const callout = (id: string, t = 'Tap here'): Element => ({
  id,
  type: 'callout',
  x: 0,
  y: 0,
  text: t,
  fontSize: 20,
  fill: '#6366f1',
  textColor: '#ffffff',
  pointerDirection: 'down',
});
const frame = (id: string): Element => ({
  id,
  type: 'frame',
  device: 'iphone-17-pro',
  x: 0,
  y: 13,
  width: 368,
  height: 775,
});
const image = (id: string): Element => ({ id, type: 'image', src: 'data:,', x: 0, y: 0, width: 120, height: 120 });
const emoji = (id: string): Element => ({ id, type: 'emoji', x: 0, y: 0, emoji: '🔥', fontSize: 52 });
const placeholder = (id: string, slot: 'screenshot' | 'image' = 'screenshot'): Element => ({
  id,
  type: 'placeholder',
  slot,
  x: 0,
  y: 0,
  width: 100,
  height: 200,
});
const shot: Screenshot = { url: 'data:,', x: 0, y: 0, width: 300, height: 600 };

function view(container: HTMLElement) {
  const q = <T extends HTMLElement>(sel: string) => container.querySelector<T>(sel);
  return {
    aside: q('aside.inspector')!,
    handle: q('.inspector-resize')!,
    title: q('.insp-props > .insp-title > span')!.textContent,
    deselect: q('.insp-deselect'),
    labels: [...container.querySelectorAll('.insp-props .prop-label')].map((l) => l.textContent),
    rows: [...container.querySelectorAll<HTMLElement>('.layer-row')],
  };
}

describe('Inspector content per selection', () => {
  const background = ['Style', 'Color', 'Angle'];
  const cases: [string, Element[], Screenshot | null, string | null, string, string[], boolean][] = [
    ['nothing', [text('t')], null, null, 'Slide', background, false],
    ['a text', [text('t')], null, 't', 'Text', ['Font', 'Size & Style', 'Color', 'Content'], true],
    ['an arrow', [arrow('a')], null, 'a', 'Arrow', ['Color', 'Thickness'], true],
    [
      'a callout',
      [callout('c')],
      null,
      'c',
      'Callout',
      ['Content', 'Size & Style', 'Bubble color', 'Text color', 'Pointer'],
      true,
    ],
    ['a frame', [frame('f')], null, 'f', 'Device', ['Tilt (3D)', '3D rotation'], true],
    ['an image', [image('i')], null, 'i', 'Image', ['Tilt (3D)'], true],
    ['an emoji', [emoji('e')], null, 'e', 'Slide', background, true],
    ['a placeholder', [placeholder('p')], null, 'p', 'Slide', background, true],
    ['the screenshot', [], shot, screenshotId, 'Screenshot', ['Tilt (3D)'], true],
    ['the screenshot once removed', [], null, screenshotId, 'Slide', background, false],
    ['an id no longer on the slide', [text('t')], null, 'gone', 'Slide', background, false],
  ];

  it.each(cases)('%s', (_, elements, screenshot, selectedId, title, labels, deselect) => {
    useEditorStore.setState({ elements, screenshot, selectedId });
    const v = view(render(<Inspector />).container);
    expect(v.title).toBe(title);
    expect(v.labels).toEqual(labels);
    expect(v.deselect !== null).toBe(deselect);
  });

  it('follows the selection and deselects with its button', () => {
    useEditorStore.setState({ elements: [text('t'), arrow('a')] });
    const { container } = render(<Inspector />);
    expect(view(container).title).toBe('Slide');
    fire(view(container).rows[1], 'click');
    expect(S().selectedId).toBe('t');
    expect(view(container).title).toBe('Text');
    const deselect = view(container).deselect!;
    expect(deselect.textContent).toBe('Deselect');
    expect(deselect.querySelector('svg')!.getAttribute('width')).toBe('11');
    press(deselect);
    expect(S().selectedId).toBeNull();
    expect(view(container).title).toBe('Slide');
  });
});

describe('Inspector button names', () => {
  const label = (b: HTMLElement) => b.getAttribute('aria-label') ?? '';
  const shown = (b: HTMLElement) => b.textContent!.trim();

  it.each([
    ['a frame', 'f'],
    ['a callout', 'c'],
    ['an image', 'i'],
    ['the screenshot', screenshotId],
    ['nothing', null],
  ])('with %s selected, every button has a name, and every icon-only one a label and a hint', (_, selectedId) => {
    useEditorStore.setState({
      elements: [frame('f'), callout('c'), text('t'), image('i')],
      screenshot: shot,
      selectedId,
    });
    const buttons = [...render(<Inspector />).container.querySelectorAll<HTMLElement>('button')];
    expect(buttons.length).toBeGreaterThanOrEqual(8);
    expect(buttons.filter((b) => !shown(b) && (!label(b) || !b.title)).map((b) => b.outerHTML)).toEqual([]);
  });

  it('names the layer moves', () => {
    useEditorStore.setState({ elements: [text('t'), arrow('a')] });
    const moves = [...render(<Inspector />).container.querySelectorAll<HTMLElement>('.layer-moves button')];
    expect(moves.map((b) => [b.getAttribute('aria-label'), b.title])).toEqual([
      ['Move up', 'Move up'],
      ['Move down', 'Move down'],
      ['Move up', 'Move up'],
      ['Move down', 'Move down'],
    ]);
  });
});

describe('Inspector width', () => {
  it('starts at 260 and applies the width as width, minimum and maximum', () => {
    const { aside } = view(render(<Inspector />).container);
    expect([aside.style.width, aside.style.minWidth, aside.style.maxWidth]).toEqual(['260px', '260px', '260px']);
  });

  it.each([
    [-100, 360],
    [300, 220],
    [-2000, 480],
    [-220, 480],
    [40, 220],
  ])('a drag by %i px gives %i', (dx, width) => {
    const { container } = render(<Inspector />);
    fire(view(container).handle, 'mousedown', { clientX: 1000, button: 0 });
    fire(document, 'mousemove', { clientX: 1000 + dx / 2, buttons: 1 });
    fire(document, 'mousemove', { clientX: 1000 + dx, buttons: 1 });
    expect(view(container).aside.style.width).toBe(`${width}px`);
  });

  it('marks the drag, turns text selection off, and stops at the release', () => {
    const { container } = render(<Inspector />);
    const { handle } = view(container);
    // The press's own default (starting a text selection) is suppressed.
    const down = new MouseEvent('mousedown', { bubbles: true, cancelable: true, clientX: 1000, button: 0 });
    act(() => {
      handle.dispatchEvent(down);
    });
    expect(down.defaultPrevented).toBe(true);
    expect(handle.classList.contains('dragging')).toBe(true);
    expect(view(container).aside.classList.contains('resizing')).toBe(true);
    fire(document, 'mousemove', { clientX: 950, buttons: 1 });
    fire(window, 'mouseup', { clientX: 950 });
    expect(handle.classList.contains('dragging')).toBe(false);
    fire(document, 'mousemove', { clientX: 700, buttons: 1 });
    expect(view(container).aside.style.width).toBe('310px');
    // A second drag starts from the width the first one left.
    fire(handle, 'mousedown', { clientX: 500, button: 0 });
    fire(document, 'mousemove', { clientX: 480, buttons: 1 });
    expect(view(container).aside.style.width).toBe('330px');
  });

  it('ends a drag whose release happened outside the window at the next move', () => {
    const { container } = render(<Inspector />);
    fire(view(container).handle, 'mousedown', { clientX: 1000, button: 0 });
    fire(document, 'mousemove', { clientX: 990, buttons: 1 });
    fire(document, 'mousemove', { clientX: 900, buttons: 0 });
    expect(view(container).handle.classList.contains('dragging')).toBe(false);
    fire(document, 'mousemove', { clientX: 800, buttons: 1 });
    expect(view(container).aside.style.width).toBe('270px');
  });

  it('ignores presses of other buttons', () => {
    const { container } = render(<Inspector />);
    fire(view(container).handle, 'mousedown', { clientX: 1000, button: 2 });
    fire(document, 'mousemove', { clientX: 900, buttons: 2 });
    expect(view(container).aside.style.width).toBe('260px');
  });

  it('clamps into 220 to 480', () => {
    expect([100, 220, 300, 480, 900].map(clampInspectorWidth)).toEqual([220, 220, 300, 480, 480]);
  });
});

describe('layer list', () => {
  const rowNames = (c: HTMLElement) => view(c).rows.map((r) => r.querySelector('.layer-name')!.textContent);
  const moves = (row: HTMLElement) => [...row.querySelectorAll<HTMLButtonElement>('.layer-moves button')];

  it('says so when the slide has nothing', () => {
    const { container } = render(<Inspector />);
    expect(container.querySelector('.layers-list')!.textContent).toBe('No layers yet');
    expect(container.querySelector('.insp-layers .insp-title')!.textContent).toBe('Layers');
  });

  it('lists the top of the stack first, with the ends of the list disabled', () => {
    useEditorStore.setState({ elements: [frame('f'), text('t'), arrow('a')] });
    const { container } = render(<Inspector />);
    expect(rowNames(container)).toEqual(['Arrow', 'Hello', 'iphone-17-pro']);
    const [top, middle, bottom] = view(container).rows;
    expect(moves(top).map((b) => b.disabled)).toEqual([true, false]);
    expect(moves(middle).map((b) => b.disabled)).toEqual([false, false]);
    expect(moves(bottom).map((b) => b.disabled)).toEqual([false, true]);
    expect(moves(top).map((b) => [iconIn(b), b.textContent, b.title])).toEqual([
      ['chevronUp', '', 'Move up'],
      ['chevronDown', '', 'Move down'],
    ]);
    expect(top.title).toBe('Arrow');
  });

  it('reorders through the move buttons without selecting the row', () => {
    useEditorStore.setState({ elements: [frame('f'), text('t'), arrow('a')] });
    const { container } = render(<Inspector />);
    press(moves(view(container).rows[1])[0]);
    expect(S().elements.map((e) => e.id)).toEqual(['f', 'a', 't']);
    expect(rowNames(container)).toEqual(['Hello', 'Arrow', 'iphone-17-pro']);
    press(moves(view(container).rows[1])[1]);
    expect(S().elements.map((e) => e.id)).toEqual(['a', 'f', 't']);
    expect(S().selectedId).toBeNull();
    // Reordering is no edit of the content: nothing to undo.
    expect(S().canUndo).toBe(false);
  });

  it('marks the selected row and ends with the screenshot row', () => {
    useEditorStore.setState({ elements: [text('t')], screenshot: shot, selectedId: 't' });
    const { container } = render(<Inspector />);
    const [row, base] = view(container).rows;
    expect(row.classList.contains('selected')).toBe(true);
    expect(base.className).toBe('layer-row base');
    expect(base.textContent).toBe('Screenshot');
    expect(base.querySelectorAll('button')).toHaveLength(0);
    fire(base, 'click');
    expect(S().selectedId).toBe(screenshotId);
    expect(view(container).rows[1].className).toBe('layer-row base selected');
    expect(view(container).rows[0].classList.contains('selected')).toBe(false);
  });

  it('shows the screenshot row alone for a slide with only a screenshot', () => {
    useEditorStore.setState({ screenshot: shot });
    const { container } = render(<Inspector />);
    expect(container.querySelector('.layers-empty')).toBeNull();
    expect(rowNames(container)).toEqual(['Screenshot']);
  });

  it('gives each kind its icon', () => {
    useEditorStore.setState({
      elements: [text('t'), emoji('e'), frame('f'), image('i'), placeholder('p'), arrow('a'), callout('c')],
    });
    const { container } = render(<Inspector />);
    const icons = view(container).rows.map((r) => {
      const icon = r.querySelector('.layer-icon')!;
      const svg = icon.querySelector('svg');
      return svg ? svg.getAttribute('width') : icon.textContent;
    });
    expect(icons).toEqual(['13', '13', '13', '13', '13', '🔥', '13']);
  });
});

describe('layerName', () => {
  const letters = 'abcdefghijklmnopqrstuvwxyz1';
  // "각" and "한" as conjoining jamo, as some systems' file names hold them.
  const gak = '\u1100\u1161\u11a8';
  const han = '\u1112\u1161\u11ab';
  const family = '👨\u200d👩\u200d👧\u200d👦';
  const cases: [string, Element, string][] = [
    ['a short text', text('t', 'Hello'), 'Hello'],
    ['a text of 28', text('t', 'a'.repeat(28)), 'a'.repeat(28)],
    ['a text of 30', text('t', 'abcdefghijklmnopqrstuvwxyz1234'), 'abcdefghijklmnopqrstuvwxyz12…'],
    ['a callout of 24', callout('c', 'b'.repeat(24)), 'b'.repeat(24)],
    ['a callout of 25', callout('c', 'c'.repeat(25)), `${'c'.repeat(24)}…`],
    // Counted and cut at whole characters, never inside one.
    ['27 letters and an emoji', text('t', `${letters}🚀`), `${letters}🚀`],
    ['27 letters and two emoji', text('t', `${letters}🚀🚀`), `${letters}🚀…`],
    ['a family of four joined emoji', text('t', `${letters}${family}x`), `${letters}${family}…`],
    ['flags', text('t', `${letters}🇩🇪🇫🇷`), `${letters}🇩🇪…`],
    [
      'letters with combining marks',
      text('t', `${'e\u0301'.repeat(26)}n\u0303\u0323o\u0308x`),
      `${'é'.repeat(26)}\u1e47\u0303ö…`,
    ],
    ['decomposed Hangul, composed', text('t', `${gak} ${han}`), '각 한'],
    ['decomposed Hangul at the limit', text('t', `${letters}${gak}${han}`), `${letters}각…`],
    ['a decomposed callout', callout('c', `${'c'.repeat(23)}${gak}${han}`), `${'c'.repeat(23)}각…`],
    ['an emoji', emoji('e'), '🔥'],
    ['a frame', frame('f'), 'iphone-17-pro'],
    ['an image', image('i'), 'Image'],
    ['an arrow', arrow('a'), 'Arrow'],
    ['a screenshot slot', placeholder('p', 'screenshot'), 'Screenshot slot'],
    ['an image slot', placeholder('p', 'image'), 'Image slot'],
    ['an unknown kind', { id: 'x', type: 'sticker', x: 0, y: 0 } as unknown as Element, 'Element'],
  ];
  it.each(cases)('%s', (_, el, name) => {
    expect(layerName(el)).toBe(name);
  });
});
