// The snapping panels: the six modes with missing world or terrain sizes, the mode radio group,
// and the right drag of the selection (snapped, on the floor under the mouse but never a deck the
// object carries, only on the panel's own shown tab, ended by another selection or a death, and
// never without ground under the mouse).
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "editor/panels/PositionGB.h"
#include "foundation/containers/NewList.h"
#include "tests/editor/PlacementPanelsFixture.h"
#include "world/units/UnitBaliseMinimal.h"

namespace {

// An editable that records what the panel asks of it.
class TDragUnit : public TUnitBaliseMinimal3D_Orientation3D, public IIEditable {
    XAL_CLASS(TDragUnit, TUnitBaliseMinimal3D_Orientation3D)
public:
    void ReleaseResources() override {
        XalFreeAndNil(Carried);
        TUnitBaliseMinimal3D_Orientation3D::ReleaseResources();
    }
    bool CanMove() override { return Movable; }
    void GetEditPosition(TD3DVector& out) override { out = Pos; }
    bool SetEditPosition(const TD3DVector& p) override {
        Pos = p;
        ++Moves;
        return true;
    }
    bool SetEditPlancher(TPlancher* floor) override {
        FloorsSet.push_back(floor);
        return true;
    }
    TNewList* GetCarriedPlanchers() override { return Carried; }
    void SetEditSelected(bool on) override { Selected = on; }
    bool IsEditSelected() override { return Selected; }
    int32_t GetEditStamp() override { return Stamp; }
    void SetEditStamp(int32_t s) override { Stamp = s; }

    bool Movable = true, Selected = false;
    int32_t Stamp = 0;
    int Moves = 0;
    TD3DVector Pos{0, 0, 0};
    std::vector<TPlancher*> FloorsSet;
    TNewList* Carried = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TDragUnit)

TEST(EditorSnapping, ModesSnapXAndYOnlyAndAMissingSizeKeepsThePoint) {
    using M = TEditorSnapMode;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        M Mode;
        float CaseSize, TileSize;
        TD3DVector In, Out;
    };
    const TD3DVector far{3000, 100, 9};
    for (const Case& c : {
             Case{M::Libre, 680, 2720, {123.5f, -56.25f, 9}, {123.5f, -56.25f, 9}},
             // Truncation toward zero: a small negative coordinate falls in the first positive case.
             Case{M::CentreCase, 680, 2720, {700, -10, 9}, {1020, 340, 9}},
             Case{M::CentreCase, 680, 2720, {-700, 5, 9}, {-340, 340, 9}},
             Case{M::CoinCase, 680, 2720, {1000, 2100, 9}, {680, 2040, 9}},
             // Halfway between two corners: the even one.
             Case{M::CoinCase, 680, 2720, {340, 1020, 9}, {0, 1360, 9}},
             Case{M::CentreGrandeCase, 680, 2720, far, {4080, 1360, 9}},
             Case{M::CoinGrandeCase, 680, 2720, {4080, 1300, 9}, {5440, 0, 9}},
             Case{M::CentrePetiteCase, 680, 2720, {150, 10, 9}, {204, 68, 9}},
             // No terrain: the tile modes keep the point, the case modes still snap.
             Case{M::CentreGrandeCase, 680, 0, far, far},
             Case{M::CoinGrandeCase, 680, 0, far, far},
             Case{M::CentreCase, 680, 0, far, {3060, 340, 9}},
             // No world: the case modes keep the point, the tile modes still snap.
             Case{M::CentreCase, 0, 2720, far, far},
             Case{M::CoinCase, 0, 2720, far, far},
             Case{M::CentrePetiteCase, 0, 2720, far, far},
             Case{M::CentreGrandeCase, 0, 2720, far, {4080, 1360, 9}},
             // Sizes that are no sizes at all.
             Case{M::CoinCase, nan, 2720, far, far},
             Case{M::CoinGrandeCase, 680, -2720, far, far},
             Case{M::CentreGrandeCase, 680, std::numeric_limits<float>::infinity(), far, far},
         }) {
        const TD3DVector p = TTournamentEditor_SuperPositionGB::SnapPoint(c.Mode, c.In, c.CaseSize, c.TileSize);
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.Mode) << " case " << c.CaseSize << " tile "
                                          << c.TileSize << " at (" << c.In.x << ", " << c.In.y << ")");
        EXPECT_FLOAT_EQ(p.x, c.Out.x);
        EXPECT_FLOAT_EQ(p.y, c.Out.y);
        EXPECT_FLOAT_EQ(p.z, c.Out.z);
    }
}

class PositionPanels : public PlacementPanelsFixture {
protected:
    void SetUp() override {
        PlacementPanelsFixture::SetUp();
        auto& cg = Tab(0).Add<platform::forms::TGroupBox>("CreationPositionGB", "Position");
        auto& eg = Tab(1).Add<platform::forms::TGroupBox>("EditionPositionGB", "Position");
        CreationRG = &TTournamentEditor_CreationPositionGB::BuildControls(cg);
        EditionRG = &TTournamentEditor_EditionPositionGB::BuildControls(eg);
        Creation = XalNew<TTournamentEditor_CreationPositionGB>(&cg, CreationRG, 680.0f, 2720.0f, SelectionSource());
        Edition = XalNew<TTournamentEditor_EditionPositionGB>(&eg, EditionRG, 680.0f, 2720.0f, SelectionSource());
        Creation->OnEditorShow(nullptr);
        Edition->OnEditorShow(nullptr);
        A = Unit({1000, 1000, 600});
        B = Unit({2000, 1500, 600});
        ShowTab(1);
    }
    void FreePanels() override {
        XalFreeAndNil(Creation);
        XalFreeAndNil(Edition);
    }
    TDragUnit* Unit(const TD3DVector& at) {
        auto* u = TUnitBaliseMinimal3D::CreateOriented<TDragUnit>(at, nullptr, {1, 0, 0});
        u->Pos = at;
        return u;
    }
    static void ExpectAt(TDragUnit* u, float x, float y) {
        EXPECT_FLOAT_EQ(u->Pos.x, x);
        EXPECT_FLOAT_EQ(u->Pos.y, y);
        EXPECT_FLOAT_EQ(u->Pos.z, 600);
    }

    platform::forms::TRadioGroup* CreationRG = nullptr;
    platform::forms::TRadioGroup* EditionRG = nullptr;
    TTournamentEditor_CreationPositionGB* Creation = nullptr;
    TTournamentEditor_EditionPositionGB* Edition = nullptr;
    TDragUnit* A = nullptr;
    TDragUnit* B = nullptr;
};

TEST_F(PositionPanels, TheModeGroupOffersTheSixModesAndAClickChoosesOne) {
    auto& group = Tab(1).Add<platform::forms::TGroupBox>("Other", "Other");
    auto& rg = TTournamentEditor_EditionPositionGB::BuildControls(group);
    EXPECT_EQ(&TTournamentEditor_EditionPositionGB::BuildControls(group), &rg) << "the group's own is kept";
    // Whatever the window held, the panel's items replace it and it starts free.
    rg.Items = {"ancien"};
    rg.SetItemIndex(-1);
    // The flat world has its cases but no terrain: no tile size.
    auto* panel = XalNew<TTournamentEditor_EditionPositionGB>(&group, &rg, TTournamentEditor_SuperPositionGB::WorldCaseSize(),
                                                              TTournamentEditor_SuperPositionGB::TerrainTileSize(),
                                                              SelectionSource());
    EXPECT_EQ(rg.Items, (std::vector<std::string>{"Libre", "Centre Case (680)", "Coin Case (680)",
                                                  "Centre Grande Case (2720)", "Coin Grande Case (2720)",
                                                  "Centre Petite Case (136)"}));
    EXPECT_EQ(rg.ItemIndex(), 0);
    EXPECT_EQ(panel->GetMode(), TEditorSnapMode::Libre);
    EXPECT_EQ(panel->GetRefreshPeriod(), 1);
    ASSERT_TRUE(rg.InputIndex(2));
    EXPECT_EQ(panel->GetMode(), TEditorSnapMode::CoinCase);
    const TD3DVector p = panel->Snap({1000, 2100, 7});
    EXPECT_FLOAT_EQ(p.x, 680);
    EXPECT_FLOAT_EQ(p.y, 2040);
    ASSERT_TRUE(rg.InputIndex(4));  // "Coin Grande Case (2720)"
    const TD3DVector kept = panel->Snap({1000, 2100, 7});
    EXPECT_FLOAT_EQ(kept.x, 1000);
    EXPECT_FLOAT_EQ(kept.y, 2100);
    XalFree(panel);
    // The panel gone, its group's clicks reach nothing.
    EXPECT_TRUE(rg.InputIndex(1));
}

TEST_F(PositionPanels, ARightDragMovesTheMovableSelectionSnappedOntoTheFloorUnderTheMouse) {
    TDragUnit* fixed = Unit({3000, 3000, 600});
    fixed->Movable = false;
    Select({A, B, fixed});
    ASSERT_TRUE(EditionRG->InputIndex(1));  // "Centre Case (680)"

    Input(100, 100, true);  // the ground at (400, 400): the drag starts, nothing moves
    EXPECT_TRUE(Edition->IsDragging());
    EXPECT_EQ(Edition->GetDragged()->GetCount(), 2);
    Input(100.2f, 100, true);  // under one unit: a still mouse
    EXPECT_EQ(A->Moves + B->Moves, 0);

    Input(270, 100, true);  // 680 along x
    ExpectAt(A, 1700, 1020);
    ExpectAt(B, 2380, 1700);
    EXPECT_EQ(fixed->Moves, 0);
    EXPECT_EQ(A->FloorsSet, (std::vector<TPlancher*>{Floor()}));

    Input(270, 100, false);
    EXPECT_FALSE(Edition->IsDragging());
    Input(400, 100, false);
    EXPECT_EQ(A->Moves, 1);
}

TEST_F(PositionPanels, AnObjectDraggedOverADeckItCarriesKeepsItsFloor) {
    // The ground the pick meets is the deck A carries (a bridge dragged over itself).
    A->Carried = XalNew<TNewList>();
    A->Carried->Add(Floor());
    Select({A, B});
    Input(100, 100, true);
    Input(300, 200, true);
    EXPECT_EQ(A->Moves, 1);
    EXPECT_EQ(B->Moves, 1);
    EXPECT_TRUE(A->FloorsSet.empty());
    EXPECT_TRUE(B->FloorsSet.empty()) << "no target floor for any dragged object";
    Input(300, 200, false);

    Select({B});
    Input(100, 100, true);
    Input(300, 200, true);
    EXPECT_EQ(B->FloorsSet, (std::vector<TPlancher*>{Floor()}));
}

TEST_F(PositionPanels, OnlyThePanelOfTheShownTabDragsAndOnlyWhileTheEditorIsShown) {
    ASSERT_TRUE(EditionRG->InputIndex(1));  // centre of a case
    ShowTab(0);
    ASSERT_TRUE(CreationRG->InputIndex(2));  // corner of a case
    struct Case {
        const char* What;
        int Tab;
        bool EditorHidden;
        bool Moves;
        float X, Y;
    };
    for (const Case& c : {Case{"Camera tab", 2, false, false, 1000, 1000},
                          Case{"Edition tab, editor hidden", 1, true, false, 1000, 1000},
                          Case{"Creation tab, its own mode", 0, false, true, 1360, 1360},
                          Case{"Edition tab", 1, false, true, 1700, 1700}}) {
        SCOPED_TRACE(c.What);
        A->Pos = {1000, 1000, 600};
        A->Moves = 0;
        Select({A});
        ShowTab(c.Tab);
        if (c.EditorHidden) {
            Creation->OnEditorHide(nullptr);
            Edition->OnEditorHide(nullptr);
            EXPECT_FALSE(Edition->IsInputRegistered());
        }
        Input(100, 100, true);
        Input(270, 270, true);
        Input(270, 270, false);
        EXPECT_EQ(A->Moves > 0, c.Moves);
        ExpectAt(A, c.X, c.Y);
        if (c.EditorHidden) {
            Creation->OnEditorShow(nullptr);
            Edition->OnEditorShow(nullptr);
        }
    }
}

TEST_F(PositionPanels, AnotherSelectionOrADeathEndsWhatTheDragMoves) {
    Select({A});
    Input(100, 100, true);
    Select({B});
    Input(270, 100, true);
    EXPECT_FALSE(Edition->IsDragging());
    EXPECT_EQ(A->Moves + B->Moves, 0);
    Input(270, 100, false);

    Select({A, B});
    Input(100, 100, true);
    A->Kill();
    Collect();
    EXPECT_EQ(Edition->GetDragged()->GetCount(), 0);
    Input(270, 100, true);
    EXPECT_EQ(B->Moves, 0);
}

TEST_F(PositionPanels, WithoutGroundUnderTheMouseNothingStartsOrMoves) {
    Select({A});
    Input(750, 100, true);  // right of pixel 700 the pick meets nothing
    EXPECT_FALSE(Edition->IsDragging());
    Input(100, 100, true);  // the drag starts where the ground is met
    EXPECT_TRUE(Edition->IsDragging());
    Input(750, 100, true);
    EXPECT_EQ(A->Moves, 0);
    Input(270, 100, true);
    ExpectAt(A, 1680, 1000);
}
