import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, press, render, typeInto } from '../../base/testing/render';
import { iconIn } from '../../base/testing/icons';

const bridge = vi.hoisted(() => ({ invoke: vi.fn(), desktop: true }));
vi.mock('../../base/native', () => ({
  get isDesktop() {
    return bridge.desktop;
  },
  invokeCommand: bridge.invoke,
}));

const { CredentialsDialog } = await import('./CredentialsDialog');

// A keychain of the page's own: what was saved, and failures on demand.
let stored: Map<string, string>;
let refuse: string | null;
let refuseCheckOf: string | null;
beforeEach(() => {
  bridge.desktop = true;
  stored = new Map();
  refuse = null;
  refuseCheckOf = null;
  bridge.invoke.mockReset();
  bridge.invoke.mockImplementation(async (name: string, args: { kind: string; data?: string }) => {
    if (refuse && name !== 'has_credential') throw refuse;
    if (name === 'has_credential' && args.kind === refuseCheckOf) throw locked;
    if (name === 'save_credential') stored.set(args.kind, args.data!);
    else if (name === 'has_credential') return stored.has(args.kind);
    else if (name === 'clear_credential') stored.delete(args.kind);
    else throw `unexpected ${name}`;
    return null;
  });
});
afterEach(cleanup);

const settle = () => act(async () => {});

async function open() {
  const onClose = vi.fn();
  const r = render(<CredentialsDialog isOpen onClose={onClose} />);
  await settle();
  const q = <T extends HTMLElement = HTMLElement>(sel: string) => r.container.querySelector<T>(sel)!;
  const field = (id: string) => q<HTMLInputElement | HTMLTextAreaElement>(`#${id}`);
  const section = (store: string) => q(`[data-store=${store}]`);
  const click = async (store: string, action: string) => {
    press(section(store).querySelector(`[data-action=${action}]`)!);
    await settle();
  };
  const message = () => r.container.querySelector('.msg-busy, .msg-err')?.textContent ?? null;
  // The status text, after the name of the icon that marks it.
  const status = (store: string) => {
    const span = section(store).querySelector('.cred-head span')!;
    return [iconIn(span), span.textContent].filter((part) => part !== null).join(' ');
  };
  const fill = (id: string, v: string) => typeInto(field(id), v);
  const reopen = async () => {
    r.rerender(<CredentialsDialog isOpen={false} onClose={onClose} />);
    r.rerender(<CredentialsDialog isOpen onClose={onClose} />);
    await settle();
  };
  return { ...r, q, field, section, click, message, status, fill, reopen };
}

type Dialog = Awaited<ReturnType<typeof open>>;

const p8 = '-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMG\n-----END PRIVATE KEY-----\n';
const locked = "Couldn't access platform secure storage: the keyring holding the entry is locked";

describe('the App Store Connect key', () => {
  it.each([
    ['issuer id', { issuer: '', keyId: 'KID', p8 }],
    ['key id of blanks', { issuer: 'ISS', keyId: '   ', p8 }],
    ['private key', { issuer: 'ISS', keyId: 'KID', p8: '\n ' }],
  ])('is not stored without the %s and keeps the fields', async (_, form) => {
    const d = await open();
    d.fill('cred-issuer', form.issuer);
    d.fill('cred-key-id', form.keyId);
    d.fill('cred-p8', form.p8);
    await d.click('asc', 'save');
    expect(d.message()).toBe('Fill in all iOS fields');
    expect(bridge.invoke).not.toHaveBeenCalledWith('save_credential', expect.anything());
    expect(stored.size).toBe(0);
    expect(d.field('cred-p8').value).toBe(form.p8);
  });

  it('is stored as compact JSON with trimmed ids and the key text as pasted, then cleared from the form', async () => {
    const d = await open();
    expect(d.status('asc')).toBe('Not configured');
    d.fill('cred-issuer', ' 69a6de70-03db-47e3 ');
    d.fill('cred-key-id', 'KEY1234567\n');
    d.fill('cred-p8', p8);
    await d.click('asc', 'save');
    expect(stored.get('asc')).toBe(JSON.stringify({ issuerId: '69a6de70-03db-47e3', keyId: 'KEY1234567', p8 }));
    expect(d.message()).toBe('Saved to keychain');
    expect(d.status('asc')).toBe('check Configured');
    for (const id of ['cred-issuer', 'cred-key-id', 'cred-p8']) expect(d.field(id).value).toBe('');
    expect(d.container.textContent).not.toContain('MIGHAgEAMBMG');
  });
});

describe('the Google Play key', () => {
  it.each(['', '{"type": "service_account",', 'service_account'])('is not stored when %j is not JSON', async (text) => {
    const d = await open();
    d.fill('cred-service-account', text);
    await d.click('play', 'save');
    expect(d.message()).toBe('Invalid JSON');
    expect(stored.size).toBe(0);
    expect(d.field('cred-service-account').value).toBe(text);
  });

  it('is stored exactly as typed, blanks and line breaks included', async () => {
    const text = '  {\n  "type": "service_account",\n  "client_email": "a@b.c"\n}\n\n';
    const d = await open();
    d.fill('cred-service-account', text);
    await d.click('play', 'save');
    expect(stored.get('play')).toBe(text);
    expect(d.field('cred-service-account').value).toBe('');
    expect(d.status('play')).toBe('check Configured');
  });
});

describe('the stored keys', () => {
  it('offers removal only for a configured kind, and shows none of a stored key on reopening', async () => {
    stored.set('play', '{"private_key":"SECRET-PLAY"}');
    const d = await open();
    expect(d.section('asc').querySelector('[data-action=remove]')).toBeNull();
    expect(d.status('play')).toBe('check Configured');
    d.fill('cred-issuer', 'typed but not saved');
    await d.reopen();
    expect(d.field('cred-issuer').value).toBe('');
    expect(d.container.innerHTML).not.toContain('SECRET-PLAY');
    expect(bridge.invoke.mock.calls.map(([name]) => name)).not.toContain('load_credential');
    await d.click('play', 'remove');
    expect(stored.has('play')).toBe(false);
    expect(d.message()).toBe('Removed');
    expect(d.status('play')).toBe('Not configured');
    expect(d.section('play').querySelector('[data-action=remove]')).toBeNull();
  });

  it('shows a keychain failure and keeps the fields and the status', async () => {
    const d = await open();
    d.fill('cred-service-account', '{}');
    refuse = 'Platform secure storage failure: the keyring is locked';
    await d.click('play', 'save');
    expect(d.message()).toBe('Platform secure storage failure: the keyring is locked');
    expect(d.field('cred-service-account').value).toBe('{}');
    expect(d.status('play')).toBe('Not configured');
  });

  it.each([
    ['asc', 'play'],
    ['play', 'asc'],
  ])(
    'shows a failed check of %s, and no status for that key, while the %s check sets its own',
    async (failing, other) => {
      stored.set(failing, '{}');
      stored.set(other, '{}');
      refuseCheckOf = failing;
      const d = await open();
      expect(d.message()).toBe(locked);
      expect(d.q('.msg-err')).not.toBeNull();
      expect(d.section(failing).querySelector('.cred-head span')).toBeNull();
      expect(d.section(failing).querySelector('[data-action=remove]')).toBeNull();
      expect(d.status(other)).toBe('check Configured');
    },
  );

  it.each([
    ['a removal', 'Removed', async (d: Dialog) => d.click('asc', 'remove')],
    [
      'a save',
      'Saved to keychain',
      async (d: Dialog) => {
        d.fill('cred-issuer', 'issuer');
        d.fill('cred-key-id', 'KEY1234567');
        d.fill('cred-p8', p8);
        await d.click('asc', 'save');
      },
    ],
  ])('says that %s of one key succeeded, and shows the other key’s failed check beside it', async (_, said, act) => {
    stored.set('asc', '{}');
    stored.set('play', '{}');
    const d = await open();
    refuseCheckOf = 'play';
    await act(d);
    expect(d.q('.msg-busy').textContent).toBe(said);
    expect(d.q('.msg-err').textContent).toBe(locked);
    expect(d.section('play').querySelector('.cred-head span')).toBeNull();
  });

  it('in a plain browser reads not configured without asking, and says saving needs the desktop app', async () => {
    bridge.desktop = false;
    const d = await open();
    expect([d.status('asc'), d.status('play')]).toEqual(['Not configured', 'Not configured']);
    d.fill('cred-service-account', '{}');
    await d.click('play', 'save');
    expect(d.message()).toBe('Keychain is only available in the desktop app');
    expect(bridge.invoke).not.toHaveBeenCalled();
  });
});
