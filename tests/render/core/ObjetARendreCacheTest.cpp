/*
 * Checks the caches that collect geometry for one frame and draw it through a layer. A cache
 * reserves room in containers, joins its layer when the frame ends with geometry, and is drawn
 * when that layer renders. The dictionary hands out one cache per combination of keys. The
 * sequence per frame is BeginFrame, reservations, EndFrame, and a new cache can skip the first
 * BeginFrame.
 */
#include <gtest/gtest.h>

#include "NullDeviceWrapper.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/textures/DisplayCritereTexture.h"

namespace {

// The smallest concrete cache: it supplies a vertex type, which fixes the vertex size, and a maker
// function for the dictionary to call when a key is new.
class TTestCache : public TObjetARendreWithoutRepere {
public:
    TXalTypeVertex* GetTypeVertex() override { return TypeVertex(TVertexTypeKind::Vertex); }
    static TObjetARendreCache* Make() { return XalNew<TTestCache>(); }
};

class CacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateVertexClassesAndTypes();
        IB = XalNew<TIBVideoManagor>();
        Dico = XalNew<TObjetARendreCacheDico>();
        Layer = XalNew<TCalqueIMTerminal>(nullptr, "Caches");
        State = XalNew<ZIDGroupRenderState>();
    }
    // The caches go first, as they were made with the layer and the state. The vertex classes,
    // made first, go last.
    void TearDown() override {
        XalFree(Dico);
        XalFree(Layer);
        XalFree(State);
        TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
        TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
        XalFree(IB);
        ReleaseVertexClassesAndTypes();
    }
    // Without an argument the fixture's own layer is used, so repeated calls ask for the same key.
    TObjetARendreCache* Get(TCalqueIMTerminal* layer = nullptr) {
        return Dico->Get(TTestCache::StaticClass(), &TTestCache::Make, layer ? layer : Layer, nullptr, nullptr, State);
    }
    // Reserves n vertices and m indices and returns the position of the first vertex in its
    // container, or -1 if the call leaves it unset.
    int32_t Alloc(TObjetARendreCache* c, int32_t n, int32_t m) {
        int32_t first = -1;
        uint16_t* i = nullptr;
        uint8_t* v = nullptr;
        EXPECT_TRUE(c->AllocGeometry(n, m, first, i, v));
        // Writing the whole reservation must stay inside the container (ASan watches).
        if (v) std::fill_n(v, size_t(n) * size_t(c->GetTypeVertex()->GetVertexSize()), uint8_t(0));
        if (i) std::fill_n(i, size_t(m), uint16_t(0));
        return first;
    }
    TNullDeviceWrapper D;
    TIBVideoManagor* IB = nullptr;
    TObjetARendreCacheDico* Dico = nullptr;
    TCalqueIMTerminal* Layer = nullptr;
    ZIDGroupRenderState* State = nullptr;
};

TEST_F(CacheTest, ReservationsFillContainersStrictlyBelowCapacity) {
    TObjetARendreCache* c = Get();
    EXPECT_EQ(Alloc(c, 4, 6), 0);
    EXPECT_TRUE(c->Collecting());
    // The second reservation follows the first four vertices in the same container, and the next
    // one starts at 4 + 4 = 8.
    EXPECT_EQ(Alloc(c, 4, 6), 4);
    EXPECT_EQ(c->ContainerCount(), 1);
    EXPECT_EQ(Alloc(c, 991, 6), 8);    // 999 vertices: still fits
    EXPECT_EQ(Alloc(c, 1, 3), 0);      // would reach exactly 1000: a new container
    EXPECT_EQ(c->ContainerCount(), 2);
    // A request beyond any container gets one of its own size.
    EXPECT_EQ(Alloc(c, 1500, 4500), 0);
    EXPECT_EQ(c->ContainerCount(), 3);
    c->EndFrame();
    EXPECT_TRUE(c->Displayed());

    // The next frame reuses last frame's containers; a frame without geometry leaves the layer.
    c->BeginFrame();
    // Starting at 0 again shows that the containers were emptied for the new frame.
    EXPECT_EQ(Alloc(c, 3, 3), 0);
    c->EndFrame();
    EXPECT_EQ(c->ContainerCount(), 1);
    c->BeginFrame();
    c->EndFrame();
    EXPECT_FALSE(c->Displayed());
    EXPECT_EQ(Layer->Commands()->GetCount(), 0);
}

TEST_F(CacheTest, KeysGiveOneObjectPerCombination) {
    TObjetARendreCache* a = Get();
    EXPECT_EQ(Get(), a);
    auto* other = XalNew<TCalqueIMTerminal>(nullptr, "Other");
    EXPECT_NE(Get(other), a);
    EXPECT_EQ(Dico->Count(), 2);
    // Releasing a cache removes its entry.
    XalFree(Get(other));
    EXPECT_EQ(Dico->Count(), 1);
    XalFree(other);
}

TEST_F(CacheTest, DrawsOnceTheSortReachesItUnlessDynamicDrawingIsOff) {
    TObjetARendreCache* c = Get();
    Alloc(c, 4, 6);
    c->EndFrame();
    D.Take();
    // Clears the record so that the count below covers the rendering alone.
    D.System->ClearCalls();
    Layer->Render();
    EXPECT_EQ(D.System->CountOf("DrawIndexedPrimitive"), 1u);

    // The option is set after a normal draw, and a full second frame follows, so the missing draw
    // call comes from the option and not from missing geometry.
    D.Options->DoNotAffichDynamicVB = true;
    D.System->ClearCalls();
    c->BeginFrame();
    Alloc(c, 4, 6);
    c->EndFrame();
    Layer->Render();
    EXPECT_EQ(D.System->CountOf("DrawIndexedPrimitive"), 0u);
}

}  // namespace
