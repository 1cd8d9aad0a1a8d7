#!/usr/bin/env python3
"""Draws the web app's icons: a photograph paper hanging in a darkroom's red safelight.

    python3 tools/make_icons.py OUTDIR

writes icon-192.png, icon-512.png and icon-maskable-512.png (the maskable one keeps its picture
inside the middle 80%, the safe zone a launcher's mask leaves). Pure Python, repeatable.
"""
import math
import struct
import sys
import zlib
from pathlib import Path


def png(path, size, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * size * 3:(y + 1) * size * 3]) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    Path(path).write_bytes(data)


def clamp(v):
    return max(0, min(255, int(round(v))))


def draw(size, scale):
    """scale: the share of the icon the picture takes (1 full, 0.8 for a maskable icon)."""
    px = bytearray(size * size * 3)
    for y in range(size):
        for x in range(size):
            # Coordinates -1..1 over the picture's square, y up.
            u = (2.0 * (x + 0.5) / size - 1.0) / scale
            v = -(2.0 * (y + 0.5) / size - 1.0) / scale
            # The safelight's glow from the top, falling off into the dark.
            d = math.hypot(u, v - 1.05)
            glow = math.exp(-d * d * 1.6)
            r, g, b = 10 + 190 * glow, 4 + 18 * glow, 4 + 12 * glow
            # The paper, tilted a little, hanging from a line across the top.
            a = math.radians(-6)
            pu = u * math.cos(a) - (v + 0.05) * math.sin(a)
            pv = u * math.sin(a) + (v + 0.05) * math.cos(a)
            if abs(pu) < 0.46 and abs(pv) < 0.58:
                edge = min(0.46 - abs(pu), 0.58 - abs(pv))
                paper = 0.55 + 0.45 * glow
                r, g, b = 230 * paper, 205 * paper, 180 * paper
                # The image coming up on it: a doorway, dark, with a figure in it.
                if edge > 0.06:
                    inner = 0.32 + 0.25 * (pv + 0.5)
                    r, g, b = r * inner, g * inner * 0.9, b * inner * 0.85
                    if abs(pu) < 0.16 and -0.5 < pv < 0.22:
                        r, g, b = r * 0.25, g * 0.2, b * 0.2
                        fig = math.hypot(pu, pv - 0.02) < 0.06 or (abs(pu) < 0.07 and -0.42 < pv < -0.02)
                        if fig:
                            r, g, b = 8, 4, 4
            # The line and two pegs.
            if abs(v - 0.66) < 0.012 and abs(u) < 1.2:
                r, g, b = 60, 30, 26
            for peg in (-0.3, 0.3):
                if abs(u - peg) < 0.04 and abs(v - 0.64) < 0.07:
                    r, g, b = 120, 96, 70
            i = 3 * (y * size + x)
            px[i:i + 3] = bytes((clamp(r), clamp(g), clamp(b)))
    return px


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    out.mkdir(parents=True, exist_ok=True)
    for name, size, scale in (("icon-192.png", 192, 1.0), ("icon-512.png", 512, 1.0), ("icon-maskable-512.png", 512, 0.8)):
        target = out / name
        png(target, size, draw(size, scale))


if __name__ == "__main__":
    main()
