// A live 3D player model for a skin and an optional cape. One viewer per mounted
// preview; removing the preview releases the viewer and its WebGL context.
import { useEffect, useRef } from "react";
import type { SkinViewer } from "skinview3d";

import { SkinPreviewController, createSkinViewer } from "./skin-preview-controller";

export type SkinPreviewProps = {
  skinUrl?: string;
  capeUrl?: string;
  width: number;
  height: number;
  onReady?: (viewer: SkinViewer, canvas: HTMLCanvasElement) => void;
  className?: string;
};

export function SkinPreview({ skinUrl = "", capeUrl = "", width, height, onReady, className }: SkinPreviewProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const controller = useRef<SkinPreviewController<SkinViewer> | null>(null);
  const latest = useRef({ skinUrl, capeUrl, width, height, onReady });
  latest.current = { skinUrl, capeUrl, width, height, onReady };

  useEffect(() => {
    const { onReady: ready, ...options } = latest.current;
    const created = new SkinPreviewController(canvas.current!, options, createSkinViewer);
    controller.current = created;
    created.start(ready).catch(() => {});
    return () => {
      created.dispose();
      controller.current = null;
    };
  }, []);

  useEffect(() => {
    controller.current?.update({ skinUrl, capeUrl, width, height });
  }, [skinUrl, capeUrl, width, height]);

  return <canvas ref={canvas} className={className} data-testid="skin-preview" />;
}
