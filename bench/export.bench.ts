// Export All in the real program against the rendering it is made of: each
// image drawn and PNG-encoded by the page, one after another, and each drawn
// alone; with both processes' memory while it runs and where the page's time
// goes. And the automatic save of a project with large screenshots: the save
// after all assets are stored against the first one.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { it } from 'vitest';
import { noisePng } from '../e2e/support/png';
import { launchTavro, type TavroApp } from '../e2e/support/tavro';
import { median, report } from './support';
import { repoRoot } from '../e2e/support/paths';
import { presets } from '../ui/editor/presets';
import { until } from '../e2e/support/poll';

const preset = presets[0];
const dataUrl = (png: Buffer) => `data:image/png;base64,${png.toString('base64')}`;

function slide(i: number, screenshot: string) {
  return {
    id: `s${i}`,
    label: `Slide ${i + 1}`,
    elements: [
      { id: `f${i}`, type: 'frame', device: 'iphone-17-pro-max', x: 44, y: 160, width: 280, height: 590 },
      {
        id: `t${i}`,
        type: 'text',
        x: 30,
        y: 50,
        text: `Everything in one place ${i + 1}`,
        fontSize: 28,
        fontFamily: 'Inter',
        fill: '#ffffff',
        fontStyle: 'bold',
        localized: { de: `Alles an einem Ort ${i + 1}`, fr: `Tout au même endroit ${i + 1}` },
      },
      { id: `e${i}`, type: 'emoji', x: 300, y: 40, emoji: '🚀', fontSize: 40 },
    ],
    screenshot: { url: screenshot, x: 58, y: 175, width: 252, height: 560 },
    background: {
      type: 'gradient',
      color: '#6366f1',
      gradientFrom: '#6366f1',
      gradientTo: '#8b5cf6',
      gradientAngle: 135,
    },
  };
}

function project(slides: unknown[], locales: string[] = [], variants: unknown[] = []) {
  return { version: 4, preset, currentSlideIndex: 0, projectLocales: locales, variants, slides };
}

// A variant with a background of its own, so that its images differ from the project's.
const variantB = { id: 'b', name: 'B', background: { type: 'solid', color: '#0f172a' } };

// Our processes below this one (other real-window runs may share the
// machine), each with its name and the processor time it has used so far.
interface OurProcess {
  pid: number;
  name: string;
  seconds: number;
}
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());
function ourProcesses(): OurProcess[] {
  const parents = new Map<number, number>();
  const all: OurProcess[] = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(rest[1]));
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      all.push({ pid: Number(entry), name, seconds: (Number(rest[11]) + Number(rest[12])) / ticksPerSecond });
    } catch {
      // gone meanwhile
    }
  }
  const ours = (pid: number): boolean => pid === process.pid || (pid > 1 && ours(parents.get(pid) ?? 0));
  return all.filter((p) => p.pid !== process.pid && ours(p.pid));
}

const isWebProcess = (name: string) => name.startsWith('WebKitWebProces');
const isProgram = (name: string) => name === 'tavro';

// The resident memory of one of our processes (the web process, or the
// program itself, where the shell encodes), in MiB.
function processRss(named: (name: string) => boolean): () => number {
  const found = ourProcesses().filter((p) => named(p.name));
  if (found.length !== 1) throw new Error(`expected one such process of ours, found ${found.length}`);
  return () => {
    const status = fs.readFileSync(`/proc/${found[0].pid}/status`, 'utf8');
    return Number(/^VmRSS:\s+(\d+) kB$/m.exec(status)![1]) / 1024;
  };
}

// The processor time of the web process (the page; the web view rasterises
// the canvas on every core) and of the program, in seconds.
interface Cpu {
  web: number;
  shell: number;
}
function cpuSeconds(): Cpu {
  const cpu: Cpu = { web: 0, shell: 0 };
  for (const p of ourProcesses()) {
    if (isWebProcess(p.name)) cpu.web += p.seconds;
    else if (isProgram(p.name)) cpu.shell += p.seconds;
  }
  return cpu;
}

// The processor time `work` takes.
async function timed<T>(work: () => Promise<T>): Promise<[T, Cpu]> {
  const before = cpuSeconds();
  const result = await work();
  const after = cpuSeconds();
  return [result, { web: after.web - before.web, shell: after.shell - before.shell }];
}

// Stage renders at the four iOS widths in turn, one after another, each
// followed by `then` on its canvas; the page's milliseconds.
function renders(app: TavroApp, count: number, then: string): Promise<number> {
  return app.session.executeAsync<number>(
    `const [count, done] = arguments;
     const stage = window.Konva.stages[0];
     const widths = [1320, 1290, 1179, 2064];
     (async () => {
       const start = performance.now();
       for (let i = 0; i < count; i++) {
         const canvas = stage.toCanvas({ pixelRatio: widths[i % 4] / 368 });
         ${then};
         canvas.width = 0;
         await new Promise((r) => setTimeout(r, 0));
       }
       done(performance.now() - start);
     })();`,
    count,
  );
}

// Where the page's time goes while it exports: stage renders (recorded, then
// drawn when first read), the copies that bring them to their store size,
// and reading the pixels back, where the recorded drawing is done.
interface Spent {
  render: number;
  compose: number;
  read: number;
}
const timePageSteps = `
  const spent = { render: 0, compose: 0, read: 0 };
  window.__spent = spent;
  const timed = (owner, name, key) => {
    const original = owner[name];
    owner[name] = function (...args) {
      const start = performance.now();
      try { return original.apply(this, args); } finally { spent[key] += performance.now() - start; }
    };
  };
  timed(window.Konva.Node.prototype, 'toCanvas', 'render');
  timed(CanvasRenderingContext2D.prototype, 'drawImage', 'compose');
  timed(CanvasRenderingContext2D.prototype, 'getImageData', 'read');`;

async function openProject(app: TavroApp, answers: string, file: string, slides: number): Promise<number> {
  fs.writeFileSync(answers, `${JSON.stringify(file)}\n`);
  // The page's clock when the project shows: the store has taken it.
  return app.session.executeAsync<number>(
    `const [count, done] = arguments;
     document.querySelector('.topbar-left [aria-label="Load project from JSON file"]').click();
     const look = () => document.querySelectorAll('.slide-thumb').length === count ? done(Date.now()) : requestAnimationFrame(look);
     look();`,
    slides,
  );
}

interface ExportRun {
  files: number;
  exportMs: number;
  spent: Spent;
  web: [number, number];
  shell: [number, number];
}

// Export All of the open project into a new folder, with the page's steps
// timed and both processes' memory watched.
async function exportAll(app: TavroApp, home: string, answers: string, name: string): Promise<ExportRun> {
  const out = path.join(home, name);
  fs.mkdirSync(out);
  fs.writeFileSync(answers, `${JSON.stringify(out)}\n`);
  const web = processRss(isWebProcess);
  const shell = processRss(isProgram);
  const start = { web: web(), shell: shell() };
  const peak = { ...start };
  const watch = setInterval(() => {
    peak.web = Math.max(peak.web, web());
    peak.shell = Math.max(peak.shell, shell());
  }, 50);
  let timedRun: { exportMs: number; spent: Spent };
  try {
    timedRun = await app.session.executeAsync<{ exportMs: number; spent: Spent }>(
      `const done = arguments[0];
     ${timePageSteps}
     const button = document.querySelector('[data-action="export-all"]');
     const start = performance.now();
     let seenBusy = false;
     button.click();
     const look = () => {
       seenBusy = seenBusy || button.disabled;
       if (seenBusy && !button.disabled) done({ exportMs: performance.now() - start, spent: window.__spent });
       else setTimeout(look, 10);
     };
     look();`,
    );
  } finally {
    // The watch reads the processes: a run that failed (the web process gone) must not leave it going.
    clearInterval(watch);
  }
  const { exportMs, spent } = timedRun;
  const files = fs.readdirSync(out, { recursive: true }).filter((f) => String(f).endsWith('.png')).length;
  return { files, exportMs, spent, web: [start.web, peak.web], shell: [start.shell, peak.shell] };
}

const seconds = (ms: number) => `${(ms / 1000).toFixed(1)} s`;

const processorTime = (cpu: Cpu) =>
  `${(cpu.web + cpu.shell).toFixed(1)} s (web process ${cpu.web.toFixed(1)} s, program ${cpu.shell.toFixed(1)} s)`;

function exportRows(
  run: ExportRun,
  [serialMs, serialCpu]: [number, Cpu],
  [drawMs, drawCpu]: [number, Cpu],
  exportCpu: Cpu,
): Array<[string, string]> {
  const { files, exportMs, spent } = run;
  const perImage = (ms: number) => `${seconds(ms)} (${(ms / files).toFixed(0)} ms per image)`;
  const page = spent.render + spent.compose + spent.read;
  return [
    ['files written', String(files)],
    ['Export All', perImage(exportMs)],
    [`${files} serial toCanvas + PNG encodes`, perImage(serialMs)],
    ['ratio Export All / serial', (exportMs / serialMs).toFixed(2)],
    [`${files} bare toCanvas drawn, no encode`, perImage(drawMs)],
    ['ratio Export All / bare drawing', (exportMs / drawMs).toFixed(2)],
    ['web process memory', `${run.web[0].toFixed(0)} MiB before, ${run.web[1].toFixed(0)} MiB at most`],
    ['program (shell) memory', `${run.shell[0].toFixed(0)} MiB before, ${run.shell[1].toFixed(0)} MiB at most`],
    [
      'where the page spends it',
      `${seconds(spent.render)} stage renders, ${seconds(spent.compose)} copies to size, ` +
        `${seconds(spent.read)} reading pixels back (the drawing happens there), ${seconds(exportMs - page)} the rest`,
    ],
    ['processor time, Export All', processorTime(exportCpu)],
    ['processor time, serial encodes', processorTime(serialCpu)],
    ['processor time, bare drawing', processorTime(drawCpu)],
  ];
}

it('Export All against serial encodes and bare renders', async () => {
  const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-bench-export-'));
  const answers = path.join(home, 'answers.json');
  const app = await launchTavro({ env: { TAVRO_DIALOG_ANSWERS: answers } });
  try {
    await app.session.command('POST', '/timeouts', { script: 600_000 });
    await app.session.waitFor('document.querySelector(".konvajs-content")');
    const shot = dataUrl(noisePng(300, 650));
    // Each language's own screenshot of every slide, a stored asset of a phone
    // screen's size: read and decoded while the export runs.
    const assets = path.join(app.dataHome, 'com.dunmo.tavro', 'assets');
    fs.mkdirSync(assets, { recursive: true });
    const ownShots = (i: number) =>
      Object.fromEntries(
        ['de', 'fr'].map((locale) => {
          const name = `${i}-${locale}.png`;
          fs.writeFileSync(path.join(assets, name), noisePng(1179, 2556));
          return [locale, `asset://${name}`];
        }),
      );
    const cases = [
      { name: '5 slides x 4 iOS sizes x 3 languages', slides: 5, locales: ['de', 'fr'] },
      { name: '3 slides x 4 iOS sizes', slides: 3, locales: [] },
      {
        name: '3 slides x 2 variants x 3 languages with their own screenshots x 4 iOS sizes',
        slides: 3,
        locales: ['de', 'fr'],
        variants: [variantB],
        ownShots: true,
      },
    ];
    for (const [k, c] of cases.entries()) {
      const file = path.join(home, `project-${k}.json`);
      const slides = Array.from({ length: c.slides }, (_, i) => ({
        ...slide(i, shot),
        ...(c.ownShots ? { screenshotLocalized: ownShots(i) } : {}),
      }));
      fs.writeFileSync(file, JSON.stringify(project(slides, c.locales, c.variants)));
      await openProject(app, answers, file, c.slides);
      await new Promise((r) => setTimeout(r, 1000));
      const [run, exportCpu] = await timed(() => exportAll(app, home, answers, `out-${k}`));
      const serial = await timed(() => renders(app, run.files, "canvas.toDataURL('image/png')"));
      // The page's drawing alone (read back, or the canvas would only record
      // it): the floor of an export that encodes elsewhere.
      const draw = await timed(() => renders(app, run.files, "canvas.getContext('2d').getImageData(0, 0, 1, 1)"));
      report(
        `Export All, ${c.name} (WebKitGTK, Xvfb, ${os.cpus().length} cores)`,
        exportRows(run, serial, draw, exportCpu),
      );
    }
  } finally {
    await app.close();
    fs.rmSync(home, { recursive: true, force: true });
  }
});

// The ways one composed store image can be encoded in the real window, each
// over the same pixels: the page's own RGB encoder in its worker (the
// browser's downloads), the shell's through write_png (Export All and the
// single export: the file is written, no bytes come back) and through
// encode_png (the uploads: the file comes back as base64), and the web view's
// canvas encoder, which only writes RGBA. Medians of several.
it('PNG encoding: the page encoder, the shell encoder and the canvas encoder', async () => {
  const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-bench-png-'));
  const answers = path.join(home, 'answers.json');
  const worker = fs
    .readdirSync(path.join(repoRoot, 'ui/dist/assets'))
    .find((f) => /^pngEncoder\.worker-.*\.js$/.test(f));
  const app = await launchTavro({ env: { TAVRO_DIALOG_ANSWERS: answers } });
  try {
    await app.session.command('POST', '/timeouts', { script: 600_000 });
    await app.session.waitFor('document.querySelector(".konvajs-content")');
    const file = path.join(home, 'project.json');
    fs.writeFileSync(file, JSON.stringify(project([slide(0, dataUrl(noisePng(300, 650)))])));
    await openProject(app, answers, file, 1);
    await new Promise((r) => setTimeout(r, 1000));
    const ms = await app.session.executeAsync<{
      page: number[];
      shell: number[];
      answered: number[];
      canvas: number[];
      bytes: number;
    }>(
      `const [worker, out, done] = arguments;
       const stage = window.Konva.stages[0];
       const drawn = stage.toCanvas({ pixelRatio: 1320 / stage.width() });
       const pixels = drawn.getContext('2d').getImageData(0, 0, drawn.width, drawn.height);
       const copy = () => new ImageData(new Uint8ClampedArray(pixels.data), pixels.width, pixels.height);
       const time = async (work) => { const start = performance.now(); await work(); return performance.now() - start; };
       let bytes = 0;
       const page = () => new Promise((resolve, reject) => {
         const w = new Worker('/assets/' + worker, { type: 'module' });
         w.onmessage = (e) => { w.terminate(); bytes = e.data.png.byteLength; e.data.png ? resolve() : reject(e.data.error); };
         const image = copy();
         w.postMessage(image, [image.data.buffer]);
       });
       const shell = () => window.__TAVRO__.invoke('plugin:fs|write_png', pixels.data, { path: out, width: pixels.width, height: pixels.height });
       const answered = () => window.__TAVRO__.invoke('plugin:image|encode_png', pixels.data, { width: pixels.width, height: pixels.height });
       const canvas = async () => {
         const c = new OffscreenCanvas(pixels.width, pixels.height);
         c.getContext('2d').putImageData(pixels, 0, 0);
         await c.convertToBlob({ type: 'image/png' });
       };
       (async () => {
         const result = { page: [], shell: [], answered: [], canvas: [], bytes: 0 };
         for (let i = 0; i < 7; i++) {
           result.page.push(await time(page));
           result.shell.push(await time(shell));
           result.answered.push(await time(answered));
           result.canvas.push(await time(canvas));
         }
         result.bytes = bytes;
         done(result);
       })().catch((e) => done({ error: String(e) }));`,
      worker,
      path.join(home, 'shell.png'),
    );
    if ('error' in ms) throw new Error(String(ms.error));
    const [page, shell, answered, canvas] = [ms.page, ms.shell, ms.answered, ms.canvas].map(median);
    const shellBytes = fs.statSync(path.join(home, 'shell.png')).size;
    report(`PNG encoding of one 1320 x 2868 slide (WebKitGTK, Xvfb, ${os.cpus().length} cores, median of 7)`, [
      ['page encoder, RGB (worker)', `${page.toFixed(0)} ms, ${(ms.bytes / 1e6).toFixed(2)} MB`],
      ['shell encoder, RGB (write_png, written)', `${shell.toFixed(0)} ms, ${(shellBytes / 1e6).toFixed(2)} MB`],
      ['shell encoder, RGB (encode_png, base64 back)', `${answered.toFixed(0)} ms`],
      ['canvas encoder, RGBA (convertToBlob)', `${canvas.toFixed(0)} ms`],
      ['ratio page / shell (written)', (page / shell).toFixed(2)],
      ['ratio page / shell (base64 back)', (page / answered).toFixed(2)],
      ['ratio page / canvas', (page / canvas).toFixed(2)],
    ]);
  } finally {
    await app.close();
    fs.rmSync(home, { recursive: true, force: true });
  }
});

// The first save that stores every asset and the one after it, each timed
// from the change that starts it to the rename of the written file. The
// project is opened behind the restore offer, while no automatic save runs,
// so that neither save has a head start.
it('automatic save with ten 5 MB screenshots: second save against the first', async () => {
  const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-bench-autosave-'));
  const answers = path.join(home, 'answers.json');
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-data-'));
  const folder = path.join(dataHome, 'com.dunmo.tavro');
  fs.mkdirSync(folder, { recursive: true });
  const stored = { ...project([{ ...slide(0, ''), screenshot: null }]), version: 6, past: [], future: [] };
  fs.writeFileSync(path.join(folder, 'tavro-autosave.json'), JSON.stringify(stored));
  const app = await launchTavro({ dataHome, env: { TAVRO_DIALOG_ANSWERS: answers } });
  const written: number[] = [];
  const watcher = fs.watch(folder, (_event, name) => {
    if (name === 'tavro-autosave.json' && fs.existsSync(path.join(folder, name))) written.push(Date.now());
  });
  try {
    await app.session.command('POST', '/timeouts', { script: 600_000 });
    await app.session.waitFor('document.querySelector(".confirm")');
    const shots = Array.from({ length: 10 }, () => dataUrl(noisePng(1290, 1300)));
    const file = path.join(home, 'project.json');
    fs.writeFileSync(file, JSON.stringify(project(shots.map((s, i) => slide(i, s)))));
    const megabytes = shots.reduce((n, s) => n + (s.length * 3) / 4, 0) / 1e6;
    fs.writeFileSync(answers, `${JSON.stringify(file)}\n`);
    await app.session.executeAsync(
      `const done = arguments[0];
       document.dispatchEvent(new KeyboardEvent('keydown', { key: 'o', ctrlKey: true, bubbles: true, cancelable: true }));
       const look = () => document.querySelectorAll('.slide-thumb').length === 10 ? done() : setTimeout(look, 20);
       look();`,
    );
    await new Promise((r) => setTimeout(r, 2000));
    await app.session.click('.confirm .btn-secondary');
    await until(() => !fs.existsSync(path.join(folder, 'tavro-autosave.json')), 'the discard');
    written.length = 0;

    const timeSave = async () => {
      const before = written.length;
      const changed = await app.session.execute<number>(
        "document.querySelector('.slide-add').click(); return Date.now();",
      );
      await until(() => written.length > before, 'the automatic save', 300_000);
      return written[before] - changed - 1500;
    };
    const first = await timeSave();
    const second = await timeSave();
    const size = fs.statSync(path.join(folder, 'tavro-autosave.json')).size;
    const assets = fs.readdirSync(path.join(folder, 'assets')).length;
    report(`automatic save, ten screenshots of ${(megabytes / 10).toFixed(1)} MB (WebKitGTK)`, [
      ['first save (every asset stored)', `${first.toFixed(0)} ms`],
      ['second save (assets cached)', `${second.toFixed(0)} ms`],
      ['ratio second / first', (second / first).toFixed(3)],
      ['document written', `${(size / 1024).toFixed(1)} KiB, ${assets} assets`],
    ]);
  } finally {
    watcher.close();
    await app.close();
    fs.rmSync(home, { recursive: true, force: true });
  }
});
