#!/usr/bin/env python3
"""Writes the pictures that give the demo units their looks in a match (32-bit Targa files):

- data/Kardun/Data/IMTexture/Ombres/AnneauCamp.tga: the ring a unit stands on, white, which its
  camp's colour tints;
- data/Kardun/Data/Interface2D/Icones/<type>Petite.tga and <type>Grande.tga: each demo unit type's
  small and large icon, shown in the match interface's selection panel;
- data/Kardun/Data/IMTexture/Ombres/FanionCamp.tga: the mark above a unit's head, white with a dark
  rim, which its camp's colour tints;
- data/Kardun/Data/Interface2D/Minimap/Point.tga: a point of the minimap, white, which each unit's
  colour tints.

Every picture is drawn here from a few lines of arithmetic, so the files can be made again:
    python3 scripts/gen-demo-looks.py
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "Kardun", "Data")


def write_tga(path, size, pixel):
    """pixel(x, y) -> (r, g, b, a) for x, y in [0, 1), y growing downwards; stored bottom-up."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, size, size, 32, 8)
    rows = []
    for row in range(size - 1, -1, -1):
        out = bytearray()
        for col in range(size):
            # Four samples a pixel: the shapes' edges come out smooth.
            acc = [0.0, 0.0, 0.0, 0.0]
            for sx, sy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
                r, g, b, a = pixel((col + sx) / size, (row + sy) / size)
                acc[0] += r * a
                acc[1] += g * a
                acc[2] += b * a
                acc[3] += a
            a = acc[3] / 4
            rgb = [c / acc[3] if acc[3] > 0 else 0 for c in acc[:3]]
            r, g, b = (max(0, min(255, int(round(c)))) for c in rgb)
            out += bytes((b, g, r, max(0, min(255, int(round(a))))))
        rows.append(bytes(out))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(header + b"".join(rows))
    print("wrote", os.path.relpath(path, os.path.join(HERE, "..")))


def ring(x, y):
    # A white band round the unit with a faint disc inside: the camp's colour shows on both.
    d = math.hypot(x - 0.5, y - 0.5) * 2
    if 0.70 <= d <= 0.96:
        return (255, 255, 255, 255)
    if d < 0.70:
        return (255, 255, 255, 70)
    return (0, 0, 0, 0)


def fanion(x, y):
    # A diamond pointing down at the unit, its rim dark so it stands out on any ground.
    d = abs(x - 0.5) / 0.40 + abs(y - 0.45) / 0.45
    if d <= 0.78:
        return (255, 255, 255, 255)
    if d <= 1.0:
        return (40, 40, 40, 255)
    return (0, 0, 0, 0)


def point(x, y):
    # A disc with a soft rim.
    d = math.hypot(x - 0.5, y - 0.5) * 2
    return (255, 255, 255, 255 if d <= 0.8 else max(0, int(255 * (1 - d) / 0.2)))


# ---- icons: a pictogram of the unit's kind on a dark tile with a light frame ----

BACKGROUND = (28, 34, 46)
FRAME = (200, 190, 150)


def inside_capsule(x, y, ax, ay, bx, by, r):
    # Within r of the segment from (ax, ay) to (bx, by).
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy or 1)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) <= r


def figure(x, y, scale=1.0, ox=0.5, oy=0.5):
    # A standing figure: head, body, arms, legs, centred at (ox, oy).
    u, v = (x - ox) / scale + 0.5, (y - oy) / scale + 0.5
    return (math.hypot(u - 0.5, v - 0.27) <= 0.09 or inside_capsule(u, v, 0.5, 0.38, 0.5, 0.62, 0.07)
            or inside_capsule(u, v, 0.5, 0.42, 0.34, 0.58, 0.04) or inside_capsule(u, v, 0.5, 0.42, 0.66, 0.58, 0.04)
            or inside_capsule(u, v, 0.5, 0.62, 0.40, 0.84, 0.05) or inside_capsule(u, v, 0.5, 0.62, 0.60, 0.84, 0.05))


def fantassin(x, y):
    # A soldier with his rifle across.
    if inside_capsule(x, y, 0.30, 0.66, 0.80, 0.30, 0.025):
        return (120, 90, 60)
    return (200, 205, 215) if figure(x, y) else None


def champion(crown):
    def draw(x, y):
        # Larger, with a crown of the people's colour and a blade raised.
        if inside_capsule(x, y, 0.72, 0.62, 0.80, 0.16, 0.03):
            return (225, 230, 240)
        if 0.37 <= x <= 0.63 and 0.10 <= y <= 0.19 and (y >= 0.15 or int((x - 0.37) / 0.065) % 2 == 0):
            return crown
        return (235, 215, 150) if figure(x, y, 1.15, 0.5, 0.55) else None
    return draw


def rampeur(x, y):
    # A figure lying flat, crawling to the right, its head up.
    if (math.hypot(x - 0.78, y - 0.55) <= 0.085 or inside_capsule(x, y, 0.24, 0.64, 0.68, 0.62, 0.075)
            or inside_capsule(x, y, 0.66, 0.64, 0.88, 0.74, 0.035) or inside_capsule(x, y, 0.26, 0.64, 0.10, 0.70, 0.045)
            or inside_capsule(x, y, 0.26, 0.64, 0.12, 0.58, 0.045)):
        return (170, 200, 150)
    return None


def volant(x, y):
    # A figure between two wings.
    wing = (inside_capsule(x, y, 0.46, 0.45, 0.12, 0.28, 0.06) or inside_capsule(x, y, 0.54, 0.45, 0.88, 0.28, 0.06)
            or inside_capsule(x, y, 0.46, 0.50, 0.18, 0.46, 0.04) or inside_capsule(x, y, 0.54, 0.50, 0.82, 0.46, 0.04))
    if figure(x, y, 0.9, 0.5, 0.55):
        return (210, 220, 240)
    return (150, 190, 235) if wing else None


def tour(x, y):
    # A tower with its battlements.
    if 0.32 <= x <= 0.68 and 0.30 <= y <= 0.88:
        return (120, 112, 100) if 0.45 <= x <= 0.55 and 0.62 <= y <= 0.88 else (175, 165, 150)
    if 0.26 <= x <= 0.74 and 0.16 <= y <= 0.30 and (y >= 0.23 or int((x - 0.26) / 0.096) % 2 == 0):
        return (175, 165, 150)
    return None


# The rampart's unit types.

def chariot(x, y):
    # A wagon box on two wheels, its shaft forward.
    for cx in (0.32, 0.68):
        d = math.hypot(x - cx, y - 0.70)
        if d <= 0.12:
            return (90, 70, 50) if d <= 0.04 or d >= 0.09 else (150, 120, 80)
    if 0.18 <= x <= 0.82 and 0.34 <= y <= 0.60:
        return (185, 150, 100)
    if inside_capsule(x, y, 0.82, 0.50, 0.94, 0.44, 0.025):
        return (150, 120, 80)
    return None


def toupie(x, y):
    # A war top: a wide cone on its point, a handle above.
    if inside_capsule(x, y, 0.5, 0.14, 0.5, 0.30, 0.035):
        return (210, 200, 170)
    if 0.30 <= y <= 0.84:
        half = 0.34 * (1 - (y - 0.30) / 0.54) if y > 0.46 else 0.34
        if abs(x - 0.5) <= half:
            return (200, 120, 60) if int((y - 0.30) / 0.08) % 2 == 0 else (230, 170, 90)
    return None


def drake(x, y):
    # A winged beast: a long body, a horned head, two wide wings.
    if math.hypot(x - 0.78, y - 0.36) <= 0.08 or inside_capsule(x, y, 0.24, 0.58, 0.74, 0.40, 0.07):
        return (120, 190, 110)
    if inside_capsule(x, y, 0.24, 0.58, 0.08, 0.72, 0.03):
        return (120, 190, 110)
    wing = inside_capsule(x, y, 0.48, 0.48, 0.30, 0.14, 0.05) or inside_capsule(x, y, 0.52, 0.46, 0.62, 0.12, 0.05)
    return (80, 140, 80) if wing else None


def sauteur(x, y):
    # A figure in mid-leap above an arc.
    if abs(math.hypot(x - 0.5, y - 0.95) - 0.36) <= 0.02 and y < 0.9:
        return (150, 190, 235)
    return (210, 220, 240) if figure(x, y, 0.8, 0.5, 0.40) else None


def caserne(x, y):
    # A long house under its roof, its door open.
    if 0.20 <= x <= 0.80 and 0.46 <= y <= 0.86:
        return (90, 70, 60) if 0.42 <= x <= 0.58 and 0.62 <= y <= 0.86 else (175, 160, 140)
    if 0.14 <= x <= 0.86 and 0.20 <= y < 0.46 and abs(x - 0.5) <= 0.36 * (y - 0.20) / 0.26 + 0.02:
        return (170, 80, 60)
    return None


def tour_ascenseur(x, y):
    # A tower with an arrow going up inside it.
    if 0.40 <= y <= 0.70 and abs(x - 0.5) <= 0.045:
        return (240, 220, 120)
    if 0.22 <= y <= 0.40 and abs(x - 0.5) <= 0.16 * (y - 0.22) / 0.18:
        return (240, 220, 120)
    return tour(x, y)


def guetteur(x, y):
    # A figure holding a spyglass to his eye.
    if inside_capsule(x, y, 0.56, 0.26, 0.84, 0.20, 0.035):
        return (200, 170, 90)
    return (200, 205, 215) if figure(x, y, 1.0, 0.45, 0.5) else None


def eclaireur(x, y):
    # A figure carrying a pennant on a pole.
    if inside_capsule(x, y, 0.74, 0.12, 0.74, 0.80, 0.02):
        return (150, 120, 80)
    if 0.76 <= x <= 0.94 and 0.12 <= y <= 0.12 + 0.14 * (1 - (x - 0.76) / 0.18):
        return (230, 200, 80)
    return (200, 205, 215) if figure(x, y, 1.0, 0.42, 0.5) else None


def passager(x, y):
    # A seated figure on a bench.
    if 0.22 <= x <= 0.78 and 0.70 <= y <= 0.76:
        return (150, 120, 80)
    return (200, 205, 215) if figure(x, y, 0.8, 0.5, 0.40) else None


def arbre_sacre(x, y):
    # A tree: a trunk under a round crown, a light in it.
    if math.hypot(x - 0.5, y - 0.36) <= 0.06:
        return (250, 240, 170)
    if math.hypot(x - 0.5, y - 0.36) <= 0.26:
        return (80, 160, 80)
    if 0.44 <= x <= 0.56 and 0.55 <= y <= 0.88:
        return (120, 90, 60)
    return None


def pelerin(x, y):
    # A figure leaning on a tall staff.
    if inside_capsule(x, y, 0.30, 0.16, 0.26, 0.86, 0.025):
        return (150, 120, 80)
    return (220, 200, 170) if figure(x, y, 1.0, 0.52, 0.5) else None


def icon(glyph):
    def pixel(x, y):
        edge = min(x, y, 1 - x, 1 - y)
        if edge < 0.04:
            return (*FRAME, 255)
        colour = glyph(x, y)
        if colour is None:
            # A soft light from the top, so the tile does not look flat.
            k = 1.25 - 0.5 * y
            return (*(c * k for c in BACKGROUND), 235)
        return (*colour, 255)
    return pixel


ICONS = {
    "Fantassin": fantassin,
    "ChampionVargant": champion((220, 50, 40)),
    "ChampionKardun": champion((40, 90, 230)),
    "Rampeur": rampeur,
    "Volant": volant,
    "Tour": tour,
    "Chariot": chariot,
    "Toupie": toupie,
    "Drake": drake,
    "Sauteur": sauteur,
    "Caserne": caserne,
    "TourAscenseur": tour_ascenseur,
    "Guetteur": guetteur,
    "Eclaireur": eclaireur,
    "Passager": passager,
    "ArbreSacre": arbre_sacre,
    "Pelerin": pelerin,
}

if __name__ == "__main__":
    write_tga(os.path.join(DATA, "IMTexture", "Ombres", "AnneauCamp.tga"), 64, ring)
    write_tga(os.path.join(DATA, "IMTexture", "Ombres", "FanionCamp.tga"), 32, fanion)
    write_tga(os.path.join(DATA, "Interface2D", "Minimap", "Point.tga"), 16, point)
    for name, glyph in ICONS.items():
        write_tga(os.path.join(DATA, "Interface2D", "Icones", name + "Petite.tga"), 32, icon(glyph))
        write_tga(os.path.join(DATA, "Interface2D", "Icones", name + "Grande.tga"), 64, icon(glyph))
