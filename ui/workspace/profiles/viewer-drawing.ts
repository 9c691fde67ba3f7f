// How the skin viewer draws on each of the launcher's drawing paths. With hardware GL it
// keeps the library's defaults: a frame on every display frame, each rendered into a
// target and then smoothed by an antialiasing pass. Painting on the CPU, llvmpipe also
// rasterises the WebGL frames on the CPU: there the viewer draws 30 frames a second, each
// once, straight to its canvas (the walk keeps its speed; its edges are not smoothed).
import type { SkinViewer } from "skinview3d";

import type { DrawingPath } from "../../ipc/drawing-path";

export type ViewerDrawing = {
  // null: every display frame.
  framesPerSecond: number | null;
  antialias: boolean;
};

export const VIEWER_DRAWING: Record<DrawingPath, ViewerDrawing> = {
  gpu: { framesPerSecond: null, antialias: true },
  cpu: { framesPerSecond: 30, antialias: false },
};

// Without its pass the antialiasing costs nothing: the scene's own pass, then the last
// one, renders to the canvas. Rendering there, three.js would encode the colours for sRGB,
// which the antialiasing pass (a plain shader copying the scene's target) never does: the
// colours are left as that pass leaves them, or the model would look paler.
export function applyViewerDrawing(viewer: Pick<SkinViewer, "fxaaPass" | "renderer">, drawing: ViewerDrawing): void {
  viewer.fxaaPass.enabled = drawing.antialias;
  if (!drawing.antialias) viewer.renderer.outputColorSpace = "srgb-linear";
}
