import { memo, useEffect, useMemo } from 'react';
import type Konva from 'konva';
import { Text } from 'react-konva';
import type { EmojiElement, TextElement } from '../model';
import { useEditorStore } from '../store';
import { fitScale } from './fitScale';
import { requestFonts, useFontsEpoch } from '../../base/fontLoading';
import { withFallback } from '../../base/fonts';
import { pointDrag, textNodeEvents, type PointDragMove } from './interaction';
import { useRegisteredNode } from './useRegisteredNode';
import { availableTextWidth, shownText } from './textLayout';
import { round } from './writeBack';

interface Props {
  el: TextElement | EmojiElement;
  editingId: string | null;
  onDblClick?: (id: string) => void;
  onDragMove?: PointDragMove;
  onDragEnd?: () => void;
}

export const TextNode = memo(function TextNode({ el, editingId, onDblClick, onDragMove, onDragEnd }: Props) {
  const locale = useEditorStore((s) => s.exportLocale);
  const variant = useEditorStore((s) => s.exportVariant);
  const canvasWidth = useEditorStore((s) => s.canvasWidth);
  const ref = useRegisteredNode<Konva.Text>(el.id);
  const fontsEpoch = useFontsEpoch();

  const shown = shownText(el, locale, variant);
  const isText = el.type === 'text';
  const family = isText ? withFallback(el.fontFamily) : 'serif';
  const style = isText ? el.fontStyle : 'normal';
  useEffect(() => requestFonts(style, family, shown.text), [style, family, shown.text]);

  const fontSize = useMemo(() => {
    if (!isText || !shown.localized) return el.fontSize;
    const room = availableTextWidth(el.x, canvasWidth);
    return round(el.fontSize * fitScale(shown.text, el.fontSize, el.fontFamily, el.fontStyle, room));
    // A font that finished loading changes the measured width.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- fontsEpoch stands for the loaded faces
  }, [isText, shown.localized, shown.text, el, canvasWidth, fontsEpoch]);

  return (
    <Text
      ref={ref}
      text={shown.text}
      x={el.x}
      y={el.y}
      rotation={el.rotation ?? 0}
      fontSize={fontSize}
      fontFamily={family}
      fontStyle={style}
      fill={isText ? el.fill : 'black'}
      direction={shown.rtl ? 'rtl' : 'ltr'}
      align={shown.rtl ? 'right' : 'left'}
      visible={editingId !== el.id}
      {...textNodeEvents(el, 6, onDblClick, onDragEnd)}
      onDragMove={pointDrag(onDragMove)}
    />
  );
});
