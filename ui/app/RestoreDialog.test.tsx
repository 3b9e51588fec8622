import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fire, press, render } from '../base/testing/render';
import { useSettingsStore } from '../base/i18n/settingsStore';
import { KeptSessionNotice, ReloadNotice, RestoreDialog } from './RestoreDialog';

afterEach(cleanup);

function mount(isOpen = true, reloaded = false) {
  const onRestore = vi.fn();
  const onDiscard = vi.fn();
  const { container } = render(
    <RestoreDialog isOpen={isOpen} reloaded={reloaded} onRestore={onRestore} onDiscard={onDiscard} />,
  );
  return { container, onRestore, onDiscard };
}

const reloadedText =
  'The editor was reloaded after its process stopped. An export or video that was running then has ended.';

describe('RestoreDialog', () => {
  it('renders nothing while closed', () => {
    expect(mount(false).container.innerHTML).toBe('');
  });

  it('asks in its own overlay above everything else, with the two answers in order', () => {
    const { container } = mount();
    const overlay = container.querySelector<HTMLElement>('.modal-overlay')!;
    expect(overlay.style.zIndex).toBe('var(--z-restore)');
    expect(container.querySelector('.modal')).toBeNull();
    expect(container.querySelector('.modal-close')).toBeNull();
    expect(overlay.querySelector('.confirm .confirm-title')!.textContent).toBe('Restore previous session?');
    expect(overlay.querySelector('.confirm-body')!.textContent).toBe(
      'We found unsaved work from your last session. Restore it or start fresh.',
    );
    expect(overlay.querySelector('[role=status]')).toBeNull();
    const buttons = [...overlay.querySelectorAll('.confirm-actions button')].map((b) => [b.className, b.textContent]);
    expect(buttons).toEqual([
      ['btn btn-secondary', 'Start fresh'],
      ['btn btn-primary', 'Restore'],
    ]);
  });

  it('answers only through its buttons: Escape and clicks beside the box do nothing', () => {
    const { container, onRestore, onDiscard } = mount();
    fire(window, 'keydown', { key: 'Escape' });
    fire(document, 'keydown', { key: 'Escape' });
    press(container.querySelector('.modal-overlay')!);
    expect([onRestore.mock.calls.length, onDiscard.mock.calls.length]).toEqual([0, 0]);
    expect(container.querySelector('.confirm')).not.toBeNull();

    press(container.querySelector('.btn-secondary')!);
    expect(onDiscard).toHaveBeenCalledTimes(1);
    press(container.querySelector('.btn-primary')!);
    expect(onRestore).toHaveBeenCalledTimes(1);
  });

  it('says, after the shell loaded the page again, that what ran then has ended', () => {
    const lines = [...mount(true, true).container.querySelectorAll('.confirm > div')].map((d) => d.className);
    expect(lines).toEqual(['confirm-title', 'restore-reloaded note-warn', 'confirm-body', 'confirm-actions']);
    expect(document.querySelector('.restore-reloaded')!.textContent).toBe(reloadedText);
  });
});

describe('ReloadNotice', () => {
  it('says the same on its own and goes with the next mouse press anywhere', () => {
    const onClose = vi.fn();
    const { container } = render(<ReloadNotice isOpen onClose={onClose} />);
    expect(container.querySelector('.reload-notice[role=status]')!.textContent).toBe(reloadedText);
    press(document.body);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('an Export All stopped by the reload', () => {
  const stopped = { folder: '/home/me/shots', written: 231, total: 576 };
  afterEach(() => useSettingsStore.setState({ locale: 'en' }));

  it.each([
    [
      'en',
      'Export All stopped after 231 of its 576 files were written: the folder /home/me/shots is incomplete. Run Export All again to complete it.',
    ],
    [
      'pt',
      'O Exportar tudo parou depois de gravar 231 de seus 576 arquivos: a pasta /home/me/shots está incompleta. Execute Exportar tudo de novo para completá-la.',
    ],
    [
      'es',
      'Exportar todo se detuvo después de escribir 231 de sus 576 archivos: la carpeta /home/me/shots está incompleta. Vuelva a ejecutar Exportar todo para completarla.',
    ],
  ] as const)('is named, with how far its folder got, in the offer and in the notice (%s)', (locale, text) => {
    useSettingsStore.setState({ locale });
    const offer = render(
      <RestoreDialog isOpen reloaded stoppedExport={stopped} onRestore={vi.fn()} onDiscard={vi.fn()} />,
    );
    expect(offer.container.querySelector('.restore-reloaded .reload-export')!.textContent).toBe(text);
    cleanup();
    const notice = render(<ReloadNotice isOpen stoppedExport={stopped} onClose={vi.fn()} />);
    expect(notice.container.querySelector('.reload-notice .reload-export')!.textContent).toBe(text);
  });
});

describe('KeptSessionNotice', () => {
  it('renders nothing without a kept session', () => {
    expect(render(<KeptSessionNotice kept={null} onClose={vi.fn()} />).container.innerHTML).toBe('');
  });

  it.each([
    [
      { kept: 'tavro-autosave-unreadable-20261217-061900.json' },
      'The last session could not be read. It was kept as tavro-autosave-unreadable-20261217-061900.json in the data folder.',
    ],
  ])('names the file of %o and goes with the next mouse press anywhere', (kept, text) => {
    const onClose = vi.fn();
    const { container } = render(<KeptSessionNotice kept={kept} onClose={onClose} />);
    expect(container.querySelector('.kept-notice[role=status]')!.textContent).toBe(text);
    press(document.body);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
