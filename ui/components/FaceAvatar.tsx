// The face of a player skin (the front of the head, 8 x 8 in the 64-pixel layout and
// larger in HD skins), scaled without smoothing. Draws nothing without a skin address;
// redraws only when the address changes.
import { useEffect, useRef } from "react";

import { joinClasses } from "./join-classes";
import { faceSquare } from "./skin-face";

export type FaceAvatarProps = { skinUrl?: string | null; width?: number; height?: number; className?: string };

export function FaceAvatar({ skinUrl, width = 128, height = 128, className }: FaceAvatarProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const target = canvas.current;
    if (!skinUrl || !target) return;
    let live = true;
    const image = new Image();
    image.crossOrigin = "anonymous";
    image.onload = () => {
      const context = live ? target.getContext("2d") : null;
      if (!context) return;
      context.imageSmoothingEnabled = false;
      context.clearRect(0, 0, target.width, target.height);
      // A size the 3D viewer would refuse stays as empty as a failed load.
      const face = faceSquare(image.naturalWidth, image.naturalHeight);
      if (face) context.drawImage(image, face.x, face.y, face.side, face.side, 0, 0, target.width, target.height);
    };
    image.onerror = () => {
      if (live) target.getContext("2d")?.clearRect(0, 0, target.width, target.height);
    };
    image.src = skinUrl;
    return () => {
      live = false;
    };
    // A size change alone keeps the picture as drawn.
  }, [skinUrl]);
  if (!skinUrl) return null;
  return (
    <canvas
      ref={canvas}
      width={width}
      height={height}
      style={{ width, height }}
      className={joinClasses("face-avatar", className)}
      aria-hidden="true"
    />
  );
}
