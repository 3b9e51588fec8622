// Mouse gestures through WebDriver actions, as a person makes them.
import type { Session } from './webdriver';

const elementKey = 'element-6066-11e4-a52e-4f735466cecf';

// Without the release the pointer stays where it was left, for the next
// gesture, and a button pressed stays held.
export async function perform(session: Session, actions: unknown[], release = true) {
  await session.command('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
  });
  if (release) await session.command('DELETE', '/actions');
}

// Presses on the element, moves to the viewport point and releases there.
export async function dragTo(session: Session, selector: string, x: number, y: number) {
  await session.execute("document.querySelector(arguments[0]).scrollIntoView({ block: 'center' });", selector);
  const element = await session.findElement(selector);
  await perform(session, [
    { type: 'pointerMove', duration: 0, origin: { [elementKey]: element }, x: 0, y: 0 },
    { type: 'pointerDown', button: 0 },
    {
      type: 'pointerMove',
      duration: 150,
      origin: 'viewport',
      x: Math.round((x + 20) / 2),
      y: Math.round((y + 20) / 2),
    },
    { type: 'pointerMove', duration: 150, origin: 'viewport', x, y },
    { type: 'pointerUp', button: 0 },
  ]);
}

// Rests the pointer on the element's centre.
export async function hover(session: Session, selector: string) {
  const element = await session.findElement(selector);
  await perform(session, [{ type: 'pointerMove', duration: 0, origin: { [elementKey]: element }, x: 0, y: 0 }], false);
}

// Presses and releases where the pointer is.
export async function pressHere(session: Session) {
  await perform(session, [
    { type: 'pointerDown', button: 0 },
    { type: 'pointerUp', button: 0 },
  ]);
}

// A move to a point of the viewport, whole pixels.
export const moveTo = (x: number, y: number, duration = 100) => ({
  type: 'pointerMove',
  duration,
  origin: 'viewport',
  x: Math.round(x),
  y: Math.round(y),
});

// Presses at a viewport point, moves through the others and releases at the last.
export async function dragAlong(session: Session, from: [number, number], ...through: Array<[number, number]>) {
  await perform(session, [
    moveTo(from[0], from[1], 0),
    { type: 'pointerDown', button: 0 },
    ...through.map(([x, y]) => moveTo(x, y)),
    { type: 'pointerUp', button: 0 },
  ]);
}

// Presses the keys in order and lets them go in the reverse order (WebDriver
// key values: '\uE009' Control, '\uE008' Shift).
export async function pressKeys(session: Session, ...values: string[]) {
  await session.command('POST', '/actions', {
    actions: [
      {
        type: 'key',
        id: 'keyboard',
        actions: [
          ...values.map((value) => ({ type: 'keyDown', value })),
          ...[...values].reverse().map((value) => ({ type: 'keyUp', value })),
        ],
      },
    ],
  });
}
