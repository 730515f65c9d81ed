#!/usr/bin/env python3
"""Writes the demo textures of data/Kardun/Data/RMTexture2, each an original picture:
ToutBlanc.TGA (8 x 8 white: the picture loaded for a missing texture), Pierre.tga (opaque
stones, DXT1), Grille.tga (a grid cut out of its alpha: 0 or 255, still DXT1), Vitrail.tga
(stained glass whose panes are half transparent: DXT3) and Relief.tga (grey bumps, the source
of a bump map); and one texture group of packing choice 0 in
data/Kardun/Data/IMTexture/NewGT_RMTexture/Choix_0: Groupe0.tga (256 x 128) holds Grille.tga
in its left 128 x 128 cell and Pastille.tga (a disc) in its right one, described by Groupe0.QDL
and listed in InfoTextureGrouper/Groups.qdl. Each picture sits in the middle of its cell with a
gutter of its own edge texels repeated out to the cell's border, so that neither bilinear
filtering at its edge nor any of the five mip levels the game builds reads the neighbour's
colour (nor, through wrapping, the picture on the atlas's far side)."""
import math
import os
import struct
import sys

data = sys.argv[1] if len(sys.argv) > 1 else "data/Kardun/Data"
root = os.path.join(data, "RMTexture2")
group = os.path.join(data, "IMTexture", "NewGT_RMTexture", "Choix_0")
os.makedirs(root, exist_ok=True)
os.makedirs(os.path.join(group, "InfoTextureGrouper"), exist_ok=True)


def write(name, w, h, pixel, alpha, folder=None):
    """pixel(x, y) gives (r, g, b, a) with y from the top; rows are stored bottom up."""
    data = bytearray()
    for row in range(h):
        y = h - 1 - row
        for x in range(w):
            r, g, b, a = pixel(x, y)
            data += bytes((b, g, r, a)) if alpha else bytes((b, g, r))
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, w, h, 32 if alpha else 24, 8 if alpha else 0)
    with open(os.path.join(folder or root, name), "wb") as f:
        f.write(header + data)


def stones(x, y):
    # Rows of bricks, every other row shifted, mortar between them.
    bx, by = (x + (16 if (y // 16) % 2 else 0)) % 32, y % 16
    if bx < 2 or by < 2:
        return (180, 175, 160, 255)
    shade = 110 + ((x * 7 + y * 13) % 23) + 20 * ((x // 32 + y // 16) % 3)
    return (shade, shade * 3 // 4, shade // 2, 255)


def grid(x, y):
    on = x % 16 < 4 or y % 16 < 4
    return (40, 90 + x, 40 + y, 255 if on else 0)


def glass(x, y):
    lead = x % 32 < 3 or y % 32 < 3
    if lead:
        return (30, 30, 35, 255)
    colours = [(200, 40, 40), (40, 60, 200), (230, 200, 40), (40, 170, 80)]
    r, g, b = colours[(x // 32 + 2 * (y // 32)) % 4]
    return (r, g, b, 128)


def bumps(x, y):
    v = int(127 + 100 * math.sin(x * math.pi / 16) * math.sin(y * math.pi / 16))
    return (v, v, v, 255)


write("ToutBlanc.TGA", 8, 8, lambda x, y: (255, 255, 255, 255), False)
write("Pierre.tga", 128, 128, stones, False)
write("Grille.tga", 64, 64, grid, True)
write("Vitrail.tga", 128, 128, glass, True)
write("Relief.tga", 64, 64, bumps, False)


def disc(x, y):
    d = math.hypot(x - 31.5, y - 31.5)
    return (240, 160, 20, 255 if d < 28 else 0)


write("Pastille.tga", 64, 64, disc, True)
PICTURE, GUTTER = 64, 32
CELL = PICTURE + 2 * GUTTER
members = [("Grille", "Data\\RMTexture2\\Grille.tga", grid), ("Pastille", "Data\\RMTexture2\\Pastille.tga", disc)]


def atlas(x, y):
    # The cell's picture, its edge texels repeated across the gutter.
    _, _, pixel = members[x // CELL]
    clamp = lambda c: min(max(c - GUTTER, 0), PICTURE - 1)
    return pixel(clamp(x % CELL), clamp(y))


write("Groupe0.tga", CELL * len(members), CELL, atlas, True, group)
with open(os.path.join(group, "InfoTextureGrouper", "Groups.qdl"), "w") as f:
    f.write("// The group files of packing choice 0.\nobject Groups : TNewStringList\n  ContentList = STRINGLIST['Groupe0']\nend\n")
width, height = CELL * len(members), CELL
with open(os.path.join(group, "Groupe0.QDL"), "w") as f:
    f.write(f"// Groupe0.tga: two {PICTURE} x {PICTURE} pictures side by side, each in a {GUTTER}-texel gutter of its edges.\n")
    f.write("object Groupe0_Bitmap : TTextureSmallContainer\n")
    f.write(f"  BitmapFile = 'Data\\IMTexture\\NewGT_RMTexture\\Choix_0\\Groupe0.tga'\n  Width = {width}\n  Height = {height}\nend\n")
    for k, (name, path, _) in enumerate(members):
        u0, u1 = (k * CELL + GUTTER) / width, (k * CELL + GUTTER + PICTURE) / width
        v0, v1 = GUTTER / height, (GUTTER + PICTURE) / height
        f.write(f"object Groupe0_{name} : TTextureSmall\n  BitmapFile = '{path}'\n  Container = Groupe0_Bitmap\n")
        f.write(f"  minU = {u0}\n  minV = {v0}\n  maxU = {u1}\n  maxV = {v1}\n")
        f.write("  OriginalTGAWidth = 64\n  OriginalTGAHeight = 64\n  WidthPixel = 64.0\n  HeightPixel = 64.0\n")
        f.write("  WidthPixelOptim = 64.0\n  HeightPixelOptim = 64.0\n  XPixelOptimMax = 63.0\n  YPixelOptimMax = 63.0\n")
        f.write("  RatioWidth = 1.0\n  RatioHeight = 1.0\nend\n")
