/*
 * Rewrites the index and vertex buffers of a mesh asset: it drops degenerate triangles, merges
 * equal vertices, and reorders triangles as strips or for the vertex cache. Each pass walks the
 * asset's index buffers, gathers the parts that use one, and leaves the buffer alone when
 * IndexBufferPartsAgree refuses them, because one renumbering has to fit all of its parts. The
 * first two machines build new buffers and swap them in, while the two reordering passes write
 * into the existing ones. Each machine is reached through a slot in RenderScene(), filled on first
 * use.
 */
#include "render/scene/mesh/CleanUpMachines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <array>
#include <unordered_map>

#include "foundation/object/SuperXalContainer.h"
#include "foundation/services/XalLogger.h"
#include "platform/FileSystem.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/NVStripifier.h"
#include "render/scene/mesh/VertexCacheOptimizer.h"

XAL_IMPLEMENT_CLASS(TVertexAndIndexBuffer_AsIntegerList)
XAL_MARK_INTERNAL(TVertexAndIndexBuffer_AsIntegerList)
XAL_IMPLEMENT_CLASS(TNewXalXFileRemoveDegenerateTrianglesMachine)
XAL_MARK_INTERNAL(TNewXalXFileRemoveDegenerateTrianglesMachine)
XAL_IMPLEMENT_CLASS(TNewXalXFileRemoveDuplicateVerticesMachine)
XAL_MARK_INTERNAL(TNewXalXFileRemoveDuplicateVerticesMachine)
XAL_IMPLEMENT_CLASS(TNewXalXFileStripifierMachine)
XAL_MARK_INTERNAL(TNewXalXFileStripifierMachine)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalStripifyStrip)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalStripifyInfo)

void TXalStripifyStrip::BindProperties(TPropertyBinder<TXalStripifyStrip>& b) {
    b.prop("NbFaces", &TXalStripifyStrip::NbFaces);
}
void TXalStripifyInfo::BindProperties(TPropertyBinder<TXalStripifyInfo>& b) {
    b.prop("NbTriangleTotal", &TXalStripifyInfo::NbTriangleTotal);
    // The list and its entries belong to this object, matching FreeWithItems in ReleaseResources.
    b.prop("StripInfoList", &TXalStripifyInfo::StripInfoList).owned().items(TXalItemOwnership::Owns);
    b.prop("NbTriangleSeul", &TXalStripifyInfo::NbTriangleSeul);
}
TXalStripifyInfo::TXalStripifyInfo() {
    // An object being created for a load gets no list here, which leaves the property free for the
    // one read from data.
    if (!IsCreatingForLoad()) StripInfoList = XalNew<TNewList>();
}
void TXalStripifyInfo::ReleaseResources() {
    TSuperXalContainer::FreeWithItems(StripInfoList);
    StripInfoList = nullptr;
    inherited::ReleaseResources();
}

bool WriteSelfNamedMarker(const std::string& path) {
    const std::string resolved = platform::ResolvePath(path);
    // The content is the path as it was passed in, not the resolved one, followed by a line end.
    // The result is that of the write.
    return platform::WriteWholeFile(resolved, path + "\r\n");
}

// Checks that one index buffer can be renumbered for all its parts at once: same vertex count,
// same vertex type, and no index past the last vertex. On failure why holds the reason. With no
// parts there is nothing to compare, so it succeeds without looking at the indices.
bool IndexBufferPartsAgree(TNewXalIndexBuffer* buffer, const std::vector<ZIDMeshForXFile*>& parts, std::string& why) {
    why.clear();
    if (parts.empty()) return true;
    const int32_t n = parts[0]->GetVertexCount();
    TXalTypeVertex* type = parts[0]->GetTypeVertex();
    for (ZIDMeshForXFile* p : parts) {
        if (!p->GetVertexBuffer()) {
            why = "a part has no vertex buffer";
            return false;
        }
        // Types are compared by pointer, so two parts must share the same type object, not just an
        // equal layout.
        if (p->GetVertexCount() != n || p->GetTypeVertex() != type) {
            why = "its parts differ in vertex count or type (" + std::to_string(n) + " and " +
                  std::to_string(p->GetVertexCount()) + ")";
            return false;
        }
    }
    if (!type || type->GetVertexSize() <= 0) {
        why = "its parts have no vertex type";
        return false;
    }
    if (buffer && buffer->Published_System) {
        // The indices are read as plain 16-bit values, so the buffer is uncompressed first, and it
        // stays that way afterwards.
        buffer->Published_System->SetCompressed(false);
        const uint16_t* ix = buffer->GetIndices();
        // Valid indices run from 0 to n - 1: with 100 vertices, 99 passes and 100 is refused. The
        // later passes index arrays of n entries with these values and rely on this check.
        for (int32_t i = 0; i < buffer->GetCount(); ++i)
            if (ix[i] >= n) {
                why = "index " + std::to_string(ix[i]) + " lies beyond its " + std::to_string(n) + " vertices";
                return false;
            }
    }
    return true;
}

namespace {
void Report(const char* machine, int32_t position, const std::string& why) {
    SendDebugMessage(std::string(machine) + ": index buffer " + std::to_string(position) + " left as it is: " + why);
}
// Gives a pointer into the buffer's own array, not a copy, so later writes to the buffer show
// through it. Null means there is no system copy to read.
const uint16_t* IndicesOf(TNewXalIndexBuffer* b) {
    if (!b || !b->Published_System) return nullptr;
    b->Published_System->SetCompressed(false);
    return b->GetIndices();
}
}  // namespace

// ---- integer lists ----
TIntegerList* TVertexAndIndexBuffer_AsIntegerList::ToIntegerList(TNewXalIndexBuffer* buffer) {
    auto* l = XalNew<TIntegerList>();
    const uint16_t* ix = IndicesOf(buffer);
    // A buffer without readable indices gives an empty list, not null.
    for (int32_t i = 0; ix && i < buffer->GetCount(); ++i) l->Add(int32_t(ix[i]));
    return l;
}
TIntegerList* TVertexAndIndexBuffer_AsIntegerList::ToIntegerList(const TVertexAndIndexBuffer* buffer) {
    auto* l = XalNew<TIntegerList>();
    for (int32_t i = 0; buffer && i < buffer->NbIndexUsed; ++i) l->Add(int32_t(buffer->GetIndices()[i]));
    return l;
}
void TVertexAndIndexBuffer_AsIntegerList::FromIntegerList(TVertexAndIndexBuffer* buffer, const TIntegerList* list) {
    if (!buffer || !list) return;
    const int32_t n = list->GetCount();
    if (n > buffer->GetIndexCapacity()) {
        // Keeps the vertices: only the index array grows.
        auto* grown = XalNew<TVertexAndIndexBuffer>(buffer->GetTypeVertex(), n, buffer->GetVertexCapacity());
        // The contents wait in a temporary buffer while Create remakes the original at the larger
        // size, then come back. The caller's pointer therefore stays valid.
        grown->Assign(*buffer);
        buffer->Create(grown->GetTypeVertex(), n, grown->GetVertexCapacity());
        buffer->Assign(*grown);
        XalFree(grown);
    }
    std::vector<uint16_t> values(static_cast<size_t>(n));
    // Each value is cut to 16 bits, so the list must stay within 0 to 65535: 65536 would become 0.
    for (int32_t i = 0; i < n; ++i) values[size_t(i)] = uint16_t(list->GetItem(i));
    buffer->SetIndices(values.data(), n);
}

// ---- degenerate triangles ----
void TNewXalXFileRemoveDegenerateTrianglesMachine::RegisterVarGlobal() { RenderScene().DegenerateMachine = this; }
void TNewXalXFileRemoveDegenerateTrianglesMachine::ReleaseResources() {
    // The slot is cleared only if it still points here, so releasing an older machine does not
    // unregister a newer one.
    if (RenderScene().DegenerateMachine == this) RenderScene().DegenerateMachine = nullptr;
    inherited::ReleaseResources();
}
TNewXalXFileRemoveDegenerateTrianglesMachine* TNewXalXFileRemoveDegenerateTrianglesMachine::Global() {
    // The new pointer is not kept here: creation is expected to register the machine in the slot,
    // which the next line reads.
    if (!RenderScene().DegenerateMachine) XalNew<TNewXalXFileRemoveDegenerateTrianglesMachine>();
    return RenderScene().DegenerateMachine;
}

// Counts the triangles that are not degenerate. A triangle that occurs twice counts twice, since
// triangles are not compared with each other.
int32_t TNewXalXFileRemoveDegenerateTrianglesMachine::CountUniqueTriangles(TNewXalIndexBuffer* buffer) {
    const uint16_t* ix = IndicesOf(buffer);
    if (!ix) return 0;
    int32_t n = 0;
    // t + 2 must still be a valid place, so 8 indices give two triangles and the last two indices
    // are ignored.
    for (int32_t t = 0; t + 2 < buffer->GetCount(); t += 3)
        if (!IsTripletDegenerate(ix[t], ix[t + 1], ix[t + 2])) ++n;
    return n;
}

// Packs the triangles that are not degenerate at the front of target, in their old order. Target
// should be sized from CountUniqueTriangles, which applies the same test, so that the copy fills
// it exactly.
void TNewXalXFileRemoveDegenerateTrianglesMachine::CopyUniqueTriangles(TNewXalIndexBuffer* source,
                                                                       TNewXalIndexBuffer* target) {
    const uint16_t* ix = IndicesOf(source);
    // IndicesOf returns a const view. The cast is needed because target's array is written here.
    uint16_t* out = const_cast<uint16_t*>(IndicesOf(target));
    if (!ix || !out) return;
    int32_t w = 0;
    const int32_t room = target->GetCount();
    // The second condition stops the copy when fewer than three places remain in target.
    for (int32_t t = 0; t + 2 < source->GetCount() && w + 2 < room + 0; t += 3)
        if (!IsTripletDegenerate(ix[t], ix[t + 1], ix[t + 2])) {
            out[w++] = ix[t];
            out[w++] = ix[t + 1];
            out[w++] = ix[t + 2];
        }
}

void TNewXalXFileRemoveDegenerateTrianglesMachine::AssignIndexBufferToIMMeshes(TNewXalIndexBuffer* buffer,
                                                                               const std::vector<ZIDMeshForXFile*>& parts) {
    for (ZIDMeshForXFile* p : parts) p->SetIndexBuffer(buffer);
}

void TNewXalXFileRemoveDegenerateTrianglesMachine::Run(IIMeshIndexBufferSet* asset) {
    if (!asset) return;
    for (int32_t i = 0; i < asset->GetIndexBufferCount(); ++i) {
        TNewXalIndexBuffer* b = asset->GetIndexBuffer(i);
        if (!b) continue;
        std::vector<ZIDMeshForXFile*> parts;
        asset->GetMeshesUsingIndexBuffer(b, parts);
        std::string why;
        if (!IndexBufferPartsAgree(b, parts, why)) {
            Report("TNewXalXFileRemoveDegenerateTrianglesMachine", i, why);
            continue;
        }
        // With 11 indices and three good triangles, 9 differs from 11 and the buffer is rebuilt
        // with 9. When the numbers are equal, nothing would be dropped and the old buffer stays.
        const int32_t unique = CountUniqueTriangles(b);
        // Odd trailing indices make no triangle: they go with the degenerate ones.
        if (unique * 3 == b->GetCount()) continue;
        auto* nb = XalNew<TNewXalIndexBuffer>(unique * 3);
        CopyUniqueTriangles(b, nb);
        // The parts were found through the old buffer, so they are moved to the new one before the
        // asset's slot changes. Otherwise they would go on drawing from a buffer the asset no
        // longer lists.
        AssignIndexBufferToIMMeshes(nb, parts);
        asset->ReplaceIndexBuffer(i, nb);
    }
}

// ---- duplicate vertices ----
void TNewXalXFileRemoveDuplicateVerticesMachine::RegisterVarGlobal() { RenderScene().DuplicateMachine = this; }
void TNewXalXFileRemoveDuplicateVerticesMachine::ReleaseResources() {
    if (RenderScene().DuplicateMachine == this) RenderScene().DuplicateMachine = nullptr;
    inherited::ReleaseResources();
}
TNewXalXFileRemoveDuplicateVerticesMachine* TNewXalXFileRemoveDuplicateVerticesMachine::Global() {
    if (!RenderScene().DuplicateMachine) XalNew<TNewXalXFileRemoveDuplicateVerticesMachine>();
    return RenderScene().DuplicateMachine;
}

namespace {
// Later parts keep a representative only where it is a duplicate there too.
void RefineByLaterParts(const std::vector<ZIDMeshForXFile*>& parts, std::vector<int32_t>& r) {
    // Part 0 supplied r, so the check starts at part 1. If r[5] is 2 but vertices 2 and 5 differ
    // in a later part, r[5] goes back to 5 and the vertex is kept. No other representative is
    // searched for, so a possible merge can be missed but a wrong one is not made.
    for (size_t p = 1; p < parts.size(); ++p) {
        TSuperMacNewXalD3DVertex* cls = parts[p]->GetTypeVertex()->GetVertexClass();
        const uint8_t* base = parts[p]->Vertices();
        const int64_t size = parts[p]->GetTypeVertex()->GetVertexSize();
        for (size_t j = 0; j < r.size(); ++j)
            if (r[j] != int32_t(j) && !cls->IsSameVertex(base + r[j] * size, base + int64_t(j) * size)) r[j] = int32_t(j);
    }
}

// Vertices the same within 0.001 per position component lie within kReach of each other (a
// margin over the tolerance for rounding); a vertex looks in the cells its reach touches.
constexpr double kCell = 0.002;
// The box around a vertex is 0.0022 wide, slightly more than a cell, so it touches two or three
// cells per axis.
constexpr double kReach = 0.0011;
// At this limit a cell number is about 5e14, which fits easily in 64 bits.
constexpr double kFar = 1e12;
}  // namespace

// Gives each vertex the smallest earlier index it equals, or its own index if there is none, by
// comparing it with the vertices before it. The work grows with the square of the vertex count.
std::vector<int32_t> TNewXalXFileRemoveDuplicateVerticesMachine::RepresentativesBruteForce(
    const std::vector<ZIDMeshForXFile*>& parts) {
    if (parts.empty()) return {};
    const int32_t n = parts[0]->GetVertexCount();
    std::vector<int32_t> r(size_t(n), 0);
    TSuperMacNewXalD3DVertex* cls = parts[0]->GetTypeVertex()->GetVertexClass();
    const uint8_t* base = parts[0]->Vertices();
    const int64_t size = parts[0]->GetTypeVertex()->GetVertexSize();
    for (int32_t j = 1; j < n; ++j) {
        r[size_t(j)] = j;
        // Trying k upward makes the first match the smallest one, so the search can stop there.
        for (int32_t k = 0; k < j; ++k)
            if (cls->IsSameVertex(base + k * size, base + j * size)) {
                r[size_t(j)] = k;
                break;
            }
    }
    RefineByLaterParts(parts, r);
    return r;
}

// Looks for the same smallest match as RepresentativesBruteForce, but compares a vertex only with
// those in nearby cells and with the odd ones. Cells are sorted by the positions in the first
// part, and the other parts are consulted at the end.
std::vector<int32_t> TNewXalXFileRemoveDuplicateVerticesMachine::Representatives(
    const std::vector<ZIDMeshForXFile*>& parts) {
    if (parts.empty()) return {};
    const int32_t n = parts[0]->GetVertexCount();
    std::vector<int32_t> r(size_t(n), 0);
    ZIDMeshForXFile* first = parts[0];
    TSuperMacNewXalD3DVertex* cls = first->GetTypeVertex()->GetVertexClass();
    const uint8_t* base = first->Vertices();
    const int64_t size = first->GetTypeVertex()->GetVertexSize();
    auto vertex = [base, size](int32_t i) { return base + i * size; };
    struct TKeyHash {
        size_t operator()(const std::array<int64_t, 3>& k) const {
            return size_t(k[0] * 73856093LL ^ k[1] * 19349663LL ^ k[2] * 83492791LL);
        }
    };
    std::unordered_map<std::array<int64_t, 3>, std::vector<int32_t>, TKeyHash> cells;
    // Vertices with a position no cell can hold (not a number, infinite, far away) are compared
    // with everything, as the plain walk does.
    std::vector<int32_t> odd;
    // The cell of a vertex, and the range of cells its tolerance box touches per axis.
    auto cellsOf = [&](int32_t i, std::array<int64_t, 3>& key, std::array<int64_t, 3>& lo, std::array<int64_t, 3>& hi) {
        TD3DVector p;
        cls->GetPosition(vertex(i), p);
        const float c[3] = {p.x, p.y, p.z};
        for (size_t a = 0; a < 3; ++a) {
            // After a false return the three arrays may be partly filled, and the caller does not
            // read them.
            if (!std::isfinite(c[a]) || std::fabs(double(c[a])) > kFar) return false;
            // Floor keeps cells equally wide across zero: -0.001 falls in cell -1, not 0. A
            // coordinate of 0.005 lies in cell 2, and its reach from 0.0039 to 0.0061 covers cells
            // 1 to 3.
            key[a] = int64_t(std::floor(double(c[a]) / kCell));
            lo[a] = int64_t(std::floor((double(c[a]) - kReach) / kCell));
            hi[a] = int64_t(std::floor((double(c[a]) + kReach) / kCell));
        }
        return true;
    };
    cells.reserve(size_t(n));
    for (int32_t j = 0; j < n; ++j) {
        std::array<int64_t, 3> key{}, lo{}, hi{};
        const bool inCell = cellsOf(j, key, lo, hi);
        // A vertex starts as its own representative, and best can only go down from there.
        int32_t best = j;
        const uint8_t* vj = vertex(j);
        auto consider = [&](int32_t k) {
            if (k < best && cls->IsSameVertex(vertex(k), vj)) best = k;
        };
        if (inCell) {
            // The cells hold only vertices before j, because j is added after the search. This
            // keeps every representative at or below its vertex, which Run needs when it builds
            // pos.
            for (int64_t x = lo[0]; x <= hi[0]; ++x)
                for (int64_t y = lo[1]; y <= hi[1]; ++y)
                    for (int64_t z = lo[2]; z <= hi[2]; ++z) {
                        const auto it = cells.find({x, y, z});
                        if (it == cells.end()) continue;
                        // Each cell lists its vertices upward: the first match is its smallest.
                        for (int32_t k : it->second) {
                            if (k >= best) break;
                            if (cls->IsSameVertex(vertex(k), vj)) {
                                best = k;
                                break;
                            }
                        }
                    }
            // The odd vertices sit in no cell, so they have to be tried separately here.
            for (int32_t k : odd) consider(k);
            cells[key].push_back(j);
        } else {
            // The first match sets best to k, which also ends the loop.
            for (int32_t k = 0; k < j && k < best; ++k) consider(k);
            odd.push_back(j);
        }
        r[size_t(j)] = best;
    }
    if (n > 0) r[0] = 0;
    RefineByLaterParts(parts, r);
    return r;
}

void TNewXalXFileRemoveDuplicateVerticesMachine::Run(IIMeshIndexBufferSet* asset) {
    if (!asset) return;
    for (int32_t i = 0; i < asset->GetIndexBufferCount(); ++i) {
        TNewXalIndexBuffer* b = asset->GetIndexBuffer(i);
        if (!b) continue;
        std::vector<ZIDMeshForXFile*> parts;
        asset->GetMeshesUsingIndexBuffer(b, parts);
        std::string why;
        if (parts.empty()) continue;
        if (!IndexBufferPartsAgree(b, parts, why)) {
            Report("TNewXalXFileRemoveDuplicateVerticesMachine", i, why);
            continue;
        }
        const std::vector<int32_t> r = Representatives(parts);
        const auto n = int32_t(r.size());
        int32_t m = 0;
        // A vertex that represents itself survives, so m is the size of the new vertex buffers.
        for (int32_t j = 0; j < n; ++j)
            if (r[size_t(j)] == j) ++m;
        // Without duplicates both kinds of buffer stay as they are.
        if (m == n) continue;
        // Survivors are copied in the same order for each part, so the single index buffer built
        // below fits them all.
        for (ZIDMeshForXFile* p : parts) {
            TXalTypeVertex* type = p->GetTypeVertex();
            const int32_t size = type->GetVertexSize();
            auto* vb = XalNew<TNewXalVertexBuffer>(m, type, p->GetClipAble());
            int32_t w = 0;
            for (int32_t j = 0; j < n; ++j)
                if (r[size_t(j)] == j) std::memcpy(vb->GetVertices() + int64_t(w++) * size, p->Vertex(j), size_t(size));
            // The new buffer is attached after the copy, since p->Vertex(j) reads from the part's
            // current one.
            p->SetVertexBuffer(vb);
        }
        // pos maps old vertex numbers to new ones, and d counts the duplicates met so far. With r
        // = 0, 1, 0, 3, 1 the survivors are 0, 1 and 3, and pos becomes 0, 1, 0, 2, 1.
        std::vector<int32_t> pos(size_t(n), 0);
        int32_t d = 0;
        for (int32_t j = 0; j < n; ++j) {
            if (r[size_t(j)] == j) {
                pos[size_t(j)] = j - d;
            } else {
                // The representative may itself be a duplicate of an earlier vertex. Its index is
                // smaller than j, so its final position is already known.
                pos[size_t(j)] = pos[size_t(r[size_t(j)])];
                ++d;
            }
        }
        auto* nb = XalNew<TNewXalIndexBuffer>(b->GetCount());
        const uint16_t* ix = IndicesOf(b);
        // The index count is kept, so a triangle that merging makes degenerate stays in the
        // buffer: with the map above, 0, 1, 2 becomes 0, 1, 0.
        for (int32_t k = 0; k < b->GetCount(); ++k) nb->GetIndices()[k] = uint16_t(pos[ix[k]]);
        for (ZIDMeshForXFile* p : parts) p->SetIndexBuffer(nb);
        asset->ReplaceIndexBuffer(i, nb);
    }
}

// ---- stripification ----
void TNewXalXFileStripifierMachine::RegisterVarGlobal() { RenderScene().StripifierMachine = this; }
void TNewXalXFileStripifierMachine::ReleaseResources() {
    if (RenderScene().StripifierMachine == this) RenderScene().StripifierMachine = nullptr;
    inherited::ReleaseResources();
}
TNewXalXFileStripifierMachine* TNewXalXFileStripifierMachine::Global() {
    if (!RenderScene().StripifierMachine) XalNew<TNewXalXFileStripifierMachine>();
    return RenderScene().StripifierMachine;
}

// Builds the path of a report file beside the source's name: root "Data", source "/Meshes/Tree.x",
// p 2 and extension "QDL" give "Data/Meshes/Tree_Index2_Stripify.QDL".
std::string TNewXalXFileStripifierMachine::ReportPath(const std::string& sourceName, int32_t p,
                                                      const char* extension) const {
    // DataRoot takes precedence, and the directory manager is asked only when it is empty. If both
    // give nothing, the path stays relative.
    std::string root = DataRoot;
    if (root.empty())
        if (TDirectoryManager* dm = DirectoryManager()) root = dm->GetRoot();
    std::string base = sourceName;
    const size_t dot = base.find_last_of('.');
    const size_t slash = base.find_last_of("\\/");
    // A dot before the last slash belongs to a folder name: "v1.2/Tree" is left whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
    while (!base.empty() && (base[0] == '\\' || base[0] == '/')) base.erase(0, 1);
    if (!root.empty() && root.back() != '/' && root.back() != '\\') root += '/';
    return root + base + "_Index" + std::to_string(p) + "_Stripify." + extension;
}

// Moves each vertex the part's indices name to its new number. It reads the old numbers from the
// index buffer, so it has to run before the new indices are written there.
void TNewXalXFileStripifierMachine::SwapVertices(ZIDMeshForXFile* part, const TXalIndiceSwaper& swaper) {
    TXalTypeVertex* type = part ? part->GetTypeVertex() : nullptr;
    const uint16_t* ix = part ? part->Indices() : nullptr;
    if (!type || !ix || !part->Vertices()) return;
    const int32_t n = part->GetVertexCount(), size = type->GetVertexSize();
    // Vertices are read from a copy because moves overlap: when 0 and 1 trade places, writing the
    // first would destroy the second.
    std::vector<uint8_t> copy(part->Vertices(), part->Vertices() + int64_t(n) * size);
    // A vertex used by several triangles is copied again each time, with the same result. One that
    // no index names is not moved.
    for (int32_t i = 0; i < part->GetIndexCount(); ++i) {
        const int32_t a = ix[i], to = swaper.GetNewIndex(a);
        if (a < n && to >= 0 && to < n) std::memcpy(part->Vertex(to), copy.data() + int64_t(a) * size, size_t(size));
    }
}

// The same move for vertices and indices held in two separate buffers. Only the used vertices take
// part, and the indices keep their old numbers.
void TNewXalXFileStripifierMachine::SwapBufferVertices(TVertexAndIndexBuffer* vb, TVertexAndIndexBuffer* ib,
                                                       const TXalIndiceSwaper& swaper) {
    if (!vb || !ib || vb->GetVertexSize() <= 0) return;
    const int32_t n = vb->NbVertexUsed, size = vb->GetVertexSize();
    if (n <= 0) return;
    std::vector<uint8_t> copy(vb->GetVertex(0), vb->GetVertex(0) + int64_t(n) * size);
    for (int32_t i = 0; i < ib->NbIndexUsed; ++i) {
        const int32_t a = ib->GetIndices()[i], to = swaper.GetNewIndex(a);
        if (a < n && to >= 0 && to < n) std::memcpy(vb->GetVertex(to), copy.data() + int64_t(a) * size, size_t(size));
    }
}

namespace {
// The parts' vertices renumbered in the swapper's order (a vertex buffer two parts share moves
// once), then the buffer's indices written in the new numbering.
void MoveVerticesAndWriteIndices(const std::vector<ZIDMeshForXFile*>& parts, const TXalIndiceSwaper& swaper,
                                 const std::vector<int32_t>& indices, TNewXalIndexBuffer* b) {
    std::vector<TNewXalVertexBuffer*> moved;
    for (ZIDMeshForXFile* part : parts) {
        // Moving a shared vertex buffer a second time would apply the renumbering to vertices
        // already in their new places.
        if (std::find(moved.begin(), moved.end(), part->GetVertexBuffer()) != moved.end()) continue;
        moved.push_back(part->GetVertexBuffer());
        TNewXalXFileStripifierMachine::SwapVertices(part, swaper);
    }
    // This comes after the vertices have moved, because SwapVertices still needs the old indices
    // in the buffer.
    const std::vector<int32_t> mapped = swaper.MapList(indices);
    uint16_t* out = b->GetIndices();
    // The second bound keeps a list longer than the buffer from writing past its end.
    for (size_t i = 0; i < mapped.size() && int32_t(i) < b->GetCount(); ++i) out[i] = uint16_t(mapped[i]);
}
}  // namespace

void TNewXalXFileStripifierMachine::Run(IIMeshIndexBufferSet* asset, const std::string& sourceName) {
    if (!asset) return;
    TNVStripifier stripifier;
    for (int32_t p = 0; p < asset->GetIndexBufferCount(); ++p) {
        TNewXalIndexBuffer* b = asset->GetIndexBuffer(p);
        if (!b) continue;
        std::vector<ZIDMeshForXFile*> parts;
        asset->GetMeshesUsingIndexBuffer(b, parts);
        std::string why;
        if (!IndexBufferPartsAgree(b, parts, why)) {
            Report("TNewXalXFileStripifierMachine", p, why);
            continue;
        }
        // Buffers at or above the limit, or whose count is not whole triangles, are passed over
        // without a report.
        if (b->GetCount() >= kStripifyLimit || b->GetCount() % 3 != 0) continue;
        const uint16_t* ix = IndicesOf(b);
        // The stripifier works on this copy, so the mesh is still unchanged if it fails.
        std::vector<int32_t> indices(ix, ix + b->GetCount());
        TXalIndiceSwaper swaper;
        TNvStripInfoList strips;
        int leftover = 0;
        if (stripifier.Stripify(indices, swaper, leftover, &strips) != TNVStripifier::kOk) {
            // A failure leaves a marker file with the extension "erreur" and the loop goes on to
            // the next buffer.
            WriteSelfNamedMarker(ReportPath(sourceName, p, "erreur"));
            stripifier.ReleaseRun();
            continue;
        }
        // The statistics are saved only when a database saver exists. The reordering below happens
        // either way.
        if (TQDLDatabase_Save* saver = TQDLDatabase_Save::Global()) {
            auto* info = XalNew<TXalStripifyInfo>();
            info->NbTriangleTotal = b->GetCount() / 3;
            info->NbTriangleSeul = leftover;
            for (TNvStripInfo* s : strips) {
                auto* e = XalNew<TXalStripifyStrip>();
                e->NbFaces = s->Published_NbFaces();
                info->StripInfoList->Add(e);
            }
            saver->SaveObject(ReportPath(sourceName, p, "QDL"), info);
            // This also frees the list and the strip entries added to it.
            XalFree(info);
        }
        MoveVerticesAndWriteIndices(parts, swaper, indices, b);
        // The run is released last, after the entries in strips have been read for the statistics.
        stripifier.ReleaseRun();
    }
}

// Reorders whole triangles for the vertex cache, then renumbers the vertices to follow the new
// order. It writes no statistics and has no upper size limit.
void TNewXalXFileStripifierMachine::RunVertexCacheOrder(IIMeshIndexBufferSet* asset) {
    if (!asset) return;
    for (int32_t p = 0; p < asset->GetIndexBufferCount(); ++p) {
        TNewXalIndexBuffer* b = asset->GetIndexBuffer(p);
        // Fewer than six indices make at most one triangle, which leaves nothing to reorder.
        if (!b || b->GetCount() < 6 || b->GetCount() % 3 != 0) continue;
        std::vector<ZIDMeshForXFile*> parts;
        asset->GetMeshesUsingIndexBuffer(b, parts);
        std::string why;
        if (!IndexBufferPartsAgree(b, parts, why)) {
            Report("TNewXalXFileStripifierMachine", p, why);
            continue;
        }
        const uint16_t* ix = IndicesOf(b);
        if (!ix) continue;
        const std::vector<int32_t> indices(ix, ix + b->GetCount());
        // The vertex count comes from the largest index, because there may be no part to ask:
        // indices 0, 4, 2 give 5.
        const int32_t vertices = *std::max_element(indices.begin(), indices.end()) + 1;
        const std::vector<int32_t> ordered = OptimizeVertexCache(indices, vertices);
        if (parts.empty()) {
            // No part to move vertices in: the triangles' order alone changes.
            std::copy(ordered.begin(), ordered.end(), b->GetIndices());
            continue;
        }
        TXalIndiceSwaper swaper;
        // Indices are recorded in the new drawing order, so the numbering follows that order and
        // not the old one.
        for (int32_t i : ordered) swaper.Record(i);
        MoveVerticesAndWriteIndices(parts, swaper, ordered, b);
    }
}
