// Large files written through the file service in the real window: the
// bytes go in pieces straight into the file, so the program's memory grows
// by a small fixed amount whatever the file's size, and a write that fails
// leaves the file as it was and nothing beside it.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { tavroBinary } from '../support/paths';
import { forbiddenPath, invokeInPage, launchTavro, processesOf, type TavroApp } from '../support/tavro';

const MiB = 1024 * 1024;
let app: TavroApp;
let pid: number;
const folder = fs.mkdtempSync(path.join(os.homedir(), 'tavro-large-'));

beforeAll(async () => {
  app = await launchTavro();
  await app.session.command('POST', '/timeouts', { script: 300_000 });
  // This window's process: the one started on this data folder.
  const pids = processesOf(tavroBinary).filter((p) =>
    fs.readFileSync(`/proc/${p}/environ`, 'latin1').split('\0').includes(`XDG_DATA_HOME=${app.dataHome}`),
  );
  expect(pids).toHaveLength(1);
  pid = pids[0];
});

afterAll(async () => {
  await app?.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

const peak = () => Number(/VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))![1]) * 1024;

// Byte i of file k, made the same way in the page.
const byteAt = (k: number, i: number) => (i * 31 + k * 7 + (i >> 20)) & 255;

// Writes `count` files of `size` MiB at once from the page; answers with
// each call's result and how much the program's peak memory rose.
async function writeFromPage(names: string[], size: number) {
  fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
  const before = peak();
  const results = await app.session.executeAsync<unknown[]>(
    `const [names, size, done] = arguments;
     const write = (name, k) => {
       const bytes = new Uint8Array(size);
       for (let i = 0; i < size; i++) bytes[i] = (i * 31 + k * 7 + (i >> 20)) & 255;
       return window.__TAVRO__.invoke('plugin:fs|write_file', bytes, { path: name }).then(
         (value) => ({ ok: true, value }), (value) => ({ ok: false, value }));
     };
     Promise.all(names.map(write)).then(done);`,
    names,
    size,
  );
  return { results, rise: peak() - before };
}

function expectContent(file: string, k: number, size: number) {
  expect(fs.statSync(file).size).toBe(size);
  const fd = fs.openSync(file, 'r');
  const chunk = Buffer.alloc(16 * MiB);
  let mismatches = 0;
  for (let at = 0; at < size; at += chunk.length) {
    const n = fs.readSync(fd, chunk, 0, chunk.length, at);
    for (let i = 0; i < n; i += 4099) if (chunk[i] !== byteAt(k, at + i)) mismatches++;
    if (chunk[n - 1] !== byteAt(k, at + n - 1)) mismatches++;
  }
  fs.closeSync(fd);
  expect(mismatches).toBe(0);
}

const leftovers = () => fs.readdirSync(folder).filter((n) => n.endsWith('.tmp'));

describe('large raw writes', () => {
  const cases: Array<[string, number, number]> = [
    ['one file of 1 GiB', 1, 1024 * MiB],
    ['four files of 256 MiB at once', 4, 256 * MiB],
    ['a file of one byte more than a piece', 1, 256 * 1024 + 1],
  ];
  it.each(cases)('%s: written whole, the memory rises by less than 128 MiB', async (_name, count, size) => {
    const names = Array.from({ length: count }, (_, k) => path.join(folder, `large-${count}-${k}.bin`));
    const { results, rise } = await writeFromPage(names, size);
    expect(results).toEqual(names.map(() => ({ ok: true, value: null })));
    expect(rise).toBeLessThan(128 * MiB);
    names.forEach((name, k) => expectContent(name, k, size));
    expect(leftovers()).toEqual([]);
    for (const name of names) fs.rmSync(name);
  });

  it('a refused or failed large write answers its error and leaves the file as it was', async () => {
    const kept = path.join(folder, 'kept.bin');
    fs.writeFileSync(kept, 'the last good save');
    const folderInTheWay = path.join(folder, 'a-folder');
    fs.mkdirSync(folderInTheWay);
    const outside = path.join(os.tmpdir(), `tavro-large-outside-${process.pid}.bin`);
    const { results } = await writeFromPage([outside, folderInTheWay, path.join(kept, 'inside-a-file.bin')], 20 * MiB);
    expect(results).toEqual([
      { ok: false, value: forbiddenPath(outside) },
      { ok: false, value: `failed to write file at path: ${folderInTheWay}: Is a directory` },
      { ok: false, value: `failed to write file at path: ${kept}/inside-a-file.bin: Not a directory` },
    ]);
    expect(fs.existsSync(outside)).toBe(false);
    expect(fs.readFileSync(kept, 'utf8')).toBe('the last good save');
    expect(leftovers()).toEqual([]);
    expect(await invokeInPage(app.session, 'plugin:app|version')).toEqual({ ok: true, value: '0.1.3' });
  });
});
