// Screenshots from outside the program: Xvfb started with `-fbdir DIR` keeps its screen as
// an XWD image in DIR/Xvfb_screen0, updated as the server draws. Reading the file costs a
// few milliseconds, so the screen can be sampled every frame without touching the program.
import { closeSync, openSync, readSync } from "node:fs";
import { deflateSync } from "node:zlib";

// The XWD header: 25 big-endian 32-bit fields, then the window name, then the colour map
// (12 bytes per entry), then the pixels.
function readHeader(fd) {
  const head = Buffer.alloc(100);
  readSync(fd, head, 0, 100, 0);
  const field = (index) => head.readUInt32BE(index * 4);
  const header = {
    headerSize: field(0),
    width: field(4),
    height: field(5),
    byteOrder: field(7),
    bitsPerPixel: field(11),
    bytesPerLine: field(12),
    ncolors: field(19),
  };
  if (header.bitsPerPixel !== 32) throw new Error(`framebuffer: ${header.bitsPerPixel} bits per pixel`);
  header.pixelsAt = header.headerSize + header.ncolors * 12;
  return header;
}

export class Framebuffer {
  constructor(file) {
    this.fd = openSync(file, "r");
    this.header = readHeader(this.fd);
  }

  get width() {
    return this.header.width;
  }

  get height() {
    return this.header.height;
  }

  // The rectangle {x, y, width, height} as packed RGB bytes, every `step`-th pixel of
  // every `step`-th row (a shot of width / step x height / step).
  grab({ x, y, width, height }, step = 1) {
    const { bytesPerLine, pixelsAt, byteOrder } = this.header;
    const rows = Buffer.alloc(bytesPerLine * height);
    readSync(this.fd, rows, 0, rows.length, pixelsAt + y * bytesPerLine);
    const outWidth = Math.floor(width / step);
    const outHeight = Math.floor(height / step);
    const rgb = Buffer.alloc(outWidth * outHeight * 3);
    // LSBFirst (0): B, G, R, X in memory.
    const [r, g, b] = byteOrder === 0 ? [2, 1, 0] : [1, 2, 3];
    for (let row = 0; row < outHeight; row += 1) {
      for (let col = 0; col < outWidth; col += 1) {
        const from = row * step * bytesPerLine + (x + col * step) * 4;
        const to = (row * outWidth + col) * 3;
        rgb[to] = rows[from + r];
        rgb[to + 1] = rows[from + g];
        rgb[to + 2] = rows[from + b];
      }
    }
    return { width: outWidth, height: outHeight, rgb };
  }

  close() {
    closeSync(this.fd);
  }
}

// The share (0 to 1) of pixels on a grid of `step` within `tolerance` of `reference` in
// every channel, over the part `area` {x, y, width, height} of both shots.
export function likeness(shot, reference, area = { x: 0, y: 0, width: shot.width, height: shot.height }, step = 3, tolerance = 24) {
  let same = 0;
  let all = 0;
  for (let row = area.y; row < area.y + area.height; row += step) {
    for (let col = area.x; col < area.x + area.width; col += step) {
      const at = (row * shot.width + col) * 3;
      all += 1;
      if (
        Math.abs(shot.rgb[at] - reference.rgb[at]) <= tolerance &&
        Math.abs(shot.rgb[at + 1] - reference.rgb[at + 1]) <= tolerance &&
        Math.abs(shot.rgb[at + 2] - reference.rgb[at + 2]) <= tolerance
      ) {
        same += 1;
      }
    }
  }
  return all === 0 ? 0 : same / all;
}

// The share of pixels that are not the empty desktop: black, or the compositor's grey
// (#808080) where a mapped window is still transparent.
export function drawnShare(shot, step = 3) {
  let drawn = 0;
  let all = 0;
  const near = (at, value) =>
    Math.abs(shot.rgb[at] - value) <= 6 && Math.abs(shot.rgb[at + 1] - value) <= 6 && Math.abs(shot.rgb[at + 2] - value) <= 6;
  for (let at = 0; at < shot.rgb.length; at += 3 * step) {
    all += 1;
    if (!near(at, 0) && !near(at, 0x80)) drawn += 1;
  }
  return drawn / all;
}

// A PNG of a shot, to look at what the figures were taken from.
export function png(shot) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([length, body, sum]);
  };
  const head = Buffer.alloc(13);
  head.writeUInt32BE(shot.width, 0);
  head.writeUInt32BE(shot.height, 4);
  head[8] = 8; // bit depth
  head[9] = 2; // RGB
  const raw = Buffer.alloc((shot.width * 3 + 1) * shot.height);
  for (let row = 0; row < shot.height; row += 1) {
    shot.rgb.copy(raw, row * (shot.width * 3 + 1) + 1, row * shot.width * 3, (row + 1) * shot.width * 3);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", head),
    chunk("IDAT", deflateSync(raw)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}
