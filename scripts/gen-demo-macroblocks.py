#!/usr/bin/env python3
"""Writes the duel arena's macro-block graph (data/Kardun/Data/Cartes/MapDuel/MacroBlockGraph.qdl):
the 16 x 16 world cases cut into four quadrants of 8 x 8, each a block linked to the two
quadrants beside it. Run from the repository's root."""

import os

SIZE_CASE = 680
N = 16
HALF = N // 2
BLOCKS = {  # name: (first row, first column)
    "BlocSudOuest": (0, 0),
    "BlocSudEst": (HALF, 0),
    "BlocNordOuest": (0, HALF),
    "BlocNordEst": (HALF, HALF),
}
LINKS = {
    "BlocSudOuest": ["BlocSudEst", "BlocNordOuest"],
    "BlocSudEst": ["BlocSudOuest", "BlocNordEst"],
    "BlocNordOuest": ["BlocSudOuest", "BlocNordEst"],
    "BlocNordEst": ["BlocSudEst", "BlocNordOuest"],
}


def block(name, r0, c0):
    lines = [f"object {name} : TPathControlerCaseMacro",
             f"  CentreX = {(r0 + HALF / 2) * SIZE_CASE:.1f}",
             f"  CentreY = {(c0 + HALF / 2) * SIZE_CASE:.1f}",
             "  Topology = ../../PathControlerCaseTopology/Plaine",
             f"  Surface = {HALF * HALF}",
             f"  Voisins = [{', '.join(LINKS[name])}]",
             "  ListeGrandeCase = ["]
    cells = [f"    object : TCoordonneeGrandeCase PosX = {r} PosY = {c} end"
             for r in range(r0, r0 + HALF) for c in range(c0, c0 + HALF)]
    lines.append(",\n".join(cells))
    lines += ["  ]", "end", ""]
    return "\n".join(lines)


def main():
    out = os.path.join("data", "Kardun", "Data", "Cartes", "MapDuel", "MacroBlockGraph.qdl")
    text = ["// The duel arena's macro-block graph: four quadrants of 8 x 8 world cases, each linked to",
            "// the two beside it (written by scripts/gen-demo-macroblocks.py).", ""]
    text += [block(name, r0, c0) for name, (r0, c0) in BLOCKS.items()]
    with open(out, "w", newline="\n") as f:
        f.write("\n".join(text))


if __name__ == "__main__":
    main()
