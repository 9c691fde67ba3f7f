// The registry's look for a fresh viewer: a still camera and the walking animation.
import type { SkinViewer } from "skinview3d";

export async function startWalking(viewer: SkinViewer): Promise<void> {
  viewer.controls.enableRotate = false;
  viewer.controls.enableZoom = false;
  viewer.controls.enablePan = false;
  const { WalkingAnimation } = await import("skinview3d");
  if (!viewer.disposed) viewer.animation = new WalkingAnimation();
}
