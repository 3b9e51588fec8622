// The user's own templates: saving the current slide as one, and the store of
// template files the desktop shell keeps in the application data folder.

import type Konva from 'konva';
import { getActiveStage } from '../editor/stageHolder';
import { useEditorStore } from '../editor/store';
import { invokeCommand, isDesktop } from '../base/native';
import {
  parseTemplate,
  templateExtension,
  type TemplateElement,
  type TemplateFile,
  type TemplateParseResult,
} from './templateFile';
import { downloadBlob } from '../base/browserFiles';

export interface UserTemplateEntry {
  id: string;
  json: string;
}

export interface UserTemplate {
  id: string;
  template: TemplateFile;
}

const templateFilter = { name: 'Tavro Template', extensions: [templateExtension] };

// A picture of the stage 480 pixels wide, without the selection handles (the
// store is not touched to hide them); nothing when the stage cannot render.
function stagePreview(stage: Konva.Stage | null): string | undefined {
  if (!stage) return undefined;
  const handles = stage.find('Transformer').filter((t) => t.visible());
  try {
    handles.forEach((t) => t.visible(false));
    return stage.toDataURL({ pixelRatio: 480 / stage.width() });
  } catch {
    return undefined;
  } finally {
    handles.forEach((t) => t.visible(true));
  }
}

// The live slide as a template. Stickers (SVG data URLs) stay; photos and the
// screenshot become placeholder boxes.
export function buildTemplateFromSlide(name: string): TemplateFile {
  const s = useEditorStore.getState();
  const elements: TemplateElement[] = s.elements.map((e) => {
    if (e.type === 'image' && !e.src.startsWith('data:image/svg')) {
      return { type: 'placeholder', slot: 'image', x: e.x, y: e.y, width: e.width, height: e.height };
    }
    const { id: _id, ...rest } = e;
    return rest as TemplateElement;
  });
  if (s.screenshot) {
    const { x, y, width, height } = s.screenshot;
    elements.push({ type: 'placeholder', slot: 'screenshot', x, y, width, height });
  }
  const preview = stagePreview(getActiveStage());
  return {
    schema: 1,
    meta: { name, ...(preview !== undefined && { preview }), createdAt: new Date().toISOString(), appVersion: '0.1' },
    slide: { background: s.background, elements, preset: s.preset?.id ?? 'iphone-6-9' },
  };
}

export function templateFileName(name: string): string {
  return `${name.toLowerCase().replace(/[^a-z0-9]+/g, '-')}.${templateExtension}`;
}

// The chosen file's name without its extension; the slide's name when that
// leaves nothing, so the saved template can still be listed.
export function nameFromPath(path: string, fallback: string): string {
  const last = path.split(/[/\\]/).pop() ?? '';
  const stem = last.replace(/\.tavrotemplate$/i, '');
  return stem.trim() === '' ? fallback : stem;
}

export async function saveUserTemplate(json: string): Promise<string | null> {
  if (!isDesktop) return null;
  return invokeCommand<string>('save_user_template', { json });
}

function download(text: string, fileName: string): void {
  downloadBlob(new Blob([text], { type: 'application/json' }), fileName);
}

// The slides strip's action. It reports nothing: a cancelled or failing step
// ends it quietly, and a file already written stays.
export async function saveSlideAsTemplate(): Promise<void> {
  const s = useEditorStore.getState();
  const name = s.slides[s.currentSlideIndex]?.label ?? 'My template';
  const template = buildTemplateFromSlide(name);
  if (!isDesktop) {
    download(JSON.stringify(template, null, 2), `template.${templateExtension}`);
    return;
  }
  try {
    const { save } = await import('../base/api/dialog');
    const path = await save({ title: 'Save template', filters: [templateFilter], defaultPath: templateFileName(name) });
    if (!path) return;
    const named: TemplateFile = { ...template, meta: { ...template.meta, name: nameFromPath(path, name) } };
    const { writeTextFile } = await import('../base/api/fs');
    await writeTextFile(path, JSON.stringify(named, null, 2));
    await saveUserTemplate(JSON.stringify(named));
  } catch {
    // Nothing to show: the action has no message line.
  }
}

// Newest first; files that no longer parse are left out.
export async function loadUserTemplates(): Promise<UserTemplate[]> {
  if (!isDesktop) return [];
  const entries = await invokeCommand<UserTemplateEntry[]>('list_user_templates');
  const list: UserTemplate[] = [];
  for (const entry of entries) {
    const parsed = parseTemplate(entry.json);
    if (parsed.ok) list.push({ id: entry.id, template: parsed.template });
  }
  // Equal times keep a fixed order whatever order the folder lists them in.
  return list.sort((a, b) => {
    const ta = a.template.meta.createdAt;
    const tb = b.template.meta.createdAt;
    if (ta !== tb) return ta > tb ? -1 : 1;
    return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
  });
}

// Nothing when the user cancelled; a failing file read or store call rejects.
export async function importTemplateFile(): Promise<TemplateParseResult | undefined> {
  if (!isDesktop) return { ok: false, error: 'desktop only' };
  const { open } = await import('../base/api/dialog');
  const chosen = await open({ title: 'Import template', filters: [templateFilter], multiple: false });
  if (typeof chosen !== 'string') return undefined;
  const { readTextFile } = await import('../base/api/fs');
  const result = parseTemplate(await readTextFile(chosen));
  if (result.ok) await saveUserTemplate(JSON.stringify(result.template));
  return result;
}

export async function deleteUserTemplate(id: string): Promise<void> {
  if (!isDesktop) return;
  await invokeCommand<null>('delete_user_template', { id });
}
