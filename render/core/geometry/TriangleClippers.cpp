/*
 * Cuts indexed triangles held in a source buffer and leaves what remains in a result buffer, by
 * one of three routes. ClipSide handles one plane and reorders the source in place;
 * ClipPlaneByPlane chains it by moving the result back to the source between planes. The quicker
 * clipper leaves the source vertices where they are, writes new corners into spare slots behind
 * them and keeps cached distances and result indices for one pass. The null clipper only copies. A
 * region must be set and the source filled, for example through AllocGeometry, before clipping.
 * Running out of room raises an overflow flag that none of these routes lowers.
 */
#include "render/core/geometry/TriangleClippers.h"

#include <algorithm>
#include <cstring>

#include "qdl/model/XALBObjects.h"
#include "render/core/geometry/VertexClippingRegionMapping.h"
#include "render/core/geometry/XalTypeVertex.h"

XAL_IMPLEMENT_CLASS(TXalDico_DoubleInteger)
XAL_IMPLEMENT_CLASS(TSuperTriangleClipper)
XAL_IMPLEMENT_CLASS(TSuperTriangleClipper_Rectangle_BaseSurMapping)
XAL_IMPLEMENT_CLASS(TTriangleClipperRectangleBaseSurMappingQuicker)
XAL_IMPLEMENT_CLASS(TNullTriangleClipper_Rectangle_BaseSurMapping)
XAL_MARK_INTERNAL(TXalDico_DoubleInteger)
XAL_MARK_INTERNAL(TSuperTriangleClipper)
XAL_MARK_INTERNAL(TSuperTriangleClipper_Rectangle_BaseSurMapping)
XAL_MARK_INTERNAL(TTriangleClipperRectangleBaseSurMappingQuicker)
XAL_MARK_INTERNAL(TNullTriangleClipper_Rectangle_BaseSurMapping)

TSuperXalObject* TXalDico_DoubleInteger::Find(int32_t a, int32_t b) {
    // A missing key and an entry that holds null both come back as null, so callers cannot tell
    // the two apart.
    void* data = nullptr;
    return FindName(Key(a, b), data) ? static_cast<TSuperXalObject*>(data) : nullptr;
}

// ---- one-plane clipper ----
TSuperTriangleClipper::TSuperTriangleClipper(int32_t capacity, TXalTypeVertex* type)
    : FCapacity(std::clamp(capacity, 0, 65536)), FType(type) {}

void TSuperTriangleClipper::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    // Without a vertex type no buffer is made and FSource stays null, a state that AllocGeometry
    // answers with a refusal.
    if (!FType) return;
    FVertexSize = FType->GetVertexSize();
    // The scratch slots of the quicker clipper live after the source's vertices.
    FSource = XalNew<TVertexAndIndexBuffer>(FType, FCapacity, FCapacity + TTriangleClipperRectangleBaseSurMappingQuicker::kScratchSlots);
    FResult = XalNew<TVertexAndIndexBuffer>(FType, FCapacity, FCapacity);
    FIdentity.resize(size_t(FCapacity));
    // The capacity is clamped to 65536, so the largest value stored here, 65535, still fits in 16
    // bits.
    for (int32_t i = 0; i < FCapacity; ++i) FIdentity[size_t(i)] = uint16_t(i);
    FPermutation = FIdentity;
}

// The two buffers belong to the clipper; the vertex type and the tile are only borrowed and are
// left alone.
void TSuperTriangleClipper::ReleaseResources() {
    XalFreeAndNil(FSource);
    XalFreeAndNil(FResult);
    TSuperXalObject::ReleaseResources();
}

void TSuperTriangleClipper::StartForTile(TSuperXalObject* tile) {
    FTile = tile;
    ClearSource();
    // Lowered before the virtual ResetPass, so it comes up again only if the ResetPass that runs
    // raises it, as the base one does. This method itself leaves the overflow flag and the
    // previous result as they are.
    FFreshPass = false;
    ResetPass();
}

bool TSuperTriangleClipper::AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex,
                                          uint16_t*& indices, uint8_t*& vertices) {
    firstVertex = FSource ? FSource->NbVertexUsed : 0;
    indices = nullptr;
    vertices = nullptr;
    // Room is measured against FCapacity and not left to Reserve, which would also hand out the
    // scratch slots. With a capacity of 100 the buffer holds 113 vertices, yet a request that
    // brings the source to 101 is refused here. The sums are taken in 64 bits so that large counts
    // cannot wrap. A refusal leaves both pointers null.
    if (!FSource || vertexCount < 0 || indexCount < 0 || int64_t(FSource->NbVertexUsed) + vertexCount > FCapacity ||
        int64_t(FSource->NbIndexUsed) + indexCount > FCapacity) {
        FOverflowed = true;
        return false;
    }
    return FSource->Reserve(vertexCount, indexCount, vertices, indices, firstVertex);
}

void TSuperTriangleClipper::ClearSource() {
    if (FSource) FSource->Clear();
}

void TSuperTriangleClipper::RemapIndices() {
    // Indices between the vertex count and the capacity meet identity entries, and larger ones are
    // skipped. Both keep their value, so ClipSide can still recognise them as having no vertex.
    uint16_t* ix = FSource->GetIndices();
    for (int32_t i = 0; i < FSource->NbIndexUsed; ++i)
        if (ix[i] < FPermutation.size()) ix[i] = FPermutation[ix[i]];
}

void TSuperTriangleClipper::ResultToSource() {
    // Clearing first matters: with no indices in the source, Append copies the result's indices
    // unshifted, and they match vertices that now start at slot 0.
    FSource->Clear();
    FSource->Append(*FResult);
}

bool TSuperTriangleClipper::ResultHasRoom(int32_t vertices, int32_t indices) {
    if (int64_t(FResult->NbVertexUsed) + vertices <= FResult->GetVertexCapacity() &&
        int64_t(FResult->NbIndexUsed) + indices <= FResult->GetIndexCapacity())
        return true;
    FOverflowed = true;
    return false;
}

// The offset counts towards the limit: with an offset of 65000, corner 535 passes and corner 536
// refuses the triangle.
bool TSuperTriangleClipper::EmitTriangle(int32_t a, int32_t b, int32_t c) {
    // Whole triangles only: one index past 16 bits refuses the three.
    if (std::max({a, b, c}) + int32_t(FIndexOffset) > 0xFFFF) {
        FOverflowed = true;
        return false;
    }
    FResult->AddIndex(uint16_t(a + FIndexOffset));
    FResult->AddIndex(uint16_t(b + FIndexOffset));
    FResult->AddIndex(uint16_t(c + FIndexOffset));
    return true;
}

// Uses the source up: its vertices are reordered and its indices rewritten. A vertex at distance 0
// counts as inside. An edge shared by two triangles gets a new vertex from each of them, because
// earlier cuts are not remembered.
void TSuperTriangleClipper::ClipSide(uint16_t indexOffset) {
    FIndexOffset = indexOffset;
    FResult->Clear();
    const int32_t n = FSource->NbVertexUsed;
    if (!Distance || n == 0) return;
    if (n > FCapacity) {
        FOverflowed = true;
        return;
    }
    // 1. Partition: inside vertices first; the permutation says where each one went.
    std::vector<float> d(static_cast<size_t>(n));
    std::vector<int32_t> at(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        d[size_t(i)] = Distance(FSource->GetVertex(i));
        at[size_t(i)] = i;
    }
    // An earlier call may have left other values here, and the entries past n must be identity
    // again.
    std::copy(FIdentity.begin(), FIdentity.end(), FPermutation.begin());
    int32_t lo = 0, hi = n - 1;
    // Distances 1, -1, 2, -2 swap slots 0 and 3; then lo stops at 2 and hi at 1, so two vertices
    // are inside and `at` reads 3, 1, 2, 0.
    for (;;) {
        while (lo <= hi && d[size_t(lo)] <= 0) ++lo;
        while (hi >= lo && d[size_t(hi)] > 0) --hi;
        if (lo >= hi) break;
        FSource->SwapVertices(lo, hi);
        // The distances and the original slot numbers travel with the vertices, so from here on d
        // is read by the new position.
        std::swap(d[size_t(lo)], d[size_t(hi)]);
        std::swap(at[size_t(lo)], at[size_t(hi)]);
        ++lo;
        --hi;
    }
    FInsideCount = lo;
    // Turns `at`, which names the old slot for each new position, into the old-to-new map that
    // RemapIndices reads.
    for (int32_t pos = 0; pos < n; ++pos) FPermutation[size_t(at[size_t(pos)])] = uint16_t(pos);
    // 2. Indices follow their vertices.
    RemapIndices();
    // 3. The inside vertices as one block.
    if (FInsideCount == 0) return;
    // The block fits because n was checked against FCapacity, the result's vertex capacity. An
    // inside vertex now has the same number in both buffers, which is why emit can take source
    // indices as they are.
    std::memcpy(FResult->GetVertex(0), FSource->GetVertex(0), size_t(FInsideCount) * size_t(FVertexSize));
    FResult->NbVertexUsed = FInsideCount;
    // 4. Each triangle kept, dropped or cut, keeping its winding.
    const uint16_t* ix = FSource->GetIndices();
    // Called with a outside and b inside, so the divisor is above zero. Distances 3 and -1 give t
    // = 3 / 4, where the distance, taken as linear along the edge, reaches 0.
    auto lerp = [&](int32_t a, int32_t b) {
        const float t = d[size_t(a)] / (d[size_t(a)] - d[size_t(b)]);
        const int32_t r = FResult->NbVertexUsed;
        FType->LerpVertex(FSource->GetVertex(a), FSource->GetVertex(b), t, FResult->GetVertex(r));
        ++FResult->NbVertexUsed;
        return r;
    };
    auto emit = [&](int32_t a, int32_t b, int32_t c) { return EmitTriangle(a, b, c); };
    for (int32_t t = 0; t + 2 < FSource->NbIndexUsed; t += 3) {
        const int32_t i0 = ix[t], i1 = ix[t + 1], i2 = ix[t + 2];
        if (i0 >= n || i1 >= n || i2 >= n) continue;
        // Bit i is set when corner i is outside; after the partition that is a plain comparison
        // with FInsideCount.
        const int mask = (i0 >= FInsideCount ? 1 : 0) | (i1 >= FInsideCount ? 2 : 0) | (i2 >= FInsideCount ? 4 : 0);
        if (mask == 7) continue;
        // The worst case is one corner outside: a quad remains, with two new vertices and two
        // triangles, hence six indices. Asking first lets lerp write without a check of its own.
        if (!ResultHasRoom(2, 6)) return;
        bool ok = true;
        switch (mask) {
            case 0: ok = emit(i0, i1, i2); break;
            // a is the outside corner, and b and c follow it in winding order; mask 2 gives i1,
            // i2, i0. The remaining quad n0, b, c, n1 goes out as two triangles.
            case 1: case 2: case 4: {
                const int32_t a = mask == 1 ? i0 : mask == 2 ? i1 : i2;
                const int32_t b = mask == 1 ? i1 : mask == 2 ? i2 : i0;
                const int32_t c = mask == 1 ? i2 : mask == 2 ? i0 : i1;
                const int32_t n0 = lerp(a, b), n1 = lerp(a, c);
                ok = emit(n0, b, c) && emit(n0, c, n1);
                break;
            }
            // c is the only inside corner, and a, b, c is a rotation of the triangle, so n0, n1, c
            // winds the same way. Mask 5 gives i2, i0, i1.
            default: {
                const int32_t a = mask == 3 ? i0 : mask == 5 ? i2 : i1;
                const int32_t b = mask == 3 ? i1 : mask == 5 ? i0 : i2;
                const int32_t c = mask == 3 ? i2 : mask == 5 ? i1 : i0;
                const int32_t n0 = lerp(a, c), n1 = lerp(b, c);
                ok = emit(n0, n1, c);
                break;
            }
        }
        if (!ok) return;
    }
}

// ---- rectangle through the mapping ----
void TSuperTriangleClipper_Rectangle_BaseSurMapping::AfterConstruction() {
    TSuperTriangleClipper::AfterConstruction();
    if (FType) FMapping = FType->CreateClippingRegionMapping();
}

void TSuperTriangleClipper_Rectangle_BaseSurMapping::ReleaseResources() {
    XalFreeAndNil(FMapping);
    TSuperTriangleClipper::ReleaseResources();
}

void TSuperTriangleClipper_Rectangle_BaseSurMapping::SetRectangle(float a, float b, float c, float d) {
    // The mapping gets its own LimitValue back, so a new rectangle does not change the limit.
    // Four-plane mode makes FirstPlane return 1, which leaves plane 0 out.
    if (FMapping) FMapping->SetTextureRegion(a, b, c, d, FMapping->LimitValue);
    PlaneMode = TPlaneMode::FourPlanes;
}
void TSuperTriangleClipper_Rectangle_BaseSurMapping::SetRectangleWithExtra(float a, float b, float c, float d, float e) {
    if (FMapping) FMapping->SetTextureRegion(a, b, c, d, e);
    PlaneMode = TPlaneMode::FivePlanes;
}
void TSuperTriangleClipper_Rectangle_BaseSurMapping::SetRectangleAlt(float a, float b, float c, float d) {
    if (FMapping) FMapping->SetPositionRegion(a, b, c, d);
    PlaneMode = TPlaneMode::FourPlanes;
}
void TSuperTriangleClipper_Rectangle_BaseSurMapping::SetRectangleWithExtraAlt(float a, float b, float c, float d,
                                                                              float e) {
    if (FMapping) FMapping->SetPositionRegionWithLimit(a, b, c, d, e);
    PlaneMode = TPlaneMode::FivePlanes;
}

void TSuperTriangleClipper_Rectangle_BaseSurMapping::ClipPlaneByPlane(uint16_t indexOffset) {
    if (!FMapping) return;
    // Between planes the indices must match the slots of the source, so an offset added before
    // plane 4 would send the next cut to the wrong vertices.
    for (int plane = FirstPlane(); plane < 5; ++plane) {
        TVertexSideFunction fn = FMapping->GetSideFunction(plane);
        // The member pointer is captured by value because the closure stays in Distance after this
        // iteration ends.
        Distance = [this, fn](const void* v) { return (FMapping->*fn)(v); };
        // Offsets apply once, to the final indices.
        ClipSide(plane == 4 ? indexOffset : 0);
        if (plane < 4) ResultToSource();
    }
}

// ---- the quicker clipper ----
float TTriangleClipperRectangleBaseSurMappingQuicker::DistanceTo(int32_t v, int plane) {
    TRecord& r = FCache[size_t(v)];
    // Only the gap above LastPlane is measured: a fresh record asked for plane 3 in four-plane
    // mode measures planes 1, 2 and 3. A cut vertex must not be asked about planes below the one
    // that made it, as its record holds nothing for them.
    if (r.LastPlane < plane) {
        for (int p = std::max(r.LastPlane + 1, FirstPlane()); p <= plane; ++p) {
            r.D[p] = FMapping->Distance(p, FSource->GetVertex(v));
            ++DistancesAsked[p];
        }
        r.LastPlane = plane;
    }
    return r.D[plane];
}

int32_t TTriangleClipperRectangleBaseSurMappingQuicker::Intersect(int32_t a, int32_t b, int plane) {
    const float da = DistanceTo(a, plane), db = DistanceTo(b, plane);
    // The slot lies behind the source's own vertices, where NbVertexUsed does not count it.
    const int32_t slot = FSourceCount + FScratchUsed++;
    // a and b lie on opposite sides, so the divisor is not zero whichever comes first: distances
    // -1 and 3 give -1 / -4 = 0.25.
    FType->LerpVertex(FSource->GetVertex(a), FSource->GetVertex(b), da / (da - db), FSource->GetVertex(slot));
    FCache[size_t(slot)] = TRecord{};
    // The distance is set and not measured, since rounding in the interpolation could put the
    // vertex just outside the plane it was cut on.
    FCache[size_t(slot)].LastPlane = plane;
    FCache[size_t(slot)].D[plane] = 0;  // on the plane: inside
    return slot;
}

void TTriangleClipperRectangleBaseSurMappingQuicker::ClipPolygon(TPolygon poly) {
    for (int p = FirstPlane(); p < kPlanes; ++p) {
        int outside = 0;
        for (int i = 0; i < poly.N; ++i)
            if (DistanceTo(poly.V[i], p) > 0) ++outside;
        // Nothing can remain of a polygon wholly outside one plane, so the later planes are not
        // measured for it.
        if (outside == poly.N) return;
        // KeepWhole still drops polygons wholly outside a plane, but lets the others through
        // uncut.
        if (outside == 0 || KeepWhole) continue;
        // Convex polygons: one entering edge and one leaving edge.
        if (FScratchUsed + 2 > kScratchSlots || poly.N + 1 > kMaxPolygon) {
            FOverflowed = true;
            return;
        }
        // Finds an inside corner whose predecessor is outside. Distances 2, -1, -3 give k = 1, and
        // the new polygon is the cut on edge 0-1 (t = 2/3), corners 1 and 2, then the cut on edge
        // 2-0 (t = 3/5).
        int k = 0;
        while (k < poly.N && !(DistanceTo(poly.V[k], p) <= 0 && DistanceTo(poly.V[(k + poly.N - 1) % poly.N], p) > 0))
            ++k;
        if (k == poly.N) return;  // distances that are not numbers: no entering edge
        TPolygon next;
        next.V[next.N++] = Intersect(poly.V[(k + poly.N - 1) % poly.N], poly.V[k], p);
        int j = k;
        // Stops at the latest at the corner before k, which is known to be outside.
        while (DistanceTo(poly.V[j], p) <= 0) {
            next.V[next.N++] = poly.V[j];
            j = (j + 1) % poly.N;
        }
        next.V[next.N++] = Intersect(poly.V[(j + poly.N - 1) % poly.N], poly.V[j], p);
        poly = next;
    }
    OutputPolygon(poly);
}

int32_t TTriangleClipperRectangleBaseSurMappingQuicker::ResultIndexOf(int32_t v) {
    // A vertex is copied on first use and its place remembered, so triangles that share a source
    // vertex share the copy, and unused vertices never reach the result. Intersect starts a new
    // record for each cut vertex, so a reused slot is not taken for its former content.
    TRecord& r = FCache[size_t(v)];
    if (r.ResultIndex < 0) {
        r.ResultIndex = FResult->NbVertexUsed;
        FResult->SetVertex(FResult->NbVertexUsed, FSource->GetVertex(v));
        ++FResult->NbVertexUsed;
    }
    return r.ResultIndex;
}

void TTriangleClipperRectangleBaseSurMappingQuicker::OutputPolygon(const TPolygon& poly) {
    if (poly.N < 3) return;
    // Cuts along the shortest diagonal and recurses. Both parts have fewer corners than the whole,
    // so this ends at triangles.
    if (Split && poly.N > 3) {
        int bi = -1, bj = -1;
        float best = 0;
        for (int i = 0; i < poly.N; ++i)
            for (int j = i + 2; j < poly.N; ++j) {
                // Corners 0 and N - 1 are neighbours, so this pair is an edge and not a diagonal.
                if (i == 0 && j == poly.N - 1) continue;
                const TD3DVector a = FSource->GetPosition(poly.V[i]), b = FSource->GetPosition(poly.V[j]);
                const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
                const float d2 = dx * dx + dy * dy + dz * dz;
                if (bi < 0 || d2 < best) {
                    best = d2;
                    bi = i;
                    bj = j;
                }
            }
        TPolygon first, second;
        // Both parts keep the winding and both hold the two ends of the diagonal: five corners
        // split at 1 and 3 give 1, 2, 3 and 3, 4, 0, 1.
        for (int k = bi; k <= bj; ++k) first.V[first.N++] = poly.V[k];
        for (int k = bj; k != bi; k = (k + 1) % poly.N) second.V[second.N++] = poly.V[k];
        second.V[second.N++] = poly.V[bi];
        OutputPolygon(first);
        OutputPolygon(second);
        return;
    }
    // Every corner is counted as new even if its copy already exists, so a refusal can come
    // slightly before the buffer is full.
    if (!ResultHasRoom(poly.N, 3 * (poly.N - 2))) return;
    int32_t r[kMaxPolygon];
    for (int i = 0; i < poly.N; ++i) r[i] = ResultIndexOf(poly.V[i]);
    // A fan around corner 0 covers a convex polygon with N - 2 triangles.
    for (int i = 1; i + 1 < poly.N; ++i)
        if (!EmitTriangle(r[0], r[i], r[i + 1])) return;
}

void TTriangleClipperRectangleBaseSurMappingQuicker::ClipTriangle(int32_t a, int32_t b, int32_t c) {
    // The previous polygon has been written out by now, so its scratch slots can be used again.
    FScratchUsed = 0;
    TPolygon poly;
    poly.V[0] = a;
    poly.V[1] = b;
    poly.V[2] = c;
    poly.N = 3;
    ClipPolygon(poly);
}

bool TTriangleClipperRectangleBaseSurMappingQuicker::IsFlatQuad(int32_t q0, int32_t q1, int32_t q2, int32_t q3) const {
    const TD3DVector p0 = FSource->GetPosition(q0);
    TD3DVector e[3];
    const int32_t others[3] = {q1, q2, q3};
    for (int i = 0; i < 3; ++i) {
        VecSub(FSource->GetPosition(others[i]), p0, e[i]);
        // A zero edge has no direction to normalise. The answer false makes the caller clip the
        // pair as two triangles.
        if (e[i].x == 0 && e[i].y == 0 && e[i].z == 0) return false;
        VecNormalize(e[i]);
    }
    TD3DVector cross;
    VecCross(e[0], e[1], cross);
    return VecDot(cross, e[2]) <= 0.008f;
}

void TTriangleClipperRectangleBaseSurMappingQuicker::ClipWithPairing(int32_t firstTriangle, int32_t triangles) {
    struct TOrdered {
        int32_t E0, E1, Apex;
        bool Valid;
    };
    // Here `triangles` is the end of the range, not a count. For a square 0, 1, 2, 3 made of (0,
    // 1, 2) and (2, 3, 0), the dictionary gets edge 2-0 with apex 1 and edge 0-2 with apex 3, and
    // the pair is clipped as the quad 2, 3, 0, 1.
    std::vector<TOrdered> tri(size_t(std::max(triangles - firstTriangle, 0)));
    const uint16_t* ix = FSource->GetIndices();
    auto len2 = [&](int32_t a, int32_t b) {
        const TD3DVector p = FSource->GetPosition(a), q = FSource->GetPosition(b);
        return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
    };
    for (int32_t t = firstTriangle; t < triangles; ++t) {
        const int32_t a = ix[3 * t], b = ix[3 * t + 1], c = ix[3 * t + 2];
        TOrdered& o = tri[size_t(t - firstTriangle)];
        o.Valid = a < FSourceCount && b < FSourceCount && c < FSourceCount;
        if (!o.Valid) continue;
        // The corners are rotated, never mirrored, to bring the longest edge first. Squared
        // lengths 9, 25, 16 for ab, bc, ca give b, c, a; three equal lengths keep a, b, c.
        const float ab = len2(a, b), bc = len2(b, c), ca = len2(c, a);
        if (bc > ab && bc >= ca) o = {b, c, a, true};
        else if (ca > ab && ca > bc) o = {c, a, b, true};
        else o = {a, b, c, true};
    }
    // Without indices the formula gives -1, which the lower bound turns into 1.
    auto* dico = XalNew<TXalDico_DoubleInteger>(std::max(FSource->NbIndexUsed * 2 - 1, 1));
    for (const TOrdered& o : tri) {
        if (!o.Valid) continue;
        // An earlier triangle already holds this edge in the same direction, and a key has one
        // apex, so this triangle is clipped alone.
        if (dico->Find(o.E0, o.E1)) {
            ClipTriangle(o.E0, o.E1, o.Apex);
            continue;
        }
        dico->Add(o.E0, o.E1, TXALBInteger::CreateValue(o.Apex));
    }
    auto take = [&](int32_t a, int32_t b) {
        TSuperXalObject* e = dico->Find(a, b);
        if (!e) return -1;
        const int32_t apex = static_cast<TXALBInteger*>(e)->GetAsInteger();
        // The entry goes before its boxed integer is freed, so the dictionary never holds a
        // pointer to a freed object.
        dico->Delete(a, b);
        XalFree(e);
        return apex;
    };
    for (const TOrdered& o : tri) {
        if (!o.Valid) continue;
        const bool own = dico->Find(o.E0, o.E1) != nullptr;
        // An edge between two equal indices is its own reverse; without the first test, its one
        // entry would pass for a pair.
        const bool reverse = o.E0 != o.E1 && dico->Find(o.E1, o.E0) != nullptr;
        if (own && reverse) {
            // Both entries go at once, so when the loop reaches the partner triangle it finds
            // neither key and moves on.
            const int32_t ownApex = take(o.E0, o.E1), revApex = take(o.E1, o.E0);
            if (IsFlatQuad(o.E0, revApex, o.E1, ownApex)) {
                FScratchUsed = 0;
                TPolygon quad;
                // The triangles run E0, E1, ownApex and E0, revApex, E1; leaving out their shared
                // edge gives this outline in the same winding.
                quad.V[0] = o.E0;
                quad.V[1] = revApex;
                quad.V[2] = o.E1;
                quad.V[3] = ownApex;
                quad.N = 4;
                ClipPolygon(quad);
            } else {
                ClipTriangle(o.E0, revApex, o.E1);
                ClipTriangle(o.E0, o.E1, ownApex);
            }
        } else if (own) {
            const int32_t apex = take(o.E0, o.E1);
            ClipTriangle(o.E0, o.E1, apex);
        } else if (reverse) {
            const int32_t apex = take(o.E1, o.E0);
            ClipTriangle(o.E1, o.E0, apex);
        }
    }
    // Entries of triangles never reached (none in a sound pass) go with the dictionary.
    dico->ForEachNode([](TStDictNode* n) {
        XalFree(static_cast<TSuperXalObject*>(n->Data));
        return true;
    });
    XalFree(dico);
}

void TTriangleClipperRectangleBaseSurMappingQuicker::ClipFrom(int32_t firstIndex) {
    FResult->Clear();
    FIndexOffset = 0;
    std::fill(std::begin(DistancesAsked), std::end(DistancesAsked), 0);
    if (!FMapping || !FSource) return;
    FSourceCount = FSource->NbVertexUsed;
    // The scratch slots follow at most `capacity` source vertices.
    if (FSourceCount > FCapacity) {
        FOverflowed = true;
        return;
    }
    // Sized once for the source vertices and the scratch slots, so references to records stay
    // valid while polygons are cut.
    FCache.assign(size_t(FSourceCount + kScratchSlots), TRecord{});
    const int32_t triangles = FSource->NbIndexUsed / 3;
    // Rounds down to a whole triangle: index 7 starts at triangle 2, which is index 6.
    const int32_t first = std::max(firstIndex, 0) / 3;
    if (Pairing) {
        ClipWithPairing(first, triangles);
    } else {
        const uint16_t* ix = FSource->GetIndices();
        for (int32_t t = first; t < triangles; ++t) {
            const int32_t a = ix[3 * t], b = ix[3 * t + 1], c = ix[3 * t + 2];
            if (a >= FSourceCount || b >= FSourceCount || c >= FSourceCount) continue;
            ClipTriangle(a, b, c);
        }
    }
    FSource->NbVertexUsed = FSourceCount;
    FCache.clear();
}

void TNullTriangleClipper_Rectangle_BaseSurMapping::ClipFrom(int32_t firstIndex) {
    FResult->Clear();
    FIndexOffset = 0;
    if (!FSource) return;
    const int32_t n = FSource->NbVertexUsed;
    const int32_t first = std::max(firstIndex, 0) / 3 * 3;
    // Room for the whole copy is asked before anything is written, so a lack of it leaves the
    // result empty and not partly filled.
    if (n > FCapacity || !ResultHasRoom(n, std::max(FSource->NbIndexUsed - first, 0))) return;
    // The vertices keep their order, so the indices can be taken over unchanged.
    for (int32_t i = 0; i < n; ++i) FResult->AddVertex(FSource->GetVertex(i));
    const uint16_t* ix = FSource->GetIndices();
    for (int32_t t = first; t + 2 < FSource->NbIndexUsed; t += 3)
        if (ix[t] < n && ix[t + 1] < n && ix[t + 2] < n && !EmitTriangle(ix[t], ix[t + 1], ix[t + 2])) return;
}
