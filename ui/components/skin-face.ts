// Where the front of the head sits in a player skin. Skins come at 64 x 64, in the legacy
// 64 x 32 layout, and in HD sizes (128 x 128, 256 x 256 and up) that scale the same layout
// by a whole factor; the face is the 8 x 8 square at (8, 8) of the 64-pixel layout, scaled
// with it.

export type FaceSquare = { x: number; y: number; side: number };

// The 64-pixel layout's unit.
const LAYOUT_WIDTH = 64;

// The face square of a skin of this size, in its own pixels; null for a size the 3D
// viewer refuses (neither square nor twice as wide as high) or that is no whole scale of
// the 64-pixel layout.
export function faceSquare(width: number, height: number): FaceSquare | null {
  if (!Number.isInteger(width) || !Number.isInteger(height) || width <= 0) return null;
  if (width % LAYOUT_WIDTH !== 0) return null;
  if (height !== width && height * 2 !== width) return null;
  const scale = width / LAYOUT_WIDTH;
  return { x: 8 * scale, y: 8 * scale, side: 8 * scale };
}
