#!/usr/bin/env python3
"""Draws Harlune's mark into harlune_mark.png (512 x 512, RGBA). Run again to remake it.

The mark is a crescent moon holding a chord: three note heads rising out of its hollow. Edges
are shaded from exact distances to the shapes, so the picture stays smooth at any size the
panel draws it."""
import math, os, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../icons/marks"))
from rgba_png import write_png as png  # noqa: E402

N = 512
TEAL = (0x4F, 0xB3, 0xC8)
LIGHT = (0xB4, 0xE6, 0xEF)


# Shapes in -1..1 units, y downwards, as signed distances (negative inside).
def disc(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r

def crescent(x, y):
    return max(disc(x, y, -0.04, 0.04, 0.90), -disc(x, y, 0.30, -0.26, 0.72))

TILT = math.radians(-24)
HEADS = [(0.04, 0.18), (0.31, -0.10), (0.58, -0.38)]

def head(x, y, cx, cy):
    # A tilted ellipse; its distance is close enough to exact at this aspect for shading edges.
    u = (x - cx) * math.cos(TILT) + (y - cy) * math.sin(TILT)
    v = -(x - cx) * math.sin(TILT) + (y - cy) * math.cos(TILT)
    rx, ry = 0.155, 0.11
    k = math.hypot(u / rx, v / ry)
    return (k - 1) * min(rx, ry) if k > 0 else -min(rx, ry)

def notes(x, y):
    return min(head(x, y, cx, cy) for cx, cy in HEADS)

def coverage(d):
    # One pixel of soft edge: d in units, a pixel is 2 / N of them.
    return max(0.0, min(1.0, 0.5 - d * N / 2))

def render():
    rows = []
    for j in range(N):
        row = []
        y = (j + 0.5) / N * 2 - 1
        for i in range(N):
            x = (i + 0.5) / N * 2 - 1
            moon, chord = coverage(crescent(x, y)), coverage(notes(x, y))
            a = chord + moon * (1 - chord)
            if a <= 0:
                row.append((0, 0, 0, 0))
                continue
            colour = tuple(round((LIGHT[k] * chord + TEAL[k] * moon * (1 - chord)) / a) for k in range(3))
            row.append(colour + (round(255 * a),))
        rows.append(row)
    return rows

png("harlune_mark.png", render())
