// A walker's way in its save record: its path, its step, its goal and its handler's flags, and
// the search it waits for, written as QDL text and given back to the
// rebuilt unit, the searches asked again in the path controller's queue order; a record without
// the way (an older save) leaves the rebuilt walker idle.

#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "tests/units/records/RecordsText.h"
#include "tests/units/UnitsFixture.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/records/MapRecords.h"
#include "units/records/MapRecords_Movement.h"
#include "units/records/SaveKardun.h"
#include "world/movement/PathSearchOrders.h"
#include "world/movement/WayPathFollower.h"
#include "world/movement/WayPathHandler.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerCase.h"
#include "world/path/PathControlerWayPath.h"

namespace {

// Gives a walker's way-path handler a known state, saves the unit, loads it back and compares the
// two. The state is put in directly through RestoreSavedState and RestoreSearch, not reached by
// walking, so the expected values are known beforehand. RecordsAsText makes the text, then Load
// kills the saved records and units, reads the text and restores the records it finds. The test of
// waiting searches also creates a path controller, which has to be there before searches are asked
// for and has to outlive the units.
class MovementRecordsTest : public UnitsFixture {
protected:
    // The movement descriptor is put on the type before a unit is created from it, since it is
    // what gives the units their handler. The tests check for that handler before they use it.
    void SetUp() override {
        UnitsFixture::SetUp();
        CreateMapObjectSavers();
        Soldier = XalNew<TTypeWarrior>();
        Soldier->WarriorKreator = TWarriorKreator::FindKreatorByName("WKMarine");
        Soldier->SoldatCarac = Carac(true, true);
        Soldier->UBSauvegardor = Db->FindObject("UBSauvegardor/UBSauvegardorUnitBalise");
        // A walking type: its units have a way-path handler.
        auto* walk = TMouvementDescriptor::Create();
        walk->SetMouvementParSeconde(450);
        Soldier->MouvementDescriptor = walk;
        XalRegisterInQDLDatabase(Soldier, "TypeWarrior/Fantassin");
        Owned.push_back(walk);
        Owned.push_back(Soldier);
        XalRegisterInQDLDatabase(Bleu, "Camp/Bleu");
        XalRegisterInQDLDatabase(Rouge, "Camp/Rouge");
    }
    // The units die before the path controller because their handlers may hold searches with
    // tickets in its queue. In tests that make no controller, Paths is still null at this point.
    void TearDown() override {
        TNWSaveKardunObject::KillAll();
        KillAllUnits();
        XalFreeAndNil(Paths);
        FreeSaveKardun();
        FreeMapObjectSavers();
        Db->ForgetObject(Bleu);
        Db->ForgetObject(Rouge);
        UnitsFixture::TearDown();
    }
    // Units differ by x alone, with y fixed at 3500, and x is how At finds them again after a
    // load.
    TUnitBaliseWarrior* Warrior(float x, TCamp* camp) {
        return dynamic_cast<TUnitBaliseWarrior*>(Soldier->CreateUnit({x, 3500, 0}, Floor(), nullptr, camp));
    }
    static TWayPathHandler* HandlerOf(TUnitBaliseWarrior* w) { return w ? w->GetWayPathHandlerObject() : nullptr; }
    // Points are added in the order given, all on the fixture's floor. The path is not put in
    // Owned: the tests hand it to RestoreSavedState.
    TPathControlerWayPath* Path(std::initializer_list<TD3DVector> points) {
        auto* path = XalNew<TPathControlerWayPathKardun>();
        for (const TD3DVector& p : points) path->AddPointLast(p, Floor());
        return path;
    }
    std::string RecordsAsText() {
        return PreparedRecordsAsText(Db);
    }
    // The saved units go first (their searches with them), then the text is read and rebuilt as
    // a load does it.
    std::vector<TUnitBaliseWarrior*> Load(const std::string& text) {
        TNWSaveKardunObject::KillAll();
        KillAllUnits();
        XalFree(TQDLDatabase_Load::Global()->LoadText(text));
        TNewList* list = Db->ListNamespace("NWSaveKardunObject", true);
        std::vector<TSuperXalObject*> records;
        // The records are copied out so that the list can be freed before the restore; they
        // themselves stay in Db.
        for (int i = 0; i < list->GetCount(); ++i) records.push_back(static_cast<TSuperXalObject*>(list->GetItem(i)));
        XalFree(list);
        GetSaveKardun()->RestoreList(records);
        std::vector<TUnitBaliseWarrior*> built;
        for (TSuperXalObject* o : records)
            if (auto* r = dynamic_cast<TSaveKardunObject*>(o))
                if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(r->GetLiveObject())) built.push_back(w);
        return built;
    }
    // Exact comparison of floats works here because the tests place units at whole numbers such as
    // 3000, which a float holds exactly. The pointers need no null check, as Load leaves out
    // records without a warrior.
    static TUnitBaliseWarrior* At(const std::vector<TUnitBaliseWarrior*>& units, float x) {
        for (TUnitBaliseWarrior* u : units) {
            TD3DVector p{};
            u->GetPosition(p);
            if (p.x == x) return u;
        }
        return nullptr;
    }

    TTypeWarrior* Soldier = nullptr;
    TPathControler* Paths = nullptr;
};

TEST_F(MovementRecordsTest, AWalkerTakesBackItsPathStepAndGoal) {
    TUnitBaliseWarrior* walker = Warrior(3000, Bleu);
    ASSERT_TRUE(HandlerOf(walker));
    TWayPathHandler::TSavedState state;
    // Fractions of a half and a quarter have an exact binary form, so a coordinate that lost its
    // fraction in the text would be caught, while plain equality can still be used.
    state.Requested = state.Goal = TD3DVector{3400.5f, 3900.25f, 0};
    state.HoldsFloor = true;
    state.HeldFloor = Floor();
    state.PathStart = 98.5;
    state.StopTime = 97.25;
    state.RefusalTime = 91;
    state.Blocked = true;
    state.BlockCount = 2;
    state.RepathRequested = true;
    state.Stepping = true;
    TWayPathFollower::TSavedState step;
    step.LastStep = 99.95;
    step.Waiting = true;
    // Neither 100.0015 nor 99.95 has an exact binary form. Since they are compared with plain
    // equality after the load, the text must carry enough digits to give back the very same
    // number.
    step.WaitEnd = 100.0015;
    step.LastPlacement = 99.9;
    step.ArrivalTime = 12.5;
    step.State = TWayPathFollower::kEnAttente;
    step.Reason = 7;
    step.GroundMemory = 812.5f;
    step.GroundMemoryTime = 99.5;
    TPathControlerWayPath* path = Path({{3000, 3500, 0}, {3400.5f, 3500, 0}, {3400.5f, 3900.25f, 0}});
    HandlerOf(walker)->RestoreSavedState(state, nullptr, path, step);

    const std::string text = RecordsAsText();
    const std::vector<TUnitBaliseWarrior*> built = Load(text);
    TUnitBaliseWarrior* walker2 = At(built, 3000);
    ASSERT_TRUE(walker2) << text;
    TWayPathHandler* handler = HandlerOf(walker2);
    const TWayPathHandler::TSavedState back = handler->GetSavedState();
    EXPECT_EQ(back.Goal.x, 3400.5f);
    EXPECT_EQ(back.Goal.y, 3900.25f);
    EXPECT_EQ(back.Requested.y, 3900.25f);
    EXPECT_TRUE(back.HoldsFloor);
    EXPECT_EQ(back.HeldFloor, Floor());
    EXPECT_EQ(back.PathStart, 98.5);
    EXPECT_EQ(back.StopTime, 97.25);
    EXPECT_EQ(back.RefusalTime, 91);
    EXPECT_TRUE(back.Blocked);
    EXPECT_EQ(back.BlockCount, 2);
    EXPECT_TRUE(back.RepathRequested);
    EXPECT_TRUE(back.Stepping);
    // The timer is not one of the saved values set above. It has to be made anew on the load
    // because the step was saved as waiting; without it nothing would be there for the wait to end
    // on.
    EXPECT_NE(handler->GetWaitTimer(), nullptr);
    const TWayPathFollower::TSavedState stepBack = handler->GetFollower()->GetSavedState();
    EXPECT_EQ(stepBack.LastStep, 99.95);
    EXPECT_TRUE(stepBack.Waiting);
    EXPECT_EQ(stepBack.WaitEnd, 100.0015);
    EXPECT_EQ(stepBack.LastPlacement, 99.9);
    EXPECT_EQ(stepBack.ArrivalTime, 12.5);
    EXPECT_EQ(stepBack.State, TWayPathFollower::kEnAttente);
    EXPECT_EQ(stepBack.Reason, 7);
    EXPECT_EQ(stepBack.GroundMemory, 812.5f);
    EXPECT_EQ(stepBack.GroundMemoryTime, 99.5);
    TPathControlerWayPath* again = handler->GetFollower()->GetPath();
    ASSERT_NE(again, nullptr) << text;
    ASSERT_EQ(again->Count(), 3);
    // The coordinates checked are those that change at each point: x goes from 3000 to 3400.5 at
    // the second, y from 3500 to 3900.25 at the third. Points lost or swapped would show.
    EXPECT_EQ(again->Get(1)->GetCentreX(), 3400.5f);
    EXPECT_EQ(again->Get(2)->GetCentreY(), 3900.25f);
    EXPECT_EQ(again->Get(2)->GetPlancher(), Floor());
}

// Two searches wait for their tickets, the second unit's ahead: they are asked again in that
// order, their ends as they were fixed, and the handlers know they search.
TEST_F(MovementRecordsTest, SearchesWaitingForTheirTicketsAreAskedAgainInTheQueuesOrder) {
    // Created before the searches are asked for, as they take their tickets from it. It stays
    // alive through Load, so the same queue serves the saved units and the rebuilt ones.
    Paths = XalNew<TPathControlerKardun>(nullptr);
    TUnitBaliseWarrior* first = Warrior(3000, Bleu);
    TUnitBaliseWarrior* second = Warrior(4000, Bleu);
    ASSERT_TRUE(HandlerOf(first) && HandlerOf(second));
    TWayPathHandler::TSavedState searching;
    searching.Searching = true;
    // The second unit asks first, against the order of creation. A load that simply asked again in
    // the order the units were made would give the first unit place 0 and fail.
    for (TUnitBaliseWarrior* w : {second, first}) {
        TD3DVector here{};
        w->GetPosition(here);
        HandlerOf(w)->RestoreSavedState(searching, nullptr, nullptr, TWayPathFollower::TSavedState{});
        // The goal depends on the unit: 3000 gives 4234.5 and 4000 gives 5234.5. A search handed
        // to the wrong walker would therefore have the wrong goal.
        HandlerOf(w)->RestoreSearch(nullptr, here, Floor(), {here.x + 1234.5f, 6000, 0}, Floor());
    }
    ASSERT_EQ(Paths->WaitingCount(), 2);

    const std::string text = RecordsAsText();
    const std::vector<TUnitBaliseWarrior*> built = Load(text);
    TUnitBaliseWarrior* first2 = At(built, 3000);
    TUnitBaliseWarrior* second2 = At(built, 4000);
    ASSERT_TRUE(first2 && second2) << text;
    // Two and not four: the searches of the saved units left the queue when Load killed them.
    ASSERT_EQ(Paths->WaitingCount(), 2) << text;
    for (auto [w, place] : {std::pair{second2, 0}, std::pair{first2, 1}}) {
        TOrderSearchPath* search = HandlerOf(w)->GetWaitingSearch();
        ASSERT_NE(search, nullptr) << text;
        EXPECT_TRUE(HandlerOf(w)->IsSearching());
        EXPECT_EQ(Paths->WaitingIndexOf(search->GetTicket()), place);
        TD3DVector here{};
        w->GetPosition(here);
        EXPECT_EQ(search->GoalPoint.x, here.x + 1234.5f);
        EXPECT_EQ(search->GoalFloor, Floor());
    }
}

// A record written before walkers kept their way: the rebuilt walker stands idle, as it did.
TEST_F(MovementRecordsTest, ARecordWithoutTheWayLeavesTheRebuiltWalkerIdle) {
    // The walker is given a path and a step in progress, so that there is a way in the record to
    // cut out and an idle result cannot come from an idle start.
    TUnitBaliseWarrior* walker = Warrior(3000, Bleu);
    ASSERT_TRUE(HandlerOf(walker));
    TWayPathHandler::TSavedState state;
    state.Goal = TD3DVector{3400, 3900, 0};
    state.Stepping = true;
    TWayPathFollower::TSavedState step;
    step.State = TWayPathFollower::kEnMouvement;
    HandlerOf(walker)->RestoreSavedState(state, nullptr, Path({{3000, 3500, 0}, {3400, 3900, 0}}), step);
    std::string text = RecordsAsText();
    // The way's object, up to the "end" under its "object".
    const size_t key = text.find("  Walk = object");
    ASSERT_NE(key, std::string::npos) << text;
    // The column at which "object" starts, counted from the last newline before the key. For a
    // line that begins "  Walk = object" this is 9, so the matching "end" has nine spaces before
    // it.
    const size_t column = text.find("object", key) - text.rfind('\n', key) - 1;
    // The newline in front pins the match to that exact column, so an "end" of a nested object,
    // indented further, is not taken for the closing one.
    const size_t end = text.find('\n' + std::string(column, ' ') + "end", key);
    ASSERT_NE(end, std::string::npos) << text;
    // The match begins with a newline, so the search for the end of the line starts one character
    // later; from end itself it would stop at once and leave the "end" line in the text.
    text.erase(key, text.find('\n', end + 1) + 1 - key);
    ASSERT_EQ(text.find("Walk"), std::string::npos) << text;

    const std::vector<TUnitBaliseWarrior*> built = Load(text);
    ASSERT_EQ(built.size(), 1u) << text;
    TWayPathHandler* handler = HandlerOf(built[0]);
    EXPECT_EQ(handler->GetFollower()->GetPath(), nullptr);
    EXPECT_EQ(handler->GetFollower()->GetState(), TWayPathFollower::kArrive);
    EXPECT_EQ(handler->GetWaitTimer(), nullptr);
    // The goal is the one an idle handler holds, not the 3400 that was cut out with the way.
    EXPECT_EQ(handler->GetSavedState().Goal.x, -10000);
}

}  // namespace
