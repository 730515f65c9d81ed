// The player's selection: clicks, double clicks and rectangles with Shift, Ctrl and Alt turned
// into a selection of at most 20 units of one level, the highlight that shows what a release
// would select, the numbered groups and the handler's replacement.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "platform/input/InputMessages.h"
#include "tests/units/UnitsFixture.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "ui/pick/SurfaceDeSelection.h"
#include "ui/pick/TourInfoPick.h"
#include "ui/selection/RectangleSelectionHandler.h"
#include "ui/keys/KeyCommandHooks.h"
#include "ui/selection/SelectionForUnitHandlerKardun.h"
#include "ui/selection/SelectionKeyCommands.h"
#include "ui/selection/SelectionServices.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/units/SelectionForUnit.h"
#include "world/units/UnitBaliseMinimal.h"

namespace {

// The rectangle as the test lays it out: what lies inside, what is on the screen, and whether
// the drag stayed a click.
class TSelectionTestSurface : public TSurfaceDeSelection {
    XAL_CLASS(TSelectionTestSurface, TSurfaceDeSelection)
public:
    bool IsClick() override { return Click; }
    // Hands over the units unfiltered and in the test's order. That order counts: the limit of 20
    // keeps the first ones collected.
    void CollectInRectangle(TNewList* list) override {
        for (TunitBalise* u : Inside) list->Add(u);
    }
    void CollectOnScreen(TNewList* list) override {
        for (TunitBalise* u : Screen) list->Add(u);
    }
    // The drag lasts as long as the current state has the left button down, so a state with it up
    // is what makes the next dispatch a release. With no current state there is nothing to track.
    bool ShouldTrack() override {
        TVirtualUserInputState* s = CurrentUserInputState();
        return s && s->GetIsLeftMouseButtonDown();
    }
    bool Click = true;
    std::vector<TunitBalise*> Inside, Screen;
};

// The pick with the unit under the mouse set by the test.
class TSelectionTestPick : public TTourInfoPick {
    XAL_CLASS(TSelectionTestPick, TTourInfoPick)
public:
    // Left empty so that a dispatch cannot replace the unit set through Under with the result of a
    // real pick.
    void UpdatePick() override {}
    void Under(TunitBalise* unit) { SetUnitUnderMouse(unit); }
};

class TSelectionTestInterface : public TMouseInterfaceInfo {
    XAL_CLASS(TSelectionTestInterface, TMouseInterfaceInfo)
public:
    // Ignores the position, so a test can press over the world and release over the interface
    // without moving the mouse.
    bool IsMouseInInterface2D(const TVirtualUserInputState&) override { return OverInterface; }
    bool OverInterface = false;
};

}  // namespace
XAL_IMPLEMENT_CLASS(TSelectionTestSurface)
XAL_IMPLEMENT_CLASS(TSelectionTestPick)
XAL_IMPLEMENT_CLASS(TSelectionTestInterface)
// The units fixture's identifier database, defined once per test program.
XAL_IMPLEMENT_CLASS(TUnitIdDatabaseForTest)

class UnitSelectionTest : public UnitsFixture {
protected:
    // The dispatcher comes first, as it is what later drives the rectangle and the highlight. The
    // types are made once here; the units are made by each test.
    void SetUp() override {
        UnitsFixture::SetUp();
        TUserInputDependantObject_Handler::Create();
        Interface = XalNew<TSelectionTestInterface>();
        TMouseInterfaceInfo::SetCurrent(Interface);
        Pick = TTourInfoPick::CreateOn<TSelectionTestPick>(nullptr);
        Surface = XalNew<TSelectionTestSurface>();
        Rect = TRectangleSelectionHandlerWarband::Create(nullptr, Surface, nullptr);
        // Hands the surface over to the rectangle handler, which is why TearDown frees Rect and
        // not Surface.
        Rect->OwnSurface(Surface);
        Handler = TSelectionForUnitHandler::Create<TSelectionForUnitHandlerKardun>();
        Highlight = THighLightForUnitHandler::Create();
        SmallType = Type("WKMarine", Carac(true, true));
        // Built exactly like SmallType, name included, but a separate object. Selecting by type
        // must compare the object: a double click on s1 leaves t out.
        OtherSmallType = Type("WKMarine", Carac(true, true));
        BigType = Type("WKMarine", Carac(true, true));
        BigType->HierarchyDescriptor = XalNew<THierarchyDescriptor>();
        Owned.push_back(BigType->HierarchyDescriptor);  // a type refers to its hierarchy
        // This is what puts the type on another level than the small soldiers, so the two do not
        // stay together in one selection.
        BigType->HierarchyDescriptor->EncombrementEnFormation = 24;
        TSoldatCarac* building = Carac(true, true);
        // Lets the building be selected alone but not in company: a rectangle with soldiers drops
        // it, and a Shift click cannot add it to s0.
        building->NonSelectionnableEnGroupe = true;
        BuildingType = Type("WKNewBatiment", building);
        MarkerType = Type("WKMarine", Carac(true, true));
        EnemyType = Type("WKMarine", Carac(true, true));
        TSoldatCarac* decor = Carac(true, true);
        // Not selectable by its own data, and so the last choice of a rectangle, behind soldiers
        // and buildings.
        decor->Selectionnable = false;
        DecorType = Type("WKMarine", decor);
    }
    void TearDown() override {
        XalFree(Highlight);
        // Goes through Global() because Reset replaces the handler, and an older pointer might no
        // longer be the live one.
        XalFree(TSelectionForUnitHandler::Global());
        XalFree(Rect);
        XalFree(Pick);
        // The current state must be let go before the loop below frees it.
        SetCurrentUserInputState(nullptr);
        for (auto* s : States) XalFree(s);
        TMouseInterfaceInfo::SetCurrent(nullptr);
        XalFree(TUserInputDependantObject_Handler::Global());
        // The key command test ends with this flag set, so it is cleared here for whatever runs
        // next.
        CFFlags()->FUltraControl = false;
        UnitsFixture::TearDown();
    }

    // Every unit stands at the same place. That does no harm, since the surface's lists and the
    // pick decide what is inside or under the mouse, not positions.
    TunitBalise* Unit(TTypeWarrior* type, TCamp* camp) {
        return type->CreateUnit({1020, 1020, 0}, Floor(), nullptr, camp);
    }
    // A marker that is no warrior, with a selectable type, in the player's camp.
    TunitBalise* Marker() {
        // Made without CreateUnit, so no camp is passed in and it has to be set by hand on the
        // next line.
        auto* m = TunitBalise::CreateFromType<TUnitBaliseGeneric>(MarkerType);
        m->SetCampField(Rouge);
        return m;
    }
    // Builds a whole keyboard image, where the high bit 0x80 marks a key as held, as Windows does.
    // The double click is not a key, so it travels as the state's message instead.
    void State(bool shift, bool ctrl, bool alt, bool down, bool doubleClick = false) {
        uint8_t keys[256] = {};
        if (shift) keys[platform::kVkShift] = 0x80;
        if (ctrl) keys[platform::kVkControl] = 0x80;
        if (alt) keys[platform::kVkMenu] = 0x80;
        if (down) keys[platform::kVkLButton] = 0x80;
        auto* s = TUserInputStateOnCreationTime::CreateWithKeyboard(keys);
        s->SetMousePosition(300, 200);
        if (doubleClick) s->SetMessage(platform::TAppMessage{platform::kMsgLButtonDblClk, 0, 0});
        // Kept until TearDown, because the state stays current after this call and the handlers
        // read it during a later dispatch.
        States.push_back(s);
        SetCurrentUserInputState(s);
    }
    // Sets the selection without any mouse input, as the starting point of a case. The list can be
    // freed straight away, as the handler goes on working without it.
    void Select(const std::vector<TunitBalise*>& units) {
        auto* list = XalNew<TFormationList>();
        for (TunitBalise* u : units) list->AddLast(u);
        Handler->SetSelection(list, false);
        XalFree(list);
        TSelectionForUnitHandler::AdvanceTouchStamp();
    }
    // Reads the global handler, so it follows a Reset. A set leaves the order out of the
    // comparison.
    std::set<TunitBalise*> Selected() const {
        std::vector<TunitBalise*> v = FormationUnits(TSelectionForUnitHandler::Global()->GetSelectedUnits());
        return {v.begin(), v.end()};
    }
    // A press over the 3D world, notified as the land-click control does, then the release.
    void PressAndRelease(bool shift, bool ctrl, bool alt, bool doubleClick, bool releaseOverInterface = false) {
        // The press is made clear of the interface whatever the caller asks, so that only the
        // release can be over it.
        Interface->OverInterface = false;
        State(shift, ctrl, alt, true, doubleClick);
        Rect->OnLeftClickEvent->Notify(nullptr, 0);
        // A failed ASSERT leaves this helper but not the test that called it, so that test's later
        // checks still run and may fail as well.
        ASSERT_TRUE(Rect->GetSelectionIsOn());
        Interface->OverInterface = releaseOverInterface;
        State(shift, ctrl, alt, false);
        // The button is up in the current state, so this dispatch is the one that ends the drag
        // and applies the selection.
        TUserInputDependantObject_Handler::Global()->DispatchUserInput();
        Interface->OverInterface = false;
    }

    TSelectionTestInterface* Interface = nullptr;
    TSelectionTestPick* Pick = nullptr;
    TSelectionTestSurface* Surface = nullptr;
    TRectangleSelectionHandlerWarband* Rect = nullptr;
    TSelectionForUnitHandler* Handler = nullptr;
    THighLightForUnitHandler* Highlight = nullptr;
    TTypeWarrior *SmallType = nullptr, *OtherSmallType = nullptr, *BigType = nullptr, *BuildingType = nullptr,
                 *MarkerType = nullptr, *EnemyType = nullptr, *DecorType = nullptr;
    std::vector<TUserInputStateOnCreationTime*> States;
};

// Each row makes fresh units, sets the surface and the pick, selects Before, plays one press and
// release, and compares the result as an exact set. A unit too many fails as surely as one
// missing.
TEST_F(UnitSelectionTest, ReleaseRulesByModifiersAndFixture) {
    // Units by letter: s0..s2 small soldiers of one type, t another small type, b a building,
    // g a big soldier, e e2 enemy soldiers, d a decor, m0 m1 markers that are not warriors.
    struct TRow {
        const char* Name;
        bool Shift, Ctrl, Alt, Double, Rectangle;
        std::vector<std::string> Inside;  // the rectangle's content
        std::string Under;                // the unit under the mouse ("" none)
        std::vector<std::string> Before;  // selected before
        std::vector<std::string> Expected;
        // The last three flags have defaults, so most rows leave them out. A row that needs the
        // third has to spell out the two before it.
        bool Ultra = false;
        bool ReleaseOverInterface = false;
        bool NoPlayerCamp = false;
    };
    // The five numbers are Shift, Ctrl, Alt, Double and Rectangle: "ctrl rectangle" is 0, 1, 0, 0,
    // 1, and its result s0 and t replaces the big soldier selected before. In rows with Shift,
    // what was selected stays and sets the level that newcomers must match.
    const std::vector<TRow> rows = {
        {"rectangle: soldiers before the building", 0, 0, 0, 0, 1, {"s0", "s1", "s2", "b"}, "", {}, {"s0", "s1", "s2"}},
        {"rectangle: the building over decors", 0, 0, 0, 0, 1, {"d", "b"}, "", {}, {"b"}},
        {"rectangle: decors alone, one kept", 0, 0, 0, 0, 1, {"d", "d2"}, "", {}, {"d"}},
        {"ctrl rectangle", 0, 1, 0, 0, 1, {"s0", "t", "b"}, "", {"g"}, {"s0", "t"}},
        {"click", 0, 0, 0, 0, 0, {}, "s1", {"s0"}, {"s1"}},
        {"click on the building", 0, 0, 0, 0, 0, {}, "b", {}, {"b"}},
        {"click on the ground keeps", 0, 0, 0, 0, 0, {}, "", {"s0", "s2"}, {"s0", "s2"}},
        {"double click: its type on screen", 0, 0, 0, 1, 0, {}, "s1", {"t"}, {"s0", "s1", "s2"}},
        {"ctrl click: its type on screen", 0, 1, 0, 0, 0, {}, "s2", {}, {"s0", "s1", "s2"}},
        {"ctrl click on the building: itself", 0, 1, 0, 0, 0, {}, "b", {}, {"b"}},
        {"shift click adds", 1, 0, 0, 0, 0, {}, "s2", {"s0"}, {"s0", "s2"}},
        {"shift click on a selected one removes it", 1, 0, 0, 0, 0, {}, "s0", {"s0", "s1"}, {"s1"}},
        {"shift click on a big one among small ones", 1, 0, 0, 0, 0, {}, "g", {"s0"}, {"s0"}},
        {"shift click on the building", 1, 0, 0, 0, 0, {}, "b", {"s0"}, {"s0"}},
        {"shift click with nothing selected", 1, 0, 0, 0, 0, {}, "b", {}, {"b"}},
        {"shift double click adds its type", 1, 0, 0, 1, 0, {}, "s1", {"t"}, {"s0", "s1", "s2", "t"}},
        {"shift ctrl click adds its type", 1, 1, 0, 0, 0, {}, "s0", {"s2"}, {"s0", "s1", "s2"}},
        {"shift rectangle adds the same level", 1, 0, 0, 0, 1, {"s1", "g", "b"}, "", {"s0"}, {"s0", "s1"}},
        {"shift rectangle on a big selection", 1, 0, 0, 0, 1, {"s0", "s1"}, "", {"g"}, {"g"}},
        {"shift ctrl rectangle", 1, 1, 0, 0, 1, {"s1", "s2"}, "", {"t"}, {"s1", "s2", "t"}},
        {"rectangle: big and small", 0, 0, 0, 0, 1, {"g", "s0"}, "", {}, {"s0"}},
        {"rectangle: big only", 0, 0, 0, 0, 1, {"g", "b"}, "", {}, {"g"}},
        {"rectangle: enemy and friend", 0, 0, 0, 0, 1, {"e", "s0"}, "", {}, {"s0"}},
        {"rectangle: enemies alone, one kept", 0, 0, 0, 0, 1, {"e", "e2"}, "", {}, {"e"}},
        {"click on an enemy", 0, 0, 0, 0, 0, {}, "e", {"s0"}, {"e"}},
        {"ultra control: enemies are friends", 0, 0, 0, 0, 1, {"e", "s0"}, "", {}, {"e", "s0"}, true},
        // No session gave the player a camp: every soldier is his, a drag keeps them all.
        {"no player camp: every camp's soldiers", 0, 0, 0, 0, 1, {"e", "s0", "e2"}, "", {}, {"e", "s0", "e2"}, false, false, true},
        {"markers only: nothing stays selected", 0, 0, 0, 0, 1, {"m0", "m1"}, "", {"s0"}, {}},
        {"click released over the interface", 0, 0, 0, 0, 0, {}, "s1", {"s0"}, {"s0"}, false, true},
        {"rectangle released over the interface", 0, 0, 0, 0, 1, {"s1", "s2"}, "", {"s0"}, {"s1", "s2"}, false, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // The names in the rows are looked up here with operator[], which adds a null unit for an
        // unknown name instead of failing, so a new name must be added to this map too.
        std::map<std::string, TunitBalise*> u = {
            {"s0", Unit(SmallType, Rouge)}, {"s1", Unit(SmallType, Rouge)},   {"s2", Unit(SmallType, Rouge)},
            {"t", Unit(OtherSmallType, Rouge)}, {"b", Unit(BuildingType, Rouge)}, {"g", Unit(BigType, Rouge)},
            {"e", Unit(EnemyType, Bleu)},       {"e2", Unit(EnemyType, Bleu)},   {"m0", Marker()},
            {"m1", Marker()},                   {"d", Unit(DecorType, Rouge)},
            {"d2", Unit(DecorType, Bleu)},
        };
        CFFlags()->FUltraControl = row.Ultra;
        // Without a local camp there are no enemies to leave out, which is what the "no player
        // camp" row relies on.
        WorldContext().LocalCamp = row.NoPlayerCamp ? nullptr : Rouge;
        Surface->Screen.clear();
        // What counts as on screen for selecting by type. The decors and markers are left out, so
        // they can enter a case only through Inside or Under.
        for (const char* k : {"s0", "s1", "s2", "t", "b", "g", "e", "e2"}) Surface->Screen.push_back(u[k]);
        Surface->Inside.clear();
        for (const std::string& k : row.Inside) Surface->Inside.push_back(u[k]);
        Surface->Click = !row.Rectangle;
        Pick->Under(row.Under.empty() ? nullptr : u[row.Under]);
        std::vector<TunitBalise*> before;
        for (const std::string& k : row.Before) before.push_back(u[k]);
        Select(before);
        PressAndRelease(row.Shift, row.Ctrl, row.Alt, row.Double, row.ReleaseOverInterface);
        std::set<TunitBalise*> expected;
        for (const std::string& k : row.Expected) expected.insert(u[k]);
        EXPECT_EQ(Selected(), expected);
        EXPECT_LE(Handler->Count(), TSelectionForUnitHandler::kMaxSelection);
        // The selection, the pick and both lists let go of the units before KillAllUnits, so none
        // of them carries a dead unit into the next row.
        Handler->DeselectAll();
        Pick->Under(nullptr);
        Surface->Inside.clear();
        Surface->Screen.clear();
        KillAllUnits();
        // Undoes the "no player camp" row, so that the next one starts with a player again.
        WorldContext().LocalCamp = Rouge;
    }
}

TEST_F(UnitSelectionTest, TwentyAtMostFromThirtyAndAltClickReselectsTheGroup) {
    std::vector<TunitBalise*> thirty;
    for (int i = 0; i < 30; ++i) thirty.push_back(Unit(SmallType, Rouge));
    Surface->Screen = thirty;
    Surface->Inside = thirty;
    Surface->Click = false;
    PressAndRelease(false, false, false, false);
    // Thirty are inside and 20 are kept, and the order of collection decides which: indexes 0 to
    // 19.
    EXPECT_EQ(Selected(), std::set<TunitBalise*>(thirty.begin(), thirty.begin() + 20)) << "the first 20 collected";

    // Double click on the last one: 19 others of its type and itself.
    Surface->Inside.clear();
    Surface->Click = true;
    Pick->Under(thirty[29]);
    PressAndRelease(false, false, false, true);
    EXPECT_EQ(Handler->Count(), 20);
    // Index 29 comes last on the screen and would fall outside the first 20, so the clicked unit
    // must have its place kept.
    EXPECT_TRUE(Selected().count(thirty[29]));

    // Shift+Ctrl on an unselected one with 15 selected: 4 others, itself, the 15.
    Select({thirty.begin(), thirty.begin() + 15});
    Pick->Under(thirty[25]);
    PressAndRelease(true, true, false, false);
    // 15 already selected, the clicked one and 4 more of its type make exactly 20. None of the 15
    // may be pushed out to make room.
    EXPECT_EQ(Handler->Count(), 20);
    EXPECT_TRUE(Selected().count(thirty[25]));

    // Selected together, then an Alt click on one of them brings the group back.
    Surface->Inside = {thirty[0], thirty[1], thirty[2]};
    Surface->Click = false;
    Pick->Under(nullptr);
    PressAndRelease(false, false, false, false);
    // Replaces the three by an unrelated unit, so the Alt click has to recall the group and cannot
    // simply find it still selected.
    Select({thirty[5]});
    Surface->Inside.clear();
    Surface->Click = true;
    Pick->Under(thirty[1]);
    PressAndRelease(false, false, true, false);
    // Unit 1 was also in the earlier selections of 20 and 15, so this shows that its latest group
    // comes back and not an older, larger one.
    EXPECT_EQ(Selected(), (std::set<TunitBalise*>{thirty[0], thirty[1], thirty[2]}));
}

TEST_F(UnitSelectionTest, HighlightShowsWhatTheReleaseSelects) {
    TunitBalise* s0 = Unit(SmallType, Rouge);
    TunitBalise* s1 = Unit(SmallType, Rouge);
    TunitBalise* b = Unit(BuildingType, Rouge);
    Surface->Screen = {s0, s1, b};
    // Hovering: the unit under the mouse.
    Pick->Under(b);
    State(false, false, false, false);
    // One dispatch with no button down is what brings the highlight up to date for the hovered
    // unit.
    TUserInputDependantObject_Handler::Global()->DispatchUserInput();
    EXPECT_TRUE(b->IsHighlighted());
    EXPECT_FALSE(s0->IsHighlighted());
    // Dragging over everything: the soldiers only, as the release will select.
    Pick->Under(nullptr);
    State(false, false, false, true);
    Rect->OnLeftClickEvent->Notify(nullptr, 0);
    // Filled after the press, as in a real drag: the rectangle is empty at first and takes in
    // units while the button is held.
    Surface->Inside = {s0, s1, b};
    Surface->Click = false;
    TUserInputDependantObject_Handler::Global()->DispatchUserInput();
    // The highlight is recorded before the release, because the dispatch that selects also
    // refreshes it.
    std::set<TunitBalise*> lit;
    for (TunitBalise* u : {s0, s1, b})
        if (u->IsHighlighted()) lit.insert(u);
    State(false, false, false, false);
    TUserInputDependantObject_Handler::Global()->DispatchUserInput();
    EXPECT_EQ(lit, Selected());
    // Pins the actual units; the comparison above would also hold if nothing had been lit and
    // nothing selected.
    EXPECT_EQ(lit, (std::set<TunitBalise*>{s0, s1}));
    EXPECT_FALSE(b->IsHighlighted());
}

TEST_F(UnitSelectionTest, GroupsZeroToNineOnlyAndEffectsHooks) {
    TunitBalise* s0 = Unit(SmallType, Rouge);
    TunitBalise* s1 = Unit(SmallType, Rouge);
    TunitBalise* m = Marker();
    Select({s0, s1});
    Handler->AssignSelectionToGroup(3);
    // Empties the selection but not group 3, which is what lets the next SelectGroup bring both
    // units back.
    Handler->DeselectAll();
    EXPECT_TRUE(Selected().empty());
    Handler->SelectGroup(3);
    EXPECT_EQ(Selected(), (std::set<TunitBalise*>{s0, s1}));
    // Just below the range 0 to 9, just above it, and far beyond. An unchecked number would index
    // outside the groups.
    for (int n : {-1, 10, 1000}) {
        gDebugLines.clear();
        Handler->AssignSelectionToGroup(n);
        Handler->SelectGroup(n);
        auto* list = XalNew<TFormationList>();
        list->AddLast(s0);
        Handler->SetGroup(n, list);
        FillSelectionGroupFromEffects(n, list);
        XalFree(list);
        // Four calls were made with this number, and each must report it once: assign, select, set
        // and the effects' fill.
        EXPECT_EQ(DebugCount("no group " + std::to_string(n)), 4) << n;
    }
    // The effects' hooks: a group filled from data, the selection replaced (markers too).
    auto* list = XalNew<TFormationList>();
    list->AddLast(s1);
    list->AddLast(m);
    FillSelectionGroupFromEffects(9, list);
    // Takes the marker too, although a rectangle of markers leaves nothing selected: the effects'
    // path does not apply the mouse's rules.
    SelectUnitsFromEffects(list);
    XalFree(list);
    EXPECT_EQ(Selected(), (std::set<TunitBalise*>{s1, m}));
    auto* group = XalNew<TFormationList>();
    Handler->CopyGroupTo(group, 9);
    // Compared as a vector, so the group must also keep the order in which the units were added,
    // and do so after the source list is freed.
    EXPECT_EQ(FormationUnits(group), (std::vector<TunitBalise*>{s1, m}));
    XalFree(group);
    // A killed unit leaves the selection and its node goes with it.
    const int32_t version = Handler->GetVersion();
    s1->Kill();
    // The kill is completed by the collector, so the selection is checked after it has run.
    Collect();
    EXPECT_EQ(Selected(), (std::set<TunitBalise*>{m}));
    EXPECT_EQ(Handler->GetSelectedNodes()->GetCount(), 1);
    // The version has to move even though nobody asked for a change of selection, or a reader
    // comparing versions would miss the loss of the unit.
    EXPECT_NE(Handler->GetVersion(), version);
}

TEST_F(UnitSelectionTest, ResetUnderASelectionDeselectsFirst) {
    TunitBalise* s0 = Unit(SmallType, Rouge);
    TunitBalise* s1 = Unit(SmallType, Rouge);
    Select({s0, s1});
    ASSERT_EQ(Handler->Count(), 2);
    TSelectionForUnitHandler* fresh = Handler->Reset();
    // Reset returns another handler in place of the one it was called on, so the fixture's pointer
    // must be updated before anything uses it.
    Handler = fresh;
    EXPECT_EQ(TSelectionForUnitHandler::Global(), fresh);
    // The replacement must be of the same derived class as the old one, not of the base.
    EXPECT_EQ(fresh->GetClassType(), TSelectionForUnitHandlerKardun::StaticClass());
    EXPECT_EQ(fresh->Count(), 0);
    // The state reads the other way round from its name: true means the unit is free to be
    // selected, false that it is selected.
    EXPECT_TRUE(s0->GetSelectionState()) << "not selected any more";
    // The units' nodes are whole: they select again and go with their units.
    Select({s1});
    EXPECT_EQ(Selected(), (std::set<TunitBalise*>{s1}));
    s0->Kill();
    s1->Kill();
    Collect();
    EXPECT_EQ(fresh->Count(), 0);
}

// The key commands reach the selection through the hooks the selection services fill: a group
// key replaces the selection (a unit selected before and not in the group leaves), Ctrl+digit
// stores it, Delete kills the first selected unit only when it is the player's (or with
// "-UltraControl"), and the hooks go with the services.
TEST_F(UnitSelectionTest, KeyCommandHooksFilledWithTheServices) {
    const TKeyCommandHooks saved = KeyCommandHooks();
    // Emptied first, so the hooks found below can only come from the fill that follows.
    KeyCommandHooks() = TKeyCommandHooks();
    FillSelectionKeyCommandHooks();
    TKeyCommandHooks& h = KeyCommandHooks();
    ASSERT_TRUE(h.HasSelectionHandler && h.SelectGroup && h.AssignSelectionToGroup && h.KillFirstSelected);
    EXPECT_TRUE(h.HasSelectionHandler());
    TunitBalise* s0 = Unit(SmallType, Rouge);
    TunitBalise* s1 = Unit(SmallType, Rouge);
    TunitBalise* s2 = Unit(SmallType, Rouge);
    TunitBalise* enemy = Unit(EnemyType, Bleu);
    Select({s0, s1});
    h.AssignSelectionToGroup(1);
    Select({s2});
    // Taken after s2 is selected, so the difference checked later comes from the group key and not
    // from the set-up.
    const int64_t before = h.SelectionVersion();
    h.SelectGroup(1);
    EXPECT_EQ(Selected(), (std::set<TunitBalise*>{s0, s1}));
    EXPECT_EQ(h.SelectedCount(), 2);
    EXPECT_NE(h.SelectionVersion(), before);
    h.SelectGroup(12);  // no such group: the selection stays
    EXPECT_EQ(h.SelectedCount(), 2);
    h.DeselectAll();
    EXPECT_EQ(h.SelectedCount(), 0);

    // The order of the rows matters: the enemy has to survive the first one to be killed in the
    // third, once ultra control is on.
    const struct {
        const char* Name;
        TunitBalise* First;
        bool Ultra;
        bool Dies;
    } kills[] = {{"enemy", enemy, false, false}, {"own", s2, false, true}, {"enemy, ultra control", enemy, true, true}};
    for (const auto& k : kills) {
        SCOPED_TRACE(k.Name);
        CFFlags()->FUltraControl = k.Ultra;
        Select({k.First});
        h.KillFirstSelected();
        // Either state counts as dead, since a killed unit may still be waiting for the collector
        // at this point.
        EXPECT_EQ(k.First->IsDying() || k.First->IsXalDead(), k.Dies);
    }
    Collect();
    ClearSelectionKeyCommandHooks();
    // h refers to the global hooks and is not a copy, so it sees them cleared.
    EXPECT_FALSE(h.HasSelectionHandler || h.SelectGroup || h.KillFirstSelected);
    // Puts back whatever hooks were there before, as they are shared by the whole test program.
    KeyCommandHooks() = saved;
}
