#pragma once
// Path requests served in the background without threads: a worker keeps a queue of tickets
// and, every turn of its task layer, spends a budget of A* expansions on them, one ticket at a
// time. The path controller is that worker for path searches; one exists while a map is loaded.

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/services/MicroTimer.h"
#include "foundation/object/SuperXalObject.h"

class IITaskLayer;
class TAStar;
class TAsynchroneWorkPlugIn;
class TKillableList_OneKillableXalObject;
class TKillableXalObject;
class TPathControlerCase;
class TPathControlerCaseEvaluator;
class TPathControlerWayPath;
class TPlancher;
class TWorkerAsynchroneLIFO;

class TWorkerAsynchroneTicket : public TSuperXalObject {
    XAL_CLASS(TWorkerAsynchroneTicket, TSuperXalObject)
public:
    // True in this class.
    virtual bool IsStillWanted() { return true; }
    virtual void Start() {}
    virtual void OnEnd() {}

    // An urgent ticket is served next; any other after those already waiting.
    void Submit(bool urgent);

    // Called with the ticket when it ends (never for a cancelled one); the receiver reads the
    // outcome and takes what it wants of the ticket before it is freed.
    std::function<void(TWorkerAsynchroneTicket*)> OnCompleted;
    bool Queued = false;
    TWorkerAsynchroneLIFO* Worker = nullptr;
    TAsynchroneWorkPlugIn* PlugIn = nullptr;
    bool Done = false;
    bool Failed = false;
    bool TooLong = false;
};

class TWorkerAsynchroneLIFO : public TSuperXalObject, public virtual IIOnTimer {
    XAL_CLASS(TWorkerAsynchroneLIFO, TSuperXalObject)
public:
    TWorkerAsynchroneLIFO() = default;
    // Works every turn of the layer; without a layer the owner calls DoWork itself.
    explicit TWorkerAsynchroneLIFO(IITaskLayer* layer) : FLayer(layer) {}
    void AfterConstruction() override;
    // Tickets still waiting or in work go without their completion events.
    void ReleaseResources() override;

    virtual void AbortCurrent() {}
    virtual void DoWork() {}
    void OnTimer() override { DoWork(); }

    // Tickets in the waiting list (the current one excluded).
    int WaitingCount() const { return int(FWaiting.size()); }
    // The ticket's place in the waiting list (0 is served next); -1 when it does not wait.
    int WaitingIndexOf(const TWorkerAsynchroneTicket* ticket) const;
    bool IsIdle() const { return FIdle; }
    TWorkerAsynchroneTicket* GetCurrent() const { return FCurrent; }
    TMicroTimer_IIOnTimer* GetTimer() const { return FTimer; }

    // Called by Submit.
    void Enqueue(TWorkerAsynchroneTicket* ticket, bool urgent);
    // A waiting ticket leaves the list and is freed; the current one is freed, the search
    // aborted and the worker idle. No completion event.
    void Cancel(TWorkerAsynchroneTicket* ticket);

protected:
    // The next ticket that is still wanted; the others end as failed on the way. Nil when none.
    TWorkerAsynchroneTicket* PopNextTicket();
    // Leaves its plug-in, then the completion event.
    void Complete(TWorkerAsynchroneTicket* ticket);
    // Ends, completes and frees the current ticket, then aborts the search.
    void FinishCurrent();

    std::vector<TWorkerAsynchroneTicket*> FWaiting;
    bool FIdle = true;
    TMicroTimer_IIOnTimer* FTimer = nullptr;
    TWorkerAsynchroneTicket* FCurrent = nullptr;
    IITaskLayer* FLayer = nullptr;
};

// A client of the worker: its live tickets go with it.
class TAsynchroneWorkPlugIn : public TSuperXalObject {
    XAL_CLASS(TAsynchroneWorkPlugIn, TSuperXalObject)
public:
    TAsynchroneWorkPlugIn() = default;
    explicit TAsynchroneWorkPlugIn(int32_t tag) : Tag(tag) {}
    void ReleaseResources() override;
    void CancelAll();

    void AddTicket(TWorkerAsynchroneTicket* t);
    void RemoveTicket(TWorkerAsynchroneTicket* t);
    int TicketCount() const { return FTickets ? int(FTickets->size()) : 0; }
    TWorkerAsynchroneTicket* GetTicket(int i) const { return (*FTickets)[size_t(i)]; }

    int32_t Tag = 0;

private:
    std::vector<TWorkerAsynchroneTicket*>* FTickets = nullptr;
};

// One path request.
class TPathControlerTicket : public TWorkerAsynchroneTicket {
    XAL_CLASS(TPathControlerTicket, TWorkerAsynchroneTicket)
public:
    TPathControlerTicket();
    // Frees the path unless its receiver took it.
    void ReleaseResources() override;
    // False once the start or the goal floor is dead.
    bool IsStillWanted() override;
    // Finds the cells under the two points and starts the background search.
    void Start() override;
    // Fixes the ends of a found path on their floors.
    void OnEnd() override;

    void SetStartFloor(TPlancher* f);
    void SetGoalFloor(TPlancher* f);
    void SetUnit(TKillableXalObject* u);
    // Nil once dead.
    TPlancher* GetStartFloor() const;
    TPlancher* GetGoalFloor() const;
    TKillableXalObject* GetUnit() const;
    // A ticket made without a unit is not waiting for one to die.
    bool IsUnitGone() const;

    TPathControlerCaseEvaluator* Evaluator = nullptr;
    const void* Camp = nullptr;
    TD3DVector StartPoint{};
    TD3DVector GoalPoint{};
    // The path found; the receiver takes it by setting this to nil.
    TPathControlerWayPath* Path = nullptr;
    int64_t Created = 0;
    float MaxCout = 0;
    int32_t Granted = 0;
    // 0: no limit; path orders use 5000.
    int32_t Limit = 0;

private:
    TKillableList_OneKillableXalObject* FStartFloor = nullptr;
    TKillableList_OneKillableXalObject* FGoalFloor = nullptr;
    TKillableList_OneKillableXalObject* FUnit = nullptr;
    bool FHadUnit = false;
};

// Puts point cells at the ends of a found path: the exact start and goal points on their floors
// (two point cells for a path of one cell), and a second one beside a lift at either end.
void FixPathEnds(TPathControlerWayPath* path, const TD3DVector& startPoint, TPlancher* startFloor,
                 const TD3DVector& goalPoint, TPlancher* goalFloor);

class TPathControler : public TWorkerAsynchroneLIFO {
    XAL_CLASS(TPathControler, TWorkerAsynchroneLIFO)
public:
    static constexpr int32_t kInitialBudget = 500;
    TPathControler() = default;
    explicit TPathControler(IITaskLayer* layer) : TWorkerAsynchroneLIFO(layer) {}
    // Becomes the global path controller and makes its graph.
    void AfterConstruction() override;
    void ReleaseResources() override;
    static TPathControler* Global();

    virtual void CreateStarGraph() {}
    virtual void CleanWayPath(TPathControlerWayPath* path, TPathControlerCaseEvaluator* evaluator,
                              TKillableXalObject* unit) {
        (void)path; (void)evaluator; (void)unit;
    }

    // Releases the search nodes of the ticket that ended or was cancelled.
    void AbortCurrent() override;
    // Slices until the budget is spent or no ticket is left; then the budget becomes
    // 2 n² + 500 for n waiting tickets, so a long queue drains quickly.
    void DoWork() override;

    // A ticket owned by the plug-in; the caller sets its event, camp and limit, then submits it.
    TPathControlerTicket* RequestPath(TAsynchroneWorkPlugIn* plugIn, const TD3DVector& startPoint,
                                      TPlancher* startFloor, const TD3DVector& goalPoint, TPlancher* goalFloor,
                                      TPathControlerCaseEvaluator* evaluator, TKillableXalObject* unit);
    // The graph's immediate search (answers 0, 1 or 2).
    int SearchNow(TPathControlerCase* start, TPathControlerCase* goal, int32_t budget, TPathControlerWayPath*& path,
                  TPathControlerCaseEvaluator* evaluator, TKillableXalObject* unit);

    TAStar* GetGraph() const { return FGraph; }
    int32_t GetBudget() const { return FBudget; }
    // A saved game's: the expansions the next turn may spend.
    void SetBudget(int32_t budget) { FBudget = budget > 0 ? budget : kInitialBudget; }
    bool HasMacroGraph() const { return FMacroGraph; }
    void SetMacroGraph(bool on) { FMacroGraph = on; }

    // Set by the current path ticket's Start.
    TD3DVector StartPoint{}, GoalPoint{};
    TPlancher* StartFloor = nullptr;
    TPlancher* GoalFloor = nullptr;

protected:
    // One slice of the current ticket (a new one taken when idle); false when there is none.
    bool RunOneSlice(int32_t& expansions);

    int32_t FBudget = kInitialBudget;
    bool FMacroGraph = false;
    TAStar* FGraph = nullptr;
};

class TPathControlerKardun : public TPathControler {
    XAL_CLASS(TPathControlerKardun, TPathControler)
public:
    using TPathControler::TPathControler;
    void CreateStarGraph() override;
};
