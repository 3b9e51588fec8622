// Starts the real program under WebKitWebDriver and hands out its session.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { Driver, freePort, type Session } from './webdriver';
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
  // Folders' modes count for the program as for any user, also when the tests
  // run as root.
  asPlainUser?: boolean;
}

// Root passes every permission check: without the two capabilities that do
// it, a folder's mode binds the program as it binds a user.
const plainUserWrapper = () =>
  process.getuid?.() === 0
    ? ['/usr/bin/setpriv', '--inh-caps=-all', '--bounding-set=-dac_override,-dac_read_search', '--']
    : [];

export async function launchTavro(options: LaunchOptions = {}): Promise<TavroApp> {
  const dataHome = options.dataHome ?? fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-data-'));
  const env = { ...process.env, XDG_DATA_HOME: dataHome, ...options.env };
  const driver = await Driver.start('WebKitWebDriver', env);
  const [binary, ...args] = [...(options.asPlainUser ? plainUserWrapper() : []), tavroBinary, '--automation'];
  const session = await driver.newSession({
    browserName: 'Tavro',
    'webkitgtk:browserOptions': { binary, args },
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

export interface AttachedTavro {
  session: Session;
  dataHome: string;
  // What the program has written to standard error so far.
  stderr(): string;
  // How the program first started ended: its exit status, or the signal.
  exited: Promise<{ code: number | null; signal: NodeJS.Signals | null }>;
  // Connects anew once the program has started itself again (process
  // restart), or, not waiting for an exit, to the same running program.
  reattach(afterRestart?: boolean): Promise<Session>;
  close(): Promise<void>;
}

// The file service's refusal of a path outside the home folder.
export const forbiddenPath = (file: string) =>
  `forbidden path: ${file} (Tavro reads and writes files only inside the home folder ${process.env.HOME})`;

// Its refusal of a path inside the home folder that a link on it leads out of.
export const leadsOutOfHome = (file: string, to: string) =>
  `forbidden path: ${file} (a link on the way leads to ${to}, and Tavro reads and writes files only inside the home folder ${process.env.HOME})`;

// Processes now running this executable file (the program restarted by
// itself is no child of ours); with a data folder, only those started on it,
// restarts included, as they inherit the environment.
export function processesOf(binary: string, dataHome?: string): number[] {
  const pids: number[] = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`) !== binary) continue;
      const environ = () => fs.readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0');
      if (dataHome !== undefined && !environ().includes(`XDG_DATA_HOME=${dataHome}`)) continue;
      pids.push(Number(entry));
    } catch {
      // gone, or not ours to read
    }
  }
  return pids;
}

// The web view's processes of the program started on this data folder (they
// inherit its environment).
export const webProcessesOf = (dataHome: string): string[] =>
  fs.readdirSync('/proc').filter((pid) => {
    try {
      return (
        fs.readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces') &&
        fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`XDG_DATA_HOME=${dataHome}`)
      );
    } catch {
      return false;
    }
  });

// Starts the program itself, with its remote-inspector server on a free port,
// and attaches WebKitWebDriver to that port. Unlike launchTavro, the program
// outlives a session, so a restart it performs can be followed: the new
// process inherits the environment and serves the same port.
export async function launchAttached(binary: string, options: LaunchOptions = {}): Promise<AttachedTavro> {
  const dataHome = options.dataHome ?? fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-data-'));
  const port = await freePort();
  const env = {
    ...process.env,
    XDG_DATA_HOME: dataHome,
    WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${port}`,
    ...options.env,
  };
  const program = spawn(binary, ['--automation'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  const exited = new Promise<{ code: number | null; signal: NodeJS.Signals | null }>((resolve) =>
    program.once('exit', (code, signal) => resolve({ code, signal })),
  );
  let stderr = '';
  program.stderr.setEncoding('utf8');
  program.stderr.on('data', (text: string) => (stderr += text));
  let driver: Driver | undefined;
  let session: Session | undefined;

  const attach = async (): Promise<Session> => {
    driver?.stop();
    driver = await Driver.start('WebKitWebDriver', env, [`--target=127.0.0.1:${port}`]);
    const deadline = Date.now() + 30_000;
    for (;;) {
      try {
        session = await driver.newSession({ browserName: 'Tavro' });
        break;
      } catch (error) {
        // The program's inspector server is not listening yet.
        if (Date.now() > deadline) throw error;
        await new Promise((r) => setTimeout(r, 200));
      }
    }
    await session.waitFor<boolean>("document.readyState === 'complete' && !!document.querySelector('.app')");
    return session;
  };

  const attached: AttachedTavro = {
    session: await attach(),
    dataHome,
    stderr: () => stderr,
    exited,
    async reattach(afterRestart = true) {
      if (afterRestart && program.exitCode === null) await new Promise((resolve) => program.once('exit', resolve));
      attached.session = await attach();
      return attached.session;
    },
    async close() {
      await session?.delete();
      driver?.stop();
      if (program.exitCode === null) program.kill('SIGTERM');
      // Its own restarts only: another window of the same build (a second
      // run of the tests, the user's own) is left alone.
      for (const pid of processesOf(binary, dataHome)) process.kill(pid, 'SIGTERM');
    },
  };
  return attached;
}
