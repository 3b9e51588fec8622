import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultBackground, type HydrateInput } from '../editor/model';
import { defaultPreset } from '../editor/presets';
import { useEditorStore } from '../editor/store';
import { setOutputRunning } from '../editor/outputRun';
import { cleanup, press, render } from '../base/testing/render';

// Stand-ins for the parts the frame hosts: each shows what the frame handed
// it, so the tests read the frame's flags and callbacks off the page.
const parts = vi.hoisted(() => ({
  read: null as null | (() => Promise<unknown>),
  reloaded: false,
  trouble: null as null | { kind: string },
  services: {
    checkForUpdateSilently: (() => {}) as () => void,
    readAutosave: (): Promise<unknown> => parts.read!(),
    hasContent: (input: { slides: { elements: unknown[] }[] }) => input.slides.some((s) => s.elements.length > 0),
    startAutosave: () => {},
    discardAutosave: async () => {},
    reloadedAfterProcessEnd: () => parts.reloaded,
    takeStoppedExport: () => null,
  },
}));

vi.mock('./frameParts', async () => {
  const { createElement: h } = await import('react');
  type Flags = { isOpen: boolean; onClose(): void; onOpenCredentials?(): void };
  const dialog = (name: string) => (p: Flags) =>
    p.isOpen
      ? h(
          'div',
          { 'data-dialog': name },
          h('button', { className: 'close', onClick: p.onClose }),
          p.onOpenCredentials && h('button', { className: 'credentials', onClick: p.onOpenCredentials }),
        )
      : null;
  return {
    CanvasArea: (await import('../editor/canvas/CanvasArea')).CanvasArea,
    CanvasStage: () => h('div', { 'data-part': 'canvas' }),
    TopBar: (p: Record<string, () => void>) =>
      h(
        'header',
        { 'data-part': 'topbar' },
        ['onOpenTemplates', 'onOpenSettings', 'onOpenVideo', 'onOpenPublish'].map((name) =>
          h('button', { key: name, 'data-open': name, onClick: p[name] }),
        ),
      ),
    LibrarySidebar: () => h('nav', { 'data-part': 'library' }),
    SaveTemplateButton: () => h('button', { 'data-part': 'save-template' }),
    LocalesDialog: dialog('locales'),
    TemplatesDialog: dialog('templates'),
    SettingsDialog: dialog('settings'),
    CredentialsDialog: dialog('credentials'),
    VideoDialog: dialog('video'),
    PublishDialog: dialog('publish'),
    RestoreDialog: (p: { isOpen: boolean; reloaded: boolean; onRestore(): void; onDiscard(): void }) =>
      p.isOpen
        ? h(
            'div',
            { 'data-dialog': p.reloaded ? 'restore reloaded' : 'restore' },
            h('button', { className: 'restore', onClick: p.onRestore }),
            h('button', { className: 'discard', onClick: p.onDiscard }),
          )
        : null,
    ReloadNotice: dialog('reloaded'),
    KeptSessionNotice: (p: { kept: { kept: string } | null; onClose(): void }) =>
      p.kept
        ? h('div', { 'data-dialog': `kept ${p.kept.kept}` }, h('button', { className: 'close', onClick: p.onClose }))
        : null,
    AutosaveNotice: (p: { trouble: { kind: string } | null }) =>
      p.trouble ? h('div', { 'data-dialog': `autosave ${p.trouble.kind}` }) : null,
    useAutosaveTrouble: () => parts.trouble,
    UpdateBanner: () => h('div', { 'data-part': 'banner' }),
    startupServices: parts.services,
  };
});

const { App } = await import('./App');

const stored: HydrateInput = {
  preset: defaultPreset,
  currentSlideIndex: 1,
  slides: ['A', 'B'].map((label) => ({
    id: label,
    label,
    elements: [{ id: `e${label}`, type: 'emoji' as const, x: 0, y: 0, emoji: '🔥', fontSize: 52 }],
    screenshot: null,
    background: { ...defaultBackground },
  })),
};

let spies: {
  check: ReturnType<typeof vi.fn>;
  start: ReturnType<typeof vi.fn>;
  discard: ReturnType<typeof vi.fn>;
};

beforeEach(() => {
  vi.useFakeTimers();
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  parts.read = async () => null;
  parts.reloaded = false;
  parts.trouble = null;
  spies = {
    check: vi.spyOn(parts.services, 'checkForUpdateSilently'),
    start: vi.spyOn(parts.services, 'startAutosave'),
    discard: vi.spyOn(parts.services, 'discardAutosave'),
  } as typeof spies;
});
afterEach(() => {
  cleanup();
  setOutputRunning(false);
  vi.restoreAllMocks();
  vi.useRealTimers();
});

async function mountApp() {
  const r = render(<App />);
  await act(() => vi.advanceTimersByTimeAsync(0));
  const q = (sel: string) => r.container.querySelector<HTMLElement>(sel);
  const open = () => [...r.container.querySelectorAll<HTMLElement>('[data-dialog]')].map((d) => d.dataset.dialog);
  return { ...r, q, open };
}

describe('the frame layout', () => {
  it('lays out the window in document order and says which runtime it is in', async () => {
    const { container } = await mountApp();
    const app = container.firstElementChild as HTMLElement;
    expect(app.className).toBe('app');
    expect(app.dataset.runtime).toBe('web');
    const shape = (el: Element): unknown => {
      const name = (el as HTMLElement).dataset.part ?? el.className;
      const keep = ['workspace', 'center-area', 'canvas-area'];
      return keep.includes(el.className) ? { [name]: [...el.children].map(shape) } : name;
    };
    expect([...app.children].map(shape)).toEqual([
      'topbar',
      { workspace: ['library', { 'center-area': [{ 'canvas-area': ['canvas'] }, 'slides-strip'] }, 'inspector'] },
      'banner',
    ]);
    expect(container.querySelector('.canvas-area')!.tagName).toBe('MAIN');
  });
});

describe('the dialog flags', () => {
  it.each(['templates', 'settings', 'video', 'publish'])(
    'the top bar opens %s, its own close clears it',
    async (name) => {
      const { q, open } = await mountApp();
      expect(open()).toEqual([]);
      press(q(`[data-open=onOpen${name[0].toUpperCase()}${name.slice(1)}]`)!);
      expect(open()).toEqual([name]);
      press(q(`[data-dialog=${name}] .close`)!);
      expect(open()).toEqual([]);
    },
  );

  it('opens credentials over settings and returns to settings when it closes', async () => {
    const { q, open } = await mountApp();
    press(q('[data-open=onOpenSettings]')!);
    press(q('[data-dialog=settings] .credentials')!);
    expect(open()).toEqual(['settings', 'credentials']);
    press(q('[data-dialog=credentials] .close')!);
    expect(open()).toEqual(['settings']);
  });

  it('mounts the dialogs in their order', async () => {
    parts.read = async () => stored;
    const { q, open } = await mountApp();
    for (const name of ['Publish', 'Video', 'Settings', 'Templates']) press(q(`[data-open=onOpen${name}]`)!);
    press(q('[data-dialog=settings] .credentials')!);
    expect(open()).toEqual(['templates', 'settings', 'credentials', 'video', 'publish', 'restore']);
  });
});

describe('the start-up sequence', () => {
  it('checks for an update silently 3000 ms after start', async () => {
    await mountApp();
    await act(() => vi.advanceTimersByTimeAsync(2999));
    expect(spies.check).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(spies.check).toHaveBeenCalledTimes(1);
  });

  it('cancels the check and drops the read when the frame goes first', async () => {
    let finish!: (v: unknown) => void;
    parts.read = () => new Promise((resolve) => (finish = resolve));
    const r = render(<App />);
    r.unmount();
    finish(stored);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(spies.check).not.toHaveBeenCalled();
    expect(spies.start).not.toHaveBeenCalled();
  });

  it('starts the automatic save at once when there is nothing to restore', async () => {
    parts.read = async () => ({ ...stored, slides: stored.slides.map((s) => ({ ...s, elements: [] })) });
    const { open } = await mountApp();
    expect(open()).toEqual([]);
    expect(spies.start).toHaveBeenCalledTimes(1);
  });

  it('offers a stored session and saves nothing until the user answers', async () => {
    parts.read = async () => stored;
    const { open } = await mountApp();
    expect(open()).toEqual(['restore']);
    act(() => useEditorStore.getState().addSlide());
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(spies.start).not.toHaveBeenCalled();
  });

  it('restores: hydrates first, then starts the automatic save', async () => {
    parts.read = async () => stored;
    const { q, open } = await mountApp();
    let slidesWhenStarted: string[] = [];
    spies.start.mockImplementation(() => {
      slidesWhenStarted = useEditorStore.getState().slides.map((s) => s.label);
    });
    press(q('[data-dialog^=restore] .restore')!);
    expect(open()).toEqual([]);
    expect(slidesWhenStarted).toEqual(['A', 'B']);
    expect(useEditorStore.getState().currentSlideIndex).toBe(1);
    expect(spies.start).toHaveBeenCalledTimes(1);
    expect(spies.discard).not.toHaveBeenCalled();
  });

  it('restores only once an export started behind the offer has drawn the project it started on', async () => {
    parts.read = async () => stored;
    const { q, open } = await mountApp();
    setOutputRunning(true);
    press(q('[data-dialog^=restore] .restore')!);
    expect(open()).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(useEditorStore.getState().slides.map((s) => s.label)).toEqual(['Slide 1']);
    expect(spies.start).not.toHaveBeenCalled();
    await act(async () => setOutputRunning(false));
    expect(useEditorStore.getState().slides.map((s) => s.label)).toEqual(['A', 'B']);
    expect(spies.start).toHaveBeenCalledTimes(1);
  });

  it('starts fresh: clears the stored save without waiting, keeps the project, starts saving', async () => {
    parts.read = async () => stored;
    spies.discard.mockImplementation(() => new Promise(() => {}));
    const { q, open } = await mountApp();
    press(q('[data-dialog=restore] .discard')!);
    expect(open()).toEqual([]);
    expect(spies.discard).toHaveBeenCalledTimes(1);
    expect(spies.start).toHaveBeenCalledTimes(1);
    expect(useEditorStore.getState().slides.map((s) => s.label)).toEqual(['Slide 1']);
  });
});

describe('a session that could not be read', () => {
  const cases: [string, unknown, string, number][] = [
    [
      'moved aside: says where it went and saves beside it',
      { kept: 'tavro-autosave-unreadable-1.json' },
      'kept tavro-autosave-unreadable-1.json',
      1,
    ],
  ];
  it.each(cases)('%s', async (_, read, shown, starts) => {
    parts.read = async () => read;
    const { q, open } = await mountApp();
    expect(open()).toEqual([shown]);
    expect(q('.frame-notices [data-dialog^=kept]')).not.toBeNull();
    expect(spies.start).toHaveBeenCalledTimes(starts);
    press(q('[data-dialog^=kept] .close')!);
    expect(open()).toEqual([]);
    expect(q('.frame-notices')).toBeNull();
    act(() => useEditorStore.getState().addSlide());
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(spies.start).toHaveBeenCalledTimes(starts);
  });
});

describe('what keeps the work from being saved automatically', () => {
  it('stands among the notices, beside the others, and is not put away by a press', async () => {
    parts.trouble = { kind: 'failing' };
    parts.reloaded = true;
    const { q, open } = await mountApp();
    expect(open()).toEqual(['reloaded', 'autosave failing']);
    press(q('[data-dialog=reloaded] .close')!);
    expect(open()).toEqual(['autosave failing']);
    expect(q('.frame-notices [data-dialog="autosave failing"]')).not.toBeNull();
  });
});

describe('after the shell loaded the page again', () => {
  const cases: [string, unknown, string[], string][] = [
    ['says so in the offer, gone with the answer', stored, ['restore reloaded'], '[data-dialog^=restore] .discard'],
    ['says so on its own without an offer', null, ['reloaded'], '[data-dialog=reloaded] .close'],
  ];
  it.each(cases)('%s', async (_, saved, shown, answer) => {
    parts.reloaded = true;
    parts.read = async () => saved;
    const { q, open } = await mountApp();
    expect(open()).toEqual(shown);
    press(q(answer)!);
    expect(open()).toEqual([]);
  });
});
