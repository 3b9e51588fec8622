// A folder of captures turned into slides: optional language folders (en-US/)
// holding files named "<device>-<order><screen>.png". Every screen becomes one
// slide with a frame chosen from the device name; the base language's capture
// is its screenshot and every language's capture its localized screenshot.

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
  // Language code, or "" for files outside any language folder, to path.
  perLocale: Record<string, string>;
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

// The paths in their sorted order, grouped by order number and screen name.
// A language keeps the capture of the device the group's frame is for: a
// snapshot run over several devices writes one file per device into each
// language folder, and the first of them may be another device's.
export function groupCaptures(paths: readonly string[]): CaptureGroup[] {
  const groups = new Map<
    string,
    Omit<CaptureGroup, 'perLocale'> & { candidates: Map<string, CaptureFileInfo[]>; deviceVotes: Map<string, number> }
  >();
  for (const rel of paths) {
    const info = parseCapturePath(rel);
    const key = `${info.order}::${info.screen.toLowerCase()}`;
    let group = groups.get(key);
    if (!group) {
      group = {
        key,
        order: info.order,
        screen: info.screen,
        device: null,
        frame: null,
        candidates: new Map(),
        deviceVotes: new Map(),
      };
      groups.set(key, group);
    }
    const lang = info.locale ?? '';
    const candidates = group.candidates.get(lang) ?? [];
    candidates.push(info);
    group.candidates.set(lang, candidates);
    if (info.device !== null) group.deviceVotes.set(info.device, (group.deviceVotes.get(info.device) ?? 0) + 1);
  }
  const finished = [...groups.values()].map(({ deviceVotes, candidates, ...group }): CaptureGroup => {
    // Map order is the order of first votes, so a strict comparison leaves a
    // tie with the name voted for first.
    let device: string | null = null;
    let best = 0;
    for (const [name, votes] of deviceVotes) {
      if (votes > best) {
        device = name;
        best = votes;
      }
    }
    const perLocale: Record<string, string> = {};
    for (const [lang, list] of candidates) perLocale[lang] = (list.find((c) => c.device === device) ?? list[0]).rel;
    return { ...group, device, frame: frameForDeviceName(device), perLocale };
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

// Every language key once: English first, then the other named languages,
// then files outside any language folder. The first is the default base.
export function sortCaptureLocales(groups: readonly CaptureGroup[]): string[] {
  const keys = new Set<string>();
  for (const g of groups) for (const k of Object.keys(g.perLocale)) keys.add(k);
  return [...keys].sort((a, b) => localeRank(a) - localeRank(b) || a.localeCompare(b));
}

export function namedLocales(group: CaptureGroup): string[] {
  return Object.keys(group.perLocale).filter((k) => k !== '');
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

// Copies every capture of the groups into the asset store and appends one
// slide per group; answers the number of slides made.
export async function importCaptureGroups(
  folder: string,
  groups: readonly CaptureGroup[],
  baseLocale: string,
): Promise<number> {
  const { canvasWidth: W, canvasHeight: H } = useEditorStore.getState();
  const rels = groups.flatMap((g) => Object.values(g.perLocale));
  const imported = await invokeCommand<ImportedCapture[]>('import_capture_files', { dir: folder, rels });
  const references = new Map(imported.map((c) => [c.rel, c.reference]));

  const slides: Slide[] = [];
  for (const group of groups) {
    const chosen = Object.hasOwn(group.perLocale, baseLocale)
      ? group.perLocale[baseLocale]
      : Object.values(group.perLocale)[0];
    const reference = chosen === undefined ? undefined : references.get(chosen);
    if (reference === undefined) continue;
    const url = await resolveAssetRef(reference);
    const { elements, screenshot } = layoutCapture(group.frame, url, W, H);
    const localized: Record<string, string> = {};
    for (const lang of namedLocales(group)) {
      const ref = references.get(group.perLocale[lang]);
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
