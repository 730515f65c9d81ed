#!/usr/bin/env python3
"""Writes the demo mouse cursors under data/Kardun/Data/Interface2D/Mouse/: 32-bit Targas with
alpha, drawn from our own shapes. A four-frame pointer whose outline pulses (64 px), an arrow
for the screen's left edge (128 px, so that 32-px cursors take mip level 2) and a busy ring
(32 px)."""
import math
import os
import struct
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else "data/Kardun/Data/Interface2D/Mouse"


def write_tga(path, size, pixel):
    data = bytearray()
    for row in range(size):
        y = size - 1 - row  # rows are stored bottom up
        for x in range(size):
            r, g, b, a = pixel(x, y)
            data += bytes((b, g, r, a))
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, size, size, 32, 8)
    with open(path, "wb") as f:
        f.write(header + data)


def in_pointer(u, v):
    # The classic arrow: a triangle from the top-left tip with a short tail.
    if u < 0 or v < 0:
        return False
    head = u <= v * 0.62 and v <= 0.72
    tail = 0.2 <= u <= 0.34 and 0.45 <= v <= 0.98 and u >= (v - 0.45) * 0.3 + 0.1
    return head or tail


def pointer(size, frame):
    glow = [255, 200, 140, 200][frame]

    def px(x, y):
        u, v = x / size, y / size
        if in_pointer(u, v):
            edge = not all(in_pointer(u + du / size, v + dv / size) for du, dv in ((2, 0), (-2, 0), (0, 2), (0, -2)))
            return (glow, glow, 40, 255) if edge else (250, 250, 250, 255)
        return (0, 0, 0, 0)

    return px


def edge_arrow(size):
    def px(x, y):
        u, v = x / size - 0.5, y / size - 0.5
        # Pointing left: the tip at the hot spot on the left.
        if abs(v) <= (u + 0.45) * 0.8 and u <= 0.0:
            return (255, 220, 60, 255)
        if -0.05 <= u <= 0.4 and abs(v) <= 0.12:
            return (255, 220, 60, 255)
        return (0, 0, 0, 0)

    return px


def ring(size):
    def px(x, y):
        d = math.hypot(x - size / 2 + 0.5, y - size / 2 + 0.5)
        return (90, 200, 255, 255) if size * 0.28 <= d <= size * 0.42 else (0, 0, 0, 0)

    return px


os.makedirs(OUT, exist_ok=True)
for i in range(4):
    write_tga(os.path.join(OUT, f"Pointeur{i}.tga"), 64, pointer(64, i))
write_tga(os.path.join(OUT, "FlecheBord.tga"), 128, edge_arrow(128))
write_tga(os.path.join(OUT, "Attente.tga"), 32, ring(32))
