import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultBackground, type Slide } from '../../editor/model';
import { defaultPreset } from '../../editor/presets';
import { useEditorStore } from '../../editor/store';
import { cleanup, fire, press, render, typeInto } from '../../base/testing/render';
import { iconIn } from '../../base/testing/icons';
import type { ProgressCallback } from './videoCapture';
import * as videoExport from './videoExport';
import { VideoDialog } from './VideoDialog';

vi.mock('./videoExport', async (original) => {
  const actual = await original<typeof import('./videoExport')>();
  return {
    ...actual,
    exportAppPreview: vi.fn(actual.exportAppPreview),
    exportSocialVideo: vi.fn(actual.exportSocialVideo),
  };
});

const slides = (n: number): Slide[] =>
  Array.from({ length: n }, (_, i) => ({
    id: `s${i}`,
    label: `Slide ${i + 1}`,
    elements: [],
    screenshot: null,
    background: { ...defaultBackground },
  }));

beforeEach(() => useEditorStore.setState(useEditorStore.getInitialState(), true));
afterEach(() => {
  cleanup();
  vi.mocked(videoExport.exportAppPreview).mockReset();
  vi.mocked(videoExport.exportSocialVideo).mockReset();
});

// Lets the export's promises and the dynamic import run.
const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

function open(onClose = vi.fn()) {
  const r = render(<VideoDialog isOpen onClose={onClose} />);
  const q = <T extends HTMLElement = HTMLElement>(css: string) => r.container.querySelector<T>(css);
  const button = (text: string) =>
    [...r.container.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent === text);
  return { ...r, q, button, onClose };
}

describe('VideoDialog settings', () => {
  it('has its title, width, stacking level and footer', () => {
    const d = open();
    expect(d.q('.modal-title')!.textContent).toBe('App Preview videoBeta');
    expect(d.q('.modal-title .beta-tag')).not.toBeNull();
    expect(d.q('.modal')!.style.width).toBe('420px');
    expect(d.q('.modal-overlay')!.style.zIndex).toBe('1100');
    expect(d.q('.footer-note')!.textContent).toBe('H.264 · 30fps');
    press(d.button('Cancel')!);
    expect(d.onClose).toHaveBeenCalledTimes(1);
  });

  it('offers the App Preview and the three social formats', () => {
    const d = open();
    const options = [...d.q<HTMLSelectElement>('#video-format')!.options].map((o) => [o.value, o.textContent]);
    expect(options).toEqual([
      ['app-preview', 'App Preview (store)'],
      ['tiktok-9x16', 'TikTok / Reels / Shorts · 1080×1920'],
      ['feed-1x1', 'Feed post · 1080×1080'],
      ['wide-16x9', 'X / YouTube · 1920×1080'],
    ]);
  });

  it.each([
    [1, 3, 'app-preview', 'Total: 3s', true],
    [4, 3, 'app-preview', 'Total: 12s', true],
    [5, 3, 'app-preview', 'Total: 15s', false],
    [10, 3, 'app-preview', 'Total: 30s', false],
    [11, 3, 'app-preview', 'Total: 33s', true],
    [11, 3, 'feed-1x1', 'Total: 33s', false],
    [4, 8, 'app-preview', 'Total: 32s', true],
    [4, 5, 'app-preview', 'Total: 20s', false],
  ])('with %i slides at %i s as %s shows "%s"', (n, seconds, format, total, flagged) => {
    useEditorStore.getState().hydrate({ preset: defaultPreset, slides: slides(n), currentSlideIndex: 0 });
    const d = open();
    typeInto(d.q<HTMLSelectElement>('#video-format')!, format);
    typeInto(d.q<HTMLInputElement>('#video-seconds')!, String(seconds));
    expect(d.q('.video-summary')!.textContent).toBe(`Slides: ${n}${total}`);
    expect(d.q('.video-total')!.classList.contains('flagged')).toBe(flagged);
    expect(iconIn(d.q('.video-total')!)).toBe(flagged ? 'warning' : null);
    expect(d.q('.video-seconds')!.textContent).toBe(`${seconds}s`);
  });

  it('shows transition and Ken Burns for the App Preview, motion and the sound note for social formats', () => {
    const d = open();
    const segs = () =>
      [...d.container.querySelectorAll('.seg-btn')].map((b) => [b.textContent, b.classList.contains('active')]);
    expect(segs()).toEqual([
      ['Crossfade', true],
      ['Cut', false],
    ]);
    expect(d.q<HTMLInputElement>('.video-check input')!.checked).toBe(true);
    expect(d.q('.video-check')!.textContent).toBe('Ken Burns (subtle zoom)');
    typeInto(d.q<HTMLSelectElement>('#video-format')!, 'tiktok-9x16');
    expect(segs()).toEqual([
      ['Rise', true],
      ['Slide in', false],
      ['Showcase', false],
      ['None', false],
    ]);
    expect(d.q('.video-note')!.textContent).toBe('The video has no sound — add music when you post it.');
    expect(d.q('.video-check')).toBeNull();
  });
});

describe('VideoDialog export', () => {
  it('passes the App Preview choices and closes when done', async () => {
    vi.mocked(videoExport.exportAppPreview).mockResolvedValue(undefined);
    const d = open();
    typeInto(d.q<HTMLInputElement>('#video-seconds')!, '5');
    press(d.button('Cut')!);
    fire(d.q('.video-check input')!, 'click');
    press(d.button('Export video')!);
    await settle();
    expect(videoExport.exportAppPreview).toHaveBeenCalledWith(
      { secondsPerSlide: 5, transition: 'none', kenBurns: false, fps: 30 },
      expect.any(Function),
    );
    expect(d.onClose).toHaveBeenCalledTimes(1);
  });

  it('passes the social choices', async () => {
    vi.mocked(videoExport.exportSocialVideo).mockResolvedValue(undefined);
    const d = open();
    typeInto(d.q<HTMLSelectElement>('#video-format')!, 'wide-16x9');
    press(d.button('Showcase')!);
    press(d.button('Export video')!);
    await settle();
    expect(videoExport.exportSocialVideo).toHaveBeenCalledWith(
      { id: 'wide-16x9', w: 1920, h: 1080 },
      'showcase',
      3,
      30,
      expect.any(Function),
    );
  });

  it('shows the progress and stays open until the export ends', async () => {
    let report: ProgressCallback = () => {};
    let finish = () => {};
    vi.mocked(videoExport.exportAppPreview).mockImplementation(
      (_, onProgress) =>
        new Promise<void>((resolve) => {
          report = onProgress;
          finish = resolve;
        }),
    );
    const d = open();
    press(d.button('Export video')!);
    await settle();
    act(() => report({ phase: 'encoding', done: 10, total: 40 }));
    expect(d.q('.video-phase')!.textContent).toBe('Encoding — 10/40');
    expect(d.q('.progress-fill')!.style.width).toBe('25%');
    expect(d.button('Export video')).toBeUndefined();
    fire(window, 'keydown', { key: 'Escape' });
    press(d.q('.modal-close')!);
    expect(d.onClose).not.toHaveBeenCalled();
    act(() => report({ phase: 'saving', done: 40, total: 40 }));
    expect(d.q('.video-phase')!.textContent).toBe('Saving — 40/40');
    await act(async () => finish());
    expect(d.onClose).toHaveBeenCalledTimes(1);
  });

  it('shows why an export failed, and forgets it when opened again', async () => {
    // happy-dom has no WebCodecs: the real export fails at its first step.
    const d = open();
    press(d.button('Export video')!);
    await settle();
    expect(d.q('.msg-err')!.textContent).toBe('Video export needs WebCodecs, unavailable in this environment');
    expect(d.q('.video-settings')).not.toBeNull();
    expect(d.onClose).not.toHaveBeenCalled();
    d.rerender(<VideoDialog isOpen={false} onClose={d.onClose} />);
    d.rerender(<VideoDialog isOpen onClose={d.onClose} />);
    expect(d.q('.msg-err')).toBeNull();
  });
});
