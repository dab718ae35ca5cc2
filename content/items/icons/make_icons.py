#!/usr/bin/env python3
"""Writes the HUD icons of the held items and the hand and aim buttons next to this file: light
silhouettes on a transparent ground, drawn from a few shapes each. Pure Python, so they can be
made again anywhere: python3 make_icons.py"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 128


def write_png(name, pixel):
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            rows.extend(bytes(max(0, min(255, int(round(c)))) for c in pixel(x + 0.5, y + 0.5)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png)


# Signed distances (negative inside), in pixels, y down.
def box(px, py, cx, cy, hw, hh, angle=0.0, r=0.0):
    c, s = math.cos(angle), math.sin(angle)
    x, y = px - cx, py - cy
    x, y = c * x + s * y, -s * x + c * y
    qx, qy = abs(x) - hw + r, abs(y) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def circle(px, py, cx, cy, radius):
    return math.hypot(px - cx, py - cy) - radius


def ring(px, py, cx, cy, radius, width):
    return abs(math.hypot(px - cx, py - cy) - radius) - width


def triangle(px, py, a, b, c):
    # Inside when on the same side of all three edges; distance to the nearest edge.
    def edge(p, q):
        ex, ey = q[0] - p[0], q[1] - p[1]
        wx, wy = px - p[0], py - p[1]
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        d = math.hypot(wx - ex * t, wy - ey * t)
        return d, ex * wy - ey * wx
    ds = [edge(a, b), edge(b, c), edge(c, a)]
    d = min(x[0] for x in ds)
    inside = all(x[1] >= 0 for x in ds) or all(x[1] <= 0 for x in ds)
    return -d if inside else d


def union(*ds):
    return min(ds)


def icon(shape, color=(236, 230, 216)):
    def pixel(x, y):
        d = shape(x, y)
        a = max(0.0, min(1.0, 0.5 - d))
        shadow = max(0.0, min(1.0, 0.5 - shape(x - 3, y - 3))) * 0.45
        alpha = a + shadow * (1 - a)
        if alpha <= 0:
            return (0, 0, 0, 0)
        k = a / alpha
        return (color[0] * k, color[1] * k, color[2] * k, alpha * 255)
    return pixel


ICONS = {
    "torch": lambda x, y: union(box(x, y, 52, 70, 13, 36, -0.6, 5), box(x, y, 78, 38, 19, 11, -0.6, 3),
                                triangle(x, y, (88, 24), (124, 4), (110, 52))),
    "fists": lambda x, y: union(box(x, y, 64, 58, 34, 24, 0, 12), box(x, y, 64, 92, 24, 14, 0, 6),
                                box(x, y, 34, 58, 9, 16, 0, 8)),
    "knife": lambda x, y: union(triangle(x, y, (30, 100), (104, 18), (50, 104)), box(x, y, 30, 108, 9, 22, -2.4, 4)),
    "axe": lambda x, y: union(box(x, y, 58, 70, 6, 50, -0.5, 3), triangle(x, y, (66, 14), (110, 30), (86, 62)),
                              box(x, y, 76, 30, 12, 14, -0.5, 2)),
    "handgun": lambda x, y: union(box(x, y, 64, 46, 44, 12, 0, 4), box(x, y, 40, 76, 13, 30, 0.25, 4),
                                  ring(x, y, 62, 66, 9, 3)),
    "hand": lambda x, y: union(box(x, y, 62, 80, 26, 26, 0, 10), box(x, y, 44, 44, 6, 24, 0, 6), box(x, y, 57, 38, 6, 30, 0, 6),
                               box(x, y, 70, 40, 6, 28, 0, 6), box(x, y, 83, 48, 6, 22, 0, 6), box(x, y, 30, 72, 6, 18, -0.7, 6)),
    "aim": lambda x, y: union(ring(x, y, 64, 64, 34, 4), box(x, y, 64, 18, 3, 16), box(x, y, 64, 110, 3, 16),
                              box(x, y, 18, 64, 16, 3), box(x, y, 110, 64, 16, 3), circle(x, y, 64, 64, 5)),
    "switch": lambda x, y: union(ring(x, y, 64, 64, 36, 6), triangle(x, y, (100, 40), (116, 70), (84, 66)),
                                 triangle(x, y, (28, 88), (12, 58), (44, 62))),
}

if __name__ == "__main__":
    for name, shape in ICONS.items():
        write_png(name + ".png", icon(shape))
