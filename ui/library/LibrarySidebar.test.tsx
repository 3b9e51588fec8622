import { answer, callsOf, resetBridge } from './testing/desktopBridge';
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as drag from '../editor/dragState';
import { useEditorStore } from '../editor/store';
import { cleanup, fire, press, render } from '../base/testing/render';
import { iconIn } from '../base/testing/icons';
import { darkCaptureBackground, lightCaptureBackground } from './captureImport';
import { LibrarySidebar } from './LibrarySidebar';

const S = () => useEditorStore.getState();

// Pictures "load" on the next turn with the size registered for their URL;
// any other URL fails to decode.
const imageSizes = new Map<string, [number, number]>();
class FakeImage {
  naturalWidth = 0;
  naturalHeight = 0;
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  set src(url: string) {
    setTimeout(() => {
      const size = imageSizes.get(url);
      if (!size) return this.onerror?.();
      [this.naturalWidth, this.naturalHeight] = size;
      this.onload?.();
    }, 0);
  }
}

// Enough event-loop turns for a command, a lazy import and a picture load.
async function settle() {
  for (let i = 0; i < 10; i++) {
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
  }
}

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
  resetBridge();
  imageSizes.clear();
  vi.stubGlobal('Image', FakeImage);
});
afterEach(() => {
  cleanup();
  drag.endDrag();
  vi.unstubAllGlobals();
});

function sidebar() {
  const { container } = render(<LibrarySidebar />);
  const all = (sel: string) => [...container.querySelectorAll<HTMLElement>(sel)];
  const one = (sel: string) => container.querySelector<HTMLElement>(sel)!;
  return {
    container,
    all,
    one,
    titles: () => all('.lib-title').map((h) => h.textContent),
    frames: () => all('.asset-row[data-frame]'),
    capture: () => one('.capture-btn.hero') as HTMLButtonElement,
    themed: () => all('.capture-btn')[1] as HTMLButtonElement,
    error: () => container.querySelector<HTMLElement>('.emu-error'),
  };
}

describe('LibrarySidebar layout', () => {
  it('has its sections in order, the desktop sources first', () => {
    const s = sidebar();
    expect(s.one('aside').className).toBe('library');
    expect(s.titles()).toEqual([
      'Source',
      'Frames — drag to canvas',
      'Elements — drag to canvas',
      'Icons — drag to canvas',
      'Badges — drag to canvas',
    ]);
    expect(s.all('.lib-section').at(0)!.querySelectorAll('button, label').length).toBe(4);
    expect(s.capture().textContent).toBe('From emulator');
    expect(s.themed().textContent).toBe('Capture light + dark');
    expect(s.themed().title).toBe('Captures both appearances by toggling the device theme, into two slides');
    expect(s.one('label.upload-btn').className).toBe('upload-btn upload-secondary');
    expect(s.one('label.upload-btn input').getAttribute('accept')).toBe('image/*');
    expect(s.all('button.upload-btn')[0].textContent).toBe('Import folder');
    expect(s.all('.emoji-cell')).toHaveLength(12);
    expect(s.all('.icon-cell img').map((i) => i.getAttribute('alt'))).toEqual([
      'Check',
      'Heart',
      'Bolt',
      'Shield',
      'Lock',
      'Crown',
      'Gift',
      'Chat',
    ]);
    expect(s.all('.badge-cell')).toHaveLength(17);
    expect(s.all('.badge-cell')[0].title).toBe('5 Stars');
    expect(s.all('.icon-cell img').every((i) => i.getAttribute('draggable') === 'false')).toBe(true);
  });

  it('shows five frames and a toggle for the other seven', () => {
    const s = sidebar();
    expect(s.frames().map((r) => r.querySelector('.asset-label')!.textContent)).toEqual([
      'iPhone 17 Pro Max',
      'iPhone 17 Pro',
      'iPhone 17 Air',
      'iPhone 17',
      'Galaxy S25 Ultra',
    ]);
    expect(s.frames()[0].querySelector('.asset-meta')!.textContent).toBe('466×982');
    const toggle = s.one('.frames-toggle');
    expect(toggle.textContent).toBe('Show more (7)');
    press(toggle);
    expect(s.frames()).toHaveLength(12);
    expect(toggle.textContent).toBe('Show less');
    press(toggle);
    expect(s.frames()).toHaveLength(5);
  });

  it('draws each frame row with the icon of its kind', () => {
    const s = sidebar();
    press(s.one('.frames-toggle'));
    const iconOf = (id: string) => s.one(`[data-frame="${id}"] .asset-icon svg`).innerHTML;
    expect(iconOf('browser-desktop')).not.toBe(iconOf('macbook-pro-16'));
    expect(iconOf('macbook-pro-16')).toBe(iconOf('macbook-air-15'));
    expect(iconOf('ipad-pro')).not.toBe(iconOf('pixel-9'));
    expect(iconOf('pixel-9')).toBe(iconOf('iphone-17'));
  });
});

describe('dragging items out of the library', () => {
  const downOn = (el: HTMLElement, x = 100, y = 200) => fire(el, 'mousedown', { clientX: x, clientY: y, button: 0 });

  it.each([
    ['a frame row', '[data-frame="iphone-17-pro"]', '{"type":"frame","device":"iphone-17-pro"}', '📱 iphone-17-pro'],
    ['the text row', '[data-element="sidebar.text"]', '{"type":"text"}', 'Your text here'],
    ['the arrow row', '[data-element="sidebar.arrow"]', '{"type":"arrow"}', '↗ Arrow'],
    ['the callout row', '[data-element="sidebar.callout"]', '{"type":"callout"}', '💬 Tap here'],
    ['an emoji', '.emoji-cell', '{"type":"emoji","emoji":"🚀"}', '🚀'],
  ])('%s hands over its payload with a ghost at the pointer', (_, selector, payload, ghostText) => {
    const s = sidebar();
    downOn(s.one(selector));
    expect(drag.dragPayload).toBe(payload);
    const ghost = drag.dragGhost!;
    expect(ghost.parentNode).toBe(document.body);
    expect(ghost.textContent).toBe(ghostText);
    expect(ghost.style.position).toBe('fixed');
    expect(ghost.style.pointerEvents).toBe('none');
    expect(ghost.style.zIndex).toBe('9999');
    expect(ghost.style.transform).toBe('translate(12px, 12px)');
    expect([ghost.style.left, ghost.style.top]).toEqual(['100px', '200px']);
    expect(document.body.style.getPropertyValue('user-select')).toBe('none');
  });

  it('styles the text ghost as the caption it drops and the others as chips', () => {
    const s = sidebar();
    downOn(s.one('[data-element="sidebar.text"]'));
    expect(drag.dragGhost!.style.fontSize).toBe('28px');
    expect(drag.dragGhost!.style.fontWeight).toBe('bold');
    drag.endDrag();
    downOn(s.one('[data-element="sidebar.arrow"]'));
    const chip = drag.dragGhost!.style;
    expect([chip.fontSize, chip.background, chip.borderRadius, chip.whiteSpace]).toEqual([
      '13px',
      'rgba(99, 102, 241, 0.4)',
      '6px',
      'nowrap',
    ]);
    drag.endDrag();
    downOn(s.one('.emoji-cell'));
    expect([drag.dragGhost!.style.fontSize, drag.dragGhost!.style.lineHeight]).toEqual(['52px', '1']);
  });

  it.each([
    ['burst-off', 110, 110],
    ['laurel-best', 110, 66],
    ['rank-1', 72, 72],
  ])('shows the %s sticker at %i × %i in its ghost', (id, w, h) => {
    const s = sidebar();
    const cell = s.one(`[data-sticker="${id}"]`);
    downOn(cell);
    const payload = JSON.parse(drag.dragPayload!);
    expect(Object.keys(payload)).toEqual(['type', 'src', 'width', 'height']);
    expect(payload.src).toBe(cell.querySelector('img')!.getAttribute('src'));
    const img = drag.dragGhost!.querySelector('img')!;
    expect([img.style.width, img.style.height, img.style.display]).toEqual([`${w}px`, `${h}px`, 'block']);
    expect(drag.dragGhost!.style.opacity).toBe('0.85');
  });

  it('keeps a 64 × 64 icon at its size and sends the same text on every drag', () => {
    const s = sidebar();
    const cell = s.one('[data-sticker="ic-heart"]');
    downOn(cell);
    const first = drag.dragPayload;
    expect(drag.dragGhost!.querySelector('img')!.style.width).toBe('64px');
    drag.endDrag();
    downOn(cell);
    expect(drag.dragPayload).toBe(first);
  });

  it('starts nothing from another mouse button, and cancels the browser default', () => {
    const s = sidebar();
    fire(s.one('.emoji-cell'), 'mousedown', { button: 2 });
    expect(drag.isDragging()).toBe(false);
    const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0 });
    act(() => {
      s.one('.emoji-cell').dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(true);
  });
});

describe('uploading an image', () => {
  function upload(s: ReturnType<typeof sidebar>, url: string) {
    vi.spyOn(URL, 'createObjectURL').mockReturnValue(url);
    const input = s.one('label.upload-btn input') as HTMLInputElement;
    Object.defineProperty(input, 'files', { value: [new File(['x'], 'a.png')], configurable: true });
    fire(input, 'change');
  }

  it.each([
    ['a wide image to the canvas width', [1000, 500], { width: 368, height: 184 }],
    ['a tall image to the canvas height', [500, 2000], { width: 200, height: 800 }],
  ])('fits %s', async (_, size, fitted) => {
    imageSizes.set('blob:one', size as [number, number]);
    const s = sidebar();
    upload(s, 'blob:one');
    await settle();
    expect(S().screenshot).toEqual({ url: 'blob:one', x: 0, y: 0, ...fitted });
  });

  it('changes nothing when the picture never loads', async () => {
    const s = sidebar();
    upload(s, 'blob:broken');
    await settle();
    expect(S().screenshot).toBeNull();
  });
});

describe('capturing from an emulator', () => {
  const pixel = { id: 'emulator-5554', name: 'Pixel 8 (Emulator)', platform: 'android' };
  const phone = { id: 'R5CT', name: 'SM-S921B (Android)', platform: 'android' };

  it('says so when no device is running, and copies the diagnostics from the error box', async () => {
    answer('list_emulators', () => []);
    answer('emulator_diagnostics', () => 'ADB: not found\n');
    const writeText = vi.fn().mockResolvedValue(undefined);
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    const s = sidebar();
    press(s.capture());
    expect(s.capture().textContent).toBe('Detecting…');
    expect(s.capture().disabled).toBe(true);
    expect(s.themed().disabled).toBe(true);
    await settle();
    expect(s.capture().textContent).toBe('From emulator');
    expect(s.error()!.querySelector('.emu-error-text')!.textContent).toBe('No emulators running');
    const diag = s.one('.emu-diag');
    expect(diag.textContent).toBe('Copy diagnostics');
    press(diag);
    await vi.waitFor(() => expect([diag.textContent, iconIn(diag)]).toEqual(['Copied to clipboard', 'check']));
    expect(writeText.mock.calls[0][0]).toContain('ADB: not found');
  });

  it('captures the only device at once into the live slide', async () => {
    answer('list_emulators', () => [pixel]);
    answer('capture_emulator', () => 'data:image/png;base64,cGxhaW4=');
    imageSizes.set('data:image/png;base64,cGxhaW4=', [1080, 2400]);
    S().addElement({ id: 'e', type: 'emoji', x: 1, y: 2, emoji: '🔥', fontSize: 52 });
    const s = sidebar();
    press(s.capture());
    await settle();
    expect(callsOf('capture_emulator')).toEqual([{ id: 'emulator-5554', platform: 'android' }]);
    expect(S().screenshot).toEqual({ url: 'data:image/png;base64,cGxhaW4=', x: 0, y: 0, width: 360, height: 800 });
    expect(S().elements).toHaveLength(1);
    expect(s.capture().textContent).toBe('From emulator');
    expect(s.error()).toBeNull();
  });

  it('offers several devices, and captures a light and a dark slide from the chosen one', async () => {
    answer('list_emulators', () => [pixel, phone]);
    answer('capture_emulator_themed', () => ({
      light: 'data:image/png;base64,bGlnaHQ=',
      dark: 'data:image/png;base64,ZGFyaw==',
    }));
    imageSizes.set('data:image/png;base64,bGlnaHQ=', [1000, 500]);
    imageSizes.set('data:image/png;base64,ZGFyaw==', [500, 2000]);
    for (let i = 0; i < 3; i++) S().addSlide();
    S().switchSlide(1);
    S().addElement({ id: 'e', type: 'emoji', x: 1, y: 2, emoji: '🔥', fontSize: 52 });

    const s = sidebar();
    press(s.themed());
    await settle();
    expect(s.one('.emu-devices .hint').textContent).toBe('Select a device');
    expect(s.all('.emu-device').map((b) => b.textContent)).toEqual(['Pixel 8 (Emulator)', 'SM-S921B (Android)']);
    expect(s.capture().disabled).toBe(true);
    press(s.all('.emu-device')[1]);
    expect(s.capture().textContent).toBe('Capturing…');
    expect(s.container.querySelector('.emu-devices')).toBeNull();
    await settle();

    expect(callsOf('capture_emulator_themed')).toEqual([{ id: 'R5CT', platform: 'android' }]);
    expect(S().slides).toHaveLength(5);
    expect(S().currentSlideIndex).toBe(4);
    const second = S().slides[1];
    expect(second.background).toEqual(lightCaptureBackground);
    expect(second.screenshot).toEqual({ url: 'data:image/png;base64,bGlnaHQ=', x: 0, y: 0, width: 368, height: 184 });
    expect(second.elements).toHaveLength(1);
    expect(S().background).toEqual(darkCaptureBackground);
    expect(S().screenshot).toEqual({ url: 'data:image/png;base64,ZGFyaw==', x: 0, y: 0, width: 200, height: 800 });
    expect(S().elements).toEqual([]);
    expect(s.capture().disabled).toBe(false);
  });

  it.each([
    ['the listing fails', 'list_emulators', 'ADB not found in PATH or standard locations'],
    ['the capture fails', 'capture_emulator_themed', 'Pulled file is not a valid PNG — screen may be locked'],
  ])('shows the text unchanged when %s, and leaves the project as it was', async (_, failing, text) => {
    answer('list_emulators', () => [pixel]);
    answer(failing, () => {
      throw text;
    });
    const s = sidebar();
    press(s.themed());
    await settle();
    expect(s.error()!.querySelector('.emu-error-text')!.textContent).toBe(text);
    expect(S().slides).toHaveLength(1);
    expect(S().screenshot).toBeNull();
    expect(s.themed().disabled).toBe(false);
  });

  it('gives up on a pair whose picture cannot be decoded instead of waiting for ever', async () => {
    answer('list_emulators', () => [pixel]);
    answer('capture_emulator_themed', () => ({
      light: 'data:image/png;base64,bGlnaHQ=',
      dark: 'data:image/png;base64,YnJva2Vu',
    }));
    imageSizes.set('data:image/png;base64,bGlnaHQ=', [1000, 500]);
    const s = sidebar();
    press(s.themed());
    await settle();
    expect(s.error()!.querySelector('.emu-error-text')!.textContent).toBe('Captured image could not be decoded');
    expect(S().slides).toHaveLength(1);
    expect(S().background).not.toEqual(lightCaptureBackground);
    expect(s.capture().textContent).toBe('From emulator');
  });

  it('clears the error and the copied flag when the next detection starts', async () => {
    answer('list_emulators', () => []);
    answer('emulator_diagnostics', () => '');
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText: vi.fn().mockResolvedValue(undefined) } });
    const s = sidebar();
    press(s.capture());
    await settle();
    press(s.one('.emu-diag'));
    await vi.waitFor(() => expect(s.one('.emu-diag').textContent).toBe('Copied to clipboard'));
    let resolve!: (v: unknown) => void;
    answer('list_emulators', () => new Promise((r) => (resolve = r)));
    press(s.capture());
    expect(s.error()).toBeNull();
    await settle();
    resolve([]);
    await settle();
    expect(s.one('.emu-diag').textContent).toBe('Copy diagnostics');
  });
});
