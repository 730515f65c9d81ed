#!/usr/bin/env python3
"""Writes the duel arena's height field data/Kardun/Data/Cartes/MapDuel/MapDuel.IFF: 65 x 65
altitudes for 16 x 16 world cases (one sample every 170 units). Flat ground at 800, a round hill
(up to 1400) in the high-Y half, a steady slope rising toward high X, and a lake sinking to 300,
under the sea level of 500, in the low corner.

The file: int32 width, int32 height, then for each x one block of `height` float32 values
(x along the first index), all little-endian."""
import math
import struct
import sys

W = H = 65
out = sys.argv[1] if len(sys.argv) > 1 else "data/Kardun/Data/Cartes/MapDuel/MapDuel.IFF"


def altitude(x, y):
    h = 800.0
    h += 600.0 * math.exp(-((x - 20) ** 2 + (y - 44) ** 2) / (2 * 5.0 ** 2))  # the hill
    if x > 40:
        h += (x - 40) * 25.0  # the slope
    d = math.hypot(x - 6, y - 6)
    if d < 10:
        h -= 500.0 * (1 - d / 10) ** 0.5  # the lake
    return h


data = bytearray(struct.pack("<ii", W, H))
for x in range(W):
    for y in range(H):
        data += struct.pack("<f", altitude(x, y))
with open(out, "wb") as f:
    f.write(data)
