// Library drops at every zoom in the real window: an item released over the
// inspector or the library adds nothing, even where the zoomed canvas reaches
// under them; released on the part of the canvas that can be seen, it lands
// where it was let go.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { zoomTo as zoomCanvas } from '../support/canvasProbe';
import { readEditor } from '../support/editorProbe';
import { dragTo } from '../support/pointer';
import { launchTavro, type TavroApp } from '../support/tavro';

let app: TavroApp;

beforeAll(async () => {
  app = await launchTavro();
  await app.session.waitFor<boolean>("document.querySelector('.canvas-wrapper .konvajs-content') !== null");
});

afterAll(async () => {
  await app?.close();
});

async function zoomTo(zoom: number) {
  await zoomCanvas(app.session, zoom);
  // Zoomed in, the canvas area is scrolled to the middle, so the canvas
  // reaches under both panels.
  await app.session.execute(`
    const area = document.querySelector('.canvas-area');
    area.scrollLeft = (area.scrollWidth - area.clientWidth) / 2;
    area.scrollTop = (area.scrollHeight - area.clientHeight) / 2;`);
}

interface Layout {
  stage: { left: number; top: number; right: number; bottom: number };
  area: { left: number; top: number; right: number; bottom: number };
  inspector: { x: number; y: number };
  library: { x: number; y: number };
}

// Release points: over each panel at the canvas's height (under the canvas
// itself when it reaches that far), and the boxes of the canvas and its area.
const layout = () =>
  app.session.execute<Layout>(`
    const box = (s) => document.querySelector(s).getBoundingClientRect();
    const stage = box('.canvas-wrapper .konvajs-content');
    const area = box('.canvas-area');
    const inspector = box('aside.inspector');
    const library = box('aside.library');
    const y = Math.round(Math.min(Math.max((Math.max(stage.top, area.top) + Math.min(stage.bottom, area.bottom)) / 2, inspector.top + 10), inspector.bottom - 10));
    const rect = (r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom });
    return {
      stage: rect(stage),
      area: rect(area),
      inspector: { x: Math.round(inspector.left + 40), y },
      library: { x: Math.round(library.right - 40), y },
    };`);

const emojiCount = async () => (await readEditor(app.session)).elements.filter((e) => e.type === 'emoji').length;
const settle = () => new Promise((r) => setTimeout(r, 300));

describe('dropping a library item', () => {
  it.each([1, 0.25, 3])(
    'at zoom %s adds nothing over the panels and lands where released on the canvas',
    async (zoom) => {
      await zoomTo(zoom);
      const at = await layout();
      if (zoom === 3) {
        // The case that matters: the canvas lies under both release points.
        for (const p of [at.inspector, at.library]) {
          expect(p.x > at.stage.left && p.x < at.stage.right && p.y > at.stage.top && p.y < at.stage.bottom).toBe(true);
        }
      }
      const before = await emojiCount();
      for (const p of [at.inspector, at.library]) {
        await dragTo(app.session, '.emoji-cell', p.x, p.y);
        await settle();
        expect(await emojiCount()).toBe(before);
      }
      expect(await app.session.execute('return document.body.style.getPropertyValue("user-select")')).toBe('');

      // The middle of the canvas that can be seen.
      const x = Math.round((Math.max(at.stage.left, at.area.left) + Math.min(at.stage.right, at.area.right)) / 2);
      const y = Math.round((Math.max(at.stage.top, at.area.top) + Math.min(at.stage.bottom, at.area.bottom)) / 2);
      await dragTo(app.session, '.emoji-cell', x, y);
      const emojis = async () => (await readEditor(app.session)).elements.filter((e) => e.type === 'emoji');
      for (let i = 0; i < 50 && (await emojis()).length === before; i++) await settle();
      const all = await emojis();
      expect(all).toHaveLength(before + 1);
      const dropped = all.at(-1)!;
      const stage = (await layout()).stage;
      expect(dropped.x).toBeCloseTo((x - stage.left) / zoom, 3);
      expect(dropped.y).toBeCloseTo((y - stage.top) / zoom, 3);
    },
  );
});
