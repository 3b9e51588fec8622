import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FrameErrorBoundary } from './FrameErrorBoundary';
import { cleanup, render } from '../base/testing/render';

afterEach(cleanup);
beforeEach(() => {
  // React reports each caught error on the console as well.
  vi.spyOn(console, 'error').mockImplementation(() => {});
  return () => vi.restoreAllMocks();
});

let broken = false;
function Part() {
  if (broken) throw new TypeError("Cannot read properties of undefined (reading 'length')");
  return <p className="part">drawn</p>;
}

describe('FrameErrorBoundary', () => {
  it('draws the frame while nothing fails', () => {
    broken = false;
    const onError = vi.fn();
    const { container } = render(
      <FrameErrorBoundary onError={onError}>
        <Part />
      </FrameErrorBoundary>,
    );
    expect(container.querySelector('.part')!.textContent).toBe('drawn');
    expect(onError).not.toHaveBeenCalled();
  });

  it('shows what failed instead of an empty window, holds the automatic save and offers the reload', () => {
    broken = false;
    const onError = vi.fn();
    const reload = vi.fn();
    const tree = (
      <FrameErrorBoundary onError={onError} reload={reload}>
        <Part />
      </FrameErrorBoundary>
    );
    const r = render(tree);
    broken = true;
    r.rerender(
      <FrameErrorBoundary onError={onError} reload={reload}>
        <Part key="again" />
      </FrameErrorBoundary>,
    );
    const box = r.container.querySelector('.frame-failure .confirm')!;
    expect(box.getAttribute('role')).toBe('alertdialog');
    expect(box.querySelector('.confirm-title')!.textContent).toBe('Something went wrong');
    expect(box.querySelector('.frame-failure-detail')!.textContent).toBe(
      "Cannot read properties of undefined (reading 'length')",
    );
    expect(onError).toHaveBeenCalledTimes(1);
    act(() => box.querySelector<HTMLButtonElement>('.btn-primary')!.click());
    expect(reload).toHaveBeenCalledTimes(1);
    expect(r.container.querySelector('.part')).toBeNull();
  });
});
