// How the viewer draws on each drawing path: the antialiasing pass, and the colours left
// as that pass leaves them when it is dropped.
import { describe, expect, test } from "vitest";

import { VIEWER_DRAWING, applyViewerDrawing } from "./viewer-drawing";

describe("applyViewerDrawing", () => {
  test.each([
    // path, frames per second, antialiasing pass, colours written to the canvas
    ["gpu", null, true, "srgb"],
    ["cpu", 30, false, "srgb-linear"],
  ] as const)("on the %s path: %s fps, antialiasing %s, output %s", (path, fps, antialias, output) => {
    const viewer = { fxaaPass: { enabled: true }, renderer: { outputColorSpace: "srgb" } };
    applyViewerDrawing(viewer as never, VIEWER_DRAWING[path]);
    expect(VIEWER_DRAWING[path].framesPerSecond).toBe(fps);
    expect(viewer).toEqual({ fxaaPass: { enabled: antialias }, renderer: { outputColorSpace: output } });
  });
});
