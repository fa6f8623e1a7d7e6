#!/usr/bin/env python3
"""Draws Druvon's mark into druvon_mark.png (256 x 256, RGBA). Run again to remake it.

The mark is a drum seen from above, its rim and head, with two sticks crossing over it; the
panel draws the same shapes in vectors where the picture is too small (druvon_mark.cpp)."""
import math, os, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../icons/marks"))
from rgba_png import write_png as png  # noqa: E402

N = 256
AMBER = (0xF2, 0xB5, 0x44)
LIGHT = (0xFF, 0xD9, 0x8E)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)

# Shapes in -1..1 units, y downwards; each answers (colour, alpha 0..1) or None.
STICKS = [(-0.66, -0.70, 0.30, 0.26), (0.66, -0.70, -0.30, 0.26)]

def shade(x, y):
    for ax, ay, bx, by in STICKS:
        if math.hypot(x - bx, y - by) < 0.12:
            return LIGHT, 1.0
        if segment_distance(x, y, ax, ay, bx, by) < 0.065:
            return LIGHT, 1.0
    r = math.hypot(x, y * 1.0)
    if 0.76 < r < 0.94:
        return AMBER, 1.0
    if r <= 0.76:
        return AMBER, 0.28
    return None

def render():
    rows = []
    for j in range(N):
        row = []
        for i in range(N):
            acc = [0.0, 0.0, 0.0, 0.0]
            for a in range(3):
                for b in range(3):
                    s = shade((i + (a + 0.5) / 3) / N * 2 - 1, (j + (b + 0.5) / 3) / N * 2 - 1)
                    if s:
                        colour, alpha = s
                        for k in range(3):
                            acc[k] += colour[k] * alpha
                        acc[3] += alpha
            alpha = acc[3] / 9
            if acc[3] > 0:
                row.append(tuple(round(acc[k] / acc[3]) for k in range(3)) + (round(255 * alpha),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows

png("druvon_mark.png", render())
