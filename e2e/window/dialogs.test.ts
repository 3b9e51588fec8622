// Dialogs over one another and the top bar's hints in the real window.
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { hover, pressHere } from '../support/pointer';
import { launchTavro, type TavroApp } from '../support/tavro';

const shots = process.env.TAVRO_SCREENSHOT_DIR;
let app: TavroApp;

beforeAll(async () => {
  app = await launchTavro();
  await app.session.waitFor<boolean>("document.querySelector('.topbar .topbar-right button') !== null");
});

afterAll(async () => {
  await app?.close();
});

const titles = () =>
  app.session.execute<string[]>(
    "return [...document.querySelectorAll('.modal .modal-title')].map((t) => t.textContent);",
  );

async function pressEscape() {
  await app.session.command('POST', '/actions', {
    actions: [
      {
        type: 'key',
        id: 'keyboard',
        actions: [
          { type: 'keyDown', value: '\uE00C' },
          { type: 'keyUp', value: '\uE00C' },
        ],
      },
    ],
  });
  await app.session.command('DELETE', '/actions');
  await app.session.executeAsync(
    'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));',
  );
}

describe('Escape with a dialog raised over another', () => {
  it('closes the top one only, then the one beneath', async () => {
    await app.session.click('.topbar-right button[aria-label="Settings"]');
    await app.session.click('.settings-wide');
    await app.session.waitFor<boolean>("document.querySelectorAll('.modal').length === 2");
    expect(await titles()).toEqual(['Settings', 'Publishing credentials']);

    await pressEscape();
    expect(await titles()).toEqual(['Settings']);
    await pressEscape();
    expect(await titles()).toEqual([]);
  });
});

describe('a top-bar hint', () => {
  it.each([
    ['Publish', '.topbar-right .btn-secondary'],
    ['App languages', '[data-action="locales"]'],
  ])('is gone once its button opened the %s dialog', async (_, trigger) => {
    await hover(app.session, trigger);
    await app.session.waitFor<boolean>("document.querySelector('.tooltip') !== null");
    await pressHere(app.session);
    await app.session.waitFor<boolean>("document.querySelector('.modal') !== null");
    if (shots)
      fs.writeFileSync(path.join(shots, `dialog-over-hint-${trigger.length}.png`), await app.session.screenshot());
    expect(await app.session.execute('return document.querySelectorAll(".tooltip").length;')).toBe(0);
    await pressEscape();
    expect(await titles()).toEqual([]);
  });
});
