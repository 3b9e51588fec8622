// Caption fonts in the real window: once the document's fonts have settled,
// the live canvas shows what a capture draws (the export renders the stage
// afresh), after each built-in template and after a restored session; scripts
// the chosen family lacks are drawn in the packed Noto faces, on the canvas
// and in the layer list; the choices no free font carries are drawn in their
// packed stand-ins.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { presets } from '../../ui/editor/presets';
import { builtinTemplates } from '../../ui/library/builtinTemplates';
import { openTemplatesDialog } from '../support/editorProbe';
import { launchTavro, type TavroApp } from '../support/tavro';
import type { Session } from '../support/webdriver';

const shots = process.env.TAVRO_SCREENSHOT_DIR;

let app: TavroApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

// Until no face is loading any more, two frames after the last one came, and
// every picture on the stage has decoded.
async function fontsSettled(session: Session) {
  await session.executeAsync(`
    const done = arguments[0];
    const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const stage = () => window.Konva.stages.find((s) => s.container().isConnected);
    (async () => {
      for (let i = 0; i < 100; i++) {
        await document.fonts.ready;
        await frames();
        const pictures = stage().find('Image').every((n) => n.image() !== undefined);
        if (document.fonts.status === 'loaded' && pictures) break;
      }
      done();
    })();`);
}

interface Drawn {
  size: number[];
  differing: number;
  widths: { text: string; live: number; fresh: number }[];
}

// The live first layer against the same layer copied onto a new stage, whose
// texts are measured anew: pixels that differ, and each text's width both ways.
const liveAgainstFresh = (session: Session) =>
  session.execute<Drawn>(`
    const stage = window.Konva.stages.find((s) => s.container().isConnected);
    const layer = stage.getLayers()[0];
    const fresh = new window.Konva.Stage({ container: document.createElement('div'), width: stage.width(), height: stage.height() });
    const copy = layer.clone();
    fresh.add(copy);
    copy.draw();
    const [a, b] = [layer, copy].map((l) => {
      const c = l.getCanvas()._canvas;
      return c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    });
    let differing = 0;
    for (let i = 0; i < a.length; i += 4) {
      if (Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]), Math.abs(a[i + 3] - b[i + 3])) > 8) differing++;
    }
    const round = (v) => Math.round(v * 100) / 100;
    const copies = copy.find('Text');
    const widths = layer.find('Text').map((t, i) => ({ text: t.text(), live: round(t.width()), fresh: round(copies[i].width()) }));
    const size = [layer.getCanvas()._canvas.width, layer.getCanvas()._canvas.height];
    fresh.destroy();
    return { size, differing, widths };`);

async function expectLiveAsFresh(session: Session, what: string) {
  await fontsSettled(session);
  const drawn = await liveAgainstFresh(session);
  expect(drawn.size[0], what).toBeGreaterThan(0);
  expect(
    drawn.widths.map((w) => [w.text, w.live]),
    what,
  ).toEqual(drawn.widths.map((w) => [w.text, w.fresh]));
  expect(drawn.differing, what).toBe(0);
  return drawn;
}

describe('after a built-in template', () => {
  it('the live canvas draws every caption as a fresh render does', async () => {
    app = await launchTavro();
    const { session } = app;
    await session.waitFor<boolean>("document.querySelector('.konvajs-content') !== null");
    for (const [i, template] of builtinTemplates.entries()) {
      await openTemplatesDialog(session);
      await session.execute('document.querySelectorAll(".tpl-card")[arguments[0]].click();', i);
      // From the second on, the slide has content and the dialog asks first.
      if (i > 0) {
        await session.waitFor<boolean>("!!document.querySelector('.confirm .btn-primary')");
        await session.click('.confirm .btn-primary');
      }
      await session.waitFor<boolean>("document.querySelector('.modal') === null");
      const drawn = await expectLiveAsFresh(session, template.id);
      // Every caption, emoji and callout text was compared.
      const texts = template.elements.filter((e) => e.type === 'text' || e.type === 'emoji' || e.type === 'callout');
      expect(drawn.widths.length, template.id).toBe(texts.length);
      if (shots && template.id === 'minimal-white') {
        fs.writeFileSync(path.join(shots, 'fonts-minimal-white.png'), await session.screenshot());
      }
    }
  });
});

const caption = (id: string, text: string, fontFamily: string, y: number, fontStyle = 'bold') => ({
  id,
  type: 'text',
  x: 24,
  y,
  text,
  fontSize: 30,
  fontFamily,
  fill: '#ffffff',
  fontStyle,
});

// Hangul, Arabic and Hebrew without blanks, so every glyph comes from the
// script's Noto family.
const scripts = [
  { id: 'ko', text: '안녕하세요', face: 'Noto Sans KR' },
  { id: 'ar', text: 'مرحبا', face: 'Noto Sans Arabic' },
  { id: 'he', text: 'שלום', face: 'Noto Sans Hebrew' },
];
const standIns = ['Georgia', 'Impact', 'Arial', 'Courier New'];

const restoredSession = {
  version: 6,
  preset: presets[0],
  currentSlideIndex: 0,
  projectLocales: [],
  variants: [],
  slides: [
    {
      id: 's1',
      label: 'Fonts',
      background: { type: 'solid', color: '#1e1b4b' },
      screenshot: null,
      elements: [
        ...['Roboto', 'Montserrat', 'Space Grotesk', 'Playfair Display', 'Poppins'].map((f, i) =>
          caption(`f${i}`, 'Plan trips', f, 20 + 46 * i),
        ),
        ...scripts.map((s, i) => caption(s.id, s.text, 'Poppins', 260 + 46 * i)),
        ...standIns.map((f, i) => caption(`s${i}`, 'Quiet gym', f, 420 + 46 * i, 'normal')),
        {
          id: 'c1',
          type: 'callout',
          x: 200,
          y: 720,
          text: 'Tap here',
          fontSize: 18,
          fill: '#6366f1',
          textColor: '#ffffff',
          pointerDirection: 'down',
        },
      ],
    },
  ],
  past: [],
  future: [],
};

async function restore(): Promise<Session> {
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-data-'));
  const folder = path.join(dataHome, 'com.dunmo.tavro');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'tavro-autosave.json'), JSON.stringify(restoredSession));
  app = await launchTavro({ dataHome });
  await app.session.waitFor('document.querySelector(".confirm .btn-primary")');
  await app.session.click('.confirm .btn-primary');
  await app.session.waitFor('document.querySelectorAll(".layers-list .layer-row").length === 13');
  return app.session;
}

// The width of a canvas text in the given face alone, once that face has loaded.
const widthIn = (session: Session, font: string, text: string) =>
  session.executeAsync<number>(
    `const [font, text, done] = arguments;
     document.fonts.load(font, text).then(() => {
       const ctx = document.createElement('canvas').getContext('2d');
       ctx.font = font;
       done(ctx.measureText(text).width);
     });`,
    font,
    text,
  );

// The widths of the stage's texts that read `text`, in a family list that
// starts with `family`.
const nodeWidths = (session: Session, text: string, family: string) =>
  session.execute<number[]>(
    `const [text, family] = arguments;
     const stage = window.Konva.stages.find((s) => s.container().isConnected);
     return stage.find('Text').filter((t) => t.text() === text && t.fontFamily().startsWith(family + ',')).map((t) => t.width());`,
    text,
    family,
  );

describe('after a restored session', () => {
  it('draws the captions as a fresh render does, in the faces their scripts need', async () => {
    const session = await restore();
    await expectLiveAsFresh(session, 'restored');
    if (shots) fs.writeFileSync(path.join(shots, 'fonts-restored.png'), await session.screenshot());

    for (const s of scripts) {
      // On the canvas: as wide as the text in the script's Noto face.
      const inFace = await widthIn(session, `bold 30px "${s.face}"`, s.text);
      const inFallback = await widthIn(session, 'bold 30px sans-serif', s.text);
      expect(inFace, s.id).not.toBeCloseTo(inFallback, 0);
      const [drawn] = await nodeWidths(session, s.text, 'Poppins');
      expect(drawn, s.id).toBeCloseTo(inFace, 1);

      // In the layer list: the row's text as wide as in that face at the row's size.
      const row = await session.execute<{ drawn: number; inFace: number }>(
        `const [text, face] = arguments;
         const name = [...document.querySelectorAll('.layers-list .layer-name')].find((n) => n.textContent === text);
         const range = document.createRange();
         range.selectNodeContents(name);
         const style = getComputedStyle(name);
         const probe = document.createElement('span');
         probe.textContent = text;
         probe.style.cssText = 'position:absolute;white-space:nowrap;font-size:' + style.fontSize + ';font-weight:' + style.fontWeight + ';font-family:"' + face + '"';
         document.body.append(probe);
         const inFace = probe.getBoundingClientRect().width;
         probe.remove();
         return { drawn: range.getBoundingClientRect().width, inFace };`,
        s.text,
        s.face,
      );
      expect(row.drawn, `${s.id} in the layer list`).toBeCloseTo(row.inFace, 1);
    }
  });

  it('draws the families no free font carries in their stand-ins, unless installed', async () => {
    const session = await restore();
    await fontsSettled(session);
    for (const family of standIns) {
      // The packed file that stands in for the family's Latin letters, loaded
      // under a name of its own.
      const probe = await session.executeAsync<{ width: number }>(
        `const [family, done] = arguments;
         const rules = [...document.styleSheets].flatMap((s) => [...s.cssRules]).filter((r) => r instanceof CSSFontFaceRule);
         const rule = rules.find((r) => r.style.getPropertyValue('font-family').replace(/["']/g, '') === family && /-latin-400-normal/.test(r.style.getPropertyValue('src')));
         const url = /url\\("?([^")]*-latin-400-normal[^")]*\\.woff2)/.exec(rule.style.getPropertyValue('src'))[1];
         const face = new FontFace('Stand-in probe ' + family, 'url(' + url + ')');
         face.load().then(() => {
           document.fonts.add(face);
           const ctx = document.createElement('canvas').getContext('2d');
           ctx.font = '30px "Stand-in probe ' + family + '"';
           done({ width: ctx.measureText('Quiet gym').width });
         });`,
        family,
      );
      const fallback = await widthIn(session, '30px "Noto Sans", sans-serif', 'Quiet gym');
      const widths = await nodeWidths(session, 'Quiet gym', family);
      expect(widths, family).toHaveLength(1);
      // Arial and Courier New may be installed under a metric-compatible
      // alias; either way the widths are those of the stand-in.
      expect(widths[0], family).toBeCloseTo(probe.width, 1);
      expect(widths[0], family).not.toBeCloseTo(fallback, 0);
    }
  });
});
