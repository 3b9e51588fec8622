// Image export in the real program: a project opened from its file (two
// slides, the second panoramic, a variant and a language with its own
// screenshot), Export All into a folder (left with a killed export's
// temporary files) and the single export, with the shell's dialogs answered
// by the test.
import { spawn, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { decodePng, pixelAt, pngChunks, pngSize, solidPng, speckledPng, type Pixels } from '../support/png';
import { forbiddenPath, launchTavro, type TavroApp } from '../support/tavro';
import { presets } from '../../ui/editor/presets';
import { until } from '../support/poll';
import { listFiles } from '../support/files';

const home = fs.mkdtempSync(path.join(os.homedir(), 'tavro-export-'));
const answers = path.join(home, 'dialog-answers.json');
const dataUrl = (rgb: [number, number, number]) => `data:image/png;base64,${solidPng(8, 8, rgb).toString('base64')}`;

const black = { type: 'solid', color: '#000000' };
const project = {
  version: 4,
  preset: presets[0],
  currentSlideIndex: 0,
  projectLocales: ['de'],
  variants: [{ id: 'v1', name: 'Spring Sale!', background: { type: 'solid', color: '#330000' } }],
  slides: [
    {
      id: 's1',
      label: 'Slide 1',
      // A red square in the middle, over a blue screenshot near the top left.
      elements: [{ id: 'red', type: 'image', src: dataUrl([255, 0, 0]), x: 134, y: 350, width: 100, height: 100 }],
      screenshot: { url: dataUrl([0, 0, 255]), x: 20, y: 20, width: 100, height: 200 },
      background: black,
      screenshotLocalized: { de: 'asset://green.png' },
    },
    { id: 's2', label: 'Slide 2', elements: [], screenshot: null, background: black, pano: 2 },
  ],
};

const sizes: Array<[string, number, number]> = [
  ['iphone-69', 1320, 2868],
  ['iphone-67', 1290, 2796],
  ['iphone-61', 1179, 2556],
  ['ipad-pro-13', 2064, 2752],
];

let app: TavroApp;

beforeAll(async () => {
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-data-'));
  const assets = path.join(dataHome, 'com.dunmo.tavro', 'assets');
  fs.mkdirSync(assets, { recursive: true });
  fs.writeFileSync(path.join(assets, 'green.png'), solidPng(8, 8, [0, 255, 0]));
  fs.writeFileSync(path.join(home, 'project.json'), JSON.stringify(project, null, 2));
  app = await launchTavro({ dataHome, env: { TAVRO_DIALOG_ANSWERS: answers } });
  await app.session.waitFor('document.querySelector(".konvajs-content")');
  answerDialogs(path.join(home, 'project.json'));
  await app.session.click('.topbar-left [aria-label="Load project from JSON file"]');
  await app.session.waitFor('document.querySelectorAll(".slide-thumb").length === 2');
});

afterAll(async () => {
  await app?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

// The next dialogs answer these paths, one line each.
function answerDialogs(...paths: Array<string | null>) {
  fs.writeFileSync(answers, paths.map((p) => `${JSON.stringify(p)}\n`).join(''));
}
const dialogsShown = () =>
  fs.existsSync(`${answers}.requests`) ? fs.readFileSync(`${answers}.requests`, 'utf8').trim().split('\n').length : 0;

function everyPixel(p: Pixels, test: (px: [number, number, number, number]) => boolean): boolean {
  for (let i = 0; i < p.data.length; i += 4) {
    if (!test([p.data[i], p.data[i + 1], p.data[i + 2], p.data[i + 3]])) return false;
  }
  return true;
}

// The transformer's handles and border are white and indigo; nothing on these
// slides has both green and blue in it.
const noHandles = ([, g, b]: number[]) => !(g > 30 && b > 60);

describe('Export All in the real window', () => {
  const out = path.join(home, 'export');
  const expected = ['A', 'spring-sale'].flatMap((v) =>
    ['', 'de/'].flatMap((l) =>
      sizes.flatMap(([id]) => [
        `${v}/${l}tavro-${id}-slide-1.png`,
        `${v}/${l}tavro-${id}-slide-2-pano-1.png`,
        `${v}/${l}tavro-${id}-slide-2-pano-2.png`,
      ]),
    ),
  );

  // What an export killed mid-write left: partial files under the temporary
  // names of the images it was writing. Those go before the next export
  // writes; another name's, and one a running write holds, stay.
  const stale = [
    'A/.tavro-iphone-69-slide-1.png.0123456789abcdef.tmp',
    'spring-sale/de/.tavro-ipad-pro-13-slide-2-pano-2.png.fedcba9876543210.tmp',
  ];
  const otherName = 'A/.notes.txt.0123456789abcdef.tmp';
  const held = 'A/.tavro-iphone-67-slide-1.png.aaaaaaaaaaaaaaaa.tmp';

  let holder: ChildProcess | undefined;
  afterAll(() => holder?.kill());

  // Holds the lock a running write holds on its temporary file, until killed.
  async function holdLock(file: string) {
    const child = spawn('flock', ['--no-fork', file, 'sh', '-c', 'echo locked; exec sleep 600'], {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    await new Promise<void>((resolve, reject) => {
      child.stdout.once('data', () => resolve());
      child.once('exit', (code) => reject(new Error(`flock ended with ${code}`)));
    });
    return child;
  }

  it('writes every size, slide, slot, variant and language into the chosen folder, each at its store size', async () => {
    // Something is selected: its handles must not reach the images.
    // (The red square can be hit once its picture has loaded.)
    for (
      let i = 0;
      i < 50 && !(await app.session.execute('return !!document.querySelector(".layer-row.selected");'));
      i++
    ) {
      await app.session.click('.konvajs-content');
      await new Promise((r) => setTimeout(r, 100));
    }
    await app.session.waitFor('document.querySelector(".layer-row.selected")');

    for (const name of [...stale, otherName, held]) {
      fs.mkdirSync(path.dirname(path.join(out, name)), { recursive: true });
      fs.writeFileSync(path.join(out, name), 'partial');
    }
    holder = await holdLock(path.join(out, held));
    answerDialogs(out);
    await app.session.click('[data-action="export-all"]');
    const totals = new Set<string>();
    await until(
      () => {
        void app.session
          .execute<string | null>('return document.querySelector(".export-progress-count")?.textContent ?? null;')
          .then((t) => t && totals.add(t.split(' / ')[1]));
        return expected.every((name) => fs.existsSync(path.join(out, name)));
      },
      'the exported files',
      110_000,
    );
    await app.session.waitFor('!document.querySelector("[data-action=export-all]").disabled');

    expect(listFiles(out)).toEqual([...expected, otherName, held].sort());
    expect([...totals]).toEqual([String(expected.length)]);
    for (const name of expected) {
      const [, w, h] = sizes.find(([id]) => name.includes(`tavro-${id}-`))!;
      const file = fs.readFileSync(path.join(out, name));
      expect([name, pngSize(file)]).toEqual([name, { width: w, height: h }]);
      // Tagged sRGB, perceptual, ahead of the image data.
      const chunks = pngChunks(file);
      expect([name, chunks[1].type, [...chunks[1].data], chunks[2].type]).toEqual([name, 'sRGB', [0], 'IDAT']);
    }
    // Back on the slide that was current, nothing previewed.
    const state = await app.session.execute<string[]>(
      "return [...document.querySelectorAll('.slide-thumb')].map((t) => t.className);",
    );
    expect(state).toEqual(['slide-thumb active', 'slide-thumb']);
  }, 120_000);

  it.each([
    ['A/tavro-iphone-69-slide-1.png', [0, 0, 0], [0, 0, 255]],
    ['A/de/tavro-iphone-61-slide-1.png', [0, 0, 0], [0, 255, 0]],
    ['spring-sale/tavro-ipad-pro-13-slide-1.png', [0x33, 0, 0], [0, 0, 255]],
    ['spring-sale/de/tavro-iphone-67-slide-1.png', [0x33, 0, 0], [0, 255, 0]],
  ])("%s shows the variant, the language's screenshot and the content, without handles", (name, bg, shot) => {
    const p = decodePng(fs.readFileSync(path.join(out, name)));
    expect(pixelAt(p, p.width / 2, p.height / 2)).toEqual([255, 0, 0, 255]);
    expect(pixelAt(p, 2, p.height - 3)).toEqual([...bg, 255]);
    // The screenshot's middle, (70, 120) on the 368 × 800 canvas, fitted whole on a tablet.
    const fit = Math.min(p.width / 368, p.height / 800);
    expect(pixelAt(p, (p.width - 368 * fit) / 2 + 70 * fit, (p.height - 800 * fit) / 2 + 120 * fit)).toEqual([
      ...shot,
      255,
    ]);
    expect(everyPixel(p, noHandles)).toBe(true);
  });

  it.each([
    ['A/tavro-iphone-69-slide-2-pano-1.png', [0, 0, 0]],
    ['A/de/tavro-iphone-69-slide-2-pano-2.png', [0, 0, 0]],
    ['spring-sale/tavro-ipad-pro-13-slide-2-pano-2.png', [0x33, 0, 0]],
  ])('%s holds neither the empty-slide hint nor the slot divider', (name, bg) => {
    const p = decodePng(fs.readFileSync(path.join(out, name)));
    expect(everyPixel(p, ([r, g, b, a]) => r === bg[0] && g === bg[1] && b === bg[2] && a === 255)).toBe(true);
  });
});

describe('a failed export in the real window', () => {
  it('shows the reason and leaves the editor as it was', async () => {
    answerDialogs('/etc');
    await app.session.click('[data-action="export-all"]');
    const shown = await app.session.waitFor<string>('document.querySelector(".export-error")?.textContent');
    // The reason names the one folder the program may write in.
    expect(shown).toBe(forbiddenPath('/etc/A'));
    expect(await app.session.execute('return document.querySelector("[data-action=export-all]").disabled;')).toBe(
      false,
    );
  });
});

// A drop box: the program may write into the folder but not list it, so the
// left-over temporary files cannot be looked for there; the images still go in.
describe('Export All into a folder that cannot be listed', () => {
  let plain: TavroApp | undefined;
  const dropBox = path.join(home, 'drop-box');
  afterAll(async () => {
    await plain?.close();
    if (fs.existsSync(dropBox)) fs.chmodSync(dropBox, 0o700);
  });

  it('writes every image without sweeping it', async () => {
    const file = path.join(home, 'one-slide.json');
    const slide = { ...project.slides[1], pano: undefined };
    fs.writeFileSync(file, JSON.stringify({ ...project, projectLocales: [], variants: [], slides: [slide] }));
    fs.mkdirSync(dropBox, { mode: 0o300 });
    fs.chmodSync(dropBox, 0o300);
    plain = await launchTavro({ env: { TAVRO_DIALOG_ANSWERS: answers }, asPlainUser: true });
    await plain.session.waitFor('document.querySelector(".konvajs-content")');
    answerDialogs(file, dropBox);
    await plain.session.click('.topbar-left [aria-label="Load project from JSON file"]');
    await plain.session.waitFor('document.querySelectorAll(".slide-thumb").length === 1');
    await plain.session.click('[data-action="export-all"]');
    // One slide: the file names carry no slide number.
    const names = sizes.map(([id]) => `tavro-${id}.png`);
    await until(() => names.every((name) => fs.existsSync(path.join(dropBox, name))), 'the exported files', 60_000);
    await plain.session.waitFor('!document.querySelector("[data-action=export-all]").disabled');
    expect(await plain.session.execute('return document.querySelector(".export-error")?.textContent ?? null;')).toBe(
      null,
    );
    fs.chmodSync(dropBox, 0o700);
    expect(listFiles(dropBox)).toEqual([...names].sort());
  }, 90_000);
});

describe('the single export in the real window', () => {
  it('saves the panoramic slide as one wide image, once for two quick shortcuts', async () => {
    await app.session.click('.slide-thumb:nth-child(2)');
    await app.session.waitFor('document.querySelectorAll(".slide-thumb")[1].classList.contains("active")');
    const first = path.join(home, 'single-1.png');
    const second = path.join(home, 'single-2.png');
    answerDialogs(first, second);
    const shownBefore = dialogsShown();
    await app.session.execute(
      `for (let i = 0; i < 2; i++) document.dispatchEvent(new KeyboardEvent('keydown', { key: 'e', ctrlKey: true, bubbles: true, cancelable: true }));`,
    );
    await until(() => fs.existsSync(first), 'the exported file');
    expect(pngSize(fs.readFileSync(first))).toEqual({ width: 2640, height: 2868 });
    await new Promise((r) => setTimeout(r, 1000));
    expect(fs.existsSync(second)).toBe(false);
    expect(fs.readFileSync(answers, 'utf8')).toBe(`${JSON.stringify(second)}\n`);
    expect(dialogsShown()).toBe(shownBefore + 1);
  });
});

// Variants B and C, B removed and one added: two variants named C, whose
// images go to one folder. The first shows the slide's picture of black and
// white specks, which takes the shell four times as long to encode as the
// second's, where one colour covers it: of two writes of one name run side
// by side, the first's would end last.
describe('two variants whose names give one folder', () => {
  const cover: [number, number, number] = [0x12, 0x34, 0x56];
  const macos = presets.find((p) => p.id === 'macos')!;
  const sameFolder = {
    ...project,
    preset: macos,
    projectLocales: [],
    variants: [
      { id: 'c1', name: 'C' },
      { id: 'c2', name: 'C', textOverrides: { cover: '████\n████' } },
    ],
    slides: [
      {
        id: 'c',
        label: 'Slide 1',
        elements: [
          {
            id: 'specks',
            type: 'image',
            src: `data:image/png;base64,${speckledPng(macos.exportWidth, macos.exportHeight).toString('base64')}`,
            x: 0,
            y: 0,
            width: macos.previewWidth,
            height: macos.previewHeight,
          },
          // Nothing to see but in the second variant, where its blocks cover the slide.
          {
            id: 'cover',
            type: 'text',
            x: -50,
            y: -200,
            text: ' ',
            fontSize: 600,
            fontFamily: 'DejaVu Sans',
            fill: '#123456',
          },
        ],
        screenshot: null,
        background: black,
      },
    ],
  };

  it("leaves the later one's files in it, in five exports out of five", async () => {
    const file = path.join(home, 'same-folder.json');
    fs.writeFileSync(file, JSON.stringify(sameFolder));
    answerDialogs(file);
    await app.session.click('.topbar-left [aria-label="Load project from JSON file"]');
    await app.session.waitFor('document.querySelector(".preset-dims").textContent === "2880 × 1800 px"');
    for (let run = 1; run <= 5; run++) {
      const out = path.join(home, `same-folder-${run}`);
      answerDialogs(out);
      await app.session.click('[data-action="export-all"]');
      await app.session.waitFor('document.querySelector("[data-action=export-all]").disabled');
      await app.session.waitFor('!document.querySelector("[data-action=export-all]").disabled', 60_000);
      expect(listFiles(out)).toEqual(['A/tavro-macos.png', 'c/tavro-macos.png']);
      const p = decodePng(fs.readFileSync(path.join(out, 'c/tavro-macos.png')));
      // The second's colour all over, where the first has its specks.
      const covered = [0.1, 0.5, 0.9].flatMap((fx) =>
        [0.1, 0.5, 0.9].map((fy) => pixelAt(p, p.width * fx, p.height * fy)),
      );
      expect([run, covered]).toEqual([run, Array(9).fill([...cover, 255])]);
      fs.rmSync(out, { recursive: true });
    }
  }, 120_000);
});
