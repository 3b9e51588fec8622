import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type ReactNode } from 'react';
import { useEditorStore } from '../store';
import { screenshotId, type Element, type Screenshot } from '../model';
import { Icon } from '../../base/primitives/Icon';
import type { StringKey } from '../../base/i18n/stringTables';
import { useTranslation } from '../../base/i18n/useTranslation';
import { BackgroundPanel } from './BackgroundPanel';
import { ArrowPanel, CalloutPanel, FrameImagePanel, ScreenshotTiltPanel } from './ElementPanels';
import { LayerList } from './LayerList';
import { TextPanel } from './TextPanel';
import './inspector.css';

export const inspectorWidth = { start: 260, min: 220, max: 480 } as const;

export function clampInspectorWidth(width: number): number {
  return Math.min(inspectorWidth.max, Math.max(inspectorWidth.min, width));
}

// Title and panel for what is selected. Emoji and placeholders have nothing
// of their own to edit, so they show the slide's background.
function content(
  selectedId: string | null,
  elements: Element[],
  screenshot: Screenshot | null,
): { title: StringKey; panel: ReactNode; selected: boolean } {
  if (selectedId === screenshotId && screenshot) {
    return { title: 'sidebar.screenshot', panel: <ScreenshotTiltPanel tilt={screenshot.tilt ?? 0} />, selected: true };
  }
  const el = selectedId === null ? undefined : elements.find((e) => e.id === selectedId);
  switch (el?.type) {
    case 'text':
      return { title: 'sidebar.text', panel: <TextPanel key={el.id} el={el} />, selected: true };
    case 'arrow':
      return { title: 'sidebar.arrow', panel: <ArrowPanel key={el.id} el={el} />, selected: true };
    case 'callout':
      return { title: 'sidebar.callout', panel: <CalloutPanel key={el.id} el={el} />, selected: true };
    case 'frame':
      return { title: 'sidebar.device', panel: <FrameImagePanel key={el.id} el={el} />, selected: true };
    case 'image':
      return { title: 'sidebar.imageEl', panel: <FrameImagePanel key={el.id} el={el} />, selected: true };
    default:
      return { title: 'inspector.slide', panel: <BackgroundPanel />, selected: el !== undefined };
  }
}

// The width drag: moving left widens the panel. Listeners sit on the window
// so the drag goes on wherever the pointer wanders, and end with the release.
function useResizableWidth() {
  const [width, setWidth] = useState<number>(inspectorWidth.start);
  const [dragging, setDragging] = useState(false);
  const start = useRef({ startX: 0, startWidth: 0 });

  useEffect(() => {
    if (!dragging) return;
    const onMove = (e: MouseEvent) => {
      // A release outside the window never reaches the page; the next move
      // without the button held ends the drag instead of dragging on.
      if ((e.buttons & 1) === 0) {
        setDragging(false);
        return;
      }
      setWidth(clampInspectorWidth(start.current.startWidth + start.current.startX - e.clientX));
    };
    const onUp = () => setDragging(false);
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
    return () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
    };
  }, [dragging]);

  const onHandleDown = (e: ReactMouseEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    start.current = { startX: e.clientX, startWidth: width };
    setDragging(true);
  };

  return { width, dragging, onHandleDown };
}

export function Inspector() {
  const t = useTranslation();
  const selectedId = useEditorStore((s) => s.selectedId);
  const elements = useEditorStore((s) => s.elements);
  const screenshot = useEditorStore((s) => s.screenshot);
  const { width, dragging, onHandleDown } = useResizableWidth();
  const { title, panel, selected } = content(selectedId, elements, screenshot);

  return (
    <aside
      className={dragging ? 'inspector resizing' : 'inspector'}
      style={{ width, minWidth: width, maxWidth: width }}
    >
      <div className={dragging ? 'inspector-resize dragging' : 'inspector-resize'} onMouseDown={onHandleDown} />
      <div className="insp-props">
        <div className="insp-title">
          <span>{t(title)}</span>
          {selected && (
            <button
              type="button"
              className="insp-deselect"
              onClick={() => useEditorStore.getState().setSelectedId(null)}
            >
              <Icon name="x" size={11} />
              {t('inspector.deselect')}
            </button>
          )}
        </div>
        {panel}
      </div>
      <LayerList />
    </aside>
  );
}
