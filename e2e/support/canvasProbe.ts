// The canvas of the real window: its zoom, where its drawing surface and its
// area sit in the viewport, and its nodes and handles as the canvas library
// holds them (the page exposes no store, but the library keeps its stages on
// window.Konva). Points are viewport pixels unless said.
import type { Session } from './webdriver';

export interface ClientRect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

const rectOf = (selector: string) => `(() => {
  const r = document.querySelector('${selector}').getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
})()`;

export const stageRect = (session: Session) =>
  session.execute<ClientRect>(`return ${rectOf('.canvas-wrapper .konvajs-content')};`);
export const areaRect = (session: Session) => session.execute<ClientRect>(`return ${rectOf('.canvas-area')};`);

const zoomNow = "new DOMMatrix(getComputedStyle(document.querySelector('.canvas-wrapper')).transform).a";

// Ctrl + wheel steps of 0.1 over the canvas, as a person zooms: from 1 each
// of 0.25 and 3 is reached at its limit. The canvas hears the wheel only
// once its effects have run, a moment after it is first drawn, so the steps
// are sent again until the zoom holds.
export async function zoomTo(session: Session, zoom: number) {
  await session.waitFor<boolean>(`(() => {
    const wrapper = document.querySelector('.canvas-wrapper');
    const current = () => ${zoomNow};
    if (Math.abs(current() - ${zoom}) < 1e-6) return true;
    for (let i = 0; i < 40; i++) {
      const deltaY = current() < ${zoom} ? -100 : 100;
      wrapper.dispatchEvent(new WheelEvent('wheel', { deltaY, ctrlKey: true, bubbles: true, cancelable: true }));
    }
    return false;
  })()`);
}

// The viewport point of a point of the canvas, in canvas units.
export async function clientPoint(session: Session, x: number, y: number): Promise<[number, number]> {
  const [left, top, zoom] = await session.execute<number[]>(
    `const r = document.querySelector('.canvas-wrapper .konvajs-content').getBoundingClientRect();
     return [r.left, r.top, ${zoomNow}];`,
  );
  return [left + x * zoom, top + y * zoom];
}

// Where the transformer's handle of that name ("bottom-right", ...) is drawn.
export async function handlePoint(session: Session, name: string): Promise<[number, number]> {
  const at = await session.execute<{ x: number; y: number }>(
    `return Konva.stages[0].findOne('.${name}').getAbsolutePosition();`,
  );
  return clientPoint(session, at.x, at.y);
}

export interface NodePlace {
  x: number;
  y: number;
  dragging: boolean;
}

// The places of the canvas library's draggable nodes of a kind ("Image",
// "Text", "Label"), in drawing order.
export const nodePlaces = (session: Session, kind: string) =>
  session.execute<NodePlace[]>(
    `return Konva.stages[0].find('${kind}').filter((n) => n.draggable())
       .map((n) => ({ x: n.x(), y: n.y(), dragging: n.isDragging() }));`,
  );
