// Fonts in the real window: the time from opening a project with a Thai
// caption to the first frame that draws it in its face (the face fetched,
// decoded, and the caption measured and drawn again), against a project with
// a Latin caption whose face the interface has loaded already; and the cost
// of measuring captions with the whole fallback list against the six faces
// it had before the other scripts came.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { it } from 'vitest';
import { launchTavro } from '../e2e/support/tavro';
import { presets } from '../ui/editor/presets';
import { fallbackFamilies, withFallback } from '../ui/base/fonts';
import { median, report } from './support';

const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-fonts-bench-'));
const answers = path.join(home, 'dialog-answers.json');

const projectWith = (text: string) => ({
  version: 4,
  preset: presets[0],
  currentSlideIndex: 0,
  projectLocales: [],
  variants: [],
  slides: [
    {
      id: 's1',
      label: 'Slide 1',
      background: { type: 'solid', color: '#1e1b4b' },
      screenshot: null,
      elements: [
        {
          id: 't1',
          type: 'text',
          x: 30,
          y: 60,
          text,
          fontSize: 40,
          fontFamily: 'Inter',
          fill: '#fff',
          fontStyle: 'bold',
        },
      ],
    },
  ],
});

// Milliseconds from the click that opens the project to the first frame in
// which the caption has its final width, and to the first frame that has the
// caption at all; in a program just started.
async function firstDraw(text: string): Promise<{ correct: number; first: number }> {
  const file = path.join(home, 'project.json');
  fs.writeFileSync(file, JSON.stringify(projectWith(text)));
  fs.writeFileSync(answers, `${JSON.stringify(file)}\n`);
  const app = await launchTavro({ env: { TAVRO_DIALOG_ANSWERS: answers } });
  try {
    await app.session.waitFor('document.querySelector(".konvajs-content")');
    // Each frame from the click on, whether the caption is on the stage and
    // how wide it is.
    await app.session.execute(
      `const text = arguments[0];
       const stage = () => window.Konva.stages.find((s) => s.container().isConnected);
       window.__frames = [];
       document.addEventListener('click', () => {
         window.__start = performance.now();
         const sample = () => {
           const node = stage().find('Text').find((t) => t.text() === text);
           window.__frames.push({ at: performance.now(), width: node ? node.width() : null });
           if (performance.now() - window.__start < 3000) requestAnimationFrame(sample);
         };
         requestAnimationFrame(sample);
       }, { capture: true, once: true });`,
      text,
    );
    await app.session.click('.topbar-left [aria-label="Load project from JSON file"]');
    await new Promise((r) => setTimeout(r, 3500));
    const r = await app.session.execute<{ correct: number; first: number }>(
      `const frames = window.__frames;
       const final = frames[frames.length - 1].width;
       return { correct: frames.find((f) => f.width === final).at - window.__start,
                first: frames.find((f) => f.width !== null).at - window.__start };`,
    );
    return r;
  } finally {
    await app.close();
  }
}

it('first correct draw of a Thai caption, and measuring with the whole list', async () => {
  const runs = 5;
  const thai: { correct: number; first: number }[] = [];
  const latin: { correct: number; first: number }[] = [];
  for (let i = 0; i < runs; i++) {
    thai.push(await firstDraw('ภาษาไทยสวัสดี'));
    latin.push(await firstDraw('Plan your trips'));
  }
  const m = (v: { correct: number; first: number }[], k: 'correct' | 'first') => median(v.map((r) => r[k]));
  report(`opening a project to its caption's first correct draw (median of ${runs}, real window, Xvfb)`, [
    ['Latin caption (face loaded at start)', `${m(latin, 'correct').toFixed(0)} ms`],
    ['Thai caption, first drawn (before its face came)', `${m(thai, 'first').toFixed(0)} ms`],
    ['Thai caption, drawn in Noto Sans Thai', `${m(thai, 'correct').toFixed(0)} ms`],
    ['ratio Thai / Latin', (m(thai, 'correct') / m(latin, 'correct')).toFixed(2)],
  ]);

  // Measuring: the same captions, every face they need loaded, in a throw-away
  // text node as the caption fitting does.
  const app = await launchTavro();
  try {
    await app.session.waitFor('document.querySelector(".konvajs-content")');
    const older = withFallback('Inter').split(', "Noto Sans TC"')[0] + ', sans-serif';
    const figures = await app.session.executeAsync<Record<string, number>>(
      `const [whole, older, done] = arguments;
       const captions = ['Plan your trips', 'Organiza tus viajes', 'Планируйте поездки', '旅行を計画する', 'خطط لرحلاتك', 'תכנן טיולים'];
       const amharic = ['ጉዞዎችዎን ያቅዱ'];
       const time = (families, texts) => {
         const t0 = performance.now();
         for (let i = 0; i < 3000; i++) {
           const node = new window.Konva.Text({ text: texts[i % texts.length] + i, fontSize: 30, fontStyle: 'bold', fontFamily: families });
           node.width();
           node.destroy();
         }
         return performance.now() - t0;
       };
       const med = (v) => v.sort((a, b) => a - b)[2];
       const cases = { whole: [whole, captions], older: [older, captions], wholeAmharic: [whole, amharic], shortAmharic: ['Inter, "Noto Sans Ethiopic"', amharic] };
       Promise.all(Object.values(cases).map(([f, t]) => document.fonts.load('bold 30px ' + f, t.join('')))).then(() => {
         const out = {};
         for (const [name, [f, t]] of Object.entries(cases)) {
           time(f, t);
           out[name] = med([0, 1, 2, 3, 4].map(() => time(f, t)));
         }
         done(out);
       });`,
      withFallback('Inter'),
      older,
    );
    report('measuring 3000 captions (median of 5)', [
      [`six scripts, whole list (${fallbackFamilies.length} faces)`, `${figures.whole.toFixed(1)} ms`],
      ['six scripts, the six faces of before', `${figures.older.toFixed(1)} ms`],
      ['ratio whole / six', (figures.whole / figures.older).toFixed(2)],
      ['Amharic (the last face), whole list', `${figures.wholeAmharic.toFixed(1)} ms`],
      ['Amharic, Inter and its face alone', `${figures.shortAmharic.toFixed(1)} ms`],
      ['ratio whole / alone', (figures.wholeAmharic / figures.shortAmharic).toFixed(2)],
    ]);
  } finally {
    await app.close();
    fs.rmSync(home, { recursive: true, force: true });
  }
});
