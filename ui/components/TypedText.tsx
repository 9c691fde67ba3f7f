// Types its text one character at a time after a delay; restarts when a property changes.
import { useEffect, useState } from "react";

import { joinClasses } from "./join-classes";

export type TypedTextProps = { text?: unknown; delay?: number; speed?: number; className?: string };

export function TypedText({ text, delay = 0, speed = 14, className }: TypedTextProps) {
  const full = text === undefined || text === null ? "" : String(text);
  const [count, setCount] = useState(0);
  useEffect(() => {
    setCount(0);
    let interval: ReturnType<typeof setInterval> | undefined;
    const start = setTimeout(() => {
      interval = setInterval(() => {
        setCount((shown) => {
          if (shown + 1 >= full.length) clearInterval(interval);
          return Math.min(shown + 1, full.length);
        });
      }, speed);
    }, delay);
    return () => {
      clearTimeout(start);
      clearInterval(interval);
    };
  }, [full, delay, speed]);
  return <span className={joinClasses("terminal-typed-text", className)}>{full.slice(0, count)}</span>;
}
