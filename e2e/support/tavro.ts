// Starts the real program under WebKitWebDriver and hands out its session.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Driver, type Session } from './webdriver';
import { tavroBinary } from './paths';

export interface TavroApp {
  session: Session;
  dataHome: string;
  close(): Promise<void>;
}

export interface LaunchOptions {
  // An existing data folder (to start again on the same data); a new one by default.
  dataHome?: string;
  env?: Record<string, string>;
}

export async function launchTavro(options: LaunchOptions = {}): Promise<TavroApp> {
  const dataHome = options.dataHome ?? fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-data-'));
  const env = { ...process.env, XDG_DATA_HOME: dataHome, ...options.env };
  const driver = await Driver.start('WebKitWebDriver', env);
  const session = await driver.newSession({
    browserName: 'Tavro',
    'webkitgtk:browserOptions': { binary: tavroBinary, args: ['--automation'] },
  });
  await session.waitFor<boolean>("document.readyState === 'complete' && !!document.getElementById('root')");
  return {
    session,
    dataHome,
    async close() {
      await session.delete();
      driver.stop();
    },
  };
}

// Calls a command through the page's bridge object; resolves with
// { ok, value } so rejections can be asserted as values.
export function invokeInPage(session: Session, command: string, args?: unknown) {
  return session.executeAsync<{ ok: boolean; value: unknown }>(
    `const [command, args, done] = arguments;
     window.__TAVRO__.invoke(command, args === null ? undefined : args).then(
       (value) => done({ ok: true, value }),
       (value) => done({ ok: false, value }));`,
    command,
    args ?? null,
  );
}
