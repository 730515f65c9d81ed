// Per-layer render caches found by key, the layer chooser, and drawn bounding boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/core/NullDeviceWrapper.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/geometry/MacNewXalD3DVertex.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/arena/CalqueIMChooser.h"
#include "render/scene/arena/ObjetARendreCacheMultiCalque.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"

namespace {

// A preset of a chosen depth test and blend.
class TXalD3DRenderState_LayerTest : public TXalD3DRenderStateUseSubMode {
    XAL_CLASS(TXalD3DRenderState_LayerTest, TXalD3DRenderStateUseSubMode)
public:
    // A null class leaves that family as the base class declares it, so a test names just the
    // families it cares about.
    TXalD3DRenderState_LayerTest(TXalClassRef z = nullptr, TXalClassRef blend = nullptr) : FZ(z), FBlend(blend) {}
    // The base declares its sub-modes first and the choices follow, so a class given here has the
    // last word in its family.
    void DeclareSubModes() override {
        TXalD3DRenderStateUseSubMode::DeclareSubModes();
        if (FZ) Choose(TFamily::ZClipping, FZ);
        if (FBlend) Choose(TFamily::Blend, FBlend);
    }

private:
    TXalClassRef FZ, FBlend;
};
XAL_IMPLEMENT_CLASS(TXalD3DRenderState_LayerTest)
XAL_MARK_INTERNAL(TXalD3DRenderState_LayerTest)

class LayerCachesTest : public ::testing::Test {
protected:
    // Builds the fixture from the bottom up: vertex types, buffer managers, the preset dictionary
    // and grouper, then the chooser, cache dictionary and layer array. The preset comes last
    // because State() initialises it against what is already in place.
    void SetUp() override {
        CreateVertexClassesAndTypes();
        VB = XalNew<TVBVideoManagor>();
        IB = XalNew<TIBVideoManagor>();
        Presets = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
        Grouper = XalNew<TSubModeMegaGrouper_Kardun>();
        Grouper->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
        Chooser = XalNew<TCalqueIMChooser_SkullRing>();
        Chooser->MakeCurrent();
        Dico = XalNew<TObjetARendreCacheMultiCalqueDico>();
        // Levels 2 and 3, each with sub-layers 0 to 2. The tests lean on these bounds: level 1 is
        // just below the array and level 4 just past it.
        Array = CreateMultiCalqueIMArray(nullptr, "Arene", 2, 2, 3);
        // Depth is written and no blend is chosen, so objects made with this preset go to
        // sub-layer 0.
        Opaque = State(TZClippingSubMode_LessEqual_Write::StaticClass(), nullptr);
    }
    // Users are released before what they use: caches before the layer array their objects sit in,
    // presets before the grouper and the preset dictionary, buffers before the vertex types.
    void TearDown() override {
        // Null here after the test that frees the dictionary itself, which is why that test uses
        // XalFreeAndNil.
        XalFree(Dico);
        XalFree(Array);
        XalFree(Chooser);
        for (auto* s : States) XalFree(s);
        XalFree(Grouper);
        XalFree(Presets);
        TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
        TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
        TModeleBoundingBox::ReleaseSharedTransformer();
        XalFree(IB);
        XalFree(VB);
        ReleaseVertexClassesAndTypes();
    }
    // Makes a new preset on each call, even for the same pair of classes. The fixture owns it
    // through States and frees it in TearDown, so a caller must not free the result.
    TXalD3DRenderStateUseSubMode* State(TXalClassRef z, TXalClassRef blend) {
        auto* s = XalNew<TXalD3DRenderState_LayerTest>(z, blend);
        s->Init();
        States.push_back(s);
        return s;
    }
    // Looks a cache up with the array, preset and second texture held fixed, so that two calls
    // differ only in name, flag or class. A null class means the bounding box lines.
    TObjetARendreCacheMultiCalque* ByName(const std::string& name, bool flag = false, TXalClassRef cls = nullptr) {
        // The lookup reports the texture's group here and this helper drops it; a test that wants
        // the group calls the dictionary directly.
        TTSEncaps* group = nullptr;
        return Dico->FindOrCreateByTextureName(cls ? cls : TObjetARendreBoundingBoxLines::StaticClass(), Array, flag,
                                               group, Opaque, nullptr, name);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the device outlives
    // every object the fixture makes.
    TNullDeviceWrapper D;
    TVBVideoManagor* VB = nullptr;
    TIBVideoManagor* IB = nullptr;
    TXalD3DRenderStateUseSubModeDico* Presets = nullptr;
    TSubModeMegaGrouper_Kardun* Grouper = nullptr;
    TCalqueIMChooser_SkullRing* Chooser = nullptr;
    TObjetARendreCacheMultiCalqueDico* Dico = nullptr;
    TMultiCalqueIMArray* Array = nullptr;
    TXalD3DRenderStateUseSubMode* Opaque = nullptr;
    std::vector<TXalD3DRenderStateUseSubMode*> States;
};

// Starts from one key and changes a single part at a time, expecting a different cache each time,
// then checks the cases where different requests must meet in the same cache.
TEST_F(LayerCachesTest, KeysGiveOneCachePerCombinationAndAGroupSharesItsBitmapsCache) {
    auto* grouping = XalNew<TCompTextureGrouperHandler>();
    auto* container = XalNew<TTextureSmallContainer>();
    container->BitmapFile = "Data\\Groups\\G1.tga";
    std::vector<TTextureSmall*> smalls;
    for (const char* file : {"Data\\Tex\\a.tga", "Data\\Tex\\b.tga"}) {
        auto* s = XalNew<TTextureSmall>();
        s->BitmapFile = file;
        s->Container = container;
        // Registration has to come before the lookups below, since a name can lead to its group
        // only through a registered entry.
        grouping->RegisterEntry(s);
        smalls.push_back(s);
    }

    TObjetARendreCacheMultiCalque* a = ByName("Data\\Tex\\c.tga");
    EXPECT_EQ(ByName("Data\\Tex\\c.tga"), a);
    EXPECT_NE(ByName("Data\\Tex\\c.tga", true), a);   // the flag is part of the key
    EXPECT_NE(ByName("Data\\Tex\\d.tga"), a);
    EXPECT_NE(ByName("Data\\Tex\\c.tga", false, TObjetARendreBoundingBoxLines::StaticClass()->ClassParent()), a);
    // The key carries every bit of the class's address.
    const std::string address = std::to_string(reinterpret_cast<uintptr_t>(TObjetARendreBoundingBoxLines::StaticClass()));
    // Repeated only to refresh LastKey, which still holds the key of the parent class from the
    // lookup above.
    ByName("Data\\Tex\\c.tga");
    // rfind with position 0 is a prefix test: the key must begin with the address in decimal,
    // followed by a semicolon.
    EXPECT_EQ(Dico->LastKey().rfind(address + ";", 0), 0u) << Dico->LastKey();

    // Two small textures of one group: one cache, keyed on the group's bitmap.
    TTSEncaps* group = nullptr;
    TObjetARendreCacheMultiCalque* g1 = Dico->FindOrCreateByTextureName(TObjetARendreBoundingBoxLines::StaticClass(),
                                                                        Array, false, group, Opaque, nullptr,
                                                                        "Data\\Tex\\a.tga");
    EXPECT_NE(group, nullptr);
    // The bitmap was given as G1.tga in mixed case and the key holds it in capitals, so the search
    // text must be in capitals too.
    EXPECT_NE(Dico->LastKey().find("DATA\\GROUPS\\G1.TGA"), std::string::npos) << Dico->LastKey();
    EXPECT_EQ(ByName("Data\\Tex\\b.tga"), g1);

    // By name and by object never meet, even for the same (absent) texture.
    TObjetARendreCacheMultiCalque* byObject =
        Dico->FindOrCreateByTexture(TObjetARendreBoundingBoxLines::StaticClass(), Array, false, Opaque, nullptr, nullptr);
    EXPECT_NE(byObject, ByName(""));
    EXPECT_EQ(Dico->FindOrCreateByTexture(TObjetARendreBoundingBoxLines::StaticClass(), Array, false, Opaque, nullptr,
                                          nullptr),
              byObject);
    // A nil array is the current default one.
    Array->MakeGlobal();
    EXPECT_EQ(Dico->FindOrCreateByTexture(TObjetARendreBoundingBoxLines::StaticClass(), nullptr, false, Opaque,
                                          nullptr, nullptr),
              byObject);

    // The grouping was given the small textures and each of those points at the container, so they
    // go in that order.
    XalFree(grouping);
    for (auto* s : smalls) XalFree(s);
    XalFree(container);
}

TEST_F(LayerCachesTest, TheChooserPutsDepthWritesFirstAndModulatingBlendsLast) {
    struct TCase {
        const char* Name;
        TXalClassRef Z, Blend;
        int SubLayer;
    };
    // The first two rows share a depth write and differ in blend, yet both expect 0: the depth
    // write decides before the blend is looked at. Without it, the two blends with a zero source
    // factor go to 2 and the others to 1.
    const TCase cases[] = {
        {"depth write, no blend", TZClippingSubMode_LessEqual_Write::StaticClass(), nullptr, 0},
        {"depth write even when blending", TZClippingSubMode_LessEqual_Write::StaticClass(),
         TBlendSubMode_0_SrcColor::StaticClass(), 0},
        {"0, SrcColor", TZClippingSubMode_LessEqual_NotWrite::StaticClass(), TBlendSubMode_0_SrcColor::StaticClass(), 2},
        {"0, InvSrcColor", TZClippingSubMode_LessEqual_NotWrite::StaticClass(),
         TBlendSubMode_0_InvSrcColor::StaticClass(), 2},
        {"alpha blend", TZClippingSubMode_LessEqual_NotWrite::StaticClass(),
         TBlendSubMode_SrcAlpha_InvSrcAlpha::StaticClass(), 1},
        {"additive", TZClippingSubMode_Always::StaticClass(), TBlendSubMode_1_1::StaticClass(), 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMultiCalqueIMInterface* i = Chooser->GetMultiCalqueInterface(State(c.Z, c.Blend));
        // Fatal, because the next lines dereference the result.
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->Index, c.SubLayer);
        EXPECT_EQ(i->Name, std::to_string(c.SubLayer));
    }
    // With no preset to judge by, the middle sub-layer is the answer.
    EXPECT_EQ(Chooser->GetMultiCalqueInterface(nullptr)->Index, 1);
    EXPECT_EQ(TCalqueIMChooser::GetCurrent(), Chooser);
    // Mesh commands choose through it too.
    EXPECT_EQ(RenderScene().MeshLayerChooser, Chooser);
    TXalD3DRenderStateUseSubMode* modulate =
        State(TZClippingSubMode_LessEqual_NotWrite::StaticClass(), TBlendSubMode_0_SrcColor::StaticClass());
    // Joins both choices: level 3 picks the layer set and the modulating blend picks sub-layer 2
    // within it. Level 9 has no layer set, so the answer is null.
    EXPECT_EQ(Chooser->ChooseLayer(modulate, Array, 3), Array->GetLayerSet(3)->GetCalque(2));
    EXPECT_EQ(Chooser->ChooseLayer(modulate, Array, 9), nullptr);
}

TEST_F(LayerCachesTest, ALevelsObjectIsMadeOnceInItsSubLayerAndALevelOutsideTheArrayIsRefused) {
    TObjetARendreCacheMultiCalque* cache = ByName("");
    // Finding a cache builds nothing; objects are made on the first request for their level.
    EXPECT_EQ(cache->CreatedCount(), 0);
    TObjetARendre* first = cache->GetObjetARendre(2);  // the start level: the first slot
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->GetObjetARendre(2), first);
    EXPECT_EQ(cache->CreatedCount(), 1);
    EXPECT_EQ(first->Layer(), Array->GetLayerSet(2)->GetCalque(0));  // depth written: sub-layer 0
    TObjetARendre* second = cache->GetObjetARendre(3);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Layer(), Array->GetLayerSet(3)->GetCalque(0));
    // With a start level of 2 and two levels, the slots are 0 and 1. Level 1 would give slot -1
    // and level 4 slot 2, the nearest misses on each side; the other two are far out.
    for (int32_t level : {1, 4, -1, 1 << 30}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(cache->GetObjetARendre(level), nullptr);
    }
    // Still the two made above: a refused level must not count as a creation.
    EXPECT_EQ(cache->CreatedCount(), 2);
    // A class that builds no object to render gives none.
    EXPECT_EQ(ByName("", false, TTextureSmall::StaticClass())->GetObjetARendre(2), nullptr);
}

TEST_F(LayerCachesTest, TheLastHolderReleasesACacheItsObjectsAndTexturesAndTheDictionaryForgetsIt) {
    auto* texture = XalNew<TDXSurfaceForTextureIm>();
    // The test's own reference keeps the texture alive after the cache is gone, so its count can
    // still be read. With the cache's reference the count is 2.
    texture->AddRef();
    auto* texture1 = XalNew<TDXSurfaceForTextureIm>();
    texture1->AddRef();
    // Mind the argument order: the second texture comes before the preset and the main texture
    // comes last, as Texture() and Texture1() confirm below.
    TObjetARendreCacheMultiCalque* cache = Dico->FindOrCreateByTextureEx(
        TObjetARendreBoundingBoxLines::StaticClass(), Array, false, texture1, Opaque, nullptr, texture);
    EXPECT_EQ(texture->GetRefCount(), 2);
    EXPECT_EQ(texture1->GetRefCount(), 2);
    TObjetARendre* o = cache->GetObjetARendre(2);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Texture(), texture);
    EXPECT_EQ(o->Texture1(), texture1);
    const int32_t before = Dico->Count();
    // The dictionary's own hold is not counted, so taking one reference and giving it back leaves
    // no holder and frees the cache. Neither cache nor o may be used after this.
    cache->AddRef();
    cache->ReleaseRef();
    EXPECT_EQ(Dico->Count(), before - 1);
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_EQ(texture1->GetRefCount(), 1);
    // Asked again: a new cache.
    TObjetARendreCacheMultiCalque* again = Dico->FindOrCreateByTextureEx(
        TObjetARendreBoundingBoxLines::StaticClass(), Array, false, texture1, Opaque, nullptr, texture);
    // The pointers are not compared, since a new cache may land at the freed address. An empty
    // creation count shows it is new.
    EXPECT_EQ(Dico->Count(), before);
    EXPECT_EQ(again->CreatedCount(), 0);
    // The dictionary's release frees the caches still held (and their references).
    XalFreeAndNil(Dico);
    EXPECT_EQ(texture->GetRefCount(), 1);
    texture->ReleaseRef();
    texture1->ReleaseRef();
}

// ---- drawn boxes ----

TEST_F(LayerCachesTest, ADrawnBoxIsRebuiltOnlyAfterAChangeAndAFlatAxisIs0001Thick) {
    auto* layer = XalNew<TCalqueIMTerminal>(nullptr, "NewBoundingBox");
    auto* model = XalNew<TModeleBoundingBoxSimple>(layer, nullptr, nullptr);
    // Must come before the box is made: the box is given no model and takes the default one.
    TModeleBoundingBox::SetDefault(model);
    EXPECT_EQ(model->VertexCount(), 8);
    EXPECT_EQ(model->IndexBuffer()->NbIndexUsed, 28);
    auto* box = XalNew<TDefaultSupportGraphicBoundingBox>();
    EXPECT_FALSE(box->Visible());
    EXPECT_EQ(box->Object(), model->Object());
    // Only x is flat here, so its maximum goes from 1 to 1.001 while y keeps 5. The next call
    // flattens y and z instead and leaves x at 4.
    box->SetBox(TD3DVector{1, 2, 3}, TD3DVector{1, 5, 6});
    EXPECT_FLOAT_EQ(box->Maximum().x, 1.001f);
    EXPECT_EQ(box->Maximum().y, 5.0f);
    box->SetBox(TD3DVector{1, 2, 3}, TD3DVector{4, 2, 3});
    EXPECT_EQ(box->Maximum().x, 4.0f);
    EXPECT_FLOAT_EQ(box->Maximum().y, 2.001f);
    EXPECT_FLOAT_EQ(box->Maximum().z, 3.001f);
    box->SetVisible(true);

    // Renders one new frame and returns its draw calls. The counter is advanced so that the layer
    // sees a new frame, and earlier calls are cleared so that the result covers this one alone.
    auto frame = [&] {
        ++RenderCore().DrawnFrames;
        D.System->ClearCalls();
        layer->Render();
        return D.System->CountOf("DrawIndexedPrimitive");
    };
    EXPECT_EQ(frame(), 1u);
    EXPECT_EQ(box->Rebuilds, 1);
    EXPECT_EQ(frame(), 1u);
    EXPECT_EQ(box->Rebuilds, 1);  // nothing changed
    TD3DMatrix move = kIdentityMatrix;
    // Row 3 holds the translation, so x moves by 10 and the corner at x = 4 ends at 14.
    move.m[3][0] = 10;
    box->SetMatrix(move);
    EXPECT_EQ(frame(), 1u);
    EXPECT_EQ(box->Rebuilds, 2);
    EXPECT_FLOAT_EQ(box->VertexBuffer()->GetPosition(1).x, 14.0f);  // corner (max x, min y) moved
    // The colour follows the three position floats, hence byte offset 12.
    EXPECT_EQ(ReadU(box->VertexBuffer()->GetVertex(0), 12), 0xFF00FF00u);
    box->SetTopColor(0xFFFF0000u);
    // The count is ignored, but the call is needed: the setter only marks the change and the
    // rebuild happens while rendering.
    frame();
    EXPECT_EQ(box->Rebuilds, 3);
    EXPECT_EQ(ReadU(box->VertexBuffer()->GetVertex(4), 12), 0xFFFF0000u);
    box->SetVisible(false);
    EXPECT_EQ(frame(), 0u);

    XalFree(box);
    // Cleared before the model is freed, so that the default never points at a released model.
    TModeleBoundingBox::ClearDefault();
    XalFree(model);
    XalFree(layer);
}

TEST_F(LayerCachesTest, ModifyAppendedShiftsTheIndicesMovesOnlyTheNewVerticesAndRefusesWhatDoesNotFit) {
    TXalTypeVertex* type = TypeVertex(TVertexTypeKind::Small_L_Vertex);
    auto* source = XalNew<TVertexAndIndexBuffer>(type, 3, 3);
    // The vertices get x = 0, 1, 2 and the indices run backwards as 2, 1, 0, so both the order and
    // the shift can be seen in the copies.
    for (int i = 0; i < 3; ++i) {
        uint8_t v[28] = {};
        WriteF(v, 0, float(i));
        source->AddVertex(v);
        source->AddIndex(uint16_t(2 - i));
    }
    auto* dest = XalNew<TVertexAndIndexBuffer>(type, 6, 6);
    TMesh_Vertex_MatrixTransformer t(type);
    // No matrix has been set yet, so the first copy arrives unmoved. The second is appended after
    // three vertices, which turns its indices 2, 1, 0 into 5, 4, 3.
    EXPECT_TRUE(t.ModifyAppended(*source, dest));
    TD3DMatrix m = kIdentityMatrix;
    m.m[3][1] = 5;  // y + 5
    t.SetMatrix(m);
    EXPECT_TRUE(t.ModifyAppended(*source, dest));
    EXPECT_EQ(dest->NbVertexUsed, 6);
    EXPECT_EQ(dest->NbIndexUsed, 6);
    EXPECT_EQ((std::vector<uint16_t>(dest->GetIndices(), dest->GetIndices() + 6)),
              (std::vector<uint16_t>{2, 1, 0, 5, 4, 3}));
    EXPECT_EQ(dest->GetPosition(1).y, 0.0f);  // the first copy is left alone
    EXPECT_EQ(dest->GetPosition(4).y, 5.0f);
    EXPECT_EQ(dest->GetPosition(4).x, 1.0f);
    // No room: refused whole.
    EXPECT_FALSE(t.ModifyAppended(*source, dest));
    // The buffer was already full at six of six. Unchanged counts show that neither vertices nor
    // indices were added in part.
    EXPECT_EQ(dest->NbVertexUsed, 6);
    EXPECT_EQ(dest->NbIndexUsed, 6);
    // Past what 16-bit indices reach.
    auto* big = XalNew<TVertexAndIndexBuffer>(type, 3, 65537);
    // Set by hand to avoid filling the buffer. Three more vertices would be numbered 65534 to
    // 65536, and a 16-bit index stops at 65535. The 65537 asked for is exactly 65534 + 3, so room
    // is not the reason for the refusal.
    big->NbVertexUsed = 65534;
    EXPECT_FALSE(t.ModifyAppended(*source, big));
    EXPECT_EQ(big->NbVertexUsed, 65534);
    // Unlike the append, this also moves vertices that were already there: vertex 1 of the first
    // copy goes from y = 0 to 5.
    t.ModifyAll(dest);
    EXPECT_EQ(dest->GetPosition(1).y, 5.0f);
    XalFree(big);
    XalFree(dest);
    XalFree(source);
}

}  // namespace
