import type { TextElement } from '../model';
import { useEditorStore } from '../store';
import { keepFromCanvas } from './keepFromCanvas';
import { toolbarPosition } from './placement';
import { fontChoices, toggleBold, toggleItalic } from './textLayout';

export function TextToolbar({ el }: { el: TextElement }) {
  const canvasWidth = useEditorStore((s) => s.canvasWidth);
  const update = (patch: Partial<TextElement>) => useEditorStore.getState().updateElement(el.id, patch);
  const { left, top } = toolbarPosition(el.x, el.y, el.fontSize, canvasWidth);
  const bold = el.fontStyle.includes('bold');
  const italic = el.fontStyle.includes('italic');

  return (
    <div className="floating-toolbar" style={{ left, top }} onMouseDown={keepFromCanvas} onClick={keepFromCanvas}>
      <select className="ft-font" value={el.fontFamily} onChange={(e) => update({ fontFamily: e.target.value })}>
        {fontChoices(el.fontFamily).map((f) => (
          <option key={f} value={f} style={{ fontFamily: f }}>
            {f}
          </option>
        ))}
      </select>
      <span className="ft-divider" />
      <div className="ft-size-group">
        <button type="button" className="ft-btn" onClick={() => update({ fontSize: Math.max(8, el.fontSize - 2) })}>
          −
        </button>
        <span className="ft-size-val">{el.fontSize}</span>
        <button type="button" className="ft-btn" onClick={() => update({ fontSize: Math.min(300, el.fontSize + 2) })}>
          +
        </button>
      </div>
      <span className="ft-divider" />
      <button
        type="button"
        className={`ft-btn ft-bold${bold ? ' active' : ''}`}
        aria-pressed={bold}
        onClick={() => update({ fontStyle: toggleBold(el.fontStyle) })}
      >
        B
      </button>
      <button
        type="button"
        className={`ft-btn ft-italic${italic ? ' active' : ''}`}
        aria-pressed={italic}
        onClick={() => update({ fontStyle: toggleItalic(el.fontStyle) })}
      >
        I
      </button>
      <span className="ft-divider" />
      <label className="ft-color-label" title="Text color">
        <span className="ft-color-swatch" style={{ background: el.fill }} />
        <input
          type="color"
          className="ft-color-input"
          value={el.fill}
          onChange={(e) => update({ fill: e.target.value })}
        />
      </label>
    </div>
  );
}
