// Every script of the stores' listing languages in the real window, drawn in
// a packed face and never as the missing-glyph mark: captions in every
// built-in family, a callout, a placeholder caption and translations, on the
// canvas, in the inline editor, in the layer list and the inspector's fields,
// and in the Export All files. None of the faces is fetched before a text
// needs it.
//
// A character is a box when, drawn alone in its text's font, it gives the
// pixels of an unassigned code point drawn alone in the same font. It is in a
// packed face when it gives the pixels of the same character drawn in the list
// cut after its script's face (so no later family and no system font drew it).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { presets } from '../../ui/editor/presets';
import { fontFamilies } from '../../ui/editor/nodes/textLayout';
import { fallbackFamilies, fallbackFontStack, withFallback } from '../../ui/base/fonts';
import { readEditor } from '../support/editorProbe';
import { decodePng } from '../support/png';
import { until } from '../support/poll';
import { launchTavro, type TavroApp } from '../support/tavro';
import type { Session } from '../support/webdriver';

// One row per script: a language that writes it, a sample of its letters
// and the packed face that must
// draw them where the caption's own family lacks them (letters that an
// earlier face of the list has come from that one, as 中 of Chinese from the
// Japanese face).
const scripts = [
  { script: 'Latin with Vietnamese', locale: 'vi', sample: 'Tiếng Việt ỹ đ', face: 'Noto Sans' },
  { script: 'Cyrillic', locale: 'ru', sample: 'Русский Ґґ Ўў', face: 'Noto Sans' },
  { script: 'Greek', locale: 'el', sample: 'Ελληνικά ΰ', face: 'Noto Sans' },
  { script: 'Arabic', locale: 'ar', sample: 'العربية', face: 'Noto Sans Arabic' },
  { script: 'Persian', locale: 'fa', sample: 'فارسی پچژگ', face: 'Noto Sans Arabic' },
  { script: 'Urdu', locale: 'ur', sample: 'اردو ٹڈڑںے', face: 'Noto Sans Arabic' },
  { script: 'Hebrew', locale: 'he', sample: 'עברית', face: 'Noto Sans Hebrew' },
  { script: 'Japanese', locale: 'ja', sample: 'ひらがなカタカナ漢字', face: 'Noto Sans JP' },
  { script: 'Korean', locale: 'ko', sample: '한국어 읽기', face: 'Noto Sans KR' },
  { script: 'Simplified Chinese', locale: 'zh-Hans', sample: '简体中文这个', face: 'Noto Sans SC' },
  { script: 'Traditional Chinese (Taiwan)', locale: 'zh-Hant', sample: '繁體中文𨋢', face: 'Noto Sans TC' },
  { script: 'Traditional Chinese (Hong Kong)', locale: 'zh-HK', sample: '香港𠺝', face: 'Noto Sans HK' },
  { script: 'Thai', locale: 'th', sample: 'ภาษาไทย', face: 'Noto Sans Thai' },
  { script: 'Devanagari (Hindi, Marathi, Nepali)', locale: 'hi', sample: 'हिन्दी मराठी ळ नेपाली', face: 'Noto Sans' },
  { script: 'Bengali', locale: 'bn', sample: 'বাংলা', face: 'Noto Sans Bengali' },
  { script: 'Gurmukhi', locale: 'pa', sample: 'ਪੰਜਾਬੀ', face: 'Noto Sans Gurmukhi' },
  { script: 'Gujarati', locale: 'gu', sample: 'ગુજરાતી', face: 'Noto Sans Gujarati' },
  { script: 'Tamil', locale: 'ta', sample: 'தமிழ்', face: 'Noto Sans Tamil' },
  { script: 'Telugu', locale: 'te', sample: 'తెలుగు', face: 'Noto Sans Telugu' },
  { script: 'Kannada', locale: 'kn', sample: 'ಕನ್ನಡ', face: 'Noto Sans Kannada' },
  { script: 'Malayalam', locale: 'ml', sample: 'മലയാളം', face: 'Noto Sans Malayalam' },
  { script: 'Sinhala', locale: 'si', sample: 'සිංහල', face: 'Noto Sans Sinhala' },
  { script: 'Khmer', locale: 'km', sample: 'ខ្មែរ', face: 'Noto Sans Khmer' },
  { script: 'Lao', locale: 'lo', sample: 'ລາວ', face: 'Noto Sans Lao' },
  { script: 'Myanmar', locale: 'my', sample: 'မြန်မာ', face: 'Noto Sans Myanmar' },
  { script: 'Georgian', locale: 'ka', sample: 'ქართული', face: 'Noto Sans Georgian' },
  { script: 'Armenian', locale: 'hy', sample: 'Հայերեն', face: 'Noto Sans Armenian' },
  { script: 'Ethiopic (Amharic)', locale: 'am', sample: 'አማርኛ', face: 'Noto Sans Ethiopic' },
];

// The faces packed before these scripts' came; the interface's own text may
// fetch them at start.
const packedBefore = fallbackFamilies.slice(0, 6);

const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-scripts-'));
const answers = path.join(home, 'dialog-answers.json');
const rows = Math.ceil(scripts.length / 2);
const caption = (i: number) => ({
  id: `t${i}`,
  type: 'text',
  x: i < rows ? 16 : 330,
  y: 12 + 28 * (i % rows),
  text: scripts[i].sample,
  fontSize: 16,
  fontFamily: fontFamilies[i % fontFamilies.length],
  fill: '#ffffff',
  fontStyle: i % 3 === 0 ? 'bold' : 'normal',
});
const calloutLatin = 'Tap here';
const calloutText = [0, 1, 2, 3]
  .map((k) =>
    [...(k === 0 ? [calloutLatin] : []), ...scripts.filter((_, i) => i % 4 === k).map((s) => s.sample)].join(' '),
  )
  .join('\n');
// What callouts and placeholder captions were drawn in before: the machine's
// own families in front of the packed faces.
const labelFamiliesBefore = `Inter, system-ui, sans-serif, ${fallbackFontStack}`;
// The scripts that the machine's DejaVu Sans drew in a callout, which it has.
const dejaVuScripts = ['Arabic', 'Hebrew', 'Georgian', 'Armenian', 'Lao'];
// A caption whose own text is Latin, translated into every language of the
// table and shrunk to fit where the room is short.
const translated = {
  id: 'tr',
  type: 'text',
  x: 560,
  y: 12,
  text: 'Photos',
  fontSize: 20,
  fontFamily: 'Montserrat',
  fill: '#ffffff',
  fontStyle: 'bold',
  localized: Object.fromEntries(scripts.map((s) => [s.locale, s.sample])),
};
// One size on this platform, so Export All writes one image per language.
const projectOf = (elements: unknown[]) => ({
  version: 4,
  preset: presets.find((p) => p.id === 'macos'),
  currentSlideIndex: 0,
  projectLocales: scripts.map((s) => s.locale),
  variants: [],
  slides: [{ id: 's1', label: 'Scripts', background: { type: 'solid', color: '#1e1b4b' }, screenshot: null, elements }],
});
// Alone, the caption shows its translations only while Export All draws them:
// each script's face arrives during the export, and nothing else on the page
// (no layer row, no field) fetches it.
const translatedProject = projectOf([translated]);
const scriptsProject = projectOf([
  ...scripts.map((_, i) => caption(i)),
  translated,
  { id: 'ph', type: 'placeholder', x: 660, y: 60, width: 120, height: 120, slot: 'image' },
  {
    id: 'co',
    type: 'callout',
    x: 400,
    y: 498,
    text: calloutText,
    fontSize: 11,
    fill: '#6366f1',
    textColor: '#ffffff',
    pointerDirection: 'down',
  },
]);
const exported = ['tavro-macos.png', ...scripts.map((s) => `${s.locale}/tavro-macos.png`)];

// Latin letters only, with a layer of every kind that has a panel of its own.
const latinProject = {
  ...projectOf([
    { ...caption(0), text: 'Plan your trips' },
    { id: 'f', type: 'frame', x: 400, y: 40, width: 150, height: 300, device: 'iphone-17-pro' },
    { id: 'a', type: 'arrow', x: 40, y: 300, points: [0, 0, 120, 0], stroke: '#ffffff', strokeWidth: 5 },
    {
      id: 'c',
      type: 'callout',
      x: 200,
      y: 200,
      text: 'Tap here',
      fontSize: 14,
      fill: '#6366f1',
      textColor: '#fff',
      pointerDirection: 'left',
    },
    { id: 'p', type: 'placeholder', x: 600, y: 60, width: 120, height: 120, slot: 'screenshot' },
  ]),
  projectLocales: [],
};
const cjkFamilies = ['Noto Sans JP', 'Noto Sans KR', 'Noto Sans SC', 'Noto Sans TC', 'Noto Sans HK'];

// The page-side checks. `glyphs(font, text)` draws every letter and mark of
// the text alone in the font (at 40 px, whatever the font's size) and answers
// those drawn as an unassigned code point is; `faces(font, text, face)` those
// not drawn as in the list cut after `face` (loaded by the check itself, after
// every drawing in the real list is made).
const checks = `
  window.__scriptChecks = (() => {
    const canvas = document.createElement('canvas');
    canvas.width = 160;
    canvas.height = 80;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    const sized = (font) => font.replace(/\\b\\d+(\\.\\d+)?px\\b/, '40px');
    const draw = (font, ch) => {
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      // A font text the canvas cannot read leaves the font as it was.
      ctx.font = sized(font);
      const families = sized(font).replace(/^.*?40px /, '');
      if (!ctx.font.endsWith(families)) throw new Error('font refused: ' + font + ' (reads ' + ctx.font + ')');
      ctx.fillStyle = '#000';
      ctx.fillText(ch, 20, 56);
      return ctx.getImageData(0, 0, canvas.width, canvas.height).data.join(',');
    };
    const letters = (text) => [...text].filter((ch) => /[\\p{L}\\p{M}\\p{N}]/u.test(ch));
    const glyphs = (font, text) => {
      const box = draw(font, '\\u0378');
      if (box !== draw(font, '\\u0379')) throw new Error('unassigned code points are drawn apart in ' + font);
      return letters(text).filter((ch) => draw(font, ch) === box);
    };
    // Every drawing in the real fonts first, so the faces the expectations load
    // cannot help them.
    const drawn = (font, text) => letters(text).map((ch) => [ch, draw(font, ch)]);
    const cut = (font, face) => {
      const at = font.indexOf('"' + face + '"');
      if (at < 0) throw new Error(face + ' is not in ' + font);
      return font.slice(0, at + face.length + 2);
    };
    // Every face of every family in the cut list that holds these letters is
    // loaded (one family at a time, so none is passed over), and no system
    // font can stand in for a face the page failed to load.
    const faces = async (font, pairs, face) => {
      const expected = cut(font, face);
      const text = pairs.map(([ch]) => ch).join('');
      const families = expected.replace(/^.*?\\d+px /, '').split(', ');
      await Promise.all(families.map((f) => document.fonts.load('40px ' + f, text)));
      return pairs.filter(([ch, pixels]) => draw(expected, ch) !== pixels).map(([ch]) => ch);
    };
    // The texts drawn otherwise in one font than in the other.
    const apart = (font, other, texts) => texts.filter((t) => draw(font, t) !== draw(other, t));
    return { glyphs, drawn, faces, apart };
  })();`;

interface Drawn {
  font: string;
  text: string;
  // Of the widest line.
  width: number;
}

// The stage's texts as the canvas draws them: each node's own font text.
const stageTexts = (session: Session) =>
  session.execute<Drawn[]>(`
    const stage = window.Konva.stages.find((s) => s.container().isConnected);
    return stage.find('Text').map((t) => ({ font: t._getContextFont(), text: t.text(), width: t.getTextWidth() }));`);
const textOf = (texts: Drawn[], text: string) => {
  const found = texts.filter((t) => t.text === text);
  expect(found, text).toHaveLength(1);
  return found[0];
};

// Letters drawn as boxes, per text.
async function boxes(session: Session, texts: { font: string; text: string }[]) {
  return session.execute<string[][]>(
    `return arguments[0].map((t) => window.__scriptChecks.glyphs(t.font, t.text));`,
    texts,
  );
}

// Letters not drawn in the packed faces up to `face`, per text.
async function outsidePackedFaces(session: Session, texts: { font: string; text: string; face: string }[]) {
  return session.executeAsync<string[][]>(
    `const [texts, done] = arguments;
     const c = window.__scriptChecks;
     const pairs = texts.map((t) => c.drawn(t.font, t.text));
     Promise.all(texts.map((t, i) => c.faces(t.font, pairs[i], t.face))).then(done, (e) => done([[String(e)]]));`,
    texts,
  );
}

// Per pair of fonts, the texts (single letters or whole words) one draws
// otherwise than the other.
async function drawnApart(session: Session, pairs: { font: string; other: string; texts: string[] }[]) {
  return session.execute<string[][]>(
    `return arguments[0].map((p) => window.__scriptChecks.apart(p.font, p.other, p.texts));`,
    pairs,
  );
}
const lettersOf = (text: string) => [...text].filter((ch) => /[\p{L}\p{M}\p{N}]/u.test(ch));
// The font text with its families replaced.
const inFamilies = (font: string, families: string) => font.replace(/(\d+px ).*$/, `$1${families}`);

// Until no face is loading any more and two frames have been drawn since.
const fontsSettled = (session: Session) =>
  session.executeAsync(`
    const done = arguments[0];
    const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    (async () => {
      for (let i = 0; i < 100 && (i === 0 || document.fonts.status !== 'loaded'); i++) {
        await document.fonts.ready;
        await frames();
      }
      done();
    })();`);

// Opens the inline editor on the stage's text node of that text: a caption's
// node answers the double click, a callout's label.
async function openInlineEditor(session: Session, text: string) {
  await session.execute(
    `const stage = window.Konva.stages.find((s) => s.container().isConnected);
     const node = stage.find('Text').find((t) => t.text() === arguments[0]);
     (node.getParent().getClassName() === 'Label' ? node.getParent() : node).fire('dblclick');`,
    text,
  );
  await session.waitFor('document.activeElement?.className === "canvas-text-editor"');
}

// Whether anything was written since the project was opened.
const canUndo = (session: Session) =>
  session.execute<boolean>(`return !document.querySelector('.topbar-left [aria-label="Undo"]').disabled;`);

function answerDialogs(...paths: string[]) {
  fs.writeFileSync(answers, paths.map((p) => `${JSON.stringify(p)}\n`).join(''));
}

async function exportAll(session: Session, folder: string, names = exported) {
  fs.mkdirSync(folder);
  answerDialogs(folder);
  await session.click('[data-action="export-all"]');
  await until(() => names.every((name) => fs.existsSync(path.join(folder, name))), 'the exported files', 100_000);
  await session.waitFor('!document.querySelector("[data-action=export-all]").disabled');
}

let app: TavroApp;
let session: Session;
let unloadedAtStart: string[];
let loadedForLatin: string[];

async function openProject(project: unknown, layers: number) {
  const file = path.join(home, `project-${layers}.json`);
  fs.writeFileSync(file, JSON.stringify(project));
  answerDialogs(file);
  await session.click('.topbar-left [aria-label="Load project from JSON file"]');
  await session.waitFor(`document.querySelectorAll(".layers-list .layer-row").length === ${layers}`);
}

// Per script, what a check found.
const byScript = (found: string[][]) =>
  Object.fromEntries(scripts.map((s, i) => [s.script, (found[i] ?? []).join('')]));
const nothing = Object.fromEntries(scripts.map((s) => [s.script, '']));

beforeAll(async () => {
  app = await launchTavro({ env: { TAVRO_DIALOG_ANSWERS: answers } });
  session = app.session;
  await session.waitFor('document.querySelector(".konvajs-content")');
  await fontsSettled(session);
  // The faces added for these scripts, as the interface stands before any of
  // their texts is shown: each still unloaded.
  unloadedAtStart = await session.execute<string[]>(
    `const added = arguments[0];
     const faces = [];
     document.fonts.forEach((f) => { if (added.includes(f.family.replace(/["']/g, ''))) faces.push(f.family + ' ' + f.status); });
     return faces;`,
    fallbackFamilies.filter((f) => !packedBefore.includes(f)),
  );
  await session.execute(checks);
  // Every layer of a Latin project in turn, each showing its panel.
  await openProject(latinProject, latinProject.slides[0].elements.length);
  for (let row = 0; row < latinProject.slides[0].elements.length; row++) {
    await session.execute(`document.querySelectorAll('.layers-list .layer-row')[arguments[0]].click();`, row);
    await fontsSettled(session);
  }
  loadedForLatin = await session.execute<string[]>(
    `const families = new Set();
     document.fonts.forEach((f) => { if (f.status !== 'unloaded') families.add(f.family.replace(/["']/g, '')); });
     return [...families];`,
  );
  await openProject(translatedProject, 1);
});

afterAll(async () => {
  await app?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

describe('the scripts of the store languages', () => {
  it('fetches no CJK face for a Latin project, neither for its texts nor for the marks of its panels', () => {
    expect(loadedForLatin).toContain('Inter');
    expect(loadedForLatin.filter((f) => cjkFamilies.includes(f))).toEqual([]);
  });

  it('fetches none of their faces before a text needs it', () => {
    expect(unloadedAtStart.length).toBeGreaterThan(scripts.length);
    expect(unloadedAtStart.filter((f) => !f.endsWith(' unloaded'))).toEqual([]);
  });

  it('Export All draws every language in its faces, at once as when they were loaded long before', async () => {
    // Right after opening: no translation has been drawn yet. Every face the
    // page asks for comes a while later, as from a slow disk.
    await session.execute(`
      const load = document.fonts.load;
      window.__restoreFontLoad = () => { document.fonts.load = load; };
      document.fonts.load = (...args) => new Promise((r) => setTimeout(r, 150)).then(() => load.apply(document.fonts, args));`);
    await exportAll(session, path.join(home, 'cold'));
    await session.execute('window.__restoreFontLoad();');
    // The faces the translations needed came with the export.
    const tr = textOf(await stageTexts(session), 'Photos');
    const shown = scripts.map((s) => ({ font: tr.font, text: s.sample, face: s.face }));
    expect(byScript(await boxes(session, shown))).toEqual(nothing);
    expect(byScript(await outsidePackedFaces(session, shown))).toEqual(nothing);

    await fontsSettled(session);
    await exportAll(session, path.join(home, 'warm'));
    for (const name of exported) {
      const [cold, warm] = ['cold', 'warm'].map((run) => decodePng(fs.readFileSync(path.join(home, run, name))));
      expect(cold.data.equals(warm.data), `${name}: the first export differs from the second`).toBe(true);
    }
  }, 240_000);
});

describe('a caption, a callout and a placeholder in every script', () => {
  beforeAll(async () => {
    await openProject(scriptsProject, scripts.length + 3);
    await fontsSettled(session);
  });

  it('draws each script on the canvas in a packed face', async () => {
    const texts = await stageTexts(session);
    const rows = scripts.map((s) => ({ ...textOf(texts, s.sample), face: s.face }));
    expect(byScript(await boxes(session, rows))).toEqual(nothing);
    expect(byScript(await outsidePackedFaces(session, rows))).toEqual(nothing);

    // The callout and the placeholder's caption: their own family first.
    const labels = [textOf(texts, calloutText), textOf(texts, 'Your image')];
    for (const t of labels) expect(t.font).toMatch(/px Inter, "Noto Sans", .*, system-ui, sans-serif$/);
    expect(await boxes(session, labels)).toEqual([[], []]);
  });

  it('draws a callout in the faces of the captions, never in a machine font, and its Latin as before', async () => {
    const texts = await stageTexts(session);
    const callout = textOf(texts, calloutText);
    const rows = scripts.map((s) => ({ font: callout.font, text: s.sample, face: s.face }));
    expect(byScript(await outsidePackedFaces(session, rows))).toEqual(nothing);
    // As a bold caption in Inter draws each letter.
    const asCaption = inFamilies(callout.font, withFallback('Inter'));
    const pairs = scripts.map((s) => ({ font: callout.font, other: asCaption, texts: lettersOf(s.sample) }));
    expect(byScript(await drawnApart(session, pairs))).toEqual(nothing);
    // Unlike the machine's font, which drew these before.
    const dejaVu = inFamilies(callout.font, '"DejaVu Sans"');
    const hadDejaVu = scripts.filter((s) => dejaVuScripts.includes(s.script)).map((s) => lettersOf(s.sample));
    const unlike = hadDejaVu.map((letters) => ({ font: callout.font, other: dejaVu, texts: letters }));
    expect(await drawnApart(session, unlike)).toEqual(hadDejaVu);
    // Latin is Inter's, as it was: each letter and the words, in the callout
    // and in the placeholder's caption.
    const before = [
      { font: callout.font, text: calloutLatin },
      { font: textOf(texts, 'Your image').font, text: 'Your image' },
    ].map((t) => ({
      font: t.font,
      other: inFamilies(t.font, labelFamiliesBefore),
      texts: [...lettersOf(t.text), ...t.text.split(' ')],
    }));
    expect(await drawnApart(session, before)).toEqual([[], []]);
  });

  it('opens the inline editor in the family list the canvas draws with, as wide as the drawn text', async () => {
    const texts = await stageTexts(session);
    for (const text of [...scripts.map((s) => s.sample), calloutText]) {
      const drawn = textOf(texts, text);
      await openInlineEditor(session, text);
      // The editor's font, and the widest line of its content laid out in it.
      const editor = await session.execute<{ font: string; family: string; value: string; width: number }>(
        `const area = document.querySelector('.canvas-text-editor');
         const style = getComputedStyle(area);
         const probe = document.createElement('span');
         probe.style.cssText = 'position:absolute;white-space:pre';
         for (const p of ['fontFamily', 'fontSize', 'fontWeight', 'fontStyle']) probe.style[p] = style[p];
         document.body.append(probe);
         const width = Math.max(...area.value.split('\\n').map((line) => {
           probe.textContent = line;
           return probe.getBoundingClientRect().width;
         }));
         probe.remove();
         return { font: style.fontStyle + ' ' + style.fontWeight + ' ' + style.fontSize + ' ' + style.fontFamily,
                  family: style.fontFamily, value: area.value, width };`,
      );
      expect(editor.value).toBe(text);
      expect(editor.family, text).toBe(drawn.font.replace(/^.*?\d+px /, ''));
      expect(
        Math.abs(editor.width - drawn.width),
        `${text}: editor ${editor.width}, canvas ${drawn.width}`,
      ).toBeLessThan(0.5);
      expect(await boxes(session, [{ font: editor.font, text }]), text).toEqual([[]]);
      await session.execute(
        `document.querySelector('.canvas-text-editor').dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));`,
      );
      await session.waitFor('document.querySelector(".canvas-text-editor") === null');
    }
  });

  it('shows them in the layer list and the translation fields in the same faces', async () => {
    const dom = (selector: string) =>
      session.execute<{ font: string; text: string }[]>(
        `return [...document.querySelectorAll(arguments[0])].map((n) => {
           const s = getComputedStyle(n);
           return { font: s.fontStyle + ' ' + s.fontWeight + ' ' + s.fontSize + ' ' + s.fontFamily, text: n.value ?? n.textContent };
         });`,
        selector,
      );
    await fontsSettled(session);
    const names = (await dom('.layers-list .layer-name')).filter((n) => scripts.some((s) => s.sample === n.text));
    expect(names.map((n) => n.text)).toEqual([...scripts].reverse().map((s) => s.sample));
    expect(byScript(await boxes(session, [...names].reverse()))).toEqual(nothing);

    await session.execute(
      `[...document.querySelectorAll('.layers-list .layer-row')].find((r) => r.textContent.includes('Photos')).click();`,
    );
    await session.waitFor(`document.querySelectorAll('.translation textarea').length === ${scripts.length}`);
    await fontsSettled(session);
    const fields = await dom('.translation textarea');
    expect(fields.map((f) => f.text)).toEqual(scripts.map((s) => s.sample));
    expect(byScript(await boxes(session, fields))).toEqual(nothing);
  });
});

describe('decomposed Korean and long names', () => {
  // As text copied from some systems' file names arrives: conjoining jamo.
  const composed = '각 한국어';
  const decomposed = composed.normalize('NFD');
  const jamo = (text: string) => text.normalize('NFD');
  const letters = 'abcdefghijklmnopqrstuvwxyz1';
  const rocketName = `${letters}🚀`;
  const hangulName = `${letters.slice(1)}${jamo('각한한')}`;
  // Export pixels per canvas unit, and the places of the pairs compared: the
  // composed one of each pair lies a whole number of export pixels below.
  const ratio = 3.6;
  const korean = projectOf([
    {
      id: 'kd',
      type: 'text',
      x: 20,
      y: 20,
      text: decomposed,
      fontSize: 40,
      fontFamily: 'Inter',
      fill: '#ffffff',
      fontStyle: 'normal',
    },
    {
      id: 'kc',
      type: 'text',
      x: 20,
      y: 120,
      text: composed,
      fontSize: 40,
      fontFamily: 'Inter',
      fill: '#ffffff',
      fontStyle: 'normal',
    },
    {
      id: 'cd',
      type: 'callout',
      x: 500,
      y: 100,
      text: decomposed,
      fontSize: 20,
      fill: '#6366f1',
      textColor: '#ffffff',
      pointerDirection: 'down',
    },
    {
      id: 'cc',
      type: 'callout',
      x: 500,
      y: 250,
      text: composed,
      fontSize: 20,
      fill: '#6366f1',
      textColor: '#ffffff',
      pointerDirection: 'down',
    },
    {
      id: 'n1',
      type: 'text',
      x: 20,
      y: 300,
      text: rocketName,
      fontSize: 12,
      fontFamily: 'Inter',
      fill: '#ffffff',
      fontStyle: 'normal',
    },
    {
      id: 'n2',
      type: 'text',
      x: 20,
      y: 340,
      text: hangulName,
      fontSize: 12,
      fontFamily: 'Inter',
      fill: '#ffffff',
      fontStyle: 'normal',
    },
  ]);
  const project = { ...korean, projectLocales: [] };

  // The decomposed and the composed node of each pair (captions, then the
  // callouts' labels), each as its box on the slide and whether it draws the
  // same pixels as its composed twin at 1 and at the export's ratio.
  const pairs = () =>
    session.execute<{ boxes: number[][]; same: boolean[] }>(
      `const [text, ratio] = arguments;
       const stage = window.Konva.stages.find((s) => s.container().isConnected);
       const shown = stage.find('Text').filter((t) => t.text() === text);
       const nodes = [...shown.filter((t) => t.getParent().getClassName() !== 'Label'),
                      ...shown.filter((t) => t.getParent().getClassName() === 'Label').map((t) => t.getParent())];
       const pixels = (node, r) => {
         const canvas = node.toCanvas({ pixelRatio: r });
         return canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data.join(',');
       };
       const same = [];
       for (const r of [1, ratio]) for (const k of [0, 2]) same.push(pixels(nodes[k], r) === pixels(nodes[k + 1], r));
       const boxes = nodes.map((n) => { const b = n.getClientRect({ relativeTo: n.getLayer() }); return [b.x, b.y, b.width, b.height]; });
       return { boxes, same };`,
      composed,
      ratio,
    );

  beforeAll(async () => {
    await openProject(project, project.slides[0].elements.length);
    await fontsSettled(session);
  });

  it('keeps the text as typed', async () => {
    const stored = (await readEditor(session)).elements.map((e) => (e as { text: string }).text);
    expect(stored).toEqual([decomposed, composed, decomposed, composed, rocketName, hangulName]);
  });

  it('draws a decomposed caption and callout pixel for pixel as the composed ones, on the canvas and in the export', async () => {
    const { boxes, same } = await pairs();
    expect(boxes).toHaveLength(4);
    expect(same).toEqual([true, true, true, true]);

    await exportAll(session, path.join(home, 'korean'), ['tavro-macos.png']);
    const image = decodePng(fs.readFileSync(path.join(home, 'korean', 'tavro-macos.png')));
    // Each node's box with 5 units around it, in export pixels.
    const crop = ([x, y, width, height]: number[]) => {
      const [left, top] = [Math.floor((x - 5) * ratio), Math.floor((y - 5) * ratio)];
      const [w, h] = [Math.ceil((width + 10) * ratio), Math.ceil((height + 10) * ratio)];
      const rows = [];
      for (let row = top; row < top + h; row++)
        rows.push(image.data.subarray(4 * (row * image.width + left), 4 * (row * image.width + left + w)));
      return Buffer.concat(rows);
    };
    const [decomposedCaption, composedCaption, decomposedCallout, composedCallout] = boxes.map(crop);
    expect(decomposedCaption.equals(composedCaption), 'the captions').toBe(true);
    expect(decomposedCallout.equals(composedCallout), 'the callouts').toBe(true);
  });

  it('opens the inline editor composed and leaves the text as typed when it closes unchanged', async () => {
    // The decomposed caption, at y 20.
    await session.execute(
      `const stage = window.Konva.stages.find((s) => s.container().isConnected);
       stage.find('Text').find((t) => t.y() === 20).fire('dblclick');`,
    );
    await session.waitFor('document.activeElement?.className === "canvas-text-editor"');
    expect(await session.execute<string>(`return document.querySelector('.canvas-text-editor').value;`)).toBe(composed);
    await session.execute(`document.querySelector('.canvas-text-editor').blur();`);
    await session.waitFor('document.querySelector(".canvas-text-editor") === null');
    expect((await readEditor(session)).elements[0]).toMatchObject({ id: 'kd', text: decomposed });
    expect(await canUndo(session)).toBe(false);
  });

  it('lists names composed and shortened at whole characters: no lone surrogate, no cut syllable', async () => {
    const rows = await session.execute<{ name: string; title: string }[]>(
      `return [...document.querySelectorAll('.layers-list .layer-row')].map((r) => ({ name: r.querySelector('.layer-name').textContent, title: r.title }));`,
    );
    const names = rows.map((r) => r.name);
    expect(names).toEqual([`${letters.slice(1)}각한…`, rocketName, composed, composed, composed, composed]);
    expect(rows.map((r) => r.title)).toEqual(names);
    const loneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
    expect(names.filter((n) => loneSurrogate.test(n) || /[\u1100-\u11FF]/.test(n))).toEqual([]);
    // And drawn in the packed faces, in no box.
    const font = await session.execute<string>(
      `const s = getComputedStyle(document.querySelector('.layers-list .layer-name'));
       return s.fontStyle + ' ' + s.fontWeight + ' ' + s.fontSize + ' ' + s.fontFamily;`,
    );
    expect(
      await boxes(
        session,
        names.map((text) => ({ font, text })),
      ),
    ).toEqual(names.map(() => []));
  });
});

describe('decomposed Korean in the editors', () => {
  const caption = '각 한국어';
  const bubble = '읽기 한국어';
  const jamo = (text: string) => text.normalize('NFD');
  const project = {
    ...projectOf([
      {
        id: 'kd',
        type: 'text',
        x: 20,
        y: 20,
        text: jamo(caption),
        fontSize: 40,
        fontFamily: 'Inter',
        fill: '#ffffff',
        fontStyle: 'normal',
        localized: { ko: jamo(caption) },
      },
      {
        id: 'cd',
        type: 'callout',
        x: 500,
        y: 100,
        text: jamo(bubble),
        fontSize: 20,
        fill: '#6366f1',
        textColor: '#ffffff',
        pointerDirection: 'down',
      },
    ]),
    projectLocales: ['ko', 'ja'],
  };
  const stored = async () => Object.fromEntries((await readEditor(session)).elements.map((e) => [e.id, e]));
  const select = (name: string) =>
    session.execute(
      `[...document.querySelectorAll('.layers-list .layer-row')].find((r) => r.querySelector('.layer-name').textContent === arguments[0]).click();`,
      name,
    );
  const content = '.insp-props .prop > textarea';
  const translation = (code: string) => `.translation[data-locale="${code}"] textarea`;
  // The field focused with the caret at its end, as a click after the text leaves it.
  const caretAtEnd = (css: string) =>
    session.execute(
      `const area = document.querySelector(arguments[0]);
       area.focus();
       area.setSelectionRange(area.value.length, area.value.length);`,
      css,
    );
  const openEditor = async (text: string) => {
    await openInlineEditor(session, text);
    return session.execute<string>(`return document.querySelector('.canvas-text-editor').value;`);
  };
  const closeEditor = async () => {
    await session.execute(`document.querySelector('.canvas-text-editor').blur();`);
    await session.waitFor('document.querySelector(".canvas-text-editor") === null');
  };

  beforeAll(async () => {
    await openProject(project, project.slides[0].elements.length);
    await fontsSettled(session);
  });

  it('shows a decomposed caption composed in its Content and translation fields, and focusing them writes nothing', async () => {
    await select(caption);
    await session.waitFor(`document.querySelectorAll('.insp-props textarea').length === 3`);
    await fontsSettled(session);
    const fields = await session.execute<{ value: string; placeholder: string; font: string }[]>(
      `return arguments[0].map((css) => {
         const area = document.querySelector(css);
         const s = getComputedStyle(area);
         return { value: area.value, placeholder: area.placeholder,
                  font: s.fontStyle + ' ' + s.fontWeight + ' ' + s.fontSize + ' ' + s.fontFamily };
       });`,
      [content, translation('ko'), translation('ja')],
    );
    expect(fields.map((f) => [f.value, f.placeholder])).toEqual([
      [caption, ''],
      [caption, caption],
      ['', caption],
    ]);
    // Each syllable drawn whole, never a box per jamo.
    const shown = [fields[0].value, fields[1].value, fields[2].placeholder];
    expect(
      await boxes(
        session,
        shown.map((text, i) => ({ font: fields[i].font, text })),
      ),
    ).toEqual([[], [], []]);

    for (const css of [content, translation('ko'), translation('ja')]) await session.click(css);
    await session.execute(`document.activeElement.blur();`);
    expect(await stored()).toMatchObject({ kd: { text: jamo(caption), localized: { ko: jamo(caption) } } });
    expect(await canUndo(session)).toBe(false);
  });

  it('opens the inline editor composed on a decomposed callout and leaves it as typed', async () => {
    expect(await openEditor(bubble)).toBe(bubble);
    await closeEditor();
    expect(await stored()).toMatchObject({ cd: { text: jamo(bubble) } });
    expect(await canUndo(session)).toBe(false);
  });

  it('stores what is typed: in the Content field, a translation and the inline editor', async () => {
    await select(caption);
    await session.waitFor(`document.querySelector('${content}') !== null`);
    await caretAtEnd(content);
    await session.sendKeys(content, '!');
    await caretAtEnd(translation('ko'));
    await session.sendKeys(translation('ko'), '?');
    expect(await stored()).toMatchObject({ kd: { text: `${caption}!`, localized: { ko: `${caption}?` } } });

    expect(await openEditor(bubble)).toBe(bubble);
    await session.sendKeys('.canvas-text-editor', '#');
    await closeEditor();
    expect(await stored()).toMatchObject({ cd: { text: `${bubble}#` } });
    expect(await canUndo(session)).toBe(true);
  });
});
