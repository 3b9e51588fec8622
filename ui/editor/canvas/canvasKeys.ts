// The canvas shortcuts. They stay out of the way of typing: nothing happens
// while the inline editor is open or a field has the focus; and nothing
// happens to the slide hidden behind an open dialog.

export type CanvasKeyAction = 'undo' | 'redo' | 'duplicate' | 'delete' | null;

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

// The rows in the order they are tried; the first match wins. Z is matched in
// either case, so Caps Lock and Shift do not change it.
export function canvasKeyAction(e: KeyLike): CanvasKeyAction {
  const mod = e.ctrlKey || e.metaKey;
  const z = e.key === 'z' || e.key === 'Z';
  if (mod && z && !e.shiftKey) return 'undo';
  if (mod && z && e.shiftKey) return 'redo';
  if (e.ctrlKey && e.key === 'y') return 'redo';
  if (mod && e.key === 'd') return 'duplicate';
  if (e.key === 'Backspace' || e.key === 'Delete') return 'delete';
  return null;
}

export function isTypingTarget(el: Element | null): boolean {
  if (!el) return false;
  const tag = el.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || (el as HTMLElement).isContentEditable === true;
}

export interface KeyTarget {
  undo(): void;
  redo(): void;
  duplicate(id: string): void;
  // Deletes the selected thing and clears the selection.
  remove(id: string): void;
}

export interface KeyContext {
  editing: boolean;
  dialogOpen?: boolean;
  focused: Element | null;
  selectedId: string | null;
}

export function canvasKeyHandler(e: KeyLike & { preventDefault(): void }, ctx: KeyContext, target: KeyTarget): void {
  if (ctx.editing || ctx.dialogOpen || isTypingTarget(ctx.focused)) return;
  switch (canvasKeyAction(e)) {
    case 'undo':
      e.preventDefault();
      target.undo();
      return;
    case 'redo':
      e.preventDefault();
      target.redo();
      return;
    case 'duplicate':
      e.preventDefault();
      if (ctx.selectedId !== null) target.duplicate(ctx.selectedId);
      return;
    case 'delete':
      // The key's own action is left alone.
      if (ctx.selectedId !== null) target.remove(ctx.selectedId);
      return;
  }
}
