// The timing of a theme change: the record appears at once, the theme flips 180 ms
// after two animation frames, and the record goes 1280 ms after the call. Calls
// while one runs are dropped. If frames were too slow for the flip to happen by
// the end, it happens then, so a requested toggle is never lost.
export type TransitionRecord = { id: string; willBeDark: boolean };

export type TransitionClock = {
  now(): number;
  requestFrame(callback: () => void): number;
  cancelFrame(handle: number): void;
  setTimer(callback: () => void, ms: number): ReturnType<typeof setTimeout>;
  clearTimer(handle: ReturnType<typeof setTimeout>): void;
};

export const FLIP_DELAY_MS = 180;
export const TRANSITION_MS = 1280;

export const browserClock: TransitionClock = {
  now: () => Date.now(),
  requestFrame: (callback) => requestAnimationFrame(callback),
  cancelFrame: (handle) => cancelAnimationFrame(handle),
  setTimer: (callback, ms) => setTimeout(callback, ms),
  clearTimer: (handle) => clearTimeout(handle),
};

export function createThemeTransition(options: {
  isDark(): boolean;
  flip(): void;
  show(record: TransitionRecord | null): void;
  clock?: TransitionClock;
}) {
  const clock = options.clock ?? browserClock;
  let running = false;
  let flipped = false;
  let frames: number[] = [];
  let timers: Array<ReturnType<typeof setTimeout>> = [];

  const cancelPending = () => {
    frames.forEach((frame) => clock.cancelFrame(frame));
    timers.forEach((timer) => clock.clearTimer(timer));
    frames = [];
    timers = [];
  };

  return {
    request(): void {
      if (running) return;
      cancelPending();
      running = true;
      flipped = false;
      const flipOnce = () => {
        if (flipped) return;
        flipped = true;
        options.flip();
      };
      options.show({ id: `transition-${clock.now()}`, willBeDark: !options.isDark() });
      frames.push(
        clock.requestFrame(() => {
          frames.push(clock.requestFrame(() => timers.push(clock.setTimer(flipOnce, FLIP_DELAY_MS))));
        }),
      );
      timers.push(
        clock.setTimer(() => {
          cancelPending();
          flipOnce();
          running = false;
          options.show(null);
        }, TRANSITION_MS),
      );
    },
    dispose(): void {
      cancelPending();
      running = false;
    },
  };
}
