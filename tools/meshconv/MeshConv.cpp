// Reads a mesh source and reports what the mesh pipeline makes of it:
//     meshconv --ase FILE --report
// prints the scene, the materials, the groups and, per geometry object, its vertices, faces,
// texture coordinates, normals and animation frames. A file that does not parse prints the
// error with its file and line, and the exit status is 1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "render/scene/RenderSceneClasses.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/mesh/NVStripifier.h"
#include "tools/meshconv/MeshConvLod.h"

namespace {

int Count(const TNewList* l) { return l ? l->GetCount() : 0; }

// Vertices loaded per triangle through a first-in first-out cache of 16 entries.
double Acmr(const std::vector<int32_t>& idx) {
    if (idx.size() < 3) return 0;
    std::vector<int32_t> fifo;
    size_t misses = 0;
    for (int32_t v : idx) {
        if (std::find(fifo.begin(), fifo.end(), v) != fifo.end()) continue;
        ++misses;
        fifo.push_back(v);
        if (fifo.size() > 16) fifo.erase(fifo.begin());
    }
    return double(misses) / double(idx.size() / 3);
}

// The object's faces through the stripifier: strips, leftover triangles and the cache figure
// before and after.
void ReportStrips(const TMemASEMesh* mesh, const char* indent) {
    if (!mesh || Count(mesh->FaceList) == 0) return;
    std::vector<int32_t> idx;
    for (int i = 0; i < Count(mesh->FaceList); ++i) {
        auto* f = static_cast<TMemASEMeshFace*>(mesh->FaceList->GetItem(i));
        idx.insert(idx.end(), {f->a, f->b, f->c});
    }
    const double before = Acmr(idx);
    TNVStripifier s;
    TXalIndiceSwaper swaper;
    int leftover = 0;
    TNvStripInfoList strips;
    const int r = s.Stripify(idx, swaper, leftover, &strips);
    if (r != TNVStripifier::kOk) {
        std::printf("%s  stripifier: refused (code %d)\n", indent, r);
        return;
    }
    std::printf("%s  stripifier: %zu strips, %d leftover triangles, ACMR %.3f -> %.3f\n", indent, strips.size(), leftover,
                before, Acmr(idx));
    s.ReleaseRun();
}

void ReportObject(const TMemASE* m, const TMemASEGeomObject* o, const char* indent) {
    const TMemASEMesh* mesh = o->Mesh;
    const int frames = o->MeshAnimation ? Count(o->MeshAnimation->MeshList) : 0;
    std::printf("%sobject \"%s\"%s%s%s: %d vertices, %d faces, %d texture vertices, %d normals, %d mesh frames, material %d%s\n",
                indent, o->NodeName.c_str(), o->NodeParent.empty() ? "" : " (parent \"", o->NodeParent.c_str(),
                o->NodeParent.empty() ? "" : "\")", mesh ? Count(mesh->VertexList) : 0, mesh ? Count(mesh->FaceList) : 0,
                mesh ? Count(mesh->TVertexList) : 0, mesh ? Count(mesh->NormalsList) : 0, frames, o->MaterialRef,
                o->TMAnimation ? ", animated" : "");
    ReportStrips(mesh, indent);
    (void)m;
}

int Report(const std::string& file) {
    TMemASE* m = ParseASEFile(file);
    std::printf("%s\n", file.c_str());
    if (m->scene)
        std::printf("scene \"%s\": frames %d to %d, %d ticks per frame\n", m->scene->FileName.c_str(), m->scene->FirstFrame,
                    m->scene->LastFrame, m->scene->TicksPerFrame);
    std::printf("materials: %d\n", Count(m->MaterialList));
    for (int i = 0; i < Count(m->MaterialList); ++i) {
        auto* mat = static_cast<TMemASEMaterial*>(m->MaterialList->GetItem(i));
        std::printf("  material %d \"%s\": %d sub-materials, %d maps\n", i, mat->Material1 ? mat->Material1->Name.c_str() : "",
                    Count(mat->SubMaterialList), mat->XTypeAfter ? Count(mat->XTypeAfter->MapList) : 0);
    }
    int objects = 0, faces = 0;
    for (int i = 0; i < Count(m->GeomObjectList); ++i) {
        auto* o = static_cast<TMemASEGeomObject*>(m->GeomObjectList->GetItem(i));
        ReportObject(m, o, "");
        ++objects;
        faces += o->Mesh ? Count(o->Mesh->FaceList) : 0;
    }
    for (int g = 0; g < Count(m->groupList); ++g) {
        auto* group = static_cast<TMemASEGroup*>(m->groupList->GetItem(g));
        std::printf("group \"%s\": head \"%s\", %d helpers\n", group->name.c_str(),
                    group->GetHead() ? group->GetHead()->NodeName.c_str() : "", Count(group->HelperObjectList));
        for (int i = 0; i < Count(group->GeomObjectList); ++i) {
            auto* o = static_cast<TMemASEGeomObject*>(group->GeomObjectList->GetItem(i));
            ReportObject(m, o, "  ");
            ++objects;
            faces += o->Mesh ? Count(o->Mesh->FaceList) : 0;
        }
    }
    std::printf("total: %d objects, %d faces, %d helpers at top level%s%s\n", objects, faces, Count(m->HelperObjectList),
                m->LightObject ? ", a light" : "", m->CameraObject ? ", a camera" : "");
    XalFree(m);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Mesh cache group: meshconv NAME --lod=N.
    if (argc == 3 && !std::strncmp(argv[2], "--lod=", 6)) return LoadMeshLevel(argv[1], std::atoi(argv[2] + 6));
    if (argc == 2 && !std::strcmp(argv[1], "--pack")) return PrepareMeshesForPack();
    std::string ase;
    bool report = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--ase") && i + 1 < argc) ase = argv[++i];
        else if (!std::strcmp(argv[i], "--report")) report = true;
        else {
            std::fprintf(stderr, "meshconv: unknown argument %s\nusage: meshconv --ase FILE --report\n", argv[i]);
            return 2;
        }
    }
    if (ase.empty() || !report) {
        std::fprintf(stderr, "usage: meshconv --ase FILE --report\n");
        return 2;
    }
    RegisterRenderSceneClasses();
    try {
        return Report(ase);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "meshconv: %s\n", e.what());
        return 1;
    }
}
