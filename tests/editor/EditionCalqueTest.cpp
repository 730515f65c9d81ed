// The editor's layer window: the numbered-layer and object-type panels showing and hiding the
// map's decors and markers, each click keeping an object visible exactly when its layer and
// its kind are shown.

#include <gtest/gtest.h>

#include <memory>

#include "editor/panels/EditionCalque.h"
#include "editor/panels/TournamentEditorVisibilityForm.h"
#include "tests/editor/EditorMapObjectsFixture.h"

namespace {

class EditionCalqueTest : public EditorMapObjectsFixture {
protected:
    void SetUp() override {
        EditorMapObjectsFixture::SetUp();
        Window = std::make_unique<TfmTournamentEditorVisibilityForm>();
        Calque = XalNew<TTournamentEditor_EditionCalqueGB>(Window->CalquesNumerotesGB);
        TypeObjet = XalNew<TTournamentEditor_EditionCalqueTypeObjetGB>(Window->CalquesTypeObjetGB);
        Calque->SetTypeObjetGB(TypeObjet);
        TypeObjet->SetCalqueGB(Calque);
        DecorsT = DecorsType("Arbre");
        WaypointT = VignetteType("WKVignetteWayPoint", "WayPoint");
        RepereT = VignetteType("WKVignetteRepere", "Repere");
        CreationT = VignetteType("WKVignetteCreationUnit", "Creation");
        GroupT = VignetteType("WKVignetteGroup", "Groupe");
    }
    void TearDown() override {
        XalFree(Calque);
        XalFree(TypeObjet);
        Window.reset();
        EditorMapObjectsFixture::TearDown();
    }
    platform::forms::TCheckBox& Box(const char* name) { return Window->Get<platform::forms::TCheckBox>(name); }
    // False when the control is missing or cannot be used.
    void Click(const char* name) { ASSERT_TRUE(Window->Click(name)) << name; }

    std::unique_ptr<TfmTournamentEditorVisibilityForm> Window;
    TTournamentEditor_EditionCalqueGB* Calque = nullptr;
    TTournamentEditor_EditionCalqueTypeObjetGB* TypeObjet = nullptr;
    TTypeWarriorDecors* DecorsT = nullptr;
    TTypeWarriorVignette* WaypointT = nullptr;
    TTypeWarriorVignette* RepereT = nullptr;
    TTypeWarriorVignette* CreationT = nullptr;
    TTypeWarriorVignette* GroupT = nullptr;
};

TEST_F(EditionCalqueTest, TheWindowHoldsTenCheckedLayersAndThreeKinds) {
    EXPECT_EQ(Window->Caption, "Visibilité");
    for (int i = 0; i < 10; ++i) {
        ASSERT_NE(Calque->LayerBox(i), nullptr);
        EXPECT_EQ(Calque->LayerBox(i)->Caption, "Calque " + std::to_string(i));
        EXPECT_TRUE(Calque->IsLayerShown(i));
    }
    // A layer that has no box is not shown.
    EXPECT_FALSE(Calque->IsLayerShown(-1));
    EXPECT_FALSE(Calque->IsLayerShown(10));
    EXPECT_EQ(Box("DecorsCB").Caption, "Décors");
    EXPECT_EQ(Box("CreationUnitGroupCB").Caption, "CreationUnit/Group");
    EXPECT_TRUE(Box("WaypointCB").Checked);
}

TEST_F(EditionCalqueTest, ALayerHidesEveryKindAndShowsAgainOnlyTheShownKinds) {
    TunitBalise* decor2 = Decor(DecorsT, "D2", 2);
    TunitBalise* waypoint2 = Marker(WaypointT, "W2", 2);
    TunitBalise* repere2 = Marker(RepereT, "R2", 2);
    TunitBalise* decor0 = Decor(DecorsT, "D0", 0);
    TunitBalise* waypoint0 = Marker(WaypointT, "W0", 0);
    ASSERT_TRUE(decor2 && waypoint2 && repere2 && decor0 && waypoint0);

    Click("Calque2CB");
    EXPECT_FALSE(Calque->IsLayerShown(2));
    EXPECT_TRUE(Hidden(decor2));
    EXPECT_TRUE(Hidden(waypoint2));
    EXPECT_TRUE(Hidden(repere2));
    EXPECT_FALSE(Hidden(decor0));
    EXPECT_FALSE(Hidden(waypoint0));

    Click("WaypointCB");
    EXPECT_TRUE(Hidden(waypoint0));
    EXPECT_FALSE(Hidden(decor0));

    // Layer 2 again: its waypoint stays hidden, its kind is not shown.
    Click("Calque2CB");
    EXPECT_FALSE(Hidden(decor2));
    EXPECT_FALSE(Hidden(repere2));
    EXPECT_TRUE(Hidden(waypoint2));

    // And the kind again: every waypoint of a shown layer.
    Click("WaypointCB");
    EXPECT_FALSE(Hidden(waypoint2));
    EXPECT_FALSE(Hidden(waypoint0));
}

TEST_F(EditionCalqueTest, ActivatingAllLayersLeavesAHiddenKindHidden) {
    TunitBalise* decor1 = Decor(DecorsT, "D1", 1);
    TunitBalise* waypoint2 = Marker(WaypointT, "W2", 2);
    ASSERT_TRUE(decor1 && waypoint2);
    Click("Calque1CB");
    Click("Calque2CB");
    Click("WaypointCB");
    ASSERT_TRUE(Hidden(decor1));

    Click("ActiverTousCalquesBtn");
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(Calque->IsLayerShown(i)) << i;
    EXPECT_FALSE(Hidden(decor1));
    EXPECT_TRUE(Hidden(waypoint2));
}

TEST_F(EditionCalqueTest, CreationUnitsAndGroupsFollowTheirBox) {
    auto* creation = Marker<TVignetteCreationUnit>(CreationT, "C0", 0);
    auto* group = Marker<TVignetteGroup>(GroupT, "G0", 0);
    TunitBalise* decor = Decor(DecorsT, "D0", 0);
    TunitBalise* repere = Marker(RepereT, "R0", 0);
    ASSERT_TRUE(creation && group && decor && repere);

    Click("CreationUnitGroupCB");
    EXPECT_TRUE(Hidden(creation));
    EXPECT_TRUE(Hidden(group));
    EXPECT_FALSE(Hidden(decor));
    EXPECT_FALSE(TypeObjet->IsTypeShown(creation));
    EXPECT_TRUE(TypeObjet->IsTypeShown(decor));
    // A kind with no box of its own is always shown.
    EXPECT_TRUE(TypeObjet->IsTypeShown(repere));

    // Through the layer: hidden with it, and not shown again with it.
    Click("Calque0CB");
    Click("Calque0CB");
    EXPECT_TRUE(Hidden(creation));
    EXPECT_TRUE(Hidden(group));
    EXPECT_FALSE(Hidden(decor));
    EXPECT_FALSE(Hidden(repere));
}

TEST_F(EditionCalqueTest, RefreshingAppliesTheBoxesAgain) {
    TunitBalise* decor3 = Decor(DecorsT, "D3", 3);
    TunitBalise* decor4 = Decor(DecorsT, "D4", 4);
    ASSERT_TRUE(decor3 && decor4);
    Click("Calque3CB");
    // Shown and hidden behind the panels' back.
    dynamic_cast<IIEditable*>(decor3)->SetEditHidden(false);
    dynamic_cast<IIEditable*>(decor4)->SetEditHidden(true);
    Click("RafraichirVisibiliteBtn");
    EXPECT_TRUE(Hidden(decor3));
    EXPECT_FALSE(Hidden(decor4));
}

}  // namespace
