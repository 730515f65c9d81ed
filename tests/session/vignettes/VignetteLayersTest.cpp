// The map's markers as a whole: realised layer by layer as the editor shows them (all of them
// without the editor), or all hidden, decors left alone.

#include <gtest/gtest.h>

#include "session/SessionContext.h"
#include "session/vignettes/VignetteLayers.h"
#include "tests/editor/EditorMapObjectsFixture.h"

// The units' fixture's identifier database, defined once in this program.
XAL_IMPLEMENT_CLASS(TUnitIdDatabaseForTest)

namespace {

// Checks which map markers get a real object and which end up hidden, with a tree decor as the
// control that must stay visible. SetUp puts one creation marker on layer 0 and one on layer 3, so
// Markers[0] and Markers[1] stand for those layers in that order. Each test makes one call over
// all the markers and reads their state back; the layer filter, when there is one, comes from the
// session's EditorLayerShown import.
class VignetteLayersTest : public EditorMapObjectsFixture {
protected:
    void SetUp() override {
        EditorMapObjectsFixture::SetUp();
        Soldier = Type("WKMarine", Carac(true, true));
        Creation = VignetteType("WKVignetteCreationUnit", "Creation");
        Arbre = DecorsType("Arbre");
        for (int32_t layer : {0, 3}) {
            auto* m = Marker<TVignetteCreationUnit>(Creation, "C" + std::to_string(layer), layer);
            ASSERT_NE(m, nullptr);
            m->TypeWarriorToCreate = Soldier;
            Markers.push_back(m);
        }
        Tree = Decor(Arbre, "Arbre");
        ASSERT_NE(Tree, nullptr);
    }
    void TearDown() override {
        // The import is shared session state: a filter left set would go on choosing layers in
        // later tests.
        SessionImports().EditorLayerShown = nullptr;
        EditorMapObjectsFixture::TearDown();
    }
    TTypeWarrior* Soldier = nullptr;
    TTypeWarriorVignette* Creation = nullptr;
    TTypeWarriorDecors* Arbre = nullptr;
    std::vector<TVignette*> Markers;
    TunitBalise* Tree = nullptr;
};

TEST_F(VignetteLayersTest, WithoutTheEditorEveryMarkerIsRealised) {
    RealiseVignettesOfVisibleLayers();
    for (TVignette* m : Markers) {
        EXPECT_NE(m->GetLastRealObject(), nullptr) << m->GetEditName();
        EXPECT_TRUE(Hidden(m));
    }
    EXPECT_FALSE(Hidden(Tree));
}

TEST_F(VignetteLayersTest, WithTheEditorOnlyTheShownLayersAreRealised) {
    SessionImports().EditorLayerShown = [](int32_t layer) { return layer != 0; };
    RealiseVignettesOfVisibleLayers();
    EXPECT_EQ(Markers[0]->GetLastRealObject(), nullptr);
    // A marker that is passed over stays visible: hiding goes with being realised, not with its
    // layer being off.
    EXPECT_FALSE(Hidden(Markers[0]));
    EXPECT_NE(Markers[1]->GetLastRealObject(), nullptr);
}

TEST_F(VignetteLayersTest, HidingEveryMarkerLeavesDecors) {
    HideAllVignettes();
    for (TVignette* m : Markers) EXPECT_TRUE(Hidden(m));
    EXPECT_FALSE(Hidden(Tree));
}

}  // namespace
