import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Background } from '../../editor/model';
import { useEditorStore } from '../../editor/store';
import { caption } from '../../editor/testing/projectFixtures';
import { cleanup, press, render, typeInto } from '../../base/testing/render';
import { VariantsDialog } from './VariantsDialog';

const S = () => useEditorStore.getState();
const solid = (color: string): Background => ({ type: 'solid', color });

beforeEach(() => useEditorStore.setState(useEditorStore.getInitialState(), true));
afterEach(cleanup);

function open(isOpen = true) {
  const r = render(<VariantsDialog isOpen={isOpen} onClose={() => {}} />);
  const q = <T extends HTMLElement = HTMLElement>(css: string) => r.container.querySelector<T>(css);
  const all = (css: string) => [...r.container.querySelectorAll<HTMLElement>(css)];
  const button = (text: string, within: ParentNode = r.container) =>
    [...within.querySelectorAll<HTMLButtonElement>('button')].filter((b) => b.textContent === text);
  const boxes = () => all('.variant-box[data-variant-id]');
  return { ...r, q, all, button, boxes };
}

describe('VariantsDialog', () => {
  it('shows the hint, the project row, the add button and the note', () => {
    const d = open();
    expect(d.q('.modal-title')!.textContent).toBe('A/B variants');
    expect(d.q('.modal-title svg')!.getAttribute('width')).toBe('17');
    expect(d.q('.modal')!.style.width).toBe('480px');
    expect(d.q('.variants-hint')!.textContent).toMatch(/^Variants are alternative versions/);
    expect(d.q('.variant-base')!.textContent).toBe('AYour project as it isPreview');
    expect(d.button('Add variant')).toHaveLength(1);
    expect(d.q('.variants-note')!.textContent).toMatch(/^Apple accepts up to 3 treatments/);
  });

  it('adds variants with their editor open, one editor at a time, and no add button at three', () => {
    const d = open();
    press(d.button('Add variant')[0]);
    expect(d.boxes()).toHaveLength(1);
    expect(d.q<HTMLInputElement>('.variant-name')!.value).toBe('B');
    expect(d.all('.variant-editor')).toHaveLength(1);
    press(d.button('Add variant')[0]);
    press(d.button('Add variant')[0]);
    expect(d.all('.variant-name').map((i) => (i as HTMLInputElement).value)).toEqual(['B', 'C', 'D']);
    expect(d.all('.variant-editor')).toHaveLength(1);
    expect(d.boxes()[2].querySelector('.variant-editor')).not.toBeNull();
    expect(d.button('Add variant')).toHaveLength(0);
    // The first one's chevron opens it and closes the third.
    press(d.boxes()[0].querySelector('.variant-toggle')!);
    expect(d.boxes()[0].querySelector('.variant-editor')).not.toBeNull();
    expect(d.all('.variant-editor')).toHaveLength(1);
    press(d.boxes()[0].querySelector('.variant-toggle')!);
    expect(d.all('.variant-editor')).toHaveLength(0);
  });

  it('previews a variant, follows its edits, and shows the project again on a second press', () => {
    const d = open();
    press(d.button('Add variant')[0]);
    const [base, mine] = d.button('Preview');
    expect(base.className).toBe('btn btn-primary');
    expect(mine.className).toBe('btn btn-secondary');
    press(mine);
    expect(S().exportVariant?.name).toBe('B');
    expect(d.button('Preview').map((b) => b.className)).toEqual(['btn btn-secondary', 'btn btn-primary']);
    typeInto(d.q<HTMLInputElement>('.variant-name')!, 'Spring');
    expect(S().exportVariant?.name).toBe('Spring');
    press(d.button('Preview')[1]);
    expect(S().exportVariant).toBeNull();
    press(d.button('Preview')[1]);
    press(d.button('Preview')[0]);
    expect(S().exportVariant).toBeNull();
  });

  it('clears the preview whenever it is closed, also when first mounted closed', () => {
    S().setExportVariant({ id: 'v', name: 'B' });
    const d = open(false);
    expect(S().exportVariant).toBeNull();
    d.rerender(<VariantsDialog isOpen onClose={() => {}} />);
    press(d.button('Add variant')[0]);
    press(d.button('Preview')[1]);
    expect(S().exportVariant).not.toBeNull();
    d.rerender(<VariantsDialog isOpen={false} onClose={() => {}} />);
    expect(S().exportVariant).toBeNull();
    // The open editor survives closing and opening.
    d.rerender(<VariantsDialog isOpen onClose={() => {}} />);
    expect(d.all('.variant-editor')).toHaveLength(1);
  });

  it('captures the current background, paints its swatch and clears it', () => {
    S().setBackground(solid('#224466'));
    const d = open();
    press(d.button('Add variant')[0]);
    press(d.button('Use current background')[0]);
    expect(S().variants[0].background).toEqual(solid('#224466'));
    expect(S().variants[0].background).not.toBe(S().background);
    expect(d.q('.variant-swatch')!.style.background).toBe('#224466');
    press(d.button('Clear override')[0]);
    expect('background' in S().variants[0]).toBe(false);
    expect(d.button('Use current background')).toHaveLength(1);
  });

  it('lists the live slide’s texts in layer order with their overrides', () => {
    S().addElement(caption('t1', 'Short'));
    S().addElement({ id: 'e', type: 'emoji', x: 0, y: 0, emoji: '🔥', fontSize: 52 });
    S().addElement(caption('t2', 'A caption that runs on for far more than forty characters'));
    const d = open();
    press(d.button('Add variant')[0]);
    expect(d.all('.variant-caption').map((c) => c.textContent)).toEqual([
      'Short',
      'A caption that runs on for far more than…',
    ]);
    const areas = d.all('.variant-text textarea') as HTMLTextAreaElement[];
    expect(areas.map((a) => [a.placeholder, a.value, a.getAttribute('rows')])).toEqual([
      ['Short', '', '1'],
      ['A caption that runs on for far more than forty characters', '', '1'],
    ]);
    typeInto(areas[1], 'Hi ');
    expect(S().variants[0].textOverrides).toEqual({ t2: 'Hi ' });
    expect((d.all('.variant-text textarea')[1] as HTMLTextAreaElement).value).toBe('Hi ');
    typeInto(areas[1], '  ');
    expect(S().variants[0].textOverrides).toEqual({});
  });

  it('shows a decomposed caption and its override composed, storing only what is typed', () => {
    // Conjoining jamo, as text copied from some systems' file names arrives.
    const decomposed = '\u1100\u1161\u11A8';
    S().addElement(caption('t1', decomposed));
    const d = open();
    press(d.button('Add variant')[0]);
    const field = () => d.q<HTMLTextAreaElement>('.variant-text textarea')!;
    expect(field().placeholder).toBe('각');
    typeInto(field(), `${decomposed}!`);
    expect(S().variants[0].textOverrides).toEqual({ t1: `${decomposed}!` });
    expect(field().value).toBe('각!');
  });

  it('says so when the slide has no texts, and removes a variant', () => {
    const d = open();
    press(d.button('Add variant')[0]);
    expect(d.q('.variants-empty')!.textContent).toBe('No text elements on this slide.');
    press(d.q('.slide-action-btn.danger')!);
    expect(S().variants).toEqual([]);
    expect(d.boxes()).toHaveLength(0);
  });
});
