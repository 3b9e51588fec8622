// The real program against services that misbehave on 127.0.0.1: one that
// answers without end as fast as it can, one that trickles a byte at a time.
// Each call ends with its error, the program's memory stays bounded, and a
// healthy call made meanwhile is answered.
import fs from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { fakeDeepl, p256Key, translatedText } from '../support/fakeStores';
import { tavroBinary } from '../support/paths';
import { invokeInPage, launchTavro, type TavroApp } from '../support/tavro';

type Behaviour = 'flood' | 'trickle';

// App Store Connect as a broken front end would be: the status and headers
// arrive, then a body that never ends.
async function misbehavingService() {
  let behaviour: Behaviour = 'flood';
  let requests = 0;
  const chunk = Buffer.alloc(64 * 1024, ' ');
  const server = http.createServer((_request, res) => {
    requests += 1;
    res.writeHead(200, { 'Content-Type': 'application/json' });
    let open = true;
    res.on('close', () => (open = false));
    if (behaviour === 'flood') {
      const pour = () => {
        while (open && res.write(chunk));
        if (open) res.once('drain', pour);
      };
      pour();
    } else {
      const timer = setInterval(() => (open ? res.write('[') : clearInterval(timer)), 200);
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    set behaviour(b: Behaviour) {
      behaviour = b;
    },
    get requests() {
      return requests;
    },
    hangUp: () => server.closeAllConnections(),
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

// The program's own process (not its web processes), for its memory.
function programPid(): number {
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`) === tavroBinary) return Number(entry);
    } catch {
      // gone, or not ours to read
    }
  }
  throw new Error('the program is not running');
}
const peakMemory = (pid: number) =>
  Number(/VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))![1]) * 1024;

let broken: Awaited<ReturnType<typeof misbehavingService>>;
let deepl: Awaited<ReturnType<typeof fakeDeepl>>;
let app: TavroApp;

beforeAll(async () => {
  broken = await misbehavingService();
  deepl = await fakeDeepl('limits:fx');
  app = await launchTavro({ env: { TAVRO_ASC_BASE_URL: `${broken.url}/v1`, TAVRO_DEEPL_FREE_URL: deepl.url } });
  const asc = JSON.stringify({ issuerId: 'ISS', keyId: 'KID', p8: p256Key().pem });
  for (const [kind, data] of [
    ['asc', asc],
    ['translate', JSON.stringify({ provider: 'deepl', key: 'limits:fx' })],
  ]) {
    expect(await invokeInPage(app.session, 'save_credential', { kind, data })).toEqual({ ok: true, value: null });
  }
});

afterAll(async () => {
  if (app) for (const kind of ['asc', 'translate']) await invokeInPage(app.session, 'clear_credential', { kind });
  await app?.close();
  broken?.hangUp();
  await broken?.close();
  await deepl?.close();
});

describe('a reply without end', () => {
  it('ends the call at the reply limit and the memory stays bounded', async () => {
    broken.behaviour = 'flood';
    const pid = programPid();
    fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
    const before = peakMemory(pid);
    expect(await invokeInPage(app.session, 'asc_list_apps')).toEqual({
      ok: false,
      value: `GET ${broken.url}/v1/apps: the reply is larger than ${16 * 1024 * 1024} bytes`,
    });
    // 16 MiB collected, with the text's doublings; the reply itself is endless.
    expect(peakMemory(pid) - before).toBeLessThan(128 * 1024 * 1024);
  });
});

describe('replies that trickle', () => {
  it('hold only their own calls: a healthy call made meanwhile is answered', async () => {
    broken.behaviour = 'trickle';
    const first = broken.requests;
    // More stalled calls than the pool keeps standing.
    await app.session.execute(
      `const call = () => window.__TAVRO__.invoke('asc_list_apps').then(
         (value) => ({ ok: true, value }), (value) => ({ ok: false, value }));
       window.stalledCalls = Promise.all([call(), call(), call(), call(), call()]);`,
    );
    const deadline = Date.now() + 30_000;
    while (broken.requests < first + 5 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    expect(broken.requests).toBe(first + 5);

    const healthy = await app.session.executeAsync<{ ok: boolean; value: unknown }>(
      `const done = arguments[0];
       window.__TAVRO__.invoke('ai_translate', { texts: ['Hello'], source: 'en', targets: ['de'] }).then(
         (value) => done({ ok: true, value }), (value) => done({ ok: false, value }));`,
    );
    expect(healthy).toEqual({ ok: true, value: { de: [translatedText('DE', 'Hello')] } });

    // The stalled calls end with their error once the service goes away
    // (by themselves they would at their deadline).
    broken.hangUp();
    const ended = await app.session.executeAsync<Array<{ ok: boolean; value: unknown }>>(
      'window.stalledCalls.then(arguments[0]);',
    );
    expect(ended).toHaveLength(5);
    for (const answer of ended) {
      expect(answer.ok).toBe(false);
      expect(String(answer.value)).toMatch(new RegExp(`^GET ${broken.url}/v1/apps: `));
    }
  });
});
