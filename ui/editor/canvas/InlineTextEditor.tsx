import { useLayoutEffect, useRef, type CSSProperties } from 'react';
import type { CalloutElement, EmojiElement, TextElement } from '../model';
import { labelFontFamily, withFallback } from '../../base/fonts';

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
  // closed it, which leaves the element as it was.
  onClose(content: string | null): void;
}

export function InlineTextEditor({ el, onClose }: Props) {
  const ref = useRef<HTMLTextAreaElement>(null);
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
      defaultValue={el.type === 'emoji' ? el.emoji : el.text}
      spellCheck={false}
      onInput={(e) => fitToContent(e.currentTarget)}
      onKeyDown={(e) => {
        // Typing stays in the editor: no canvas shortcut sees these keys.
        e.stopPropagation();
        if (e.key === 'Escape') close(null);
      }}
      onBlur={(e) => close(e.currentTarget.value)}
    />
  );
}
