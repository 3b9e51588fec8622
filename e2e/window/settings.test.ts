// The settings dialog in the real window: the interface language switches the
// whole interface at once and is still chosen after a restart.
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { launchTavro, type TavroApp } from '../support/tavro';
import type { Session } from '../support/webdriver';

const shots = process.env.TAVRO_SCREENSHOT_DIR;
let app: TavroApp | undefined;

afterAll(async () => {
  await app?.close();
});

// The top bar's gear button opens the dialog. Until the top bar is in the
// frame, the test calls the frame's own open callback that the gear would call,
// read off the props React keeps on the frame's element.
async function openSettings(session: Session) {
  const gear = await session.execute<boolean>("return !!document.querySelector('.topbar .topbar-right button');");
  if (gear) {
    await session.execute("[...document.querySelectorAll('.topbar .topbar-right button')].at(-1).click();");
  } else {
    await session.execute(`
      const app = document.querySelector('.app');
      const props = app[Object.keys(app).find((k) => k.startsWith('__reactProps$'))];
      const topBar = [props.children].flat(Infinity).find((child) => child?.props?.onOpenSettings);
      topBar.props.onOpenSettings();`);
  }
  await session.waitFor<boolean>("!!document.querySelector('.modal .seg')");
}

const texts = (session: Session) =>
  session.execute<Record<string, string>>(`
    const text = (s) => document.querySelector(s)?.innerText.trim() ?? null;
    return {
      title: text('.modal-title'),
      active: text('.seg-btn.active'),
      inspector: text('.insp-props'),
      layers: text('.layers-list'),
    };`);

describe('the interface language', () => {
  it('switches everything at once from the settings dialog', async () => {
    app = await launchTavro();
    await openSettings(app.session);
    const before = await texts(app.session);
    expect(before).toMatchObject({ title: 'Settings', active: 'English', layers: 'No layers yet' });

    await app.session.execute(
      "[...document.querySelectorAll('.seg-btn')].find((b) => b.textContent === 'Português').click();",
    );
    const after = await texts(app.session);
    expect(after).toMatchObject({ title: 'Configurações', active: 'Português', layers: 'Nenhuma camada ainda' });
    // Behind the dialog too: every text of the frame changed with it.
    expect(before.inspector).toMatch(/Style/);
    expect(after.inspector).toMatch(/Estilo/);
    expect(after.inspector).not.toMatch(/Style/);
    if (shots) fs.writeFileSync(path.join(shots, 'settings-pt.png'), await app.session.screenshot());
  });

  it('is still chosen after a restart', async () => {
    const dataHome = app!.dataHome;
    await app!.close();
    app = await launchTavro({ dataHome });
    await app.session.waitFor<boolean>(
      "document.querySelector('.layers-list')?.innerText.trim() === 'Nenhuma camada ainda'",
    );
    await openSettings(app.session);
    expect(await texts(app.session)).toMatchObject({ title: 'Configurações', active: 'Português' });
  });
});

// Measured in the real window: its fonts differ from Chromium's, and the
// longer Portuguese and Spanish labels must still fit at the window's first
// size.
describe('the top bar in every interface language', () => {
  it('has no two controls overlapping at the default window size', async () => {
    await app?.close();
    app = await launchTavro();
    const session = app.session;
    expect(await session.execute('return [window.innerWidth, window.innerHeight];')).toEqual([1200, 900]);
    const overlaps: Record<string, string[]> = {};
    for (const language of ['English', 'Português', 'Español']) {
      await openSettings(session);
      await session.execute(
        `[...document.querySelectorAll('.seg-btn')].find((b) => b.textContent === ${JSON.stringify(language)}).click();`,
      );
      await session.click('.modal-close');
      await session.waitFor<boolean>("!document.querySelector('.modal')");
      overlaps[language] = await session.execute<string[]>(`
        const controls = [...document.querySelectorAll(
          '.topbar .brand, .topbar button, .topbar select, .topbar .preset-dims, .topbar .divider-v')];
        const named = controls.map((c) => [
          c.className + ' ' + (c.tagName === 'SELECT' ? c.value : c.getAttribute('aria-label') ?? c.textContent),
          c.getBoundingClientRect(),
        ]);
        const found = [];
        named.forEach(([a, ra], i) => named.slice(i + 1).forEach(([b, rb]) => {
          const x = Math.min(ra.right, rb.right) - Math.max(ra.left, rb.left);
          const y = Math.min(ra.bottom, rb.bottom) - Math.max(ra.top, rb.top);
          if (x > 0.01 && y > 0.01) found.push(a + ' | ' + b + ' by ' + x.toFixed(1) + ' px');
        }));
        return found;`);
    }
    expect(overlaps).toEqual({ English: [], Português: [], Español: [] });
  });
});
