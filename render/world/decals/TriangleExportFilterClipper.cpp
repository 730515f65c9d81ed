#include "render/world/decals/TriangleExportFilterClipper.h"

#include <cstring>

#include "render/core/geometry/XalTypeVertex.h"

XAL_IMPLEMENT_CLASS(TMobileSonTriangleExportFilterClipper)
XAL_MARK_INTERNAL(TMobileSonTriangleExportFilterClipper)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTriangleFilterCaracRectangleClipper)

void TTriangleFilterCaracRectangleClipper::BindProperties(TPropertyBinder<TTriangleFilterCaracRectangleClipper>& b) {
    using C = TTriangleFilterCaracRectangleClipper;
    b.prop("MinX", &C::MinX);
    b.prop("MinY", &C::MinY);
    b.prop("MinZ", &C::MinZ);
    b.prop("MaxX", &C::MaxX);
    b.prop("MaxY", &C::MaxY);
    b.prop("MaxZ", &C::MaxZ);
}

void AppendTriangleFilterClipperClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TTriangleFilterCaracRectangleClipper::StaticClass());
}

TMobile* TTriangleFilterCaracRectangleClipper::CreateMobile(TMobile* parent) {
    if (!parent) return nullptr;
    auto* clipper = parent->CreateSonQuiet<TMobileSonTriangleExportFilterClipper>();
    clipper->SetClipBox({MinX, MinY, MinZ}, {MaxX, MaxY, MaxZ}, 0);
    clipper->UpdateVisibility();
    return clipper;
}

// ---- the clipper ----

void TMobileSonTriangleExportFilterClipper::SetClipBox(const TD3DVector& minimum, const TD3DVector& maximum,
                                                       int32_t flags) {
    FMin = minimum;
    FMax = maximum;
    FFlags = flags;
}

void TMobileSonTriangleExportFilterClipper::SetTriangleExportOutput(IIXalTriangleExportFilter* output) {
    FOutput = output;
    FType = output ? output->GetExportVertexType() : nullptr;
    FStride = FType ? FType->GetVertexSize() : 0;
}

bool TMobileSonTriangleExportFilterClipper::AllocGeometry(int32_t vertexCount, int32_t indexCount,
                                                          int32_t& firstVertex, uint16_t*& indices,
                                                          uint8_t*& vertices) {
    firstVertex = 0, indices = nullptr, vertices = nullptr;
    // Without an output of a known layout nothing could be cut or passed on.
    if (!FOutput || !FType || FStride < 12 || vertexCount <= 0 || indexCount <= 0 || vertexCount > kMaxVertices ||
        indexCount % 3 != 0 || indexCount > 3 * kMaxVertices)
        return false;
    FVertices.assign(size_t(vertexCount) * size_t(FStride), 0);
    FIndices.assign(size_t(indexCount), 0);
    vertices = FVertices.data();
    indices = FIndices.data();
    return true;
}

void TMobileSonTriangleExportFilterClipper::ClipAgainst(std::vector<std::vector<uint8_t>>& polygon, int axis,
                                                        float bound, bool upper, const TD3DMatrix& toLocal) const {
    // Signed distance inside the plane: positive is kept.
    auto inside = [&](const std::vector<uint8_t>& v) {
        TD3DVector p, l;
        std::memcpy(&p, v.data(), 12);
        VecTransformPoint(p, toLocal, l);
        const float c = axis == 0 ? l.x : axis == 1 ? l.y : l.z;
        return upper ? bound - c : c - bound;
    };
    std::vector<std::vector<uint8_t>> out;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const std::vector<uint8_t>& a = polygon[i];
        const std::vector<uint8_t>& b = polygon[(i + 1) % n];
        const float da = inside(a), db = inside(b);
        if (da >= 0) out.push_back(a);
        if ((da >= 0) != (db >= 0)) {
            std::vector<uint8_t> cut(static_cast<size_t>(FStride));
            FType->LerpVertex(a.data(), b.data(), da / (da - db), cut.data());
            out.push_back(std::move(cut));
        }
    }
    polygon.swap(out);
}

void TMobileSonTriangleExportFilterClipper::DoneWriting() {
    FLastKept = 0;
    if (!FOutput || !FType || FIndices.empty()) return;
    // The box is in the father's frame: the written points are brought into it.
    TD3DMatrix world = kIdentityMatrix, toLocal;
    if (TMobile* father = GetFather()) father->GetMatrix(world);
    MatrixInverse(world, toLocal);
    const int32_t count = int32_t(FVertices.size()) / FStride;
    std::vector<uint8_t> keptVertices;
    std::vector<uint16_t> keptIndices;
    int32_t keptCount = 0;
    for (size_t t = 0; t + 2 < FIndices.size(); t += 3) {
        std::vector<std::vector<uint8_t>> polygon;
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const int32_t i = FIndices[t + size_t(k)];
            if (i >= count) valid = false;
            else polygon.emplace_back(FVertices.begin() + ptrdiff_t(i) * FStride,
                                      FVertices.begin() + ptrdiff_t(i + 1) * FStride);
        }
        if (!valid) continue;
        const float lo[3] = {FMin.x, FMin.y, FMin.z}, hi[3] = {FMax.x, FMax.y, FMax.z};
        for (int axis = 0; axis < 3 && polygon.size() >= 3; ++axis) {
            ClipAgainst(polygon, axis, lo[axis], false, toLocal);
            if (polygon.size() >= 3) ClipAgainst(polygon, axis, hi[axis], true, toLocal);
        }
        if (polygon.size() < 3 || keptCount + int32_t(polygon.size()) > kMaxVertices) continue;
        // A fan over what is left.
        for (size_t k = 1; k + 1 < polygon.size(); ++k) {
            keptIndices.push_back(uint16_t(keptCount));
            keptIndices.push_back(uint16_t(keptCount + int32_t(k)));
            keptIndices.push_back(uint16_t(keptCount + int32_t(k) + 1));
            ++FLastKept;
        }
        for (const std::vector<uint8_t>& v : polygon) keptVertices.insert(keptVertices.end(), v.begin(), v.end());
        keptCount += int32_t(polygon.size());
    }
    FIndices.clear();
    FVertices.clear();
    if (keptIndices.empty()) return;
    int32_t first = 0;
    uint16_t* ix = nullptr;
    uint8_t* vx = nullptr;
    if (!FOutput->AllocGeometry(keptCount, int32_t(keptIndices.size()), first, ix, vx) || !ix || !vx ||
        first < 0 || first + keptCount > kMaxVertices) {
        FLastKept = 0;
        return;
    }
    std::memcpy(vx, keptVertices.data(), keptVertices.size());
    for (size_t k = 0; k < keptIndices.size(); ++k) ix[k] = uint16_t(first + keptIndices[k]);
    FOutput->DoneWriting();
}
