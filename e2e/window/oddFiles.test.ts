// Opening a project that is no plain file, in the real window: a pipe that
// nobody writes to, a socket, a folder, a name the system finds too long.
// Each is refused at once with the system's reason, the window keeps
// answering, and the project stays as it was. And names at the edges: the
// longest a file may have, a path holding a NUL, a stored asset's name taken
// by a folder.
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { invokeInPage, launchTavro, type TavroApp } from '../support/tavro';

const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-odd-'));
const answers = path.join(home, 'dialog-answers.json');
const fifo = path.join(home, 'project.json');
const socketPath = path.join(home, 'socket.json');
const folder = path.join(home, 'folder.json');
const tooLong = path.join(home, `${'n'.repeat(300)}.json`);
let socket: net.Server;
let app: TavroApp;

beforeAll(async () => {
  execFileSync('mkfifo', [fifo]);
  socket = net.createServer().listen(socketPath);
  fs.mkdirSync(folder);
  app = await launchTavro({ env: { TAVRO_DIALOG_ANSWERS: answers } });
  await app.session.waitFor('document.querySelector(".konvajs-content")');
});

afterAll(async () => {
  await app?.close();
  socket?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

describe('opening what is not a project file', () => {
  const cases: Array<[string, string, string]> = [
    ['a pipe nobody writes to', fifo, 'not a regular file'],
    ['a socket', socketPath, 'not a regular file'],
    ['a folder', folder, 'Is a directory'],
    ['a name too long', tooLong, 'File name too long'],
  ];
  it.each(cases)('%s is refused at once with the reason, and the window answers', async (_kind, file, why) => {
    fs.writeFileSync(answers, `${JSON.stringify(file)}\n`);
    const started = Date.now();
    await app.session.click('.topbar-left [aria-label="Load project from JSON file"]');
    const shown = await app.session.waitFor<string>('document.querySelector(".export-error")?.textContent', 5000);
    expect(shown).toBe(`failed to open file at path: ${file}: ${why}`);
    expect(Date.now() - started).toBeLessThan(5000);
    expect(await invokeInPage(app.session, 'plugin:app|version')).toEqual({ ok: true, value: '0.1.3' });
    const strip = await app.session.execute<string[]>(
      "return [...document.querySelectorAll('.slide-thumb .slide-name')].map((n) => n.textContent);",
    );
    expect(strip).toEqual(['Slide 1']);
    await app.session.click('.canvas-area');
  });

  it('a refused pipe is not held open by the program', async () => {
    expect(await invokeInPage(app.session, 'plugin:fs|read_text_file', { path: fifo })).toEqual({
      ok: false,
      value: `failed to open file at path: ${fifo}: not a regular file`,
    });
    // A writer that does not wait finds no reader on the pipe.
    expect(() => fs.openSync(fifo, fs.constants.O_WRONLY | fs.constants.O_NONBLOCK)).toThrow(/ENXIO/);
  });
});

describe('names at the edges', () => {
  it('writes a file whose name has 250 bytes, nothing beside it', async () => {
    const folder = path.join(home, 'long');
    fs.mkdirSync(folder);
    const file = path.join(folder, `a${'名'.repeat(83)}`);
    expect(Buffer.byteLength(path.basename(file))).toBe(250);
    expect(await invokeInPage(app.session, 'plugin:fs|write_text_file', { path: file, data: '{}' })).toEqual({
      ok: true,
      value: null,
    });
    expect(fs.readFileSync(file, 'utf8')).toBe('{}');
    expect(fs.readdirSync(folder)).toEqual([path.basename(file)]);
  });

  it('refuses a capture folder or file whose path holds a NUL', async () => {
    const folder = path.join(home, 'captures');
    fs.mkdirSync(folder);
    fs.writeFileSync(path.join(folder, 'a'), 'not the file asked for');
    const calls: Array<[string, unknown, string]> = [
      ['scan_capture_dir', { dir: `${folder}\0x` }, `${folder}\0x: the path holds a NUL character`],
      ['import_capture_files', { dir: folder, rels: ['a\0.png'] }, 'a\0.png: the path holds a NUL character'],
    ];
    for (const [command, args, refusal] of calls)
      expect(await invokeInPage(app.session, command, args)).toEqual({ ok: false, value: refusal });
    expect(fs.existsSync(path.join(app.dataHome, 'com.dunmo.tavro', 'assets'))).toBe(false);
  });

  it("answers an error when a folder stands under a stored asset's name", async () => {
    // The content id of the three bytes "abc".
    const taken = path.join(app.dataHome, 'com.dunmo.tavro', 'assets', '4aa3e4b34416e6c9.png');
    fs.mkdirSync(taken, { recursive: true });
    expect(await invokeInPage(app.session, 'save_asset', { data: 'YWJj', ext: 'png' })).toEqual({
      ok: false,
      value: 'Is a directory',
    });
    expect(fs.statSync(taken).isDirectory()).toBe(true);
  });
});
