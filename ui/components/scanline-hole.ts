// Where the window's scan-line layer leaves a hole: the box of the one element that draws
// every frame (the registry's skin preview). Without GPU compositing WebKit repaints, on
// each of that element's frames, every layer over it; the scan lines are a translucent,
// blended layer across the whole window, so the box draws its share of them beneath its
// canvas once instead (paintScanlinesPart), and the layer goes round it.
import { useLayoutEffect, useSyncExternalStore, type RefObject } from "react";

export type Box = { x: number; y: number; width: number; height: number };
// A hole in the scan-line layer, and the size of the window frame it is in.
export type Hole = Box & { frameWidth: number; frameHeight: number };

let hole: Hole | null = null;
const listeners = new Set<() => void>();

export function setScanlineHole(next: Hole | null): void {
  const same =
    next === hole ||
    (next !== null &&
      hole !== null &&
      (["x", "y", "width", "height", "frameWidth", "frameHeight"] as const).every((key) => next[key] === hole![key]));
  if (same) return;
  hole = next;
  for (const listener of listeners) listener();
}

export function useScanlineHole(): Hole | null {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => hole,
  );
}

// The layout box of `element` in the coordinates of the padding box of its ancestor
// `frame`, border included (transforms of the ancestors between, such as a screen's
// entrance, left out); null when `frame` is not an ancestor it is laid out in.
export function boxIn(element: HTMLElement, frame: HTMLElement): Box | null {
  let x = 0;
  let y = 0;
  let at: HTMLElement = element;
  while (at !== frame) {
    x += at.offsetLeft;
    y += at.offsetTop;
    const parent = at.offsetParent as HTMLElement | null;
    if (!parent) return null;
    if (parent !== frame) {
      x += parent.clientLeft;
      y += parent.clientTop;
    }
    at = parent;
  }
  return { x, y, width: element.offsetWidth, height: element.offsetHeight };
}

// The bands of a `width` × `height` area left around `hole`: the rows above and below it
// across the whole width, and the parts of its rows left and right of it. Empty bands
// are left out.
export function bandsAround(width: number, height: number, hole: Box): Box[] {
  const left = Math.max(0, Math.min(width, hole.x));
  const top = Math.max(0, Math.min(height, hole.y));
  const right = Math.max(left, Math.min(width, hole.x + hole.width));
  const bottom = Math.max(top, Math.min(height, hole.y + hole.height));
  return [
    { x: 0, y: 0, width, height: top },
    { x: 0, y: bottom, width, height: height - bottom },
    { x: 0, y: top, width: left, height: bottom - top },
    { x: right, y: top, width: width - right, height: bottom - top },
  ].filter((band) => band.width > 0 && band.height > 0);
}

// Makes the box of `element` the scan-line layer's hole while it is mounted in the window
// frame (`.window-frame`), following its size.
export function useScanlineHoleOf(element: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const box = element.current;
    const frame = box?.closest<HTMLElement>(".window-frame");
    if (!box || !frame) return;
    const place = () => {
      const at = boxIn(box, frame);
      setScanlineHole(at && at.width > 0 && at.height > 0 ? { ...at, frameWidth: frame.clientWidth, frameHeight: frame.clientHeight } : null);
    };
    place();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(place) : null;
    observer?.observe(box);
    observer?.observe(frame);
    return () => {
      observer?.disconnect();
      setScanlineHole(null);
    };
  }, [element]);
}
