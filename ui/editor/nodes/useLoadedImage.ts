import { useEffect, useState } from 'react';

// The image at `src` once it has loaded; null before, after a failure, and
// without a source. A new source starts a new load.
export function useLoadedImage(src: string | null | undefined): HTMLImageElement | null {
  const [loaded, setLoaded] = useState<{ src: string; image: HTMLImageElement } | null>(null);
  useEffect(() => {
    if (!src) return;
    let live = true;
    const image = new window.Image();
    image.onload = () => {
      if (live) setLoaded({ src, image });
    };
    image.src = src;
    return () => {
      live = false;
      image.onload = null;
    };
  }, [src]);
  return loaded && loaded.src === src ? loaded.image : null;
}
