// STAND-IN until the image export's shared helpers are merged: the video
// needs only `nextFrame`. Replace this file's body with a re-export of the
// shared one; nothing else imports from here.

export function nextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}
