// The update path of the real program: the silent check after start finds a
// newer build on an update server on 127.0.0.1, the banner downloads and
// installs it over a copy of the program, and the restart runs it.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { makeMinisignKey } from '../support/minisign';
import { tavroBinary, tavroNextBinary } from '../support/paths';
import { invokeInPage, launchAttached, type AttachedTavro } from '../support/tavro';
import { startUpdateServer, type UpdateServer } from '../support/updateServer';

const shots = process.env.TAVRO_SCREENSHOT_DIR;
const nextVersion = '0.1.4';

let folder: string;
let installed: string;
let server: UpdateServer;
let app: AttachedTavro;
const nextBuild = fs.readFileSync(tavroNextBinary);

const bannerText = () =>
  app.session.execute<string | null>("return document.querySelector('.update-banner')?.innerText ?? null;");

beforeAll(async () => {
  // The program updates the file it was started from: a copy, never the build itself.
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-install-'));
  installed = path.join(folder, 'tavro');
  fs.copyFileSync(tavroBinary, installed);
  fs.chmodSync(installed, 0o755);
  const key = makeMinisignKey();
  server = await startUpdateServer(nextVersion, nextBuild, key.sign(nextBuild));
  app = await launchAttached(installed, {
    env: {
      TAVRO_UPDATE_ENDPOINT: `${server.url}/api/update/latest.json`,
      TAVRO_UPDATE_PUBKEY: key.publicKeySetting,
    },
  });
});

afterAll(async () => {
  await app?.close();
  await server?.close();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

describe('updating the real program', () => {
  it('runs the installed version and offers the newer build after the silent check', async () => {
    expect(await invokeInPage(app.session, 'plugin:app|version')).toEqual({ ok: true, value: '0.1.3' });
    expect(await app.session.waitFor<string>("document.querySelector('.update-banner')?.innerText")).toMatch(
      `Tavro ${nextVersion} is available`,
    );
    expect(server.manifestRequests()).toBe(1);
    if (shots) fs.writeFileSync(path.join(shots, 'update-banner.png'), await app.session.screenshot());
  });

  it('shows the download in progress, then offers the restart once installed', async () => {
    await app.session.click('.update-banner .btn-primary');
    // The server holds back the second half of the package. The banner says
    // 0 % from the click until the first bytes are counted: a slow machine
    // can be looked at in between.
    const progress = await app.session.waitFor<string>(
      "document.querySelector('.update-banner')?.innerText.match(/Downloading update… ([1-9]\\d*)%/)?.[1]",
    );
    expect(Number(progress)).toBeGreaterThan(0);
    expect(Number(progress)).toBeLessThan(100);
    const fill = await app.session.execute<string>("return document.querySelector('.update-banner-fill').style.width;");
    expect(fill).toMatch(/^\d+%$/);
    if (shots) {
      // Past the bar's 200 ms widening, for a look by eye.
      await new Promise((r) => setTimeout(r, 300));
      fs.writeFileSync(path.join(shots, 'update-progress.png'), await app.session.screenshot());
    }
    expect(fs.readFileSync(installed).equals(nextBuild)).toBe(false);

    server.release();
    await app.session.waitFor<boolean>("document.querySelector('.update-banner')?.innerText.includes('Update ready')");
    expect(await bannerText()).toMatch(/Update ready\s+Restart to apply/);
    expect(fs.readFileSync(installed).equals(nextBuild)).toBe(true);
    expect(fs.statSync(installed).mode & 0o777).toBe(0o755);
    expect(fs.readdirSync(folder)).toEqual(['tavro']);
    if (shots) fs.writeFileSync(path.join(shots, 'update-ready.png'), await app.session.screenshot());
  });

  it('restarts into the new build, which reports its version and offers nothing more', async () => {
    // The click ends this window; the driver's answer to a real click can be
    // lost with it, so the page clicks once the command has been answered.
    await app.session.execute(
      "setTimeout(() => document.querySelector('.update-banner .btn-primary').click(), 200); return true;",
    );
    const session = await app.reattach();
    expect(await invokeInPage(session, 'plugin:app|version')).toEqual({ ok: true, value: nextVersion });
    // The manifest names the version it runs now: nothing is offered.
    expect(await invokeInPage(session, 'plugin:updater|check')).toEqual({ ok: true, value: null });
    expect(await session.execute<boolean>("return document.querySelector('.update-banner') === null;")).toBe(true);
  });
});
