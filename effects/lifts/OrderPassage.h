#pragma once
// The passage order of lifts and transports: each turn it sorts the units that ask to pass into
// those waiting to enter and those waiting to leave, and, at most once per interval, lets one in
// and one out.

#include <cstdint>

#include "effects/timed/OrderPatternWithTimer.h"
#include "foundation/containers/FormationListBase.h"

class TAscenseur;
class TFormationList;
class TNewList;
class TunitBalise;

// Told of each unit that starts a passage.
class IIOnStartForUnit : public virtual IIXalUnknown {
public:
    virtual void OnStartForUnit(TunitBalise* unit) = 0;
};

// What a passage order asks of the machine that owns it (the lift's or transport's animation
// state machine, built by the units' code): whether its state must change (the step then only
// ends the current state) and the units whose use request names it. Without a machine the order
// never changes state and serves its own request list.
class IIPassageMachine : public virtual IIXalUnknown {
public:
    virtual bool NeedsStateChange() = 0;
    virtual void EndCurrentState() = 0;
    // Nil while there is no use request.
    virtual TFormationList* GetUtiliseCibleList() = 0;
};

class TOrderPassage : public TOrderPatternWithTimer {
    XAL_CLASS(TOrderPassage, TOrderPatternWithTimer)
public:
    template <class T = TOrderPassage>
    static T* CreateForPassage(TContainerOrder* pere, float interval, IIOnStartForUnit* listener,
                               IIPassageMachine* machine) {
        T* o = CreateWithPere<T>(pere);
        o->FInterval = interval;
        o->FListener = listener;
        o->FMachine = machine;
        return o;
    }
    void AfterConstruction() override;
    void ReleaseResources() override;

    // ---- virtual operations ----
    virtual bool IsWaitingToLeave(TunitBalise* unit) { (void)unit; return false; }
    virtual bool IsWaitingToEnter(TunitBalise* unit) { (void)unit; return false; }
    virtual bool CanEnter(TunitBalise* unit) { (void)unit; return false; }
    virtual bool CanLeave(TunitBalise* unit) { (void)unit; return false; }
    // The last passage is now; the unit leaves its queue (and the order's own requests) and the
    // listener is told.
    virtual void LetIn(TunitBalise* unit);
    virtual void LetOut(TunitBalise* unit);

    // "DARE AnimLod3D 1" under the task controller; the pattern layer without one.
    TCalqueTask* GetCalque() override;
    void Step() override;

    // Without a machine: a unit asks to pass.
    void RequestPassage(TunitBalise* unit);
    TFormationList* GetRequests() const { return FRequests; }
    TNewList* GetEntryQueue() const { return FEntryQueue; }
    TNewList* GetExitQueue() const { return FExitQueue; }
    double GetLastPassage() const { return FLastPassage; }

protected:
    void CollectCandidates(TFormationList* requests);
    void LetOneInAndOut();
    bool LetOneIn();
    bool LetOneOut();
    void Passed(TunitBalise* unit, TNewList* queue);

    IIPassageMachine* FMachine = nullptr;
    TNewList* FEntryQueue = nullptr;
    TNewList* FExitQueue = nullptr;
    double FLastPassage = 0;
    float FInterval = 0;
    IIOnStartForUnit* FListener = nullptr;
    TFormationList* FRequests = nullptr;
};

// A lift's passage: up from its bottom floor while the platform has room, down from the platform
// while the bottom floor has room.
class TOrderAscenseur : public TOrderPassage {
    XAL_CLASS(TOrderAscenseur, TOrderPassage)
public:
    static TOrderAscenseur* CreateForAscenseur(TContainerOrder* pere, TAscenseur* lift, IIOnStartForUnit* listener,
                                               IIPassageMachine* machine);
    bool IsWaitingToEnter(TunitBalise* unit) override;
    bool IsWaitingToLeave(TunitBalise* unit) override;
    bool CanEnter(TunitBalise* unit) override;
    bool CanLeave(TunitBalise* unit) override;
    // Climb or descent through the lift.
    void LetIn(TunitBalise* unit) override;
    void LetOut(TunitBalise* unit) override;

    TAscenseur* GetAscenseur() const;

    void ReleaseResources() override;

private:
    // The lift may die first: held weakly.
    TKillableList_OneKillableXalObject* FAscenseur = nullptr;
};
