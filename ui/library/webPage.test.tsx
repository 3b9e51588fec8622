// The library as a plain web page: no bridge object, so nothing native is
// offered or called.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useEditorStore } from '../editor/store';
import { isDesktop } from '../base/native';
import { cleanup, press, render } from '../base/testing/render';
import { scanCaptureDir } from './captureImport';
import { LibrarySidebar } from './LibrarySidebar';
import { resolveAssetRef } from '../base/assetRefs';
import { TemplatesDialog } from './TemplatesDialog';
import {
  deleteUserTemplate,
  importTemplateFile,
  loadUserTemplates,
  saveSlideAsTemplate,
  saveUserTemplate,
} from './userTemplates';

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('without the desktop shell', () => {
  it('is a plain page', () => {
    expect(isDesktop).toBe(false);
  });

  it('offers only the image upload as a source', () => {
    const { container } = render(<LibrarySidebar />);
    const source = container.querySelector('.lib-section')!;
    expect([...source.querySelectorAll('button, label')].map((el) => [el.className, el.textContent])).toEqual([
      ['upload-btn', 'Upload image'],
    ]);
    expect(container.querySelectorAll('.asset-row[data-frame]')).toHaveLength(5);
  });

  it('answers the fallbacks of every native step', async () => {
    expect(await scanCaptureDir('/x')).toEqual([]);
    expect(await saveUserTemplate('{}')).toBeNull();
    expect(await loadUserTemplates()).toEqual([]);
    expect(await importTemplateFile()).toEqual({ ok: false, error: 'desktop only' });
    await expect(deleteUserTemplate('ab')).resolves.toBeUndefined();
    expect(await resolveAssetRef('asset://0123456789abcdef.png')).toBe('asset://0123456789abcdef.png');
  });

  it('offers a slide saved as a template as a download, named after the slide', async () => {
    const clicked: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });
    let blob: Blob | undefined;
    vi.spyOn(URL, 'createObjectURL').mockImplementation((b) => {
      blob = b as Blob;
      return 'blob:template';
    });
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
    await saveSlideAsTemplate();
    expect(clicked.map((a) => [a.download, a.href])).toEqual([['template.tavrotemplate', 'blob:template']]);
    expect(blob!.type).toBe('application/json');
    const text = await blob!.text();
    expect(text.split('\n')[1]).toBe('  "schema": 1,');
    expect(JSON.parse(text).meta.name).toBe('Slide 1');
  });

  it('shows a failed import for the import button', async () => {
    const { container } = render(<TemplatesDialog isOpen onClose={() => {}} />);
    press([...container.ownerDocument.querySelectorAll<HTMLElement>('.seg-btn')][1]);
    const doc = container.ownerDocument;
    press(doc.querySelector<HTMLElement>('.tpl-import-row .btn')!);
    await vi.waitFor(() =>
      expect(doc.querySelector('.tpl-import-hint')!.textContent).toBe('This file is not a valid template.'),
    );
    expect(doc.querySelector('.tpl-empty')).not.toBeNull();
  });
});
