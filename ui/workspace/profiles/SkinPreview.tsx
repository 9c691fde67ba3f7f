// A live 3D player model for a skin and an optional cape. The preview borrows a viewer
// from the page's pool while mounted and shows the viewer's own canvas in its place; it
// draws as the launcher's drawing path asks, and only while the window is shown and
// focused.
import { useEffect, useRef } from "react";
import type { SkinViewer } from "skinview3d";

import { pageAttention } from "../../components/page-attention";
import { drawingPath } from "../../ipc/drawing-path";
import { SkinPreviewController, ViewerPool, skinViewerFactory } from "./skin-preview-controller";
import { VIEWER_DRAWING } from "./viewer-drawing";

export type SkinPreviewProps = {
  skinUrl?: string;
  capeUrl?: string;
  width: number;
  height: number;
  onReady?: (viewer: SkinViewer, canvas: HTMLCanvasElement) => void;
  className?: string;
};

const pagePool = new ViewerPool<SkinViewer>();
const pageDrawing = VIEWER_DRAWING[drawingPath()];
const createSkinViewer = skinViewerFactory(pageDrawing);

export function SkinPreview({ skinUrl = "", capeUrl = "", width, height, onReady, className }: SkinPreviewProps) {
  const host = useRef<HTMLSpanElement>(null);
  const controller = useRef<SkinPreviewController<SkinViewer> | null>(null);
  const latest = useRef({ skinUrl, capeUrl, width, height, onReady, className });
  latest.current = { skinUrl, capeUrl, width, height, onReady, className };

  useEffect(() => {
    const { onReady: ready, className: canvasClass, ...options } = latest.current;
    const created = new SkinPreviewController(host.current!, options, createSkinViewer, pagePool, {
      framesPerSecond: pageDrawing.framesPerSecond,
      attention: pageAttention(),
    });
    controller.current = created;
    const shown = (viewer: SkinViewer, canvas: HTMLCanvasElement) => {
      canvas.className = canvasClass ?? "";
      canvas.dataset.testid = "skin-preview";
      ready?.(viewer, canvas);
    };
    created.start(shown).catch(() => {});
    return () => {
      created.dispose();
      controller.current = null;
    };
  }, []);

  useEffect(() => {
    controller.current?.update({ skinUrl, capeUrl, width, height });
  }, [skinUrl, capeUrl, width, height]);

  return <span ref={host} className="skin-preview-host" />;
}
