// STAND-IN for the export's stage capture, which is being built alongside:
// when it lands, publishCapture.ts imports its slide-rendering helper instead
// and this file goes. It follows the same capture rules: no selection frame
// and no pano dividers, two animation frames after each slide switch, and the
// slide and capture flag put back also when rendering fails.

import type Konva from 'konva';
import { useEditorStore } from '../editor/store';

export function nextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

// Every slide as a PNG data URL, in slide order.
export async function renderEverySlide(stage: Konva.Stage, pixelRatio: number): Promise<string[]> {
  const store = useEditorStore.getState();
  const { slides, currentSlideIndex } = store;
  store.setSelectedId(null);
  store.setIsCapturing(true);
  const images: string[] = [];
  try {
    for (let i = 0; i < slides.length; i++) {
      useEditorStore.getState().switchSlide(i);
      await nextFrame();
      await nextFrame();
      images.push(stage.toDataURL({ mimeType: 'image/png', pixelRatio }));
    }
  } finally {
    useEditorStore.getState().setIsCapturing(false);
    useEditorStore.getState().switchSlide(currentSlideIndex);
    await nextFrame();
  }
  return images;
}
