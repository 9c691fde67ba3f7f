// How a gauge arc moves on the CPU drawing path. There every drawn frame costs the web
// process a whole rendering update, whatever its size, so a 1 s CSS transition redrawn 60
// times a second keeps about a fifth of a core busy while a download runs. The arc moves
// instead through the frames a 60 Hz display would show under the same 1 s ease, keeping
// only those whose arc ends at least one device pixel from the frame before: a frame that
// would draw the same pixels is not drawn.
import { cubicBezier } from "motion";

// CSS's `ease`, the timing of the gauge's transition.
export const CSS_EASE = cubicBezier(0.25, 0.1, 0.25, 1);
export const DISPLAY_FRAME_MS = 1000 / 60;

export type ArcFrame = { atMs: number; strokePercent: number };

export type ArcMove = {
  durationMs: number;
  // The arc length, in stroke percent, of one device pixel on screen; 0 draws every frame.
  percentPerPixel: number;
};

// The frames of a move from `from` to `to`, each with its time from the start of the move.
// The last one is always `to` at `durationMs`; a move to where the arc is draws nothing.
export function arcFrames(from: number, to: number, { durationMs, percentPerPixel }: ArcMove): ArcFrame[] {
  if (from === to) return [];
  if (!(durationMs > 0)) return [{ atMs: 0, strokePercent: to }];
  const frames: ArcFrame[] = [];
  let drawn = from;
  const count = Math.ceil(durationMs / DISPLAY_FRAME_MS);
  for (let index = 1; index < count; index += 1) {
    const atMs = index * DISPLAY_FRAME_MS;
    const value = from + (to - from) * CSS_EASE(atMs / durationMs);
    if (Math.abs(value - drawn) >= percentPerPixel && value !== drawn) {
      frames.push({ atMs, strokePercent: value });
      drawn = value;
    }
  }
  frames.push({ atMs: durationMs, strokePercent: to });
  return frames;
}

// One arc's drawn length over time: `moveTo` starts a move from wherever the arc is drawn
// now, as a transition that is interrupted does. `draw` writes the length to the element.
export class ArcStepper {
  private drawn: number | null = null;
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly draw: (strokePercent: number) => void,
    private readonly move: () => ArcMove,
  ) {}

  moveTo(target: number): void {
    this.cancel();
    if (this.drawn === null) {
      this.show(target);
      return;
    }
    const frames = arcFrames(this.drawn, target, this.move());
    const started = performance.now();
    const next = (index: number) => {
      if (index >= frames.length) return;
      const wait = Math.max(0, started + frames[index].atMs - performance.now());
      this.timer = setTimeout(() => {
        // A timer that came late draws the latest frame due, not each one it missed.
        let due = index;
        while (due + 1 < frames.length && started + frames[due + 1].atMs <= performance.now()) due += 1;
        this.show(frames[due].strokePercent);
        next(due + 1);
      }, wait);
    };
    next(0);
  }

  cancel(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
  }

  private show(strokePercent: number): void {
    this.drawn = strokePercent;
    this.draw(strokePercent);
  }
}
