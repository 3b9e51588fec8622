import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSettingsStore } from '../../base/i18n/settingsStore';
import { cleanup, press, render } from '../../base/testing/render';
import { iconIn } from '../../base/testing/icons';
import { useUpdateStore, type UpdateState } from '../updates/updateStore';

// Whether the page runs inside the desktop shell is decided per case.
const shell = vi.hoisted(() => ({ desktop: false }));
vi.mock('../../base/native', async (original) => ({
  ...(await original<typeof import('../../base/native')>()),
  get isDesktop() {
    return shell.desktop;
  },
}));

const { SettingsDialog } = await import('./SettingsDialog');

const initial = useUpdateStore.getState();

// The dialog loads the shell's modules on first use; loading them once here
// keeps a cold import from outlasting settle() below.
beforeAll(async () => {
  await Promise.all([
    import('../../base/api/core'),
    import('../../base/api/path'),
    import('../../base/api/updater'),
    import('../../base/api/opener'),
  ]);
});

beforeEach(() => {
  shell.desktop = false;
  useSettingsStore.setState({ locale: 'en' });
  useUpdateStore.setState(initial, true);
});
afterEach(() => {
  cleanup();
  delete window.__TAVRO__;
  vi.restoreAllMocks();
  localStorage.clear();
});

// Lets pending promises (the version request, lazy imports) finish inside act.
async function settle(times = 5) {
  for (let i = 0; i < times; i++) {
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
  }
}

function open(props: Partial<{ onClose(): void; onOpenCredentials(): void }> = {}) {
  const none = () => {};
  return render(
    <SettingsDialog isOpen onClose={props.onClose ?? none} onOpenCredentials={props.onOpenCredentials ?? none} />,
  );
}

const text = (c: HTMLElement, selector: string) => c.querySelector(selector)?.textContent ?? null;
const button = (c: HTMLElement, label: string) =>
  [...c.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent === label)!;

describe('SettingsDialog', () => {
  it('is a 360 px dialog with its four sections in order', async () => {
    const { container } = open();
    await settle();
    expect(container.querySelector<HTMLElement>('.modal')!.style.width).toBe('360px');
    expect(text(container, '.modal-title')).toBe('Settings');
    expect(container.querySelector('.modal-title svg')!.getAttribute('width')).toBe('17');
    expect([...container.querySelectorAll('.field-label')].map((l) => l.textContent)).toEqual([
      'Language',
      'Publishing',
      'Updates',
      'Support',
    ]);
    expect([...container.querySelectorAll('.settings-wide')].map((b) => b.textContent)).toEqual([
      'Publishing credentials',
      'Check for updates',
      'Copy diagnostics',
    ]);
  });

  it('switches the interface language at once', () => {
    const { container } = open();
    const segments = () => [...container.querySelectorAll<HTMLButtonElement>('.seg .seg-btn')];
    expect(segments().map((b) => [b.textContent, b.classList.contains('active')])).toEqual([
      ['English', true],
      ['Português', false],
      ['Español', false],
    ]);
    press(segments()[1]);
    expect(useSettingsStore.getState().locale).toBe('pt');
    expect(segments().map((b) => b.classList.contains('active'))).toEqual([false, true, false]);
    expect(text(container, '.modal-title')).toBe('Configurações');
    expect(text(container, '.field-label')).toBe('Idioma');
  });

  it('opens the credentials dialog through the frame and closes through Modal', () => {
    const onOpenCredentials = vi.fn();
    const onClose = vi.fn();
    const { container } = open({ onOpenCredentials, onClose });
    press(button(container, 'Publishing credentials'));
    expect(onOpenCredentials).toHaveBeenCalledTimes(1);
    expect(onClose).not.toHaveBeenCalled();
    press(container.querySelector('.modal-close')!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each<[string, Partial<UpdateState>, string | null, string | null]>([
    ['available', { status: 'available', version: '0.2.0' }, 'Tavro 0.2.0 is available', 'Update'],
    ['available without a version', { status: 'available', version: null }, 'Tavro  is available', 'Update'],
    ['downloading', { status: 'downloading', progress: 0.5 }, 'Downloading update… 50%', null],
    ['ready', { status: 'ready' }, 'Update ready', 'Restart to apply'],
  ])('offers the update while %s', (_, state, line, action) => {
    const install = vi.fn(async () => {});
    const restart = vi.fn(async () => {});
    useUpdateStore.setState({ ...state, install, restart });
    const { container } = open();
    expect(text(container, '.settings-update-text')).toBe(line);
    expect(text(container, '.settings-update-row .btn-primary')).toBe(action);
    expect(container.querySelectorAll('.settings-wide')).toHaveLength(2);
    if (action) press(container.querySelector('.settings-update-row .btn-primary')!);
    expect(install).toHaveBeenCalledTimes(action === 'Update' ? 1 : 0);
    expect(restart).toHaveBeenCalledTimes(action === 'Restart to apply' ? 1 : 0);
  });

  it('checks by hand, disabled while checking, with the outcome on the status line', () => {
    const checkForUpdate = vi.fn(async () => {});
    useUpdateStore.setState({ checkForUpdate });
    const { container } = open();
    press(button(container, 'Check for updates'));
    expect(checkForUpdate).toHaveBeenCalledWith({ manual: true });

    act(() => useUpdateStore.setState({ status: 'checking' }));
    expect(button(container, 'Checking…').disabled).toBe(true);
    act(() => useUpdateStore.setState({ status: 'upToDate' }));
    expect(text(container, '.settings-status')).toBe("You're on the latest version");
    expect(iconIn(container.querySelector('.settings-status')!)).toBe('check');
    expect(container.querySelector('.settings-status-error')).toBeNull();
    act(() => useUpdateStore.setState({ status: 'error' }));
    expect(text(container, '.settings-status-error')).toBe('Could not check for updates. Try again later.');
  });

  it('without the desktop shell shows no version, and a manual check ends in the error line', async () => {
    const { container } = open();
    await settle();
    expect(text(container, '.settings-status')).toBe('');
    press(button(container, 'Check for updates'));
    await settle();
    expect(useUpdateStore.getState().status).toBe('error');
    expect(text(container, '.settings-status')).toBe('Could not check for updates. Try again later.');
  });

  it('shows the version from the shell, asked anew at each opening', async () => {
    shell.desktop = true;
    const invoke = vi.fn(async (command: string) => {
      if (command === 'plugin:app|version') return '0.1.3';
      throw new Error(command);
    });
    window.__TAVRO__ = { invoke };
    const view = open();
    await settle();
    expect(text(view.container, '.settings-status')).toBe('Version 0.1.3');
    view.rerender(<SettingsDialog isOpen={false} onClose={() => {}} onOpenCredentials={() => {}} />);
    invoke.mockRejectedValue('app.version not allowed');
    view.rerender(<SettingsDialog isOpen onClose={() => {}} onOpenCredentials={() => {}} />);
    await settle();
    expect(invoke).toHaveBeenCalledTimes(2);
    expect(text(view.container, '.settings-status')).toBe('');
  });

  it('copies diagnostics, says so until the next opening, and stays silent when the clipboard refuses', async () => {
    const writeText = vi.spyOn(navigator.clipboard, 'writeText').mockResolvedValue(undefined);
    const view = open();
    press(button(view.container, 'Copy diagnostics'));
    await settle();
    expect(writeText).toHaveBeenCalledTimes(1);
    expect(text(view.container, '.settings-wide:last-child')).toBe('Copied to clipboard');

    view.rerender(<SettingsDialog isOpen={false} onClose={() => {}} onOpenCredentials={() => {}} />);
    view.rerender(<SettingsDialog isOpen onClose={() => {}} onOpenCredentials={() => {}} />);
    expect(text(view.container, '.settings-wide:last-child')).toBe('Copy diagnostics');

    writeText.mockRejectedValue(new DOMException('denied', 'NotAllowedError'));
    press(button(view.container, 'Copy diagnostics'));
    await settle();
    expect(writeText).toHaveBeenCalledTimes(2);
    expect(text(view.container, '.settings-wide:last-child')).toBe('Copy diagnostics');
  });
});
