import { memo, useEffect } from 'react';
import type Konva from 'konva';
import { Group, Rect, Text } from 'react-konva';
import type { PlaceholderElement } from '../model';
import { useEditorStore } from '../store';
import { requestFonts } from '../../base/fontLoading';
import { labelFontFamily } from '../../base/fonts';
import { elementDragEnd, finishTransform, selectHandler, snapDrag, stillThere, type BoxDragMove } from './interaction';
import { fillPlaceholder } from './fillPlaceholder';
import { useRegisteredNode } from './useRegisteredNode';
import { scaledBox } from './writeBack';

interface Props {
  el: PlaceholderElement;
  onDragMove?: BoxDragMove;
  onDragEnd?: () => void;
}

export const PlaceholderNode = memo(function PlaceholderNode({ el, onDragMove, onDragEnd }: Props) {
  const ref = useRegisteredNode<Konva.Group>(el.id);
  const caption = el.slot === 'screenshot' ? 'Your screenshot' : 'Your image';
  useEffect(() => requestFonts('normal', labelFontFamily, caption), [caption]);

  const dragEnd = elementDragEnd(el.id, onDragEnd);
  // Placeholders never rotate: the stage offers them no rotation handle.
  const transformEnd = (e: Konva.KonvaEventObject<Event>) => {
    if (!stillThere(el.id)) return;
    const t = finishTransform(e.target);
    useEditorStore.getState().updateElement(el.id, scaledBox(t.x, t.y, el.width, el.height, t.scaleX, t.scaleY));
  };
  const fill = () => void fillPlaceholder(el);
  const select = selectHandler(el.id);

  return (
    <Group
      ref={ref}
      x={el.x}
      y={el.y}
      draggable
      onClick={select}
      onTap={select}
      onDblClick={fill}
      onDblTap={fill}
      onDragMove={snapDrag(onDragMove, el.width, el.height)}
      onDragEnd={dragEnd}
      onTransformEnd={transformEnd}
    >
      <Rect
        width={el.width}
        height={el.height}
        stroke="#8b8bf5"
        strokeWidth={2}
        dash={[8, 6]}
        cornerRadius={10}
        fill="rgba(124,92,255,0.08)"
      />
      <Text
        text={el.slot === 'screenshot' ? '🖼' : '＋'}
        y={el.height / 2 - 22}
        width={el.width}
        align="center"
        fontSize={30}
        fill="black"
        listening={false}
      />
      <Text
        text={caption}
        y={el.height / 2 + 14}
        width={el.width}
        align="center"
        fontSize={12}
        fontFamily={labelFontFamily}
        fill="rgba(255,255,255,0.5)"
        listening={false}
      />
    </Group>
  );
});
