/*
 * Stress tests for a running map, each a task switched by a boolean key of one manager. A setter
 * gathers the unit types, makes the task on the layer and stores its pointer, and that pointer is
 * the key's value. On each run a task adds at most one unit to each of its lists, then schedules
 * itself again. A task that ends by itself clears the manager's pointer through Forget; one ended
 * by the manager is cut off from it first. A report task lives beside the tests and logs their
 * counts.
 */
#include "editor/tasktest/TaskTestManager.h"

#include <algorithm>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "effects/EffectsContext.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/XalUtils.h"
#include "platform/Random.h"
#include "qdl/db/QDLDatabase.h"
#include "render/world/graphics/GraphicCarac.h"
#include "render/world/graphics/UnitKindCaracs.h"
#include "units/combat/SoldatCarac.h"
#include "units/factories/WarriorKreator.h"
#include "world/WorldContext.h"
#include "world/cohort/Cohort.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TTaskTestBase)
XAL_IMPLEMENT_CLASS(TTaskTestPlancher)
XAL_IMPLEMENT_CLASS(TTaskTestCombat)
XAL_IMPLEMENT_CLASS(TTaskTestAltar)
XAL_IMPLEMENT_CLASS(TTaskTestRandomKill)
XAL_IMPLEMENT_CLASS(TTaskTestReport)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTaskTestManager)

void TTaskTestManager::BindProperties(TPropertyBinder<TTaskTestManager>& b) {
    // Writing a key goes through its setter and so starts or kills the task; reading it tests the
    // task pointer, so a refused start reads back false.
    b.prop("TestPlancher", &TTaskTestManager::GetTestPlancher, &TTaskTestManager::SetTestPlancher);
    b.prop("TestCombat", &TTaskTestManager::GetTestCombat, &TTaskTestManager::SetTestCombat);
    b.prop("TestAltar", &TTaskTestManager::GetTestAltar, &TTaskTestManager::SetTestAltar);
    b.prop("TestRandomKill", &TTaskTestManager::GetTestRandomKill, &TTaskTestManager::SetTestRandomKill);
}

namespace {
// Database key of the single type the floors test builds as buildings; looked up once, when that
// test starts.
constexpr const char* kBuildingType = "TypeWarrior/BT_LocalTechnique";
// Half-width of the build area, counted in grid cases; the base constructor turns it into world
// units.
constexpr float kSpreadInCases = 10;

// Filters the loaded unit types with the given predicate, keeping list order. Entries that are
// null or of another class fail the cast and are passed over, and a missing list gives an empty
// result, which the setters treat as a reason not to start.
std::vector<TTypeWarrior*> GatherTypes(bool (*matches)(const TTypeWarrior&)) {
    std::vector<TTypeWarrior*> types;
    const TNewList* list = EffectsContext().UnitTypes.TypeWarriorList;
    if (!list) return types;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* type = dynamic_cast<TTypeWarrior*>(list->GetItem(i));
        if (type && matches(*type)) types.push_back(type);
    }
    return types;
}

// Both the factory and the carac are checked by cast, so a type missing either one is simply no
// match. A marine type whose Blessable is false is refused too.
bool IsFighterType(const TTypeWarrior& type) {
    const auto* carac = dynamic_cast<const TSoldatCarac*>(type.SoldatCarac);
    return dynamic_cast<const TWarriorKreatorMarine*>(type.WarriorKreator) && carac && carac->Blessable;
}

bool IsAltarType(const TTypeWarrior& type) {
    const auto* graphics = dynamic_cast<const TGraphicDescriptor*>(type.GraphicDescriptor);
    return graphics && dynamic_cast<const TGraphicCarac3DAltar*>(graphics->GraphicCarac);
}

// Accepts null, so the result of a random draw or of a build can be passed straight in.
bool IsStanding(const TunitBalise* u) { return u && !u->IsDying() && !u->IsXalDead(); }

// Releases every unit of a test list at once: the list may drop members while they die.
std::vector<TunitBalise*> UnitsOf(TFormationList* list) {
    // A copy of the pointers, so that KillList walks a vector that stays the same length while the
    // kills change the list itself.
    std::vector<TunitBalise*> units;
    if (!list) return units;
    for (int i = 0; i < list->Count(); ++i)
        if (TunitBalise* u = list->GetUnitAt(i)) units.push_back(u);
    return units;
}

// A test that is not running has no list and counts as 0 in the report.
std::string CountText(const TFormationList* list) { return std::to_string(list ? list->Count() : 0); }
}  // namespace

std::vector<TTypeWarrior*> GatherFighterTypes() { return GatherTypes(&IsFighterType); }
std::vector<TTypeWarrior*> GatherAltarTypes() { return GatherTypes(&IsAltarType); }

// ---- the base ----

TTaskTestBase::TTaskTestBase(IITaskLayer* layer, TTaskTestManager* manager) : TTask(layer, manager), FManager(manager) {
    // Without a world the default case size is used and the centre stays at the origin. With cases
    // of 4 units the spread is 10 * 4 = 40.
    const TGameWorld* world = WorldContext().GameWorld;
    const float caseSize = world ? world->GetSizeCase() : TGameWorld::kSizeCase;
    if (world) FCentre = {world->GetWorldSizeX() / 2, world->GetWorldSizeY() / 2, 0};
    FSpread = kSpreadInCases * caseSize;
}

// The lists go first, with their units, while the task is still linked to the manager. Clearing
// FManager afterwards keeps a later ReleaseResources from reporting the same task twice, and
// KillList does nothing on lists already nulled.
void TTaskTestBase::OnKill() {
    DropLists(true);
    if (FManager) FManager->Forget(this);
    FManager = nullptr;
    inherited::OnKill();
}

// Same steps as OnKill, but the units are left alone: only the lists are ended.
void TTaskTestBase::ReleaseResources() {
    DropLists(false);
    if (FManager) FManager->Forget(this);
    FManager = nullptr;
    inherited::ReleaseResources();
}

TD3DVector TTaskTestBase::RandomPoint(TPlancher* floor) const {
    // The draw is a whole number from 0 to range - 1, shifted down by the spread: a spread of 40
    // gives range 80 and offsets from -40 to 39. The floor of 1 keeps the range valid when the
    // spread is under half a unit.
    const int32_t range = std::max<int32_t>(1, int32_t(2 * FSpread));
    TD3DVector p = FCentre;
    p.x += float(XalRandom(range)) - FSpread;
    p.y += float(XalRandom(range)) - FSpread;
    // Without a floor the point is returned unclamped.
    return floor ? floor->ClampInside(p) : p;
}

TPlancher* TTaskTestBase::RandomFloor() {
    TWorldContext& w = WorldContext();
    TPlancher* world = w.WorldFloor;
    const TXalList* floors = w.PlancherList;
    const int count = floors ? floors->GetCount() : 0;
    // The coin is tossed before the count is tested, so one draw is used up even when there are no
    // floors. With 4 floors listed, the world's floor comes from the coin half the time and each
    // listed floor is drawn one time in 8.
    if (XalRandom(2) == 0 || count == 0) return world;
    int index = XalRandom(count);
    for (const TXalListNode* n = floors->Head(); n; n = n->GetNext(), --index)
        if (index == 0) {
            auto* floor = dynamic_cast<TPlancher*>(n->GetData());
            // A drawn floor that is dying, dead or not a TPlancher is replaced by the world's
            // floor rather than drawn again. The result can still be null when there is no world
            // floor, so callers or Build must check it.
            return floor && !floor->IsDying() && !floor->IsXalDead() ? floor : world;
        }
    return world;
}

TTypeWarrior* TTaskTestBase::DrawType(const std::vector<TTypeWarrior*>& types) {
    // Guards the draw, which needs a range of at least 1.
    if (types.empty()) return nullptr;
    return types[size_t(XalRandom(int32_t(types.size())))];
}

TunitBalise* TTaskTestBase::Build(TTypeWarrior* type, TCamp* camp, TPlancher* floor, const TD3DVector& point) {
    if (!type || !floor) return nullptr;
    // One unit that fails to build must not stop the test: the error is logged and the caller gets
    // null, so it tries again on a later run. EQuitGame is caught ahead of the general handler so
    // that it travels on instead of being logged as a failed build.
    try {
        TunitBalise* u = type->CreateUnit(point, floor, nullptr, camp);
        // A unit already dying when it comes back from CreateUnit counts as not built, so it never
        // enters a test list.
        return IsStanding(u) ? u : nullptr;
    } catch (const EQuitGame&) {
        throw;
    } catch (const std::exception& e) {
        SendDebugMessage("Test tasks : the unit of type [" + GetQDLName(type) + "] was not built: " + e.what());
        return nullptr;
    }
}

void TTaskTestBase::KillList(TFormationList*& list, bool units) {
    if (!list) return;
    // The check is made just before each kill, because an earlier death in this loop may already
    // have brought down a later unit.
    if (units)
        for (TunitBalise* u : UnitsOf(list))
            if (IsStanding(u)) u->Kill();
    // The caller's field is nulled before the list is killed, so nothing reached from Kill can
    // find the dying list through it, and a second call returns at once.
    TFormationList* gone = list;
    list = nullptr;
    gone->Kill();
}

TunitBalise* TTaskTestBase::BuildDrawn(const std::vector<TTypeWarrior*>& types, TCamp* camp, TPlancher* floor) const {
    // Two draws from the match's stream: never both in one call's arguments, whose order the
    // compiler chooses.
    TTypeWarrior* type = DrawType(types);
    const TD3DVector point = RandomPoint(floor);
    return Build(type, camp, floor, point);
}

// ---- the floors test ----

TTaskTestPlancher::TTaskTestPlancher(IITaskLayer* layer, TTaskTestManager* manager, std::vector<TTypeWarrior*> fighters,
                                     TTypeWarrior* building)
    : TTaskTestBase(layer, manager), FTypes(std::move(fighters)), FBuildingType(building) {}

// The lists are made here and not in the constructor, so a default-constructed task holds null
// lists until this step. Execute tests for that.
void TTaskTestPlancher::AfterConstruction() {
    FFighters = XalNew<TFormationList>();
    FBuildings = XalNew<TFormationList>();
    inherited::AfterConstruction();
}

void TTaskTestPlancher::DropLists(bool units) {
    KillList(FFighters, units);
    KillList(FBuildings, units);
}

void TTaskTestPlancher::Execute() {
    // Once the lists are dropped the run ends before ScheduleNext, so the task does not queue
    // itself again.
    if (!FFighters || !FBuildings) return;
    TWorldContext& w = WorldContext();
    // At most one fighter and one building are added per run, so the map fills gradually, and
    // losses are made up the same way. A failed build leaves the count as it was.
    if (FFighters->Count() < kTaskTestMaxFighters) {
        TPlancher* floor = RandomFloor();
        if (TunitBalise* u = BuildDrawn(FTypes, TTaskTestManager::PlayerCamp(), floor)) FFighters->Add(u);
    }
    // FBuildingType is null when the database lacks that type; the test then goes on with fighters
    // only.
    if (FBuildings->Count() < kTaskTestMaxBuildings && FBuildingType) {
        TPlancher* floor = w.WorldFloor;
        const TD3DVector point = RandomPoint(floor);
        if (TunitBalise* u = Build(FBuildingType, TTaskTestManager::NeutralCamp(), floor, point)) FBuildings->Add(u);
    }
    // The count is tested first, so no number is drawn until there are 21 fighters. From then on
    // about one run in 30 ends a fighter, which makes room for new ones below the limit.
    if (FFighters->Count() > 20 && XalRandom(30) == 0) {
        if (TunitBalise* u = FFighters->GetRandomUnit(); IsStanding(u)) {
            u->Die();
            if (FManager) FManager->CountKill();
        }
    }
    // Same scheme for buildings: from 4 standing, about one run in 20.
    if (FBuildings->Count() > 3 && XalRandom(20) == 0) {
        if (TunitBalise* u = FBuildings->GetRandomUnit(); IsStanding(u)) {
            u->Kill();
            if (FManager) FManager->CountKill();
        }
    }
    // With 60 fighters or more a draw would be out of range: then every draw gives an order.
    const auto orderDrawn = [this] {
        // Orders grow more frequent as the floor fills: 10 fighters give one chance in 50, 50
        // fighters one in 10. An empty list gives no order and uses no draw.
        const int n = FFighters->Count();
        return n > 0 && XalRandom(std::max(1, 60 - n)) == 0;
    };
    // Two separate draws, so one run can give a single order, a group order, both or neither.
    if (orderDrawn()) GiveMoveOrders(1);
    if (orderDrawn()) GiveMoveOrders(3);
    ScheduleNext();
}

// Sends one fighter, or a group of up to `count`, to a random point of a random floor with a
// move-and-attack order. A count of 1 takes the unit order; larger counts go through a temporary
// formation.
void TTaskTestPlancher::GiveMoveOrders(int count) {
    THelperCohorte* helper = THelperCohorte::Global();
    if (!helper) return;
    TPlancher* floor = RandomFloor();
    if (!floor) return;
    const TD3DVector target = RandomPoint(floor);
    if (count == 1) {
        TunitBalise* u = FFighters->GetRandomUnit();
        if (!IsStanding(u)) return;
        helper->GiveOrderToUnit(u, TOrderInterfaceParam::CreateMoveAndAttackForUnit(u, false, false, false, floor, target),
                                false);
        return;
    }
    // The group is a scratch list owned by this method, which ends it below once the order has
    // been given.
    auto* group = XalNew<TFormationList>();
    // Distinct fighters: drawing stops when the list holds fewer than asked.
    for (int tries = 0; group->Count() < std::min(count, FFighters->Count()) && tries < 4 * count; ++tries)
        if (TunitBalise* u = FFighters->GetRandomUnit(); IsStanding(u)) group->AddUnique(u);
    if (group->Count() > 0)
        helper->GiveOrderToFormation(group, TOrderInterfaceParam::CreateMoveAndAttack(group, false, false, false, floor, target),
                                     false);
    group->Kill();
}

// ---- the two armies ----

TTaskTestCombat::TTaskTestCombat(IITaskLayer* layer, TTaskTestManager* manager, std::vector<TTypeWarrior*> fighters)
    : TTaskTestBase(layer, manager), FTypes(std::move(fighters)) {}

// As in the floors test, the two lists exist only from here on.
void TTaskTestCombat::AfterConstruction() {
    FSideA = XalNew<TFormationList>();
    FSideB = XalNew<TFormationList>();
    inherited::AfterConstruction();
}

void TTaskTestCombat::DropLists(bool units) {
    KillList(FSideA, units);
    KillList(FSideB, units);
}

void TTaskTestCombat::Execute() {
    if (!FSideA || !FSideB) return;
    TPlancher* floor = WorldContext().WorldFloor;
    // Each side gains at most one unit per run, both on the world's floor and around the same
    // centre, so the armies meet. A side at its limit waits for losses.
    if (FSideA->Count() < kTaskTestMaxPerSide)
        if (TunitBalise* u = BuildDrawn(FTypes, TTaskTestManager::PlayerCamp(), floor)) FSideA->Add(u);
    if (FSideB->Count() < kTaskTestMaxPerSide)
        if (TunitBalise* u = BuildDrawn(FTypes, TTaskTestManager::OpponentCamp(), floor)) FSideB->Add(u);
    // The next run comes 5 to 14 turns later.
    ScheduleIn(5 + XalRandom(10));
}

// ---- the altars ----

TTaskTestAltar::TTaskTestAltar(IITaskLayer* layer, TTaskTestManager* manager, std::vector<TTypeWarrior*> altars)
    : TTaskTestBase(layer, manager), FTypes(std::move(altars)) {}

void TTaskTestAltar::AfterConstruction() {
    FAltars = XalNew<TFormationList>();
    inherited::AfterConstruction();
}

void TTaskTestAltar::DropLists(bool units) { KillList(FAltars, units); }

// Keeps up to kTaskTestMaxAltars altars standing for the neutral camp, adding one per run; a lost
// altar is replaced on a later run once the list has dropped it.
void TTaskTestAltar::Execute() {
    if (!FAltars) return;
    TPlancher* floor = WorldContext().WorldFloor;
    if (FAltars->Count() < kTaskTestMaxAltars)
        if (TunitBalise* u = BuildDrawn(FTypes, TTaskTestManager::NeutralCamp(), floor)) FAltars->Add(u);
    // The next run comes 10 to 29 turns later.
    ScheduleIn(10 + XalRandom(20));
}

// ---- the random kill ----

TunitBalise* TTaskTestRandomKill::DrawVictim() {
    const TUnitXalList* list = WorldContext().UnitList;
    const int count = list ? list->GetCount() : 0;
    if (count == 0) return nullptr;
    // The index counts down along the list: with 5 units and a draw of 2, the third node is
    // examined.
    int index = XalRandom(count);
    for (const TXalListNode* n = list->Head(); n; n = n->GetNext(), --index) {
        if (index > 0) continue;
        auto* u = dynamic_cast<TunitBalise*>(n->GetData());
        // An unsuitable unit ends the search instead of passing the draw to its neighbour, which
        // would make units next to protected ones more likely to be picked. Some runs therefore
        // kill nothing.
        if (!IsStanding(u) || u->GetKeep() || u->GetIsReseau()) return nullptr;
        return u;
    }
    return nullptr;
}

void TTaskTestRandomKill::Execute() {
    if (TunitBalise* u = DrawVictim()) {
        u->Kill();
        if (FManager) FManager->CountKill();
    }
    // Scheduled whether or not a victim was found, so a fruitless draw does not end the test.
    ScheduleNext();
}

// ---- the report ----

void TTaskTestReport::Execute() {
    if (FManager) SendDebugMessage(FManager->ReportLine());
    ScheduleIn(kTaskTestReportTurns);
}

// ---- the manager ----

void TTaskTestManager::ReleaseResources() {
    // KillTask cuts each task's link to this manager before killing it, so no task calls back into
    // a manager that is being released. Null fields are passed over.
    KillTask(FPlancher);
    KillTask(FCombat);
    KillTask(FAltar);
    KillTask(FRandomKill);
    KillTask(FReport);
    inherited::ReleaseResources();
}

// Looked up by name on each call; an object of another class filed under that name counts as no
// manager.
TTaskTestManager* TTaskTestManager::Find() {
    TQDLDatabase* db = TQDLDatabase::Global();
    return db ? dynamic_cast<TTaskTestManager*>(db->FindObject(kDatabaseName)) : nullptr;
}

TTaskTestManager* TTaskTestManager::CreateWhenNone() {
    if (TTaskTestManager* m = Find()) return m;
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return nullptr;
    // The new manager is reachable through Find only after AddObject; with no database none is
    // made, since it could not be found again.
    auto* m = XalNew<TTaskTestManager>();
    db->AddObject(kDatabaseName, m);
    return m;
}

void TTaskTestManager::ReleaseFiled() {
    TTaskTestManager* m = Find();
    if (!m) return;
    // The database gives up its entry before the object is freed, so it is not left with a pointer
    // to freed memory.
    if (TQDLDatabase* db = TQDLDatabase::Global(); db && db->IsRegistered(m)) db->ForgetObject(m);
    XalFree(m);
}

template <class T> void TTaskTestManager::KillTask(T*& task) {
    if (!task) return;
    // The field is cleared first, so the key already reads false while the task dies. Without
    // ForgetManager the task's OnKill would call Forget on this manager; with it, the call is
    // skipped. The task's own OnKill then kills its units and lists.
    T* gone = task;
    task = nullptr;
    gone->ForgetManager();
    gone->Kill();
}

// Called by a task that ends without KillTask, for instance with its layer. Only the field that
// holds this very task is cleared, so its key turns false and can be set true again.
void TTaskTestManager::Forget(TTaskTestBase* task) {
    if (task == FPlancher) FPlancher = nullptr;
    if (task == FCombat) FCombat = nullptr;
    if (task == FAltar) FAltar = nullptr;
    if (task == FRandomKill) FRandomKill = nullptr;
    if (task == FReport) FReport = nullptr;
}

void TTaskTestManager::UpdateReport() {
    // The report is not counted among the tests; otherwise it would keep itself alive.
    const bool any = FPlancher || FCombat || FAltar || FRandomKill;
    if (any && !FReport) {
        // With no layer the report is left out and tried again at the next key change; the tests
        // run without it.
        if (TCalqueTask* layer = CalqueDivers()) {
            FReport = XalNew<TTaskTestReport>(layer, this);
            // The first report comes a hundred turns after the start.
            FReport->ScheduleIn(kTaskTestReportTurns);
        }
    } else if (!any) {
        KillTask(FReport);
    }
}

namespace {
// The layer the tests run on; nil, with a message, when there is none.
TCalqueTask* TestLayer(const char* key) {
    TCalqueTask* layer = CalqueDivers();
    if (!layer) SendDebugMessage(std::string("Test tasks : ") + key + " stays false: no task layer ZODOZ Divers");
    return layer;
}
}  // namespace

void TTaskTestManager::SetTestPlancher(bool on) {
    // Setting a key to the value it already has does nothing, so writing true twice neither
    // restarts the task nor makes a second one.
    if (on == GetTestPlancher()) return;
    if (!on) {
        KillTask(FPlancher);
    } else if (TCalqueTask* layer = TestLayer("TestPlancher")) {
        std::vector<TTypeWarrior*> types = GatherFighterTypes();
        // Leaving here skips UpdateReport, which has nothing to do since no task was added.
        if (types.empty()) {
            SendDebugMessage("Test tasks : TestPlancher stays false: no unit type built by WarriorKreatorMarine "
                             "and Blessable");
            return;
        }
        TQDLDatabase* db = TQDLDatabase::Global();
        // A missing building type is only logged: unlike missing fighter types, it does not
        // prevent the start.
        auto* building = db ? dynamic_cast<TTypeWarrior*>(db->FindObject(kBuildingType)) : nullptr;
        if (!building) SendDebugMessage(std::string("Test tasks : no unit type ") + kBuildingType + ", no buildings");
        FPlancher = XalNew<TTaskTestPlancher>(layer, this, std::move(types), building);
    }
    // Runs after the pointer has changed, because the report is started or killed according to the
    // pointers.
    UpdateReport();
}

// Same course as the floors test, with the same fighter types; both sides draw from this one list.
void TTaskTestManager::SetTestCombat(bool on) {
    if (on == GetTestCombat()) return;
    if (!on) {
        KillTask(FCombat);
    } else if (TCalqueTask* layer = TestLayer("TestCombat")) {
        std::vector<TTypeWarrior*> types = GatherFighterTypes();
        if (types.empty()) {
            SendDebugMessage("Test tasks : TestCombat stays false: no unit type built by WarriorKreatorMarine "
                             "and Blessable");
            return;
        }
        FCombat = XalNew<TTaskTestCombat>(layer, this, std::move(types));
    }
    UpdateReport();
}

// Needs at least one altar type; otherwise the key stays false, as with the fighters.
void TTaskTestManager::SetTestAltar(bool on) {
    if (on == GetTestAltar()) return;
    if (!on) {
        KillTask(FAltar);
    } else if (TCalqueTask* layer = TestLayer("TestAltar")) {
        std::vector<TTypeWarrior*> types = GatherAltarTypes();
        if (types.empty()) {
            SendDebugMessage("Test tasks : TestAltar stays false: no unit type with a TGraphicCarac3DAltar");
            return;
        }
        FAltar = XalNew<TTaskTestAltar>(layer, this, std::move(types));
    }
    UpdateReport();
}

// Gathers no types, since it builds nothing: the task layer is all it needs.
void TTaskTestManager::SetTestRandomKill(bool on) {
    if (on == GetTestRandomKill()) return;
    if (!on) {
        KillTask(FRandomKill);
    } else if (TCalqueTask* layer = TestLayer("TestRandomKill")) {
        FRandomKill = XalNew<TTaskTestRandomKill>(layer, this);
    }
    UpdateReport();
}

int TTaskTestManager::ApplyTaskList(const std::string& list) {
    size_t start = 0;
    // The bound includes the end of the text, so "Combat+" yields "Combat" and then an empty name,
    // which is passed over in silence. The last piece puts start one past the size and ends the
    // loop.
    while (start <= list.size()) {
        size_t end = list.find('+', start);
        if (end == std::string::npos) end = list.size();
        const std::string name = list.substr(start, end - start);
        if (SameTextCI(name, "Plancher")) SetTestPlancher(true);
        else if (SameTextCI(name, "Combat")) SetTestCombat(true);
        else if (SameTextCI(name, "Altar")) SetTestAltar(true);
        else if (SameTextCI(name, "RandomKill")) SetTestRandomKill(true);
        else if (!name.empty())
            SendDebugMessage("Test tasks : unknown test [" + name + "] (Plancher, Combat, Altar or RandomKill)");
        start = end + 1;
    }
    // Counts the keys that are true now, including tests already running before the call; a test
    // that could not start is not counted.
    return int(GetTestPlancher()) + int(GetTestCombat()) + int(GetTestAltar()) + int(GetTestRandomKill());
}

std::string TTaskTestManager::ReportLine() const {
    // Works without a controller, showing turn 0. The kill figure is the manager's running total:
    // the tasks add to it for units they end themselves, not for fighters lost in battle.
    const TTaskControler* c = TaskControler();
    return "Test tasks : turn " + std::to_string(c ? c->GetNoTour() : 0) + ", fighters " +
           CountText(FPlancher ? FPlancher->GetFighters() : nullptr) + ", buildings " +
           CountText(FPlancher ? FPlancher->GetBuildings() : nullptr) + ", side A " +
           CountText(FCombat ? FCombat->GetSideA() : nullptr) + ", side B " +
           CountText(FCombat ? FCombat->GetSideB() : nullptr) + ", altars " +
           CountText(FAltar ? FAltar->GetAltars() : nullptr) + ", kills " + std::to_string(FKills);
}

// ---- camps ----

namespace {
// First camp in list order that is neither neutral nor `other`; passing null excludes no camp.
TCamp* FirstFightingCamp(const TCamp* other) {
    const TNewList* camps = WorldContext().CampList;
    if (!camps) return nullptr;
    for (int i = 0; i < camps->GetCount(); ++i) {
        auto* camp = dynamic_cast<TCamp*>(camps->GetItem(i));
        if (camp && !dynamic_cast<TCampNeutre*>(camp) && camp != other) return camp;
    }
    return nullptr;
}
}  // namespace

TCamp* TTaskTestManager::PlayerCamp() {
    if (TCamp* local = WorldContext().LocalCamp) return local;
    return FirstFightingCamp(nullptr);
}

// The player's camp is skipped wherever it stands in the list: with camps neutral, A and B and B
// local, the opponent is A. Null when no second fighting camp exists.
TCamp* TTaskTestManager::OpponentCamp() { return FirstFightingCamp(PlayerCamp()); }

TCamp* TTaskTestManager::NeutralCamp() {
    const TNewList* camps = WorldContext().CampList;
    if (!camps) return nullptr;
    for (int i = 0; i < camps->GetCount(); ++i)
        if (auto* camp = dynamic_cast<TCampNeutre*>(camps->GetItem(i))) return camp;
    return nullptr;
}
