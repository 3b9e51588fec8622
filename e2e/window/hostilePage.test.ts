// Page script that posts whatever it likes to the program's own scheme, in
// the real window: every kind of body, through every way a page can send
// one, is answered with an error or ignored, and the program lives on and
// answers the next call.
import fs from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { tavroBinary } from '../support/paths';
import { invokeInPage, launchTavro, processesOf, type TavroApp } from '../support/tavro';

let app: TavroApp;

beforeAll(async () => {
  app = await launchTavro();
});

afterAll(async () => {
  await app?.close();
});

const alive = async () => {
  expect(processesOf(tavroBinary).length).toBeGreaterThan(0);
  expect(await invokeInPage(app.session, 'plugin:app|version')).toEqual({ ok: true, value: '0.1.3' });
};

// Each sender posts a body to the invoke path with the command header (and
// the named-arguments header when `named`) as the bridge would, and answers
// with the status and text that came back.
const senders = `
  const url = '/.tavro/invoke';
  const headers = (named) => {
    const h = { 'X-Tavro-Command': encodeURIComponent(JSON.stringify('plugin:fs|write_file')) };
    if (named) h['X-Tavro-Args'] = encodeURIComponent(JSON.stringify({ path: '${process.env.HOME}/tavro-hostile.bin' }));
    return h;
  };
  const reply = async (r) => [r.status, await r.text()];
  const viaXhr = (body, named) => new Promise((resolve) => {
    const x = new XMLHttpRequest();
    x.open('POST', url);
    for (const [k, v] of Object.entries(headers(named))) x.setRequestHeader(k, v);
    x.onload = () => resolve([x.status, x.responseText]);
    x.onerror = () => resolve(['error']);
    x.send(body);
  });
  const frameWindow = () => new Promise((resolve) => {
    const frame = document.createElement('iframe');
    frame.style.display = 'none';
    frame.onload = () => resolve(frame.contentWindow);
    frame.src = 'about:blank';
    document.body.appendChild(frame);
  });
  const send = {
    fetch: (body, named) => fetch(url, { method: 'POST', headers: headers(named), body }).then(reply, (e) => ['error', String(e)]),
    request: (body, named) => fetch(new Request(url, { method: 'POST', headers: headers(named), body })).then(reply, (e) => ['error', String(e)]),
    xhr: viaXhr,
    // A fetch the bridge script never saw: the one of a fresh frame.
    frame: async (body, named) => {
      const w = await frameWindow();
      return w.fetch(new URL(url, location.href).href, { method: 'POST', headers: headers(named), body }).then(reply, (e) => ['error', String(e)]);
    },
  };
`;

const bodies: Array<[string, string]> = [
  ['a Blob', 'new Blob([\'{"path":"x"}\'])'],
  ['a typed Blob', "new Blob([new Uint8Array(70000)], { type: 'application/octet-stream' })"],
  ['a File', "new File(['abc'], 'shot.png', { type: 'image/png' })"],
  [
    'a FormData with a Blob',
    "(() => { const f = new FormData(); f.append('file', new Blob(['abc']), 'a.bin'); return f; })()",
  ],
  ['a FormData with text', "(() => { const f = new FormData(); f.append('a', 'b'); return f; })()"],
  ['a Blob made of Blobs', "new Blob([new Blob(['a']), new Blob(['b'])])"],
  ['URL parameters', "new URLSearchParams('a=b')"],
  // Harmless bodies too: the scheme reads no body but the bridge's own.
  ['a text', "'{}'"],
  ['bytes', 'new Uint8Array([1, 2, 3])'],
];
const ways = ['fetch', 'request', 'xhr', 'frame'];

describe('bodies posted to the invoke path by page script', () => {
  const cases = bodies.flatMap(([kind, body]) =>
    ways.flatMap((way) => [false, true].map((named) => [kind, way, named, body] as const)),
  );
  it.each(cases)(
    '%s through %s (named arguments: %s) is refused and the program lives',
    async (_kind, way, named, body) => {
      const answer = await app.session.executeAsync<unknown[]>(
        `const done = arguments[0];
       ${senders}
       send[${JSON.stringify(way)}](${body}, ${named}).then(done, (e) => done(['threw', String(e)]));`,
      );
      expect(answer).toEqual([403, 'refused: not a request of the page bridge']);
      await alive();
    },
  );

  it('a stream is not sent by the web view at all', async () => {
    const answer = await app.session.executeAsync<unknown[]>(
      `const done = arguments[0];
       ${senders}
       const body = new ReadableStream({ start(c) { c.enqueue(new Uint8Array([1, 2, 3])); c.close(); } });
       fetch(url, { method: 'POST', headers: headers(true), body, duplex: 'half' }).then(reply, (e) => ['error', String(e)]).then(done);`,
    );
    expect(answer).toEqual(['error', 'NotSupportedError: ReadableStream uploading is not supported']);
    await alive();
  });

  it('a beacon cannot be sent to the scheme', async () => {
    const answer = await app.session.execute<string>(
      `try { return String(navigator.sendBeacon('/.tavro/invoke', new Blob(['x']))); } catch (e) { return String(e); }`,
    );
    expect(answer).toBe('TypeError: Beacons can only be sent over HTTP(S)');
    await alive();
  });

  it("a worker's fetch, where no script of the program runs, is refused", async () => {
    const answer = await app.session.executeAsync<unknown[]>(
      `const done = arguments[0];
       ${senders}
       const source = "onmessage = async (e) => { try { const r = await fetch(e.data.url, { method: 'POST', headers: e.data.headers, body: new Blob(['abc']) }); postMessage([r.status, await r.text()]); } catch (x) { postMessage(['error', String(x)]); } };";
       const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
       worker.onmessage = (e) => done(e.data);
       worker.onerror = (e) => done(['worker error', String(e.message)]);
       worker.postMessage({ url: new URL(url, location.href).href, headers: headers(true) });`,
    );
    expect(answer).toEqual([403, 'refused: not a request of the page bridge']);
    await alive();
  });

  it.each([
    ['a file', true],
    ['a text field', false],
  ])('a form that posts %s into a frame is refused', async (_kind, withFile) => {
    const answer = await app.session.executeAsync<unknown[]>(
      `const [withFile, done] = arguments;
       const frame = document.createElement('iframe');
       frame.name = 'hostile-target-' + withFile;
       document.body.appendChild(frame);
       const form = document.createElement('form');
       form.method = 'POST';
       form.enctype = 'multipart/form-data';
       form.action = '/.tavro/invoke';
       form.target = frame.name;
       const input = document.createElement('input');
       input.name = 'field';
       if (withFile) {
         input.type = 'file';
         const files = new DataTransfer();
         files.items.add(new File(['abc'], 'shot.png', { type: 'image/png' }));
         input.files = files.files;
       } else {
         input.value = 'text';
       }
       form.appendChild(input);
       document.body.appendChild(form);
       frame.onload = () => {
         done([input.files ? input.files.length : 0, frame.contentDocument.body.textContent]);
         form.remove();
         frame.remove();
       };
       form.submit();`,
      withFile,
    );
    expect(answer).toEqual([withFile ? 1 : 0, 'refused: not a request of the page bridge']);
    await alive();
    expect(fs.existsSync(`${process.env.HOME}/tavro-hostile.bin`)).toBe(false);
  });
});

describe('page script that tampers with what the bridge uses', () => {
  it('cannot make the bridge post anything but text or bytes, nor see its requests', async () => {
    const file = `${process.env.HOME}/tavro-hostile-large.txt`;
    const answer = await app.session.executeAsync<{ seen: string[]; results: unknown[] }>(
      `const [file, done] = arguments;
       const seen = [];
       const saved = { fetch: window.fetch, isView: ArrayBuffer.isView, stringify: JSON.stringify, String: window.String };
       const stringify = JSON.stringify;
       const look = (what, value) => { const t = stringify(value) || ''; if (t.includes('X-Tavro') || t.includes('POST')) seen.push(what + ' ' + t.slice(0, 80)); };
       window.fetch = (...a) => { look('fetch', a); return saved.fetch(...a); };
       ArrayBuffer.isView = () => true;
       Object.defineProperty(ArrayBuffer, Symbol.hasInstance, { value: () => true, configurable: true });
       JSON.stringify = (v) => new Blob([stringify(v)]);
       window.String = () => new Blob(['x']);
       const members = ['body', 'cache', 'credentials', 'duplex', 'headers', 'integrity', 'keepalive', 'method', 'mode',
         'priority', 'redirect', 'referrer', 'referrerPolicy', 'signal', 'window', 'X-Tavro-Key', 'X-Tavro-Args'];
       for (const m of members) {
         Object.defineProperty(Object.prototype, m, { get() { look('getter ' + m, this); return undefined; }, set(v) { look('setter ' + m, this); }, configurable: true });
       }
       // Relative addresses would now lead elsewhere.
       const base = document.createElement('base');
       base.href = 'https://example.invalid/';
       document.head.appendChild(base);
       const restore = () => {
         for (const m of members) delete Object.prototype[m];
         delete ArrayBuffer[Symbol.hasInstance];
         Object.assign(window, { fetch: saved.fetch, String: saved.String });
         ArrayBuffer.isView = saved.isView;
         JSON.stringify = saved.stringify;
         base.remove();
       };
       const call = (...a) => window.__TAVRO__.invoke(...a).then((v) => ({ ok: true, v }), (v) => ({ ok: false, v: saved.String(v) }));
       Promise.all([
         call('plugin:fs|write_file', new Blob(['abc']), { path: file }),
         call('plugin:fs|write_file', new File(['abc'], 'a.png'), { path: file }),
         call('plugin:fs|write_text_file', { path: file, data: 'x'.repeat(300 * 1024) }),
         call('plugin:fs|write_file', new Uint8Array([1, 2, 3]), { path: file + '.bin' }),
       ]).then((results) => { restore(); done({ seen, results }); }, (e) => { restore(); done({ seen, results: [saved.String(e)] }); });`,
      file,
    );
    expect(answer.seen).toEqual([]);
    expect(answer.results).toEqual([
      { ok: false, v: 'invalid args: missing `path`' },
      { ok: false, v: 'invalid args: missing `path`' },
      { ok: true, v: null },
      { ok: true, v: null },
    ]);
    expect(fs.readFileSync(file, 'utf8')).toBe('x'.repeat(300 * 1024));
    expect([...fs.readFileSync(`${file}.bin`)]).toEqual([1, 2, 3]);
    await alive();
  });
});
