import { useEffect, useState } from 'react';

// Loads started and not yet over: over is when the picture has reached its
// node (the render that hands it over is committed) or when it failed. The
// captures wait on this rather than on a clock, so a picture that cannot load
// holds them up no longer than the failure takes.
const pending = new Set<HTMLImageElement>();
// Sources whose last load failed, for the captures to tell what they drew
// without.
const failed = new Set<string>();

const waiters: Array<() => void> = [];

// A loaded picture: the image itself, or, while pictures are held, its
// decoded pixels.
export type LoadedImage = HTMLImageElement | ImageBitmap;

// While held, every picture that loads is kept by its source, and a node
// given a kept source shows it at once: a capture that goes back and forth
// between pictures (Export All shows each language's screenshot once per
// variant) loads and decodes each of them once. A raster picture is kept as
// its decoded pixels: the web view drops the decoded pixels of an image that
// others were drawn after, and decodes it again at its next drawing. A
// drawing (SVG) stays an image, drawn sharp at every size.
let held: Map<string, LoadedImage> | null = null;

export function holdLoadedImages(): void {
  held ??= new Map();
}

// The decoded pixels made while pictures were held, each with how many
// nodes show it. A bitmap's pixels are memory of the web view that its
// collector does not count, given back only when the bitmap is closed or,
// much later, collected: an Export All leaves a few per slide, some tens of
// megabytes each. Each is closed as soon as it is neither kept nor shown.
const bitmaps = new Map<ImageBitmap, number>();

function letGo(picture: LoadedImage): void {
  const showing = bitmaps.get(picture as ImageBitmap);
  if (showing === undefined || showing > 0) return;
  for (const kept of held?.values() ?? []) if (kept === picture) return;
  bitmaps.delete(picture as ImageBitmap);
  (picture as ImageBitmap).close();
}

// Forgets the kept pictures; nodes showing one keep it.
export function releaseLoadedImages(): void {
  const was = held;
  held = null;
  for (const picture of was?.values() ?? []) letGo(picture);
}

const isDrawing = (src: string) => /^data:image\/svg\+xml[;,]/i.test(src) || /\.svg([?#]|$)/i.test(src);

// What of a loaded image is kept while pictures are held.
async function keptForm(src: string, image: HTMLImageElement): Promise<LoadedImage> {
  if (isDrawing(src)) return image;
  try {
    const bitmap = await createImageBitmap(image);
    bitmaps.set(bitmap, 0);
    return bitmap;
  } catch {
    return image;
  }
}

export const imageLoadsPending = (): boolean => pending.size > 0;
export const imageLoadFailed = (src: string): boolean => failed.has(src);

// Resolves once no load is pending.
export function imageLoadsOver(): Promise<void> {
  return pending.size === 0 ? Promise.resolve() : new Promise((resolve) => waiters.push(resolve));
}

function over(image: HTMLImageElement) {
  pending.delete(image);
  if (pending.size === 0) for (const resolve of waiters.splice(0)) resolve();
}

// The image at `src` once it has loaded; null before, after a failure, and
// without a source. A new source starts a new load, but for one kept while
// the pictures are held.
export function useLoadedImage(src: string | null | undefined): LoadedImage | null {
  const [loaded, setLoaded] = useState<{ src: string; image: LoadedImage; load: HTMLImageElement | null } | null>(null);
  const kept = src ? held?.get(src) : undefined;
  useEffect(() => {
    if (!src) return;
    const ready = held?.get(src);
    if (ready) {
      setLoaded({ src, image: ready, load: null });
      return;
    }
    let live = true;
    const image = new window.Image();
    pending.add(image);
    const show = (picture: LoadedImage) => {
      if (live) setLoaded({ src, image: picture, load: image });
      else over(image);
    };
    image.onload = () => {
      failed.delete(src);
      const keep = held;
      if (!keep) {
        show(image);
        return;
      }
      void keptForm(src, image).then((picture) => {
        keep.set(src, picture);
        show(picture);
      });
    };
    image.onerror = () => {
      failed.add(src);
      over(image);
    };
    image.src = src;
    return () => {
      live = false;
      image.onload = null;
      image.onerror = null;
      over(image);
    };
  }, [src]);
  useEffect(() => {
    if (loaded?.load) over(loaded.load);
  }, [loaded]);
  const picture = loaded && loaded.src === src ? loaded.image : (kept ?? null);
  useEffect(() => {
    const bitmap = picture as ImageBitmap | null;
    if (!bitmap || !bitmaps.has(bitmap)) return;
    bitmaps.set(bitmap, bitmaps.get(bitmap)! + 1);
    return () => {
      if (!bitmaps.has(bitmap)) return;
      bitmaps.set(bitmap, bitmaps.get(bitmap)! - 1);
      letGo(bitmap);
    };
  }, [picture]);
  return picture;
}
