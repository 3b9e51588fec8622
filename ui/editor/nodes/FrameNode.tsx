import { memo, useMemo } from 'react';
import type Konva from 'konva';
import { Image as KImage } from 'react-konva';
import { frameSvgFor } from '../frameSvg';
import type { FrameElement, Screenshot } from '../model';
import { useEditorStore } from '../store';
import { boxNodeEvents, droppedAt, finishTransform, stillThere, type BoxDragMove } from './interaction';
import { renderRotY } from './rotY';
import { useLoadedImage, type LoadedImage } from './useLoadedImage';
import { useRegisteredNode } from './useRegisteredNode';
import { carriedScreenshot, carriesScreenshot, round, roundedPoint, scaledBox } from './writeBack';

interface Props {
  el: FrameElement;
  onDragMove?: BoxDragMove;
  onDragEnd?: () => void;
}

// The turned frame's picture at one pixel per canvas unit: the carried
// screenshot first (without its own rotation and tilt), the frame over it so
// its transparent screen shows the screenshot, then the whole turned.
function turnedFrameImage(
  el: FrameElement,
  frame: LoadedImage,
  shot: Screenshot | null,
  shotImage: LoadedImage | null,
): HTMLCanvasElement {
  const flat = document.createElement('canvas');
  flat.width = Math.max(1, round(el.width));
  flat.height = Math.max(1, round(el.height));
  const ctx = flat.getContext('2d');
  if (ctx) {
    if (shot && shotImage) ctx.drawImage(shotImage, shot.x - el.x, shot.y - el.y, shot.width, shot.height);
    ctx.drawImage(frame, 0, 0, flat.width, flat.height);
  }
  return renderRotY(flat, el.rotY ?? 0, { shadow: true });
}

export const FrameNode = memo(function FrameNode({ el, onDragMove, onDragEnd }: Props) {
  const selected = useEditorStore((s) => s.selectedId === el.id);
  const shot = useEditorStore((s) => s.screenshot);
  const exportUrl = useEditorStore((s) => s.exportScreenshotUrl);
  const turned = (el.rotY ?? 0) !== 0;
  const carrying = carriesScreenshot(el, shot);
  const frameImage = useLoadedImage(frameSvgFor(el.device));
  const shotImage = useLoadedImage(carrying ? (exportUrl ?? shot?.url) : null);
  const ref = useRegisteredNode<Konva.Image>(el.id);

  const carried = carrying ? shot : null;
  const picture = useMemo(
    () => (turned && frameImage ? turnedFrameImage(el, frameImage, carried, shotImage) : null),
    // Made again only when one of its inputs changes, not on every redraw.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the fields of el that it reads
    [turned, el.rotY, el.x, el.y, el.width, el.height, frameImage, carried, shotImage],
  );

  const dragEnd = (e: Konva.KonvaEventObject<DragEvent>) => {
    onDragEnd?.();
    if (!stillThere(el.id)) return;
    const store = useEditorStore.getState();
    const at = droppedAt(e.target);
    const s = store.screenshot;
    if (s && carriesScreenshot(el, s)) store.updateScreenshot(roundedPoint(s.x + at.x - el.x, s.y + at.y - el.y));
    store.updateElement(el.id, at);
  };
  const transformEnd = (e: Konva.KonvaEventObject<Event>) => {
    if (!stillThere(el.id)) return;
    const node = e.target;
    const t = finishTransform(node, turned ? 0 : (el.tilt ?? 0));
    // The record's height, not the node's: a turned frame's picture has the
    // shadow strip below it.
    const box = scaledBox(t.x, t.y, node.width(), el.height, t.scaleX, t.scaleY);
    const store = useEditorStore.getState();
    const s = store.screenshot;
    if (s && carriesScreenshot(el, s)) store.updateScreenshot(carriedScreenshot(s, el, box));
    store.updateElement(el.id, { ...box, rotation: t.rotation });
  };

  return (
    <KImage
      ref={ref}
      image={(picture ?? frameImage) || undefined}
      x={el.x}
      y={el.y}
      width={el.width}
      height={picture ? picture.height : el.height}
      rotation={el.rotation ?? 0}
      skewY={turned ? 0 : (el.tilt ?? 0)}
      opacity={selected ? 0.9 : 1}
      visible={frameImage !== null}
      {...boxNodeEvents(el.id, el, onDragMove, dragEnd, transformEnd)}
    />
  );
});
