import { answer, callsOf, resetBridge } from './testing/desktopBridge';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useEditorStore } from '../editor/store';
import { cleanup, press, render, typeInto } from '../base/testing/render';
import { CaptureImportDialog } from './CaptureImportDialog';

const S = () => useEditorStore.getState();

const paths = [
  'de-DE/iPhone 15 Pro Max-01Home.png',
  'de-DE/iPhone 15 Pro Max-02Search.png',
  'en-US/iPhone 15 Pro Max-01Home.png',
  'en-US/iPhone 15 Pro Max-02Search.png',
  'en-US/Pixel 8-03Profile.png',
];

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  resetBridge();
  answer('plugin:dialog|open', () => '/home/me/captures');
  answer('scan_capture_dir', () => paths);
  answer('import_capture_files', (a) => (a!.rels as string[]).map((rel) => ({ rel, reference: `asset://${rel}` })));
  answer('read_asset', (a) => `data:image/png;base64,${btoa(String(a!.reference))}`);
});
afterEach(cleanup);

function dialog() {
  const onClose = vi.fn();
  const { container } = render(<CaptureImportDialog isOpen onClose={onClose} />);
  const one = <T extends HTMLElement = HTMLElement>(sel: string) => container.querySelector<T>(sel);
  const all = (sel: string) => [...container.querySelectorAll<HTMLElement>(sel)];
  return {
    onClose,
    one,
    all,
    title: () => one('.modal-title')!.textContent,
    pick: () => one('.btn-primary')!,
    error: () => one('.import-error')?.textContent ?? null,
    rows: () =>
      all('.import-table tbody tr').map((tr) =>
        [...tr.querySelectorAll('td')].map((td) => td.querySelector('select')?.value ?? td.textContent),
      ),
    footer: () => all('.modal-footer button') as HTMLButtonElement[],
  };
}

describe('CaptureImportDialog', () => {
  it('scans the chosen folder and shows its screens, languages and frames for review', async () => {
    const d = dialog();
    expect(d.title()).toBe('Import captures folder');
    expect(d.pick().textContent).toBe('Choose folder');
    press(d.pick());
    await vi.waitFor(() => expect(d.rows()).toHaveLength(3));
    expect(callsOf('plugin:dialog|open')).toEqual([{ title: 'Choose folder', directory: true, multiple: false }]);
    expect(callsOf('scan_capture_dir')).toEqual([{ dir: '/home/me/captures' }]);
    expect(d.rows()).toEqual([
      ['Home', 'de-DE, en-US', 'iphone-17-pro-max'],
      ['Search', 'de-DE, en-US', 'iphone-17-pro-max'],
      ['Profile', 'en-US', 'pixel-9'],
    ]);
    const base = d.one<HTMLSelectElement>('#import-base-locale')!;
    expect([...base.options].map((o) => [o.value, o.textContent])).toEqual([
      ['en-US', 'en-US'],
      ['de-DE', 'de-DE'],
    ]);
    expect(base.value).toBe('en-US');
    expect(d.one('.import-note')!.textContent).toBe('2 language(s) kept for localized export');
    const frames = d.one<HTMLSelectElement>('.import-table select')!;
    expect(frames.options[0].textContent).toBe('No frame');
    expect(frames.options).toHaveLength(13);
    expect(d.footer().map((b) => b.textContent)).toEqual(['Cancel', 'Create 3 slides']);
  });

  it('makes the slides with the choices of the review and closes', async () => {
    const d = dialog();
    press(d.pick());
    await vi.waitFor(() => expect(d.rows()).toHaveLength(3));
    typeInto(d.one<HTMLSelectElement>('#import-base-locale')!, 'de-DE');
    typeInto(d.all('.import-table select')[2] as HTMLSelectElement, '');
    press(d.footer()[1]);
    await vi.waitFor(() => expect(d.onClose).toHaveBeenCalledTimes(1));
    expect(S().slides.map((s) => s.label)).toEqual(['Slide 1', 'Home', 'Search', 'Profile']);
    expect(S().slides[1].screenshot!.url).toBe(
      `data:image/png;base64,${btoa('asset://de-DE/iPhone 15 Pro Max-01Home.png')}`,
    );
    expect(S().slides[3].elements).toEqual([]);
    expect(S().slides[3].screenshot).toMatchObject({ x: 0, y: 0, width: 368, height: 800 });
    // Reset for the next opening: the reset renders after the close is called.
    await vi.waitFor(() => expect(d.pick().textContent).toBe('Choose folder'));
  });

  it('shows and makes what the frame chosen in the review gives each language', async () => {
    const iPad = (lang: string) => `${lang}/iPad Pro 13-inch (M4)-01Home.png`;
    const iPhone = (lang: string) => `${lang}/iPhone 17 Pro Max-01Home.png`;
    answer('scan_capture_dir', () => [iPhone('de-DE'), iPad('en-US'), iPhone('en-US'), iPhone('fr-FR'), iPad('ja')]);
    const d = dialog();
    press(d.pick());
    await vi.waitFor(() => expect(d.rows()).toHaveLength(1));
    expect(d.rows()).toEqual([['Home', 'de-DE, en-US, fr-FR', 'iphone-17-pro-max']]);
    // ja stays a base choice: another frame gives it a capture.
    expect([...d.one<HTMLSelectElement>('#import-base-locale')!.options].map((o) => o.value)).toEqual([
      'en-US',
      'de-DE',
      'fr-FR',
      'ja',
    ]);
    typeInto(d.one<HTMLSelectElement>('.import-table select')!, 'ipad-pro');
    expect(d.rows()).toEqual([['Home', 'en-US, ja', 'ipad-pro']]);
    press(d.footer()[1]);
    await vi.waitFor(() => expect(d.onClose).toHaveBeenCalledTimes(1));
    expect(callsOf('import_capture_files')).toEqual([{ dir: '/home/me/captures', rels: [iPad('en-US'), iPad('ja')] }]);
    const slide = S().slides[1];
    expect(slide.elements).toEqual([expect.objectContaining({ type: 'frame', device: 'ipad-pro' })]);
    expect(slide.screenshot!.url).toBe(`data:image/png;base64,${btoa(`asset://${iPad('en-US')}`)}`);
    expect(slide.screenshotLocalized).toEqual({ 'en-US': `asset://${iPad('en-US')}`, ja: `asset://${iPad('ja')}` });
  });

  it('has no language row with a single language folder', async () => {
    answer('scan_capture_dir', () => ['Pixel 8-1 Home.png', 'Pixel 8-2 Feed.png']);
    const d = dialog();
    press(d.pick());
    await vi.waitFor(() => expect(d.rows()).toHaveLength(2));
    expect(d.one('#import-base-locale')).toBeNull();
    expect(d.rows()[0][1]).toBe('—');
  });

  it.each([
    ['no image in the folder', () => [], 'No PNG or JPG files found in that folder.'],
    [
      'a folder that cannot be read',
      () => {
        throw 'No such file or directory';
      },
      'No such file or directory',
    ],
  ])('stays at the start with %s', async (_, scan, text) => {
    answer('scan_capture_dir', scan);
    const d = dialog();
    press(d.pick());
    await vi.waitFor(() => expect(d.error()).toBe(text));
    expect(d.pick().textContent).toBe('Choose folder');
  });

  it('changes nothing when the folder choice is cancelled', async () => {
    answer('plugin:dialog|open', () => null);
    const d = dialog();
    press(d.pick());
    await vi.waitFor(() => expect(callsOf('plugin:dialog|open')).toHaveLength(1));
    expect(callsOf('scan_capture_dir')).toEqual([]);
    expect(d.pick().textContent).toBe('Choose folder');
  });

  it('returns to the review with the copy error and makes no slide', async () => {
    answer('import_capture_files', () => {
      throw 'en-US/Pixel 8-03Profile.png: outside import folder';
    });
    const d = dialog();
    press(d.pick());
    await vi.waitFor(() => expect(d.rows()).toHaveLength(3));
    press(d.footer()[1]);
    await vi.waitFor(() => expect(d.error()).toBe('en-US/Pixel 8-03Profile.png: outside import folder'));
    expect(d.rows()).toHaveLength(3);
    expect(d.footer()[1].disabled).toBe(false);
    expect(S().slides).toHaveLength(1);
    expect(d.onClose).not.toHaveBeenCalled();
  });

  it('disables the footer while copying', async () => {
    let finish!: (v: unknown) => void;
    answer('import_capture_files', () => new Promise((r) => (finish = r)));
    const d = dialog();
    press(d.pick());
    await vi.waitFor(() => expect(d.rows()).toHaveLength(3));
    press(d.footer()[1]);
    await vi.waitFor(() => expect(d.footer()[1].textContent).toBe('Importing…'));
    expect(d.footer().map((b) => b.disabled)).toEqual([true, true]);
    await vi.waitFor(() => expect(finish).toBeTypeOf('function'));
    finish([]);
    await vi.waitFor(() => expect(d.onClose).toHaveBeenCalled());
  });

  it('goes back to the start on Cancel and resets everything when closed', async () => {
    const d = dialog();
    press(d.pick());
    await vi.waitFor(() => expect(d.rows()).toHaveLength(3));
    press(d.footer()[0]);
    expect(d.pick().textContent).toBe('Choose folder');
    expect(d.onClose).not.toHaveBeenCalled();
    press(d.pick());
    await vi.waitFor(() => expect(d.rows()).toHaveLength(3));
    press(d.one('.modal-close')!);
    expect(d.onClose).toHaveBeenCalledTimes(1);
    expect(d.rows()).toEqual([]);
  });
});
