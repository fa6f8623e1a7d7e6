#!/usr/bin/env python3
"""Draws Voltarn's mark into a 256 x 256 RGBA PNG: a guitar pick outline with a plucked string's
wave inside it, within a circle, in thin teal lines on a transparent ground. Run again to remake it."""
import math, os, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../icons/marks"))
from rgba_png import write_png as png  # noqa: E402

N = 256
TEAL = (0x9C, 0xE6, 0xEE)


# The pick: three arcs through the corners of a triangle pointing down (a rounded Reuleaux shape).
CORNERS = [(-0.44, -0.3), (0.44, -0.3), (0.0, 0.46)]
PICK_R = 1.0

def pick_distance(x, y):
    # Signed distance (approximate) to the pick's outline, rounded at its corners by k.
    k = 0.24
    return max(math.hypot(x - cx, y - cy) - (PICK_R - k) for cx, cy in CORNERS) - k

def string_y(x):
    # A plucked string: it rises over its first sixth, then dies away to the right.
    u = (x + 0.42) / 0.84
    if u < 0 or u > 1:
        return None
    env = min(u / 0.16, 1.0) * math.exp(-2.6 * max(u - 0.16, 0.0))
    return -0.2 * env * math.sin(2 * math.pi * 2.25 * u) * (1.0 if u > 0.0 else 0.0) - 0.02

def coverage_at(x, y):
    ring = abs(math.hypot(x, y) - 0.93) < 0.022
    pick = abs(pick_distance(x, y + 0.03)) < 0.025
    s = string_y(x)
    wave = False
    if s is not None and pick_distance(x, y + 0.03) < -0.04:
        # Distance to the curve, measured across its slope.
        d = 0.002
        s2 = string_y(x + d)
        slope = (s2 - s) / d if s2 is not None else 0.0
        wave = abs(y - s) / math.sqrt(1 + slope * slope) < 0.024
    return ring, pick or wave

def main():
    rows = []
    for j in range(N):
        row = []
        for i in range(N):
            ring = line = 0
            for a in range(3):
                for b in range(3):
                    x = (i + (a + 0.5) / 3) / N * 2 - 1
                    y = (j + (b + 0.5) / 3) / N * 2 - 1
                    r, l = coverage_at(x, y)
                    ring += r
                    line += l
            alpha = max(line / 9, 0.45 * ring / 9)
            row.append((TEAL[0], TEAL[1], TEAL[2], round(255 * alpha)))
        rows.append(row)
    png("voltarn-mark.png", rows)

main()
