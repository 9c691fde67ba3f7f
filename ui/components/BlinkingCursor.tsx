// A terminal cursor that blinks: shown for the first 45 % of every 0.85 s and hidden for
// the rest, switching without fading. Two timers a period toggle its visibility: a CSS
// step animation of the same pace cost more CPU (about 0.8 % of a core at the gate,
// painting without compositing). It stands still (shown) when the system asks for
// reduced motion, as a stylesheet animation cut to one short iteration would, and it
// stops while the page is hidden.
import { useReducedMotion } from "motion/react";
import { useEffect, useRef, type ReactNode } from "react";

import { pageAttention, type AttentionTracker } from "./page-attention";

export const BLINK_PERIOD_MS = 850;
export const BLINK_SHOWN_MS = BLINK_PERIOD_MS * 0.45;

type Blinking = Pick<HTMLElement, "style">;

// Blinks `element` from now on, in step with the clock, while the page is shown; a page
// shown again starts a period afresh. Returns the function that stops it, cursor shown.
export function blink(element: Blinking, attention: AttentionTracker): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let start = 0;
  let pageShown: boolean | null = null;
  const show = (shown: boolean) => {
    element.style.visibility = shown ? "" : "hidden";
  };
  const step = () => {
    const phase = (performance.now() - start) % BLINK_PERIOD_MS;
    const shown = phase < BLINK_SHOWN_MS;
    show(shown);
    // Past the boundary by at most a millisecond, never before it.
    timer = setTimeout(step, Math.ceil((shown ? BLINK_SHOWN_MS : BLINK_PERIOD_MS) - phase));
  };
  // Focus changes alone leave the blink as it is.
  const follow = () => {
    if (attention.state.shown === pageShown) return;
    pageShown = attention.state.shown;
    clearTimeout(timer);
    timer = undefined;
    show(true);
    if (!pageShown) return;
    start = performance.now();
    step();
  };
  follow();
  const unsubscribe = attention.subscribe(follow);
  return () => {
    unsubscribe();
    clearTimeout(timer);
    show(true);
  };
}

export function BlinkingCursor({ className, children }: { className: string; children?: ReactNode }) {
  const cursor = useRef<HTMLSpanElement>(null);
  const reduced = useReducedMotion() === true;
  useEffect(() => {
    if (reduced || !cursor.current) return;
    return blink(cursor.current, pageAttention());
  }, [reduced]);
  return (
    <span ref={cursor} className={className} aria-hidden="true">
      {children}
    </span>
  );
}
