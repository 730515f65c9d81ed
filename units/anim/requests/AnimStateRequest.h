#pragma once
// What a unit is asked to do, as its animation machines read it: follow its formation, shoot at
// an enemy or at a position, use another unit, play an animation action. The requestor keeps
// them in a queue whose first request is the current one.
//
// Constructors are plain static Create functions (the AI and the effects call them through the
// requestor's Request* operations, which also forward to the peers); a request is owned by the
// queue it is added to.

#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TFormationList;
class TFormationList_OneUnitBalise;
class TKillableList_OneKillableXalObject;
class TPlancher;
class TunitBalise;

// A named animation action. Machines compare actions by identity; the seven built-ins live in
// the database under "AnimAction/".
class TAnimAction : public TSuperXalObject {
    XAL_CLASS(TAnimAction, TSuperXalObject)
public:
    std::string Nom;
};

class TAnimStateRequest : public TSuperXalObject {
    XAL_CLASS(TAnimStateRequest, TSuperXalObject)
public:
    // A newer request may take this one's place at once.
    virtual bool IsReplaceable() { return true; }
    // The request has been carried out.
    virtual bool IsDone() { return FDone; }
    // A shoot at a position, or at an enemy that still exists.
    virtual bool IsShootRequest() { return false; }
    // A use request with at least one other unit.
    virtual bool IsUtiliseRequest() { return false; }
    virtual bool IsActionRequest() { return false; }
    // A use request naming `unit`; RemoveUnit takes it out of the request.
    virtual bool InvolvesUnit(TunitBalise* unit) { (void)unit; return false; }
    virtual void RemoveUnit(TunitBalise* unit) { (void)unit; }
    void MarkDone() { FDone = true; }

protected:
    bool FDone = false;
};

class TAnimStateRequestFollowFormation : public TAnimStateRequest {
    XAL_CLASS(TAnimStateRequestFollowFormation, TAnimStateRequest)
public:
    static TAnimStateRequestFollowFormation* Create() { return XalNew<TAnimStateRequestFollowFormation>(); }
    bool IsDone() override { return false; }
};

class TAnimStateRequestShootPosition : public TAnimStateRequest {
    XAL_CLASS(TAnimStateRequestShootPosition, TAnimStateRequest)
public:
    // `floor` is held weakly (forgotten when it is killed); nil stands for the world's floor.
    static TAnimStateRequestShootPosition* Create(const TD3DVector& position, TPlancher* floor);
    void ReleaseResources() override;
    bool IsDone() override { return false; }
    bool IsShootRequest() override { return true; }
    const TD3DVector& GetPosition() const { return FPosition; }
    TPlancher* GetPlancher() const;

private:
    TD3DVector FPosition{};
    TKillableList_OneKillableXalObject* FPlancher = nullptr;
};

class TAnimStateRequestShootEnnemy : public TAnimStateRequest {
    XAL_CLASS(TAnimStateRequestShootEnnemy, TAnimStateRequest)
public:
    // The shooter joins the target's list of attackers while the request lives.
    static TAnimStateRequestShootEnnemy* Create(TunitBalise* target, TunitBalise* shooter);
    void ReleaseResources() override;
    bool IsDone() override { return false; }
    bool IsShootRequest() override { return GetCible() != nullptr; }
    // The target while it exists (its place stored as the last known one), else nil.
    TunitBalise* UpdateCible();
    TunitBalise* GetCible() const;
    const TD3DVector& GetLastPosition() const { return FLastPosition; }
    TPlancher* GetLastPlancher() const;
    // A load gives back where the target stood last (the target itself may be gone).
    void RestoreLastPlace(const TD3DVector& position, TPlancher* floor);

private:
    TunitBalise* FShooter = nullptr;
    TFormationList_OneUnitBalise* FCible = nullptr;
    TD3DVector FLastPosition{};
    TKillableList_OneKillableXalObject* FLastPlancher = nullptr;
};

class TAnimStateRequestUtilise : public TAnimStateRequest {
    XAL_CLASS(TAnimStateRequestUtilise, TAnimStateRequest)
public:
    // `unit` is the requestor's own unit; `other` the unit to use (or to be used by).
    static TAnimStateRequestUtilise* Create(TunitBalise* unit, TunitBalise* other);
    void ReleaseResources() override;
    bool IsReplaceable() override { return false; }
    bool IsDone() override { return GetFirstUnit() == nullptr; }
    bool IsUtiliseRequest() override { return GetFirstUnit() != nullptr; }
    bool InvolvesUnit(TunitBalise* unit) override;
    void RemoveUnit(TunitBalise* unit) override;
    void AddUnit(TunitBalise* unit);
    TunitBalise* GetFirstUnit() const;
    TFormationList* GetUnits() const { return FOthers; }
    TunitBalise* GetOwnUnit() const;

private:
    TFormationList_OneUnitBalise* FOwn = nullptr;
    TFormationList* FOthers = nullptr;
};

class TAnimStateRequestAction : public TAnimStateRequest {
    XAL_CLASS(TAnimStateRequestAction, TAnimStateRequest)
public:
    // The action is not owned.
    static TAnimStateRequestAction* Create(TSuperXalObject* action);
    bool IsReplaceable() override { return false; }
    bool IsActionRequest() override { return true; }
    void SetDone() { MarkDone(); }
    TSuperXalObject* GetAction() const { return FAction; }

private:
    TSuperXalObject* FAction = nullptr;
};

// The seven built-in actions, made once and filed in the database under "AnimAction/".
void CreateBuiltInAnimActions();
