#!/usr/bin/env python3
"""Writes the duel arena's land texture data/Kardun/Data/Cartes/MapDuel/SolMapDuel.tga: a 256 x 256
24-bit run-length Targa laid over the 65 x 65 height field MapDuel.IFF (pixel (c, r) over world
x = c / 255, y = r / 255 of the arena, row 0 first). Flat colours by altitude, so runs stay long:
lake bed under the sea level of 500, sand along the shore, grass with a coarse checker of two
greens, rock on the hill and the top of the slope.

The shading of the terrain is computed by the game from this picture and the sun.

Also writes its terrain-type map TypeTerrainMapDuel.bmp beside it: one pixel per tile corner of a
16 x 16 tile terrain (17 x 17), black for grass (type 0), red for the shore (1), green for rock
(2) and blue for the lake bed (3), by the altitude under the corner."""
import os
import struct
import sys

W = H = 256
here = os.path.dirname(os.path.abspath(__file__))
field = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "../data/Kardun/Data/Cartes/MapDuel/MapDuel.IFF")
out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "../data/Kardun/Data/Cartes/MapDuel/SolMapDuel.tga")

with open(field, "rb") as f:
    data = f.read()
fw, fh = struct.unpack_from("<ii", data, 0)
heights = struct.unpack_from("<%df" % (fw * fh), data, 8)


def altitude(x, y):  # x, y in samples, bilinear
    x0, y0 = min(int(x), fw - 2), min(int(y), fh - 2)
    fx, fy = x - x0, y - y0
    h = lambda i, j: heights[i * fh + j]
    return (h(x0, y0) * (1 - fx) * (1 - fy) + h(x0 + 1, y0) * fx * (1 - fy) + h(x0, y0 + 1) * (1 - fx) * fy +
            h(x0 + 1, y0 + 1) * fx * fy)


def colour(c, r):  # (b, g, r)
    a = altitude(c * (fw - 1) / (W - 1), r * (fh - 1) / (H - 1))
    if a < 500:
        return (120, 90, 40)  # lake bed
    if a < 560:
        return (120, 190, 215)  # sand
    if a > 1150:
        return (125, 130, 135)  # rock
    return (40, 150, 70) if ((c // 32) + (r // 32)) % 2 else (50, 135, 80)  # grass


def rle_row(px):
    out = bytearray()
    i = 0
    while i < len(px):
        j = i
        while j + 1 < len(px) and j + 1 - i < 128 and px[j + 1] == px[i]:
            j += 1
        if j > i:
            out.append(0x80 | (j - i))
            out += bytes(px[i])
            i = j + 1
        else:
            k = i
            while k + 1 < len(px) and k + 1 - i < 128 and px[k + 1] != px[k]:
                k += 1
            out.append(k - i)
            for p in px[i:k + 1]:
                out += bytes(p)
            i = k + 1
    return out


# Descriptor bit 5: rows stored top first, so file row 0 is picture row 0.
header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, W, H, 24, 0x20)
body = bytearray()
for r in range(H):
    body += rle_row([colour(c, r) for c in range(W)])
with open(out, "wb") as f:
    f.write(header + body)


# The type map: a 24-bit Windows bitmap, rows stored bottom up and padded to 4 bytes.
TW = TH = 17
types = os.path.join(os.path.dirname(out), "TypeTerrainMapDuel.bmp")


def corner_type(x, y):  # (r, g, b)
    a = altitude(x * (fw - 1) / (TW - 1), y * (fh - 1) / (TH - 1))
    if a < 500:
        return (0, 0, 255)
    if a < 560:
        return (255, 0, 0)
    if a > 1150:
        return (0, 255, 0)
    return (0, 0, 0)


stride = (TW * 3 + 3) // 4 * 4
rows = bytearray()
for y in range(TH - 1, -1, -1):
    row = bytearray()
    for x in range(TW):
        r, g, b = corner_type(x, y)
        row += bytes((b, g, r))
    rows += row + bytes(stride - len(row))
bmp = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
bmp += struct.pack("<IiiHHIIiiII", 40, TW, TH, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
with open(types, "wb") as f:
    f.write(bmp + rows)
