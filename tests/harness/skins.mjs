// A player's skin as the window should show it: the face avatar (the skin's face square,
// scaled by nearest pixel) and the 3D preview (the model in the skin's colours), compared
// with pictures of the screen (RGB shots, as the framebuffer gives them).
import { createRequire } from "node:module";
import path from "node:path";

const fromPage = createRequire(path.join(import.meta.dirname, "..", "..", "ui", "package.json"));
const { PNG } = fromPage("pngjs");

// The skin at `url`, decoded: {width, height, data} with RGBA bytes.
export async function fetchSkin(url) {
  const response = await fetch(url, { signal: AbortSignal.timeout(20000) });
  if (!response.ok) throw new Error(`${url} answered ${response.status}`);
  return PNG.sync.read(Buffer.from(await response.arrayBuffer()));
}

// The face square of the 64-pixel layout, (8, 8) with side 8, scaled by width / 64.
function faceSquare(skin) {
  const scale = skin.width / 64;
  return { x: 8 * scale, y: 8 * scale, side: 8 * scale };
}

const skinPixel = (skin, x, y) => [...skin.data.subarray((y * skin.width + x) * 4, (y * skin.width + x) * 4 + 4)];

// Compares a shot of a face avatar with the skin's face. Only pixels that are clearly
// inside one face pixel are compared (a pixel whose centre falls near the edge of two may
// show either), and none in the rounded corners (`radius`). The window's scan-line layer
// lightens what it covers by a few steps, hence `tolerance`. Returns how many pixels were
// compared, how many differ, and how many colours the face has there.
export function compareFace(skin, shot, { radius, tolerance = 16 }) {
  const face = faceSquare(skin);
  const size = shot.width;
  const near = (at) => {
    const part = at - Math.floor(at);
    return part < 0.15 || part > 0.85;
  };
  const inCorner = (x, y) => {
    const dx = Math.max(radius - x - 0.5, x + 0.5 - (size - radius), 0);
    const dy = Math.max(radius - y - 0.5, y + 0.5 - (size - radius), 0);
    return dx > 0 && dy > 0 && Math.hypot(dx, dy) > radius - 1.5;
  };
  let compared = 0;
  let mismatches = 0;
  const colours = new Set();
  for (let y = 0; y < size; y += 1) {
    const v = ((y + 0.5) * face.side) / size;
    if (near(v)) continue;
    for (let x = 0; x < size; x += 1) {
      const u = ((x + 0.5) * face.side) / size;
      if (near(u) || inCorner(x, y)) continue;
      const want = skinPixel(skin, face.x + Math.floor(u), face.y + Math.floor(v));
      const at = (y * shot.width + x) * 3;
      compared += 1;
      colours.add(want.join());
      if ([0, 1, 2].some((channel) => Math.abs(shot.rgb[at + channel] - want[channel]) > tolerance)) mismatches += 1;
    }
  }
  return { compared, mismatches, colours: colours.size };
}

function hue([r, g, b]) {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  if (max === min) return { hue: 0, saturation: 0 };
  const delta = max - min;
  const sector = max === r ? (g - b) / delta + 6 : max === g ? (b - r) / delta + 2 : (r - g) / delta + 4;
  return { hue: (sector * 60) % 360, saturation: delta / max };
}

// The shirt's colour: the middle of the torso's front.
export function shirtColour(skin) {
  const scale = skin.width / 64;
  return skinPixel(skin, 24 * scale, 23 * scale).slice(0, 3);
}

// The share of a shot's pixels in the hue of `rgb` (within 15 degrees, clearly coloured):
// the model's lighting darkens and lightens a colour but keeps its hue.
export function hueShare(shot, rgb) {
  const target = hue(rgb);
  let matching = 0;
  const count = shot.width * shot.height;
  for (let at = 0; at < count * 3; at += 3) {
    const seen = hue([shot.rgb[at], shot.rgb[at + 1], shot.rgb[at + 2]]);
    const apart = Math.abs(seen.hue - target.hue);
    if (seen.saturation > 0.35 && Math.min(apart, 360 - apart) <= 15) matching += 1;
  }
  return matching / count;
}
