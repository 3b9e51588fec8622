import { memo, useEffect } from 'react';
import type Konva from 'konva';
import { Label, Tag, Text } from 'react-konva';
import type { CalloutElement } from '../model';
import { requestFonts } from '../../base/fontLoading';
import { composedText, labelFontFamily } from '../../base/fonts';
import { textNodeEvents } from './interaction';
import { useRegisteredNode } from './useRegisteredNode';

interface Props {
  el: CalloutElement;
  editingId: string | null;
  onDblClick?: (id: string) => void;
  onDragEnd?: () => void;
}

export const CalloutNode = memo(function CalloutNode({ el, editingId, onDblClick, onDragEnd }: Props) {
  const ref = useRegisteredNode<Konva.Label>(el.id);
  const text = composedText(el.text);
  useEffect(() => requestFonts('bold', labelFontFamily, text), [text]);

  // The label's origin is the pointer's tip. The canvas library takes
  // pointerWidth as the base of an up or down pointer but as the length of a
  // left or right one, so 18 by 14 gives an 18-unit base and 14-unit length
  // up and down, a 14-unit base and 18-unit length sideways.
  return (
    <Label
      ref={ref}
      x={el.x}
      y={el.y}
      rotation={el.rotation ?? 0}
      visible={editingId !== el.id}
      {...textNodeEvents(el, 8, onDblClick, onDragEnd)}
    >
      <Tag
        fill={el.fill}
        pointerDirection={el.pointerDirection}
        pointerWidth={18}
        pointerHeight={14}
        cornerRadius={8}
        shadowColor="#000000"
        shadowBlur={8}
        shadowOpacity={0.25}
      />
      <Text
        text={text}
        fontSize={el.fontSize}
        fontFamily={labelFontFamily}
        fontStyle="bold"
        fill={el.textColor}
        padding={12}
      />
    </Label>
  );
});
