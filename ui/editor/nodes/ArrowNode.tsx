import { memo } from 'react';
import type Konva from 'konva';
import { Arrow } from 'react-konva';
import type { ArrowElement } from '../model';
import { useEditorStore } from '../store';
import { elementDragEnd, finishTransform, selectHandler, stillThere } from './interaction';
import { useRegisteredNode } from './useRegisteredNode';
import { roundedPoint, scaledPoints } from './writeBack';

interface Props {
  el: ArrowElement;
  onDragEnd?: () => void;
}

export const ArrowNode = memo(function ArrowNode({ el, onDragEnd }: Props) {
  const ref = useRegisteredNode<Konva.Arrow>(el.id);
  const head = Math.max(8, 2.4 * el.strokeWidth);

  const dragEnd = elementDragEnd(el.id, onDragEnd);
  // A resize stretches the path; the line keeps its width.
  const transformEnd = (e: Konva.KonvaEventObject<Event>) => {
    if (!stillThere(el.id)) return;
    const t = finishTransform(e.target);
    useEditorStore.getState().updateElement(el.id, {
      ...roundedPoint(t.x, t.y),
      points: scaledPoints(el.points, t.scaleX, t.scaleY),
      rotation: t.rotation,
    });
  };
  const select = selectHandler(el.id);

  return (
    <Arrow
      ref={ref}
      x={el.x}
      y={el.y}
      points={el.points}
      rotation={el.rotation ?? 0}
      stroke={el.stroke}
      fill={el.stroke}
      strokeWidth={el.strokeWidth}
      lineCap="round"
      pointerLength={head}
      pointerWidth={head}
      hitStrokeWidth={Math.max(14, el.strokeWidth + 10)}
      draggable
      onClick={select}
      onTap={select}
      onDragEnd={dragEnd}
      onTransformEnd={transformEnd}
    />
  );
});
