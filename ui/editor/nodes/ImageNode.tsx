import { memo } from 'react';
import type Konva from 'konva';
import { Image as KImage } from 'react-konva';
import type { ImageElement } from '../model';
import { useEditorStore } from '../store';
import { boxNodeEvents, elementDragEnd, finishTransform, stillThere, type BoxDragMove } from './interaction';
import { useLoadedImage } from './useLoadedImage';
import { useRegisteredNode } from './useRegisteredNode';
import { scaledBox } from './writeBack';

interface Props {
  el: ImageElement;
  onDragMove?: BoxDragMove;
  onDragEnd?: () => void;
}

export const ImageNode = memo(function ImageNode({ el, onDragMove, onDragEnd }: Props) {
  const selected = useEditorStore((s) => s.selectedId === el.id);
  const image = useLoadedImage(el.src);
  const ref = useRegisteredNode<Konva.Image>(el.id);

  const dragEnd = elementDragEnd(el.id, onDragEnd);
  const transformEnd = (e: Konva.KonvaEventObject<Event>) => {
    if (!stillThere(el.id)) return;
    const node = e.target;
    const t = finishTransform(node, el.tilt ?? 0);
    useEditorStore.getState().updateElement(el.id, {
      ...scaledBox(t.x, t.y, node.width(), node.height(), t.scaleX, t.scaleY),
      rotation: t.rotation,
    });
  };

  return (
    <KImage
      ref={ref}
      image={image ?? undefined}
      x={el.x}
      y={el.y}
      width={el.width}
      height={el.height}
      rotation={el.rotation ?? 0}
      skewY={el.tilt ?? 0}
      opacity={selected ? 0.9 : (el.opacity ?? 1)}
      visible={image !== null}
      {...boxNodeEvents(el.id, el, onDragMove, dragEnd, transformEnd)}
    />
  );
});
