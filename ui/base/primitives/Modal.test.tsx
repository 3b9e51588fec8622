import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fire, press, render } from '../testing/render';
import { Modal } from './Modal';

afterEach(cleanup);

function parts(container: HTMLElement) {
  return {
    overlay: container.querySelector<HTMLElement>('.modal-overlay'),
    box: container.querySelector<HTMLElement>('.modal'),
    close: container.querySelector<HTMLElement>('.modal-close'),
    body: container.querySelector<HTMLElement>('.modal-body'),
  };
}

describe('Modal', () => {
  it('renders nothing while closed and adds no key listener', () => {
    const onClose = vi.fn();
    const { container } = render(
      <Modal isOpen={false} onClose={onClose} title="T">
        x
      </Modal>,
    );
    expect(container.innerHTML).toBe('');
    fire(window, 'keydown', { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
  });

  it('lays out header, title, close button and body at the given width', () => {
    const { container } = render(
      <Modal isOpen onClose={() => {}} title="Settings" width={560}>
        <p id="child">hello</p>
      </Modal>,
    );
    const { overlay, box, close, body } = parts(container);
    expect(overlay).not.toBeNull();
    expect(overlay!.style.zIndex).toBe('');
    expect(box!.style.width).toBe('560px');
    expect(container.querySelector('h2.modal-title')!.textContent).toBe('Settings');
    expect(close!.getAttribute('aria-label')).toBe('Close');
    expect(close!.querySelector('svg')!.getAttribute('width')).toBe('16');
    expect(body!.querySelector('#child')!.textContent).toBe('hello');
  });

  it('defaults to 420 px and lifts the overlay to a given stacking level', () => {
    const { container } = render(<Modal isOpen onClose={() => {}} title="T" zIndex={1100} />);
    expect(parts(container).box!.style.width).toBe('420px');
    expect(parts(container).overlay!.style.zIndex).toBe('1100');
  });

  const closers: [string, (c: HTMLElement) => void][] = [
    ['Escape', () => fire(window, 'keydown', { key: 'Escape' })],
    ['an overlay click', (c) => press(parts(c).overlay!)],
    ['the close button', (c) => press(parts(c).close!)],
  ];

  it.each(closers)('closes on %s while unlocked', (_, act) => {
    const onClose = vi.fn();
    const { container } = render(<Modal isOpen onClose={onClose} title="T" />);
    act(container);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each(closers)('ignores %s while locked, and closes on it once unlocked', (_, act) => {
    const onClose = vi.fn();
    const view = render(<Modal isOpen locked onClose={onClose} title="T" />);
    act(view.container);
    expect(onClose).not.toHaveBeenCalled();
    view.rerender(<Modal isOpen locked={false} onClose={onClose} title="T" />);
    act(view.container);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('ignores other keys', () => {
    const onClose = vi.fn();
    render(<Modal isOpen onClose={onClose} title="T" />);
    fire(window, 'keydown', { key: 'Enter' });
    expect(onClose).not.toHaveBeenCalled();
  });

  it('never closes on a click inside the box', () => {
    const onClose = vi.fn();
    const { container } = render(
      <Modal isOpen onClose={onClose} title="T">
        <input id="field" />
      </Modal>,
    );
    const { box, body } = parts(container);
    press(box!);
    press(body!);
    press(container.querySelector('#field')!);
    press(container.querySelector('.modal-title')!);
    expect(onClose).not.toHaveBeenCalled();
  });

  it('does not close when a press starts in the box and ends over the overlay', () => {
    const onClose = vi.fn();
    const { container } = render(
      <Modal isOpen onClose={onClose} title="T">
        <input id="field" />
      </Modal>,
    );
    const { overlay } = parts(container);
    // Dragging a text selection out of a field: the click lands on the overlay.
    press(container.querySelector('#field')!, overlay!, overlay!);
    expect(onClose).not.toHaveBeenCalled();
    press(overlay!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('removes its key listener when it closes and when it is taken down', () => {
    const onClose = vi.fn();
    const view = render(<Modal isOpen onClose={onClose} title="T" />);
    view.rerender(<Modal isOpen={false} onClose={onClose} title="T" />);
    fire(window, 'keydown', { key: 'Escape' });
    view.rerender(<Modal isOpen onClose={onClose} title="T" />);
    view.unmount();
    fire(window, 'keydown', { key: 'Escape' });
    expect(onClose).not.toHaveBeenCalled();
  });

  describe('with dialogs open over one another', () => {
    function Pair({
      lower,
      upper,
      upperLevel,
      upperLocked = false,
    }: {
      lower: () => void;
      upper: () => void;
      upperLevel?: number;
      upperLocked?: boolean;
    }) {
      return (
        <>
          <Modal isOpen onClose={lower} title="Settings" />
          <Modal isOpen onClose={upper} title="Credentials" zIndex={upperLevel} locked={upperLocked} />
        </>
      );
    }
    const escape = () => fire(window, 'keydown', { key: 'Escape' });

    it.each([
      ['a raised level', 1100],
      ['the same level, opened later', undefined],
    ])('gives Escape to the top one only, at %s', (_, upperLevel) => {
      const lower = vi.fn();
      const upper = vi.fn();
      const view = render(<Pair lower={lower} upper={upper} upperLevel={upperLevel} />);
      escape();
      expect([lower.mock.calls.length, upper.mock.calls.length]).toEqual([0, 1]);
      // The top one closed: the next Escape is the one beneath's.
      view.rerender(<Modal isOpen onClose={lower} title="Settings" />);
      escape();
      expect([lower.mock.calls.length, upper.mock.calls.length]).toEqual([1, 1]);
    });

    it('lets a locked top dialog keep Escape from the one beneath', () => {
      const lower = vi.fn();
      const upper = vi.fn();
      render(<Pair lower={lower} upper={upper} upperLevel={1100} upperLocked />);
      escape();
      expect([lower.mock.calls.length, upper.mock.calls.length]).toEqual([0, 0]);
    });

    it('keeps a raised dialog on top of one opened after it at a lower level', () => {
      const lower = vi.fn();
      const upper = vi.fn();
      const view = render(<Modal isOpen onClose={upper} title="Credentials" zIndex={1100} />);
      view.rerender(
        <>
          <Modal isOpen onClose={upper} title="Credentials" zIndex={1100} />
          <Modal isOpen onClose={lower} title="Settings" />
        </>,
      );
      escape();
      expect([lower.mock.calls.length, upper.mock.calls.length]).toEqual([0, 1]);
    });
  });
});
