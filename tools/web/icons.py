#!/usr/bin/env python3
"""Draws the game's icons (a door ajar on a night sky, light through the gap and the latch)
as PNG files: icons.py OUT_DIR. Written with the standard library only."""
import math
import os
import struct
import sys
import zlib


def png(path, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixel(x / w, y / h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def icon(u, v):
    # the night: deep blue at the top to black, a moon in the top right
    c = mix((18, 24, 48), (4, 4, 8), v)
    if (u - 0.78) ** 2 + (v - 0.2) ** 2 < 0.07 ** 2 and (u - 0.81) ** 2 + (v - 0.18) ** 2 > 0.06 ** 2:
        c = (230, 226, 200)
    # the door frame and the door, its right edge ajar on a warm light
    if 0.26 <= u <= 0.74 and 0.22 <= v <= 0.9:
        c = (58, 40, 28)
        if 0.3 <= u <= 0.7 and 0.26 <= v <= 0.9:
            if u > 0.62:
                glow = 1 - (u - 0.62) / 0.08
                c = mix((255, 196, 90), (255, 240, 190), glow)
            else:
                c = (34, 22, 16) if int((u - 0.3) / 0.08) % 2 == 0 else (40, 27, 19)
                # the latch
                if (u - 0.56) ** 2 + (v - 0.6) ** 2 < 0.022 ** 2:
                    c = (200, 170, 90)
    # the light on the floor
    if v > 0.9 and abs(u - 0.66) < 0.12 * (v - 0.9) / 0.1 + 0.04:
        c = mix(c, (255, 200, 110), 0.6)
    return bytes(c) + b"\xff"


out = sys.argv[1] if len(sys.argv) > 1 else "."
os.makedirs(out, exist_ok=True)
for size in (192, 512):
    png(os.path.join(out, "icon-%d.png" % size), size, size, icon)
