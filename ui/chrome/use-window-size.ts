// The window's inner size, following resizes; null where there is no window size.
import { useEffect, useState } from "react";

export type WindowSize = { width: number; height: number } | null;

function read(): WindowSize {
  if (typeof window === "undefined" || !window.innerWidth || !window.innerHeight) return null;
  return { width: window.innerWidth, height: window.innerHeight };
}

export function useWindowSize(): WindowSize {
  const [size, setSize] = useState(read);
  useEffect(() => {
    const update = () => setSize(read());
    window.addEventListener("resize", update);
    return () => window.removeEventListener("resize", update);
  }, []);
  return size;
}

// Diameter of a disc that covers the window: `factor` diagonals plus `extra`.
export function coverDiameter(size: WindowSize, factor: number, extra: number, fallback: number): number {
  if (!size) return fallback;
  return factor * Math.hypot(size.width, size.height) + extra;
}
