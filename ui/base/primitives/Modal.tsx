import { useEffect, useRef, type MouseEvent, type ReactNode } from 'react';
import { Icon } from './Icon';

export interface ModalProps {
  isOpen: boolean;
  onClose: () => void;
  title: ReactNode;
  width?: number;
  locked?: boolean;
  children?: ReactNode;
  zIndex?: number;
}

// The open dialogs. Escape belongs to the topmost one alone: the highest
// stacking level, and of those the one opened last. A dialog raised over
// another (credentials over settings) closes by itself and leaves the one
// beneath open.
interface OpenDialog {
  level: number;
  order: number;
}
const openDialogs = new Set<OpenDialog>();
let openings = 0;
const defaultLevel = 1000;

function isTopmost(dialog: OpenDialog): boolean {
  for (const other of openDialogs) {
    if (other.level > dialog.level || (other.level === dialog.level && other.order > dialog.order)) return false;
  }
  return true;
}

export function Modal({ isOpen, onClose, title, width = 420, locked = false, children, zIndex }: ModalProps) {
  // Set on every press so that a press that starts inside the box (selecting text in a
  // field, say) and is released over the overlay does not count as an overlay click.
  const pressedOnOverlay = useRef(false);
  // Read when the key comes, so that a change of either keeps the dialog's
  // place in the order.
  const latest = useRef({ onClose, locked });
  latest.current = { onClose, locked };

  useEffect(() => {
    if (!isOpen) return;
    const dialog: OpenDialog = { level: zIndex ?? defaultLevel, order: ++openings };
    openDialogs.add(dialog);
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && isTopmost(dialog) && !latest.current.locked) latest.current.onClose();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => {
      openDialogs.delete(dialog);
      window.removeEventListener('keydown', onKeyDown);
    };
  }, [isOpen, zIndex]);

  if (!isOpen) return null;

  const close = () => {
    if (!locked) onClose();
  };
  const onOverlayMouseDown = (e: MouseEvent) => {
    pressedOnOverlay.current = e.target === e.currentTarget;
  };
  const onOverlayClick = (e: MouseEvent) => {
    const fromOverlay = e.target === e.currentTarget && pressedOnOverlay.current;
    pressedOnOverlay.current = false;
    if (fromOverlay) close();
  };

  return (
    <div
      className="modal-overlay"
      style={zIndex === undefined ? undefined : { zIndex }}
      onMouseDown={onOverlayMouseDown}
      onClick={onOverlayClick}
    >
      <div className="modal" role="dialog" aria-modal="true" style={{ width }} onClick={(e) => e.stopPropagation()}>
        <div className="modal-header">
          <h2 className="modal-title">{title}</h2>
          <button type="button" className="modal-close" aria-label="Close" onClick={close}>
            <Icon name="x" size={16} />
          </button>
        </div>
        <div className="modal-body">{children}</div>
      </div>
    </div>
  );
}
