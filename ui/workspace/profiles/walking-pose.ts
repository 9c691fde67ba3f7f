// The registry's look for a fresh viewer: a still camera, and the walking animation
// unless the system asks for reduced motion; then the model stands in its rest pose.
import type { SkinViewer } from "skinview3d";

export type PosedViewer = Pick<SkinViewer, "controls" | "animation" | "disposed">;

export async function poseViewer(viewer: PosedViewer, reducedMotion: boolean): Promise<void> {
  viewer.controls.enableRotate = false;
  viewer.controls.enableZoom = false;
  viewer.controls.enablePan = false;
  if (reducedMotion) return;
  const { WalkingAnimation } = await import("skinview3d");
  if (!viewer.disposed) viewer.animation = new WalkingAnimation();
}
