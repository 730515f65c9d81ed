/*
 * Builds the triangles of one animation frame from a parsed ASE scene, sorted by material and
 * welded into shared vertices. PrepareASEFrame turns the frame number into a tick time, picks the
 * objects of a group, a single object or the whole scene, and derives the matrix that brings them
 * into the output space. AddObject then sends an object's positions, texture coordinates and
 * normals through one recorder, whose weld lists answer with indices. Equal index triples become
 * one vertex in the collector chosen by material and sub-material. The recorder is shared by the
 * collectors of a generator, so indices mean the same in each, and the order of insertion decides
 * them.
 */
#include "render/scene/ase/ASEGenerate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/scene/ase/MemASE.h"

namespace {

// A missing list counts as empty, so loops over optional lists need no null test of their own.
int Count(const TNewList* l) { return l ? l->GetCount() : 0; }

// The cast is unchecked: the caller must name the type the list really holds and keep i below
// Count(l).
template <class T> T* Item(const TNewList* l, int i) { return static_cast<T*>(l->GetItem(i)); }

// Applying the result is applying `first`, then `second` (row vectors).
TD3DMatrix Then(const TD3DMatrix& first, const TD3DMatrix& second) {
    TD3DMatrix r;
    // The later step goes in as the first argument; swapping the two would reverse the order in
    // which they apply.
    MatrixMultiply(second, first, r);
    return r;
}

bool Finite(const TD3DVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Falls back to the identity when the determinant is tiny or not a number, or when an element of
// the result overflows. A flattened node thus loses its inverse but puts no infinities into the
// vertices.
TD3DMatrix Inverse(const TD3DMatrix& m) {
    TD3DMatrix r;
    if (std::fabs(MatrixDeterminant3(m)) > 1e-12f) {
        MatrixInverse(m, r);
        bool finite = true;
        for (const auto& row : r.m)
            for (float v : row) finite = finite && std::isfinite(v);
        if (finite) return r;
    }
    return kIdentityMatrix;
}

// A vector of zero, infinite or NaN length comes back unchanged. The negated test is what catches
// NaN, which fails every comparison.
TD3DVector Normalised(const TD3DVector& v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(len > 0) || !std::isfinite(len)) return v;
    return {v.x / len, v.y / len, v.z / len};
}

std::string ObjectText(const TMemASEGeomObject* o, const std::string& file) {
    return "l'objet [" + o->NodeName + "] du fichier [" + file + "]";
}

}  // namespace

// Throws at the first face with a corner outside the vertex list; a null mesh passes. AddObject
// calls it before its face loop, which uses the corners as indices without testing them again.
void CheckASEFaceCorners(const TMemASEGeomObject* o, const TMemASEMesh* mesh, const std::string& file) {
    if (!mesh) return;
    const int vertices = Count(mesh->VertexList);
    for (int i = 0; i < Count(mesh->FaceList); ++i) {
        const auto* f = Item<TMemASEMeshFace>(mesh->FaceList, i);
        for (int32_t c : {f->a, f->b, f->c})
            if (c < 0 || c >= vertices)
                throw EASEGenerationError("La face " + std::to_string(i) + " de " + ObjectText(o, file) + " nomme le sommet " +
                                          std::to_string(c) + " sur " + std::to_string(vertices));
    }
}

// ---- welding ----

TASEWeldList::TASEWeldList(float tolerance, bool hashed)
    : FTolerance(tolerance), FHashed(hashed && tolerance > 0), FCellSize(std::max(4.0 * double(tolerance), 1e-30)) {}

// Compares axis by axis, so the match region is a box, sides included. Matching is not transitive:
// with tolerance 0.001, adding x = 0, 0.0008, 0.0016 in that order gives two entries, while
// starting with 0.0008 gives one.
bool TASEWeldList::Matches(const TD3DVector& a, const TD3DVector& b) const {
    return std::fabs(a.x - b.x) <= FTolerance && std::fabs(a.y - b.y) <= FTolerance && std::fabs(a.z - b.z) <= FTolerance;
}

// Cells four tolerances wide: a match lies in the value's cell or, when the value is within a
// tolerance of a side, in the neighbour on that side. Values too far out for a cell number share
// the outermost one, where equal values still meet.
int64_t TASEWeldList::Cell(float v) const {
    // Floor rather than truncation keeps the cells around zero equally wide: with cells of 0.004,
    // 0.0039 falls in cell 0 and -0.0001 in cell -1. The clamp must come before the cast, as
    // converting an out-of-range double to an integer is undefined.
    const double c = std::floor(double(v) / FCellSize);
    constexpr double kLimit = double(int64_t(1) << 40);
    return int64_t(std::clamp(c, -kLimit, kLimit));
}

// Different cells may share a key. That costs only extra comparisons, because Add still runs
// Matches on each candidate it finds.
uint64_t TASEWeldList::CellKey(int64_t x, int64_t y, int64_t z) {
    uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= uint64_t(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
}

// Returns the index of the earliest stored value that matches, or appends v and returns its new
// index. The stored value is never averaged or moved, so the first arrival represents its weld.
int TASEWeldList::Add(const TD3DVector& v) {
    // The linear search also serves a tolerance of zero or less, for which the constructor turns
    // hashing off.
    if (!FHashed) {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (Matches(FItems[i], v)) return int(i);
        FItems.push_back(v);
        return int(FItems.size() - 1);
    }
    // A value that is no number matches nothing, as in the linear search.
    if (!Finite(v)) {
        // It takes an index but is entered in no cell, so later lookups do not meet it.
        FItems.push_back(v);
        return int(FItems.size() - 1);
    }
    const int64_t cx = Cell(v.x), cy = Cell(v.y), cz = Cell(v.z);
    // The neighbours a match may lie in, per axis (a hair wider than the tolerance: the cell
    // sides are computed in double, the differences in float).
    const double reach = double(FTolerance) * (1 + 1e-6);
    constexpr int64_t kLimit = int64_t(1) << 40;
    const auto range = [&](float x, int64_t c, int64_t& lo, int64_t& hi) {
        // A clamped cell number no longer tells where x lies, so the side tests below would mean
        // nothing; both neighbours are searched instead.
        if (c <= -kLimit || c >= kLimit) {
            lo = -1;
            hi = 1;
            return;
        }
        // The second term grows with x to cover rounding in the cell-side products.
        const double r = reach + std::fabs(double(x)) * 1e-12;
        // With tolerance 0.001 and cells of 0.004, x = 0.0005 lies in cell 0: 0.0005 - 0.001 is
        // below 0, so lo is -1, and 0.0015 is short of 0.004, so hi is 0. Two cells are read on
        // this axis instead of three.
        lo = double(x) - r < double(c) * FCellSize ? -1 : 0;
        hi = double(x) + r >= double(c + 1) * FCellSize ? 1 : 0;
    };
    int64_t xl, xh, yl, yh, zl, zh;
    range(v.x, cx, xl, xh);
    range(v.y, cy, yl, yh);
    range(v.z, cz, zl, zh);
    int best = -1;
    for (int64_t dx = xl; dx <= xh; ++dx)
        for (int64_t dy = yl; dy <= yh; ++dy)
            for (int64_t dz = zl; dz <= zh; ++dz) {
                const auto it = FCells.find(CellKey(cx + dx, cy + dy, cz + dz));
                if (it == FCells.end()) continue;
                // Cells are not visited in insertion order, so the lowest matching index is kept;
                // this gives the same answer as the linear search.
                for (int i : it->second)
                    if ((best < 0 || i < best) && Matches(FItems[size_t(i)], v)) best = i;
            }
    if (best >= 0) return best;
    const int index = int(FItems.size());
    FItems.push_back(v);
    // A value is filed under its own cell only; the neighbour walk above makes up for that at
    // lookup.
    FCells[CellKey(cx, cy, cz)].push_back(index);
    return index;
}

TXalASEMeshDataRecorder::TXalASEMeshDataRecorder(float tolerance, bool hashed)
    : FPositions(tolerance, hashed), FTexCoords(tolerance, hashed), FNormals(tolerance, hashed) {}

int TXalASEMeshDataRecorder::AddPosition(const TD3DVector& p) {
    // The empty list marks the first point, so the bounds must be updated before Add. They take in
    // the point's own coordinates even when it then welds onto an earlier one.
    if (FPositions.Count() == 0) {
        FMin = FMax = p;
    } else {
        FMin = {std::min(FMin.x, p.x), std::min(FMin.y, p.y), std::min(FMin.z, p.z)};
        FMax = {std::max(FMax.x, p.x), std::max(FMax.y, p.y), std::max(FMax.z, p.z)};
    }
    return FPositions.Add(p);
}

// ---- collectors ----

TXalASEMesh::TXalASEMesh(std::shared_ptr<TXalASEMeshDataRecorder> recorder, TMemASEMaterial* material,
                         std::string sourcePath)
    : FRecorder(std::move(recorder)), FMaterial(material), FSourcePath(std::move(sourcePath)) {
    // Without a material or its Material2 the collector is one-sided.
    FTwoSided = material && material->Material2 && material->Material2->TwoSided;
    FByKey.reserve(300);
}

// Returns the one vertex of this collector for an index triple, creating it on first use. The
// separators keep triples apart: 1, 23, 4 and 12, 3, 4 would otherwise give the same key.
TXalASED3DVertexObject* TXalASEMesh::Corner(int position, int texCoord, int normal) {
    std::string key = std::to_string(position) + ";" + std::to_string(texCoord) + ";" + std::to_string(normal);
    const auto it = FByKey.find(key);
    if (it != FByKey.end()) return it->second;
    auto v = std::make_unique<TXalASED3DVertexObject>();
    v->Position = FRecorder->Position(position);
    v->Normal = FRecorder->Normal(normal);
    const TD3DVector& t = FRecorder->TexCoord(texCoord);
    v->U = t.x;
    v->V = t.y;
    v->PositionIndex = position;
    v->TexCoordIndex = texCoord;
    v->NormalIndex = normal;
    // FCorners owns the vertex through a unique_ptr, so the address stays valid for the map and
    // the faces when the vector grows.
    TXalASED3DVertexObject* raw = v.get();
    FCorners.push_back(std::move(v));
    FByKey.emplace(std::move(key), raw);
    return raw;
}

void TXalASEMesh::AddFace(TXalASED3DVertexObject* a, TXalASED3DVertexObject* b, TXalASED3DVertexObject* c) {
    TXalASEFaceObject f;
    f.Corners[0] = a;
    f.Corners[1] = b;
    f.Corners[2] = c;
    FFaces.push_back(f);
}

TXalXFileGenerator_FromASE::TXalXFileGenerator_FromASE(const TMemASE& model, std::string sourcePath, bool hashedWelding)
    : FRecorder(std::make_shared<TXalASEMeshDataRecorder>(0.001f, hashedWelding)), FSourcePath(std::move(sourcePath)) {
    for (int i = 0; i < Count(model.MaterialList); ++i) {
        auto* m = Item<TMemASEMaterial>(model.MaterialList, i);
        // Must be noted before the material's collectors are appended. Materials with 0, 3 and 0
        // sub-materials give five collectors, first indices 0, 1, 4 and counts 0, 3, 0; a material
        // with sub-materials gets no collector of its own.
        FFirstOfMaterial.push_back(FCollectors.size());
        const int subs = Count(m->SubMaterialList);
        FSubCount.push_back(size_t(subs));
        if (subs == 0) {
            FCollectors.push_back(std::make_unique<TXalASEMesh>(FRecorder, m, FSourcePath));
        } else {
            for (int s = 0; s < subs; ++s)
                FCollectors.push_back(
                    std::make_unique<TXalASEMesh>(FRecorder, Item<TMemASEMaterial>(m->SubMaterialList, s), FSourcePath));
        }
    }
    // CollectorFor relies on there being at least one collector.
    if (FCollectors.empty()) FCollectors.push_back(std::make_unique<TXalASEMesh>(FRecorder, nullptr, FSourcePath));
}

TXalASEMesh* TXalXFileGenerator_FromASE::CollectorFor(int32_t materialRef, int32_t subMaterial) const {
    if (FCollectors.size() == 1 || FFirstOfMaterial.empty()) return FCollectors.front().get();
    // The file's numbers are not trusted: one beyond the list takes the first.
    const size_t m = materialRef >= 0 && size_t(materialRef) < FFirstOfMaterial.size() ? size_t(materialRef) : 0;
    size_t index = FFirstOfMaterial[m];
    // In a layout with first indices 0, 1, 4 and counts 0, 3, 0, material 1 with sub-material 2
    // gives collector 3. A sub-material of 7 is out of range and stays on collector 1.
    if (FSubCount[m] > 0 && subMaterial >= 0 && size_t(subMaterial) < FSubCount[m]) index += size_t(subMaterial);
    return FCollectors[index].get();
}

size_t TXalXFileGenerator_FromASE::FaceCount() const {
    size_t n = 0;
    for (const auto& c : FCollectors) n += c->Faces().size();
    return n;
}

// ---- a frame ----

void ASETexCoordToEngine(float u, float v, float& outU, float& outV) {
    // NaN fails both the finite test and the comparisons. Each axis is judged alone, so a bad u
    // leaves v intact.
    const auto usable = [](float x) { return std::isfinite(x) && x >= -50.0f && x <= 50.0f; };
    outU = usable(u) ? u : 0.0f;
    // V is flipped: 0.25 becomes 0.75. An unusable v gives 0, not the flipped 1.
    outV = usable(v) ? 1.0f - v : 0.0f;
}

namespace {

// The mesh an object shows at t: with a mesh animation, the last one not later than t (the
// first one when every mesh comes later); else its own.
const TMemASEMesh* MeshAt(const TMemASEGeomObject* o, int t) {
    const TNewList* list = o->MeshAnimation ? o->MeshAnimation->MeshList : nullptr;
    if (Count(list) == 0) return o->Mesh;
    const TMemASEMesh* found = nullptr;
    for (int i = 0; i < Count(list); ++i) {
        const auto* m = Item<TMemASEMesh>(list, i);
        // The scan does not stop at a hit, so the last qualifying entry in list order wins, which
        // is the latest one when the list runs in ascending time. With times 0, 160, 320 and t =
        // 200 it is the second.
        if (m->TIMEVALUE <= t) found = m;
    }
    return found ? found : Item<TMemASEMesh>(list, 0);
}

void AddObject(TXalXFileGenerator_FromASE& gen, const TMemASE& model, const TMemASEGeomObject* o, int t,
               const TD3DMatrix& q) {
    // Matrix a carries the positions, b the normals.
    const TD3DMatrix a = Then(o->GetAnimatedTransform(&model, t), q);
    TD3DMatrix b = Then(o->GetNodeTransform(&model, t), q);
    // Normals are directions, so the translation row is cleared.
    b.m[3][0] = b.m[3][1] = b.m[3][2] = 0;

    const TMemASEMesh* mesh = MeshAt(o, t);
    if (!mesh || Count(mesh->VertexList) == 0 || Count(mesh->FaceList) == 0) return;
    const std::string& file = gen.SourcePath();
    TXalASEMeshDataRecorder& rec = gen.Recorder();

    // Maps this object's own numbering to recorder indices: if vertices 0 and 3 coincide in a
    // fresh recorder, Positions reads 0, 1, 2, 0.
    TXalASEMeshFusionneur fusion;
    const int vertices = Count(mesh->VertexList);
    fusion.Positions.reserve(size_t(vertices));
    for (int i = 0; i < vertices; ++i) {
        const TD3DVector& p = Item<TMemASEMeshVertex>(mesh->VertexList, i)->vector;
        if (!Finite(p))
            throw EASEGenerationError("Position " + std::to_string(i) + " de " + ObjectText(o, file) + " n'est pas un nombre");
        TD3DVector w;
        VecTransformPoint(p, a, w);
        fusion.Positions.push_back(rec.AddPosition(w));
    }
    const int tvertices = Count(mesh->TVertexList);
    if (tvertices == 0) {
        // One dummy entry gives the default texture corner 0 something to point at.
        fusion.TexCoords.push_back(rec.AddTexCoord(0, 0));
    } else {
        fusion.TexCoords.reserve(size_t(tvertices));
        for (int i = 0; i < tvertices; ++i) {
            const TD3DVector& uvw = Item<TMemASEMeshVertex>(mesh->TVertexList, i)->vector;
            float u, v;
            ASETexCoordToEngine(uvw.x, uvw.y, u, v);
            fusion.TexCoords.push_back(rec.AddTexCoord(u, v));
        }
    }

    // Every corner names a vertex of the list.
    CheckASEFaceCorners(o, mesh, file);
    const int faces = Count(mesh->FaceList);
    for (int i = 0; i < faces; ++i) {
        const auto* f = Item<TMemASEMeshFace>(mesh->FaceList, i);
        const int32_t corners[3] = {f->a, f->b, f->c};
        // A face beyond the end of the texture face list keeps texture entry 0 on its three
        // corners.
        int32_t tcorners[3] = {0, 0, 0};
        if (i < Count(mesh->TFaceList)) {
            const TASETripleInteger& tf = Item<TMemASEMeshTFace>(mesh->TFaceList, i)->TripleInteger;
            for (int k = 0; k < 3; ++k) {
                if (tf.v[k] < 0 || size_t(tf.v[k]) >= fusion.TexCoords.size())
                    throw EASEGenerationError("La face " + std::to_string(i) + " de " + ObjectText(o, file) +
                                              " nomme le sommet de texture " + std::to_string(tf.v[k]) + " sur " +
                                              std::to_string(tvertices));
                tcorners[k] = tf.v[k];
            }
        }
        // The three vertex normals of the face's entry; without one, the face's own normal.
        TD3DVector normals[3];
        const TMemASEMeshNormal* entry = i < Count(mesh->NormalsList) ? Item<TMemASEMeshNormal>(mesh->NormalsList, i) : nullptr;
        if (entry && Count(entry->NormalList) >= 3) {
            for (int k = 0; k < 3; ++k) normals[k] = Item<TMemASEMeshVertexNormal>(entry->NormalList, k)->vector;
        } else {
            const TD3DVector& pa = Item<TMemASEMeshVertex>(mesh->VertexList, f->a)->vector;
            const TD3DVector& pb = Item<TMemASEMeshVertex>(mesh->VertexList, f->b)->vector;
            const TD3DVector& pc = Item<TMemASEMeshVertex>(mesh->VertexList, f->c)->vector;
            // Computed from untransformed positions, because b is applied below to file normals
            // and computed ones alike. A face without area gives a zero vector, which Normalised
            // leaves as it is.
            TD3DVector ab, ac, n;
            VecFromTo(pa, pb, ab);
            VecFromTo(pa, pc, ac);
            VecCross(ab, ac, n);
            normals[0] = normals[1] = normals[2] = n;
        }
        TXalASEMesh* collector = gen.CollectorFor(o->MaterialRef, f->MESH_MTLID);
        TXalASED3DVertexObject* made[3];
        for (int k = 0; k < 3; ++k) {
            TD3DVector n;
            VecTransformNormal(normals[k], b, n);
            // Normalising first takes the scale out, so the weld tolerance compares directions and
            // not lengths.
            const int ni = rec.AddNormal(Normalised(n));
            made[k] = collector->Corner(fusion.Positions[size_t(corners[k])], fusion.TexCoords[size_t(tcorners[k])], ni);
        }
        // The face is added even if welding has made two of its corners the same vertex.
        collector->AddFace(made[0], made[1], made[2]);
    }
}

}  // namespace

std::unique_ptr<TXalXFileGenerator_FromASE> PrepareASEFrame(const TMemASE& model, int frame, const TASEFrameRequest& request,
                                                            TD3DMatrix& local) {
    local = kIdentityMatrix;
    auto gen = std::make_unique<TXalXFileGenerator_FromASE>(model, request.SourcePath, request.HashedWelding);
    // The request overrides the scene's rate. With neither, ticks is 0 and each frame shows time
    // 0.
    const int32_t ticks = request.TicksPerFrame != 0 ? request.TicksPerFrame : model.scene ? model.scene->TicksPerFrame : 0;
    // The product is formed in 64 bits and then clamped: frame 30 at 160 ticks gives 4800, while
    // frame 20000000 would give 3200000000, beyond a 32-bit int.
    const int t = int(std::clamp<int64_t>(int64_t(frame) * ticks, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    const float s = request.Scale;
    // Negative y mirrors the scene: with s = 0.5, (1, 2, 3) becomes (0.5, -1, 1.5). Face corners
    // keep their file order.
    const TD3DMatrix c = MatrixScaling(s, -s, s);

    std::vector<const TMemASEGeomObject*> objects;
    TD3DMatrix q = c;
    // A group name takes precedence over an object name when both are given.
    if (!request.GroupName.empty()) {
        const TMemASEGroup* g = model.FindGroup(request.GroupName);
        if (!g)
            throw EASEGenerationError("Le groupe [" + request.GroupName + "] n'existe pas dans le fichier [" +
                                      request.SourcePath + "]");
        local = g->GetNodeTransform(&model, t);
        q = Then(Inverse(local), c);
        for (int i = 0; i < Count(g->GeomObjectList); ++i) objects.push_back(Item<TMemASEGeomObject>(g->GeomObjectList, i));
    } else if (!request.GeomObjectName.empty()) {
        const TMemASEGeomObject* o = model.FindGeomObject(request.GeomObjectName);
        if (!o)
            throw EASEGenerationError("Le GeomObject [" + request.GeomObjectName + "] n'existe pas dans le fichier [" +
                                      request.SourcePath + "]");
        const TD3DMatrix k = o->GetNodeTransform(&model, t);
        local = Then(k, c);
        // Undoing k before scaling leaves the geometry in the object's own space, while local
        // hands its placement to the caller.
        q = Then(Inverse(k), c);
        objects.push_back(o);
    } else {
        // Ungrouped objects come first, then each group's. This order fixes the recorder indices
        // and which point stands for a weld.
        for (int i = 0; i < Count(model.GeomObjectList); ++i) objects.push_back(Item<TMemASEGeomObject>(model.GeomObjectList, i));
        for (int g = 0; g < Count(model.groupList); ++g) {
            const auto* group = Item<TMemASEGroup>(model.groupList, g);
            for (int i = 0; i < Count(group->GeomObjectList); ++i)
                objects.push_back(Item<TMemASEGeomObject>(group->GeomObjectList, i));
        }
    }
    for (const TMemASEGeomObject* o : objects) {
        // Objects that do not receive shadows are not drawn.
        if (o->RecVShadow == 0) continue;
        AddObject(*gen, model, o, t, q);
    }
    return gen;
}
