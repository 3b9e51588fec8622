// A small W3C WebDriver client: enough to drive our own window through
// WebKitWebDriver (sessions, scripts, elements, keys, screenshots).
import { spawn, type ChildProcess } from 'node:child_process';
import net from 'node:net';

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as net.AddressInfo;
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

export class WebDriverError extends Error {
  constructor(
    readonly error: string,
    message: string,
  ) {
    super(`${error}: ${message}`);
  }
}

export class Session {
  constructor(
    private readonly base: string,
    readonly id: string,
    // The last of what the driver and the program it started wrote to
    // standard error.
    private readonly log: () => string = () => '',
  ) {}

  async command<T = unknown>(method: string, path: string, body?: unknown): Promise<T> {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? (method === 'POST' ? '{}' : undefined) : JSON.stringify(body),
    });
    const json = (await response.json()) as { value: T & { error?: string; message?: string } };
    if (!response.ok) {
      const error = json.value.error ?? 'error';
      let message = json.value.message ?? '';
      // A lost page says no more than that: what the program wrote tells why
      // (its web process ended, and how).
      const log = error === 'invalid session id' ? this.log().trim() : '';
      if (log) message += `\nThe program's standard error ended with:\n${log}`;
      throw new WebDriverError(error, message);
    }
    return json.value;
  }

  execute<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.command<T>('POST', '/execute/sync', { script, args });
  }

  // The script's last argument is the callback that ends it.
  executeAsync<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.command<T>('POST', '/execute/async', { script, args });
  }

  title(): Promise<string> {
    return this.command<string>('GET', '/title');
  }

  url(): Promise<string> {
    return this.command<string>('GET', '/url');
  }

  windowRect(): Promise<{ x: number; y: number; width: number; height: number }> {
    return this.command('GET', '/window/rect');
  }

  setWindowRect(rect: { width?: number; height?: number; x?: number; y?: number }) {
    return this.command<{ x: number; y: number; width: number; height: number }>('POST', '/window/rect', rect);
  }

  async findElement(css: string): Promise<string> {
    const found = await this.command<Record<string, string>>('POST', '/element', {
      using: 'css selector',
      value: css,
    });
    return Object.values(found)[0];
  }

  async click(css: string) {
    const element = await this.findElement(css);
    await this.command('POST', `/element/${element}/click`);
  }

  async sendKeys(css: string, text: string) {
    const element = await this.findElement(css);
    await this.command('POST', `/element/${element}/value`, { text });
  }

  async screenshot(): Promise<Buffer> {
    return Buffer.from(await this.command<string>('GET', '/screenshot'), 'base64');
  }

  // Polls a page expression until it is truthy.
  async waitFor<T>(expression: string, timeoutMs = 15_000, everyMs = 100): Promise<T> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      let value: T | null = null;
      try {
        value = await this.execute<T>(`return (${expression});`);
      } catch (error) {
        // The driver now and then cannot read back an answer the page gave
        // while it works hard (Export All drawing): that poll saw nothing.
        if (!(error instanceof WebDriverError && error.message.includes('Could not parse script result'))) throw error;
      }
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${expression}`);
      await new Promise((r) => setTimeout(r, everyMs));
    }
  }

  async delete() {
    try {
      await fetch(`${this.base}/session/${this.id}`, { method: 'DELETE' });
    } catch {
      // the driver may already be gone with the window
    }
  }
}

const keptLog = 16 * 1024;

export class Driver {
  private log = '';

  private constructor(
    private readonly process: ChildProcess,
    readonly base: string,
  ) {
    // Read all along: a pipe nobody reads stops the program once it is full.
    process.stderr?.setEncoding('utf8');
    process.stderr?.on('data', (text: string) => {
      this.log = (this.log + text).slice(-keptLog);
    });
  }

  static async start(
    program = 'WebKitWebDriver',
    env: NodeJS.ProcessEnv = process.env,
    args: string[] = [],
  ): Promise<Driver> {
    const port = await freePort();
    const child = spawn(program, [`--port=${port}`, ...args], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    const base = `http://127.0.0.1:${port}`;
    const deadline = Date.now() + 15_000;
    for (;;) {
      try {
        const r = await fetch(`${base}/status`);
        if (r.ok) break;
      } catch {
        // not listening yet
      }
      if (Date.now() > deadline) throw new Error('WebKitWebDriver did not start');
      await new Promise((r) => setTimeout(r, 100));
    }
    return new Driver(child, base);
  }

  async newSession(capabilities: Record<string, unknown>): Promise<Session> {
    const response = await fetch(`${this.base}/session`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ capabilities: { alwaysMatch: capabilities } }),
    });
    const json = (await response.json()) as { value: { sessionId: string; error?: string; message?: string } };
    if (!response.ok) throw new WebDriverError(json.value.error ?? 'error', json.value.message ?? '');
    return new Session(this.base, json.value.sessionId, () => this.log);
  }

  stop() {
    this.process.kill('SIGTERM');
  }
}
