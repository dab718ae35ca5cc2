#!/usr/bin/env python3
"""Writes the interface's small pictures (white, circle, ring, rounded box, joystick base and
handle, the win panel's star) next to this file. Pure Python, so they can be made again anywhere: python3 make_pictures.py"""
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

    # A five-pointed star with a soft glow around it, for the win panel.
    st = 160
    outer, inner = st * 0.40, st * 0.40 * 0.45
    pts = []
    for k in range(10):
        a = math.pi / 2 + k * math.pi / 5
        r = outer if k % 2 == 0 else inner
        pts.append((st / 2 + r * math.cos(a), st / 2 - r * math.sin(a)))

    def star_distance(x, y):
        """Signed distance to the star's outline: positive inside."""
        best = float("inf")
        inside = False
        n = len(pts)
        for i in range(n):
            (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                inside = not inside
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
            best = min(best, math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)))
        return best if inside else -best

    def star(x, y):
        d = star_distance(x, y)
        body = coverage(d)
        glow = 0.35 * math.exp(-max(0.0, -d) / 10.0) if d < 0 else 0.0
        # Lighter towards the top, a darker rim: reads as a polished medal in the win panel.
        shade = 0.78 + 0.22 * (1 - y / st)
        rim = 0.75 if 0 <= d < 4 else 1.0
        a = max(body, glow)
        c = 255 * shade * rim if body > 0 else 255
        return (c, c, c, 255 * a)
    write_png("star.png", st, st, star)


if __name__ == "__main__":
    main()
