#!/usr/bin/env python3
"""Draws the instrument marks into small PNGs (24 x 24, RGBA). Run again to remake them."""
import math

from rgba_png import write_png as png

N = 24


def coverage(inside):
    # 4 x 4 supersampling of a shape given as inside(x, y) in -1..1 units.
    out = []
    for j in range(N):
        row = []
        for i in range(N):
            hits = sum(inside((i + (a + 0.5) / 4) / N * 2 - 1, (j + (b + 0.5) / 4) / N * 2 - 1)
                       for a in range(4) for b in range(4))
            row.append(hits / 16)
        out.append(row)
    return out

def paint(cov, colour):
    return [[(colour[0], colour[1], colour[2], round(255 * c)) for c in row] for row in cov]

# Calmyr: a warm disc with a calm wave cut through it.
def calmyr(x, y):
    r = math.hypot(x, y)
    wave = abs(y - 0.18 * math.sin(x * math.pi * 1.5)) < 0.13
    return r < 0.92 and not (wave and r < 0.8)

# Pellum: a pebble leaning right with a notch, the instrument's soft sample shape.
def pellum(x, y):
    u, v = 0.85 * x + 0.35 * y, -0.35 * x + 0.85 * y
    body = (u / 0.9) ** 2 + (v / 0.62) ** 2 < 1
    notch = math.hypot(u - 0.35, v + 0.05) < 0.2
    return body and not notch

png("calmyr.png", paint(coverage(calmyr), (0xE0, 0x9A, 0x5C)))
png("pellum.png", paint(coverage(pellum), (0x7F, 0xC8, 0xB4)))
