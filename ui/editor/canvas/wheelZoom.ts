export const minZoom = 0.25;
export const maxZoom = 3;

// Ctrl or Cmd + wheel: one tenth per notch, out when the wheel moves down.
// Null when the wheel is not a zoom (it then scrolls as usual).
export function wheelZoom(zoom: number, e: { deltaY: number; ctrlKey: boolean; metaKey: boolean }): number | null {
  if (!e.ctrlKey && !e.metaKey) return null;
  const next = e.deltaY > 0 ? zoom - 0.1 : zoom + 0.1;
  return Math.min(maxZoom, Math.max(minZoom, next));
}
