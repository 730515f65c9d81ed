/*
 * Builds the whole export in one string. AseGridText writes the header, the material and the
 * object, and calls AseGridMesh for each mesh block; both add their formatted pieces through
 * AseGridPrintf. Points are numbered row by row, y * side + x, and the face lists refer to those
 * numbers, so every loop must keep that order. Between frames only the time value and the heights
 * change.
 */
#pragma once
// The text of a large mesh source for benchmarks and stress runs: a grid of N × N quads (two
// triangles each) with texture coordinates, normals and F frames of mesh animation (a wave),
// what a 3ds Max export of that grid would hold. Depends on nothing of the project.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

inline void AseGridPrintf(std::string& out, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, even when it was cut. The append
    // is therefore held to the 511 characters the buffer can contain: longer text is truncated,
    // and a formatting error adds nothing.
    if (n > 0) out.append(buffer, size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1);
}

inline void AseGridMesh(std::string& f, int n, int frame, const char* indent) {
    // A row of n cells has n + 1 points: n = 2 gives 9 vertices and 8 triangles.
    const int side = n + 1;
    const int verts = side * side, faces = 2 * n * n;
    // 160 ticks a frame, which must agree with SCENE_TICKSPERFRAME in the header: frame 3 is at
    // 480.
    AseGridPrintf(f, "%s*MESH {\n%s\t*TIMEVALUE %d\n%s\t*MESH_NUMVERTEX %d\n%s\t*MESH_NUMFACES %d\n%s\t*MESH_VERTEX_LIST {\n", indent,
                 indent, frame * 160, indent, verts, indent, faces, indent);
    // The height depends on x + frame, so each frame shows the same wave moved one cell towards
    // lower x, between -0.25 and 0.25.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            AseGridPrintf(f, "%s\t\t*MESH_VERTEX %5d\t%.4f\t%.4f\t%.4f\n", indent, y * side + x, double(x), double(y),
                         0.25 * std::sin(0.3 * (x + frame)));
    AseGridPrintf(f, "%s\t}\n%s\t*MESH_FACE_LIST {\n", indent, indent);
    int i = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The corners of one cell. With n = 2, the cell x = 1, y = 0 has a = 1, b = 2, c = 4,
            // d = 5, giving the triangles 1 2 5 and 1 5 4. Both share the diagonal a-d and turn
            // the same way, so they face up together.
            const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            AseGridPrintf(f, "%s\t\t*MESH_FACE %5d:    A: %5d B: %5d C: %5d AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n",
                         indent, i++, a, b, d);
            AseGridPrintf(f, "%s\t\t*MESH_FACE %5d:    A: %5d B: %5d C: %5d AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n",
                         indent, i++, a, d, c);
        }
    AseGridPrintf(f, "%s\t}\n%s\t*MESH_NUMTVERTEX %d\n%s\t*MESH_TVERTLIST {\n", indent, indent, verts, indent);
    // Coordinates run from 0 to 1 across the grid; the cast to double avoids an integer division,
    // and n must not be 0.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            AseGridPrintf(f, "%s\t\t*MESH_TVERT %5d\t%.4f\t%.4f\t0.0000\n", indent, y * side + x, double(x) / n, double(y) / n);
    AseGridPrintf(f, "%s\t}\n%s\t*MESH_NUMTVFACES %d\n%s\t*MESH_TFACELIST {\n", indent, indent, faces, indent);
    // Numbering restarts so that texture face k belongs to mesh face k.
    i = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            AseGridPrintf(f, "%s\t\t*MESH_TFACE %5d\t%d\t%d\t%d\n", indent, i++, a, b, d);
            AseGridPrintf(f, "%s\t\t*MESH_TFACE %5d\t%d\t%d\t%d\n", indent, i++, a, d, c);
            (void)b;
        }
    AseGridPrintf(f, "%s\t}\n%s\t*MESH_NORMALS {\n", indent, indent);
    for (int k = 0; k < faces; ++k) {
        AseGridPrintf(f, "%s\t\t*MESH_FACENORMAL %d\t0.0000\t0.0000\t1.0000\n", indent, k);
        for (int c = 0; c < 3; ++c) AseGridPrintf(f, "%s\t\t\t*MESH_VERTEXNORMAL %d\t0.0000\t0.0000\t1.0000\n", indent, 0);
    }
    AseGridPrintf(f, "%s\t}\n%s}\n", indent, indent);
}


inline std::string AseGridText(int n, int frames) {
    std::string f;
    AseGridPrintf(f, "*3DSMAX_ASCIIEXPORT\t200\n*COMMENT \"asegen grid %d, %d frames\"\n*SCENE {\n\t*SCENE_FILENAME \"Grid.max\"\n"
                  "\t*SCENE_FIRSTFRAME 0\n\t*SCENE_LASTFRAME %d\n\t*SCENE_FRAMESPEED 30\n\t*SCENE_TICKSPERFRAME 160\n}\n",
                  n, frames, frames - 1);
    f += "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n\t\t*MATERIAL_NAME \"Grille\"\n\t\t*MATERIAL_CLASS \"Standard\"\n"
         "\t\t*MAP_DIFFUSE {\n\t\t\t*MAP_NAME \"Damier\"\n\t\t\t*BITMAP \"Damier.tga\"\n\t\t}\n\t}\n}\n";
    f += "*GEOMOBJECT {\n\t*NODE_NAME \"Grid\"\n";
    AseGridMesh(f, n, 0, "\t");
    // The animation repeats frame 0, already written as the base mesh, so 3 frames give 4 mesh
    // blocks and a single frame gives just one.
    if (frames > 1) {
        f += "\t*MESH_ANIMATION {\n";
        for (int k = 0; k < frames; ++k) AseGridMesh(f, n, k, "\t\t");
        f += "\t}\n";
    }
    f += "\t*PROP_MOTIONBLUR 0\n\t*PROP_CASTSHADOW 1\n\t*PROP_RECVSHADOW 1\n\t*MATERIAL_REF 0\n}\n";
    return f;
}
