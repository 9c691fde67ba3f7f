// Display frames a test hands out by hand, for code that draws in requestAnimationFrame
// callbacks: `run(time)` runs the callbacks asked for so far with that frame time.
import type { FrameScheduler } from "../workspace/profiles/preview-loop";

export function manualFrames() {
  let next = 1;
  const waiting = new Map<number, (time: number) => void>();
  const frames: FrameScheduler & { run(time: number): void; readonly waiting: number } = {
    request(callback) {
      waiting.set(next, callback);
      return next++;
    },
    cancel(id) {
      waiting.delete(id);
    },
    run(time) {
      const due = [...waiting.values()];
      waiting.clear();
      for (const callback of due) callback(time);
    },
    get waiting() {
      return waiting.size;
    },
  };
  return frames;
}

