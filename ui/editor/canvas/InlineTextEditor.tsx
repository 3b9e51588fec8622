import { useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import type { CalloutElement, EmojiElement, TextElement } from '../model';
import { composedText, labelFontFamily, withFallback } from '../../base/fonts';

export type EditableElement = TextElement | EmojiElement | CalloutElement;

// The same family list as the canvas draws the element in, so nothing changes
// face or width when editing starts.
export function editorStyle(el: EditableElement): CSSProperties {
  const callout = el.type === 'callout';
  const style = el.type === 'text' ? el.fontStyle : 'normal';
  const rotation = el.rotation ?? 0;
  return {
    left: callout ? el.x + 12 : el.x,
    top: callout ? el.y + 12 : el.y,
    fontSize: el.fontSize,
    fontFamily: el.type === 'text' ? withFallback(el.fontFamily) : callout ? labelFontFamily : 'serif',
    fontWeight: callout || style.includes('bold') ? 'bold' : 'normal',
    fontStyle: style.includes('italic') ? 'italic' : 'normal',
    color: el.type === 'text' ? el.fill : callout ? el.textColor : 'black',
    minWidth: 80,
    minHeight: el.fontSize + 8,
    transform: rotation !== 0 ? `rotate(${rotation}deg)` : undefined,
    transformOrigin: 'top left',
  };
}

// Grows with what is typed, since the text does not wrap.
function fitToContent(area: HTMLTextAreaElement) {
  area.style.width = '0px';
  area.style.height = '0px';
  area.style.width = `${area.scrollWidth + 2}px`;
  area.style.height = `${area.scrollHeight + 2}px`;
}

interface Props {
  el: EditableElement;
  // The typed content when the editor loses the focus; null when Escape
  // closed it or the text was left as shown, either of which leaves the
  // element as it was.
  onClose(content: string | null): void;
}

// The editor shows the text composed, as the canvas draws it: decomposed
// Hangul would otherwise show a box per jamo where the canvas shows syllables.
// So that merely opening and leaving the editor does not store the composed
// form in place of what was typed, a text left as shown is not written back.
function editorText(el: EditableElement): string {
  return composedText(el.type === 'emoji' ? el.emoji : el.text);
}

export function InlineTextEditor({ el, onClose }: Props) {
  const ref = useRef<HTMLTextAreaElement>(null);
  // What the editor opened with, which is what "unchanged" is measured against.
  const [shown] = useState(() => editorText(el));
  const closed = useRef(false);
  const close = (content: string | null) => {
    if (closed.current) return;
    closed.current = true;
    onClose(content);
  };
  useLayoutEffect(() => {
    const area = ref.current;
    if (!area) return;
    fitToContent(area);
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
  }, []);

  return (
    <textarea
      ref={ref}
      className="canvas-text-editor"
      style={editorStyle(el)}
      defaultValue={shown}
      spellCheck={false}
      onInput={(e) => fitToContent(e.currentTarget)}
      onKeyDown={(e) => {
        // Typing stays in the editor: no canvas shortcut sees these keys.
        e.stopPropagation();
        if (e.key === 'Escape') close(null);
      }}
      onBlur={(e) => close(e.currentTarget.value === shown ? null : e.currentTarget.value)}
    />
  );
}
