#!/usr/bin/env python3
"""Draws Orvo's logo mark into orvo-mark.png (512 x 512, RGBA): a dark disc with a thin ring,
a crescent moon and three waves, the picture the editor also draws in vectors when it has to.
Run again to remake it."""
import math, os, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../icons/marks"))
from rgba_png import write_png as png  # noqa: E402

N = 512
C = N / 2
R = N / 2 - 1.5


def hexc(v):
    return ((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255


def cover(d):
    # Anti-aliased coverage of a shape from the signed distance to its edge (negative inside).
    return min(max(0.5 - d, 0.0), 1.0)


def over(px, colour, a):
    # Straight-alpha "over" of one layer onto the pixel.
    if a <= 0:
        return
    r, g, b, pa = px
    oa = a + pa * (1 - a)
    if oa <= 0:
        return
    px[0] = (colour[0] * a + r * pa * (1 - a)) / oa
    px[1] = (colour[1] * a + g * pa * (1 - a)) / oa
    px[2] = (colour[2] * a + b * pa * (1 - a)) / oa
    px[3] = oa


TEAL, MOON, BLUE = hexc(0x38E2C4), hexc(0xD6E6FF), hexc(0x3984C4)
DEEP, DARK = hexc(0x0A2229), hexc(0x061116)
WAVES = [(0.02, 22.0, TEAL, 1.0), (0.24, 16.0, TEAL, 183 / 255), (0.46, 16.0, BLUE, 150 / 255)]
CLIP = 0.85 * R


def wave_distance(x, y, k):
    yk = C + WAVES[k][0] * R
    s = math.sqrt(max(R * R - (yk - C) ** 2, 0.0)) - 56.0
    amp, freq = 0.07 * R, math.pi * 2.6 / (2 * s)
    def f(xx):
        u = (xx - (C - s)) / (2 * s)
        return yk + amp * math.sin(-math.pi * (0.7 * k + 2.6 * u))
    if x < C - s or x > C + s:
        ex = C - s if x < C - s else C + s
        return math.hypot(x - ex, y - f(ex))
    u = (x - (C - s)) / (2 * s)
    slope = -amp * freq * math.cos(-math.pi * (0.7 * k + 2.6 * u))
    return abs(y - f(x)) / math.sqrt(1 + slope * slope)


rows = []
for j in range(N):
    row = []
    y = j + 0.5
    for i in range(N):
        x = i + 0.5
        px = [0.0, 0.0, 0.0, 0.0]
        d = math.hypot(x - C, y - C)
        disc = cover(d - R)
        if disc > 0:
            t = min(d / R, 1.0)
            bg = tuple(DEEP[c] * (1 - t) + DARK[c] * t for c in range(3))
            over(px, bg, disc)
            over(px, TEAL, disc * 0.10)
            over(px, TEAL, cover(abs(d - (R - 5)) - 5) * 0.55)
            # The crescent: the moon less the disc of its shadow.
            lit = cover(math.hypot(x - (C + 0.3 * R), y - (C - 0.34 * R)) - 0.17 * R)
            shade = cover(math.hypot(x - (C + 0.23 * R), y - (C - 0.37 * R)) - 0.15 * R)
            over(px, MOON, lit * (1 - shade) * 0.92)
            if abs(x - C) < CLIP and abs(y - C) < CLIP:
                for k, (_, width, colour, alpha) in enumerate(WAVES):
                    over(px, colour, cover(wave_distance(x, y, k) - width / 2) * alpha)
        row.append(tuple(round(v * 255) for v in px))
    rows.append(row)

png("orvo-mark.png", rows)
