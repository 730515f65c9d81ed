// The editor's rectangle selection over a small flat world: clicks and drags with Shift, Ctrl
// and both, the highlight under the hovering mouse, the inspector, and objects dying while
// selected.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "editor/RectangleSelectionHandler_TournamentEditor.h"
#include "editor/SelectionPropertyPanel.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "platform/input/InputState.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/visibility/VirtualVisible.h"
#include "tests/world/grid/FlatWorld.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/pick/SurfaceDeSelection.h"
#include "ui/pick/TourInfoPick.h"
#include "world/WorldContext.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/Editable.h"
#include "world/units/UnitBaliseMinimal.h"

namespace {

// An editable unit that stores what the handler sets on it. The tests read Selected and
// Highlighted directly, apart from the handler's own lists, so they can tell when the marks and
// the lists agree.
class TEditableUnit : public TUnitBaliseMinimal3D_Orientation3D, public IIEditable {
    XAL_CLASS(TEditableUnit, TUnitBaliseMinimal3D_Orientation3D)
public:
    // The units share one type, so changing that type's SoldatCarac changes how the selection
    // treats all four at once.
    void SetType(TSuperXalObject* type) { FUnitType = type; }
    void SetEditSelected(bool on) override { Selected = on; }
    bool IsEditSelected() override { return Selected; }
    void SetEditHighlighted(bool on) override { Highlighted = on; }
    bool IsEditHighlighted() override { return Highlighted; }
    int32_t GetEditStamp() override { return Stamp; }
    void SetEditStamp(int32_t s) override { Stamp = s; }
    void GetEditDescription(std::string& out) override { out = Name; }
    bool Selected = false, Highlighted = false;
    int32_t Stamp = 0;
    std::string Name;
};

// Stands in for the scene's visibility work: it reports the position as in view from the start, so
// units can be selected without a frame being drawn.
TVisibilityManager* InView(TMobilePosition* p) {
    auto* m = XalNew<TVisibilityManager_UseVirtualVisibleMatrixDependent>();
    m->CreateWithProxy(p, XalNew<TVirtualVisibleMatrixDependent>());
    m->SetInViewZone(true);
    return m;
}

// Bits that combine: kCtrl | kShift is 3, and State tests each one separately.
enum : int { kShift = 1, kCtrl = 2 };

}  // namespace

XAL_IMPLEMENT_CLASS(TEditableUnit)

class EditorSelection : public ::testing::Test {
protected:
    void SetUp() override {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        ResetUnitXalList();
        TCamp::InitCamps();
        // Installed before the world and the units are made, so it is in place when their
        // positions are created.
        WorldContext().SceneVisibilityManagerFactory = &InView;
        World = CreateFlatTestWorld(Map);
        TUserInputDependantObject_Handler::Create();
        TMouseInterfaceInfo::SetCurrent(XalNew<TMouseInterfaceInfo>());
        Viewport = XalNew<TXalViewport>(800u, 600u);
        Camera = XalNew<TSuperCameraNavigator>(TD3DVector{2720, -1500, 4000}, TD3DVector{0, 1, -0.8f}, kVecZ, 1.0f,
                                               30000.0f, 0.8f, Viewport);
        Helper = THelperSelection::Create(Camera, Viewport);
        Type = XalNew<TTypeWarrior>();
        Carac = XalNew<TSuperXalObject>();
        // With this data set, the units can be selected while the editor is closed. The last test
        // takes it away to get objects that cannot.
        Type->SoldatCarac = Carac;
        Surface = TSurfaceDeSelectionRectangle2D::Create(Camera, 0, nullptr, Viewport);
        Handler = TRectangleSelectionHandler_TournamentEditor::CreateEditor(Camera, Surface, Viewport);
        // Four units in a row across the view, A to D.
        const char* names[] = {"A", "B", "C", "D"};
        // The units stand at x 1700, 2300, 2900 and 3500, with y 2000 and ground height 600. The
        // order in Units is the order of the letters, so index 1 is B.
        for (int i = 0; i < 4; ++i) {
            auto* u = TUnitBaliseMinimal3D::CreateOriented<TEditableUnit>({1700.0f + 600 * i, 2000, 600}, nullptr,
                                                                         {1, 0, 0});
            u->SetType(Type);
            u->Name = names[i];
            Units.push_back(u);
        }
    }
    void TearDown() override {
        // The handler goes before the surface it was given, and both go while the units, camera
        // and viewport still exist.
        XalFree(Handler);
        XalFree(Surface);
        KillMapUnits();
        // The collector is stepped after the units are killed and before their type is freed.
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        // The fixture frees Carac itself, so the type lets go of it first.
        Type->SoldatCarac = nullptr;
        XalFree(Type);
        XalFree(Carac);
        XalFree(Helper);
        XalFree(Camera);
        XalFree(Viewport);
        XalFree(TUserInputDependantObject_Handler::Global());
        TMouseInterfaceInfo::SetCurrent(nullptr);
        // The last state dispatched is still current and belongs to States, so it is unset before
        // the loop frees it.
        SetCurrentUserInputState(nullptr);
        for (TUserInputStateOnCreationTime* s : States) XalFree(s);
        XalFree(World);
        XalFree(Map);
        // The hook is global and would otherwise stay in place for the next test.
        WorldContext().SceneVisibilityManagerFactory = nullptr;
        ReleaseXalGCSingletons();
    }

    // Gives the screen point of a unit. The offsets are in pixels and are added after projection,
    // with y growing downwards: At(1, 0, 150) is 150 pixels below B.
    TD3DVector At(int unit, float dx = 0, float dy = 0) const {
        TD3DVector p{0, 0, 0}, s{0, 0, 0};
        Units[size_t(unit)]->GetPosition(p);
        // Aims 100 units above the unit's position, at its body rather than at the ground under
        // it.
        p.z += 100;
        float w = 0;
        Camera->ProjectToScreen(p, s, w);
        return TD3DVector{s.x + dx, s.y + dy, 0};
    }
    // One replayed state: mouse, left button, modifiers; the handler runs as a dependant.
    void State(const TD3DVector& p, bool down, int mods) {
        uint8_t keys[256] = {};
        // The high bit marks a key as held, as in a Windows keyboard state array.
        if (down) keys[platform::kVkLButton] = 0x80;
        if (mods & kShift) keys[platform::kVkShift] = 0x80;
        if (mods & kCtrl) keys[platform::kVkControl] = 0x80;
        auto* s = TUserInputStateOnCreationTime::CreateWithKeyboard(keys);
        s->SetMousePosition(p.x, p.y);
        States.push_back(s);
        // The state has to be current before the dispatch, because the dependants are called
        // without being passed it.
        SetCurrentUserInputState(s);
        TUserInputDependantObject_Handler::Global()->DispatchUserInput();
    }
    // A drag from just outside unit i's box to just outside unit j's, covering both.
    void DragOver(int i, int j, int mods) {
        TD3DVector a = At(i), b = At(j);
        // For a single unit the two ends stay the same, so the drag has no length and acts as a
        // click.
        if (i != j) {
            // The sign follows the direction, so the rectangle grows outwards either way. From 300
            // to 500 it becomes 290 to 510, and from 500 to 300 it becomes 510 to 290.
            const float sx = a.x <= b.x ? 10.0f : -10.0f;
            a.x -= sx, b.x += sx;
            a.y -= 10, b.y += 10;
        }
        Drag(a, b, mods);
    }
    // Plays four states: over the start, pressed there, moved while pressed, then released. The
    // first one has the button up, so the second is seen as a new press. The modifiers are held
    // through the release as well.
    void Drag(const TD3DVector& from, const TD3DVector& to, int mods) {
        State(from, false, mods);
        State(from, true, mods);
        State(to, true, mods);
        State(to, false, mods);
    }
    // Reads the marks on the units themselves, while Listed reads the handler's list. A test that
    // compares both checks that they agree.
    std::string Selected() {
        std::string s;
        for (TEditableUnit* u : Units)
            if (u->Selected) s += u->Name;
        return s;
    }
    std::string Listed() {
        std::string s;
        TNewListIIEditable* l = Handler->GetSelection();
        for (int i = 0; i < l->GetCount(); ++i)
            if (auto* u = dynamic_cast<TEditableUnit*>(l->GetEditable(i))) s += u->Name;
        std::sort(s.begin(), s.end());  // in the order they were met
        return s;
    }
    // Each unit whose letter occurs in the text is taken, so "AC" selects A and C. An empty text
    // clears the selection. The marks are already right when EndBatch returns, which the tests
    // rely on.
    void Select(const std::string& names) {
        Handler->BeginBatch();
        for (TEditableUnit* u : Units)
            if (names.find(u->Name) != std::string::npos) Handler->AddSelected(u);
        Handler->EndBatch();
    }

    TMapInfo* Map = nullptr;
    TGameWorld* World = nullptr;
    TXalViewport* Viewport = nullptr;
    TSuperCameraNavigator* Camera = nullptr;
    THelperSelection* Helper = nullptr;
    TTypeWarrior* Type = nullptr;
    TSuperXalObject* Carac = nullptr;
    TSurfaceDeSelectionRectangle2D* Surface = nullptr;
    TRectangleSelectionHandler_TournamentEditor* Handler = nullptr;
    std::vector<TEditableUnit*> Units;
    std::vector<TUserInputStateOnCreationTime*> States;
};

TEST_F(EditorSelection, ClicksAndDragsByModifier) {
    struct TRow {
        const char* name;
        const char* before;
        int from, to;  // units the drag starts and ends over (−1: empty ground below the row)
        int mods;
        const char* after;
    };
    // Each row starts from its own selection. With Ctrl and Shift, the result is what was selected
    // and is also inside: from ABC, a drag over B to D leaves BC, and D is not added.
    const TRow rows[] = {
        {"click one", "", 1, 1, 0, "B"},
        {"click replaces", "AC", 1, 1, 0, "B"},
        {"drag over two", "", 0, 1, 0, "AB"},
        {"shift click adds", "AB", 2, 2, kShift, "ABC"},
        {"shift click on a selected one keeps it", "AB", 1, 1, kShift, "AB"},
        {"ctrl drag removes", "ABC", 0, 1, kCtrl, "C"},
        {"ctrl shift keeps the inside", "ABC", 1, 3, kCtrl | kShift, "BC"},
        {"click on nothing empties", "AB", -1, -1, 0, ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        Select(row.before);
        // Checks the starting marks, so a failure in setting up a row is not taken for a failure
        // of the drag.
        ASSERT_EQ(Selected(), row.before);
        if (row.from < 0) Drag(At(1, 0, 150), At(1, 0, 150), row.mods);
        else DragOver(row.from, row.to, row.mods);
        // The marks follow on the next state.
        State(TD3DVector{5, 5, 0}, false, 0);
        EXPECT_EQ(Listed(), row.after);
        EXPECT_EQ(Selected(), row.after);
    }
}

TEST_F(EditorSelection, ASmallDragIsAClickOnTheNearestToItsStart) {
    // Threshold: 800 / 100 = 8 pixels. B and C both lie in a wide thin rectangle.
    EXPECT_FLOAT_EQ(Surface->GetClickThreshold(), 8);
    const TD3DVector b = At(1), c = At(2);
    const TD3DVector mid{(b.x + c.x) / 2 - 3, (b.y + c.y) / 2, 0};
    // The start is 3 pixels left of the middle and the end 4 pixels right of it. That is 7 pixels
    // each way, under the threshold of 8, so it counts as a click and needs a box under it.
    Drag(mid, TD3DVector{mid.x + 7, mid.y + 7, 0}, 0);
    EXPECT_EQ(Selected(), "") << "a click between them hits neither box";
    // This moves 7 pixels again, but it starts 5 pixels from B's point and so takes B.
    Drag(TD3DVector{b.x + 5, b.y, 0}, TD3DVector{b.x + 12, b.y + 7, 0}, 0);
    EXPECT_EQ(Selected(), "B");
    // The height is only 3 pixels. The width alone passes the threshold and makes this a
    // rectangle.
    Drag(TD3DVector{b.x + 5, b.y, 0}, TD3DVector{c.x, c.y + 3, 0}, 0);
    EXPECT_EQ(Selected(), "BC") << "a drag wider than the threshold takes both";
}

TEST_F(EditorSelection, RemoveModeDrawsRedAndReleaseOutsideEnds) {
    Select("AB");
    // Starts 10 pixels above and to the left of A's point, so that the press begins a rectangle
    // and not a click on the unit.
    const TD3DVector a = At(0, -10, -10);
    State(a, false, kCtrl);
    State(a, true, kCtrl);
    ASSERT_TRUE(Handler->GetSelectionIsOn());
    ASSERT_NE(Surface->GetRectangle(), nullptr);
    EXPECT_EQ(Surface->GetRectangle()->GetColour(), kSelectionRed);
    EXPECT_TRUE(Surface->GetRectangle()->IsVisible());
    // The button comes up outside the view: the next state ends the selection.
    State(TD3DVector{900, 700, 0}, true, kCtrl);
    // The state still has the button down. It is the point (900, 700), outside the view of 800 by
    // 600, that ends the selection.
    EXPECT_FALSE(Handler->GetSelectionIsOn());
    EXPECT_FALSE(Surface->GetRectangle()->IsVisible());
    EXPECT_EQ(Surface->GetCurrent().x, 800) << "clamped to the view";
}

TEST_F(EditorSelection, HoverHighlightsAndTheInspectorFollows) {
    // The version is compared with its earlier value and not with a fixed number, so the test does
    // not depend on how many steps a change takes.
    const int v0 = Handler->GetHighlightVersion();
    State(At(1), false, 0);
    EXPECT_TRUE(Units[1]->Highlighted);
    EXPECT_FALSE(Units[0]->Highlighted);
    EXPECT_GT(Handler->GetHighlightVersion(), v0);
    State(At(1, 0, 150), false, 0);
    EXPECT_FALSE(Units[1]->Highlighted);

    TSelectionPropertyPanel* form = Handler->GetInspector();
    // 800 is also the width of the viewport, so the inspector starts where the view ends.
    EXPECT_EQ(form->Left, 800);
    EXPECT_EQ(form->Width, 450);
    Drag(At(2), At(2), 0);
    EXPECT_EQ(form->Caption, "Selected : C");
    ASSERT_EQ(form->Components.size(), 1u);
    EXPECT_EQ(form->Components[0], Units[2]);
    // With one object the caption gives its description; with two it turns to a general text,
    // while Components still lists both.
    DragOver(2, 3, 0);
    EXPECT_EQ(form->Caption, "Selected : plusieurs objets");
    EXPECT_EQ(form->Components.size(), 2u);
    // A click on empty ground empties the selection, and the inspector's components go with it.
    Drag(At(1, 0, 150), At(1, 0, 150), 0);
    EXPECT_TRUE(form->Components.empty());

    Handler->SetInactif(true);
    EXPECT_FALSE(form->Visible);
    Handler->SetInactif(false);
    EXPECT_TRUE(form->Visible);
}

TEST_F(EditorSelection, AnObjectDyingWhileSelectedEmptiesTheSelection) {
    Select("ABC");
    Units[1]->Kill();
    // The death of B drops the whole list, A and C included, and not just the entry for B.
    EXPECT_EQ(Handler->GetSelection()->GetCount(), 0);
    // The next state unmarks the others.
    State(TD3DVector{5, 5, 0}, false, 0);
    EXPECT_FALSE(Units[0]->Selected);
    EXPECT_FALSE(Units[2]->Selected);
    // The marked objects are kept in a list apart from the selection. It empties on the state that
    // takes the marks off the survivors.
    EXPECT_EQ(Handler->GetMarked()->GetCount(), 0);
}

TEST_F(EditorSelection, SelectAllAndClearAll) {
    Handler->SelectAll();
    EXPECT_EQ(Selected(), "ABCD");
    // Taken after SelectAll, so the rise that follows comes from ClearAll alone.
    const int v = Handler->GetSelectionVersion();
    Handler->ClearAll();
    EXPECT_GT(Handler->GetSelectionVersion(), v);
    // ClearAll is followed by one state before the marks are read, as it is the next state that
    // removes them from the units.
    State(TD3DVector{5, 5, 0}, false, 0);
    EXPECT_EQ(Selected(), "");
}

// Decors and markers: types without a soldier's data, taken by a click or a rectangle only while
// the editor is open.
TEST_F(EditorSelection, ObjectsWithoutSoldierDataAreTakenWhileTheEditorIsOpen) {
    auto* flags = XalNew<TCFFlags>();
    // Clearing this on the shared type turns all four units into objects without soldier data.
    Type->SoldatCarac = nullptr;
    struct TRow {
        bool editorOpen;
        int from, to;
        const char* after;
    };
    // A click and a drag are tried both ways. With the editor closed neither takes anything; with
    // it open the click takes B and the drag takes A to C.
    const TRow rows[] = {{false, 1, 1, ""}, {false, 0, 2, ""}, {true, 1, 1, "B"}, {true, 0, 2, "ABC"}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::string(row.editorOpen ? "open " : "closed ") + std::to_string(row.from) + "-" +
                     std::to_string(row.to));
        // The flag changes between rows while the handler stays the same, so the handler has to
        // read it at the time of the selection.
        flags->FEditor = row.editorOpen;
        // Starts from nothing, so a row that expects an empty result cannot be met or spoiled by
        // the one before.
        Select("");
        DragOver(row.from, row.to, 0);
        State(TD3DVector{5, 5, 0}, false, 0);
        EXPECT_EQ(Selected(), row.after);
    }
    // Gives the type its data back before the flags go, leaving it as SetUp made it.
    Type->SoldatCarac = Carac;
    XalFree(flags);
}
