import { beforeEach, describe, expect, it } from 'vitest';
import type { PlaceholderElement } from '../model';
import { useEditorStore } from '../store';
import { fillPlaceholder } from './fillPlaceholder';

const S = () => useEditorStore.getState();
const box = { x: 30, y: 200, width: 300, height: 560 };
const placeholder = (slot: 'screenshot' | 'image'): PlaceholderElement => ({
  id: `p-${slot}`,
  type: 'placeholder',
  slot,
  ...box,
});
const png = () => new File([new Uint8Array([137, 80, 78, 71])], 'shot.png', { type: 'image/png' });
const dataUrl = 'data:image/png;base64,iVBORw==';

beforeEach(() => {
  useEditorStore.setState(useEditorStore.getInitialState(), true);
});

describe('fillPlaceholder', () => {
  it('puts the file into the screenshot, stretched to the box, then removes the placeholder', async () => {
    S().setScreenshot({ url: 'old', x: 0, y: 0, width: 10, height: 10 });
    S().addElement(placeholder('screenshot'));
    const before = S()._past.length;
    await fillPlaceholder(placeholder('screenshot'), async () => png());
    expect(S().screenshot).toEqual({ url: dataUrl, ...box });
    expect(S().elements).toEqual([]);
    // The new content and the removal are one undo step each.
    expect(S()._past.length - before).toBe(2);
    S().undo();
    expect(S().elements).toEqual([placeholder('screenshot')]);
  });

  it('adds an image element over the box for an image slot', async () => {
    S().addElement(placeholder('image'));
    await fillPlaceholder(placeholder('image'), async () => png());
    const [image] = S().elements;
    expect(image).toMatchObject({ type: 'image', src: dataUrl, ...box });
    expect(image.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(S().elements).toHaveLength(1);
  });

  it('changes nothing when no file is chosen', async () => {
    S().addElement(placeholder('image'));
    const state = S();
    await fillPlaceholder(placeholder('image'), async () => null);
    expect(S()).toBe(state);
  });

  it('puts nothing anywhere when the placeholder went away while the file was chosen', async () => {
    S().addElement(placeholder('image'));
    await fillPlaceholder(placeholder('image'), async () => {
      S().undo();
      return png();
    });
    expect(S().elements).toEqual([]);
    expect(S().screenshot).toBeNull();
  });
});
