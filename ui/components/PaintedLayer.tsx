// A background drawn once into a canvas the size of its box, and again only when the box
// changes size. Without GPU compositing WebKit repaints on the CPU whatever lies beneath
// a moving element on every frame: a CSS gradient is computed again pixel by pixel, a
// canvas is only copied.
import { useLayoutEffect, useRef, type CSSProperties } from "react";

import type { Painter } from "./backdrops";

export function PaintedLayer({ paint, className, style }: { paint: Painter; className: string; style?: CSSProperties }) {
  const canvas = useRef<HTMLCanvasElement>(null);

  useLayoutEffect(() => {
    const element = canvas.current!;
    const draw = () => {
      // The layout size, which transforms of an animated ancestor do not change.
      const width = element.clientWidth;
      const height = element.clientHeight;
      const scale = window.devicePixelRatio || 1;
      const g = width > 0 && height > 0 ? element.getContext("2d") : null;
      if (!g) return;
      element.width = Math.round(width * scale);
      element.height = Math.round(height * scale);
      g.setTransform(scale, 0, 0, scale, 0, 0);
      paint(g, width, height);
    };
    if (typeof ResizeObserver !== "function") {
      draw();
      return;
    }
    // The observer also reports the first size, before that frame is painted.
    const observer = new ResizeObserver(draw);
    observer.observe(element);
    return () => observer.disconnect();
  }, [paint]);

  return <canvas ref={canvas} className={className} style={style} aria-hidden="true" />;
}
