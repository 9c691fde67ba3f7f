// Draws the page's artwork: public/icon.png (512 px, transparent corners), the
// packaging icons ../icons/{32,128,256,512}.png from the same drawing, and
// public/changeTheme.gif (600 x 771, 34 frames of 40 ms, a figure that reads as a
// flat silhouette on a transparent background). Run: node scripts/draw-art.mjs
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import gifenc from "gifenc";
import pngjs from "pngjs";

const { GIFEncoder } = gifenc;
const { PNG } = pngjs;

const here = dirname(fileURLToPath(import.meta.url));
const publicDir = join(here, "..", "public");
const iconsDir = join(here, "..", "..", "icons");

const clamp = (v, lo = 0, hi = 1) => Math.min(hi, Math.max(lo, v));
const mix = (a, b, t) => a + (b - a) * t;

// Signed distances (negative inside).
const sdRoundBox = (px, py, cx, cy, hw, hh, r) => {
  const qx = Math.abs(px - cx) - hw + r;
  const qy = Math.abs(py - cy) - hh + r;
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
};
const sdCircle = (px, py, cx, cy, r) => Math.hypot(px - cx, py - cy) - r;
const sdCapsule = (px, py, ax, ay, bx, by, r) => {
  const pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
  const h = clamp((pax * bax + pay * bay) / (bax * bax + bay * bay));
  return Math.hypot(pax - bax * h, pay - bay * h) - r;
};
const coverage = (d) => clamp(0.5 - d);

// ---- Icon: a rounded terminal plate with a checkpoint gate (two posts, a barrier
// beam and a signal light).
function iconPixel(x, y) {
  const s = 512;
  const plate = sdRoundBox(x, y, s / 2, s / 2, 232, 232, 104);
  const a = coverage(plate);
  if (a <= 0) return [0, 0, 0, 0];
  const t = y / s;
  let r = mix(0x0d, 0x07, t), g = mix(0x12, 0x0b, t), b = mix(0x15, 0x0d, t);
  const glow = clamp(1 - Math.hypot(x - 180, y - 150) / 300) * 0.35;
  r = mix(r, 0x53, glow); g = mix(g, 0xc7, glow); b = mix(b, 0xd8, glow);
  const paint = (d, cr, cg, cb) => {
    const c = coverage(d);
    r = mix(r, cr, c); g = mix(g, cg, c); b = mix(b, cb, c);
  };
  // Plate edge.
  paint(Math.abs(plate + 10) - 5, 0x53, 0xc7, 0xd8);
  // Posts and the lowered barrier beam.
  paint(sdRoundBox(x, y, 158, 300, 26, 108, 12), 0xf4, 0xf1, 0xe8);
  paint(sdRoundBox(x, y, 354, 300, 26, 108, 12), 0xf4, 0xf1, 0xe8);
  paint(sdRoundBox(x, y, 256, 214, 152, 22, 12), 0x53, 0xc7, 0xd8);
  // Stripes on the beam.
  for (const sx of [186, 256, 326]) paint(sdRoundBox(x, y, sx, 214, 12, 22, 3), 0x0f, 0x66, 0x72);
  // Signal light.
  paint(sdCircle(x, y, 256, 318, 34), 0x34, 0xd3, 0x99);
  paint(sdCircle(x, y, 256, 318, 14), 0xd9, 0xfb, 0xee);
  return [r, g, b, a * 255];
}

function drawIcon() {
  const size = 512;
  const pixels = new Float32Array(size * size * 4);
  const samples = [0.25, 0.75];
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      const acc = [0, 0, 0, 0];
      for (const oy of samples) for (const ox of samples) {
        const [r, g, b, a] = iconPixel(x + ox, y + oy);
        acc[0] += r * a; acc[1] += g * a; acc[2] += b * a; acc[3] += a;
      }
      const i = (y * size + x) * 4;
      const alpha = acc[3] / 4;
      pixels[i] = acc[3] ? acc[0] / acc[3] : 0;
      pixels[i + 1] = acc[3] ? acc[1] / acc[3] : 0;
      pixels[i + 2] = acc[3] ? acc[2] / acc[3] : 0;
      pixels[i + 3] = alpha;
    }
  }
  return { size, pixels };
}

// Box-filter downscale with premultiplied alpha.
function downscale(image, size) {
  const f = image.size / size;
  const out = new Float32Array(size * size * 4);
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < f; sy += 1) for (let sx = 0; sx < f; sx += 1) {
        const i = ((y * f + sy) * image.size + (x * f + sx)) * 4;
        const w = image.pixels[i + 3];
        r += image.pixels[i] * w; g += image.pixels[i + 1] * w; b += image.pixels[i + 2] * w; a += w;
      }
      const o = (y * size + x) * 4;
      out[o] = a ? r / a : 0; out[o + 1] = a ? g / a : 0; out[o + 2] = a ? b / a : 0; out[o + 3] = a / (f * f);
    }
  }
  return { size, pixels: out };
}

function writePng(path, image) {
  const png = new PNG({ width: image.size, height: image.size, colorType: 6 });
  for (let i = 0; i < image.pixels.length; i += 1) png.data[i] = Math.round(clamp(image.pixels[i], 0, 255));
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, PNG.sync.write(png));
}

// ---- Theme figure: a keeper in a long coat who raises a lantern and swings it,
// drawn as one flat shape so the page can tint it as a silhouette.
const GIF_W = 600, GIF_H = 771, FRAMES = 34;

function figureDistance(x, y, phase) {
  const sway = Math.sin(phase) * 10;
  const bob = Math.sin(phase * 2) * 6;
  const hipX = 300 + sway * 0.4, hipY = 470 + bob;
  const neckX = 300 + sway, neckY = 250 + bob;
  let d = sdCircle(x, y, neckX + sway * 0.2, 180 + bob, 58); // head
  d = Math.min(d, sdCircle(x, y, neckX + sway * 0.2 - 10, 150 + bob, 64) + 22); // hood
  d = Math.min(d, sdCapsule(x, y, neckX, neckY, hipX, hipY, 70)); // torso
  // Coat flaring towards the hem.
  const coatT = clamp((y - (hipY - 40)) / 220);
  const coatHalf = mix(78, 150, coatT);
  if (y > hipY - 40 && y < 700 + bob) d = Math.min(d, Math.abs(x - hipX - sway * 0.3 * coatT) - coatHalf);
  d = Math.min(d, sdRoundBox(x, y, hipX, 700 + bob, 150, 14, 12));
  // Legs and boots below the coat.
  d = Math.min(d, sdCapsule(x, y, hipX - 50, 690, hipX - 60, 742, 26));
  d = Math.min(d, sdCapsule(x, y, hipX + 50, 690, hipX + 62, 742, 26));
  d = Math.min(d, sdRoundBox(x, y, hipX - 72, 752, 44, 16, 12));
  d = Math.min(d, sdRoundBox(x, y, hipX + 74, 752, 44, 16, 12));
  // Left arm hangs; right arm raises the lantern and swings it.
  d = Math.min(d, sdCapsule(x, y, neckX - 62, neckY + 30, neckX - 110, 420 + bob, 30));
  d = Math.min(d, sdCircle(x, y, neckX - 112, 440 + bob, 30));
  const lift = (Math.sin(phase) + 1) / 2;
  const elbowX = neckX + 120, elbowY = neckY + 110 - lift * 40;
  const handX = neckX + 170 + Math.cos(phase) * 20, handY = neckY - 20 - lift * 70;
  d = Math.min(d, sdCapsule(x, y, neckX + 62, neckY + 30, elbowX, elbowY, 30));
  d = Math.min(d, sdCapsule(x, y, elbowX, elbowY, handX, handY, 26));
  d = Math.min(d, sdCircle(x, y, handX, handY, 28));
  // Lantern hanging from the hand, with a ring handle and a rounded body.
  const swing = Math.sin(phase * 2) * 0.18;
  const lx = handX + Math.sin(swing) * 90, ly = handY + Math.cos(swing) * 90;
  d = Math.min(d, sdCapsule(x, y, handX, handY, lx, ly - 40, 6));
  d = Math.min(d, sdRoundBox(x, y, lx, ly, 40, 52, 16));
  d = Math.min(d, sdRoundBox(x, y, lx, ly - 56, 26, 8, 6));
  return d;
}

function drawFigureGif() {
  const gif = GIFEncoder();
  const palette = [
    [0, 0, 0],
    [24, 28, 30],
  ];
  const index = new Uint8Array(GIF_W * GIF_H);
  for (let f = 0; f < FRAMES; f += 1) {
    const phase = (2 * Math.PI * f) / FRAMES;
    for (let y = 0; y < GIF_H; y += 1) {
      for (let x = 0; x < GIF_W; x += 1) {
        index[y * GIF_W + x] = figureDistance(x + 0.5, y + 0.5, phase) <= 0 ? 1 : 0;
      }
    }
    gif.writeFrame(index, GIF_W, GIF_H, {
      palette,
      delay: 40,
      transparent: true,
      transparentIndex: 0,
      repeat: 0,
      dispose: 2,
    });
  }
  gif.finish();
  return gif.bytes();
}

const icon = drawIcon();
writePng(join(publicDir, "icon.png"), icon);
for (const size of [32, 128, 256, 512]) writePng(join(iconsDir, `${size}.png`), size === 512 ? icon : downscale(icon, size));
mkdirSync(publicDir, { recursive: true });
writeFileSync(join(publicDir, "changeTheme.gif"), drawFigureGif());
console.log("art written to", publicDir, "and", iconsDir);
