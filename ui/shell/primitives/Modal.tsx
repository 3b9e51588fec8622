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

export function Modal({ isOpen, onClose, title, width = 420, locked = false, children, zIndex }: ModalProps) {
  // Set on every press so that a press that starts inside the box (selecting text in a
  // field, say) and is released over the overlay does not count as an overlay click.
  const pressedOnOverlay = useRef(false);

  useEffect(() => {
    if (!isOpen || locked) return;
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [isOpen, locked, onClose]);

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
