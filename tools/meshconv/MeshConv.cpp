// Reads a mesh source and reports what the mesh pipeline makes of it:
//     meshconv --ase FILE --report
//     meshconv NAME --lod=N [--data=ROOT]
//     meshconv NAME --lod=N --maxfile=FILE [--data=ROOT]
//     meshconv --pack [--out=DIR] [--data=ROOT]
// prints the scene, the materials, the groups and, per geometry object, its vertices, faces,
// texture coordinates, normals and animation frames; then runs the generation of every frame
// (display parts, texture tiles), the stripifier on each part (strips, ACMR before and after)
// and the frame differences (key and compact bytes against full vertices). A file that does not
// parse prints the error with its file and line, and the exit status is 1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "qdl/files/DirectoryManager.h"
#include "tools/common/ToolDataRoot.h"
#include "tools/common/ToolOptions.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/ase/ASEGenerate.h"
#include "render/scene/meshcache/ASEDescription.h"
#include "render/scene/ase/ASEMeshParts.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/mesh/XalXFileDifference.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/mesh/NVStripifier.h"
#include "tools/meshconv/MeshConvLod.h"
#include "game/startup/DataLanguageImports.h"

namespace {

// A null list counts as zero, so the loops and totals below can take a list the source left out
// without a test of their own.
int Count(const TNewList* l) { return l ? l->GetCount() : 0; }

// Vertices loaded per triangle through a first-in first-out cache of 16 entries.
double Acmr(const std::vector<int32_t>& idx) {
    // Fewer than three indices make no triangle; leaving here also keeps the whole-number division
    // at the end from giving a zero divisor.
    if (idx.size() < 3) return 0;
    std::vector<int32_t> fifo;
    size_t misses = 0;
    for (int32_t v : idx) {
        // A hit leaves the queue as it is: the entry does not move to the back, so an entry's age
        // counts from when it was loaded, not from its last use.
        if (std::find(fifo.begin(), fifo.end(), v) != fifo.end()) continue;
        ++misses;
        fifo.push_back(v);
        // The new vertex goes in first and the oldest leaves when there are 17, so the queue holds
        // 16 between two indices.
        if (fifo.size() > 16) fifo.erase(fifo.begin());
    }
    // The triangle count is a whole-number division, so one or two indices left over add misses
    // but no triangle. Indices 0 1 2 2 1 3 miss on 0, 1, 2 and 3: 4 misses over 2 triangles give
    // 2.0, while a lone triangle gives 3.0.
    return double(misses) / double(idx.size() / 3);
}

// Triangles through the stripifier: strips, leftover triangles and the cache figure before and
// after.
void ReportStripsOf(std::vector<int32_t> idx, const char* indent) {
    if (idx.size() < 3) return;
    // Taken before the stripifier gets the list, since the figure after it is computed from the
    // same vector. The list is the function's own copy, so a new order in it does not reach the
    // caller's data.
    const double before = Acmr(idx);
    TNVStripifier s;
    TXalIndiceSwaper swaper;
    int leftover = 0;
    TNvStripInfoList strips;
    const int r = s.Stripify(idx, swaper, leftover, &strips);
    // A refusal is printed with its code and nothing is thrown, so the parts and objects after
    // this one are still reported.
    if (r != TNVStripifier::kOk) {
        std::printf("%s  stripifier: refused (code %d)\n", indent, r);
        return;
    }
    std::printf("%s  stripifier: %zu strips, %d leftover triangles, ACMR %.3f -> %.3f\n", indent, strips.size(), leftover,
                before, Acmr(idx));
    s.ReleaseRun();
}

// The object's faces through the stripifier, once they pass the check generation makes.
void ReportStrips(const TMemASEGeomObject* o, const TMemASEMesh* mesh, const std::string& file, const char* indent) {
    // An object may come without a mesh, and a mesh without faces: neither has anything to
    // stripify, and both stay silent here.
    if (!mesh || Count(mesh->FaceList) == 0) return;
    CheckASEFaceCorners(o, mesh, file);
    std::vector<int32_t> idx;
    for (int i = 0; i < Count(mesh->FaceList); ++i) {
        // The list is untyped, so the cast relies on FaceList holding nothing but TMemASEMeshFace
        // entries.
        auto* f = static_cast<TMemASEMeshFace*>(mesh->FaceList->GetItem(i));
        // Corners go in as a, b, c in the order of the faces, so the "before" figure measures the
        // source's own face order.
        idx.insert(idx.end(), {f->a, f->b, f->c});
    }
    ReportStripsOf(std::move(idx), indent);
}

// Prints one line of counts and then the strips. An object without a mesh shows zeros, and the
// caller's indent tells a group's member from an object at top level.
void ReportObject(const TMemASE* m, const TMemASEGeomObject* o, const std::string& file, const char* indent) {
    const TMemASEMesh* mesh = o->Mesh;
    const int frames = o->MeshAnimation ? Count(o->MeshAnimation->MeshList) : 0;
    // The parent takes three of the string slots: opening text, name and closing text. All three
    // are empty when the object has no parent, so the line shows no empty pair of brackets.
    std::printf("%sobject \"%s\"%s%s%s: %d vertices, %d faces, %d texture vertices, %d normals, %d mesh frames, material %d%s\n",
                indent, o->NodeName.c_str(), o->NodeParent.empty() ? "" : " (parent \"", o->NodeParent.c_str(),
                o->NodeParent.empty() ? "" : "\")", mesh ? Count(mesh->VertexList) : 0, mesh ? Count(mesh->FaceList) : 0,
                mesh ? Count(mesh->TVertexList) : 0, mesh ? Count(mesh->NormalsList) : 0, frames, o->MaterialRef,
                o->TMAnimation ? ", animated" : "");
    ReportStrips(o, mesh, file, indent);
    (void)m;
}


// Every frame generated, its parts stripified, the frames stored as differences.
void ReportGeneration(const TMemASE& m, const std::string& file) {
    // The frames the game makes of the file (and its refusal of too many).
    const int frames = ASEFrameNumbers(&m, {}, file).FrameCount;
    // The vertex types, the two buffer managers and the corrector exist before the first part is
    // built. The release step below gives them up in the opposite order, after the frames that use
    // them.
    CreateVertexClassesAndTypes();
    auto* vb = XalNew<TVBVideoManagor>();
    auto* ib = XalNew<TIBVideoManagor>();
    auto* corrector = XalNew<ZIDMeshForXFile_TileCorrector_Brutal>();
    // The corrector is told whether the file has exactly one frame before any part passes through
    // it, and the same corrector then serves all the frames.
    corrector->SetSingleFrame(frames == 1);
    TNewList* frameList = XalNew<TNewList>();
    TNewList* differences = XalNew<TNewList>();
    std::vector<TXFileMaterial*> materials;
    // One clean-up for both ways out, the normal end and the rethrow. The frames go first, while
    // the managers and vertex types still exist. The materials are freed here once and not per
    // frame, because BuildMeshParts gets the same vector for each frame.
    auto release = [&] {
        for (int i = 0; i < frameList->GetCount(); ++i) XalFree(frameList->GetItem(i));
        XalFree(frameList);
        XalFree(differences);  // with the differences it owns
        for (TXFileMaterial* x : materials) XalFree(x);
        XalFree(corrector);
        XalFree(ib);
        XalFree(vb);
        ReleaseVertexClassesAndTypes();
    };
    try {
        TASEFrameRequest request;
        request.SourcePath = file;
        TD3DVector lo{0, 0, 0}, hi{0, 0, 0};
        // False until a part with vertices has set the box. The zeros in lo and hi are not real
        // bounds: a mesh spanning x from 5 to 7 would otherwise get a box from 0 to 7.
        bool any = false;
        int64_t fullBytes = 0;
        // Borrowed pointers to the parts handled so far. They stay valid because their frames
        // remain in frameList until the release step.
        std::vector<ZIDMeshForXFile*> earlier;
        for (int n = 0; n < frames; ++n) {
            TD3DMatrix local;
            auto gen = PrepareASEFrame(m, n, request, local);
            std::vector<ZIDMeshForXFile*> parts;
            gen->BuildMeshParts(parts, materials, corrector);
            auto* x = XalNew<TXalXFile>();
            // Listed as soon as it is made, so that the release step finds the frame if something
            // after this line throws.
            frameList->Add(x);
            x->SetLocalMatrix(local);
            int triangles = 0, vertices = 0;
            for (ZIDMeshForXFile* p : parts) {
                // As the mesh asset does: a part of an earlier frame with the same triangles lends
                // its index buffer, so the frames can share texture coordinates and topology.
                for (ZIDMeshForXFile* q : earlier)
                    if (q->SameMaterial(*p) && q->GetTypeVertex() == p->GetTypeVertex() &&
                        q->GetIndexCount() == p->GetIndexCount() && q->GetVertexCount() == p->GetVertexCount() &&
                        std::equal(p->Indices(), p->Indices() + p->GetIndexCount(), q->Indices())) {
                        // The counts are compared before std::equal, which reads as many entries
                        // from q as p has and needs both buffers that long. The search stops at
                        // the first match, so the oldest matching part is the one that lends its
                        // buffer.
                        p->SetIndexBuffer(q->GetIndexBuffer());
                        break;
                    }
                // Added only after its own search, so a part is not compared with itself. Later
                // parts of the same frame do find it in the list.
                earlier.push_back(p);
                x->Published_IMMeshForXFileList->Add(p);
                triangles += p->GetTriangleCount();
                vertices += p->GetVertexCount();
                // Widened before the multiplication, so neither the product nor the sum over a
                // long animation is held to 32 bits. A part of 100 vertices of 32 bytes adds 3200;
                // its indices are not counted.
                fullBytes += int64_t(p->GetVertexCount()) * p->GetTypeVertex()->GetVertexSize();
                // An empty part has been listed and counted by now, but it has no positions and
                // must not touch the box.
                if (p->GetVertexCount() == 0) continue;
                TD3DVector a, b;
                p->GetPositionBox(a, b);
                if (!any) {
                    lo = a;
                    hi = b;
                    any = true;
                }
                // The box grows over all the frames and not just the current one, since the
                // differences below are made with a single centre and extent.
                lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
                hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
            }
            std::printf("frame %d: %zu faces, %d welded positions, %zu parts, %d vertices, %d triangles\n", n,
                        gen->FaceCount(), gen->Recorder().Positions().Count(), parts.size(), vertices, triangles);
            // Parts and strips are listed for the first frame only; the later frames give just
            // their summary line.
            if (n == 0)
                for (size_t i = 0; i < parts.size(); ++i) {
                    ZIDMeshForXFile* p = parts[i];
                    std::printf("  part %zu \"%s\"%s%s%s: %d vertices, %d triangles\n", i, p->Published_TextureName.c_str(),
                                p->SelfIllum ? ", self-illuminated" : "", p->OpaqueSelfIllum ? ", opaque self-illuminated" : "",
                                p->NoCulling ? ", two-sided" : "", p->GetVertexCount(), p->GetTriangleCount());
                    // A copy, because the stripifier works on the list it is given and the part's
                    // own indices are still needed for the differences.
                    std::vector<int32_t> idx(p->Indices(), p->Indices() + p->GetIndexCount());
                    ReportStripsOf(idx, "  ");
                }
        }
        // The extent is the full width, not half of it: lo.x = -2 and hi.x = 6 give a centre of 2
        // and an extent of 8. When no part had vertices, both stay zero.
        const TD3DVector centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        const TD3DVector extent{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
        TXalXFile_DifferenceMaker maker;
        // Runs after the frame loop because it needs the complete list of frames and the box
        // around them all.
        maker.MakeDifferences(frameList, differences, centre, extent);
        int64_t keyBytes = 0, compactBytes = 0;
        int keys = 0, compacts = 0;
        for (int i = 0; i < differences->GetCount(); ++i) {
            auto* d = static_cast<TXalXFile_Difference*>(differences->GetItem(i));
            for (int k = 0; k < d->DifferenceByMeshList->GetCount(); ++k) {
                // An entry of another type gives null here and enters neither the counts nor the
                // bytes.
                auto* part = dynamic_cast<TDifferenceByMeshBits*>(d->DifferenceByMeshList->GetItem(k));
                if (!part) continue;
                (part->IsKeyPart() ? keyBytes : compactBytes) += part->PacketSize();
                // The same test chooses the byte total and the counter, so the two figures printed
                // for a kind describe the same parts.
                ++(part->IsKeyPart() ? keys : compacts);
            }
        }
        std::printf("differences: %d frames, %d key parts (%lld bytes), %d compact parts (%lld bytes), against %lld bytes of "
                    "full vertices\n",
                    differences->GetCount(), keys, static_cast<long long>(keyBytes), compacts, static_cast<long long>(compactBytes),
                    static_cast<long long>(fullBytes));
    } catch (...) {
        // The frames and managers go before the exception travels on to main, which prints it and
        // sets the exit status.
        release();
        throw;
    }
    release();
}

int Report(const std::string& file) {
    TMemASE* m = ParseASEFile(file);
    // Frees the parsed model on each way out, including an exception from the checks or the
    // generation. If the parse itself throws, there is no model and this guard does not exist yet.
    struct TRelease {
        TMemASE* M;
        ~TRelease() { XalFree(M); }
    } release{m};
    std::printf("%s\n", file.c_str());
    // The scene block is optional; without it the report goes straight to the materials.
    if (m->scene)
        std::printf("scene \"%s\": frames %d to %d, %d ticks per frame\n", m->scene->FileName.c_str(), m->scene->FirstFrame,
                    m->scene->LastFrame, m->scene->TicksPerFrame);
    std::printf("materials: %d\n", Count(m->MaterialList));
    for (int i = 0; i < Count(m->MaterialList); ++i) {
        auto* mat = static_cast<TMemASEMaterial*>(m->MaterialList->GetItem(i));
        // Either half of a material may be missing: the name then prints empty and the map count
        // as zero.
        std::printf("  material %d \"%s\": %d sub-materials, %d maps\n", i, mat->Material1 ? mat->Material1->Name.c_str() : "",
                    Count(mat->SubMaterialList), mat->XTypeAfter ? Count(mat->XTypeAfter->MapList) : 0);
    }
    // Both totals run over the top-level objects and the members of the groups, which are separate
    // lists. An object present in both would be counted twice.
    int objects = 0, faces = 0;
    for (int i = 0; i < Count(m->GeomObjectList); ++i) {
        auto* o = static_cast<TMemASEGeomObject*>(m->GeomObjectList->GetItem(i));
        ReportObject(m, o, file, "");
        ++objects;
        faces += o->Mesh ? Count(o->Mesh->FaceList) : 0;
    }
    for (int g = 0; g < Count(m->groupList); ++g) {
        auto* group = static_cast<TMemASEGroup*>(m->groupList->GetItem(g));
        std::printf("group \"%s\": head \"%s\", %d helpers\n", group->name.c_str(),
                    group->GetHead() ? group->GetHead()->NodeName.c_str() : "", Count(group->HelperObjectList));
        for (int i = 0; i < Count(group->GeomObjectList); ++i) {
            auto* o = static_cast<TMemASEGeomObject*>(group->GeomObjectList->GetItem(i));
            ReportObject(m, o, file, "  ");
            ++objects;
            faces += o->Mesh ? Count(o->Mesh->FaceList) : 0;
        }
    }
    std::printf("total: %d objects, %d faces, %d helpers at top level%s%s\n", objects, faces, Count(m->HelperObjectList),
                m->LightObject ? ", a light" : "", m->CameraObject ? ", a camera" : "");
    // Comes last, so a source whose generation is refused has its scene, materials and objects
    // listed before the error.
    ReportGeneration(*m, file);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    std::string dataRoot, name, ase, out, maxFile;
    // Means "not given". The option accepts 0 to 9, so level 0 can be told from no level.
    int lod = -1;
    bool report = false, pack = false;
    TToolOptions args("meshconv", "--ase FILE --report | NAME --lod=N [--maxfile=FILE] | --pack [--out=DIR]  [--data=ROOT]",
                      "Reports what the mesh pipeline makes of a mesh source, or loads a mesh level through the "
                      "mesh cache as the game does.");
    args.Text("--ase", ase, "FILE", "the mesh source to report on (a file on disk)");
    args.Flag("--report", report, "report the source, its generation, strips and frame differences");
    args.Int("--lod", lod, 0, 9, "N", "load level N of the mesh NAME (a data name) through the mesh cache");
    args.Text("--maxfile", maxFile, "FILE",
              "with NAME --lod=N: build a Max file from the level's frames, run its stages, save it to FILE");
    args.Flag("--pack", pack, "make the mesh caches of every level the data holds, for a pack");
    args.Text("--out", out, "DIR", "with --pack: write the generated files below DIR, the data tree left as it is");
    args.Data(dataRoot, "a copy of the build's data tree in the user's cache");
    args.Positional("NAME", name, false);
    // A negative result lets the run go on; zero or more is the exit status to return at once.
    if (const int status = args.Parse(argc, argv); status >= 0) return status;
    // Each mode counts once if any of its options is present, so no option at all gives 0 and
    // --report with --lod=2 gives 2, both refused. The test after it catches one mode given by
    // halves: NAME alone counts 1 but has no level.
    const int modes = int(!ase.empty() || report) + int(!name.empty() || lod >= 0) + int(pack);
    if (modes != 1 || (!ase.empty() && !report) || (report && ase.empty()) || (!name.empty() && lod < 0) ||
        (lod >= 0 && name.empty()) || (!out.empty() && !pack) || (!maxFile.empty() && name.empty()))
        return args.Error("give one of --ase FILE --report, NAME --lod=N [--maxfile=FILE], --pack [--out=DIR]");
    // Only these modes need a data root and a directory manager; the report reads its file
    // straight from disk.
    if (!name.empty() || pack) {
        std::string error;
        const std::string root = ToolDataRoot(dataRoot, error);
        if (root.empty()) {
            std::fprintf(stderr, "meshconv: %s\n", error.c_str());
            return 1;
        }
        TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(root);
        if (!out.empty()) {
            std::error_code ec;
            // A folder that exists already is no error here: ec is set only when the folder could
            // not be made.
            std::filesystem::create_directories(out, ec);
            if (ec) {
                std::fprintf(stderr, "meshconv: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
                return 1;
            }
            // Must come before the meshes are prepared, because the loads that follow write the
            // generated files.
            dm->SendGeneratedTo(out);
        }
        std::printf("data root %s\n", root.c_str());
        if (pack) return PrepareMeshesForPack();
        return maxFile.empty() ? LoadMeshLevel(name, lod) : BuildMaxFile(name, lod, maxFile);
    }
    // Needed only on this path: the other modes register their classes through the environment
    // object they set up.
    RegisterRenderSceneClasses();
    try {
        return Report(ase);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "meshconv: %s\n", e.what());
        return 1;
    }
}
