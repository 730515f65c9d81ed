/*
 * Loads decal characteristics from object text, builds them on a unit's mobile and checks what
 * comes out: colour, texture animations, kind of son, render state and launched effects. The usual
 * path is Load, then a look at the messages in Shown, then BuildMobile on the unit's position and
 * a dynamic_cast to learn which son was made. Messages are compared whole, so an extra report
 * fails a test just as a missing one does. The render state test also sets up the presets by
 * itself, in an order that matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "../particles/ParticleFixture.h"
#include "platform/FileSystem.h"
#include "platform/device/Device.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/renderstate/Presets.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/world/decals/GraphicCaracNewDecal.h"
#include "render/world/decals/MobileSonNewDecal.h"
#include "render/world/particles/GraphicCaracLauncherEffet.h"

namespace {

// Decal characteristics loaded from data and built on units, without objects to render (the
// frames then hold no object).
class DecalCaracs : public ParticleFixture {
protected:
    // Units go first, and with them the decals built on their mobiles, so that these are collected
    // while the rest of the fixture still stands.
    void TearDown() override {
        KillMapUnits();
        Collect();
        ParticleFixture::TearDown();
    }
    TGraphicCaracNewDecal* Carac(const char* name) { return Find<TGraphicCaracNewDecal>(name); }
};

}  // namespace

TEST_F(DecalCaracs, TheColourDefaultsToOpaqueWhiteAndABadComponentBecomes255) {
    Load("object Blanc : TGraphicCaracNewDecal_Blend Texture = 'Data\\Decals\\Rond.tga' end\n"
         "object Rouge : TGraphicCaracNewDecal_Alpha Texture = 'Data\\Decals\\Rond.tga' R = 300 G = 10 B = 20 A = 128 "
         "end\n");
    EXPECT_EQ(Carac("Blanc")->GetPackedColour(), 0xFFFFFFFFu);
    // The packed colour holds alpha, red, green and blue from the highest byte down: 128 is 80,
    // the refused 300 becomes 255 or FF, 10 is 0A and 20 is 14.
    EXPECT_EQ(Carac("Rouge")->GetPackedColour(), 0x80FF0A14u);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Composante rouge [300] de Rouge incorrect."});
}

TEST_F(DecalCaracs, TheTexturesMakeOneAnimationOrOnePerList) {
    Load("object Seule : TGraphicCaracNewDecal_Blend Texture = 'a.tga' TextureList = STRINGLIST['b.tga', 'c.tga'] "
         "end\n"
         "object Liste : TGraphicCaracNewDecal_Blend TextureList = STRINGLIST['b.tga', 'c.tga', 'd.tga'] end\n"
         "object Trois : TGraphicCaracNewDecal_Blend TextureAnimation = object : TTextureAnimationDescriptor "
         "TextureList = [STRINGLIST['a.tga'], STRINGLIST['b.tga', 'c.tga'], STRINGLIST['d.tga']] end end\n");
    // Texture takes precedence over TextureList: with both given there is one frame, not two or
    // three.
    auto* seule = Carac("Seule")->GetContainer();
    ASSERT_EQ(seule->GetCount(), 1);
    EXPECT_EQ(seule->GetAnimation(0)->GetFrameCount(), 1);
    // A plain list is the frames of a single animation, whereas the nested lists of Trois below
    // make one animation each.
    auto* liste = Carac("Liste")->GetContainer();
    ASSERT_EQ(liste->GetCount(), 1);
    EXPECT_EQ(liste->GetAnimation(0)->GetFrameCount(), 3);
    TGraphicCaracNewDecal* trois = Carac("Trois");
    ASSERT_EQ(trois->GetContainer()->GetCount(), 3);

    // Each decal keeps the animation it picked; together they pick all three.
    TunitBalise* u = NewUnit();
    std::set<TTextureAnimation*> picked;
    // If the picks are even and independent, forty draws miss one of the three about three times
    // in ten million, so the count below is steady enough to assert.
    for (int i = 0; i < 40; ++i) {
        auto* d = dynamic_cast<TMobileSonNewDecal2D*>(trois->BuildMobile(u->GetMobilePosition()));
        ASSERT_NE(d, nullptr);
        TTextureAnimation* a = d->GetAnimation();
        picked.insert(a);
        Step();
        // The pointer is compared after a step, since a new pick on every update would also
        // collect all three.
        EXPECT_EQ(d->GetAnimation(), a);
    }
    EXPECT_EQ(picked.size(), 3u);
}

TEST_F(DecalCaracs, TheKindOfSonFollowsTheFlags) {
    Load("object Sol : TGraphicCaracNewDecal_Ombre Texture = 'a.tga' Decal3D = True SizeX = 40 SizeY = 40 "
         "NbSubDivision = 3 TranslateX = 5 end\n"
         "object Ecran : TGraphicCaracNewDecal_Alpha Texture = 'a.tga' Pure2D = True ZBias = 2 end\n"
         "object Poussiere : TGraphicCaracNewDecal_Blend Texture = 'a.tga' UseParticule = True Decal3D = True "
         "SizeX = 4 SizeY = 4 end\n"
         "object Rayures : TGraphicCaracNewDecal_Blend Texture = 'a.tga' UseParticule = True UseLigneEpaisse = True "
         "SizeX = 4 SizeY = 0 end\n"
         "object Gouttes : TGraphicCaracNewDecal_Blend Texture = 'a.tga' UseParticule = True SizeX = 3 SizeY = 3 "
         "UseParticuleInRepereLocal = True end\n");
    // The zero height is reported but does not stop the object: Rayures still builds its line
    // further down.
    EXPECT_EQ(Shown(), std::vector<std::string>{"Object = [Rayures] de type [TGraphicCaracNewDecal_Blend] SizeY = 0."});
    // The text gives no duration, so this is the default; the built line must carry the same
    // value.
    EXPECT_FLOAT_EQ(Carac("Rayures")->DureePourLigneEpaisse, 1.0f);
    TMobile* at = NewUnit()->GetMobilePosition();
    // Without UseParticule the result is a single decal, and Decal3D alone chooses between the 3D
    // and the 2D class.
    auto* sol = dynamic_cast<TMobileSonNewDecal3D*>(Carac("Sol")->BuildMobile(at));
    ASSERT_NE(sol, nullptr);
    EXPECT_EQ(sol->GetSubdivisions(), 3);
    EXPECT_FLOAT_EQ(sol->GetXalPosition().x, 5);
    EXPECT_TRUE(sol->IsVisible());
    EXPECT_TRUE(sol->GetDrawer()->Active());
    auto* ecran = dynamic_cast<TMobileSonNewDecal2D*>(Carac("Ecran")->BuildMobile(at));
    ASSERT_NE(ecran, nullptr);
    EXPECT_TRUE(ecran->Pure2D);
    EXPECT_FLOAT_EQ(ecran->ZBias, 2);
    // With UseParticule the same Decal3D flag chooses the particle version instead.
    EXPECT_NE(dynamic_cast<TMobileSonParticule_NewDecal3D*>(Carac("Poussiere")->BuildMobile(at)), nullptr);
    // UseLigneEpaisse turns the particles into thick lines, where Gouttes, without that flag, gets
    // plain 2D ones.
    auto* line = dynamic_cast<TMobileSonParticule_LigneEpaisse2D*>(Carac("Rayures")->BuildMobile(at));
    ASSERT_NE(line, nullptr);
    EXPECT_FLOAT_EQ(line->DureePourLigneEpaisse, 1.0f);
    auto* gouttes = dynamic_cast<TMobileSonParticule_NewDecal2D*>(Carac("Gouttes")->BuildMobile(at));
    ASSERT_NE(gouttes, nullptr);
    EXPECT_TRUE(gouttes->IsLocalFrame());
    EXPECT_EQ(gouttes->GetAnimationCount(), 1);
}

TEST_F(DecalCaracs, ANamedKindGivesItsRenderStateAndABadOneIsReported) {
    // The dictionary, the grouper and its test of the device caps come before the presets are
    // created, and all of it before Load, where the kinds are resolved to render states.
    auto* states = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
    auto* grouper = XalNew<TSubModeMegaGrouper_Kardun>();
    grouper->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
    CreateGamePresets();
    Load("object Bon : TGraphicCaracNewDecal_TypeParamatrable Texture = 'a.tga' "
         "TypeOfGraphicCaracNewDecal = 'TGraphicCaracNewDecal_Ombre' NoZClipping = True end\n"
         "object Vide : TGraphicCaracNewDecal_TypeParamatrable Texture = 'a.tga' end\n"
         "object Moi : TGraphicCaracNewDecal_TypeParamatrable Texture = 'a.tga' "
         "TypeOfGraphicCaracNewDecal = 'TGraphicCaracNewDecal_TypeParamatrable' end\n"
         "object Autre : TGraphicCaracNewDecal_TypeParamatrable Texture = 'a.tga' "
         "TypeOfGraphicCaracNewDecal = 'TParticule_Launcher' end\n");
    // Checked first because two null pointers would compare equal, and the next check would pass
    // with no preset at all.
    ASSERT_NE(TXalD3DRenderStateOmbre_NoBias_NoZClippingNoCulling::GetInstance(), nullptr);
    EXPECT_EQ(Carac("Bon")->GetRenderState(), TXalD3DRenderStateOmbre_NoBias_NoZClippingNoCulling::GetInstance());
    // No kind named means no render state, though the object itself still exists.
    EXPECT_EQ(Carac("Vide")->GetRenderState(), nullptr);
    const std::vector<std::string> shown = Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "Erreur dans l'objet [Vide] de type [TGraphicCaracNewDecal_TypeParamatrable]\r\n"
                        "La propriété TypeOfGraphicCaracNewDecal non initialisé");
    // The class takes its kind from another, so naming itself would settle nothing and is refused.
    EXPECT_EQ(shown[1], "Erreur dans : l'objet [Moi] de type [TGraphicCaracNewDecal_TypeParamatrable]\r\n"
                        "La propriété TypeOfGraphicCaracNewDecal de type TGraphicCaracNewDecal_TypeParamatrable");
    // A name of a real class is not enough; it must be a kind of decal.
    EXPECT_EQ(shown[2], "Erreur dans : l'objet [Autre] de type [TGraphicCaracNewDecal_TypeParamatrable]\r\n"
                        "La propriété TypeOfGraphicCaracNewDecal de mauvais type : [TParticule_Launcher]");
    // Taken down in the reverse of the order in which it was set up.
    ReleaseGamePresets();
    XalFree(grouper);
    XalFree(states);
}

TEST_F(DecalCaracs, TheLauncherCaracLaunchesItsEffectOnTheMobileItIsBuiltOn) {
    Load("object Pluie : TParticule_Launcher Frequence = 20 Infini = True DureeParticule = 10 end\n"
         "object Nuage : TGraphicCaracNewDecal_Blend Texture = 'a.tga' UseParticule = True SizeX = 3 SizeY = 3 "
         "GraphicCaracAutoBuildList = [object : TGraphicCarac_LauncherEffet Effet = Pluie end] end\n");
    EXPECT_TRUE(Shown().empty());
    TunitBalise* u = NewUnit();
    Step();
    auto* son = dynamic_cast<TMobileSonParticule*>(Carac("Nuage")->BuildMobile(u->GetMobilePosition()));
    ASSERT_NE(son, nullptr);
    // Building the launcher characteristic starts the rain on the cloud's own son, so the
    // particles counted below belong to the cloud and no child appears.
    EXPECT_EQ(son->CountSons(), 0) << "the launcher carac builds no mobile";
    for (int i = 0; i < 20; ++i) Step();
    // The rate of 20 over twenty steps comes to about one particle a step; the margin covers where
    // the first one falls. The long DureeParticule keeps them alive until the count.
    EXPECT_NEAR(son->GetParticleCount(), 20, 1);
}

TEST_F(DecalCaracs, TheDemoDecalsLoadQuietlyAndBuildOnAUnit) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::string particles, decals;
    ASSERT_TRUE(platform::ReadWholeFile(std::string(root) + "/data/Kardun/DataLight/Effet/Demo/Particules.qdl", particles));
    ASSERT_TRUE(platform::ReadWholeFile(std::string(root) + "/data/Kardun/Data/IMTexture/Decals/Decals.qdl", decals));
    // Loaded as one text with the particles ahead of the decals, as Pluie stands ahead of Nuage
    // above.
    Load(particles + decals);
    EXPECT_TRUE(Shown().empty());
    // Black, with an alpha of 160.
    EXPECT_EQ(Carac("DecalOmbreDemo")->GetPackedColour(), 0xA0000000u);
    EXPECT_EQ(Carac("DecalBanniereDemo")->GetContainer()->GetCount(), 2);
    TunitBalise* u = NewUnit();
    Step();
    TMobile* at = u->GetMobilePosition();
    EXPECT_NE(dynamic_cast<TMobileSonNewDecal3D*>(Carac("DecalOmbreDemo")->BuildMobile(at)), nullptr);
    EXPECT_NE(dynamic_cast<TMobileSonNewDecal2D*>(Carac("DecalSelectionDemo")->BuildMobile(at)), nullptr);
    EXPECT_NE(dynamic_cast<TMobileSonNewDecal2D*>(Carac("DecalBanniereDemo")->BuildMobile(at)), nullptr);
    auto* smoke = dynamic_cast<TMobileSonParticule*>(Carac("DecalFumeeDemo")->BuildMobile(at));
    ASSERT_NE(smoke, nullptr);
    for (int i = 0; i < 20; ++i) Step();
    // A loose lower bound: the exact rate belongs to the demo data and may be tuned there.
    EXPECT_GT(smoke->GetParticleCount(), 5);
}
