// Image export: the current slide as one PNG, and Export All (every size of
// the platform, every slide, the project and each variant, the base language
// and each project language, panoramic slides cut into one image per slot).
//
// Captures steer the canvas through the editor store (slide, export view,
// variant, capture flag) and, after each change, wait until the stage's nodes
// show it with their pictures and faces. The page only draws and reads the
// pixels back: on the desktop the shell encodes and writes each file, in the
// browser the page's encoders make it (pngEncoder.ts); a few images are on
// their way to their files (exportQueue.ts) while the next is drawn.

import type Konva from 'konva';
import { loadFaces, type FontedText } from '../../base/fontLoading';
import type { Slide, Variant } from '../../editor/model';
import {
  holdLoadedImages,
  imageLoadFailed,
  imageLoadsOver,
  imageLoadsPending,
  releaseLoadedImages,
} from '../../editor/nodes/useLoadedImage';
import { maxCanvasPixels, presets, type Preset } from '../../editor/presets';
import { backgroundNodeName, slideLayerName } from '../../editor/canvas/captureLayers';
import { getActiveStage } from '../../editor/stageHolder';
import { useEditorStore } from '../../editor/store';
import { resolveAssetRef } from '../../base/assetRefs';
import { downloadBlob } from '../../base/browserFiles';
import { isDesktop } from '../../base/native';
import { useSettingsStore } from '../../base/i18n/settingsStore';
import { translate } from '../../base/i18n/useTranslation';
import { ExportQueue } from './exportQueue';
import { errorText } from '../../base/errorText';
import { anyExportBusy, useExportStatus } from './exportStatus';
import { encodePng, encoderCount, readPixels } from './pngEncoder';
import { blankImage, drawNode, releaseSurfaces, type Region } from './drawingSurfaces';
import { exportAllRunning } from './interruptedExport';

export function nextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// Until `promise` settles, or `ms` have passed.
async function within(promise: Promise<unknown>, ms: number): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  try {
    await Promise.race([promise, new Promise<void>((resolve) => (timer = setTimeout(resolve, ms)))]);
  } finally {
    clearTimeout(timer);
  }
}

// The task after this one. A change of the editor store renders before the
// task that made it ends (a store update is rendered at once, in a
// microtask, and its effects run with it), so from the next task on the
// stage's nodes show what the store holds and every picture and face they
// need has been asked for. A message, not a timer: nested timers are held
// back to 4 ms.
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

// Image nodes load their pictures on their own after a slide or view change,
// which for a large screenshot or a device frame takes longer than a task.
// The wait ends as soon as every picture has loaded or failed; the time limit
// is only for a load that does neither (a web address that never answers).
const imageWaitMs = 5000;

// The texts the stage draws now, each with its own font.
function drawnTexts(stage: Konva.Stage): FontedText[] {
  return stage
    .find<Konva.Text>('Text')
    .filter((t) => t.isVisible())
    .map((t) => ({ fontStyle: t.fontStyle(), families: t.fontFamily(), text: t.text() }));
}

// Waits until every face the stage's texts need has loaded; true when one
// arrived only now, so that the texts are measured and drawn in it again:
// canvas text never asks for a face by itself, and a script drawn before its
// face came holds boxes.
export function waitForFaces(stage: Konva.Stage): Promise<boolean> {
  return loadFaces(drawnTexts(stage));
}

// Waits until the stage shows what the store holds now: its nodes rendered,
// then the pictures and the faces its texts need. The stage renders its
// captures from its nodes, not from what the screen shows, so no animation
// frame is needed; when nothing changed this is a task or two.
export async function settle(stage: Konva.Stage) {
  const deadline = performance.now() + imageWaitMs;
  for (;;) {
    await nextTask();
    if (imageLoadsPending()) {
      const left = deadline - performance.now();
      if (left <= 0) return;
      await within(imageLoadsOver(), left);
    } else if (!(await waitForFaces(stage))) {
      return;
    }
  }
}

// Browsers drop downloads that follow each other too closely.
const downloadSpacingMs = 200;

// Folder and file names below the chosen folder are made only of a to z,
// 0 to 9 and "-" (language codes keep their upper-case region), so no name
// from a project file can climb out of the folder or name a device.
function safeSegment(text: string, allowed: RegExp): string {
  return text.replace(allowed, '-').replace(/^-+|-+$/g, '');
}

export function variantFolderName(variant: Variant | null, projectHasVariants: boolean): string | null {
  if (!projectHasVariants) return null;
  if (!variant) return 'A';
  return safeSegment(String(variant.name ?? '').toLowerCase(), /[^a-z0-9]+/g) || 'variant';
}

// A project language code as a folder name. Codes that pass the languages
// dialog's rule come out unchanged.
export function localeFolderName(code: string): string {
  return safeSegment(String(code), /[^A-Za-z0-9-]+/g) || 'locale';
}

export interface ExportLayout {
  slideCount: number;
  hasVariants: boolean;
}

// The relative name of one Export All image, "/" between folders. `slice` is
// the slot of a panoramic slide from 0, or null for a slide one slot wide.
export function exportFileName(
  size: Preset,
  slideIndex: number,
  locale: string | null,
  variant: Variant | null,
  slice: number | null,
  layout: ExportLayout,
): string {
  let name = layout.slideCount >= 2 ? `tavro-${size.id}-slide-${slideIndex + 1}` : `tavro-${size.id}`;
  name += slice === null ? '.png' : `-pano-${slice + 1}.png`;
  if (locale !== null) name = `${localeFolderName(locale)}/${name}`;
  const folder = variantFolderName(variant, layout.hasVariants);
  return folder === null ? name : `${folder}/${name}`;
}

// The pixels of each slot, left to right, cut from the wide image as drawn.
export function slicePanorama(canvas: HTMLCanvasElement, count: number): ImageData[] {
  const width = Math.round(canvas.width / count);
  return readPixels(
    canvas,
    Array.from({ length: count }, (_, k) => ({ x: k * width, width })),
  );
}

// The slide as the stage shows it now, without the selection handles: its
// layer drawn straight onto a canvas of its own. The stage's own rendering
// draws each layer onto a canvas and then all of them onto one more: two
// extra passes over tens of megabytes for the same pixels.
function renderSlide(stage: Konva.Stage, region: Region): HTMLCanvasElement {
  const slide = stage.findOne<Konva.Layer>(`.${slideLayerName}`);
  if (!slide) throw new Error('Canvas not ready');
  return drawNode(slide, region);
}

// Sizes whose aspect is within this of the canvas's are scaled to their exact
// pixel size (the store sizes of one device family differ by well under 1%).
const aspectTolerance = 0.02;

// The stage as drawn now, as a canvas of exactly the store size: `size`'s
// export width × pano by its export height, one export width per slot. The
// canvas keeps the layout of `base` (the preset being edited). A size of
// another aspect (a tablet for a phone layout) gets the background stretched
// across the whole image and each slot's content fitted whole and centred
// in that slot's part of the image, as a slide of one slot is fitted: so
// nothing designed is cut off, and each slot's image holds that slot's part
// of the design and nothing of another's. The canvas is the kept image
// canvas (drawingSurfaces.ts), good until the next capture.
export function renderExactSize(stage: Konva.Stage, size: Preset, base: Preset): HTMLCanvasElement {
  const { canvasWidth: W, canvasHeight: H, pano } = useEditorStore.getState();
  const w = size.exportWidth * pano;
  const h = size.exportHeight;
  // Past this the canvas would draw nothing and its encoding fail without a reason.
  if (w * h > maxCanvasPixels) {
    const locale = useSettingsStore.getState().locale;
    throw new Error(
      translate(locale, 'recover.imageTooLarge', {
        width: w,
        height: h,
        limit: maxCanvasPixels.toLocaleString(locale),
      }),
    );
  }
  const region = { x: 0, y: 0, width: W, height: H };

  if (Math.abs(W / H / (w / h) - 1) <= aspectTolerance) {
    const drawn = renderSlide(stage, { ...region, pixelRatio: size.exportWidth / base.previewWidth });
    const ctx = blankImage(w, h);
    ctx.drawImage(drawn, 0, 0, w, h);
    return ctx.canvas;
  }

  // One pass over what the stage shows now: the background alone, stretched
  // (a solid or gradient fill loses nothing by it; each slot's part of it
  // lands in that slot's image), then everything else with the background
  // hidden, each slot's part fitted into its own image.
  const slotWidth = W / pano;
  const fit = Math.min(size.exportWidth / slotWidth, h / H);
  const ctx = blankImage(w, h);
  const backdrop = stage.findOne(`.${backgroundNodeName}`);
  if (backdrop) ctx.drawImage(drawNode(backdrop, { ...region, pixelRatio: fit }), 0, 0, w, h);
  const shown = backdrop?.visible();
  backdrop?.visible(false);
  let content: HTMLCanvasElement;
  try {
    content = renderSlide(stage, { ...region, pixelRatio: fit });
  } finally {
    if (backdrop) backdrop.visible(shown);
  }
  const [dw, dh] = [slotWidth * fit, H * fit];
  for (let k = 0; k < pano; k++)
    ctx.drawImage(content, k * dw, 0, dw, dh, k * size.exportWidth + (size.exportWidth - dw) / 2, (h - dh) / 2, dw, dh);
  return ctx.canvas;
}

// The images of one size as drawn now: the pixels of each slot of a
// panoramic slide.
export async function captureSize(stage: Konva.Stage, size: Preset, base: Preset, slots: number): Promise<ImageData[]> {
  const canvas = renderExactSize(stage, size, base);
  return slots > 1 ? slicePanorama(canvas, slots) : readPixels(canvas);
}

export type SizeCapture = typeof captureSize;

// What becomes of each drawn image: `encode` starts on it at once (several
// run side by side, and the pixels are theirs), `write` takes what it gave,
// one image at a time.
export interface ExportOutput<T> {
  encode(name: string, pixels: ImageData): Promise<T>;
  write(name: string, encoded: T): Promise<void>;
}

export interface ExportPlan {
  stage: Konva.Stage;
  // The preset being edited when the export started.
  base: Preset;
  sizes: Preset[];
  slideCount: number;
  startIndex: number;
  locales: string[];
  variants: Variant[];
  // Write the images in the order they are drawn, not as they are encoded.
  inOrder: boolean;
}

function localizedScreenshot(slide: Slide | undefined, locale: string): string | null {
  const map = slide?.screenshotLocalized;
  return map && Object.hasOwn(map, locale) && typeof map[locale] === 'string' && map[locale] ? map[locale] : null;
}

// The relative names of every image the plan writes, in drawing order (see
// renderAllExports), for the progress shown while it runs and for the
// folders' clearing before it.
export function exportFileNames(plan: Omit<ExportPlan, 'stage'>, slotsOf: (index: number) => number): string[] {
  const layout: ExportLayout = { slideCount: plan.slideCount, hasVariants: plan.variants.length > 0 };
  const names: string[] = [];
  for (let i = 0; i < plan.slideCount; i++) {
    const slots = slotsOf(i);
    for (const variant of [null, ...plan.variants])
      for (const locale of [null, ...plan.locales])
        for (const size of plan.sizes)
          for (let k = 0; k < slots; k++)
            names.push(exportFileName(size, i, locale, variant, slots > 1 ? k : null, layout));
  }
  return names;
}

export interface ExportSummary {
  // Images written without their language's screenshot, which could not be
  // read or decoded.
  lackingScreenshot: number;
}

// Drawing order: slide, variant (the project first), language (the base
// first), size (table order), slot (left to right). With variants, each
// language's screenshot is read and decoded once per slide and kept for the
// variants after the project. A few images are encoded and written while the
// next are drawn; the first failure stops the export. The slide, export
// view, variant, capture flag and preset are put back also when a step
// fails, and as soon as the last image is drawn.
export async function renderAllExports<T>(
  out: ExportOutput<T>,
  plan: ExportPlan,
  capture: SizeCapture = captureSize,
): Promise<ExportSummary> {
  const summary: ExportSummary = { lackingScreenshot: 0 };
  const store = useEditorStore.getState;
  const layout: ExportLayout = { slideCount: plan.slideCount, hasVariants: plan.variants.length > 0 };
  const variantList: Array<Variant | null> = [null, ...plan.variants];
  const localeList: Array<string | null> = [null, ...plan.locales];
  // Each variant shows a slide's languages again; without variants each is
  // shown once, and nothing is kept.
  const keep = layout.hasVariants;
  // One image drawn ahead of the encoders, so that none of them waits for the page.
  const output = new ExportQueue<T>((name, encoded) => out.write(name, encoded), encoderCount() + 1, plan.inOrder);
  store().setSelectedId(null);
  store().setIsCapturing(true);
  try {
    for (let i = 0; i < plan.slideCount; i++) {
      if (keep) holdLoadedImages();
      store().switchSlide(i);
      await settle(plan.stage);
      const slots = store().pano;
      const shots = new Map<string, string | null>();
      const shotOf = async (locale: string) => {
        const read = shots.get(locale);
        if (read !== undefined) return read;
        const ref = localizedScreenshot(store().slides[i], locale);
        const shot = ref === null ? null : await resolveAssetRef(ref);
        if (keep) shots.set(locale, shot);
        return shot;
      };
      for (const variant of variantList) {
        store().setExportVariant(variant);
        for (const locale of localeList) {
          const shot = locale === null ? null : await shotOf(locale);
          store().setExportView(locale, shot);
          await settle(plan.stage);
          if (shot !== null && imageLoadFailed(shot)) summary.lackingScreenshot += plan.sizes.length * slots;
          for (const size of plan.sizes) {
            const images = await capture(plan.stage, size, plan.base, slots);
            for (let k = 0; k < images.length; k++) {
              const name = exportFileName(size, i, locale, variant, slots > 1 ? k : null, layout);
              await output.add(name, () => out.encode(name, images[k]));
            }
            // The pixels of the images on their way to the shell move on
            // only between two tasks of the page, so a drawing is a task of
            // its own.
            await nextTask();
          }
        }
      }
      store().setExportVariant(null);
      store().setExportView(null, null);
      releaseLoadedImages();
    }
  } catch (error) {
    await output.abandon();
    throw error;
  } finally {
    releaseSurfaces();
    releaseLoadedImages();
    store().setExportVariant(null);
    store().setExportView(null, null);
    store().setIsCapturing(false);
    if (store().preset !== plan.base) store().setPreset(plan.base);
    store().switchSlide(plan.startIndex);
    await nextFrame();
  }
  await output.finish();
  return summary;
}

// The file names of each folder ("" for the chosen one itself).
function namesByFolder(names: string[]): Map<string, Set<string>> {
  const folders = new Map<string, Set<string>>();
  for (const name of names) {
    const slash = name.lastIndexOf('/');
    const folder = slash < 0 ? '' : name.slice(0, slash);
    const files = folders.get(folder) ?? new Set<string>();
    files.add(name.slice(slash + 1));
    folders.set(folder, files);
  }
  return folders;
}

// The desktop's output below the folder the user picks, with every variant
// and language folder made before the first image is rendered, and cleared
// of the temporary files that writes of these names left there when the
// program was killed during an earlier export: the shell encodes and writes
// each file. Null when the user cancels.
async function folderOutput(
  plan: ExportPlan,
  names: string[],
): Promise<(ExportOutput<void> & { folder: string }) | null> {
  const { open } = await import('../../base/api/dialog');
  const root = await open({ title: 'Choose folder to save all sizes', directory: true });
  if (typeof root !== 'string' || !root) return null;
  const [{ mkdir, removeLeftOverWrites, writePng }, { join }] = await Promise.all([
    import('../../base/api/fs'),
    import('../../base/api/path'),
  ]);
  const hasVariants = plan.variants.length > 0;
  for (const variant of [null, ...plan.variants]) {
    const folder = variantFolderName(variant, hasVariants);
    if (folder !== null) await mkdir(await join(root, folder), { recursive: true });
    for (const locale of plan.locales) {
      const inner = localeFolderName(locale);
      await mkdir(await (folder === null ? join(root, inner) : join(root, folder, inner)), { recursive: true });
    }
    if (!hasVariants) break;
  }
  for (const [folder, files] of namesByFolder(names))
    await removeLeftOverWrites(folder ? await join(root, folder) : root, [...files]);
  return {
    folder: root,
    encode: async (name, pixels) => writePng(await join(root, name), pixels),
    write: async () => undefined,
  };
}

const pngBlob = (png: Uint8Array) => new Blob([png as Uint8Array<ArrayBuffer>], { type: 'image/png' });

const browserOutput: ExportOutput<Uint8Array> = {
  encode: (_name, pixels) => encodePng(pixels),
  write: async (name, png) => {
    downloadBlob(pngBlob(png), name.replaceAll('/', '-'));
    await sleep(downloadSpacingMs);
  },
};

// Counts each image as it is written.
function counted<T>(out: ExportOutput<T>, onWritten: () => void): ExportOutput<T> {
  return {
    encode: (name, pixels) => out.encode(name, pixels),
    write: async (name, encoded) => {
      await out.write(name, encoded);
      onWritten();
    },
  };
}

export async function exportAll(): Promise<void> {
  if (anyExportBusy()) return;
  const base = useEditorStore.getState().preset;
  useExportStatus.setState({ exportAllBusy: true, progress: null, error: null, lackingScreenshot: 0 });
  try {
    const stage = getActiveStage();
    if (!stage) return;
    await document.fonts.ready;
    const s = useEditorStore.getState();
    const plan: ExportPlan = {
      stage,
      base,
      sizes: presets.filter((p) => p.platform === base.platform),
      slideCount: Math.max(1, s.slides.length),
      startIndex: s.currentSlideIndex,
      locales: s.projectLocales,
      variants: s.variants,
      // Downloads keep the drawing order in the browser's list; they are
      // spaced out anyway.
      inOrder: !isDesktop,
    };
    const names = exportFileNames(plan, (i) => (i === s.currentSlideIndex ? s.pano : (s.slides[i]?.pano ?? 1)));
    const folder = isDesktop ? await folderOutput(plan, names) : null;
    const out: ExportOutput<unknown> | null = isDesktop ? folder : browserOutput;
    if (!out) return;
    const total = names.length;
    let done = 0;
    useExportStatus.setState({ progress: { done, total } });
    // Should the page's process end meanwhile, the page loaded again says
    // how far the folder got.
    const running = folder ? exportAllRunning(folder.folder, total) : null;
    const progress = () => {
      useExportStatus.setState({ progress: { done: ++done, total } });
      running?.wrote(done);
    };
    try {
      const summary = await renderAllExports(counted(out, progress), plan);
      useExportStatus.setState({ lackingScreenshot: summary.lackingScreenshot });
    } finally {
      running?.ended();
    }
  } catch (error) {
    useExportStatus.setState({ error: errorText(error) });
  } finally {
    useExportStatus.setState({ exportAllBusy: false, progress: null });
  }
}

// The file step of the single export: the shell encodes and writes it where
// the user chooses; the browser downloads it.
export async function savePngFile(preset: Preset, pixels: ImageData): Promise<void> {
  const name = `tavro-${preset.id}.png`;
  if (!isDesktop) {
    downloadBlob(pngBlob(await encodePng(pixels)), name);
    return;
  }
  const { save } = await import('../../base/api/dialog');
  const path = await save({
    title: 'Save screenshot',
    filters: [{ name: 'PNG Image', extensions: ['png'] }],
    defaultPath: name,
  });
  if (typeof path !== 'string' || !path) return;
  const { writePng } = await import('../../base/api/fs');
  await writePng(path, pixels);
}

// The canvas in its current state as one PNG at the preset's store size (a
// panoramic slide as one wide image).
export async function exportCurrentSize(): Promise<void> {
  if (anyExportBusy()) return;
  const stage = getActiveStage();
  if (!stage) return;
  useExportStatus.setState({ exportBusy: true, error: null });
  const store = useEditorStore.getState;
  try {
    store().setSelectedId(null);
    store().setIsCapturing(true);
    const preset = store().preset;
    let pixels: ImageData;
    try {
      await settle(stage);
      try {
        [pixels] = readPixels(renderExactSize(stage, preset, preset));
      } finally {
        releaseSurfaces();
      }
    } finally {
      store().setIsCapturing(false);
    }
    await savePngFile(preset, pixels);
  } catch (error) {
    useExportStatus.setState({ error: errorText(error) });
  } finally {
    useExportStatus.setState({ exportBusy: false });
  }
}
