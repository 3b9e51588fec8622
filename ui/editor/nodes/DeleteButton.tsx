import { useLayoutEffect, useState, type RefObject } from 'react';
import type Konva from 'konva';
import { getElementNode } from '../nodeRegistry';
import { useEditorStore } from '../store';
import { keepFromCanvas } from './keepFromCanvas';
import { deleteButtonPoint } from './placement';

// The drawn node's bounding rectangle relative to the stage, when both exist.
export const stageNodeRect = (stage: Konva.Stage | null) => (id: string) => {
  const node = getElementNode(id);
  return node && stage ? node.getClientRect({ relativeTo: stage }) : null;
};

interface DeleteButtonProps {
  selectedId: string;
  stageRef: RefObject<Konva.Stage | null>;
  onDelete: () => void;
}

export function DeleteButton({ selectedId, stageRef, onDelete }: DeleteButtonProps) {
  const elements = useEditorStore((s) => s.elements);
  const screenshot = useEditorStore((s) => s.screenshot);
  const canvasWidth = useEditorStore((s) => s.canvasWidth);
  const [point, setPoint] = useState<{ left: number; top: number } | null>(null);

  // Read after the canvas has committed, so the node's rectangle is the one
  // drawn now and not the one before this change: after every render, since
  // any change of the canvas can move it.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- runs after every render on purpose
  useLayoutEffect(() => {
    const next = deleteButtonPoint(selectedId, elements, screenshot, canvasWidth, stageNodeRect(stageRef.current));
    setPoint((old) => (old?.left === next?.left && old?.top === next?.top ? old : next));
  });

  if (!point) return null;
  return (
    <button
      type="button"
      className="canvas-delete-btn"
      title="Delete"
      style={{ left: point.left, top: point.top }}
      onMouseDown={keepFromCanvas}
      onClick={(e) => {
        e.stopPropagation();
        onDelete();
      }}
    >
      ×
    </button>
  );
}
