#!/usr/bin/env python3
"""Writes the demo meshes' textures (small 32-bit Targa files) into data/Kardun/Data/XFiles3/Demo/.

Each picture is drawn here from a few lines of arithmetic, so the files can be made again:
    python3 scripts/gen-demo-mesh-textures.py
"""
import math
import os
import struct

SIZE = 64
OUT = os.path.join(os.path.dirname(__file__), "..", "data", "Kardun", "Data", "XFiles3", "Demo")


def write_tga(name, pixel):
    """pixel(x, y) -> (r, g, b, a), y growing downwards; stored bottom-up, BGRA."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, SIZE, SIZE, 32, 8)
    rows = []
    for y in range(SIZE - 1, -1, -1):
        row = bytearray()
        for x in range(SIZE):
            r, g, b, a = (max(0, min(255, int(c))) for c in pixel(x, y))
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(header + b"".join(rows))


def caisse(x, y):
    # Planks across, darker seams, a grain that waves along each plank.
    plank = y // 16
    seam = y % 16 in (0, 15)
    grain = 12 * math.sin(x * 0.35 + plank * 1.7 + (y % 16) * 0.6)
    base = (150 + grain, 100 + grain * 0.7, 50 + grain * 0.4)
    if seam or x in (0, SIZE - 1):
        base = (70, 45, 20)
    return (*base, 255)


def grille(x, y):
    # Iron bars with square holes: the holes are fully transparent.
    bar = x % 16 < 4 or y % 16 < 4
    return (90, 95, 105, 255) if bar else (0, 0, 0, 0)


def ecorce(x, y):
    # Bark: vertical furrows.
    v = 90 + 30 * math.sin(x * 0.9 + math.sin(y * 0.2) * 2)
    return (v * 0.8, v * 0.55, v * 0.3, 255)


def feuillage(x, y):
    # Leaves: round blobs on a transparent ground.
    cells = ((12, 14), (40, 10), (26, 34), (52, 40), (10, 50), (38, 56))
    for cx, cy in cells:
        if (x - cx) ** 2 + (y - cy) ** 2 < 110:
            shade = 40 * math.cos((x - cx) * 0.3)
            return (40 + shade * 0.3, 120 + shade, 35, 255)
    return (0, 0, 0, 0)


def figurine(x, y):
    # Four bands: head, shirt, belt, trousers (u across, v down the figure).
    if y < 16:
        return (230, 190, 150, 255)
    if y < 36:
        return (180, 30, 30, 255) if (x // 8) % 2 else (200, 50, 40, 255)
    if y < 40:
        return (60, 40, 20, 255)
    return (40, 60, 140, 255)


def statue(x, y):
    # The figure carved in grey stone: its bands in shades of one grey, speckled, so that it
    # reads as decor and never as a unit of a camp's colour.
    shade = 170 if y < 16 else 150 if y < 36 else 110 if y < 40 else 135
    speckle = 14 * math.sin(x * 2.3 + y * 1.1) * math.sin(x * 0.7 - y * 1.9)
    v = shade + speckle
    return (v, v, v * 1.03, 255)


if __name__ == "__main__":
    for name, fn in (("Caisse.tga", caisse), ("Grille.tga", grille), ("Ecorce.tga", ecorce),
                     ("Feuillage.tga", feuillage), ("Figurine.tga", figurine),
                     ("Statue.tga", statue)):
        write_tga(name, fn)
        print("wrote", name)
