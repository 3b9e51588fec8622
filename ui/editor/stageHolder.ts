// The canvas stage mounted now, which the captures (template preview, image
// and video export, publishing) render.

import type Konva from 'konva';

let activeStage: Konva.Stage | null = null;

export function setActiveStage(stage: Konva.Stage | null): void {
  activeStage = stage;
}

export function getActiveStage(): Konva.Stage | null {
  return activeStage;
}
