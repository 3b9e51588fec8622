// The library, the capture sources and the templates in the real program:
// native dialogs answered from a file (TAVRO_DIALOG_ANSWERS), adb played by
// the scripted stand-in of tests/fixtures/fake_adb.sh found first on PATH.
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openTemplatesDialog, readEditor } from '../support/editorProbe';
import { repoRoot, tavroBinary } from '../support/paths';
import { dragTo as pointerDrag } from '../support/pointer';
import { invokeInPage, launchTavro, processesOf, type TavroApp } from '../support/tavro';

const fixtures = path.join(repoRoot, 'tests/fixtures');
const shots = process.env.TAVRO_SCREENSHOT_DIR;

let app: TavroApp;
let work: string;
let answers: string;
let scenario: string;

const pngUrl = (file: string) => `data:image/png;base64,${fs.readFileSync(file).toString('base64')}`;
const dataFolder = () => path.join(app.dataHome, 'com.dunmo.tavro');

// The next dialog answers `value`; what each dialog was asked is read back.
function answerDialog(value: unknown) {
  fs.appendFileSync(answers, `${JSON.stringify(value)}\n`);
}
function dialogRequests(): Array<{ operation: string; args: Record<string, unknown> }> {
  const file = `${answers}.requests`;
  return fs.existsSync(file)
    ? fs
        .readFileSync(file, 'utf8')
        .trim()
        .split('\n')
        .map((l) => JSON.parse(l))
    : [];
}

// Polls until `check` holds; answers its last value.
async function eventually<T>(read: () => Promise<T> | T, check: (v: T) => boolean, timeoutMs = 15_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (check(value) || Date.now() > deadline) return value;
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function shoot(name: string) {
  if (!shots) return;
  await app.session.executeAsync(
    'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));',
  );
  fs.writeFileSync(path.join(shots, name), await app.session.screenshot());
}

const dragTo = (selector: string, x: number, y: number) => pointerDrag(app.session, selector, x, y);

// The canvas's on-screen centre, and its box.
const canvasBox = () =>
  app.session.execute<{ x: number; y: number; left: number; top: number }>(`
    const r = document.querySelector('.canvas-wrapper .konvajs-content').getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2), left: r.left, top: r.top };`);

// The colour the stage drew at canvas point (x, y).
const stagePixel = (x: number, y: number) =>
  app.session.execute<number[]>(
    `const c = document.querySelector('.canvas-wrapper canvas');
     const ratio = c.width / c.getBoundingClientRect().width;
     return [...c.getContext('2d').getImageData(Math.round(arguments[0] * ratio), Math.round(arguments[1] * ratio), 1, 1).data].slice(0, 3);`,
    x,
    y,
  );

const texts = (selector: string) =>
  app.session.execute<string[]>(
    `return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);`,
    selector,
  );

beforeAll(async () => {
  // Under HOME: the only place the shell's file service may write.
  work = fs.mkdtempSync(path.join(process.env.HOME!, 'tavro-library-'));
  answers = path.join(work, 'dialog-answers');
  fs.writeFileSync(answers, '');
  fs.cpSync(path.join(fixtures, 'capture_folder'), path.join(work, 'captures'), { recursive: true });

  const bin = path.join(work, 'bin');
  scenario = path.join(bin, 'scenario');
  fs.mkdirSync(scenario, { recursive: true });
  fs.copyFileSync(path.join(fixtures, 'fake_adb.sh'), path.join(bin, 'adb'));
  fs.chmodSync(path.join(bin, 'adb'), 0o755);

  app = await launchTavro({ env: { TAVRO_DIALOG_ANSWERS: answers, PATH: `${bin}:${process.env.PATH}` } });
  await app.session.waitFor<boolean>("document.querySelector('aside.library') !== null");
});

afterAll(async () => {
  await app?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

describe('the library sidebar', () => {
  it('shows every section with the desktop sources', async () => {
    expect(await texts('.lib-title')).toEqual([
      'Source',
      'Frames — drag to canvas',
      'Elements — drag to canvas',
      'Icons — drag to canvas',
      'Badges — drag to canvas',
    ]);
    expect(await texts('.lib-section:first-child button, .lib-section:first-child label')).toEqual([
      'From emulator',
      'Capture light + dark',
      'Upload image',
      'Import folder',
    ]);
    // Every sticker image decodes in the web view.
    const broken = await app.session.executeAsync<string[]>(`
      const done = arguments[0];
      const imgs = [...document.querySelectorAll('.icon-cell img, .badge-cell img')];
      Promise.all(imgs.map((i) => i.decode().then(() => null, () => i.alt))).then((r) => done(r.filter(Boolean)));
    `);
    expect(broken).toEqual([]);
    // Nothing sticks out sideways.
    const [scrollWidth, clientWidth] = await app.session.execute<number[]>(
      "const a = document.querySelector('aside.library'); return [a.scrollWidth, a.clientWidth];",
    );
    expect(scrollWidth).toBe(clientWidth);
    await shoot('library-sidebar.png');
    await app.session.execute("document.querySelector('aside.library').scrollTop = 100000;");
    await shoot('library-sidebar-end.png');
    await app.session.execute("document.querySelector('aside.library').scrollTop = 0;");
  });
});

describe('dragging from the library onto the canvas', () => {
  it('drops a frame, fitted and centred wherever it lands', async () => {
    const box = await canvasBox();
    await dragTo('.asset-row[data-frame="iphone-17-pro-max"]', box.x + 100, box.y + 200);
    const { elements } = await eventually(
      () => readEditor(app.session),
      (v) => v.elements.length === 1,
    );
    expect(elements[0]).toMatchObject({
      type: 'frame',
      device: 'iphone-17-pro-max',
      x: 0,
      y: 13,
      width: 368,
      height: 775,
    });
    expect(
      await app.session.execute('return document.querySelectorAll("body > div[style*=\'z-index: 9999\']").length'),
    ).toBe(0);
  });

  it('drops a badge centred on the pointer, at its own size', async () => {
    const box = await canvasBox();
    await dragTo('[data-sticker="burst-off"]', Math.round(box.left) + 150, Math.round(box.top) + 400);
    const { elements } = await eventually(
      () => readEditor(app.session),
      (v) => v.elements.length === 2,
    );
    const src = await app.session.execute<string>(
      "return document.querySelector('[data-sticker=\"burst-off\"] img').getAttribute('src');",
    );
    expect(elements[1]).toMatchObject({ type: 'image', src, width: 110, height: 110, x: 95, y: 345 });
    // The sticker's orange is on the stage at the drop point.
    expect(
      await eventually(
        () => stagePixel(150, 400),
        (p) => p.join() === '245,158,11',
      ),
    ).toEqual([245, 158, 11]);
  });

  it('adds nothing when released over the library itself', async () => {
    const target = await app.session.execute<{ x: number; y: number }>(`
      document.querySelector('.emoji-cell').scrollIntoView({ block: 'center' });
      const r = document.querySelectorAll('.emoji-cell')[5].getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
    await dragTo('.emoji-cell', target.x, target.y);
    await new Promise((r) => setTimeout(r, 300));
    expect((await readEditor(app.session)).elements).toHaveLength(2);
    expect(await app.session.execute("return document.body.style.getPropertyValue('user-select')")).toBe('');
  });
});

describe('importing a capture folder', () => {
  it('makes a slide per screen with its frame and its screenshot in every language', async () => {
    const folder = path.join(work, 'captures');
    answerDialog(folder);
    await app.session.click('button.upload-btn');
    await app.session.click('.modal .btn-primary');
    await app.session.waitFor<boolean>("document.querySelectorAll('.import-table tbody tr').length === 3");
    expect(dialogRequests().at(-1)).toEqual({
      operation: 'open',
      args: { title: 'Choose folder', directory: true, multiple: false },
    });
    expect(await texts('.import-table tbody td:first-child')).toEqual(['Home', 'Search', 'Profile']);
    expect(await texts('.import-table tbody td:nth-child(2)')).toEqual([
      'de-DE, en-US',
      'de-DE, en-US',
      'de-DE, en-US',
    ]);
    await shoot('capture-import.png');
    await app.session.click('.modal-footer .btn-primary');
    await app.session.waitFor<boolean>("document.querySelector('.modal') === null");

    const { slides } = await readEditor(app.session);
    expect(slides.map((s) => s.label)).toEqual(['Slide 1', 'Home', 'Search', 'Profile']);
    expect(slides.slice(1).map((s) => s.elements.map((e) => e.type === 'frame' && e.device))).toEqual([
      ['iphone-17-pro-max'],
      ['iphone-17-pro-max'],
      ['pixel-9'],
    ]);
    expect(slides[1].elements[0]).toMatchObject({ x: 37, y: 280, width: 294 });
    const files = ['iPhone 15 Pro Max-01Home', 'iPhone 15 Pro Max-02Search', 'Pixel 8-03Profile'];
    for (const [i, name] of files.entries()) {
      const slide = slides[i + 1];
      expect(slide.screenshot!.url).toBe(pngUrl(path.join(folder, 'en-US', `${name}.png`)));
      expect(Object.keys(slide.screenshotLocalized!).sort()).toEqual(['de-DE', 'en-US']);
      for (const lang of ['de-DE', 'en-US']) {
        const ref = slide.screenshotLocalized![lang];
        expect(ref).toMatch(/^asset:\/\/[0-9a-f]{16}\.png$/);
        expect(await invokeInPage(app.session, 'read_asset', { reference: ref })).toEqual({
          ok: true,
          value: pngUrl(path.join(folder, lang, `${name}.png`)),
        });
      }
    }
    expect(fs.readdirSync(path.join(dataFolder(), 'assets'))).toHaveLength(6);
  });

  // Scans a fresh folder made by `fill`, goes through `review`, and presses Create.
  async function importFolder(
    name: string,
    fill: (dir: string) => void,
    rows: number,
    review: () => Promise<void> = async () => {},
  ) {
    const dir = path.join(work, name);
    fs.mkdirSync(dir);
    fill(dir);
    answerDialog(dir);
    await app.session.click('button.upload-btn');
    await app.session.click('.modal .btn-primary');
    await app.session.waitFor<boolean>(`document.querySelectorAll('.import-table tbody tr').length === ${rows}`);
    await review();
    await app.session.click('.modal-footer .btn-primary');
  }
  const importError = () => app.session.waitFor<string>("document.querySelector('.import-error')?.textContent");

  it('shows the refusal of a file that leads out of the folder', async () => {
    await importFolder(
      'link-out',
      (dir) => {
        fs.copyFileSync(path.join(fixtures, 'capture_light.png'), path.join(dir, 'Pixel 8-1 Home.png'));
        fs.symlinkSync(path.join(fixtures, 'capture_dark.png'), path.join(dir, 'Pixel 8-2 Out.png'));
      },
      2,
    );
    expect(await importError()).toBe('Pixel 8-2 Out.png: outside import folder');
    expect((await readEditor(app.session)).slides).toHaveLength(4);
    await app.session.click('.modal-close');
  });

  it('shows the refusal of a file over 20 MiB', async () => {
    await importFolder(
      'huge',
      (dir) => {
        fs.writeFileSync(path.join(dir, 'Big-1.png'), '');
        fs.truncateSync(path.join(dir, 'Big-1.png'), 20 * 1024 * 1024 + 1);
      },
      1,
    );
    expect(await importError()).toBe('Big-1.png: file too large');
    await app.session.click('.modal-close');
  });

  it('offers at most 500 files of a crowded folder', async () => {
    const png = fs.readFileSync(path.join(fixtures, 'capture_light.png'));
    await app.session.click('button.upload-btn');
    const dir = path.join(work, 'crowded');
    fs.mkdirSync(dir);
    for (let i = 0; i < 600; i++) fs.writeFileSync(path.join(dir, `Pixel 8-${i} s.png`), png);
    answerDialog(dir);
    await app.session.click('.modal .btn-primary');
    await app.session.waitFor<boolean>("document.querySelectorAll('.import-table tbody tr').length > 0");
    expect(await app.session.execute<number>("return document.querySelectorAll('.import-table tbody tr').length")).toBe(
      500,
    );
    expect(await texts('.modal-footer .btn-primary')).toEqual(['Create 500 slides']);
    await app.session.click('.modal-close');
  });

  // What a snapshot run over two devices writes: the iPad sorts first in en-US.
  it('keeps the capture of the frame the slide gets in every language of a two-device run', async () => {
    const iphone = path.join(fixtures, 'capture_light.png');
    const ipad = path.join(fixtures, 'capture_dark.png');
    await importFolder(
      'two-devices',
      (dir) => {
        for (const lang of ['de-DE', 'en-US', 'ja']) {
          fs.mkdirSync(path.join(dir, lang));
          fs.copyFileSync(iphone, path.join(dir, lang, 'iPhone 17 Pro Max-01Home.png'));
        }
        fs.copyFileSync(ipad, path.join(dir, 'en-US', 'iPad Pro 13-inch (M4)-01Home.png'));
      },
      1,
    );
    await app.session.waitFor<boolean>("document.querySelector('.modal') === null");
    const slide = (await readEditor(app.session)).slides.at(-1)!;
    expect(slide.label).toBe('Home');
    expect(slide.elements.map((e) => e.type === 'frame' && e.device)).toEqual(['iphone-17-pro-max']);
    expect(slide.screenshot!.url).toBe(pngUrl(iphone));
    expect(Object.keys(slide.screenshotLocalized!).sort()).toEqual(['de-DE', 'en-US', 'ja']);
    for (const ref of Object.values(slide.screenshotLocalized!)) {
      expect(await invokeInPage(app.session, 'read_asset', { reference: ref })).toEqual({
        ok: true,
        value: pngUrl(iphone),
      });
    }
  });

  // The run again with ja holding only the iPad capture. A language without a
  // capture of the frame's device has none of its own and shows the slide's.
  it.each([
    { frame: 'iphone-17-pro-max', shown: 'capture_light.png', languages: ['de-DE', 'en-US', 'fr-FR'] },
    { frame: 'ipad-pro', shown: 'capture_dark.png', languages: ['en-US', 'ja'] },
  ])(
    'gives every language the capture of the $frame frame chosen in the review',
    async ({ frame, shown, languages }) => {
      const iphone = path.join(fixtures, 'capture_light.png');
      const ipad = path.join(fixtures, 'capture_dark.png');
      await importFolder(
        `two-devices-${frame}`,
        (dir) => {
          for (const lang of ['de-DE', 'en-US', 'fr-FR', 'ja']) fs.mkdirSync(path.join(dir, lang));
          for (const lang of ['de-DE', 'en-US', 'fr-FR']) {
            fs.copyFileSync(iphone, path.join(dir, lang, 'iPhone 17 Pro Max-01Home.png'));
          }
          for (const lang of ['en-US', 'ja']) {
            fs.copyFileSync(ipad, path.join(dir, lang, 'iPad Pro 13-inch (M4)-01Home.png'));
          }
        },
        1,
        async () => {
          expect(await app.session.execute<string>("return document.querySelector('.import-table select').value")).toBe(
            'iphone-17-pro-max',
          );
          await app.session.click(`.import-table select option[value="${frame}"]`);
          await app.session.waitFor<boolean>(`document.querySelector('.import-table select').value === '${frame}'`);
          expect(await texts('.import-table tbody td:nth-child(2)')).toEqual([languages.join(', ')]);
        },
      );
      await app.session.waitFor<boolean>("document.querySelector('.modal') === null");
      const slide = (await readEditor(app.session)).slides.at(-1)!;
      expect(slide.elements.map((e) => e.type === 'frame' && e.device)).toEqual([frame]);
      const capture = pngUrl(path.join(fixtures, shown));
      expect(slide.screenshot!.url).toBe(capture);
      expect(Object.keys(slide.screenshotLocalized!).sort()).toEqual(languages);
      for (const ref of Object.values(slide.screenshotLocalized!)) {
        expect(await invokeInPage(app.session, 'read_asset', { reference: ref })).toEqual({ ok: true, value: capture });
      }
    },
  );
});

describe('templates', () => {
  it('applies a built-in over the imported design after asking', async () => {
    await openTemplatesDialog(app.session);
    expect(await texts('.tpl-card .tpl-name')).toHaveLength(27);
    await shoot('templates-builtin.png');
    await app.session.click('.tpl-card');
    expect(await app.session.waitFor<string>("document.querySelector('.confirm .confirm-title')?.textContent")).toBe(
      'Replace current design?',
    );
    await app.session.click('.confirm .btn-primary');
    await app.session.waitFor<boolean>("document.querySelector('.modal') === null");
    const live = await readEditor(app.session);
    expect(live.screenshot).toBeNull();
    expect(live.elements.map((e) => e.type)).toEqual(['text', 'text', 'frame']);
    expect(live.elements[2]).toMatchObject({ device: 'iphone-17-pro', x: 36, y: 280, width: 296, height: 622 });
    expect(live.background).toEqual({
      type: 'gradient',
      color: '#1a1a2e',
      gradientFrom: '#1a1a2e',
      gradientTo: '#16213e',
      gradientAngle: 135,
    });
  });

  it('saves the slide as a template file and as a user template', async () => {
    const file = path.join(work, 'Hero Shot.tavrotemplate');
    answerDialog(file);
    await app.session.click('.slide-actions button[title="Save slide as template"]');
    const templates = path.join(dataFolder(), 'templates');
    await eventually(
      () => fs.existsSync(templates) && fs.readdirSync(templates).length,
      (n) => n === 1,
    );
    expect(dialogRequests().at(-1)).toEqual({
      operation: 'save',
      args: {
        title: 'Save template',
        filters: [{ name: 'Tavro Template', extensions: ['tavrotemplate'] }],
        defaultPath: 'home.tavrotemplate',
      },
    });
    const written = fs.readFileSync(file, 'utf8');
    const template = JSON.parse(written);
    expect(template.meta.name).toBe('Hero Shot');
    // A picture of the stage, 480 pixels wide.
    expect(template.meta.preview).toMatch(/^data:image\/png;base64,/);
    const size = await app.session.executeAsync<number[]>(
      `const [url, done] = arguments; const i = new Image(); i.onload = () => done([i.naturalWidth, i.naturalHeight]); i.src = url;`,
      template.meta.preview,
    );
    expect(size).toEqual([480, Math.round((800 * 480) / 368)]);
    expect(template.slide.elements.map((e: { type: string }) => e.type)).toEqual(['text', 'text', 'frame']);
    const stored = fs.readdirSync(templates);
    expect(stored).toHaveLength(1);
    expect(stored[0]).toMatch(/^[0-9a-f]{16}\.tavrotemplate$/);
    expect(fs.readFileSync(path.join(templates, stored[0]), 'utf8')).toBe(JSON.stringify(template));
  });

  it('lists, imports, applies and deletes user templates', async () => {
    const imported = path.join(work, 'imported.tavrotemplate');
    fs.writeFileSync(
      imported,
      JSON.stringify({
        schema: 1,
        meta: { name: 'From a file', description: 'Made elsewhere', createdAt: '2020-01-01T00:00:00.000Z' },
        slide: {
          background: { type: 'solid', color: '#224466' },
          elements: [{ type: 'callout', x: 50, y: 60, text: 'Look', fontSize: 9999 }, { type: 'video' }],
        },
      }),
    );
    await app.session.click('.slide-add');
    await openTemplatesDialog(app.session);
    await app.session.click('.seg-btn:nth-child(2)');
    expect(await texts('.tpl-card .tpl-name')).toEqual(['Hero Shot']);
    expect(await texts('.seg-btn')).toEqual(['Built-in', 'My templates (1)']);

    answerDialog(imported);
    await app.session.click('.tpl-import-row .btn');
    await app.session.waitFor<boolean>("document.querySelectorAll('.tpl-card').length === 2");
    expect(await texts('.tpl-card .tpl-name')).toEqual(['Hero Shot', 'From a file']);
    await shoot('templates-mine.png');

    // The new slide is empty: no question asked.
    await app.session.click('.tpl-card:nth-child(2)');
    await app.session.waitFor<boolean>("document.querySelector('.modal') === null");
    const live = await readEditor(app.session);
    expect(live.elements).toEqual([
      expect.objectContaining({ type: 'callout', x: 50, y: 60, text: 'Look', fontSize: 600, rotation: 0 }),
    ]);
    expect(live.background).toEqual({ type: 'solid', color: '#224466' });

    await openTemplatesDialog(app.session);
    await app.session.click('.seg-btn:nth-child(2)');
    await app.session.click('.tpl-card .tpl-delete');
    await app.session.waitFor<boolean>("document.querySelectorAll('.tpl-card').length === 1");
    await app.session.click('.tpl-card .tpl-delete');
    await app.session.waitFor<boolean>("document.querySelector('.tpl-empty') !== null");
    expect(fs.readdirSync(path.join(dataFolder(), 'templates'))).toEqual([]);
    await app.session.click('.modal-close');
  });
});

describe('capturing from the scripted adb', () => {
  const scene = (name: string, content: string | Buffer) => fs.writeFileSync(path.join(scenario, name), content);
  const light = path.join(fixtures, 'capture_light.png');
  const dark = path.join(fixtures, 'capture_dark.png');

  it('puts the capture of the only device into the live slide', async () => {
    scene('devices.out', 'List of devices attached\nemulator-5554\tdevice\n');
    scene('getprop.emulator-5554.out', 'sdk_gphone64\n');
    scene('execout.out', fs.readFileSync(light));
    await app.session.click('.capture-btn.hero');
    const url = pngUrl(light);
    const view = await eventually(
      () => readEditor(app.session),
      (v) => v.screenshot?.url === url,
    );
    // 60 × 130 fitted to the 368 × 800 canvas.
    expect(view.screenshot).toEqual({ url, x: 0, y: 0, width: 368, height: 797 });
    // And the canvas draws it.
    await eventually(
      () => stagePixel(184, 400),
      (p) => p.join() === '244,244,248',
    );
    expect(await stagePixel(184, 400)).toEqual([244, 244, 248]);
    await shoot('library-captured.png');
  });

  it('captures a light and a dark slide', async () => {
    scene('execout.no.out', fs.readFileSync(light));
    scene('execout.yes.out', fs.readFileSync(dark));
    const before = (await readEditor(app.session)).slides.length;
    await app.session.click('.capture-btn:not(.hero)');
    const view = await eventually(
      () => readEditor(app.session),
      (v) => v.screenshot?.url === pngUrl(dark),
      30_000,
    );
    expect(view.slides).toHaveLength(before + 1);
    expect(view.background).toMatchObject({ gradientFrom: '#1e1e32', gradientTo: '#0e0e18' });
    expect(view.slides[before - 1]).toMatchObject({
      screenshot: { url: pngUrl(light), x: 0, y: 0, width: 368, height: 797 },
      background: { gradientFrom: '#ffffff', gradientTo: '#e2e4ec' },
    });
  });

  // The window's own process: the program started on this test's data folder.
  const windowProcess = () => {
    const pids = processesOf(tavroBinary).filter((pid) =>
      fs.readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(`XDG_DATA_HOME=${app.dataHome}`),
    );
    expect(pids).toHaveLength(1);
    return pids[0];
  };
  const peakKiB = (pid: number) => Number(/VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))![1]);

  it('ends an adb that pours out a screenshot without end, and says why', async () => {
    const pid = windowProcess();
    fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
    const before = peakKiB(pid);
    // 400 MB that begin like a PNG.
    scene('execout.out', Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
    scene('execout.flood', String(400 << 20));
    try {
      await app.session.click('.capture-btn.hero');
      expect(await app.session.waitFor<string>("document.querySelector('.emu-error-text')?.textContent")).toBe(
        'adb exec-out failed: output larger than 64 MiB',
      );
      const grownMiB = (peakKiB(pid) - before) / 1024;
      console.log(`The window's process grew by ${grownMiB.toFixed(0)} MiB for 400 MB of adb output`);
      expect(grownMiB).toBeLessThan(160);
    } finally {
      fs.rmSync(path.join(scenario, 'execout.flood'));
    }
  });

  // The listing waits out the program's own 30 s bound on `adb devices`, so
  // the test takes that long by its nature; its limit leaves room for a slow
  // machine on top of it.
  it('says that adb did not answer rather than that no emulator runs', async () => {
    scene('devices.sleep', '60');
    try {
      const started = Date.now();
      await app.session.click('.capture-btn.hero');
      expect(await app.session.waitFor<string>("document.querySelector('.emu-error-text')?.textContent", 45_000)).toBe(
        'adb did not answer within 30 s (adb devices)',
      );
      console.log(`The listing ended after ${Date.now() - started} ms`);
    } finally {
      fs.rmSync(path.join(scenario, 'devices.sleep'));
    }
  }, 120_000);

  // adb starting its server, or a wrapper script, exits with its answer while
  // a helper it started keeps the output open.
  it('lists the devices while helpers adb started still hold its output', async () => {
    scene('devices.out', 'List of devices attached\nemulator-5554\tdevice\n');
    scene('getprop.emulator-5554.out', 'sdk_gphone64\n');
    const steps = ['version', 'devices', 'getprop.emulator-5554'];
    for (const step of steps) scene(`${step}.linger`, '');
    const lingering = path.join(scenario, 'lingering');
    try {
      const started = Date.now();
      const listed = await invokeInPage(app.session, 'list_emulators');
      const took = Date.now() - started;
      console.log(`The listing answered after ${took} ms`);
      expect(listed).toEqual({
        ok: true,
        value: [{ id: 'emulator-5554', name: 'sdk_gphone64 (Emulator)', platform: 'android' }],
      });
      expect(took).toBeLessThan(10_000);
    } finally {
      for (const step of steps) fs.rmSync(path.join(scenario, `${step}.linger`));
      if (fs.existsSync(lingering)) {
        for (const pid of fs.readFileSync(lingering, 'utf8').split('\n').filter(Boolean)) {
          try {
            process.kill(Number(pid), 'SIGKILL');
          } catch {
            // Already gone.
          }
        }
        fs.rmSync(lingering);
      }
    }
  });

  it('says why adb could not list the devices, in the window and in the diagnostics', async () => {
    scene('devices.err', 'error: cannot connect to daemon\n');
    scene('devices.status', '1');
    try {
      await app.session.click('.capture-btn.hero');
      expect(await app.session.waitFor<string>("document.querySelector('.emu-error-text')?.textContent")).toBe(
        'adb devices failed: error: cannot connect to daemon',
      );
      const report = await invokeInPage(app.session, 'emulator_diagnostics');
      expect(report).toEqual({
        ok: true,
        value: expect.stringMatching(/--- adb devices ---\n[^]*Exit status: 1\nerror: cannot connect to daemon\n$/),
      });
    } finally {
      for (const name of ['devices.err', 'devices.status']) fs.rmSync(path.join(scenario, name));
    }
  });

  // A broken adb that pours out its complaint: the page shows its first
  // lines and how much was left out, and stays responsive.
  it('quotes only the first lines of a failing adb that writes megabytes to its standard error', async () => {
    const first = 'error: cannot connect to daemon at tcp:5037: Connection refused';
    scene('devices.err', `${first}\n${'adb: the same complaint once more, and again\n'.repeat(70_000)}`);
    scene('devices.status', '1');
    const KiB = 1024;
    try {
      const started = Date.now();
      await app.session.click('.capture-btn.hero');
      const shown = await app.session.waitFor<string>("document.querySelector('.emu-error-text')?.textContent");
      await app.session.execute('return 1;');
      const took = Date.now() - started;
      console.log(`The page showed the error and answered after ${took} ms`);
      expect(took).toBeLessThan(3000);
      expect(shown.startsWith(`adb devices failed: ${first}\n`)).toBe(true);
      expect(shown).toMatch(/\[\d+ more bytes of adb's output left out\]$/);
      expect(shown.length).toBeLessThan(64 * KiB);
      const report = await invokeInPage(app.session, 'emulator_diagnostics');
      expect(report.ok).toBe(true);
      const text = report.value as string;
      expect(text).toContain(`Exit status: 1\n${first}\n`);
      expect(text.length).toBeLessThan(64 * KiB);
    } finally {
      for (const name of ['devices.err', 'devices.status']) fs.rmSync(path.join(scenario, name));
    }
  });

  it('shows why nothing was captured', async () => {
    fs.rmSync(path.join(scenario, 'devices.out'));
    await app.session.click('.capture-btn.hero');
    expect(await app.session.waitFor<string>("document.querySelector('.emu-error-text')?.textContent")).toBe(
      'No emulators running',
    );
    expect(await texts('.emu-diag')).toEqual(['Copy diagnostics']);
    await shoot('library-capture-error.png');
  });
});
