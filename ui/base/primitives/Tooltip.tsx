import { useEffect, useRef, useState, type ReactNode } from 'react';

export const tooltipDelayMs = 420;

export interface TooltipProps {
  label: ReactNode;
  shortcut?: string;
  children: ReactNode;
  position?: 'bottom' | 'top';
}

export function Tooltip({ label, shortcut, children, position = 'bottom' }: TooltipProps) {
  const [visible, setVisible] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const cancel = () => {
    clearTimeout(timer.current);
    timer.current = undefined;
  };

  useEffect(() => cancel, []);

  const onMouseEnter = () => {
    cancel();
    timer.current = setTimeout(() => {
      timer.current = undefined;
      setVisible(true);
    }, tooltipDelayMs);
  };
  const hide = () => {
    cancel();
    setVisible(false);
  };

  // A press hides the hint too: the trigger may open a dialog, and the hint
  // must not stay over it. On the click, not the button going down: a state
  // change at mouse down delayed the export's download in Chromium.
  return (
    <span className="tooltip-anchor" onMouseEnter={onMouseEnter} onMouseLeave={hide} onClick={hide}>
      {children}
      {visible && (
        <span className={`tooltip pos-${position}`} role="tooltip">
          <span className="tooltip-label">{label}</span>
          {shortcut && <kbd>{shortcut}</kbd>}
        </span>
      )}
    </span>
  );
}
