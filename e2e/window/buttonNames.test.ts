// Every button a user can see in the real window has a name a screen reader
// can say: its text, or for a button that shows only an icon, its label.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { presets } from '../../ui/editor/presets';
import { openTemplatesDialog } from '../support/editorProbe';
import { launchTavro, type TavroApp } from '../support/tavro';

const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-names-'));
const answers = path.join(home, 'dialog-answers.json');

// Two slides (so the strip offers duplicate and remove), a language and a
// variant (so their dialogs have rows), and one layer of each kind with a
// panel of its own.
const project = {
  version: 4,
  preset: presets[0],
  currentSlideIndex: 0,
  projectLocales: ['de'],
  variants: [{ id: 'v1', name: 'B' }],
  slides: [
    {
      id: 's1',
      label: 'First',
      background: { type: 'solid', color: '#1e1b4b' },
      screenshot: null,
      elements: [
        { id: 'f', type: 'frame', x: 20, y: 120, width: 300, height: 620, device: 'iphone-17-pro' },
        {
          id: 't',
          type: 'text',
          x: 20,
          y: 20,
          text: 'Plan your trips',
          fontSize: 28,
          fontFamily: 'Inter',
          fill: '#ffffff',
          fontStyle: 'bold',
        },
        { id: 'a', type: 'arrow', x: 40, y: 80, points: [0, 0, 120, 0], stroke: '#ffffff', strokeWidth: 5 },
        {
          id: 'c',
          type: 'callout',
          x: 200,
          y: 300,
          text: 'Tap here',
          fontSize: 14,
          fill: '#6366f1',
          textColor: '#ffffff',
          pointerDirection: 'left',
        },
      ],
    },
    { id: 's2', label: 'Second', background: { type: 'solid', color: '#052e16' }, screenshot: null, elements: [] },
  ],
};

let app: TavroApp;

beforeAll(async () => {
  app = await launchTavro({ env: { TAVRO_DIALOG_ANSWERS: answers } });
  await app.session.waitFor('document.querySelector(".konvajs-content")');
  const file = path.join(home, 'project.json');
  fs.writeFileSync(file, JSON.stringify(project));
  fs.writeFileSync(answers, `${JSON.stringify(file)}\n`);
  await app.session.click('.topbar-left [aria-label="Load project from JSON file"]');
  await app.session.waitFor('document.querySelectorAll(".layers-list .layer-row").length === 4');
});

afterAll(async () => {
  await app?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

interface Shown {
  count: number;
  // The visible buttons with no text, no aria-label and no title.
  unnamed: string[];
  // The inspector's choice buttons: label, hover hint and whether it is the chosen one.
  choices: [string | null, string, string | null][];
  // The names the inspector's buttons without text share.
  sharedNames: string[];
}

// Every visible button within the scope, with what names it.
const buttons = (scope = 'body') =>
  app.session.execute<Shown>(
    `
    const visible = (b) => {
      const box = b.getBoundingClientRect();
      const style = getComputedStyle(b);
      return box.width > 0 && box.height > 0 && style.visibility !== 'hidden' && b.closest('[hidden]') === null;
    };
    const named = (b) => [b.textContent, b.getAttribute('aria-label'), b.title].some((n) => (n ?? '').trim() !== '');
    const shown = [...document.querySelector(arguments[0]).querySelectorAll('button, [role="button"]')].filter(visible);
    return {
      count: shown.length,
      unnamed: shown.filter((b) => !named(b)).map((b) => b.outerHTML.slice(0, 300)),
      choices: [...document.querySelectorAll('.insp-props .style-btn')].map((b) => [
        b.getAttribute('aria-label'),
        b.title,
        b.getAttribute('aria-pressed'),
      ]),
      sharedNames: (() => {
        const names = [...document.querySelectorAll('.insp-props button')]
          .filter((b) => visible(b) && b.textContent.trim() === '')
          .map((b) => b.getAttribute('aria-label') || b.title);
        return [...new Set(names.filter((n, i) => names.indexOf(n) !== i))];
      })(),
    };`,
    scope,
  );

const select = (name: string) =>
  app.session.execute(
    `[...document.querySelectorAll('.layers-list .layer-row')].find((r) => r.querySelector('.layer-name').textContent === arguments[0]).click();`,
    name,
  );

describe('every visible button has a name', () => {
  it('with a frame selected', async () => {
    await select('iphone-17-pro');
    await app.session.waitFor('document.querySelectorAll(".insp-props .style-btn").length === 6');
    const shown = await buttons();
    expect(shown.unnamed).toEqual([]);
    // The top bar, the layer moves, the strip and the inspector's presets at least.
    expect(shown.count).toBeGreaterThan(25);
    // Level and facing ahead, as drawn.
    expect(shown.choices).toEqual([
      ['Tilt left', 'Tilt left', 'false'],
      ['No tilt', 'No tilt', 'true'],
      ['Tilt right', 'Tilt right', 'false'],
      ['Turn left', 'Turn left', 'false'],
      ['No turn', 'No turn', 'true'],
      ['Turn right', 'Turn right', 'false'],
    ]);
    expect(shown.sharedNames).toEqual([]);
  });

  it('with a callout selected', async () => {
    await select('Tap here');
    await app.session.waitFor('document.querySelectorAll(".insp-props .style-btn").length === 4');
    const shown = await buttons();
    expect(shown.unnamed).toEqual([]);
    expect(shown.choices).toEqual(
      ['Pointer up', 'Pointer down', 'Pointer left', 'Pointer right'].map((name) => [
        name,
        name,
        String(name === 'Pointer left'),
      ]),
    );
    expect(shown.sharedNames).toEqual([]);
  });

  // The dialog's own buttons: the page under it stays as above.
  const inDialog = async (open: () => Promise<unknown>, ready: string) => {
    await open();
    await app.session.waitFor(`document.querySelector('.modal ${ready}') !== null`);
    try {
      const shown = await buttons('.modal');
      expect(shown.count).toBeGreaterThan(1);
      return shown.unnamed;
    } finally {
      await app.session.click('.modal-close');
      await app.session.waitFor('document.querySelector(".modal") === null');
    }
  };

  it('in the languages dialog', async () => {
    const open = () => app.session.click('.topbar-right [data-action="locales"]');
    expect(await inDialog(open, '.locale-chip')).toEqual([]);
  });

  it('in the variants dialog, its name field too', async () => {
    const open = async () => {
      await app.session.click('.topbar-right [data-action="variants"]');
      await app.session.waitFor(`document.querySelector('.modal .variant-name') !== null`);
      const field = await app.session.execute<[string | null, string]>(
        `const f = document.querySelector('.modal .variant-name'); return [f.getAttribute('aria-label'), f.value];`,
      );
      expect(field).toEqual(['Variant name', 'B']);
    };
    expect(await inDialog(open, '.variant-box[data-variant-id]')).toEqual([]);
  });

  it('in the templates dialog', async () => {
    expect(await inDialog(() => openTemplatesDialog(app.session), '.tpl-grid')).toEqual([]);
  });
});
