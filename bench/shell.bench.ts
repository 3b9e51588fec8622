// Cold start of the program against a bare WebKitGTK window, and a 10 MB
// image (13.3 MB of base64) through the bridge against decoding the same text
// natively, for both transports the shell offers the page.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { it } from 'vitest';
import { launchTavro } from '../e2e/support/tavro';
import { benchBin, median, processStartEpochMs, report } from './support';

it('cold start and bridge transports', async () => {
  const bare = median(
    [0, 1, 2, 3, 4].map(() => Number(execFileSync(benchBin('bench_bare_webview'), { encoding: 'utf8' }).trim())),
  );

  const starts: number[] = [];
  for (let i = 0; i < 5; i++) {
    const app = await launchTavro();
    const pid = Number(execFileSync('pgrep', ['-n', '-f', 'tavro --automation'], { encoding: 'utf8' }).trim());
    const painted = await app.session.waitFor<number>(
      "(() => { const p = performance.getEntriesByType('paint').find(e => e.name === 'first-contentful-paint'); return p ? performance.timeOrigin + p.startTime : 0; })()",
    );
    starts.push(painted - processStartEpochMs(pid));
    if (i < 4) await app.close();
    else {
      await bridgeFigures(app.session);
      await app.close();
    }
  }
  report('cold start to first contentful paint (median of 5, Xvfb)', [
    ['bare WebKitGTK window', `${bare.toFixed(0)} ms`],
    ['tavro', `${median(starts).toFixed(0)} ms`],
    ['ratio tavro / bare', (median(starts) / bare).toFixed(2)],
  ]);
});

async function bridgeFigures(session: import('../e2e/support/webdriver').Session) {
  // The same text the page sends, decoded natively for the floor.
  const figures = await session.executeAsync<Record<string, number> & { text: string }>(
    `const done = arguments[0];
     (async () => {
       const bytes = new Uint8Array(10 * 1024 * 1024);
       for (let i = 0; i < bytes.length; i += 65536) crypto.getRandomValues(bytes.subarray(i, i + 65536));
       let binary = '';
       for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
       const data = btoa(binary);
       const median = (v) => v.sort((a, b) => a - b)[Math.floor(v.length / 2)];
       // The bridge takes the scheme for arguments of 256 KiB of JSON and more
       // (only its own requests are read there), the message handler for the
       // rest; the handler itself takes any size.
       const handler = window.webkit.messageHandlers.tavro;
       const viaMessage = (command, args) =>
         handler.postMessage('j' + JSON.stringify(command) + '\\n' + JSON.stringify(args ?? {})).catch((e) => e);
       const pad = 'x'.repeat(256 * 1024);
       const viaFetch = (command, args) => window.__TAVRO__.invoke(command, { ...args, pad }).catch((e) => e);
       const time = async (fn, n) => { const t = []; for (let i = 0; i < n; i++) { const s = performance.now(); await fn(); t.push(performance.now() - s); } return median(t); };
       const out = {};
       const big = { path: '${os.homedir()}/.tavro-bench.bin', data };
       out.messageUp = await time(() => viaMessage('plugin:fs|write_file', big), 5);
       out.fetchUp = await time(() => viaFetch('plugin:fs|write_file', big), 5);
       // The same file as raw bytes, its path beside them, and what making the
       // base64 text costs the page before either text transport.
       out.bytesUp = await time(() => window.__TAVRO__.invoke('plugin:fs|write_file', bytes, { path: big.path }).catch((e) => e), 5);
       out.pageBase64 = await time(async () => { let b = ''; for (let i = 0; i < bytes.length; i += 0x8000) b += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)); btoa(b); }, 5);
       out.messageDown = await time(() => viaMessage('plugin:fs|read_file', { path: big.path }), 5);
       out.fetchDown = await time(() => viaFetch('plugin:fs|read_file', { path: big.path }), 5);
       out.messageSmall = await time(() => viaMessage('plugin:app|version'), 50);
       out.fetchSmall = await time(() => viaFetch('plugin:app|version'), 50);
       out.text = data;
       return out;
     })().then(done, (e) => done({ error: String(e) }));`,
  );
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-bench-')), 'data.b64');
  fs.writeFileSync(file, figures.text);
  const native = Number(execFileSync(benchBin('bench_base64_decode'), [file], { encoding: 'utf8' }).trim());
  const f = (ms: number) => `${ms.toFixed(1)} ms (${(ms / native).toFixed(1)}x native decode)`;
  report('10 MB image as base64 through the bridge (median of 5)', [
    ['native strict decode in-process', `${native.toFixed(1)} ms`],
    ['page -> core, script message (write_file)', f(figures.messageUp)],
    ['page -> core, fetch POST (write_file)', f(figures.fetchUp)],
    ['page -> core, raw bytes POST in 8 MiB pieces (write_file)', f(figures.bytesUp)],
    ['page: base64 text of the 10 MB, before a text transport', `${figures.pageBase64.toFixed(1)} ms`],
    ['core -> page, script message (read_file)', f(figures.messageDown)],
    ['core -> page, fetch POST (read_file, 256 KiB of arguments)', f(figures.fetchDown)],
    ['small call, script message', `${figures.messageSmall.toFixed(2)} ms`],
    ['small call, fetch POST (256 KiB of arguments)', `${figures.fetchSmall.toFixed(2)} ms`],
  ]);
}
