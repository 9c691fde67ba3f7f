// Draws one skin viewer in place of the library's own loop: each drawn frame moves the
// pose on by the time that passed since the last one (so the walk keeps its speed at any
// frame rate), at most `framesPerSecond` frames a second, and none while nobody can watch.
// A loop that resumes draws its first frame where the walk stood, without a jump.
import type { SkinViewer } from "skinview3d";

export type LoopViewer = Pick<SkinViewer, "animation" | "playerObject" | "render">;

export type FrameScheduler = {
  request(callback: (time: number) => void): number;
  cancel(id: number): void;
};

const displayFrames: FrameScheduler = {
  request: (callback) => requestAnimationFrame(callback),
  cancel: (id) => cancelAnimationFrame(id),
};

// Half a frame of a 60 Hz display: a frame is due when its interval less this has passed,
// so 30 fps takes every second display frame however the frame times wobble.
const FRAME_SLACK_MS = 1000 / 120;

export class PreviewLoop {
  private frame: number | null = null;
  private lastDrawn: number | null = null;
  private running = false;
  private watched = true;
  private readonly gapMs: number;

  // `framesPerSecond` null: every display frame, as the library draws.
  constructor(
    private readonly viewer: LoopViewer,
    framesPerSecond: number | null,
    private readonly frames: FrameScheduler = displayFrames,
  ) {
    this.gapMs = framesPerSecond === null ? 0 : 1000 / framesPerSecond - FRAME_SLACK_MS;
  }

  start(): void {
    this.running = true;
    this.schedule();
  }

  stop(): void {
    this.running = false;
    this.halt();
  }

  // Whether anybody can see the viewer; the walk stands still while nobody can.
  setWatched(watched: boolean): void {
    this.watched = watched;
    if (watched) this.schedule();
    else this.halt();
  }

  // Draws the viewer as it stands, when no frame is coming to do it: a texture that
  // arrives while the loop waits is shown at once, in the pose it had.
  refresh(): void {
    if (this.frame === null) this.viewer.render();
  }

  private schedule(): void {
    if (this.running && this.watched && this.frame === null) this.frame = this.frames.request(this.tick);
  }

  private halt(): void {
    if (this.frame !== null) this.frames.cancel(this.frame);
    this.frame = null;
    this.lastDrawn = null;
  }

  private readonly tick = (time: number): void => {
    this.frame = null;
    if (this.lastDrawn === null || time - this.lastDrawn >= this.gapMs) {
      const seconds = this.lastDrawn === null ? 0 : (time - this.lastDrawn) / 1000;
      this.lastDrawn = time;
      this.viewer.animation?.update(this.viewer.playerObject, seconds);
      this.viewer.render();
    }
    this.schedule();
  };
}
