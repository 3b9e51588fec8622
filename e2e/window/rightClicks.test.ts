// The right button and the keys in the middle of a gesture, in the real
// window with input that comes through the X server: a right-click anywhere
// opens no menu of the web view (its open menu would take the button
// releases the page waits for), a library drag it interrupts drops nothing
// at the next clicks, and an undo during a move of the element the undone
// step added can be redone.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { clientPoint, stageRect } from '../support/canvasProbe';
import { readEditor } from '../support/editorProbe';
import { dragTo, moveTo, perform, pressKeys } from '../support/pointer';
import { launchTavro, type TavroApp } from '../support/tavro';
import { xPointer } from '../support/xinput';

let app: TavroApp;

beforeAll(async () => {
  app = await launchTavro();
  await app.session.waitFor('document.querySelector(".canvas-wrapper .konvajs-content")');
  // The releases of the buttons the page hears of.
  await app.session.execute(`window.releases = [];
    window.moves = 0;
    document.addEventListener('mouseup', (e) => window.releases.push(e.button), true);
    document.addEventListener('mousemove', () => { window.moves += 1; }, true);`);
  // The pointer brought over the canvas until the page hears it move: the
  // window takes input from the X server, and the right-click that follows
  // comes with the pointer resting where it presses.
  const [x, y] = await centreOf('.canvas-wrapper .konvajs-content');
  for (let i = 0; (await app.session.execute<number>('return window.moves;')) === 0; i++) {
    if (i === 100) throw new Error('the window never heard of the pointer');
    await xPointer({ move: [x + (i % 2), y] }, { pause: 100 });
  }
});

afterAll(async () => {
  await app?.close();
});

const releases = () => app.session.execute<number[]>('return window.releases.splice(0);');
// The library's drag ghost on the page (nothing else of the page sits this high).
const ghosts = 'document.querySelectorAll("body > [style*=\'9999\']").length';
const elementCount = async () => (await readEditor(app.session)).elements.length;
const centreOf = (selector: string) =>
  app.session.execute<[number, number]>(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect();
     return [r.left + r.width / 2, r.top + r.height / 2];`,
    selector,
  );

const keys = (...values: string[]) => pressKeys(app.session, ...values);
// Polls a check on the page until it holds.
async function eventually(check: () => Promise<boolean>, what: string) {
  for (let i = 0; i < 500; i++) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error(`timed out waiting for ${what}`);
}

const control = '\uE009';
const shift = '\uE008';

describe('the right button', () => {
  it.each([
    ['the canvas', '.canvas-wrapper .konvajs-content'],
    ['the slides strip', '.slides-strip'],
    ['the library', '.library .lib-title'],
    ['the top bar', '.topbar'],
  ])('opens no menu over %s', async (where, selector) => {
    // On the top bar, between its groups: its middle is the preset choice,
    // whose own list would take the click after.
    const [x, y] =
      where === 'the top bar'
        ? await app.session.execute<[number, number]>(
            `const l = document.querySelector('.topbar-left').getBoundingClientRect();
             const c = document.querySelector('.topbar-center').getBoundingClientRect();
             return [(l.right + c.left) / 2, (c.top + c.bottom) / 2];`,
          )
        : await centreOf(selector);
    await releases();
    await xPointer({ move: [x, y] }, { down: 3 }, { up: 3 });
    // With a menu open the release would be the menu's.
    await app.session.waitFor('window.releases.length > 0');
    expect(await releases()).toEqual([2]);
    // And the next click is the page's.
    await xPointer({ move: [x + 2, y + 2] }, { down: 1 }, { up: 1 });
    await app.session.waitFor('window.releases.length > 0');
    expect(await releases()).toEqual([0]);
  });

  it('ends a library drag it interrupts: the next clicks add nothing', async () => {
    const [fromX, fromY] = await centreOf('[data-element="sidebar.text"]');
    const stage = await stageRect(app.session);
    const [x, y] = [(stage.left + stage.right) / 2, stage.top + 200];
    await xPointer({ move: [fromX, fromY] }, { down: 1 }, { move: [x - 40, y] }, { move: [x, y] });
    expect(await app.session.execute(`return ${ghosts};`)).toBe(1);
    await xPointer({ down: 3 }, { up: 3 }, { up: 1 }, { move: [x + 20, y + 40] });
    await app.session.waitFor(`${ghosts} === 0`);
    const after = await elementCount();
    await releases();
    await xPointer(
      { move: [x + 30, y + 60] },
      { down: 1 },
      { up: 1 },
      { move: [x + 40, y + 80] },
      { down: 1 },
      { up: 1 },
    );
    await app.session.waitFor('window.releases.length >= 2');
    expect(await elementCount()).toBe(after);
    expect(await app.session.execute(`return ${ghosts};`)).toBe(0);
  });
});

describe('keys during a gesture', () => {
  it('redoes the element an undo took away while it was being moved', async () => {
    const stage = await stageRect(app.session);
    const before = await elementCount();
    await dragTo(app.session, '[data-element="sidebar.text"]', stage.left + 60, stage.top + 420);
    await eventually(async () => (await elementCount()) === before + 1, 'the dropped text');
    const text = (await readEditor(app.session)).elements.at(-1)!;
    const [tx, ty] = await clientPoint(app.session, text.x + 10, text.y + 10);
    // Held and moving when Ctrl+Z comes.
    await perform(
      app.session,
      [moveTo(tx, ty, 0), { type: 'pointerDown', button: 0 }, moveTo(tx + 10, ty + 5), moveTo(tx + 20, ty + 10)],
      false,
    );
    await keys(control, 'z');
    await eventually(async () => (await elementCount()) === before, 'the undone drop');
    await perform(app.session, [moveTo(tx + 30, ty + 15), { type: 'pointerUp', button: 0 }, moveTo(tx + 50, ty + 40)]);
    expect(await elementCount()).toBe(before);
    await keys(control, shift, 'z');
    await eventually(async () => (await elementCount()) === before + 1, 'the redone drop');
    const back = (await readEditor(app.session)).elements.at(-1)!;
    expect([back.id, back.x, back.y]).toEqual([text.id, text.x, text.y]);
  });
});
