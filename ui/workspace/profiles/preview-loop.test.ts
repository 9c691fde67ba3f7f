// The preview's own drawing loop: frames drawn at the rate asked for, the walk moved on
// by the time that passed, nothing drawn while nobody can watch, and a resumed walk that
// goes on from where it stood.
import { PlayerObject, WalkingAnimation } from "skinview3d";
import { describe, expect, test, vi } from "vitest";

import { manualFrames } from "../../tests/manual-frames";
import { PreviewLoop } from "./preview-loop";

function walkingViewer() {
  return { animation: new WalkingAnimation(), playerObject: new PlayerObject(), render: vi.fn() };
}

// Runs the frames of a `hz` display from `from` to `from + ms`, both ends included;
// returns the time of the frame after the last.
function display(frames: ReturnType<typeof manualFrames>, hz: number, from: number, ms: number) {
  const count = Math.round((ms * hz) / 1000);
  for (let i = 0; i <= count; i += 1) frames.run(from + (i * 1000) / hz);
  return from + ((count + 1) * 1000) / hz;
}

describe("PreviewLoop", () => {
  test.each([
    // frames per second asked for, display rate, drawn frames in one second
    [null, 60, 61],
    [30, 60, 31],
    [30, 144, 37],
    [null, 144, 145],
  ])("at %s fps on a %i Hz display draws %i frames in a second", (fps, hz, drawn) => {
    const frames = manualFrames();
    const viewer = walkingViewer();
    new PreviewLoop(viewer, fps, frames).start();
    display(frames, hz, 0, 1000);
    expect(viewer.render).toHaveBeenCalledTimes(drawn);
  });

  test("moves the walk on by the time that passed, the same at any frame rate", () => {
    const progress = [null, 30].map((fps) => {
      const frames = manualFrames();
      const viewer = walkingViewer();
      new PreviewLoop(viewer, fps, frames).start();
      display(frames, 60, 0, 2000);
      return viewer.animation.progress;
    });
    expect(progress[0]).toBeCloseTo(2, 5);
    expect(progress[1]).toBeCloseTo(2, 5);
  });

  test("draws nothing while nobody watches, and resumes where the walk stood", () => {
    const frames = manualFrames();
    const viewer = walkingViewer();
    const loop = new PreviewLoop(viewer, 30, frames);
    loop.start();
    let time = display(frames, 60, 0, 1000);
    const stood = viewer.animation.progress;
    loop.setWatched(false);
    expect(frames.waiting).toBe(0);
    viewer.render.mockClear();
    time = display(frames, 60, time, 5000);
    expect(viewer.render).not.toHaveBeenCalled();

    loop.setWatched(true);
    frames.run(time);
    expect(viewer.render).toHaveBeenCalledTimes(1);
    expect(viewer.animation.progress).toBe(stood);
    display(frames, 60, time + 1000 / 60, 1000);
    expect(viewer.animation.progress).toBeCloseTo(stood + 1, 1);
  });

  test("stopped, asks for no frame, also when watched again", () => {
    const frames = manualFrames();
    const loop = new PreviewLoop(walkingViewer(), 30, frames);
    loop.start();
    loop.stop();
    loop.setWatched(true);
    expect(frames.waiting).toBe(0);
  });

  test("a refresh draws at once only when no frame is coming", () => {
    const frames = manualFrames();
    const viewer = walkingViewer();
    const loop = new PreviewLoop(viewer, 30, frames);
    loop.setWatched(false);
    loop.start();
    loop.refresh();
    expect(viewer.render).toHaveBeenCalledTimes(1);
    expect(viewer.animation.progress).toBe(0);
    loop.setWatched(true);
    loop.refresh();
    expect(viewer.render).toHaveBeenCalledTimes(1);
  });
});
