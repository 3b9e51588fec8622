import { answer, callsOf, resetBridge } from './testing/desktopBridge';
import type Konva from 'konva';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Element } from '../editor/model';
import { setActiveStage } from '../editor/stageHolder';
import { useEditorStore } from '../editor/store';
import {
  buildTemplateFromSlide,
  importTemplateFile,
  loadUserTemplates,
  nameFromPath,
  saveSlideAsTemplate,
  templateFileName,
} from './userTemplates';

const S = () => useEditorStore.getState();
const sticker = 'data:image/svg+xml;charset=utf-8,%3Csvg%2F%3E';
const photo = 'data:image/jpeg;base64,/9j/';

const slide: Element[] = [
  {
    id: 't',
    type: 'text',
    x: 32,
    y: 64,
    text: 'Hi',
    fontSize: 28,
    fontFamily: 'Inter',
    fill: '#fff',
    fontStyle: 'bold',
    localized: { de: 'Hallo' },
  },
  { id: 'f', type: 'frame', device: 'iphone-17-pro', x: 36, y: 280, width: 296, height: 622, rotY: 12 },
  { id: 'p', type: 'image', src: photo, x: 10, y: 20, width: 30, height: 40, opacity: 0.5 },
  { id: 's', type: 'image', src: sticker, x: 1, y: 2, width: 64, height: 64 },
];

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  resetBridge();
});
afterEach(() => setActiveStage(null));

function compose() {
  for (const e of slide) S().addElement(e);
  S().setScreenshot({ url: photo, x: 5, y: 6, width: 300, height: 600, rotation: 3 });
}

describe('buildTemplateFromSlide', () => {
  it('keeps the design, turns photos and the screenshot into slots and leaves ids out', () => {
    compose();
    const t = buildTemplateFromSlide('Hero');
    expect(t.schema).toBe(1);
    expect(Object.keys(t.meta)).toEqual(['name', 'createdAt', 'appVersion']);
    expect(t.meta.name).toBe('Hero');
    expect(t.meta.appVersion).toBe('0.1');
    expect(t.meta.createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(t.slide.preset).toBe('iphone-69');
    expect(t.slide.background).toEqual(S().background);
    expect(t.slide.elements).toEqual([
      {
        type: 'text',
        x: 32,
        y: 64,
        text: 'Hi',
        fontSize: 28,
        fontFamily: 'Inter',
        fill: '#fff',
        fontStyle: 'bold',
        localized: { de: 'Hallo' },
      },
      { type: 'frame', device: 'iphone-17-pro', x: 36, y: 280, width: 296, height: 622, rotY: 12 },
      { type: 'placeholder', slot: 'image', x: 10, y: 20, width: 30, height: 40 },
      { type: 'image', src: sticker, x: 1, y: 2, width: 64, height: 64 },
      { type: 'placeholder', slot: 'screenshot', x: 5, y: 6, width: 300, height: 600 },
    ]);
    // Nothing in the store changed.
    expect(S().elements).toEqual(slide);
  });

  it('adds a picture of the stage 480 pixels wide, without the selection handles', () => {
    const handle = {
      shown: true,
      visible(v?: boolean) {
        if (v === undefined) return this.shown;
        this.shown = v;
        return this;
      },
    };
    const seen: unknown[] = [];
    const stage = {
      width: () => 368,
      find: () => [handle],
      toDataURL: (o: unknown) => {
        seen.push(o, handle.shown);
        return 'data:image/png;base64,UFJFVklFVw==';
      },
    };
    setActiveStage(stage as unknown as Konva.Stage);
    const t = buildTemplateFromSlide('A');
    expect(Object.keys(t.meta)).toEqual(['name', 'preview', 'createdAt', 'appVersion']);
    expect(t.meta.preview).toBe('data:image/png;base64,UFJFVklFVw==');
    expect(seen).toEqual([{ pixelRatio: 480 / 368 }, false]);
    expect(handle.shown).toBe(true);
  });

  it('leaves the preview out when the stage cannot render', () => {
    const stage = {
      width: () => 368,
      find: () => [],
      toDataURL: () => {
        throw new Error('tainted');
      },
    };
    setActiveStage(stage as unknown as Konva.Stage);
    expect(buildTemplateFromSlide('A').meta).not.toHaveProperty('preview');
  });
});

describe('file names', () => {
  it.each([
    ['Slide 1', 'slide-1.tavrotemplate'],
    ['Résumé & Co!', 'r-sum-co-.tavrotemplate'],
    ['ok', 'ok.tavrotemplate'],
  ])('saves %s as %s by default', (name, file) => {
    expect(templateFileName(name)).toBe(file);
  });

  it.each([
    ['/home/me/My Design.TAVROTEMPLATE', 'My Design'],
    ['C:\\Users\\me\\hero.tavrotemplate', 'hero'],
    ['/home/me/notes.json', 'notes.json'],
    ['/home/me/a.tavrotemplate.bak', 'a.tavrotemplate.bak'],
    ['/home/me/.tavrotemplate', 'Slide 1'],
  ])('names the template after %s: %s', (path, name) => {
    expect(nameFromPath(path, 'Slide 1')).toBe(name);
  });
});

describe('saveSlideAsTemplate', () => {
  const filters = [{ name: 'Tavro Template', extensions: ['tavrotemplate'] }];

  it('writes the chosen file and stores the same template as a user template', async () => {
    compose();
    answer('plugin:dialog|save', () => '/home/me/Hero Shot.tavrotemplate');
    answer('plugin:fs|write_text_file', () => null);
    answer('save_user_template', () => '00000000000000aa');
    await saveSlideAsTemplate();
    expect(callsOf('plugin:dialog|save')).toEqual([
      { title: 'Save template', filters, defaultPath: 'slide-1.tavrotemplate' },
    ]);
    const [written] = callsOf('plugin:fs|write_text_file');
    expect(written!.path).toBe('/home/me/Hero Shot.tavrotemplate');
    const text = written!.data as string;
    expect(text).toBe(JSON.stringify(JSON.parse(text), null, 2));
    expect(JSON.parse(text).meta.name).toBe('Hero Shot');
    expect(callsOf('save_user_template')).toEqual([{ json: JSON.stringify(JSON.parse(text)) }]);
  });

  it('stops quietly when the dialog is cancelled or the file cannot be written', async () => {
    answer('plugin:dialog|save', () => null);
    await saveSlideAsTemplate();
    expect(callsOf('plugin:fs|write_text_file')).toEqual([]);
    answer('plugin:dialog|save', () => '/etc/x.tavrotemplate');
    answer('plugin:fs|write_text_file', () => {
      throw 'forbidden path: /etc/x.tavrotemplate (Tavro reads and writes files only inside the home folder /home/u)';
    });
    await expect(saveSlideAsTemplate()).resolves.toBeUndefined();
    expect(callsOf('save_user_template')).toEqual([]);
  });
});

const stored = (name: string, createdAt?: string) =>
  JSON.stringify({ schema: 1, meta: { name, ...(createdAt && { createdAt }) }, slide: { elements: [] } });

describe('loadUserTemplates', () => {
  it('lists the templates that parse, newest first', async () => {
    answer('list_user_templates', () => [
      { id: 'b1', json: stored('Older', '2026-03-01T10:00:00.000Z') },
      { id: 'c2', json: '{"schema":2}' },
      { id: 'notes', json: 'not json' },
      { id: 'a3', json: stored('Newer', '2026-03-02T10:00:00.000Z') },
      { id: 'a0', json: stored('Same time', '2026-03-01T10:00:00.000Z') },
    ]);
    const list = await loadUserTemplates();
    expect(list.map((u) => [u.id, u.template.meta.name])).toEqual([
      ['a3', 'Newer'],
      ['a0', 'Same time'],
      ['b1', 'Older'],
    ]);
  });
});

describe('importTemplateFile', () => {
  const filters = [{ name: 'Tavro Template', extensions: ['tavrotemplate'] }];

  it('stores the normalised template of the chosen file', async () => {
    answer('plugin:dialog|open', () => '/home/me/t.tavrotemplate');
    answer('plugin:fs|read_text_file', () =>
      JSON.stringify({
        schema: 1,
        meta: { name: 'Imported', createdAt: '2026-01-01T00:00:00.000Z' },
        slide: { elements: [{ type: 'emoji', fontSize: 1 }, { type: 'video' }] },
      }),
    );
    answer('save_user_template', () => '00000000000000bb');
    const result = await importTemplateFile();
    expect(callsOf('plugin:dialog|open')).toEqual([{ title: 'Import template', filters, multiple: false }]);
    expect(callsOf('plugin:fs|read_text_file')).toEqual([{ path: '/home/me/t.tavrotemplate' }]);
    expect(result).toMatchObject({ ok: true });
    const json = callsOf('save_user_template')[0]!.json as string;
    expect(json).toBe(JSON.stringify(result!.ok && result!.template));
    expect(JSON.parse(json).slide.elements).toEqual([
      { type: 'emoji', x: 0, y: 0, rotation: 0, emoji: '✨', fontSize: 4 },
    ]);
  });

  it('answers nothing when cancelled and stores nothing that does not parse', async () => {
    answer('plugin:dialog|open', () => null);
    expect(await importTemplateFile()).toBeUndefined();
    answer('plugin:dialog|open', () => '/home/me/bad.tavrotemplate');
    answer('plugin:fs|read_text_file', () => stored(' '));
    expect(await importTemplateFile()).toEqual({ ok: false, error: 'missing name' });
    expect(callsOf('save_user_template')).toEqual([]);
  });

  it('rejects when the file cannot be read', async () => {
    answer('plugin:dialog|open', () => '/home/me/gone.tavrotemplate');
    answer('plugin:fs|read_text_file', () => {
      throw 'No such file or directory';
    });
    await expect(importTemplateFile()).rejects.toBe('No such file or directory');
  });
});
