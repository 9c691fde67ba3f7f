// The life of a 3D skin preview: it borrows a viewer (the library is loaded on first use,
// in its own chunk), puts the viewer's canvas in its place, feeds it skin, cape and size
// changes, and hands it back when removed.
//
// Viewers outlive their previews. WebKit keeps several megabytes for every three.js
// viewer the page has made, even once it is disposed and its context lost, so a new
// viewer for every rebuilt passport card grew the web process by about 5 MB a profile
// switch. A returned viewer is paused and emptied and waits for the next preview.
import type { SkinViewer } from "skinview3d";

export type SkinPreviewOptions = { skinUrl: string; capeUrl: string; width: number; height: number };

// What the controller needs from a viewer; the real one is skinview3d's SkinViewer.
export type PreviewViewer = Pick<
  SkinViewer,
  "loadSkin" | "resetSkin" | "loadCape" | "resetCape" | "setSize" | "dispose" | "renderPaused" | "canvas" | "animation"
> & {
  renderer: { getContext(): WebGLRenderingContext | WebGL2RenderingContext };
};

// Loads the viewer library and gives back its constructor; construction is a separate
// step so that a preview removed while the library loads never creates a context.
export type ViewerFactory<V extends PreviewViewer> = () => Promise<(size: { width: number; height: number }) => V>;

export const createSkinViewer: ViewerFactory<SkinViewer> = async () => {
  const { SkinViewer } = await import("skinview3d");
  return ({ width, height }) => new SkinViewer({ width, height });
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
    viewer.renderPaused = true;
    viewer.animation = null;
    viewer.resetSkin();
    viewer.resetCape();
    if (this.idle === null) this.idle = viewer;
    else release(viewer);
  }
}

// Texture load failures are not reported: the viewer keeps what it had.
const quietly = (load: Promise<void> | void) => {
  if (load) load.catch(() => {});
};

export class SkinPreviewController<V extends PreviewViewer> {
  private viewer: V | null = null;
  private disposed = false;
  private shown: SkinPreviewOptions;

  constructor(
    private readonly host: PreviewHost,
    options: SkinPreviewOptions,
    private readonly factory: ViewerFactory<V>,
    private readonly pool: ViewerPool<V>,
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
    if (reused) viewer.setSize(width, height);
    if (skinUrl) quietly(viewer.loadSkin(skinUrl));
    if (capeUrl) quietly(viewer.loadCape(capeUrl));
    this.host.replaceChildren(viewer.canvas);
    viewer.renderPaused = false;
    onReady?.(viewer, viewer.canvas);
  }

  update(next: SkinPreviewOptions): void {
    const before = this.shown;
    this.shown = { ...next };
    const viewer = this.viewer;
    if (!viewer || this.disposed) return;
    if (next.skinUrl !== before.skinUrl) {
      if (next.skinUrl) quietly(viewer.loadSkin(next.skinUrl));
      else viewer.resetSkin();
    }
    if (next.capeUrl !== before.capeUrl) {
      if (next.capeUrl) quietly(viewer.loadCape(next.capeUrl));
      else viewer.resetCape();
    }
    if (next.width !== before.width || next.height !== before.height) viewer.setSize(next.width, next.height);
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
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
