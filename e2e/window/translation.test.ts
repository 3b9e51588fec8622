// Project languages and caption translation in the real window: the key goes
// into the session's real keyring, the captions are translated through
// loopback stand-ins of DeepL and Claude, and Export All draws each language's
// captions on the canvas.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { presets } from '../../ui/editor/presets';
import { fakeClaude, fakeDeepl, translatedText, type FakeService } from '../support/fakeStores';
import { until } from '../support/poll';
import { invokeInPage, launchTavro, type TavroApp } from '../support/tavro';
import type { Session } from '../support/webdriver';

const shots = process.env.TAVRO_SCREENSHOT_DIR;
const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-translation-'));
const answers = path.join(home, 'dialog-answers.json');
const deeplKey = 'a1b2c3d4-0000-4000-8000-e2e000000001:fx';
const claudeKey = 'sk-ant-e2e-key';

const caption = (id: string, text: string, y: number) => ({
  id,
  type: 'text',
  x: 40,
  y,
  text,
  fontSize: 48,
  fontFamily: 'Inter',
  fill: '#ffffff',
  fontStyle: 'bold',
});
const background = { type: 'solid', color: '#1e1b4b' };
// One size on this platform, so Export All writes one image per slide and language.
const project = {
  version: 4,
  preset: presets.find((p) => p.id === 'macos'),
  currentSlideIndex: 0,
  projectLocales: [],
  variants: [],
  slides: [
    {
      id: 's1',
      label: 'Slide 1',
      elements: [caption('t1', 'Hello', 60), { id: 'e1', type: 'emoji', x: 300, y: 300, emoji: '🔥', fontSize: 52 }],
      screenshot: null,
      background,
    },
    {
      id: 's2',
      label: 'Slide 2',
      elements: [caption('t2', 'Fast uploads', 60), caption('t3', 'Hello', 200)],
      screenshot: null,
      background,
    },
  ],
};

let deeplFree: FakeService;
let deeplPro: FakeService;
let claude: FakeService;
let app: TavroApp;
let session: Session;

function keyring(): string | null {
  try {
    return execFileSync('secret-tool', ['lookup', 'service', 'com.dunmo.tavro.publishing', 'account', 'translate'], {
      encoding: 'utf8',
    });
  } catch {
    return null;
  }
}

// The next dialogs answer these paths, one line each.
function answerDialogs(...paths: string[]) {
  fs.writeFileSync(answers, paths.map((p) => `${JSON.stringify(p)}\n`).join(''));
}

beforeAll(async () => {
  deeplFree = await fakeDeepl(deeplKey, ['SR']);
  deeplPro = await fakeDeepl('only-for-paid-keys');
  claude = await fakeClaude(claudeKey);
  fs.writeFileSync(path.join(home, 'project.json'), JSON.stringify(project, null, 2));
  app = await launchTavro({
    env: {
      TAVRO_DEEPL_FREE_URL: deeplFree.url,
      TAVRO_DEEPL_PRO_URL: deeplPro.url,
      TAVRO_ANTHROPIC_URL: claude.url,
      TAVRO_DIALOG_ANSWERS: answers,
    },
  });
  session = app.session;
  await invokeInPage(session, 'clear_credential', { kind: 'translate' });
  await session.waitFor('document.querySelector(".konvajs-content")');
  answerDialogs(path.join(home, 'project.json'));
  await session.click('.topbar-left [aria-label="Load project from JSON file"]');
  await session.waitFor('document.querySelectorAll(".slide-thumb").length === 2');
});

afterAll(async () => {
  if (session) await invokeInPage(session, 'clear_credential', { kind: 'translate' });
  await app?.close();
  for (const fake of [deeplFree, deeplPro, claude]) await fake?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

const chips = () =>
  session.execute<string[]>("return [...document.querySelectorAll('.locale-chip')].map((c) => c.dataset.locale);");

async function addLanguage(code: string) {
  await session.sendKeys('.locale-add-row input', `${code}\uE007`);
}

async function removeLanguage(code: string) {
  await session.click(`.locale-chip[data-locale="${code}"] button`);
}

async function saveKey(provider: 'deepl' | 'claude', key: string) {
  await session.click(`.locales-dialog [data-provider=${provider}]`);
  await session.sendKeys('.locales-key', key);
  await session.click('[data-action=save-key]');
  await session.waitFor("document.querySelector('.locales-dialog .status-ok')?.textContent === 'API key configured'");
}

async function removeKey() {
  await session.click('[data-action=remove-key]');
  await session.waitFor("!!document.querySelector('.locales-key')");
}

async function translate() {
  await session.click('[data-action=translate]');
  await session.waitFor("!!document.querySelector('.locales-done, .locales-error')");
}

const requests = (fake: FakeService) =>
  fake.received.map((r) => {
    const body = JSON.parse(r.body.toString()) as {
      target_lang?: string;
      text?: string[];
      messages?: { content: string }[];
    };
    return body.target_lang ? [body.target_lang, body.text] : [/ to (\S+)\.\n/.exec(body.messages![0].content)![1]];
  });

describe('the languages dialog', () => {
  it('keeps well-formed codes in the order added and refuses the rest', async () => {
    await session.click('[data-action=locales]');
    await session.waitFor("!!document.querySelector('.locales-dialog')");
    await addLanguage('EN');
    expect(await session.execute('return document.querySelector(".locale-invalid")?.textContent;')).toBe(
      'Use a code like pt-BR, de or ja.',
    );
    await session.sendKeys('.locale-add-row input', '\uE003\uE003');
    await addLanguage(' de ');
    await addLanguage('fr');
    await addLanguage('de');
    expect(await chips()).toEqual(['de', 'fr']);
    expect(await session.execute('return document.querySelector(".locale-invalid");')).toBeNull();
  });

  it('translates every caption once per language through DeepL, with the key kept in the keyring', async () => {
    await saveKey('deepl', `  ${deeplKey} `);
    expect(keyring()).toBe(JSON.stringify({ provider: 'deepl', key: deeplKey }));
    // The key field is gone and the key is nowhere in the page.
    expect(await session.execute('return document.documentElement.outerHTML.includes(arguments[0]);', deeplKey)).toBe(
      false,
    );
    await translate();
    expect(await session.execute('return document.querySelector(".locales-done")?.textContent;')).toBe(
      'Done. Review each field in the panel on the right.',
    );
    expect(requests(deeplFree)).toEqual([
      ['DE', ['Hello', 'Fast uploads']],
      ['FR', ['Hello', 'Fast uploads']],
    ]);
    expect(deeplPro.received).toEqual([]);
    if (shots) fs.writeFileSync(path.join(shots, 'languages-deepl.png'), await session.screenshot());
  });

  it('asks DeepL in the codes it takes and answers under the project codes', async () => {
    // Project code and the code DeepL is sent; DeepL refuses a region it does not name.
    const codes = [
      ['de-DE', 'DE'],
      ['fr-FR', 'FR'],
      ['es-ES', 'ES'],
      ['it-IT', 'IT'],
      ['es-MX', 'ES'],
      ['fr-CA', 'FR'],
      ['pt-BR', 'PT-BR'],
      ['pt-PT', 'PT-PT'],
      ['en-US', 'EN-US'],
      ['en-GB', 'EN-GB'],
      ['en-AU', 'EN-GB'],
      ['zh-Hans', 'ZH-HANS'],
      ['zh-Hant', 'ZH-HANT'],
      ['zh-CN', 'ZH-HANS'],
      ['zh-TW', 'ZH-HANT'],
      ['zh-HK', 'ZH-HANT'],
      ['ja', 'JA'],
      ['ko', 'KO'],
      ['ar', 'AR'],
      ['de', 'DE'],
      ['no', 'NB'],
      ['nb', 'NB'],
      ['nl-NL', 'NL'],
      // A project file may carry a script and a region, or "_".
      ['zh-Hant-TW', 'ZH-HANT'],
      ['zh-Hant-HK', 'ZH-HANT'],
      ['zh-Hans-CN', 'ZH-HANS'],
      ['zh_TW', 'ZH-HANT'],
      ['pt_BR', 'PT-BR'],
      ['en_GB', 'EN-GB'],
    ];
    const before = deeplFree.received.length;
    const answer = await invokeInPage(session, 'ai_translate', {
      texts: ['Hello'],
      source: 'en',
      targets: codes.map(([code]) => code),
    });
    expect(answer.ok).toBe(true);
    expect(requests(deeplFree).slice(before)).toEqual(codes.map(([, sent]) => [sent, ['Hello']]));
    expect(answer.value).toEqual(
      Object.fromEntries(codes.map(([code, sent]) => [code, [translatedText(sent, 'Hello')]])),
    );
  });

  it('names the project language DeepL does not offer', async () => {
    await addLanguage('sr-Latn');
    expect(await chips()).toEqual(['de', 'fr', 'sr-Latn']);
    const before = deeplFree.received.length;
    await translate();
    expect(await session.execute('return document.querySelector(".locales-error")?.textContent;')).toBe(
      `sr-Latn: DeepL error 400 Bad Request: {"message":"Value for 'target_lang' not supported."}`,
    );
    // Each language once, and the refused one once more before giving up.
    expect(
      requests(deeplFree)
        .slice(before)
        .map(([lang]) => lang),
    ).toEqual(['DE', 'FR', 'SR', 'SR']);
    await removeLanguage('sr-Latn');
  });

  it("shows a refused key with the provider's text and leaves the captions", async () => {
    await removeKey();
    expect(keyring()).toBeNull();
    await saveKey('deepl', 'not-a-valid-key:fx');
    const before = deeplFree.received.length;
    await translate();
    expect(await session.execute('return document.querySelector(".locales-error")?.textContent;')).toBe(
      'de: DeepL: invalid API key',
    );
    // The language was asked once more before giving up.
    expect(deeplFree.received.length - before).toBe(2);
    if (shots) fs.writeFileSync(path.join(shots, 'languages-refused.png'), await session.screenshot());
  });

  it('translates the new languages through Claude and keeps the earlier ones', async () => {
    await removeKey();
    await saveKey('claude', claudeKey);
    await removeLanguage('de');
    await removeLanguage('fr');
    await addLanguage('ja');
    await session.click('.locale-suggestions .locale-suggestion:nth-child(2)');
    expect(await chips()).toEqual(['ja', 'pt-BR']);
    await translate();
    expect(await session.execute('return document.querySelector(".locales-done") !== null;')).toBe(true);
    expect(requests(claude)).toEqual([['ja'], ['pt-BR']]);
    await addLanguage('de');
    await addLanguage('fr');
    await session.click('.modal-close');
  });
});

describe('the translated captions', () => {
  it('are drawn on the canvas for each exported language', async () => {
    // What the slide holds each time the export draws it: onto a canvas that
    // is not the layer's own.
    await session.execute(`
      const stage = window.Konva.stages.find((s) => s.container().isConnected);
      const slide = stage.getLayers().find((l) => l.name() === 'slide');
      const drawScene = slide.drawScene.bind(slide);
      window.__drawnTexts = [];
      slide.drawScene = (canvas, ...rest) => {
        if (canvas && canvas !== slide.getCanvas())
          window.__drawnTexts.push(stage.find('Text').map((t) => t.text()).filter((t) => t !== '🔥'));
        return drawScene(canvas, ...rest);
      };`);
    const out = path.join(home, 'export');
    fs.mkdirSync(out);
    answerDialogs(out);
    await session.click('[data-action="export-all"]');
    const written = () => fs.readdirSync(out, { recursive: true }).filter((f) => String(f).endsWith('.png')).length;
    await until(() => written() === 10, 'ten images', 90_000);
    await session.waitFor('!document.querySelector("[data-action=export-all]").disabled', 30_000);
    if (shots)
      fs.copyFileSync(path.join(out, 'pt-BR', 'tavro-macos-slide-2.png'), path.join(shots, 'export-pt-BR.png'));

    const languages = [null, 'ja', 'pt-BR', 'de', 'fr'];
    const shown = (code: string | null, text: string) => (code === null ? text : translatedText(code, text));
    const drawn = await session.execute<string[][]>('return window.__drawnTexts;');
    expect(drawn).toEqual([
      ...languages.map((code) => [shown(code, 'Hello')]),
      ...languages.map((code) => [shown(code, 'Fast uploads'), shown(code, 'Hello')]),
    ]);
    expect(
      fs
        .readdirSync(out, { recursive: true })
        .map(String)
        .filter((f) => f.endsWith('.png'))
        .sort(),
    ).toEqual(
      ['', 'de/', 'fr/', 'ja/', 'pt-BR/']
        .flatMap((l) => [`${l}tavro-macos-slide-1.png`, `${l}tavro-macos-slide-2.png`])
        .sort(),
    );
  });
});

// The key removed in the languages dialog while translations read it: each
// call answers with the old key, the new one or none, never a storage error.
describe('a key saved and removed while translations read it', () => {
  it('gives every reader the old key, the new one or none', async () => {
    const keys = [
      JSON.stringify({ provider: 'deepl', key: deeplKey }),
      JSON.stringify({ provider: 'claude', key: claudeKey }),
    ];
    const answers = await session.executeAsync<Array<{ command: string; ok: boolean; value: unknown }>>(
      `const [keys, done] = arguments;
       const calls = [];
       for (let i = 0; i < 300; i++) {
         const [command, args] = [
           ['save_credential', { kind: 'translate', data: keys[(i >> 2) % 2] }],
           ['clear_credential', { kind: 'translate' }],
           ['load_credential', { kind: 'translate' }],
           ['ai_translate', { texts: ['Hello'], source: 'en', targets: ['de'] }],
         ][i % 4];
         calls.push(window.__TAVRO__.invoke(command, args).then(
           (value) => ({ command, ok: true, value }), (value) => ({ command, ok: false, value })));
       }
       Promise.all(calls).then(done);`,
      keys,
    );
    const wrong = answers.filter(({ command, ok, value }) =>
      command === 'load_credential'
        ? !ok || !(value === null || keys.includes(value as string))
        : command === 'ai_translate'
          ? !ok && value !== 'no translation API key configured'
          : !ok || value !== null,
    );
    expect(answers).toHaveLength(300);
    expect(wrong).toEqual([]);
    // Translations ran with a key as well as without one.
    expect(answers.filter((a) => a.command === 'ai_translate' && a.ok).length).toBeGreaterThan(0);
  });
});
