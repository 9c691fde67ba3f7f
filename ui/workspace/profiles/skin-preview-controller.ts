// The life of a 3D skin preview: it borrows a viewer (the library is loaded on first use,
// in its own chunk), puts the viewer's canvas in its place, draws it through its own loop
// while anybody can watch, feeds it skin, cape and size changes, and hands it back when
// removed.
//
// Viewers outlive their previews. WebKit keeps several megabytes for every three.js
// viewer the page has made, even once it is disposed and its context lost, so a new
// viewer for every rebuilt passport card grew the web process by about 5 MB a profile
// switch. A returned viewer is paused and emptied and waits for the next preview.
import type { SkinViewer } from "skinview3d";

import { isWatched, type AttentionTracker } from "../../components/page-attention";
import { PreviewLoop, type FrameScheduler } from "./preview-loop";
import { applyViewerDrawing, type ViewerDrawing } from "./viewer-drawing";

export type SkinPreviewOptions = { skinUrl: string; capeUrl: string; width: number; height: number };

// What the controller needs from a viewer; the real one is skinview3d's SkinViewer.
export type PreviewViewer = Pick<
  SkinViewer,
  | "loadSkin"
  | "resetSkin"
  | "loadCape"
  | "resetCape"
  | "setSize"
  | "dispose"
  | "renderPaused"
  | "canvas"
  | "animation"
  | "playerObject"
  | "render"
> & {
  renderer: { getContext(): WebGLRenderingContext | WebGL2RenderingContext };
};

// Loads the viewer library and gives back its constructor; construction is a separate
// step so that a preview removed while the library loads never creates a context.
export type ViewerFactory<V extends PreviewViewer> = () => Promise<(size: { width: number; height: number }) => V>;

// Viewers drawn as `drawing` says. The library's own loop never runs: the preview's loop
// draws instead.
export const skinViewerFactory =
  (drawing: ViewerDrawing): ViewerFactory<SkinViewer> =>
  async () => {
    const { SkinViewer } = await import("skinview3d");
    return ({ width, height }) => {
      const viewer = new SkinViewer({ width, height, renderPaused: true });
      applyViewerDrawing(viewer, drawing);
      return viewer;
    };
  };

// How a preview is drawn: its frame rate, whether anybody can watch, and (in tests) the
// frames it is drawn in.
export type PreviewDrawing = {
  framesPerSecond: number | null;
  attention: AttentionTracker;
  frames?: FrameScheduler;
};

// Where a preview shows its viewer's canvas.
export type PreviewHost = Pick<HTMLElement, "replaceChildren">;

// Idle viewers, kept for the next preview. One is enough for a screen that shows one
// preview at a time; a second one handed back while one waits is released.
export class ViewerPool<V extends PreviewViewer> {
  private idle: V | null = null;

  take(): V | null {
    const viewer = this.idle;
    this.idle = null;
    return viewer;
  }

  giveBack(viewer: V): void {
    viewer.animation = null;
    viewer.resetSkin();
    viewer.resetCape();
    if (this.idle === null) this.idle = viewer;
    else release(viewer);
  }
}

export class SkinPreviewController<V extends PreviewViewer> {
  private viewer: V | null = null;
  private loop: PreviewLoop | null = null;
  private unwatch: (() => void) | null = null;
  private disposed = false;
  private shown: SkinPreviewOptions;

  constructor(
    private readonly host: PreviewHost,
    options: SkinPreviewOptions,
    private readonly factory: ViewerFactory<V>,
    private readonly pool: ViewerPool<V>,
    private readonly drawing: PreviewDrawing,
  ) {
    this.shown = { ...options };
  }

  // Takes an idle viewer or makes one, shows it with the textures asked for by then,
  // and reports it ready.
  async start(onReady?: (viewer: V, canvas: HTMLCanvasElement) => void): Promise<void> {
    const make = await this.factory();
    if (this.disposed) return;
    const { skinUrl, capeUrl, width, height } = this.shown;
    const reused = this.pool.take();
    const viewer = reused ?? make({ width, height });
    this.viewer = viewer;
    viewer.renderPaused = true;
    if (reused) viewer.setSize(width, height);
    const { framesPerSecond, attention, frames } = this.drawing;
    const loop = new PreviewLoop(viewer, framesPerSecond, frames);
    this.loop = loop;
    loop.setWatched(isWatched(attention.state));
    this.unwatch = attention.subscribe((now) => loop.setWatched(isWatched(now)));
    if (skinUrl) this.load(viewer.loadSkin(skinUrl));
    if (capeUrl) this.load(viewer.loadCape(capeUrl));
    this.host.replaceChildren(viewer.canvas);
    loop.start();
    onReady?.(viewer, viewer.canvas);
  }

  // A texture is shown once it arrives, also while the walk stands still. Load failures
  // are not reported: the viewer keeps what it had.
  private load(loading: Promise<void> | void): void {
    if (!loading) return;
    loading.then(
      () => {
        if (!this.disposed) this.loop?.refresh();
      },
      () => {},
    );
  }

  update(next: SkinPreviewOptions): void {
    const before = this.shown;
    this.shown = { ...next };
    const viewer = this.viewer;
    if (!viewer || this.disposed) return;
    if (next.skinUrl !== before.skinUrl) {
      if (next.skinUrl) this.load(viewer.loadSkin(next.skinUrl));
      else viewer.resetSkin();
    }
    if (next.capeUrl !== before.capeUrl) {
      if (next.capeUrl) this.load(viewer.loadCape(next.capeUrl));
      else viewer.resetCape();
    }
    if (next.width !== before.width || next.height !== before.height) viewer.setSize(next.width, next.height);
    this.loop?.refresh();
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.unwatch?.();
    this.loop?.stop();
    this.loop = null;
    if (this.viewer) {
      this.host.replaceChildren();
      this.pool.giveBack(this.viewer);
    }
    this.viewer = null;
  }
}

// Disposing frees the library's buffers and textures; losing the context hands the
// GPU context back at once instead of whenever the canvas is collected.
function release(viewer: PreviewViewer): void {
  const context = viewer.renderer.getContext();
  viewer.dispose();
  context.getExtension("WEBGL_lose_context")?.loseContext();
}
