// Centre guides: a box whose centre comes within 5 units of the canvas's
// centre lines snaps onto them.

export interface SnapGuide {
  type: 'v' | 'h';
  pos: number;
}

export interface SnapResult {
  lines: SnapGuide[];
  snapX?: number;
  snapY?: number;
}

const reach = 5;

export function snapToCenter(x: number, y: number, width: number, height: number, W: number, H: number): SnapResult {
  const result: SnapResult = { lines: [] };
  if (Math.abs(x + width / 2 - W / 2) < reach) {
    result.snapX = W / 2 - width / 2;
    result.lines.push({ type: 'v', pos: W / 2 });
  }
  if (Math.abs(y + height / 2 - H / 2) < reach) {
    result.snapY = H / 2 - height / 2;
    result.lines.push({ type: 'h', pos: H / 2 });
  }
  return result;
}

// The same guides for a point (a text's origin); nothing moves.
export function pointGuides(x: number, y: number, W: number, H: number): SnapGuide[] {
  return snapToCenter(x, y, 0, 0, W, H).lines;
}

export function sameGuides(a: readonly SnapGuide[], b: readonly SnapGuide[]): boolean {
  return a.length === b.length && a.every((g, i) => g.type === b[i].type && g.pos === b[i].pos);
}
