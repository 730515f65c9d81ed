#!/usr/bin/env python3
"""Writes the demo marker meshes of the rampart's units into data/Kardun/Data/XFiles3/Demo/: each
a small triangle around one point of its unit's model frame, whose node matrix places the point
(and whose X axis gives its direction), as the tower's markers are written. Run from the source
root.

  ChariotPorteLOD0.ASE  where units board the chariot: behind it, on the ground
  DrakeBoucheLOD0.ASE   where the drake's shots leave: before its figure, at its chest"""

MARKERS = [
    ("ChariotPorte", "where units board the chariot, behind it on the ground", (-260.0, 0.0, 0.0)),
    ("DrakeBouche", "where the drake's shots leave, before its chest", (60.0, 0.0, 120.0)),
]


def marker(name, comment, pos):
    x, y, z = pos
    v = [(x - 5, y - 5, z), (x + 5, y - 5, z), (x, y + 5, z)]
    lines = [
        "*3DSMAX_ASCIIEXPORT\t200",
        '*COMMENT "Vargants Arena demo marker: %s"' % comment,
        "*SCENE {",
        '\t*SCENE_FILENAME "%s.max"' % name,
        "\t*SCENE_FIRSTFRAME 0",
        "\t*SCENE_LASTFRAME 0",
        "\t*SCENE_FRAMESPEED 30",
        "\t*SCENE_TICKSPERFRAME 160",
        "\t*SCENE_BACKGROUND_STATIC 0.0000\t0.0000\t0.0000",
        "\t*SCENE_AMBIENT_STATIC 0.0000\t0.0000\t0.0000",
        "}",
        "*GEOMOBJECT {",
        '\t*NODE_NAME "%s"' % name,
        "\t*NODE_TM {",
        '\t\t*NODE_NAME "%s"' % name,
        "\t\t*INHERIT_POS 0 0 0",
        "\t\t*INHERIT_ROT 0 0 0",
        "\t\t*INHERIT_SCL 0 0 0",
        "\t\t*TM_ROW0 1.0000\t0.0000\t0.0000",
        "\t\t*TM_ROW1 0.0000\t1.0000\t0.0000",
        "\t\t*TM_ROW2 0.0000\t0.0000\t1.0000",
        "\t\t*TM_ROW3 %.4f\t%.4f\t%.4f" % (x, y, z),
        "\t\t*TM_POS %.4f\t%.4f\t%.4f" % (x, y, z),
        "\t\t*TM_ROTAXIS 0.0000\t0.0000\t1.0000",
        "\t\t*TM_ROTANGLE 0.0000",
        "\t\t*TM_SCALE 1.0000\t1.0000\t1.0000",
        "\t\t*TM_SCALEAXIS 0.0000\t0.0000\t0.0000",
        "\t\t*TM_SCALEAXISANG 0.0000",
        "\t}",
        "\t*MESH {",
        "\t\t*TIMEVALUE 0",
        "\t\t*MESH_NUMVERTEX 3",
        "\t\t*MESH_NUMFACES 1",
        "\t\t*MESH_VERTEX_LIST {",
    ]
    for i, (a, b, c) in enumerate(v):
        lines.append("\t\t\t*MESH_VERTEX    %d\t%.4f\t%.4f\t%.4f" % (i, a, b, c))
    lines += [
        "\t\t}",
        "\t\t*MESH_FACE_LIST {",
        "\t\t\t*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    1\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0",
        "\t\t}",
        "\t}",
        "\t*PROP_MOTIONBLUR 0",
        "\t*PROP_CASTSHADOW 0",
        "\t*PROP_RECVSHADOW 0",
        "}",
        "",
    ]
    return "\n".join(lines)


for name, comment, pos in MARKERS:
    with open("data/Kardun/Data/XFiles3/Demo/%sLOD0.ASE" % name, "w", newline="") as f:
        f.write(marker(name, comment, pos))
