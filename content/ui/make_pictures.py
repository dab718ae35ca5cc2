#!/usr/bin/env python3
"""Writes the interface's small pictures (white, circle, ring, rounded box, joystick base and
handle) next to this file. Pure Python, so they can be made again anywhere: python3 make_pictures.py"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(name, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(bytes(max(0, min(255, int(round(c)))) for c in pixel(x + 0.5, y + 0.5)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png)


def coverage(distance_inside):
    """Antialiased edge: 1 inside, 0 outside, a one-pixel ramp across the edge."""
    return max(0.0, min(1.0, distance_inside + 0.5))


def disc(size, radius_frac=1.0):
    r = size / 2 * radius_frac
    return lambda x, y: coverage(r - math.hypot(x - size / 2, y - size / 2))


def main():
    write_png("white.png", 4, 4, lambda x, y: (255, 255, 255, 255))

    s = 128
    write_png("circle.png", s, s, lambda x, y: (255, 255, 255, 255 * disc(s)(x, y)))

    def ring(x, y):
        d = math.hypot(x - s / 2, y - s / 2)
        return (255, 255, 255, 255 * coverage(s / 2 - d) * coverage(d - (s / 2 - 10)))
    write_png("ring.png", s, s, ring)

    r = 64, 16  # size, corner radius
    def rounded(x, y):
        size, rad = r
        qx = max(abs(x - size / 2) - (size / 2 - rad), 0)
        qy = max(abs(y - size / 2) - (size / 2 - rad), 0)
        return (255, 255, 255, 255 * coverage(rad - math.hypot(qx, qy)))
    write_png("rounded.png", r[0], r[0], rounded)

    def base(x, y):
        d = math.hypot(x - s / 2, y - s / 2)
        edge = coverage(s / 2 - d) * coverage(d - (s / 2 - 6))
        fill = 0.25 * coverage(s / 2 - 6 - d)
        return (255, 255, 255, 255 * max(edge, fill))
    write_png("joystick_base.png", s, s, base)

    h = 64
    def handle(x, y):
        d = math.hypot(x - h / 2, y - h / 2)
        shade = 200 + 55 * (1 - d / (h / 2)) if d < h / 2 else 200
        return (shade, shade, shade, 255 * coverage(h / 2 - d))
    write_png("joystick_handle.png", h, h, handle)


if __name__ == "__main__":
    main()
