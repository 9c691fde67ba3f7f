// Frames per second as page script sees them: requestAnimationFrame callbacks counted over
// a span, through a WebDriver session (tests/harness/launcher.mjs). The counter starts in
// one script and is read in another, so a player's action can run in between.
import { sleep } from "../../tests/harness/wait.mjs";
import { round } from "./stats.mjs";


export async function startFrames(session, spanMs) {
  await session.script(
    `const span = arguments[0];
     const record = { times: [], done: false };
     window.__benchFrames = record;
     const start = performance.now();
     const tick = (time) => {
       record.times.push(time);
       if (time - start < span) requestAnimationFrame(tick);
       else record.done = true;
     };
     requestAnimationFrame(tick);
     return true;`,
    [spanMs],
  );
}

// { fps, frames, longestFrameMs, spanMs } of the span started by startFrames.
export async function readFrames(session, spanMs) {
  await sleep(spanMs);
  for (let i = 0; i < 200; i += 1) {
    const record = await session.script("return window.__benchFrames", []);
    if (record?.done || i === 199) {
      const times = record?.times ?? [];
      if (times.length < 2) return { fps: 0, frames: times.length, longestFrameMs: null, spanMs: 0 };
      const span = times.at(-1) - times[0];
      let longest = 0;
      for (let j = 1; j < times.length; j += 1) longest = Math.max(longest, times[j] - times[j - 1]);
      return {
        fps: round(((times.length - 1) * 1000) / span, 1),
        frames: times.length,
        longestFrameMs: round(longest, 1),
        spanMs: round(span),
      };
    }
    await sleep(100);
  }
  throw new Error("unreachable");
}

// The frame rate over `spanMs` while `action` (optional) runs.
export async function frameRate(session, spanMs, action = async () => {}) {
  await startFrames(session, spanMs);
  await action();
  return readFrames(session, spanMs);
}
