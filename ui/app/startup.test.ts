import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultBackground, type HydrateInput } from '../editor/model';
import { defaultPreset } from '../editor/presets';
import type { KeptSession } from './autosave';
import { runStartup, silentCheckDelayMs, type StartupServices } from './startup';

const stored = (withContent: boolean): HydrateInput => ({
  preset: defaultPreset,
  currentSlideIndex: 0,
  slides: [
    {
      id: 's',
      label: 'Slide 1',
      elements: withContent ? [{ id: 'e', type: 'emoji', x: 0, y: 0, emoji: '🔥', fontSize: 52 }] : [],
      screenshot: null,
      background: { ...defaultBackground },
    },
  ],
});

type Read = () => Promise<HydrateInput | KeptSession | null>;

function services(read: Read, reloaded = false) {
  return {
    checkForUpdateSilently: vi.fn<StartupServices['checkForUpdateSilently']>(),
    readAutosave: vi.fn(read),
    hasContent: vi.fn((input: HydrateInput) => input.slides.some((s) => s.elements.length > 0)),
    startAutosave: vi.fn(),
    discardAutosave: vi.fn(async () => undefined),
    reloadedAfterProcessEnd: vi.fn(() => reloaded),
  };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the silent update check', () => {
  it('runs once, 3000 ms after start', async () => {
    const s = services(async () => null);
    runStartup(s, vi.fn(), vi.fn(), vi.fn());
    await vi.advanceTimersByTimeAsync(silentCheckDelayMs - 1);
    expect(s.checkForUpdateSilently).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(s.checkForUpdateSilently).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(s.checkForUpdateSilently).toHaveBeenCalledTimes(1);
  });

  it('is cancelled when the frame goes first', async () => {
    const s = services(async () => null);
    const stop = runStartup(s, vi.fn(), vi.fn(), vi.fn());
    await vi.advanceTimersByTimeAsync(2000);
    stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(s.checkForUpdateSilently).not.toHaveBeenCalled();
  });

  it('handles its own failure, leaving no trace', async () => {
    const s = services(async () => null);
    const handlers: unknown[] = [];
    // A plain function: a mock would attach handlers of its own to track the
    // result. The rejection is made only when the check runs, so nothing is
    // left unhandled while the timer waits.
    const checkForUpdateSilently = () => {
      const failing = Promise.reject(new Error('offline'));
      const then = failing.then.bind(failing);
      failing.then = ((onFulfilled, onRejected) => {
        handlers.push(onRejected);
        return then(onFulfilled, onRejected);
      }) as typeof failing.then;
      return failing;
    };
    runStartup({ ...s, checkForUpdateSilently }, vi.fn(), vi.fn(), vi.fn());
    await vi.advanceTimersByTimeAsync(silentCheckDelayMs);
    expect(handlers.some((h) => typeof h === 'function')).toBe(true);
  });
});

describe('restore offer or automatic save', () => {
  const aside: KeptSession = { kept: 'tavro-autosave-unreadable-20261217-061900.json' };
  const cases: [string, Read, { offered: boolean; started: boolean; kept?: KeptSession }][] = [
    ['a save with content is offered', async () => stored(true), { offered: true, started: false }],
    ['a save without content starts the automatic save', async () => stored(false), { offered: false, started: true }],
    ['no save starts the automatic save', async () => null, { offered: false, started: true }],
    [
      'a failed read counts as no save',
      () => Promise.reject(new Error('read_autosave: denied')),
      { offered: false, started: true },
    ],
    [
      'a session moved aside is told, and the automatic save starts beside it',
      async () => aside,
      { offered: false, started: true, kept: aside },
    ],
  ];

  it.each(cases)('%s', async (_, read, expected) => {
    const s = services(read);
    const offer = vi.fn();
    const tellKept = vi.fn();
    runStartup(s, offer, vi.fn(), tellKept);
    expect(s.readAutosave).toHaveBeenCalledTimes(1);
    await settle();
    expect(offer).toHaveBeenCalledTimes(expected.offered ? 1 : 0);
    expect(s.startAutosave).toHaveBeenCalledTimes(expected.started ? 1 : 0);
    expect(tellKept.mock.calls).toEqual(expected.kept ? [[expected.kept]] : []);
    if (expected.offered) expect(offer.mock.calls[0][0]).toEqual(stored(true));
  });

  it('reads before the update check is due', async () => {
    const s = services(async () => null);
    runStartup(s, vi.fn(), vi.fn(), vi.fn());
    await settle();
    expect(s.startAutosave).toHaveBeenCalled();
    expect(s.checkForUpdateSilently).not.toHaveBeenCalled();
  });

  it('drops a read that finishes after the frame went', async () => {
    let finish!: (v: HydrateInput | null) => void;
    const s = services(() => new Promise((resolve) => (finish = resolve)));
    const offer = vi.fn();
    const stop = runStartup(s, offer, vi.fn(), vi.fn());
    stop();
    finish(stored(true));
    await settle();
    expect(offer).not.toHaveBeenCalled();
    expect(s.startAutosave).not.toHaveBeenCalled();
  });
});

describe('the word that the shell loaded the page again', () => {
  const cases: [string, Read, boolean, string[]][] = [
    ['comes with the offer', async () => stored(true), true, ['offer', 'reloaded']],
    ['comes without an offer', async () => null, true, ['start', 'reloaded']],
    ['is not said after a start of its own', async () => stored(true), false, ['offer']],
    [
      'comes beside the word of where the session was kept',
      async () => ({ kept: 'tavro-autosave-unreadable-1.json' }),
      true,
      ['start', 'kept', 'reloaded'],
    ],
  ];

  it.each(cases)('%s', async (_, read, reloaded, expected) => {
    const calls: string[] = [];
    const s = services(read, reloaded);
    s.startAutosave.mockImplementation(() => calls.push('start'));
    runStartup(
      s,
      () => calls.push('offer'),
      () => calls.push('reloaded'),
      () => calls.push('kept'),
    );
    await settle();
    expect(calls).toEqual(expected);
  });
});
