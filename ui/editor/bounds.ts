// The range of every number a project holds, one per field. The reader of
// project files and of the automatic save clamps what it reads into these,
// and every handle, field and key of the editor keeps what it writes within
// them: what the editor makes comes back unchanged after a save and an open,
// or an automatic save and a restore, undo steps included.

export interface Range {
  readonly min: number;
  readonly max: number;
}

export const bounds = {
  // Positions, arrow points and box sizes, in canvas units: far past the
  // widest canvas (a three-slot panorama, 2400 units).
  coordinate: { min: -20000, max: 20000 },
  boxSize: { min: 1, max: 20000 },
  rotation: { min: -360, max: 360 },
  tilt: { min: -0.4, max: 0.4 },
  // Texts, emoji and callouts: a character as tall as the tallest canvas
  // (800 units) with room to spare, which a resize by the handles reaches.
  fontSize: { min: 4, max: 1000 },
  strokeWidth: { min: 1, max: 100 },
  opacity: { min: 0, max: 1 },
  rotY: { min: -30, max: 30 },
  gradientAngle: { min: 0, max: 360 },
} as const satisfies Record<string, Range>;

export function clampTo(value: number, range: Range): number {
  return Math.min(range.max, Math.max(range.min, value));
}

export const clampCoordinate = (value: number) => clampTo(value, bounds.coordinate);
export const clampBoxSize = (value: number) => clampTo(value, bounds.boxSize);
