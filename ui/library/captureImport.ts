// A folder of captures turned into slides: optional language folders (en-US/)
// holding files named "<device>-<order><screen>.png". Every screen becomes one
// slide with a frame chosen from the device name; the base language's capture
// of that frame's device is its screenshot and every language's its localized
// screenshot.

import { deviceFramesById } from '../editor/deviceFrames';
import { newId, type Background, type Element, type Screenshot, type Slide } from '../editor/model';
import { useEditorStore } from '../editor/store';
import { invokeCommand, isDesktop } from '../base/native';
import { resolveAssetRef } from '../base/assetRefs';

export interface CaptureFileInfo {
  rel: string;
  locale: string | null;
  device: string | null;
  // Infinity when the name holds no order number.
  order: number;
  screen: string;
}

export interface CaptureGroup {
  key: string;
  order: number;
  screen: string;
  device: string | null;
  // A device frame id, or null for none; the user can change it.
  frame: string | null;
  // Language code, or "" for files outside any language folder, to the path
  // the group's frame gives that language; see capturesForFrame.
  perLocale: Record<string, string>;
  // Language code to every path of the group in it, in the sorted order.
  files: Record<string, string[]>;
}

export interface ImportedCapture {
  rel: string;
  reference: string;
}

function gradient(color: string, gradientFrom: string, gradientTo: string): Background {
  return Object.freeze({ type: 'gradient', color, gradientFrom, gradientTo, gradientAngle: 135 });
}

export const importBackground: Readonly<Background> = gradient('#1a1a2e', '#1a1a2e', '#16213e');
export const lightCaptureBackground: Readonly<Background> = gradient('#eef0f4', '#ffffff', '#e2e4ec');
export const darkCaptureBackground: Readonly<Background> = gradient('#15151f', '#1e1e32', '#0e0e18');

// Tested case-insensitively on the trimmed device name; the first match wins.
export const deviceNamePatterns: ReadonlyArray<readonly [RegExp, string]> = Object.freeze([
  [/^iphone.*pro max/i, 'iphone-17-pro-max'],
  [/^iphone.*plus/i, 'iphone-17-pro-max'],
  [/^iphone.*pro/i, 'iphone-17-pro'],
  [/^iphone.*air/i, 'iphone-17-air'],
  [/^iphone/i, 'iphone-17'],
  [/^ipad/i, 'ipad-pro'],
  [/galaxy.*ultra/i, 'galaxy-s25-ultra'],
  [/galaxy/i, 'galaxy-s25'],
  [/pixel.*pro/i, 'pixel-9-pro'],
  [/pixel/i, 'pixel-9'],
  [/^(nexus|android|phone)/i, 'pixel-9'],
  [/macbook pro/i, 'macbook-pro-16'],
  [/macbook/i, 'macbook-air-15'],
  [/^(mac|desktop|browser)/i, 'browser-desktop'],
] as const);

const localeFolder = /^[a-z]{2}(-[A-Za-z]{2,4})?$/;
const imageExtension = /\.(png|jpg|jpeg)$/i;
const deviceOrderScreen = /^(.*)-(\d+)(.*)$/;

export function parseCapturePath(path: string): CaptureFileInfo {
  const parts = path.split('/').filter((p) => p !== '');
  const name = parts.length > 0 ? parts[parts.length - 1] : path;
  const locale = parts.length >= 2 && localeFolder.test(parts[0]) ? parts[0] : null;
  const base = name.replace(imageExtension, '');
  const m = deviceOrderScreen.exec(base);
  if (!m) return { rel: path, locale, device: null, order: Infinity, screen: base };
  const device = m[1].trim();
  const rest = m[3].trim();
  return {
    rel: path,
    locale,
    device: device === '' ? null : device,
    order: parseInt(m[2], 10),
    screen: rest === '' ? m[2] : rest,
  };
}

export function frameForDeviceName(name: string | null | undefined): string | null {
  if (!name) return null;
  const trimmed = name.trim();
  for (const [pattern, frame] of deviceNamePatterns) if (pattern.test(trimmed)) return frame;
  return null;
}

// Map order is the order of first votes, so a strict comparison leaves a tie
// with the name voted for first.
function mostVoted(captures: readonly CaptureFileInfo[]): string | null {
  const votes = new Map<string, number>();
  for (const c of captures) if (c.device !== null) votes.set(c.device, (votes.get(c.device) ?? 0) + 1);
  let device: string | null = null;
  let best = 0;
  for (const [name, count] of votes) {
    if (count > best) {
      device = name;
      best = count;
    }
  }
  return device;
}

// What `frame` gives each language of the group. A snapshot run over several
// devices writes one file per device into each language folder, so a language
// takes a capture of a device the frame is for (of those devices, the one with
// the most files), else a file naming no device, which may be of any. A
// language holding only other devices' captures gets none: the slide's own
// screenshot shows there rather than a capture squeezed into the wrong frame.
// When no file is of the frame's device (no frame, or a frame chosen for none
// of them), nothing fits better than the group's most voted device, and each
// language keeps its capture of that device, else its first.
export function capturesForFrame(group: Pick<CaptureGroup, 'files'>, frame: string | null): Record<string, string> {
  const files = Object.entries(group.files).map(([lang, rels]) => [lang, rels.map(parseCapturePath)] as const);
  const all = files.flatMap(([, list]) => list);
  const fitting = mostVoted(all.filter((c) => frame !== null && frameForDeviceName(c.device) === frame));
  const preferred = fitting ?? mostVoted(all);
  const chosen: Record<string, string> = {};
  for (const [lang, list] of files) {
    const capture =
      list.find((c) => c.device === preferred) ??
      (fitting === null
        ? list[0]
        : (list.find((c) => frameForDeviceName(c.device) === frame) ?? list.find((c) => c.device === null)));
    if (capture) chosen[lang] = capture.rel;
  }
  return chosen;
}

// The group with the frame the user chose and the captures that frame gives.
export function withFrame(group: CaptureGroup, frame: string | null): CaptureGroup {
  return { ...group, frame, perLocale: capturesForFrame(group, frame) };
}

// The paths in their sorted order, grouped by order number and screen name;
// the device with the most files decides the frame.
export function groupCaptures(paths: readonly string[]): CaptureGroup[] {
  const groups = new Map<string, Omit<CaptureGroup, 'device' | 'frame' | 'perLocale'> & { infos: CaptureFileInfo[] }>();
  for (const rel of paths) {
    const info = parseCapturePath(rel);
    const key = `${info.order}::${info.screen.toLowerCase()}`;
    let group = groups.get(key);
    if (!group) {
      group = { key, order: info.order, screen: info.screen, files: {}, infos: [] };
      groups.set(key, group);
    }
    const lang = info.locale ?? '';
    (group.files[lang] ??= []).push(rel);
    group.infos.push(info);
  }
  const finished = [...groups.values()].map(({ infos, key, order, screen, files }): CaptureGroup => {
    const device = mostVoted(infos);
    const frame = frameForDeviceName(device);
    return { key, order, screen, device, frame, perLocale: capturesForFrame({ files }, frame), files };
  });
  return finished.sort((a, b) => {
    if (a.order !== b.order) return a.order < b.order ? -1 : 1;
    return a.screen.localeCompare(b.screen);
  });
}

function localeRank(key: string): number {
  if (key === '') return 2;
  return key.startsWith('en') ? 0 : 1;
}

// Every language key once, whether or not the frames give it a capture:
// English first, then the other named languages, then files outside any
// language folder. The first is the default base.
export function sortCaptureLocales(groups: readonly CaptureGroup[]): string[] {
  const keys = new Set<string>();
  for (const g of groups) for (const k of Object.keys(g.files)) keys.add(k);
  return [...keys].sort((a, b) => localeRank(a) - localeRank(b) || a.localeCompare(b));
}

export function namedLocales(perLocale: Record<string, string>): string[] {
  return Object.keys(perLocale).filter((k) => k !== '');
}

export function layoutCapture(
  frame: string | null,
  url: string,
  W: number,
  H: number,
): { elements: Element[]; screenshot: Screenshot } {
  const device = frame === null ? undefined : deviceFramesById.get(frame);
  if (!device) return { elements: [], screenshot: { url, x: 0, y: 0, width: W, height: H } };
  const R = Math.round;
  const w = Math.min(R(0.8 * W), W - 24);
  const h = R((w * device.naturalHeight) / device.naturalWidth);
  const x = R((W - w) / 2);
  const y = R(0.35 * H);
  const s = w / device.naturalWidth;
  return {
    elements: [{ id: newId(), type: 'frame', device: device.id, x, y, width: w, height: h }],
    screenshot: {
      url,
      x: x + R(device.screenX * s),
      y: y + R(device.screenY * s),
      width: R(device.screenWidth * s),
      height: R(device.screenHeight * s),
    },
  };
}

export async function scanCaptureDir(dir: string): Promise<string[]> {
  if (!isDesktop) return [];
  return invokeCommand<string[]>('scan_capture_dir', { dir });
}

// Copies the captures each group's frame gives into the asset store and
// appends one slide per group; answers the number of slides made. The choice is
// made here from the frame, whether the votes or the user set it.
export async function importCaptureGroups(
  folder: string,
  groups: readonly CaptureGroup[],
  baseLocale: string,
): Promise<number> {
  const { canvasWidth: W, canvasHeight: H } = useEditorStore.getState();
  const chosen = groups.map((g) => capturesForFrame(g, g.frame));
  const rels = chosen.flatMap((perLocale) => Object.values(perLocale));
  const imported = await invokeCommand<ImportedCapture[]>('import_capture_files', { dir: folder, rels });
  const references = new Map(imported.map((c) => [c.rel, c.reference]));

  const slides: Slide[] = [];
  for (const [i, group] of groups.entries()) {
    const perLocale = chosen[i];
    const own = Object.hasOwn(perLocale, baseLocale) ? perLocale[baseLocale] : Object.values(perLocale)[0];
    const reference = own === undefined ? undefined : references.get(own);
    if (reference === undefined) continue;
    const url = await resolveAssetRef(reference);
    const { elements, screenshot } = layoutCapture(group.frame, url, W, H);
    const localized: Record<string, string> = {};
    for (const lang of namedLocales(perLocale)) {
      const ref = references.get(perLocale[lang]);
      if (ref !== undefined) localized[lang] = ref;
    }
    const slide: Slide = {
      id: newId(),
      label: group.screen === '' ? `Screen ${group.order}` : group.screen,
      elements,
      screenshot,
      background: { ...importBackground },
    };
    if (Object.keys(localized).length > 0) slide.screenshotLocalized = localized;
    slides.push(slide);
  }
  useEditorStore.getState().appendSlides(slides);
  return slides.length;
}
