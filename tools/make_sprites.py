#!/usr/bin/env python3
"""Draws the user interface's plain shapes into assets/sprites as white RGBA PNGs (an Image's
colour tints them). Run again after changing a shape; the files are committed."""
import math, os, struct, zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "sprites")


def png(path, size, alpha):
    rows = b""
    for y in range(size):
        rows += b"\x00" + b"".join(struct.pack("4B", 255, 255, 255, int(255 * max(0, min(1, alpha(x, y)))))
                                   for x in range(size))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def disc(size, r0, r1):
    c = (size - 1) / 2
    def a(x, y):
        d = math.hypot(x - c, y - c) / c
        inner = 1 if r0 <= 0 else min(1, max(0, (d - r0) * c))
        return inner * min(1, max(0, (r1 - d) * c))
    return a


def rounded(size, radius):
    def a(x, y):
        dx = max(radius - x, 0, x - (size - 1 - radius))
        dy = max(radius - y, 0, y - (size - 1 - radius))
        return min(1, max(0, radius - math.hypot(dx, dy) + 0.5))
    return a


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    png(os.path.join(OUT, "circle.png"), 128, disc(128, 0, 1))
    png(os.path.join(OUT, "ring.png"), 128, disc(128, 0.86, 1))
    png(os.path.join(OUT, "rounded.png"), 64, rounded(64, 14))
