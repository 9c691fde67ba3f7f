// The life of one 3D skin viewer: created once per mounted preview (the library is
// loaded on first use, in its own chunk), fed skin, cape and size changes, and torn down
// with its WebGL context released, since every rebuilt passport makes a new viewer.
import type { SkinViewer } from "skinview3d";

export type SkinPreviewOptions = { skinUrl: string; capeUrl: string; width: number; height: number };

// What the controller needs from a viewer; the real one is skinview3d's SkinViewer.
export type PreviewViewer = Pick<SkinViewer, "loadSkin" | "resetSkin" | "loadCape" | "resetCape" | "setSize" | "dispose"> & {
  renderer: { getContext(): WebGLRenderingContext | WebGL2RenderingContext };
};

// Loads the viewer library and gives back its constructor; construction is a separate
// step so that a preview removed while the library loads never creates a context.
export type ViewerFactory<V extends PreviewViewer> = () => Promise<
  (canvas: HTMLCanvasElement, size: { width: number; height: number }) => V
>;

export const createSkinViewer: ViewerFactory<SkinViewer> = async () => {
  const { SkinViewer } = await import("skinview3d");
  return (canvas, { width, height }) => new SkinViewer({ canvas, width, height });
};

// Texture load failures are not reported: the viewer keeps what it had.
const quietly = (load: Promise<void> | void) => {
  if (load) load.catch(() => {});
};

export class SkinPreviewController<V extends PreviewViewer> {
  private viewer: V | null = null;
  private disposed = false;
  private shown: SkinPreviewOptions;

  constructor(
    private readonly canvas: HTMLCanvasElement,
    options: SkinPreviewOptions,
    private readonly factory: ViewerFactory<V>,
  ) {
    this.shown = { ...options };
  }

  // Creates the viewer and loads the textures that were asked for by then.
  async start(onReady?: (viewer: V, canvas: HTMLCanvasElement) => void): Promise<void> {
    const make = await this.factory();
    if (this.disposed) return;
    const viewer = make(this.canvas, { width: this.shown.width, height: this.shown.height });
    this.viewer = viewer;
    if (this.shown.skinUrl) quietly(viewer.loadSkin(this.shown.skinUrl));
    if (this.shown.capeUrl) quietly(viewer.loadCape(this.shown.capeUrl));
    onReady?.(viewer, this.canvas);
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
    if (this.viewer) release(this.viewer);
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
