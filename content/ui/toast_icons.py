#!/usr/bin/env python3
"""Draws the toast icons (white on transparent, so an Image colour tints them) as 64x64 PNGs.

Run from anywhere: python3 content/ui/toast_icons.py. Only the standard library is used, and
the output is the same on every run, so the PNGs can be checked in.
"""
import math
import os
import struct
import zlib

SIZE = 64
HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def ring(px, py, r, w):
    return abs(math.hypot(px, py) - r) - w / 2


def strokes(px, py, segments, w):
    return min(seg_dist(px, py, *s) for s in segments) - w / 2


def triangle(px, py, r):
    """Signed distance to an upright equilateral triangle of half side r (image y runs down)."""
    k = math.sqrt(3.0)
    x, y = abs(px) - r, -py + r / k
    if x + k * y > 0:
        x, y = (x - k * y) / 2, (-k * x - y) / 2
    x -= max(-2 * r, min(0.0, x))
    return -math.hypot(x, y) * (1 if y > 0 else -1)


def shape_success(x, y):
    return min(ring(x, y, 26, 5), strokes(x, y, [(-12, 1, -3, 10), (-3, 10, 13, -9)], 6))


def shape_info(x, y):
    dot = math.hypot(x, y + 12) - 3.5
    return min(ring(x, y, 26, 5), strokes(x, y, [(0, -2, 0, 13)], 6), dot)


def shape_warning(x, y):
    outline = abs(triangle(x, y - 4, 28)) - 2.5
    dot = math.hypot(x, y - 14) - 3.2
    return min(outline, strokes(x, y, [(0, -10, 0, 6)], 5.5), dot)


def shape_error(x, y):
    return min(ring(x, y, 26, 5), strokes(x, y, [(-10, -10, 10, 10), (-10, 10, 10, -10)], 6))


def render(shape):
    rows = []
    for j in range(SIZE):
        row = []
        for i in range(SIZE):
            # Four samples per pixel for smooth edges.
            cover = 0.0
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    d = shape(i + sx - SIZE / 2, j + sy - SIZE / 2)
                    cover += max(0.0, min(1.0, 0.5 - d))
            row += [255, 255, 255, int(round(cover / 4 * 255))]
        rows.append(row)
    return rows


if __name__ == "__main__":
    for name, shape in [("success", shape_success), ("info", shape_info), ("warning", shape_warning), ("error", shape_error)]:
        write_png(os.path.join(HERE, "toast_%s.png" % name), render(shape))
