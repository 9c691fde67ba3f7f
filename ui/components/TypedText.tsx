// Types its text one character at a time after a delay; restarts when a property changes.
//
// The shown length follows the clock and changes at most once a frame. A timer for each
// character (11 to 15 ms on the passport cards, shorter than a frame) rendered several
// texts more often than they were drawn, and fell behind whenever a frame ran long.
import { useEffect, useState } from "react";

import { joinClasses } from "./join-classes";

export type TypedTextProps = { text?: unknown; delay?: number; speed?: number; className?: string };

// How many characters of a `length`-character text are shown `elapsedMs` after typing
// was asked for: none until `delay`, then one more every `speed` ms.
export function typedLength(elapsedMs: number, length: number, delay: number, speed: number): number {
  if (elapsedMs < delay) return 0;
  if (speed <= 0) return length;
  return Math.min(length, Math.floor((elapsedMs - delay) / speed));
}

export function TypedText({ text, delay = 0, speed = 14, className }: TypedTextProps) {
  const full = text === undefined || text === null ? "" : String(text);
  const [count, setCount] = useState(0);
  useEffect(() => {
    setCount(0);
    if (full.length === 0) return;
    const asked = performance.now();
    let frame = 0;
    const step = (now: number) => {
      const shown = typedLength(Math.max(0, now - asked), full.length, delay, speed);
      setCount(shown);
      if (shown < full.length) frame = requestAnimationFrame(step);
    };
    // No frames are asked for while nothing is typed yet.
    const start = setTimeout(() => (frame = requestAnimationFrame(step)), delay);
    return () => {
      clearTimeout(start);
      cancelAnimationFrame(frame);
    };
  }, [full, delay, speed]);
  return <span className={joinClasses("terminal-typed-text", className)}>{full.slice(0, count)}</span>;
}
