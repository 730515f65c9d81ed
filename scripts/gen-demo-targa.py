#!/usr/bin/env python3
"""Writes the demo texture data/Kardun/Data/Textures/Degrade.tga: a 128 x 128 32-bit Targa,
a colour gradient under a checker pattern, with a round cut-out in the alpha channel."""
import math
import struct
import sys

W = H = 128
out = sys.argv[1] if len(sys.argv) > 1 else "data/Kardun/Data/Textures/Degrade.tga"
pixels = bytearray()
for row in range(H):
    y = H - 1 - row  # rows are stored bottom up
    for x in range(W):
        r = x * 255 // (W - 1)
        g = y * 255 // (H - 1)
        b = 255 - (x + y) * 255 // (W + H - 2)
        if ((x // 16) + (y // 16)) % 2:
            r, g, b = r * 3 // 4, g * 3 // 4, b * 3 // 4
        d = math.hypot(x - W / 2 + 0.5, y - H / 2 + 0.5)
        a = 255 if d < 48 else 0 if d > 56 else int(255 * (56 - d) / 8)
        pixels += bytes((b, g, r, a))
header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, W, H, 32, 8)
with open(out, "wb") as f:
    f.write(header + pixels)
