#!/usr/bin/env python3
"""Draws the development service's pictures: player skins (64x64 game layout, and HD
skins that scale it), capes (64x32 game layout) and sector card and page images. Standard library only (zlib,
struct), so the PNGs can be redrawn anywhere:

    python3 devservice/art/draw_assets.py devservice/data/assets

The output is deterministic; the committed PNGs are this script's output.
"""

import math
import os
import struct
import sys
import zlib

TRANSPARENT = (0, 0, 0, 0)


class Canvas:
    def __init__(self, width, height, fill=TRANSPARENT):
        self.width = width
        self.height = height
        self.pixels = [list(fill) for _ in range(width * height)]

    def put(self, x, y, rgba):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = list(rgba)

    def rect(self, x, y, w, h, rgba):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.put(xx, yy, rgba)

    def png(self):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)  # filter type: none
            for x in range(self.width):
                raw.extend(self.pixels[y * self.width + x])

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def shade(rgb, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in rgb) + (255,)


def cuboid(canvas, u, v, w, h, d, rgb, pattern=None):
    """Paints one box of the game's texture layout: top and bottom strips above, then the
    right, front, left and back faces. The side faces are shaded so the model reads in 3D."""
    faces = [
        (u + d, v, w, d, 1.15),  # top
        (u + d + w, v, w, d, 0.7),  # bottom
        (u, v + d, d, h, 0.85),  # right
        (u + d, v + d, w, h, 1.0),  # front
        (u + d + w, v + d, d, h, 0.85),  # left
        (u + d + w + d, v + d, w, h, 0.8),  # back
    ]
    for fx, fy, fw, fh, factor in faces:
        for y in range(fh):
            for x in range(fw):
                tint = factor * (1.0 - 0.05 * ((x + y) % 3 == 0))
                if pattern:
                    tint *= pattern(x, y)
                canvas.put(fx + x, fy + y, shade(rgb, tint))


def skin(palette):
    c = Canvas(64, 64)
    skin_rgb, hair_rgb, shirt_rgb, trousers_rgb, eye_rgb = palette
    cuboid(c, 0, 0, 8, 8, 8, skin_rgb)  # head
    # hair: top of the head, the upper rows of the side and back faces
    c.rect(8, 0, 8, 8, shade(hair_rgb, 1.1))
    for face_x in (0, 16, 24):
        c.rect(face_x, 8, 8, 2, shade(hair_rgb, 0.9))
    c.rect(24, 8, 8, 5, shade(hair_rgb, 0.85))
    c.rect(8, 8, 8, 1, shade(hair_rgb, 1.0))  # fringe
    # face on the front of the head
    c.put(9, 12, (255, 255, 255, 255))
    c.put(10, 12, shade(eye_rgb, 1.0))
    c.put(13, 12, shade(eye_rgb, 1.0))
    c.put(14, 12, (255, 255, 255, 255))
    c.rect(11, 14, 2, 1, shade(skin_rgb, 0.6))
    stripes = lambda x, y: 0.85 if y % 4 == 3 else 1.0
    cuboid(c, 16, 16, 8, 12, 4, shirt_rgb, stripes)  # body
    cuboid(c, 40, 16, 4, 12, 4, shirt_rgb, stripes)  # right arm
    cuboid(c, 32, 48, 4, 12, 4, shirt_rgb, stripes)  # left arm
    for arm_u, arm_v in ((40, 16), (32, 48)):  # bare hands
        for fx in range(arm_u, arm_u + 16):
            c.rect(fx, arm_v + 4 + 9, 1, 3, shade(skin_rgb, 0.9))
    cuboid(c, 0, 16, 4, 12, 4, trousers_rgb)  # right leg
    cuboid(c, 16, 48, 4, 12, 4, trousers_rgb)  # left leg
    for leg_u, leg_v in ((0, 16), (16, 48)):  # boots
        c.rect(leg_u, leg_v + 4 + 10, 16, 2, shade((40, 32, 28), 1.0))
    # a visor on the hat layer so the overlay is exercised too
    c.rect(40, 8, 8, 1, shade((30, 200, 210), 1.0))
    return c


def hd(canvas, scale):
    """An HD skin: the 64-pixel layout scaled by a whole factor, nearest pixel, with detail
    only the larger size can hold: a fine weave over every painted pixel and a glint in
    each eye, so the face differs pixel by pixel from its 64-pixel original."""
    c = Canvas(canvas.width * scale, canvas.height * scale)
    for y in range(c.height):
        for x in range(c.width):
            r, g, b, a = canvas.pixels[(y // scale) * canvas.width + x // scale]
            if a:
                tint = 0.82 if (x * 3 + y * 5) % 7 == 0 else 1.0
                r, g, b, _ = shade((r, g, b), tint)
            c.pixels[y * c.width + x] = [r, g, b, a]
    for eye_x in (10, 13):  # the eyes' pixels at (10, 12) and (13, 12)
        c.rect(eye_x * scale, 12 * scale, max(1, scale // 2), max(1, scale // 2), (255, 255, 255, 255))
    return c


def cape(outer_rgb, emblem_rgb):
    c = Canvas(64, 32)
    # layout: top (1,0,10,1), bottom (11,0,10,1), right (0,1,1,16), front (1,1,10,16),
    # left (11,1,1,16), back (12,1,10,16)
    c.rect(1, 0, 20, 1, shade(outer_rgb, 0.8))
    c.rect(0, 1, 22, 16, shade(outer_rgb, 1.0))
    c.rect(0, 1, 1, 16, shade(outer_rgb, 0.7))
    c.rect(11, 1, 1, 16, shade(outer_rgb, 0.7))
    for face_x in (1, 12):
        c.rect(face_x, 1, 10, 1, shade(emblem_rgb, 0.8))
        c.rect(face_x, 16, 10, 1, shade(emblem_rgb, 0.8))
        # a diamond emblem in the middle of each face
        for dy in range(-3, 4):
            half = 3 - abs(dy)
            c.rect(face_x + 5 - half, 8 + dy, 2 * half, 1, shade(emblem_rgb, 1.0))
    return c


def landscape(width, height, sky_top, sky_bottom, ground_rgb, seed):
    c = Canvas(width, height)
    horizon = int(height * 0.62)
    for y in range(height):
        t = y / max(1, horizon)
        sky = tuple(int(a + (b - a) * min(1.0, t)) for a, b in zip(sky_top, sky_bottom))
        for x in range(width):
            c.pixels[y * width + x] = [*sky, 255]
    # a glowing terminal grid line along the horizon, behind the hills
    c.rect(0, horizon, width, max(1, height // 120), (90, 230, 235, 255))
    # two ridges of blocky hills, the nearer one darker
    for layer, (factor, amp, base) in enumerate(((0.75, 0.16, 0.58), (0.45, 0.1, 0.74))):
        step = max(4, width // 48)
        for x0 in range(0, width, step):
            phase = seed * 1.7 + layer * 2.3
            ridge = base + amp * math.sin(x0 / width * 6.3 + phase) * math.cos(x0 / width * 2.1 + seed)
            top = int(height * ridge)
            c.rect(x0, top, step, height - top, shade(ground_rgb, factor))
    return c


SKINS = {
    "ranger.png": ((226, 178, 140), (92, 58, 30), (46, 125, 90), (52, 60, 92), (40, 90, 160)),
    "warden.png": ((196, 150, 112), (24, 24, 28), (160, 48, 48), (40, 40, 46), (30, 140, 70)),
    "courier.png": ((240, 200, 170), (210, 170, 60), (60, 90, 180), (90, 70, 50), (90, 60, 30)),
}

# HD skins: file name, palette and scale of the 64-pixel layout.
HD_SKINS = {
    "smith-hd.png": (((214, 160, 120), (58, 40, 36), (140, 190, 40), (70, 56, 48), (30, 110, 190)), 2),
    "archer-hd.png": (((236, 196, 160), (170, 60, 40), (150, 40, 200), (44, 70, 52), (60, 150, 60)), 4),
}

CAPES = {
    "tarnwick.png": ((28, 60, 96), (90, 230, 235)),
    "veteran.png": ((110, 24, 32), (240, 196, 64)),
}

SECTORS = {
    "borealis": ((20, 36, 70), (120, 180, 220), (60, 110, 80), 1),
    "ember": ((60, 16, 20), (230, 120, 60), (80, 44, 36), 2),
    "frontier": ((24, 24, 40), (170, 150, 210), (70, 70, 90), 3),
}


def write(path, canvas):
    with open(path, "wb") as out:
        out.write(canvas.png())


def main(out_dir):
    for sub in ("skins", "capes", "sectors"):
        os.makedirs(os.path.join(out_dir, sub), exist_ok=True)
    for name, palette in SKINS.items():
        write(os.path.join(out_dir, "skins", name), skin(palette))
    for name, (palette, scale) in HD_SKINS.items():
        write(os.path.join(out_dir, "skins", name), hd(skin(palette), scale))
    for name, (outer, emblem) in CAPES.items():
        write(os.path.join(out_dir, "capes", name), cape(outer, emblem))
    for name, (top, bottom, ground, seed) in SECTORS.items():
        write(os.path.join(out_dir, "sectors", name + "-card.png"),
              landscape(320, 180, top, bottom, ground, seed))
        write(os.path.join(out_dir, "sectors", name + "-page.png"),
              landscape(640, 400, top, bottom, ground, seed))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "assets"))
