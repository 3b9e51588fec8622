// Publishing from the real window: the keys go into the session's real
// keyring through the credentials dialog, and the publish dialog uploads the
// rendered slides to loopback stand-ins of App Store Connect and Google Play.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  ascConflict,
  fakeAppStoreConnect,
  fakeGooglePlay,
  md5Hex,
  p256Key,
  rsaKey,
  serviceAccountFile,
} from '../support/fakeStores';
import { decodePng, pngColourType, pngSize } from '../support/png';
import { until } from '../support/poll';
import { invokeInPage, launchTavro, type TavroApp } from '../support/tavro';
import type { Session } from '../support/webdriver';

const shots = process.env.TAVRO_SCREENSHOT_DIR;
const issuerId = '69a6de70-03db-47e3-e053-5b8c7c11a4d1';
const keyId = 'KEY1234567';
const clientEmail = 'uploader@tavro-e2e.iam.gserviceaccount.com';
const apps = [
  { id: '1001', name: 'Sunrise', bundleId: 'com.example.sunrise' },
  { id: '1002', name: 'Moonlight', bundleId: 'com.example.moonlight' },
];

const ascKey = p256Key();
const playKey = rsaKey();
let asc: Awaited<ReturnType<typeof fakeAppStoreConnect>>;
let play: Awaited<ReturnType<typeof fakeGooglePlay>>;
let app: TavroApp;
let session: Session;
const files = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-keys-'));

// What the keyring holds for a kind, read past the program.
function keyring(kind: string): string | null {
  try {
    return execFileSync('secret-tool', ['lookup', 'service', 'com.dunmo.tavro.publishing', 'account', kind], {
      encoding: 'utf8',
    });
  } catch {
    return null;
  }
}

beforeAll(async () => {
  asc = await fakeAppStoreConnect({ issuerId, keyId, publicKey: ascKey.publicKey, apps });
  play = await fakeGooglePlay({ clientEmail, publicKey: playKey.publicKey });
  app = await launchTavro({
    env: {
      TAVRO_ASC_BASE_URL: `${asc.service.url}/v1`,
      TAVRO_GOOGLE_TOKEN_URL: `${play.service.url}/token`,
      TAVRO_PLAY_BASE_URL: play.service.url,
    },
  });
  session = app.session;
  await session.waitFor<boolean>("!!document.querySelector('.slides-strip')");
  for (const kind of ['asc', 'play']) await invokeInPage(session, 'clear_credential', { kind });
});

afterAll(async () => {
  if (session) for (const kind of ['asc', 'play']) await invokeInPage(session, 'clear_credential', { kind });
  await app?.close();
  await asc?.service.close();
  await play?.service.close();
  fs.rmSync(files, { recursive: true, force: true });
});

async function openCredentials() {
  await session.click('.topbar-right [aria-label="Settings"]');
  await session.waitFor<boolean>("!!document.querySelector('.settings-wide')");
  await session.click('.settings-wide');
  await session.waitFor<boolean>("!!document.querySelector('.cred-dialog')");
}

async function closeDialogs() {
  while (await session.execute<boolean>("return !!document.querySelector('.modal-close');")) {
    await session.execute("[...document.querySelectorAll('.modal-close')].at(-1).click();");
  }
}

const text = (css: string) =>
  session.execute<string | null>('return document.querySelector(arguments[0])?.textContent ?? null;', css);
const waitText = (css: string, wanted: string, timeoutMs?: number) =>
  session.waitFor<boolean>(
    `document.querySelector(${JSON.stringify(css)})?.textContent === ${JSON.stringify(wanted)}`,
    timeoutMs,
  );
const statuses = () =>
  session.execute<string[]>("return [...document.querySelectorAll('.cred-head span')].map((s) => s.textContent);");
const fieldValues = () =>
  session.execute<string[]>(
    "return [...document.querySelectorAll('.cred-dialog .input, .cred-dialog .textarea')].map((f) => f.value);",
  );

describe('the credentials dialog', () => {
  it('stores nothing for an unusable form', async () => {
    await openCredentials();
    await session.sendKeys('#cred-service-account', '{"type": "service_account",');
    await session.click('[data-store=play] [data-action=save]');
    await waitText('.cred-dialog .msg-busy', 'Invalid JSON');
    await session.sendKeys('#cred-issuer', issuerId);
    await session.click('[data-store=asc] [data-action=save]');
    await waitText('.cred-dialog .msg-busy', 'Fill in all iOS fields');
    expect([keyring('asc'), keyring('play')]).toEqual([null, null]);
    expect(await statuses()).toEqual(['Not configured', 'Not configured']);
    await closeDialogs();
  });

  it('stores both keys in the keyring, loaded from their files, and never shows them again', async () => {
    const p8File = path.join(files, `AuthKey_${keyId}.p8`);
    const serviceFile = path.join(files, 'service-account.json');
    const serviceAccount = serviceAccountFile(playKey, clientEmail, `${play.service.url}/token`);
    fs.writeFileSync(p8File, ascKey.pem);
    fs.writeFileSync(serviceFile, serviceAccount);

    await openCredentials();
    expect(await fieldValues()).toEqual(['', '', '', '']);
    await session.sendKeys('#cred-issuer', ` ${issuerId} `);
    await session.sendKeys('#cred-key-id', keyId);
    await session.sendKeys('[data-store=asc] input[type=file]', p8File);
    await session.waitFor<boolean>(
      "document.querySelector('#cred-p8').value.startsWith('-----BEGIN PRIVATE KEY-----')",
    );
    await session.click('[data-store=asc] [data-action=save]');
    await waitText('.cred-dialog .msg-busy', 'Saved to keychain');
    expect(keyring('asc')).toBe(JSON.stringify({ issuerId, keyId, p8: ascKey.pem }));

    await session.sendKeys('[data-store=play] input[type=file]', serviceFile);
    await session.waitFor<boolean>("document.querySelector('#cred-service-account').value.length > 1000");
    await session.click('[data-store=play] [data-action=save]');
    await session.waitFor<boolean>("document.querySelectorAll('.cred-head .status-ok').length === 2");
    expect(keyring('play')).toBe(serviceAccount);
    expect(await statuses()).toEqual(['Configured', 'Configured']);
    expect(await fieldValues()).toEqual(['', '', '', '']);
    if (shots) fs.writeFileSync(path.join(shots, 'credentials.png'), await session.screenshot());

    await closeDialogs();
    await openCredentials();
    await session.waitFor<boolean>("document.querySelectorAll('.cred-head .status-ok').length === 2");
    expect(await fieldValues()).toEqual(['', '', '', '']);
    const page = await session.execute<string>('return document.documentElement.outerHTML;');
    const secretLine = (pem: string) => pem.split('\n')[2];
    expect(page).not.toContain(secretLine(ascKey.pem));
    expect(page).not.toContain(secretLine(playKey.pem));
    await closeDialogs();
  });

  it("says a removal succeeded while the other key's check fails beside it", async () => {
    // A Play entry the program cannot read back: its check fails, the other's works.
    execFileSync(
      'secret-tool',
      ['store', '--label=unreadable', 'service', 'com.dunmo.tavro.publishing', 'account', 'play'],
      { input: Buffer.from([0xff, 0xfe]) },
    );
    try {
      await openCredentials();
      await session.waitFor<boolean>("!!document.querySelector('.cred-dialog .msg-err')");
      const checkFailure = await text('.cred-dialog .msg-err');
      expect(checkFailure).toContain('UTF-8');
      expect(await statuses()).toEqual(['Configured']);
      await session.click('[data-store=asc] [data-action=remove]');
      await waitText('.cred-dialog .msg-busy', 'Removed');
      await waitText('[data-store=asc] .cred-head span', 'Not configured');
      expect(await text('.cred-dialog .msg-err')).toBe(checkFailure);
      expect(keyring('asc')).toBeNull();
    } finally {
      await closeDialogs();
      // The publish dialog's tests go on with both keys stored.
      await invokeInPage(session, 'clear_credential', { kind: 'play' });
      await invokeInPage(session, 'save_credential', {
        kind: 'asc',
        data: JSON.stringify({ issuerId, keyId, p8: ascKey.pem }),
      });
      await invokeInPage(session, 'save_credential', {
        kind: 'play',
        data: serviceAccountFile(playKey, clientEmail, `${play.service.url}/token`),
      });
    }
  });
});

async function openPublish(tab: 'ios' | 'android') {
  await session.execute(
    "[...document.querySelectorAll('.topbar-right button')].find((b) => b.textContent === 'Publish').click();",
  );
  await session.waitFor<boolean>("!!document.querySelector('.publish-dialog')");
  await session.click(`.publish-dialog [data-tab=${tab}]`);
}

const slideState = () =>
  session.execute<{ active: number; count: number }>(
    `const thumbs = [...document.querySelectorAll('.slide-thumb')];
     return { active: thumbs.findIndex((t) => t.classList.contains('active')), count: thumbs.length };`,
  );

// What is shown in green (a status or a success) and whether an app select is.
const greenAndApps = () =>
  session.execute<{ green: number; apps: boolean }>(
    `return {
       green: document.querySelectorAll('.publish-dialog :is(.status-ok, .msg-ok)').length,
       apps: !!document.querySelector('#publish-app'),
     };`,
  );

describe('the publish dialog', () => {
  beforeAll(async () => {
    // Two slides, the first current.
    await session.click('.slide-add');
    await session.waitFor<boolean>("document.querySelectorAll('.slide-thumb').length === 2");
    await session.click('.slide-thumb');
    expect(await slideState()).toEqual({ active: 0, count: 2 });
  });

  it('lists the apps, then uploads both slides to the chosen one', async () => {
    await openPublish('ios');
    await session.click('[data-action=connect]');
    await waitText('.publish-dialog .msg-ok', 'Connected — 2 apps');
    expect(await text('.publish-status')).toBe('2 apps');
    expect(
      await session.execute<string[]>(
        "return [...document.querySelectorAll('#publish-app option')].map((o) => o.textContent);",
      ),
    ).toEqual(['Sunrise (com.example.sunrise)', 'Moonlight (com.example.moonlight)']);
    await session.click('#publish-app option[value="1002"]');
    await session.click('.publish-dialog [data-action=publish]');
    await waitText('.publish-dialog .msg-ok', 'Uploaded 2 screenshots', 60_000);
    if (shots) fs.writeFileSync(path.join(shots, 'publish-ios.png'), await session.screenshot());

    const lines = asc.service.lines();
    expect(lines.filter((l) => l === 'POST /v1/appScreenshotSets')).toHaveLength(1);
    expect(lines.filter((l) => l === 'GET /v1/apps/1002/appStoreVersions?limit=10')).toHaveLength(2);
    expect(asc.sets).toEqual([{ id: 'SET1', displayType: 'APP_IPHONE_67' }]);
    expect(asc.uploads.map((u) => [u.fileName, u.committed])).toEqual([
      ['slide-1.png', true],
      ['slide-2.png', true],
    ]);
    for (const upload of asc.uploads) {
      const image = Buffer.concat(upload.parts);
      expect(upload.parts).toHaveLength(2);
      expect(image.length).toBe(upload.fileSize);
      expect(upload.checksum).toBe(md5Hex(image));
      expect(pngSize(image)).toEqual({ width: 1320, height: 2868 });
      // RGB without alpha, as the store takes it, and whole.
      expect(pngColourType(image)).toBe(2);
      expect(decodePng(image).data.length).toBe(1320 * 2868 * 4);
    }
    // The editor is back on the slide it showed, nothing selected.
    expect(await slideState()).toEqual({ active: 0, count: 2 });
    await closeDialogs();
  });

  it('validates the Play key and sends both slides in one committed edit', async () => {
    await openPublish('android');
    await session.click('[data-action=validate]');
    await waitText('.publish-dialog .msg-ok', 'Credentials valid');
    expect(await text('.publish-status')).toBe(clientEmail);
    await session.sendKeys('#publish-package', '  com.example.sunrise ');
    await session.click('.publish-dialog [data-action=publish]');
    await waitText('.publish-dialog .msg-ok', 'Uploaded 2 screenshots', 60_000);
    if (shots) fs.writeFileSync(path.join(shots, 'publish-android.png'), await session.screenshot());

    expect(play.edits).toHaveLength(1);
    const [edit] = play.edits;
    expect(edit).toMatchObject({
      packageName: 'com.example.sunrise',
      cleared: ['en-US/phoneScreenshots'],
      committed: true,
    });
    expect(edit.images.map((i) => [i.listing, i.contentType, pngSize(i.bytes)])).toEqual([
      ['en-US/phoneScreenshots', 'image/png', { width: 1320, height: 2868 }],
      ['en-US/phoneScreenshots', 'image/png', { width: 1320, height: 2868 }],
    ]);
    // The same images as went to App Store Connect.
    expect(edit.images.map((i) => md5Hex(i.bytes))).toEqual(asc.uploads.map((u) => u.checksum));
    await closeDialogs();
  });

  it('says how many screenshots went up before the service refused one', async () => {
    await session.click('.slide-add');
    await session.waitFor<boolean>("document.querySelectorAll('.slide-thumb').length === 3");
    await session.click('.slide-thumb');
    const before = asc.uploads.length;
    asc.control.refuseReservation = asc.control.reservations + 3;
    try {
      await openPublish('ios');
      await session.click('[data-action=connect]');
      await waitText('.publish-dialog .msg-ok', 'Connected — 2 apps');
      await session.click('.publish-dialog [data-action=publish]');
      await session.waitFor<boolean>("!!document.querySelector('.publish-dialog .msg-err')", 60_000);
      expect(await text('.publish-dialog .msg-err')).toBe(
        `2 of 3 screenshots were uploaded before this failed: App Store Connect 409 Conflict: ${JSON.stringify(ascConflict)}`,
      );
      expect(asc.uploads.slice(before).map((u) => [u.fileName, u.committed])).toEqual([
        ['slide-1.png', true],
        ['slide-2.png', true],
      ]);
    } finally {
      asc.control.refuseReservation = null;
      await closeDialogs();
    }
  });

  it('keeps to its tab while an upload runs, and shows its result only under that tab', async () => {
    let release!: () => void;
    play.control.holdCommit = new Promise((resolve) => (release = resolve));
    try {
      await openPublish('android');
      await session.click('.publish-dialog [data-action=publish]');
      // The upload is under way: the images are sent and the commit is held.
      await until(() => play.service.lines().some((l) => l.endsWith(':commit')), 'the commit', 60_000);
      await waitText('.publish-dialog .msg-busy', 'Android 3…');
      const tabsDisabled = () =>
        session.execute<boolean[]>(
          "return [...document.querySelectorAll('.publish-dialog .tab')].map((t) => t.disabled);",
        );
      expect(await tabsDisabled()).toEqual([true, true]);
      await session.execute("document.querySelector('.publish-dialog [data-tab=ios]').click();");
      expect(await session.execute<string>("return document.querySelector('.publish-dialog').dataset.store;")).toBe(
        'android',
      );
      release();
      await waitText('.publish-dialog .msg-ok', 'Uploaded 3 screenshots', 60_000);
      expect(play.edits.at(-1)).toMatchObject({ committed: true });
      expect(await tabsDisabled()).toEqual([false, false]);
      await session.click('.publish-dialog [data-tab=ios]');
      expect(
        await session.execute<number>(
          "return document.querySelectorAll('.publish-dialog :is(.msg-busy, .msg-ok, .msg-err)').length;",
        ),
      ).toBe(0);
    } finally {
      release();
      play.control.holdCommit = null;
      await closeDialogs();
    }
  });

  it("shows a refused key with the service's own text, and nothing of the earlier success", async () => {
    const stranger = p256Key();
    await invokeInPage(session, 'save_credential', {
      kind: 'asc',
      data: JSON.stringify({ issuerId, keyId, p8: stranger.pem }),
    });
    await invokeInPage(session, 'save_credential', {
      kind: 'play',
      data: serviceAccountFile(rsaKey(), clientEmail, `${play.service.url}/token`),
    });
    await openPublish('ios');
    // The earlier connect's apps are still on show.
    expect(await text('.publish-status')).toBe('2 apps');
    await session.click('[data-action=connect]');
    await session.waitFor<boolean>("!!document.querySelector('.publish-dialog .msg-err')");
    expect(await greenAndApps()).toEqual({ green: 0, apps: false });
    expect(await text('.publish-dialog .msg-err')).toBe(
      'App Store Connect 401 Unauthorized: {"errors":[{"status":"401","code":"NOT_AUTHORIZED","title":"Authentication credentials are missing or invalid.","detail":"Provide a properly configured and signed bearer token, and make sure that it has not expired."}]}',
    );
    await session.click('.publish-dialog [data-tab=android]');
    expect(await text('.publish-status')).toBe(clientEmail);
    await session.click('[data-action=validate]');
    await waitText(
      '.publish-dialog .msg-err',
      'Google OAuth 400 Bad Request: {"error":"invalid_grant","error_description":"Invalid JWT Signature."}',
    );
    expect(await greenAndApps()).toEqual({ green: 0, apps: false });
    if (shots) fs.writeFileSync(path.join(shots, 'publish-refused.png'), await session.screenshot());
    await closeDialogs();
  });
});
