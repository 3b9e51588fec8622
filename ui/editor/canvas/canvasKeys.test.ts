import { describe, expect, it, vi } from 'vitest';
import { canvasKeyAction, canvasKeyHandler, isTypingTarget, type KeyContext } from './canvasKeys';

const key = (k: string, mods: Partial<{ ctrl: boolean; meta: boolean; shift: boolean }> = {}) => ({
  key: k,
  ctrlKey: !!mods.ctrl,
  metaKey: !!mods.meta,
  shiftKey: !!mods.shift,
});

describe('canvasKeyAction', () => {
  it.each([
    ['Ctrl+Z', key('z', { ctrl: true }), 'undo'],
    ['Cmd+Z', key('z', { meta: true }), 'undo'],
    ['Ctrl+Z with Caps Lock', key('Z', { ctrl: true }), 'undo'],
    ['Ctrl+Shift+Z', key('Z', { ctrl: true, shift: true }), 'redo'],
    ['Cmd+Shift+Z', key('z', { meta: true, shift: true }), 'redo'],
    ['Ctrl+Y', key('y', { ctrl: true }), 'redo'],
    ['Cmd+Y is no redo', key('y', { meta: true }), null],
    ['Ctrl+D', key('d', { ctrl: true }), 'duplicate'],
    ['Cmd+D', key('d', { meta: true }), 'duplicate'],
    ['Backspace', key('Backspace'), 'delete'],
    ['Delete with modifiers', key('Delete', { ctrl: true, shift: true }), 'delete'],
    ['a plain Z', key('z'), null],
    ['a plain D', key('d'), null],
    ['Escape', key('Escape'), null],
  ])('%s', (_name, e, action) => {
    expect(canvasKeyAction(e)).toBe(action);
  });
});

describe('canvasKeyHandler', () => {
  const run = (e: ReturnType<typeof key>, ctx: Partial<KeyContext> = {}) => {
    const target = { undo: vi.fn(), redo: vi.fn(), duplicate: vi.fn(), remove: vi.fn() };
    const preventDefault = vi.fn();
    canvasKeyHandler({ ...e, preventDefault }, { editing: false, focused: null, selectedId: 'a', ...ctx }, target);
    return { ...target, preventDefault };
  };

  it('undoes and redoes with the default action prevented', () => {
    const u = run(key('z', { ctrl: true }));
    expect(u.undo).toHaveBeenCalledOnce();
    expect(u.preventDefault).toHaveBeenCalledOnce();
    const r = run(key('z', { ctrl: true, shift: true }));
    expect(r.redo).toHaveBeenCalledOnce();
    expect(r.undo).not.toHaveBeenCalled();
  });

  it('duplicates the selection, and prevents the default even without one', () => {
    expect(run(key('d', { ctrl: true })).duplicate).toHaveBeenCalledWith('a');
    const none = run(key('d', { ctrl: true }), { selectedId: null });
    expect(none.duplicate).not.toHaveBeenCalled();
    expect(none.preventDefault).toHaveBeenCalledOnce();
  });

  it('deletes the selection without preventing the key', () => {
    const d = run(key('Backspace'), { selectedId: '__screenshot__' });
    expect(d.remove).toHaveBeenCalledWith('__screenshot__');
    expect(d.preventDefault).not.toHaveBeenCalled();
    expect(run(key('Delete'), { selectedId: null }).remove).not.toHaveBeenCalled();
  });

  it.each([
    ['the inline editor is open', { editing: true }],
    ['an input field has the focus', { focused: document.createElement('input') }],
    ['a text area has the focus', { focused: document.createElement('textarea') }],
    ['a dialog is open over the canvas', { dialogOpen: true }],
  ])('does nothing while %s', (_name, ctx) => {
    for (const e of [key('Backspace'), key('z', { ctrl: true }), key('d', { ctrl: true })]) {
      const r = run(e, ctx);
      expect([r.remove, r.undo, r.duplicate, r.preventDefault].every((f) => f.mock.calls.length === 0)).toBe(true);
    }
  });

  it('tells typing targets from the rest', () => {
    const editable = document.createElement('div');
    editable.contentEditable = 'true';
    document.body.append(editable);
    expect(isTypingTarget(editable)).toBe(true);
    expect(isTypingTarget(document.createElement('button'))).toBe(false);
    expect(isTypingTarget(document.body)).toBe(false);
    expect(isTypingTarget(null)).toBe(false);
    editable.remove();
  });
});
