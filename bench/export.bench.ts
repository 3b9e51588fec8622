// Export All in the real program against the bare rendering it is made of
// (each image drawn and PNG-encoded by the page, one after another), with the
// web process's memory while it runs; and the automatic save of a project
// with large screenshots: the save after all assets are stored against the
// first one.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { it } from 'vitest';
import { noisePng } from '../e2e/support/png';
import { launchTavro, type TavroApp } from '../e2e/support/tavro';
import { report } from './support';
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

function project(slides: unknown[], locales: string[] = []) {
  return { version: 4, preset, currentSlideIndex: 0, projectLocales: locales, variants: [], slides };
}

// The resident memory of our program's web process, in MiB. Other real-window
// runs may share the machine: the process is found below this one.
function webProcessRss(): () => number {
  const parents = new Map<number, number>();
  const names = new Map<number, string>();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      names.set(Number(entry), stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')));
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const ours = (pid: number): boolean => pid === process.pid || (pid > 1 && ours(parents.get(pid) ?? 0));
  const found = [...names].filter(([pid, name]) => name.startsWith('WebKitWebProces') && ours(pid)).map(([pid]) => pid);
  if (found.length !== 1) throw new Error(`expected one web process of ours, found ${found.length}`);
  return () => {
    const status = fs.readFileSync(`/proc/${found[0]}/status`, 'utf8');
    return Number(/^VmRSS:\s+(\d+) kB$/m.exec(status)![1]) / 1024;
  };
}

// Sixty stage renders at the four iOS widths, one after another, each followed
// by `then` on its canvas; the page's milliseconds.
function sixtyRenders(app: TavroApp, then: string): Promise<number> {
  return app.session.executeAsync<number>(
    `const done = arguments[0];
     const stage = window.Konva.stages[0];
     const widths = [1320, 1290, 1179, 2064];
     (async () => {
       const start = performance.now();
       for (let i = 0; i < 60; i++) {
         const canvas = stage.toCanvas({ pixelRatio: widths[i % 4] / 368 });
         ${then};
         canvas.width = 0;
         await new Promise((r) => setTimeout(r, 0));
       }
       done(performance.now() - start);
     })();`,
  );
}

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

it('Export All against bare renders', async () => {
  const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-bench-export-'));
  const answers = path.join(home, 'answers.json');
  const app = await launchTavro({ env: { TAVRO_DIALOG_ANSWERS: answers } });
  try {
    await app.session.command('POST', '/timeouts', { script: 600_000 });
    await app.session.waitFor('document.querySelector(".konvajs-content")');
    const shot = dataUrl(noisePng(300, 650));
    const file = path.join(home, 'project.json');
    fs.writeFileSync(
      file,
      JSON.stringify(
        project(
          [0, 1, 2, 3, 4].map((i) => slide(i, shot)),
          ['de', 'fr'],
        ),
      ),
    );
    await openProject(app, answers, file, 5);
    await new Promise((r) => setTimeout(r, 1000));

    const out = path.join(home, 'out');
    fs.mkdirSync(out);
    fs.writeFileSync(answers, `${JSON.stringify(out)}\n`);
    const rss = webProcessRss();
    const before = rss();
    let peak = before;
    const watch = setInterval(() => (peak = Math.max(peak, rss())), 50);
    const exportMs = await app.session.executeAsync<number>(
      `const done = arguments[0];
       const button = document.querySelector('[data-action="export-all"]');
       const start = performance.now();
       let seenBusy = false;
       button.click();
       const look = () => {
         seenBusy = seenBusy || button.disabled;
         if (seenBusy && !button.disabled) done(performance.now() - start); else setTimeout(look, 10);
       };
       look();`,
    );
    clearInterval(watch);
    const files = fs.readdirSync(out, { recursive: true }).filter((f) => String(f).endsWith('.png')).length;

    const bareMs = await sixtyRenders(app, "canvas.toDataURL('image/png')");
    // The page's drawing alone (read back, or the canvas would only record
    // it): the floor of an export that encodes elsewhere.
    const drawMs = await sixtyRenders(app, "canvas.getContext('2d').getImageData(0, 0, 1, 1)");
    report(`Export All, 5 slides x 4 iOS sizes x 3 languages (WebKitGTK, Xvfb, ${os.cpus().length} cores)`, [
      ['files written', String(files)],
      ['Export All', `${(exportMs / 1000).toFixed(1)} s (${(exportMs / files).toFixed(0)} ms per image)`],
      ['60 bare toCanvas + PNG encodes', `${(bareMs / 1000).toFixed(1)} s (${(bareMs / 60).toFixed(0)} ms per image)`],
      ['ratio Export All / bare', (exportMs / bareMs).toFixed(2)],
      [
        '60 bare toCanvas drawn, no encode',
        `${(drawMs / 1000).toFixed(1)} s (${(drawMs / 60).toFixed(0)} ms per image)`,
      ],
      ['web process memory', `${before.toFixed(0)} MiB before, ${peak.toFixed(0)} MiB at most during Export All`],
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
