// The delete button sits on the top-right corner of the selection, where the
// transformer draws a handle too, and on a small element it would cover the
// right-hand handles as well. A handle that would lie under the button moves
// sideways until it is clear of it, so every handle can be taken and the
// button still deletes where it is drawn.

// The transformer's eight resize handles.
export const resizeHandles = [
  'top-left',
  'top-center',
  'top-right',
  'middle-right',
  'middle-left',
  'bottom-left',
  'bottom-center',
  'bottom-right',
];

export interface Vec {
  x: number;
  y: number;
}

// The button's radius at its largest (it grows by 1.15 under the pointer),
// with a unit to spare.
export const buttonClearRadius = 11 * 1.15 + 0.5;

// How far a handle's centre must stay from the button's: the button's radius
// and the handle's half diagonal (its square, stroke included, may be turned).
export const handleClearance = (handleSize: number, strokeWidth: number) =>
  buttonClearRadius + ((handleSize + strokeWidth) / 2) * Math.SQRT2;

// The shift that takes a handle centred on `handle` clear of the button
// centred on `button`: along the box's top edge (`along`, a unit vector),
// outward on the handle's own side (`side`, 1 or −1), so that a handle stays
// level with its neighbours and does not rise into what sits above the box
// (the text toolbar).
export function clearOfButton(handle: Vec, button: Vec, clearance: number, along: Vec, side: number): Vec {
  const dx = handle.x - button.x;
  const dy = handle.y - button.y;
  const d2 = dx * dx + dy * dy;
  if (d2 >= clearance * clearance) return { x: 0, y: 0 };
  const dot = dx * along.x + dy * along.y;
  const root = Math.sqrt(dot * dot - d2 + clearance * clearance);
  const s = side >= 0 ? -dot + root : -dot - root;
  return { x: along.x * s, y: along.y * s };
}
