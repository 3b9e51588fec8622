// The editing canvas: the live slide drawn through the element nodes, with
// selection, the transformer, centre guides, library drops, shortcuts, wheel
// zoom and the inline text editor. While mounted it is the stage captures
// render.

import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type Konva from 'konva';
import type { Box as TransformBox } from 'konva/lib/shapes/Transformer';
import { Group, Layer, Line, Rect, Stage, Text, Transformer } from 'react-konva';
import { requestFonts, subscribeFonts, useFontsEpoch } from '../../base/fontLoading';
import { labelFontFamily } from '../../base/fonts';
import { dragGhost, endDrag, isDragging } from '../dragState';
import { newId, screenshotId, type Element } from '../model';
import { elementNodeListeners, getElementNode, type ElementNodeListener } from '../nodeRegistry';
import { setActiveStage } from '../stageHolder';
import { useEditorStore } from '../store';
import { ArrowNode } from '../nodes/ArrowNode';
import { CalloutNode } from '../nodes/CalloutNode';
import { DeleteButton, stageNodeRect } from '../nodes/DeleteButton';
import { FrameNode } from '../nodes/FrameNode';
import { ImageNode } from '../nodes/ImageNode';
import type { BoxDragMove, PointDragMove } from '../nodes/interaction';
import { PlaceholderNode } from '../nodes/PlaceholderNode';
import { ScreenshotNode } from '../nodes/ScreenshotNode';
import { TextNode } from '../nodes/TextNode';
import { TextToolbar } from '../nodes/TextToolbar';
import { canvasBackgroundFill } from './canvasBackground';
import { canvasKeyHandler, type KeyTarget } from './canvasKeys';
import { backgroundNodeName, drawnParts, slideLayerName } from './captureLayers';
import { InlineTextEditor, type EditableElement } from './InlineTextEditor';
import { droppedElement, dropPoint, visibleRect } from './libraryDrop';
import { pointGuides, sameGuides, snapToCenter, type SnapGuide } from './snapping';
import { endGestures, primaryButtonHeld } from './gestures';
import { clearOfButton, handleClearance, resizeHandles, type Vec } from './handleLayout';
import { skewedResize, type SkewedBox } from './skewedResize';
import { boundedBox, resizeLimit } from './transformBounds';
import { deleteButtonPoint } from '../nodes/placement';
import { decomposeTransform } from '../nodes/writeBack';
import { wheelZoom } from './wheelZoom';
import './canvas.css';

const hintText = 'Drag frames, screenshots or text\nfrom the left panel';

// Each step of a resize is held within what the resized record may hold.
function boundResize(transformer: Konva.Transformer | null, old: TransformBox, proposed: TransformBox): TransformBox {
  const node = transformer?.nodes()[0];
  const s = useEditorStore.getState();
  const el = s.elements.find((e) => e.id === s.selectedId);
  const fontSize = el && 'fontSize' in el ? el.fontSize : undefined;
  return boundedBox(old, proposed, resizeLimit(old, node?.scaleX() ?? 1, node?.scaleY() ?? 1, fontSize));
}

// The transformer's box turns with the node's own rotation. The canvas
// library would take the slant of a tilted node's top edge instead, and a
// resize in that box would turn the node.
function turnWithOwnRotation(node: Konva.Node) {
  node.getAbsoluteRotation = () => {
    const [a, b, c, d] = node.getAbsoluteTransform().getMatrix();
    return decomposeTransform(a, b, c, d).rotation;
  };
}

// Where the delete button is centred now, in canvas units.
function deleteButtonCentre(stage: Konva.Stage | null): Vec | null {
  const s = useEditorStore.getState();
  if (s.selectedId === null) return null;
  const at = deleteButtonPoint(s.selectedId, s.elements, s.screenshot, s.canvasWidth, stageNodeRect(stage));
  return at && { x: at.left, y: at.top };
}

interface SkewedStart {
  box: SkewedBox;
  pointer: Vec;
}

function deleteSelected(id: string) {
  const store = useEditorStore.getState();
  if (id === screenshotId) store.setScreenshot(null);
  else store.removeElement(id);
  store.setSelectedId(null);
}

const keyTarget: KeyTarget = {
  undo: () => useEditorStore.getState().undo(),
  redo: () => useEditorStore.getState().redo(),
  duplicate: (id) => useEditorStore.getState().duplicateElement(id),
  remove: deleteSelected,
};

function isEditable(el: Element | undefined): el is EditableElement {
  return el !== undefined && (el.type === 'text' || el.type === 'emoji' || el.type === 'callout');
}

// Measures every text again once a font finished loading, before anything
// reads the new sizes.
function remeasureTexts(stage: Konva.Stage) {
  for (const t of stage.find<Konva.Text>('Text')) t._setTextData();
  for (const l of stage.find('Label')) (l as unknown as { _sync(): void })._sync();
  for (const tr of stage.find<Konva.Transformer>('Transformer')) tr.forceUpdate();
  stage.batchDraw();
}

export function CanvasStage() {
  const elements = useEditorStore((s) => s.elements);
  const liveBackground = useEditorStore((s) => s.background);
  const selectedId = useEditorStore((s) => s.selectedId);
  const W = useEditorStore((s) => s.canvasWidth);
  const H = useEditorStore((s) => s.canvasHeight);
  const hasScreenshot = useEditorStore((s) => s.screenshot !== null);
  const pano = useEditorStore((s) => s.pano);
  const isCapturing = useEditorStore((s) => s.isCapturing);
  const captureLayer = useEditorStore((s) => s.captureLayer);
  const zoom = useEditorStore((s) => s.zoom);
  const variantBackground = useEditorStore((s) => s.exportVariant?.background);
  useFontsEpoch();

  const [editingId, setEditingId] = useState<string | null>(null);
  const [snapGuides, setSnapGuides] = useState<SnapGuide[]>([]);
  const stageRef = useRef<Konva.Stage>(null);
  const transformerRef = useRef<Konva.Transformer>(null);
  const wrapperRef = useRef<HTMLDivElement>(null);
  const selectedRef = useRef(selectedId);
  // How far each handle was moved off the delete button, and the resize of
  // a tilted node under way.
  const handleShifts = useRef(new Map<string, Vec>());
  const pressedShift = useRef<Vec>({ x: 0, y: 0 });
  const skewedStart = useRef<SkewedStart | null>(null);
  selectedRef.current = selectedId;

  const attachTransformer = useCallback((id: string | null) => {
    const tr = transformerRef.current;
    if (!tr) return;
    const node = id === null ? null : getElementNode(id);
    // A resize under way ends, as its release would end it, before its node
    // loses the handles: a capture clears the selection and draws the record.
    if ((tr.nodes()[0] ?? null) !== node) tr.stopTransform();
    if (node) turnWithOwnRotation(node);
    tr.nodes(node ? [node] : []);
    tr.getLayer()?.batchDraw();
  }, []);

  useLayoutEffect(() => {
    setActiveStage(stageRef.current);
    // A node mounted after the selection changed still gets the handles.
    const listener: ElementNodeListener = (id) => {
      if (id === selectedRef.current) attachTransformer(id);
    };
    elementNodeListeners.add(listener);
    const unsubscribeFonts = subscribeFonts(() => stageRef.current && remeasureTexts(stageRef.current));
    requestFonts('normal', labelFontFamily, hintText);
    return () => {
      setActiveStage(null);
      elementNodeListeners.delete(listener);
      unsubscribeFonts();
    };
  }, [attachTransformer]);

  useLayoutEffect(() => attachTransformer(selectedId), [selectedId, elements, attachTransformer]);

  // A capture draws the document: a move under way is dropped first.
  useLayoutEffect(() => {
    if (isCapturing) endGestures(transformerRef.current);
  }, [isCapturing]);

  // A move or resize never goes on once the button is up, whether or not
  // its release reached the page. Ahead of the canvas library's own
  // listener, so the node stays where the button left it.
  useEffect(() => {
    const onMove = (e: MouseEvent) => {
      if (!primaryButtonHeld(e)) endGestures(transformerRef.current, e);
    };
    window.addEventListener('mousemove', onMove, true);
    return () => window.removeEventListener('mousemove', onMove, true);
  }, []);

  const showGuides = useCallback(
    (lines: SnapGuide[]) => setSnapGuides((old) => (sameGuides(old, lines) ? old : lines)),
    [],
  );
  const snapDrag = useCallback<BoxDragMove>(
    (x, y, width, height) => {
      const r = snapToCenter(x, y, width, height, W, H);
      showGuides(r.lines);
      return r;
    },
    [W, H, showGuides],
  );
  const pointDrag = useCallback<PointDragMove>((x, y) => showGuides(pointGuides(x, y, W, H)), [W, H, showGuides]);
  const clearGuides = useCallback(() => showGuides([]), [showGuides]);
  const startInlineEdit = useCallback((id: string) => {
    setEditingId(id);
    useEditorStore.getState().setSelectedId(null);
  }, []);

  // The library's drag ends with the first mouse up anywhere; it drops only
  // over the part of the canvas that can be seen. A release the page never
  // heard of (taken by something of the desktop's) leaves a move without the
  // button: the drag ends there without a drop, since where the button was
  // let go is not known.
  useEffect(() => {
    const onMove = (e: MouseEvent) => {
      if (!isDragging()) return;
      if (!primaryButtonHeld(e)) {
        endDrag();
        return;
      }
      if (!dragGhost) return;
      dragGhost.style.left = `${e.clientX}px`;
      dragGhost.style.top = `${e.clientY}px`;
    };
    const onUp = (e: MouseEvent) => {
      if (!isDragging()) return;
      const payload = endDrag();
      const container = stageRef.current?.container();
      if (!payload || !container) return;
      const s = useEditorStore.getState();
      const at = dropPoint(e.clientX, e.clientY, container.getBoundingClientRect(), s.zoom, visibleRect(container));
      if (!at) return;
      const el = droppedElement(payload, at.x, at.y, s.canvasWidth, s.canvasHeight, newId());
      if (el) s.addElement(el);
    };
    document.addEventListener('mousemove', onMove);
    document.addEventListener('mouseup', onUp);
    return () => {
      document.removeEventListener('mousemove', onMove);
      document.removeEventListener('mouseup', onUp);
    };
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) =>
      canvasKeyHandler(
        e,
        {
          editing: editingId !== null,
          dialogOpen: document.querySelector('[aria-modal="true"]') !== null,
          focused: document.activeElement,
          selectedId: useEditorStore.getState().selectedId,
        },
        keyTarget,
      );
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [editingId]);

  // Not a React handler: those are passive, and the page's own zoom must be
  // prevented.
  useEffect(() => {
    const wrapper = wrapperRef.current;
    if (!wrapper) return;
    const onWheel = (e: WheelEvent) => {
      const s = useEditorStore.getState();
      const next = wheelZoom(s.zoom, e);
      if (next === null) return;
      e.preventDefault();
      s.setZoom(next);
    };
    wrapper.addEventListener('wheel', onWheel, { passive: false });
    return () => wrapper.removeEventListener('wheel', onWheel);
  }, []);

  // Handles are laid out clear of the delete button while none is held;
  // during a resize they are where the canvas library reckons the box from.
  const layOutHandle = (anchor: Konva.Node) => {
    const tr = transformerRef.current;
    const name = anchor.name().split(' ')[0];
    handleShifts.current.delete(name);
    const button = deleteButtonCentre(stageRef.current);
    if (!tr || tr.isTransforming() || !button) return;
    const size = anchor.width();
    const centre = anchor.getAbsoluteTransform().point({ x: size / 2, y: size / 2 });
    const box = tr.getAbsoluteTransform();
    const origin = box.point({ x: 0, y: 0 });
    const unit = box.point({ x: 1, y: 0 });
    const along = { x: unit.x - origin.x, y: unit.y - origin.y };
    const middle = box.point({ x: tr.width() / 2, y: tr.height() / 2 });
    const side = (centre.x - middle.x) * along.x + (centre.y - middle.y) * along.y >= 0 ? 1 : -1;
    const clearance = handleClearance(size, tr.anchorStrokeWidth());
    const shift = clearOfButton(centre, button, clearance, along, side);
    if (shift.x === 0 && shift.y === 0) return;
    const at = anchor.getAbsolutePosition();
    anchor.setAbsolutePosition({ x: at.x + shift.x, y: at.y + shift.y });
    handleShifts.current.set(name, shift);
  };
  // The pressed handle's shift is taken back from where the pointer puts it.
  const pullHandle = (_old: Vec, next: Vec): Vec => ({
    x: next.x - pressedShift.current.x,
    y: next.y - pressedShift.current.y,
  });
  const transformStart = () => {
    const tr = transformerRef.current;
    const name = tr?.getActiveAnchor() ?? '';
    pressedShift.current = (name !== 'rotater' && handleShifts.current.get(name)) || { x: 0, y: 0 };
    tr?.update();
    const node = tr?.nodes()[0];
    const pointer = node?.getStage()?.getPointerPosition();
    skewedStart.current =
      node && pointer && name !== 'rotater' && node.skewY() !== 0
        ? {
            box: {
              x: node.x(),
              y: node.y(),
              width: node.width() * node.scaleX(),
              height: node.height() * node.scaleY(),
              rotation: node.rotation(),
              tilt: node.skewY(),
            },
            pointer,
          }
        : null;
  };
  // A tilted node is resized in its own axes, over what the library did.
  const transform = (e: Konva.KonvaEventObject<Event>) => {
    const start = skewedStart.current;
    const tr = transformerRef.current;
    const node = tr?.nodes()[0];
    const pointer = node?.getStage()?.getPointerPosition();
    if (!start || !tr || !node || !pointer) return;
    const anchor = tr.getActiveAnchor() ?? '';
    const evt = e.evt as MouseEvent | undefined;
    const box = skewedResize(start.box, anchor, pointer.x - start.pointer.x, pointer.y - start.pointer.y, {
      keepRatio: evt?.shiftKey === true,
      centred: evt?.altKey === true,
    });
    node.setAttrs({
      x: box.x,
      y: box.y,
      rotation: box.rotation,
      skewX: 0,
      skewY: box.tilt,
      scaleX: box.width / node.width(),
      scaleY: box.height / node.height(),
    });
  };
  const transformEnd = () => {
    skewedStart.current = null;
    pressedShift.current = { x: 0, y: 0 };
  };

  const parts = drawnParts(captureLayer);
  const byKind = <T extends Element['type']>(...kinds: T[]) =>
    elements.filter((e): e is Extract<Element, { type: T }> => (kinds as string[]).includes(e.type));
  const selected = selectedId === null ? undefined : elements.find((e) => e.id === selectedId);
  const editing = editingId === null ? undefined : elements.find((e) => e.id === editingId);
  const clearSelection = () => useEditorStore.getState().setSelectedId(null);

  const closeEditor = (content: string | null) => {
    if (content !== null && isEditable(editing)) {
      useEditorStore
        .getState()
        .updateElement(editing.id, editing.type === 'emoji' ? { emoji: content } : { text: content });
    }
    setEditingId(null);
  };

  return (
    // The outer box takes the zoomed size in the page's layout, so a zoomed-in
    // canvas can be scrolled to every edge.
    <div className="canvas-stage-box" style={{ width: W * zoom, height: H * zoom }}>
      <div ref={wrapperRef} className="canvas-wrapper" style={{ width: W, height: H, transform: `scale(${zoom})` }}>
        <Stage ref={stageRef} width={W} height={H}>
          <Layer name={slideLayerName}>
            {parts.background && (
              // White under the fill: the stores take no transparency, so a
              // background that lets something through shows, and exports, on white.
              <Group name={backgroundNodeName} onClick={clearSelection} onTap={clearSelection}>
                <Rect x={0} y={0} width={W} height={H} fill="#ffffff" />
                <Rect
                  x={0}
                  y={0}
                  width={W}
                  height={H}
                  {...canvasBackgroundFill(variantBackground ?? liveBackground, W, H)}
                />
              </Group>
            )}
            {elements.length === 0 && !hasScreenshot && !isCapturing && (
              <Text
                text={hintText}
                x={0}
                y={H / 2 - 28}
                width={W}
                align="center"
                fontSize={14}
                fontFamily={labelFontFamily}
                fill="rgba(255,255,255,0.22)"
                lineHeight={1.6}
                listening={false}
              />
            )}
            {parts.device && <ScreenshotNode onDragMove={snapDrag} onDragEnd={clearGuides} />}
            {parts.placeholders &&
              byKind('placeholder').map((el) => (
                <PlaceholderNode key={el.id} el={el} onDragMove={snapDrag} onDragEnd={clearGuides} />
              ))}
            {parts.device &&
              byKind('frame').map((el) => (
                <FrameNode key={el.id} el={el} onDragMove={snapDrag} onDragEnd={clearGuides} />
              ))}
            {parts.decor &&
              byKind('image').map((el) => (
                <ImageNode key={el.id} el={el} onDragMove={snapDrag} onDragEnd={clearGuides} />
              ))}
            {parts.text &&
              byKind('text', 'emoji').map((el) => (
                <TextNode
                  key={el.id}
                  el={el}
                  editingId={editingId}
                  onDblClick={startInlineEdit}
                  onDragMove={pointDrag}
                  onDragEnd={clearGuides}
                />
              ))}
            {parts.decor && byKind('arrow').map((el) => <ArrowNode key={el.id} el={el} onDragEnd={clearGuides} />)}
            {parts.decor &&
              byKind('callout').map((el) => (
                <CalloutNode
                  key={el.id}
                  el={el}
                  editingId={editingId}
                  onDblClick={startInlineEdit}
                  onDragEnd={clearGuides}
                />
              ))}
            {pano > 1 &&
              !isCapturing &&
              Array.from({ length: pano - 1 }, (_, i) => {
                const x = ((i + 1) * W) / pano;
                return (
                  <Line
                    key={`pano-${i}`}
                    points={[x, 0, x, H]}
                    stroke="rgba(139,139,245,0.65)"
                    strokeWidth={1.5}
                    dash={[10, 8]}
                    listening={false}
                  />
                );
              })}
            {snapGuides.map((g) => (
              <Line
                key={`${g.type}-${g.pos}`}
                points={g.type === 'v' ? [g.pos, 0, g.pos, H] : [0, g.pos, W, g.pos]}
                stroke="#6366f1"
                strokeWidth={1}
                dash={[4, 4]}
                listening={false}
              />
            ))}
          </Layer>
          <Layer>
            <Transformer
              ref={transformerRef}
              keepRatio={false}
              rotateEnabled={selected?.type !== 'placeholder'}
              rotateAnchorOffset={28}
              rotationSnaps={[]}
              enabledAnchors={resizeHandles}
              anchorSize={11}
              anchorCornerRadius={3}
              anchorStroke="#6366f1"
              anchorStrokeWidth={1.5}
              anchorFill="#ffffff"
              borderStroke="#6366f1"
              borderStrokeWidth={1}
              borderDash={[5, 4]}
              padding={4}
              flipEnabled={false}
              boundBoxFunc={(old, proposed) => boundResize(transformerRef.current, old, proposed)}
              anchorStyleFunc={layOutHandle}
              anchorDragBoundFunc={pullHandle}
              onTransformStart={transformStart}
              onTransform={transform}
              onTransformEnd={transformEnd}
            />
          </Layer>
        </Stage>
        {selectedId !== null && (
          <DeleteButton selectedId={selectedId} stageRef={stageRef} onDelete={() => deleteSelected(selectedId)} />
        )}
        {selected?.type === 'text' && editingId === null && <TextToolbar el={selected} />}
        {isEditable(editing) && <InlineTextEditor key={editing.id} el={editing} onClose={closeEditor} />}
      </div>
    </div>
  );
}
