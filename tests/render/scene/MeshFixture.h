#pragma once
// A null device with its wrapper, the vertex types and the buffer managers, as the 3D base
// start-up makes them, and small builders of mesh parts for the mesh tests.

#include <gtest/gtest.h>

#include "qdl/files/DirectoryManager.h"

#include <cstring>
#include <vector>

#include "render/core/NullDeviceWrapper.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/mesh/Mesh2.h"
#include "render/scene/mesh/MeshForXFile.h"

// One vertex of the plain vertex type (position, normal, texture coordinates).
struct TTestVertex {
    float x = 0, y = 0, z = 0, u = 0, v = 0;
};

class MeshFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Device = std::make_unique<TNullDeviceWrapper>();
        CreateVertexClassesAndTypes();
        VB = XalNew<TVBVideoManagor>();
        IB = XalNew<TIBVideoManagor>();
        Type = TypeVertex(TVertexTypeKind::Vertex);
        DirectoryManagerBefore = DirectoryManager();
    }
    void TearDown() override {
        for (TSuperXalObject* o : Owned) XalFree(o);
        Owned.clear();
        // A load made in passing (the texture rectangles' file) opens the data root's file
        // manager on first use; it goes with the test, so later tests meet none.
        if (DirectoryManager() && DirectoryManager() != DirectoryManagerBefore) XalFree(DirectoryManager());
        XalFree(IB);
        XalFree(VB);
        ReleaseVertexClassesAndTypes();
        Device.reset();
    }

public:
    static void WriteVertex(uint8_t* at, const TTestVertex& t) {
        const float f[8] = {t.x, t.y, t.z, 0, 0, 1, t.u, t.v};
        std::memcpy(at, f, sizeof f);
    }

protected:
    TDirectoryManager* DirectoryManagerBefore = nullptr;
    // A part of the plain vertex type (the caller's, unless kept).
    ZIDMeshForXFile* Part(const std::vector<TTestVertex>& vertices, const std::vector<uint16_t>& indices,
                          const char* texture = "t.tga") {
        auto* p = XalNew<ZIDMeshForXFile>(int32_t(vertices.size()), Type, int32_t(indices.size()));
        for (size_t i = 0; i < vertices.size(); ++i) WriteVertex(p->Vertex(int32_t(i)), vertices[i]);
        if (!indices.empty()) std::memcpy(p->Indices(), indices.data(), indices.size() * 2);
        p->Published_TextureName = texture;
        return p;
    }
    // A grid of w × h distinct vertices with two triangles per cell.
    ZIDMeshForXFile* Grid(int w, int h, float uScale = 1) {
        std::vector<TTestVertex> v;
        std::vector<uint16_t> ix;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                v.push_back({float(x), float(y), 0, uScale * float(x) / float(w), float(y) / float(h)});
        for (int y = 0; y + 1 < h; ++y)
            for (int x = 0; x + 1 < w; ++x) {
                const auto a = uint16_t(y * w + x);
                const auto b = uint16_t(a + 1), c = uint16_t(a + w), d = uint16_t(a + w + 1);
                ix.insert(ix.end(), {a, b, c, b, d, c});
            }
        return Part(v, ix);
    }
    TTestVertex Read(ZIDMeshForXFile* p, int i) const {
        float f[8];
        std::memcpy(f, p->Vertex(i), sizeof f);
        return {f[0], f[1], f[2], f[6], f[7]};
    }
    template <class T> T* Keep(T* o) {
        Owned.push_back(o);
        return o;
    }

    std::unique_ptr<TNullDeviceWrapper> Device;
    TVBVideoManagor* VB = nullptr;
    TIBVideoManagor* IB = nullptr;
    TXalTypeVertex* Type = nullptr;
    std::vector<TSuperXalObject*> Owned;
};
