/*
 * Checks how a render state preset, a class that picks one sub mode per state family in
 * DeclareSubModes, is built, applied and affected by sub modes the card lacks, and how materials
 * are compared, resent and loaded from data. The fixture makes the dictionary and the grouper and
 * runs the capability test before a preset exists, because presets take their sub modes from the
 * family handlers. Device calls are recorded as strings by the null wrapper, and Take hands over
 * those recorded since the last Take, so a test sees just what its latest step sent.
 */
#include <gtest/gtest.h>

#include "NullDeviceWrapper.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/ZIDMaterial.h"
#include "render/core/renderstate/Presets.h"

namespace {

using TCalls = std::vector<std::string>;

// Overrides nothing, so it carries the choices the base class makes by itself.
class TXalD3DRenderStateDefaults : public TXalD3DRenderStateUseSubMode {
    XAL_CLASS(TXalD3DRenderStateDefaults, TXalD3DRenderStateUseSubMode)
};

class TXalD3DRenderStateBlendTest : public TXalD3DRenderStateUseSubMode {
    XAL_CLASS(TXalD3DRenderStateBlendTest, TXalD3DRenderStateUseSubMode)
public:
    // The base call comes first: it fills in the families not named here, and the Choose calls
    // then replace its picks for two of them.
    void DeclareSubModes() override {
        TXalD3DRenderStateUseSubMode::DeclareSubModes();
        Choose<TBlendSubMode_1_1>(TFamily::Blend);
        Choose<TZClippingSubMode_LessEqual_NotWrite>(TFamily::ZClipping);
    }
};
// Second level of inheritance: it differs from its parent in the culling family alone, which is
// what lets the switching test expect a single extra call.
class TXalD3DRenderStateBlendTest_NoCulling : public TXalD3DRenderStateBlendTest {
    XAL_CLASS(TXalD3DRenderStateBlendTest_NoCulling, TXalD3DRenderStateBlendTest)
public:
    void DeclareSubModes() override {
        TXalD3DRenderStateBlendTest::DeclareSubModes();
        Choose<TCullingSubMode_Non>(TFamily::Culling);
    }
};
// Chooses a stage 1 transform that its test invalidates before the preset is made.
class TXalD3DRenderStateBadTransform : public TXalD3DRenderStateUseSubMode {
    XAL_CLASS(TXalD3DRenderStateBadTransform, TXalD3DRenderStateUseSubMode)
public:
    void DeclareSubModes() override {
        TXalD3DRenderStateUseSubMode::DeclareSubModes();
        Choose<TTex2TransformSubMode_ProjectionOnTex>(TFamily::Tex2Transform);
    }
};
// Chooses the very sub mode that Texture2InvalidateLightMap withdraws, so its availability depends
// on when it is created.
class TXalD3DRenderStateLightMap : public TXalD3DRenderStateUseSubMode {
    XAL_CLASS(TXalD3DRenderStateLightMap, TXalD3DRenderStateUseSubMode)
public:
    void DeclareSubModes() override {
        TXalD3DRenderStateUseSubMode::DeclareSubModes();
        Choose<TTexture2SubMode_LightMap>(TFamily::Texture2);
    }
};

XAL_IMPLEMENT_CLASS(TXalD3DRenderStateDefaults)
XAL_IMPLEMENT_CLASS(TXalD3DRenderStateBlendTest)
XAL_IMPLEMENT_CLASS(TXalD3DRenderStateBlendTest_NoCulling)
XAL_IMPLEMENT_CLASS(TXalD3DRenderStateBadTransform)
XAL_IMPLEMENT_CLASS(TXalD3DRenderStateLightMap)

class PresetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dico = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
        G = XalNew<TSubModeMegaGrouper_Kardun>();
        G->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
    }
    // Runs against the order of creation: presets point at sub modes of the handlers and are
    // entered in the dictionary, so they go before both.
    void TearDown() override {
        for (auto* p : Presets) XalFree(p);
        XalFree(G);
        XalFree(Dico);
    }
    // The fixture keeps the pointer and frees it in TearDown; a test must not free it as well.
    template <class T> T* Make() {
        T* p = CreatePreset<T>();
        Presets.push_back(p);
        return p;
    }
    // Not for the culling family, which the tests reach through CullingHandler() instead.
    TCatalogueHandler* H(TFamily f) { return static_cast<TCatalogueHandler*>(FamilyHandler(f)); }
    TNullDeviceWrapper D;
    TXalD3DRenderStateUseSubModeDico* Dico = nullptr;
    TSubModeMegaGrouper_Kardun* G = nullptr;
    std::vector<TXalD3DRenderStateUseSubMode*> Presets;
};

TEST_F(PresetTest, ChoicesStartFromTheDefaultsOrTheParent) {
    auto* defaults = Make<TXalD3DRenderStateDefaults>();
    for (int f = 0; f < int(TFamily::Count); ++f) {
        ZIDRenderStateSubModeHandler* h = TFamily(f) == TFamily::Culling ? CullingHandler() : FamilyHandler(TFamily(f));
        EXPECT_EQ(defaults->SubMode(TFamily(f)), h->DefaultSubMode()) << f;
    }
    EXPECT_TRUE(defaults->Available);
    // The name is a fixed path plus the class name without its leading T:
    // TXalD3DRenderStateDefaults becomes XalD3DRenderStateDefaults. The dictionary finds the
    // preset under the same name.
    EXPECT_EQ(defaults->DatabaseName(), "M3D/RENDERSTATE/XalD3DRenderStateDefaults");
    EXPECT_EQ(Dico->Find("M3D/RENDERSTATE/XalD3DRenderStateDefaults"), defaults);

    auto* child = Make<TXalD3DRenderStateBlendTest_NoCulling>();
    EXPECT_EQ(child->SubMode(TFamily::Blend), H(TFamily::Blend)->Get<TBlendSubMode_1_1>());
    EXPECT_EQ(child->SubMode(TFamily::Culling), CullingHandler()->Non());
    // Neither the class nor its parent names Light, so the choice comes from the base defaults
    // through two levels of inheritance.
    EXPECT_EQ(child->SubMode(TFamily::Light), defaults->SubMode(TFamily::Light));
}

TEST_F(PresetTest, SwitchingSendsOnlyTheFamiliesThatDiffer) {
    auto* a = Make<TXalD3DRenderStateBlendTest>();
    auto* b = Make<TXalD3DRenderStateBlendTest_NoCulling>();
    a->Apply();
    // Nothing is current before the first Apply, so this is a full set of states; its size is the
    // reference for the check after the reset.
    TCalls first = D.Take();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), "SetRenderState(8,3)");  // the fill mode goes first
    EXPECT_EQ(first.back(), "SetRenderState(146,0)");  // the light's material sources last

    // Stage 1's colour family is in safe mode: only it is sent again.
    a->Apply();
    EXPECT_EQ(D.Take(), (TCalls{"SetTextureStageState(1,1,1)", "SetTextureStageState(1,4,1)"}));
    // The two presets share all choices but culling, hence one call more than applying the same
    // preset again.
    b->Apply();
    EXPECT_EQ(D.Take(), (TCalls{"SetTextureStageState(1,1,1)", "SetTextureStageState(1,4,1)",
                                "SetRenderState(22,1)"}));

    // A device reset forgets every current state.
    D.W->Reset();
    // Drops whatever the reset sent, so that only the next Apply is counted.
    D.Take();
    b->Apply();
    // Sizes are compared rather than contents, because this preset sends another culling value
    // than the one behind the first list.
    EXPECT_EQ(D.Take().size(), first.size());
}

TEST_F(PresetTest, AvailabilityAndFallbacksReachOnlyLaterPresets) {
    H(TFamily::Tex2Transform)->Get<TTex2TransformSubMode_ProjectionOnTex>()->Invalidate();
    EXPECT_TRUE(Make<TXalD3DRenderStateBadTransform>()->Available);  // stage-1 transforms do not count

    auto* before = Make<TXalD3DRenderStateLightMap>();
    EXPECT_TRUE(before->Available);
    // Remembered now, so the check after the workarounds can show that an existing preset keeps
    // the pointer it resolved when it was created.
    ZIDRenderStateSubMode* mirror = before->SubMode(TFamily::Texture1Address);
    // The card workarounds run after the start-up presets exist.
    G->Texture2InvalidateLightMap();
    G->Texture1AddressInvalidateClampMirrorAndForceMirrorToWrap();
    EXPECT_TRUE(before->Available);
    EXPECT_EQ(before->SubMode(TFamily::Texture1Address), mirror);

    // Same class as before, created after the workarounds: its light map is now invalid, which
    // makes it unavailable, and its stage 0 addressing resolves to the replacement, Wrap.
    auto* after = Make<TXalD3DRenderStateLightMap>();
    EXPECT_FALSE(after->Available);
    EXPECT_EQ(after->SubMode(TFamily::Texture1Address), H(TFamily::Texture1Address)->Get<TTextureAddressSubMode_Wrap>());
}

}  // namespace

namespace {

TEST(MaterialTest, SameWithinATenthAndEditedMaterialsAreSentAgain) {
    ZIDMaterial* a = XalNew<ZIDMaterial>();
    ZIDMaterial* b = XalNew<ZIDMaterial>();
    EXPECT_EQ(a->Record().Power, 0.0f);
    EXPECT_TRUE(SameMaterial(*a, *b));
    b->SetPower(12);
    EXPECT_TRUE(SameMaterial(*a, *b));  // the power is not compared
    b->SetEmissive(0, 0.09f, 0, 0);
    EXPECT_TRUE(SameMaterial(*a, *b));
    // The limit itself counts as different: 0.09 away is still the same material, 0.1 is not.
    b->SetEmissive(0, 0.1f, 0, 0);
    EXPECT_FALSE(SameMaterial(*a, *b));

    TNullDeviceWrapper d;
    d.W->SetMaterial(a);
    // Same material and no edit in between, so the second call sends nothing.
    d.W->SetMaterial(a);
    EXPECT_EQ(d.Take().size(), 1u);
    // The pointer stays the same; the edit alone must make the wrapper send the material again.
    a->SetDiffuse(1, 0, 0, 1);
    d.W->SetMaterial(a);
    EXPECT_EQ(d.Take().size(), 1u);
    XalFree(a);
    XalFree(b);
}

// Data gives a material its four colours (red first) and its power.
TEST(MaterialTest, ColoursAndPowerLoadFromData) {
    // Registers at most once per process from this test, also when the test is repeated in one
    // run.
    static bool registered = false;
    if (!registered) {
        RegisterDataLanguageClasses();
        RegisterRenderCoreClasses();
        registered = true;
    }
    platform::TScopedDialogs dialogs;
    dialogs.Headless.SetQuiet(true);
    auto* db = XalNew<TQDLDatabase>();
    // Stays null when a global parser already exists, so the cleanup below frees only a parser
    // made here.
    TQDLParser* parser = TQDLParser::Global() ? nullptr : XalNew<TQDLParser>();
    TSuperXalObject* o = TQDLDatabase_Load::Global()->LoadObjectFromString(
        "object M : ZIDMaterial Material_Power = 12.5 Material_Diffuse = RGBA[1, 0.5, 0.25, 0.75] "
        "Material_Ambient = RGBA[0.1, 0.2, 0.3, 0.4] Material_Specular = RGBA[0, 0, 1, 1] "
        "Material_Emissive = RGBA[0.5, 0, 0, 1] end");
    // Load errors show up as dialogs; quiet mode keeps them from interrupting, and each one is
    // turned into a test failure with its text.
    for (const auto& d : dialogs.Headless.Shown()) ADD_FAILURE() << d.Text;
    auto* m = dynamic_cast<ZIDMaterial*>(o);
    ASSERT_NE(m, nullptr);
    const platform::TDeviceMaterial& r = m->Record();
    EXPECT_FLOAT_EQ(r.Power, 12.5f);
    EXPECT_FLOAT_EQ(r.Diffuse.R, 1.0f);
    EXPECT_FLOAT_EQ(r.Diffuse.G, 0.5f);
    EXPECT_FLOAT_EQ(r.Diffuse.B, 0.25f);
    EXPECT_FLOAT_EQ(r.Diffuse.A, 0.75f);
    // One component is enough for the remaining colours, as long as it tells them apart: 0.3 is
    // the third value of Material_Ambient, thus its blue.
    EXPECT_FLOAT_EQ(r.Ambient.B, 0.3f);
    EXPECT_FLOAT_EQ(r.Specular.B, 1.0f);
    EXPECT_FLOAT_EQ(r.Emissive.R, 0.5f);
    // Loading is an edit like any other: the wrapper sends it again.
    EXPECT_GT(m->ChangeCount(), 0u);
    XalFree(o);
    XalFree(TQDLDatabase_Load::Global());
    XalFree(parser);
    XalFree(db);
}

}  // namespace
