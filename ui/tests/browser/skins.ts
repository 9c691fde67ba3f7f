// Player skins in the game's texture layout, drawn here at any scale of the 64-pixel
// layout: today's 64 x 64 layout, the legacy 64 x 32 one, HD sizes, slim arms, an empty
// second layer, or a size the 3D viewer refuses. Each face pixel has its own colour, so a
// face taken from the wrong place or at the wrong scale shows.
import { encodePng, type Rgba } from "./workspace-textures";

const TRANSPARENT: Rgba = [0, 0, 0, 0];
const BODY: Rgba = [40, 90, 160, 255];
// The second layer (hat, jacket, sleeves, trousers), which the face avatar never draws.
export const SECOND_LAYER: Rgba = [255, 0, 255, 255];

// The colour of face pixel (x, y), 0 to 7 each, in the 64-pixel layout.
export function faceColour(x: number, y: number): Rgba {
  return [30 + 30 * x, 30 + 30 * y, 230 - 12 * (x + y), 255];
}

type Area = [x: number, y: number, w: number, h: number];

// First-layer areas of the 64-pixel layout: head, the 64 x 32 layout's body row, and the
// 64 x 64 layout's left leg and left arm.
const FIRST_LAYER: Area[] = [
  [8, 0, 16, 8],
  [0, 8, 32, 8],
  [4, 16, 8, 4],
  [20, 16, 16, 4],
  [44, 16, 8, 4],
  [0, 20, 56, 12],
  [20, 48, 8, 4],
  [16, 52, 16, 12],
  [36, 48, 8, 4],
  [32, 52, 16, 12],
];
const SECOND: Area[] = [
  [40, 0, 16, 8],
  [32, 8, 32, 8],
  [4, 32, 8, 4],
  [20, 32, 16, 4],
  [44, 32, 8, 4],
  [0, 36, 56, 12],
  [4, 48, 8, 4],
  [0, 52, 16, 12],
  [52, 48, 8, 4],
  [48, 52, 16, 12],
];
// What a 3-pixel arm leaves empty of a 4-pixel one: the last column of the top and bottom
// strips and of the back face, for both arms.
const SLIM_GAPS: Area[] = [
  [50, 16, 2, 4],
  [54, 20, 2, 12],
  [42, 48, 2, 4],
  [46, 52, 2, 12],
];

export type SkinShape = {
  // Width in pixels; the layout is scaled by width / 64.
  width: number;
  // Defaults to the width (square); half the width gives the legacy layout.
  height?: number;
  slim?: boolean;
  secondLayer?: boolean;
};

const inside = (areas: Area[], x: number, y: number) =>
  areas.some(([ax, ay, w, h]) => x >= ax && x < ax + w && y >= ay && y < ay + h);

export function skinPicture({ width, height = width, slim = false, secondLayer = true }: SkinShape): Buffer {
  const scale = width / 64;
  return encodePng(width, height, (px, py) => {
    // The layout pixel this picture pixel belongs to.
    const x = Math.floor(px / scale);
    const y = Math.floor(py / scale);
    if (x >= 8 && x < 16 && y >= 8 && y < 16) return faceColour(x - 8, y - 8);
    if (slim && inside(SLIM_GAPS, x, y)) return TRANSPARENT;
    if (inside(FIRST_LAYER, x, y)) return BODY;
    if (secondLayer && inside(SECOND, x, y)) return SECOND_LAYER;
    return TRANSPARENT;
  });
}

// The face as a canvas of `size` x `size` shows it, scaled by nearest pixel: RGBA rows.
export function expectedFace(size: number): number[] {
  const pixels: number[] = [];
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) pixels.push(...faceColour(Math.floor((x * 8) / size), Math.floor((y * 8) / size)));
  }
  return pixels;
}
