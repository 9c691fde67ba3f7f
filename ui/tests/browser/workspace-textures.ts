// Small skin and cape pictures for the workspace browser test, drawn as RGBA and encoded
// as PNG here, and a loopback server that hands them out to another origin with CORS
// (the page loads textures with anonymous cross-origin access).
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { crc32, deflateSync } from "node:zlib";

export type Rgba = [number, number, number, number];
type Rect = { x: number; y: number; w: number; h: number; colour: Rgba };

function chunk(type: string, data: Buffer): Buffer {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body) >>> 0);
  return Buffer.concat([length, body, crc]);
}

export function encodePng(width: number, height: number, pixel: (x: number, y: number) => Rgba): Buffer {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 6; // RGBA
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y += 1) {
    const start = y * (width * 4 + 1);
    rows[start] = 0; // no filter
    for (let x = 0; x < width; x += 1) Buffer.from(pixel(x, y)).copy(rows, start + 1 + x * 4);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

function painted(width: number, height: number, background: Rgba, rects: Rect[]): Buffer {
  return encodePng(width, height, (x, y) => {
    const hit = [...rects].reverse().find((rect) => x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h);
    return hit ? hit.colour : background;
  });
}

export const FACE_RIGHT: Rgba = [250, 250, 250, 255];

// A 64 x 64 skin: the whole texture in one body colour; the front of the head (8, 8)
// with its left half in `face` and its right half in FACE_RIGHT, so a smoothed drawing
// shows blended pixels at the middle; the hat layer's front (40, 8) in `hat`, which the
// avatar must not draw.
export function skinPng(face: Rgba, hat: Rgba = [255, 0, 255, 255]): Buffer {
  return painted(64, 64, [40, 90, 160, 255], [
    { x: 8, y: 8, w: 4, h: 8, colour: face },
    { x: 12, y: 8, w: 4, h: 8, colour: FACE_RIGHT },
    { x: 40, y: 8, w: 8, h: 8, colour: hat },
  ]);
}

export function capePng(colour: Rgba): Buffer {
  return painted(64, 32, colour, []);
}

export type TextureServer = { url: string; requests: string[]; close(): Promise<void> };

export async function serveTextures(files: Record<string, Buffer>): Promise<TextureServer> {
  const requests: string[] = [];
  const server = createServer((request, response) => {
    const path = new URL(request.url ?? "/", "http://x").pathname;
    requests.push(path);
    const file = files[path];
    if (!file) {
      response.writeHead(404, { "access-control-allow-origin": "*" });
      response.end();
      return;
    }
    response.writeHead(200, { "content-type": "image/png", "access-control-allow-origin": "*" });
    response.end(file);
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    close: () => new Promise<void>((done) => server.close(() => done())),
  };
}
