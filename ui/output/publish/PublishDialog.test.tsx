import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, press, render, typeInto } from '../../base/testing/render';
import { useSettingsStore } from '../../base/i18n/settingsStore';

const bridge = vi.hoisted(() => ({ invoke: vi.fn(), capture: vi.fn() }));
vi.mock('../../base/native', () => ({ isDesktop: true, invokeCommand: bridge.invoke }));
vi.mock('./publishCapture', () => ({ captureSlidesForPublish: bridge.capture }));

const { PublishDialog, ascDisplayTypes, playImageTypes } = await import('./PublishDialog');

// Every command waits for the test to answer it, so the busy texts can be read
// while it runs.
interface Pending {
  name: string;
  args: Record<string, unknown>;
  resolve(v: unknown): void;
  reject(e: unknown): void;
}
let pending: Pending[];
beforeEach(() => {
  pending = [];
  bridge.invoke.mockReset();
  bridge.invoke.mockImplementation(
    (name: string, args: Record<string, unknown>) =>
      new Promise((resolve, reject) => pending.push({ name, args, resolve, reject })),
  );
  bridge.capture.mockReset();
  bridge.capture.mockResolvedValue(['AAA=', 'BBB=', 'CCC=']);
});
afterEach(() => {
  cleanup();
  useSettingsStore.setState({ locale: 'en' });
});

const settle = () => act(async () => {});

async function open() {
  const onClose = vi.fn();
  const r = render(<PublishDialog isOpen onClose={onClose} />);
  await settle();
  const q = <T extends HTMLElement = HTMLElement>(sel: string) => r.container.querySelector<T>(sel);
  const text = (sel: string) => q(sel)?.textContent ?? null;
  const click = async (sel: string) => {
    press(q(sel)!);
    await settle();
  };
  const answer = async (value: unknown) => {
    pending.shift()!.resolve(value);
    await settle();
  };
  const refuse = async (text: string) => {
    pending.shift()!.reject(text);
    await settle();
  };
  return { ...r, q, text, click, answer, refuse, onClose };
}

const twoApps = [
  { id: 'A1', name: 'Sunrise', bundle_id: 'com.sun.rise' },
  { id: 'A2', name: 'Moon', bundle_id: 'com.moon' },
];

describe('App Store Connect', () => {
  it('lists the apps on connect and chooses the first', async () => {
    const d = await open();
    await d.click('[data-action=connect]');
    expect(d.text('.msg-busy')).toBe('Connecting…');
    expect(pending[0].name).toBe('asc_list_apps');
    await d.answer(twoApps);
    const options = [...d.container.querySelectorAll('#publish-app option')];
    expect(options.map((o) => [o.getAttribute('value'), o.textContent])).toEqual([
      ['A1', 'Sunrise (com.sun.rise)'],
      ['A2', 'Moon (com.moon)'],
    ]);
    expect(d.q<HTMLSelectElement>('#publish-app')!.value).toBe('A1');
    expect(d.text('.publish-status')).toBe('2 apps');
    expect(d.text('.msg-ok')).toBe('Connected — 2 apps');
    expect(d.q('.msg-busy')).toBeNull();
  });

  it('asks for an app before publishing and calls nothing', async () => {
    const d = await open();
    await d.click('[data-action=publish]');
    expect(d.text('.msg-err')).toBe('Select an app first');
    expect(bridge.capture).not.toHaveBeenCalled();
    expect(pending).toEqual([]);
  });

  it('uploads one slide after another with their file names and counts them', async () => {
    const d = await open();
    await d.click('[data-action=connect]');
    await d.answer(twoApps);
    typeInto(d.q<HTMLSelectElement>('#publish-app')!, 'A2');
    typeInto(d.q<HTMLInputElement>('#publish-locale')!, 'de-DE');
    typeInto(d.q<HTMLSelectElement>('#publish-display-type')!, 'APP_IPAD_PRO_129');
    await d.click('[data-action=publish]');
    const busy: (string | null)[] = [];
    for (let n = 1; n <= 3; n++) {
      busy.push(d.text('.msg-busy'));
      expect(pending).toHaveLength(1);
      expect(pending[0]).toMatchObject({
        name: 'asc_upload_screenshot',
        args: {
          appId: 'A2',
          locale: 'de-DE',
          displayType: 'APP_IPAD_PRO_129',
          fileName: `slide-${n}.png`,
          data: ['AAA=', 'BBB=', 'CCC='][n - 1],
        },
      });
      await d.answer(null);
    }
    expect(busy).toEqual(['iOS 1/3…', 'iOS 2/3…', 'iOS 3/3…']);
    expect(d.text('.msg-ok')).toBe('Uploaded 3 screenshots');
  });

  // The screenshots already up stay in the set: the text says how many.
  it.each([
    [1, 'en', 'App Store Connect 409 Conflict: {"errors":[]}'],
    [2, 'en', '1 of 3 screenshots were uploaded before this failed: App Store Connect 409 Conflict: {"errors":[]}'],
    [3, 'en', '2 of 3 screenshots were uploaded before this failed: App Store Connect 409 Conflict: {"errors":[]}'],
    [3, 'pt', '2 de 3 capturas foram enviadas antes desta falha: App Store Connect 409 Conflict: {"errors":[]}'],
    [3, 'es', 'Se subieron 2 de 3 capturas antes de este fallo: App Store Connect 409 Conflict: {"errors":[]}'],
  ])('stops at slide %i refused, in %s: sends none after it and says how many went up', async (refused, lang, text) => {
    useSettingsStore.setState({ locale: lang });
    const d = await open();
    await d.click('[data-action=connect]');
    await d.answer(twoApps);
    await d.click('[data-action=publish]');
    for (let n = 1; n < refused; n++) await d.answer(null);
    await d.refuse('App Store Connect 409 Conflict: {"errors":[]}');
    expect(d.text('.msg-err')).toBe(text);
    expect(d.q('.msg-busy')).toBeNull();
    expect(d.q('.msg-ok')).toBeNull();
    expect(pending).toEqual([]);
    expect(bridge.invoke).toHaveBeenCalledTimes(1 + refused);
  });

  it('shows a failed capture as it came', async () => {
    bridge.capture.mockRejectedValue(new Error('Canvas not ready'));
    const d = await open();
    await d.click('[data-action=connect]');
    await d.answer(twoApps);
    await d.click('[data-action=publish]');
    expect(d.text('.msg-err')).toBe('Canvas not ready');
  });

  it('offers the display types in their order', async () => {
    const d = await open();
    const values = [...d.container.querySelectorAll('#publish-display-type option')].map((o) => o.textContent);
    expect(values).toEqual([...ascDisplayTypes]);
    expect(d.q<HTMLSelectElement>('#publish-display-type')!.value).toBe('APP_IPHONE_67');
  });
});

describe('Google Play', () => {
  const toPlay = async () => {
    const d = await open();
    await d.click('[data-tab=android]');
    return d;
  };

  it('shows the validated identity and the valid message', async () => {
    const d = await toPlay();
    expect(d.q('[data-tab=android]')!.className).toBe('tab active');
    await d.click('[data-action=validate]');
    expect(d.text('.msg-busy')).toBe('Connecting…');
    expect(pending[0].name).toBe('play_validate');
    await d.answer('uploader@example.iam.gserviceaccount.com');
    expect(d.text('.publish-status')).toBe('uploader@example.iam.gserviceaccount.com');
    expect(d.text('.msg-ok')).toBe('Credentials valid');
  });

  it('shows a refused key with the service text', async () => {
    const d = await toPlay();
    await d.click('[data-action=validate]');
    await d.refuse('Google OAuth 400 Bad Request: {"error":"invalid_grant"}');
    expect(d.text('.msg-err')).toBe('Google OAuth 400 Bad Request: {"error":"invalid_grant"}');
    expect(d.q('.publish-status')).toBeNull();
  });

  it('needs a package name', async () => {
    const d = await toPlay();
    typeInto(d.q<HTMLInputElement>('#publish-package')!, '   ');
    await d.click('[data-action=publish]');
    expect(d.text('.msg-err')).toBe('Package name is required');
    expect(bridge.capture).not.toHaveBeenCalled();
  });

  it('sends every slide in one call with the package trimmed and the language as typed', async () => {
    const d = await toPlay();
    typeInto(d.q<HTMLInputElement>('#publish-package')!, '  com.example.app ');
    typeInto(d.q<HTMLInputElement>('#publish-language')!, 'pt-BR ');
    typeInto(d.q<HTMLSelectElement>('#publish-image-type')!, 'tenInchScreenshots');
    await d.click('[data-action=publish]');
    expect(d.text('.msg-busy')).toBe('Android 3…');
    expect(pending.map((p) => [p.name, p.args])).toEqual([
      [
        'play_upload_screenshots',
        {
          packageName: 'com.example.app',
          language: 'pt-BR ',
          imageType: 'tenInchScreenshots',
          images: ['AAA=', 'BBB=', 'CCC='],
        },
      ],
    ]);
    await d.answer(null);
    expect(d.text('.msg-ok')).toBe('Uploaded 3 screenshots');
    expect([...d.container.querySelectorAll('#publish-image-type option')].map((o) => o.textContent)).toEqual([
      ...playImageTypes,
    ]);
  });
});

describe('after an earlier success', () => {
  it.each([
    ['connect', 'ios', twoApps, 'App Store Connect 401 Unauthorized'],
    ['validate', 'android', 'uploader@example.iam.gserviceaccount.com', 'Google OAuth 400 Bad Request'],
  ])('a failed %s shows its error and leaves no success on show', async (action, tab, answer, refusal) => {
    const d = await open();
    await d.click(`[data-tab=${tab}]`);
    await d.click(`[data-action=${action}]`);
    await d.answer(answer);
    expect(d.q('.publish-status')).not.toBeNull();
    await d.click(`[data-action=${action}]`);
    await d.refuse(refusal);
    expect(d.text('.msg-err')).toBe(refusal);
    expect([d.q('.status-ok'), d.q('.msg-ok'), d.q('#publish-app')]).toEqual([null, null, null]);
  });

  it('a failed upload keeps the listed apps', async () => {
    const d = await open();
    await d.click('[data-action=connect]');
    await d.answer(twoApps);
    await d.click('[data-action=publish]');
    await d.refuse('App Store Connect 409 Conflict');
    expect(d.text('.msg-err')).toBe('App Store Connect 409 Conflict');
    expect(d.text('.publish-status')).toBe('2 apps');
  });
});

describe('while a step runs', () => {
  it('ignores a second start, also during the capture, and cannot be closed', async () => {
    let capture!: (v: string[]) => void;
    bridge.capture.mockReturnValue(new Promise((resolve) => (capture = resolve)));
    const d = await open();
    await d.click('[data-tab=android]');
    typeInto(d.q<HTMLInputElement>('#publish-package')!, 'com.example.app');
    await d.click('[data-action=publish]');
    expect(d.q<HTMLButtonElement>('[data-action=publish]')!.disabled).toBe(true);
    expect(d.q<HTMLButtonElement>('[data-action=validate]')!.disabled).toBe(true);
    await d.click('[data-action=publish]');
    await d.click('.modal-close');
    expect(d.onClose).not.toHaveBeenCalled();
    await act(async () => capture(['AAA=']));
    expect(pending).toHaveLength(1);
    await d.answer(null);
    expect(bridge.capture).toHaveBeenCalledTimes(1);
    expect(d.q<HTMLButtonElement>('[data-action=publish]')!.disabled).toBe(false);
    await d.click('.modal-close');
    expect(d.onClose).toHaveBeenCalled();
  });

  it('keeps the tabs as they are, and each tab shows only its own step', async () => {
    const d = await open();
    await d.click('[data-tab=android]');
    typeInto(d.q<HTMLInputElement>('#publish-package')!, 'com.example.app');
    await d.click('[data-action=publish]');
    expect(d.text('.msg-busy')).toBe('Android 3…');
    await d.click('[data-tab=ios]');
    expect(d.q('.publish-dialog')!.dataset.store).toBe('android');
    await d.answer(null);
    expect(d.text('.msg-ok')).toBe('Uploaded 3 screenshots');
    await d.click('[data-tab=ios]');
    expect(d.q('.msg-busy, .msg-ok, .msg-err')).toBeNull();
    await d.click('[data-tab=android]');
    expect(d.text('.msg-ok')).toBe('Uploaded 3 screenshots');
  });

  it('keeps its fields when reopened but drops the old messages', async () => {
    const d = await open();
    await d.click('[data-action=connect]');
    await d.answer(twoApps);
    d.rerender(<PublishDialog isOpen={false} onClose={d.onClose} />);
    d.rerender(<PublishDialog isOpen onClose={d.onClose} />);
    await settle();
    expect(d.q('.msg-ok')).toBeNull();
    expect(d.q<HTMLSelectElement>('#publish-app')!.value).toBe('A1');
  });
});
