import { memo } from 'react';
import type Konva from 'konva';
import { Image as KImage } from 'react-konva';
import { screenshotId } from '../model';
import { useEditorStore } from '../store';
import { boxNodeEvents, droppedAt, finishTransform, stillThere, type BoxDragMove } from './interaction';
import { useLoadedImage } from './useLoadedImage';
import { useRegisteredNode } from './useRegisteredNode';
import { carriesScreenshot, scaledBox } from './writeBack';

interface Props {
  onDragMove?: BoxDragMove;
  onDragEnd?: () => void;
}

export const ScreenshotNode = memo(function ScreenshotNode({ onDragMove, onDragEnd }: Props) {
  const shot = useEditorStore((s) => s.screenshot);
  const exportUrl = useEditorStore((s) => s.exportScreenshotUrl);
  const selected = useEditorStore((s) => s.selectedId === screenshotId);
  // Seen only inside a turned frame that carries it.
  const carried = useEditorStore((s) =>
    s.elements.some((e) => e.type === 'frame' && carriesScreenshot(e, s.screenshot)),
  );
  const image = useLoadedImage(exportUrl ?? shot?.url);
  const ref = useRegisteredNode<Konva.Image>(screenshotId, shot?.url ?? null);
  if (!shot) return null;

  const dragEnd = (e: Konva.KonvaEventObject<DragEvent>) => {
    onDragEnd?.();
    if (!stillThere(screenshotId)) return;
    useEditorStore.getState().updateScreenshot(droppedAt(e.target));
  };
  const transformEnd = (e: Konva.KonvaEventObject<Event>) => {
    if (!stillThere(screenshotId)) return;
    const node = e.target;
    const t = finishTransform(node, shot.tilt ?? 0);
    useEditorStore.getState().updateScreenshot({
      ...scaledBox(t.x, t.y, node.width(), node.height(), t.scaleX, t.scaleY),
      rotation: t.rotation,
    });
  };

  return (
    <KImage
      ref={ref}
      image={image ?? undefined}
      x={shot.x}
      y={shot.y}
      width={shot.width}
      height={shot.height}
      rotation={shot.rotation ?? 0}
      skewY={shot.tilt ?? 0}
      opacity={selected ? 0.9 : 1}
      visible={image !== null && !carried}
      listening={!carried}
      {...boxNodeEvents(screenshotId, shot, onDragMove, dragEnd, transformEnd)}
    />
  );
});
