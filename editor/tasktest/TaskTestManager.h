#pragma once
// Automated test tasks that stress a running map: one fills the floors with moving fighters and
// buildings, one keeps two armies fighting, one keeps altars standing, one kills units at random.
// The manager switches each on and off through a boolean key, so that any developer tool (the
// object inspector, key commands, scripts, the command line) can start and stop them.
//
// The fighter and altar types a task builds are gathered once when it starts; with none in the
// data the task does not start and its key stays false, with a message (drawing until a match
// turns up would never end).

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/services/Task.h"

class TCamp;
class TFormationList;
class TPlancher;
class TTaskTestManager;
class TTypeWarrior;
class TunitBalise;

// Limits the tasks keep to.
inline constexpr int kTaskTestMaxFighters = 50;
inline constexpr int kTaskTestMaxBuildings = 12;
inline constexpr int kTaskTestMaxPerSide = 50;
inline constexpr int kTaskTestMaxAltars = 10;
// Turns between two reports of the running tasks.
inline constexpr int32_t kTaskTestReportTurns = 100;

// The loaded unit types a fighter test may build: made by the marine factory and Blessable.
std::vector<TTypeWarrior*> GatherFighterTypes();
// The loaded unit types whose graphic carac is an altar's.
std::vector<TTypeWarrior*> GatherAltarTypes();

// What the test tasks share: their manager, the area they build in and the draws.
class TTaskTestBase : public TTask {
    XAL_CLASS(TTaskTestBase, TTask)
public:
    TTaskTestBase() = default;
    TTaskTestBase(IITaskLayer* layer, TTaskTestManager* manager);
    // The manager hears that the task is gone, killed or released with its layer.
    void OnKill() override;
    void ReleaseResources() override;
    void ForgetManager() { FManager = nullptr; }

    // The middle of the world (height 0), and ten cases around it.
    const TD3DVector& GetCentre() const { return FCentre; }
    float GetSpread() const { return FSpread; }
    // The centre moved within the spread in X and Y, clamped onto the floor.
    TD3DVector RandomPoint(TPlancher* floor) const;
    // The world's floor one time in two, else a floor of the floor list drawn uniformly.
    static TPlancher* RandomFloor();
    static TTypeWarrior* DrawType(const std::vector<TTypeWarrior*>& types);

protected:
    // Builds a unit of the type (no identifier); nil when the build fails.
    static TunitBalise* Build(TTypeWarrior* type, TCamp* camp, TPlancher* floor, const TD3DVector& point);
    // Draws a type, then a point of the floor, in that order whatever the compiler, and builds.
    TunitBalise* BuildDrawn(const std::vector<TTypeWarrior*>& types, TCamp* camp, TPlancher* floor) const;
    // Kills every unit the list still holds (when `units`), then the list.
    static void KillList(TFormationList*& list, bool units);
    // A killed task kills its units and lists; a released one (its layer went) its lists only.
    virtual void DropLists(bool units) { (void)units; }

    TTaskTestManager* FManager = nullptr;
    TD3DVector FCentre{};
    float FSpread = 0;
};

class TTaskTestPlancher : public TTaskTestBase {
    XAL_CLASS(TTaskTestPlancher, TTaskTestBase)
public:
    TTaskTestPlancher() = default;
    TTaskTestPlancher(IITaskLayer* layer, TTaskTestManager* manager, std::vector<TTypeWarrior*> fighters,
                      TTypeWarrior* building);
    void AfterConstruction() override;
    void Execute() override;
    TFormationList* GetFighters() const { return FFighters; }
    TFormationList* GetBuildings() const { return FBuildings; }

protected:
    void DropLists(bool units) override;

private:
    void GiveMoveOrders(int count);
    std::vector<TTypeWarrior*> FTypes;
    TTypeWarrior* FBuildingType = nullptr;
    TFormationList* FFighters = nullptr;
    TFormationList* FBuildings = nullptr;
};

class TTaskTestCombat : public TTaskTestBase {
    XAL_CLASS(TTaskTestCombat, TTaskTestBase)
public:
    TTaskTestCombat() = default;
    TTaskTestCombat(IITaskLayer* layer, TTaskTestManager* manager, std::vector<TTypeWarrior*> fighters);
    void AfterConstruction() override;
    void Execute() override;
    TFormationList* GetSideA() const { return FSideA; }
    TFormationList* GetSideB() const { return FSideB; }

protected:
    void DropLists(bool units) override;

private:
    std::vector<TTypeWarrior*> FTypes;
    TFormationList* FSideA = nullptr;
    TFormationList* FSideB = nullptr;
};

class TTaskTestAltar : public TTaskTestBase {
    XAL_CLASS(TTaskTestAltar, TTaskTestBase)
public:
    TTaskTestAltar() = default;
    TTaskTestAltar(IITaskLayer* layer, TTaskTestManager* manager, std::vector<TTypeWarrior*> altars);
    void AfterConstruction() override;
    void Execute() override;
    TFormationList* GetAltars() const { return FAltars; }

protected:
    void DropLists(bool units) override;

private:
    std::vector<TTypeWarrior*> FTypes;
    TFormationList* FAltars = nullptr;
};

class TTaskTestRandomKill : public TTaskTestBase {
    XAL_CLASS(TTaskTestRandomKill, TTaskTestBase)
public:
    using TTaskTestBase::TTaskTestBase;
    void Execute() override;
    // The unit it would kill now: drawn from the global unit list; nil when the draw fell on a
    // camp unit, a mirror or a dying unit, or the list is empty.
    static TunitBalise* DrawVictim();
};

// Every 100 turns, while a test runs: the counts of every list, and the kills.
class TTaskTestReport : public TTaskTestBase {
    XAL_CLASS(TTaskTestReport, TTaskTestBase)
public:
    using TTaskTestBase::TTaskTestBase;
    void Execute() override;
};

class TTaskTestManager : public TSuperXalObject {
    XAL_CLASS(TTaskTestManager, TSuperXalObject)
public:
    static constexpr const char* kDatabaseName = "TaskTestManager";

    // Every running task is killed.
    void ReleaseResources() override;

    // The manager filed in the database; nil when there is none.
    static TTaskTestManager* Find();
    // Makes and files the manager when none exists; answers it.
    static TTaskTestManager* CreateWhenNone();
    // Kills the tasks, leaves the database and frees the manager filed there.
    static void ReleaseFiled();

    // ---- the keys: true while the task runs; true starts it, false kills it ----
    bool GetTestPlancher() const { return FPlancher != nullptr; }
    void SetTestPlancher(bool on);
    bool GetTestCombat() const { return FCombat != nullptr; }
    void SetTestCombat(bool on);
    bool GetTestAltar() const { return FAltar != nullptr; }
    void SetTestAltar(bool on);
    bool GetTestRandomKill() const { return FRandomKill != nullptr; }
    void SetTestRandomKill(bool on);

    // "Plancher+Combat+Altar+RandomKill": sets those keys true; an unknown name is reported
    // and skipped. Answers the number of keys that ended true.
    int ApplyTaskList(const std::string& list);

    TTaskTestPlancher* GetPlancherTask() const { return FPlancher; }
    TTaskTestCombat* GetCombatTask() const { return FCombat; }
    TTaskTestAltar* GetAltarTask() const { return FAltar; }
    TTaskTestRandomKill* GetRandomKillTask() const { return FRandomKill; }
    int32_t GetKills() const { return FKills; }
    void CountKill() { ++FKills; }
    // The report line of the running tasks.
    std::string ReportLine() const;

    // A task tells that it is gone.
    void Forget(TTaskTestBase* task);

    // The camps the tasks build for: the local player's (or the first fighting camp), the other
    // side's (the first fighting camp after it) and the neutral one; nil when missing.
    static TCamp* PlayerCamp();
    static TCamp* OpponentCamp();
    static TCamp* NeutralCamp();

private:
    template <class T> void KillTask(T*& task);
    void UpdateReport();

    TTaskTestPlancher* FPlancher = nullptr;
    TTaskTestCombat* FCombat = nullptr;
    TTaskTestAltar* FAltar = nullptr;
    TTaskTestRandomKill* FRandomKill = nullptr;
    TTaskTestReport* FReport = nullptr;
    int32_t FKills = 0;
};
