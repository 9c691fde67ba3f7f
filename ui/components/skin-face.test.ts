// The face square of a skin, by the skin's size: every size the 3D viewer takes, and the
// sizes it refuses.
import { describe, expect, test } from "vitest";

import { faceSquare, type FaceSquare } from "./skin-face";

describe("faceSquare", () => {
  test.each<[number, number, FaceSquare | null]>([
    // today's and the legacy layout
    [64, 64, { x: 8, y: 8, side: 8 }],
    [64, 32, { x: 8, y: 8, side: 8 }],
    // HD skins, square and legacy
    [128, 128, { x: 16, y: 16, side: 16 }],
    [128, 64, { x: 16, y: 16, side: 16 }],
    [256, 256, { x: 32, y: 32, side: 32 }],
    [512, 512, { x: 64, y: 64, side: 64 }],
    [1024, 512, { x: 128, y: 128, side: 128 }],
    // neither square nor twice as wide as high
    [64, 48, null],
    [64, 128, null],
    [128, 32, null],
    // not a whole scale of the 64-pixel layout
    [32, 32, null],
    [32, 16, null],
    [96, 96, null],
    [100, 50, null],
    // no picture at all (a body that decoded to nothing)
    [0, 0, null],
    [Number.NaN, Number.NaN, null],
  ])("a %i x %i skin: %j", (width, height, expected) => {
    expect(faceSquare(width, height)).toEqual(expected);
  });
});
