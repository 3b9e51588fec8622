import { answer, callsOf, resetBridge } from './testing/desktopBridge';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { presets } from '../editor/presets';
import { useEditorStore } from '../editor/store';
import { setOutputRunning } from '../editor/outputRun';
import { cleanup, fire, press, render } from '../base/testing/render';
import { backgroundCss, isLightBackground, TemplatesDialog } from './TemplatesDialog';

const S = () => useEditorStore.getState();
const preview = 'data:image/png;base64,UFJFVklFVw==';

const userEntries = () => [
  {
    id: 'aa',
    json: JSON.stringify({
      schema: 1,
      meta: { name: 'Old one', author: 'Ana', createdAt: '2026-03-01T10:00:00.000Z' },
      slide: {
        background: { type: 'solid', color: '#123456' },
        elements: [{ type: 'text', text: 'Mine', x: 5, y: 6 }],
      },
    }),
  },
  {
    id: 'bb',
    json: JSON.stringify({
      schema: 1,
      meta: { name: 'New one', description: 'Fresh', author: 'Bo', preview, createdAt: '2026-03-02T10:00:00.000Z' },
      slide: { elements: [] },
    }),
  },
];

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  resetBridge();
  answer('list_user_templates', userEntries);
});
afterEach(() => {
  cleanup();
  setOutputRunning(false);
});

function dialog(isOpen = true) {
  const onClose = vi.fn();
  const r = render(<TemplatesDialog isOpen={isOpen} onClose={onClose} />);
  const doc = r.container.ownerDocument;
  const all = (sel: string) => [...r.container.querySelectorAll<HTMLElement>(sel)];
  return {
    ...r,
    onClose,
    all,
    one: (sel: string) => r.container.querySelector<HTMLElement>(sel),
    tabs: () => all('.seg-btn'),
    cards: () => all('.tpl-card'),
    card: (name: string) => all('.tpl-card').find((c) => c.querySelector('.tpl-name')!.textContent === name)!,
    confirm: () => doc.querySelector<HTMLElement>('.confirm'),
    open: (rerenderOpen: boolean) => r.rerender(<TemplatesDialog isOpen={rerenderOpen} onClose={onClose} />),
  };
}

describe('backgroundCss', () => {
  it.each([
    [
      { type: 'gradient', color: '#1', gradientFrom: '#a', gradientTo: '#b', gradientAngle: 160 },
      'linear-gradient(160deg, #a, #b)',
    ],
    [{ type: 'gradient', color: '#1', gradientFrom: '#a', gradientTo: '#b' }, 'linear-gradient(135deg, #a, #b)'],
    [
      { type: 'gradient', color: '#1', gradientFrom: '#a', gradientTo: '#b', gradientType: 'radial' },
      'radial-gradient(circle, #a, #b)',
    ],
    [{ type: 'gradient', color: '#1', gradientFrom: '#a' }, '#1'],
    [{ type: 'solid', color: '#fff', gradientFrom: '#a', gradientTo: '#b' }, '#fff'],
  ] as const)('%j paints %s', (bg, css) => {
    expect(backgroundCss(bg)).toBe(css);
  });
});

describe('isLightBackground', () => {
  it.each([
    [{ type: 'solid', color: '#ffffff' }, true],
    [{ type: 'solid', color: '#fff' }, true],
    [{ type: 'gradient', color: '#000000', gradientFrom: '#f0f4ff', gradientTo: '#000000' }, true],
    [{ type: 'gradient', color: '#ffffff', gradientFrom: '#1a1a2e', gradientTo: '#ffffff' }, false],
    [{ type: 'solid', color: 'rgba(255,255,255,1)' }, false],
  ] as const)('%j: %s', (bg, light) => {
    expect(isLightBackground(bg)).toBe(light);
  });
});

describe('TemplatesDialog', () => {
  it('shows the 27 built-in cards with their previews', async () => {
    const d = dialog();
    expect(d.one('.modal-title')!.textContent).toBe('Choose a Template');
    expect((d.one('.modal') as HTMLElement).style.width).toBe('620px');
    await vi.waitFor(() => expect(d.tabs()[1].textContent).toBe('My templates (2)'));
    expect(d.tabs().map((t) => [t.textContent, t.className])).toEqual([
      ['Built-in', 'seg-btn active'],
      ['My templates (2)', 'seg-btn'],
    ]);
    expect(d.cards()).toHaveLength(27);
    const first = d.cards()[0];
    expect(first.querySelector('.tpl-name')!.textContent).toBe('Bold Headline');
    expect(first.querySelector('.tpl-desc')!.textContent).toBe('Large title and device mockup on a deep dark gradient');
    expect(first.querySelector('.tpl-preview-label')!.textContent).toBe('Aa');
    expect((first.querySelector('.tpl-preview') as HTMLElement).style.background).toContain('linear-gradient');
  });

  it('applies a built-in to an empty slide at once', () => {
    S().setBackground({ type: 'solid', color: '#000000' });
    const d = dialog();
    press(d.card('Bold Headline'));
    expect(d.confirm()).toBeNull();
    expect(d.onClose).toHaveBeenCalledTimes(1);
    expect(S().background).toEqual({
      type: 'gradient',
      color: '#1a1a2e',
      gradientFrom: '#1a1a2e',
      gradientTo: '#16213e',
      gradientAngle: 135,
    });
    expect(S().elements.map((e) => e.type)).toEqual(['text', 'text', 'frame']);
    expect(S().elements[2]).toMatchObject({ x: 36, y: 280, width: 296, height: 622 });
    expect(new Set(S().elements.map((e) => e.id)).size).toBe(3);
    expect(S().elements.every((e) => /^[0-9a-f-]{36}$/.test(e.id))).toBe(true);
  });

  it('places the elements unscaled on another canvas and keeps the slide itself', () => {
    S().setPreset(presets.find((p) => p.id === 'macos')!);
    S().setPano(2);
    const { label, id } = S().slides[0];
    const d = dialog();
    press(d.card('Bold Headline'));
    expect(S().elements[2]).toMatchObject({ y: 280, height: 622 });
    expect(S().pano).toBe(2);
    expect(S().slides[0]).toMatchObject({ label, id });
  });

  it('asks before replacing a slide that has only a screenshot, then removes it', () => {
    S().setScreenshot({ url: 'data:,', x: 0, y: 0, width: 10, height: 10 });
    const d = dialog();
    press(d.card('Minimal White'));
    expect(d.confirm()!.querySelector('.confirm-title')!.textContent).toBe('Replace current design?');
    expect(d.confirm()!.querySelector('.confirm-body')!.textContent).toBe(
      'Applying "Minimal White" will remove your current elements. This cannot be undone.',
    );
    const [cancel, apply] = [...d.confirm()!.querySelectorAll<HTMLElement>('button')];
    expect([cancel.textContent, apply.textContent]).toEqual(['Cancel', 'Apply Template']);
    press(apply);
    expect(S().screenshot).toBeNull();
    expect(S().elements).toHaveLength(3);
    expect(d.confirm()).toBeNull();
    expect(d.onClose).toHaveBeenCalledTimes(1);
  });

  it('replaces the elements in undoable steps', () => {
    S().addElement({ id: 'x', type: 'emoji', x: 0, y: 0, emoji: '🔥', fontSize: 52 });
    S().addElement({ id: 'y', type: 'emoji', x: 0, y: 0, emoji: '🚀', fontSize: 52 });
    const before = S()._past.length;
    const d = dialog();
    press(d.card('Dark Neon'));
    press(d.confirm()!.querySelectorAll<HTMLElement>('button')[1]);
    // One background, two removals and three additions.
    expect(S()._past.length - before).toBe(6);
    S().undo();
    S().undo();
    S().undo();
    S().undo();
    expect(S().elements.map((e) => e.id)).toEqual(['y']);
  });

  it.each([
    ['an empty slide', false],
    ['a slide it asks to replace', true],
  ])('applies nothing to %s while an output draws the slides, and says so', (_, asks) => {
    if (asks) S().addElement({ id: 'x', type: 'emoji', x: 0, y: 0, emoji: '🔥', fontSize: 52 });
    const before = S();
    setOutputRunning(true);
    const d = dialog();
    press(d.card('Bold Headline'));
    if (asks) press(d.confirm()!.querySelectorAll<HTMLElement>('button')[1]);
    expect(d.one('.tpl-refused')!.textContent).toBe('An export is running; apply the template when it has finished');
    expect(S()).toBe(before);
    expect(d.onClose).not.toHaveBeenCalled();
    setOutputRunning(false);
    press(d.card('Bold Headline'));
    if (asks) press(d.confirm()!.querySelectorAll<HTMLElement>('button')[1]);
    expect(S().elements).toHaveLength(3);
    d.open(false);
    d.open(true);
    expect(d.one('.tpl-refused')).toBeNull();
  });

  it('closes only the confirmation on Cancel or Escape', () => {
    S().addElement({ id: 'x', type: 'emoji', x: 0, y: 0, emoji: '🔥', fontSize: 52 });
    const d = dialog();
    press(d.card('Dark Neon'));
    press(d.confirm()!.querySelector<HTMLElement>('button')!);
    expect(d.confirm()).toBeNull();
    press(d.card('Dark Neon'));
    fire(document.body, 'keydown', { key: 'Escape' });
    expect(d.confirm()).toBeNull();
    expect(d.onClose).not.toHaveBeenCalled();
    expect(S().elements.map((e) => e.id)).toEqual(['x']);
    fire(document.body, 'keydown', { key: 'Escape' });
    expect(d.onClose).toHaveBeenCalledTimes(1);
  });

  it('lists the user templates newest first with preview, description or author', async () => {
    const d = dialog();
    press(d.tabs()[1]);
    await vi.waitFor(() => expect(d.cards()).toHaveLength(2));
    expect(
      d.cards().map((c) => [c.querySelector('.tpl-name')!.textContent, c.querySelector('.tpl-desc')?.textContent]),
    ).toEqual([
      ['New one', 'Fresh'],
      ['Old one', 'Ana'],
    ]);
    const img = d.cards()[0].querySelector('.tpl-preview img')!;
    expect([img.getAttribute('src'), img.getAttribute('alt')]).toEqual([preview, '']);
    expect((d.cards()[1].querySelector('.tpl-preview') as HTMLElement).style.background).toBe('#123456');
    expect(d.one('.tpl-import-row .btn')!.textContent).toBe('Import template');
    expect(d.one('.tpl-import-hint')!.textContent).toBe('Import a .tavrotemplate file');
    press(d.card('Old one'));
    expect(S().background).toEqual({ type: 'solid', color: '#123456' });
    expect(S().elements).toMatchObject([{ type: 'text', text: 'Mine', x: 5, y: 6, rotation: 0 }]);
  });

  it('deletes a user template without opening it and lists the rest', async () => {
    const d = dialog();
    press(d.tabs()[1]);
    await vi.waitFor(() => expect(d.cards()).toHaveLength(2));
    answer('delete_user_template', () => null);
    answer('list_user_templates', () => userEntries().slice(0, 1));
    const del = d.card('New one').querySelector<HTMLElement>('.tpl-delete')!;
    expect([del.className, del.title]).toEqual(['slide-action-btn danger tpl-delete', 'Delete template']);
    press(del);
    await vi.waitFor(() => expect(d.cards()).toHaveLength(1));
    expect(callsOf('delete_user_template')).toEqual([{ id: 'bb' }]);
    expect(d.onClose).not.toHaveBeenCalled();
    expect(d.tabs()[1].textContent).toBe('My templates (1)');
  });

  it('keeps the list when a delete fails', async () => {
    const d = dialog();
    press(d.tabs()[1]);
    await vi.waitFor(() => expect(d.cards()).toHaveLength(2));
    answer('delete_user_template', () => {
      throw 'invalid template id';
    });
    press(d.card('Old one').querySelector<HTMLElement>('.tpl-delete')!);
    await vi.waitFor(() => expect(callsOf('delete_user_template')).toHaveLength(1));
    expect(d.cards()).toHaveLength(2);
  });

  it('imports a template file onto the second tab, and says so when it is not one', async () => {
    answer('list_user_templates', () => []);
    const d = dialog();
    press(d.tabs()[1]);
    await vi.waitFor(() => expect(d.one('.tpl-empty')).not.toBeNull());
    expect(d.one('.tpl-empty')!.textContent).toBe(
      'No templates yet. Import a .tavrotemplate file, or save the current slide as a template from the slides bar.',
    );
    expect(d.tabs()[1].textContent).toBe('My templates');

    answer('plugin:dialog|open', () => '/home/me/bad.tavrotemplate');
    answer('plugin:fs|read_text_file', () => '{"schema":1,"meta":{"name":""}}');
    press(d.one('.tpl-import-row .btn')!);
    await vi.waitFor(() => expect(d.one('.tpl-import-hint')!.textContent).toBe('This file is not a valid template.'));
    expect(d.one('.tpl-import-hint')!.className).toBe('tpl-import-hint invalid');

    answer('plugin:fs|read_text_file', () => userEntries()[0].json);
    answer('save_user_template', () => 'aa');
    answer('list_user_templates', () => userEntries().slice(0, 1));
    press(d.one('.tpl-import-row .btn')!);
    await vi.waitFor(() => expect(d.cards()).toHaveLength(1));
    expect(d.one('.tpl-import-hint')!.textContent).toBe('Import a .tavrotemplate file');
  });

  it('reloads the list and clears the import message on every opening, keeping the tab', async () => {
    const d = dialog(false);
    expect(callsOf('list_user_templates')).toEqual([]);
    d.open(true);
    await vi.waitFor(() => expect(callsOf('list_user_templates')).toHaveLength(1));
    press(d.tabs()[1]);
    d.open(false);
    d.open(true);
    await vi.waitFor(() => expect(callsOf('list_user_templates')).toHaveLength(2));
    expect(d.tabs()[1].className).toBe('seg-btn active');
  });

  it('shows an empty list when listing fails', async () => {
    answer('list_user_templates', () => {
      throw 'Permission denied';
    });
    const d = dialog();
    press(d.tabs()[1]);
    await vi.waitFor(() => expect(d.one('.tpl-empty')).not.toBeNull());
  });
});
