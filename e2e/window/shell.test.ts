// The real program in its real window (WebKitGTK under Xvfb), driven through
// WebKitWebDriver.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { forbiddenPath, invokeInPage, launchTavro, leadsOutOfHome, type TavroApp } from '../support/tavro';

let app: TavroApp;

beforeAll(async () => {
  app = await launchTavro();
});

afterAll(async () => {
  await app?.close();
});

describe('the main window', () => {
  it('opens with its title and inner size on the packed page', async () => {
    expect(await app.session.title()).toBe('Tavro');
    expect(await app.session.url()).toBe('tavro://localhost/index.html');
    const size = await app.session.execute<[number, number]>('return [window.innerWidth, window.innerHeight];');
    expect(size).toEqual([1200, 900]);
    const windows = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
    expect(windows).toMatch(/"Tavro"/);
  });

  it('cannot be made smaller than 900 x 700', async () => {
    await app.session.setWindowRect({ width: 400, height: 300 });
    await new Promise((r) => setTimeout(r, 500));
    const [w, h] = await app.session.execute<[number, number]>('return [window.innerWidth, window.innerHeight];');
    expect(w).toBeGreaterThanOrEqual(900);
    expect(h).toBeGreaterThanOrEqual(700);
    await app.session.setWindowRect({ width: 1200, height: 900 });
  });

  it('serves the packed interface with media types, and the page for unknown paths', async () => {
    const answers = await app.session.executeAsync<string[][]>(
      `const done = arguments[0];
       Promise.all(['/icon.svg', '/', '/no/such/file'].map(async (p) => {
         const r = await fetch(p);
         const text = await r.text();
         return [p, String(r.status), r.headers.get('content-type') ?? '', text.slice(0, 15)];
       })).then(done, (e) => done([[String(e)]]));`,
    );
    expect(answers).toEqual([
      ['/icon.svg', '200', 'image/svg+xml', '<svg xmlns="htt'],
      ['/', '200', 'text/html', '<!doctype html>'],
      ['/no/such/file', '200', 'text/html', '<!doctype html>'],
    ]);
    const fonts = await app.session.execute<number>(
      'return [...document.styleSheets].flatMap((s) => [...s.cssRules]).filter((r) => r instanceof CSSFontFaceRule).length;',
    );
    expect(fonts).toBeGreaterThan(300);
  });

  it('shows the editor frame in desktop mode', async () => {
    expect(await app.session.waitFor<string>("document.querySelector('.app')?.dataset.runtime")).toBe('desktop');
    const regions = await app.session.execute<boolean[]>(
      "return ['main.canvas-area', '.slides-strip', 'aside.inspector'].map((s) => document.querySelector(s) !== null);",
    );
    expect(regions).toEqual([true, true, true]);
  });
});

describe('the command bridge from the page', () => {
  const cases: Array<[string, unknown, { ok: boolean; value: unknown }]> = [
    ['plugin:app|version', undefined, { ok: true, value: '0.1.3' }],
    ['nope', {}, { ok: false, value: 'Command nope not found' }],
    ['Read_autosave', {}, { ok: false, value: 'Command Read_autosave not found' }],
    [
      'save_asset',
      { data: 'AA==' },
      { ok: false, value: 'invalid args `ext` for command `save_asset`: command save_asset missing required key ext' },
    ],
    [
      'read_asset',
      { reference: 5 },
      {
        ok: false,
        value: 'invalid args `reference` for command `read_asset`: invalid type: number 5, expected a string',
      },
    ],
    // A worker command reads its arguments in its task and still answers.
    [
      'asc_upload_screenshot',
      { appId: '1' },
      {
        ok: false,
        value:
          'invalid args `locale` for command `asc_upload_screenshot`: command asc_upload_screenshot missing required key locale',
      },
    ],
    ['plugin:dialog|message', { message: 'x' }, { ok: false, value: 'dialog.message not allowed' }],
    ['plugin:process|exit', { code: 0 }, { ok: false, value: 'process.exit not allowed' }],
    ['plugin:fs|read_text_file', { path: '/etc/passwd' }, { ok: false, value: forbiddenPath('/etc/passwd') }],
    [
      'plugin:opener|open_url',
      { url: 'file:///etc/passwd' },
      { ok: false, value: 'not allowed to open url file:///etc/passwd' },
    ],
  ];
  it.each(cases)('%s answers as expected', async (command, args, expected) => {
    expect(await invokeInPage(app.session, command, args)).toEqual(expected);
  });

  it('reads and writes files in the home folder through the fs service', async () => {
    const file = `${process.env.HOME}/tavro-e2e.txt`;
    expect(await invokeInPage(app.session, 'plugin:fs|write_text_file', { path: file, data: 'héllo' })).toEqual({
      ok: true,
      value: null,
    });
    expect(await invokeInPage(app.session, 'plugin:fs|read_text_file', { path: file })).toEqual({
      ok: true,
      value: 'héllo',
    });
  });

  it('carries large arguments and answers through the same texts', async () => {
    const file = `${process.env.HOME}/tavro-e2e-large.bin`;
    const result = await app.session.executeAsync<unknown[]>(
      `const [file, done] = arguments;
       const data = btoa('x'.repeat(3 * 1024 * 1024));
       const call = (c, a) => window.__TAVRO__.invoke(c, a).then((v) => ({ ok: true, v }), (v) => ({ ok: false, v }));
       Promise.all([
         call('plugin:fs|write_file', { path: file, data }),
         call('save_asset', { data }),
         call('Save_asset', { data }),
         call('plugin:fs|read_file', { path: file }).then((r) => ({ ok: r.ok, v: r.v === data })),
       ]).then(done);`,
      file,
    );
    expect(result).toEqual([
      { ok: true, v: null },
      { ok: false, v: 'invalid args `ext` for command `save_asset`: command save_asset missing required key ext' },
      { ok: false, v: 'Command Save_asset not found' },
      { ok: true, v: true },
    ]);
  });

  it('carries raw bytes with their named arguments: written as they are, under the same rules', async () => {
    const file = `${process.env.HOME}/tavro-e2e-raw.bin`;
    const result = await app.session.executeAsync<unknown[]>(
      `const [file, done] = arguments;
       const bytes = new Uint8Array(3 * 1024 * 1024);
       for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7) % 256;
       const call = (c, b, n) => window.__TAVRO__.invoke(c, b, n).then((v) => ({ ok: true, v }), (v) => ({ ok: false, v }));
       Promise.all([
         call('plugin:fs|write_file', bytes, { path: file }),
         call('plugin:fs|write_file', bytes.subarray(0, 4), { path: '/etc/tavro-e2e' }),
         call('read_asset', bytes.subarray(0, 4), { reference: 'x' }),
       ]).then(done);`,
      file,
    );
    expect(result).toEqual([
      { ok: true, v: null },
      { ok: false, v: forbiddenPath('/etc/tavro-e2e') },
      {
        ok: false,
        v: 'invalid args `reference` for command `read_asset`: command read_asset expected a value for key reference but the IPC call used a bytes payload',
      },
    ]);
    const written = fs.readFileSync(file);
    expect(written.length).toBe(3 * 1024 * 1024);
    expect(written.every((b, i) => b === (i * 7) % 256)).toBe(true);
  });

  // A picture folder kept on another disk, linked into the home folder.
  it('refuses a write through a link out of the home folder, saying where it leads', async () => {
    const outside = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-e2e-photos-'));
    const link = path.join(process.env.HOME!, 'tavro-e2e-pictures');
    fs.symlinkSync(outside, link);
    try {
      const file = path.join(link, 'x.png');
      expect(await invokeInPage(app.session, 'plugin:fs|write_text_file', { path: file, data: 'png' })).toEqual({
        ok: false,
        value: leadsOutOfHome(file, path.join(fs.realpathSync(outside), 'x.png')),
      });
      expect(fs.readdirSync(outside)).toEqual([]);
    } finally {
      fs.rmSync(link);
      fs.rmSync(outside, { recursive: true });
    }
  });

  // However the path is spelled: a name that does not exist and ".." back
  // out of it is not a way past the check to the link behind it.
  it('refuses writes and folders through a link behind a missing name, and keeps a ".." inside home working', async () => {
    const outside = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-e2e-photos-'));
    const home = process.env.HOME!;
    const link = path.join(home, 'tavro-e2e-link');
    fs.symlinkSync(outside, link);
    fs.mkdirSync(path.join(home, 'Docs'), { recursive: true });
    try {
      const through = (rest: string) => `${home}/missing/../tavro-e2e-link/${rest}`;
      const attempts: Array<[string, Record<string, unknown>]> = [
        ['plugin:fs|write_text_file', { path: through('b.png'), data: 'png' }],
        ['plugin:fs|write_text_file', { path: `${home}//missing/./..//tavro-e2e-link/c.png`, data: 'png' }],
        ['plugin:fs|mkdir', { path: through('made/deeper'), options: { recursive: true } }],
        ['plugin:fs|mkdir', { path: through('made'), options: {} }],
      ];
      for (const [name, args] of attempts) {
        const answer = await invokeInPage(app.session, name, args);
        expect(answer.ok, `${name} ${String(args.path)}`).toBe(false);
      }
      expect(fs.readdirSync(outside)).toEqual([]);
      expect(fs.existsSync(path.join(home, 'missing'))).toBe(false);

      const fine = path.join(home, 'Docs', '..', 'tavro-e2e-fine.txt');
      expect(await invokeInPage(app.session, 'plugin:fs|write_text_file', { path: fine, data: 'ok' })).toEqual({
        ok: true,
        value: null,
      });
      expect(fs.readFileSync(path.join(home, 'tavro-e2e-fine.txt'), 'utf8')).toBe('ok');
    } finally {
      fs.rmSync(link);
      fs.rmSync(outside, { recursive: true });
      fs.rmSync(path.join(home, 'tavro-e2e-fine.txt'), { force: true });
    }
  });

  it('answers a binary payload with the bytes-payload error', async () => {
    const result = await app.session.executeAsync<{ ok: boolean; value: unknown }>(
      `const done = arguments[0];
       window.__TAVRO__.invoke('read_asset', new Uint8Array([1, 2])).then(
         (value) => done({ ok: true, value }), (value) => done({ ok: false, value }));`,
    );
    expect(result).toEqual({
      ok: false,
      value:
        'invalid args `reference` for command `read_asset`: command read_asset expected a value for key reference but the IPC call used a bytes payload',
    });
  });
});

describe('names and texts on both transports', () => {
  // Arguments past 256 KiB of JSON go as a POST to the program's scheme, the
  // rest through the script message handler.
  const transports: Array<[string, number]> = [
    ['the message handler', 0],
    ['a fetch POST', 300 * 1024],
  ];
  const callAll = `const [pad, done] = arguments;
     const extra = 'x'.repeat(pad);
     const lone = String.fromCharCode(0xdc00);
     const call = ([c, a]) => window.__TAVRO__.invoke(c, { ...a, extra }).then(
       (v) => ({ ok: true, v: typeof v }), (v) => ({ ok: false, v }));`;

  it.each(transports)('compares names exactly and reports them as sent, over %s', async (_transport, pad) => {
    const result = await app.session.executeAsync<unknown[]>(
      `${callAll}
       Promise.all([
         'read_autosave\\n', '\\nread_autosave', 'read_autosave ', 'Read_autosave', 'read_autosave\\r\\n',
         'has_credential\\n{"kind":"asc"}', 'héllo wörld', 'x' + lone, 'read_autosave\\u0000x', '\\u0000',
         'has_credential',
       ].map((name) => call([name, { kind: 'asc' }]))).then(done);`,
      pad,
    );
    expect(result).toEqual([
      { ok: false, v: 'Command read_autosave\n not found' },
      { ok: false, v: 'Command \nread_autosave not found' },
      { ok: false, v: 'Command read_autosave  not found' },
      { ok: false, v: 'Command Read_autosave not found' },
      { ok: false, v: 'Command read_autosave\r\n not found' },
      { ok: false, v: 'Command has_credential\n{"kind":"asc"} not found' },
      { ok: false, v: 'Command héllo wörld not found' },
      { ok: false, v: 'Command x\ufffd not found' },
      // A NUL is carried like any other character, on both transports.
      { ok: false, v: 'Command read_autosave\u0000x not found' },
      { ok: false, v: 'Command \u0000 not found' },
      { ok: true, v: 'boolean' },
    ]);
  });

  it.each(transports)('names the argument that holds a lone surrogate, over %s', async (_transport, pad) => {
    const result = await app.session.executeAsync<unknown[]>(
      `${callAll}
       Promise.all([
         ['save_asset', { data: 'AA==', ext: 'p' + lone + 'ng' }],
         ['save_asset', { data: lone, ext: 'png' }],
         ['import_capture_files', { dir: '/nowhere', rels: ['a.png', lone] }],
         ['has_credential', { kind: 'asc', other: lone }],
       ].map(call)).then(done);`,
      pad,
    );
    const notText = (key: string, command: string) =>
      `invalid args \`${key}\` for command \`${command}\`: invalid value: not valid text (a lone UTF-16 surrogate)`;
    expect(result).toEqual([
      { ok: false, v: notText('ext', 'save_asset') },
      { ok: false, v: notText('data', 'save_asset') },
      { ok: false, v: notText('rels', 'import_capture_files') },
      { ok: true, v: 'boolean' },
    ]);
  });
});

describe('a dialog asked for a default path the system cannot look at', () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-dialog-'));
  const loop = path.join(folder, 'loop');
  fs.symlinkSync(loop, loop);
  const tooLong = path.join(folder, 'n'.repeat(300));
  const cases: Array<[string, string, string]> = [
    ['open', tooLong, 'File name too long'],
    ['save', path.join(tooLong, 'shot.png'), 'File name too long'],
    ['open', loop, 'Too many levels of symbolic links'],
    ['save', path.join(loop, 'shot.png'), 'Too many levels of symbolic links'],
  ];
  it.each(cases)('%s %s answers an error and the next call is answered', async (operation, defaultPath, why) => {
    expect(await invokeInPage(app.session, `plugin:dialog|${operation}`, { defaultPath })).toEqual({
      ok: false,
      value: `invalid default path ${defaultPath}: ${why}`,
    });
    expect(await invokeInPage(app.session, 'plugin:app|version')).toEqual({ ok: true, value: '0.1.3' });
  });
});
