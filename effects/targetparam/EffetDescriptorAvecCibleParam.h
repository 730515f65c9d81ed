#pragma once
// Effects that act on the units or places a selector picks when they start: walk a list of
// positions, shoot at a place or an enemy, create a unit, join a troop or a warp, use or attack.
// What they ask of the units' own subsystem (types, requestors, troops, warps, hit points) goes
// through the target-parameter services of the effects context; each has a default that does
// nothing, so these effects run, to no effect, until that subsystem installs its own.

#include <string>

#include "effects/targets/EffetDescriptorSurCible.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/object/XalEnum.h"

class TXalValueAccesseur;
class TNewList;

XAL_ENUM(TModeReactivite, mrAgressif, mrSentinelle)

// A list effect's run-time context that collects the units its effects create.
class IIContextRunTimeWithUnits : public virtual IIXalUnknown {
public:
    virtual void AddUnitPosition(TMobilePosition* position) = 0;
};

class TEffetDescriptorAvecCibleParam : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorAvecCibleParam, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // The order class the descriptor makes (nil: none).
    virtual TXalClassRef CibleParamOrderClass() const { return nullptr; }
    virtual bool GetUseRandom() const { return false; }
    TXalPositionCibleSelectionneur* CibleParam = nullptr;
};

class TEffetDescriptorAvecCibleParamAndRandom : public TEffetDescriptorAvecCibleParam {
    XAL_CLASS(TEffetDescriptorAvecCibleParamAndRandom, TEffetDescriptorAvecCibleParam)
public:
    bool GetUseRandom() const override { return UseRandom; }
    bool UseRandom = false;
};

#define XAL_CIBLEPARAM_DESCRIPTOR(NAME, BASE)                                 \
    class NAME : public BASE {                                                \
        XAL_CLASS(NAME, BASE)                                                 \
    public:                                                                   \
        TXalClassRef CibleParamOrderClass() const override;                   \
    };

XAL_CIBLEPARAM_DESCRIPTOR(TEffetFollowPosition, TEffetDescriptorAvecCibleParam)
XAL_CIBLEPARAM_DESCRIPTOR(TEffetShootPosition, TEffetDescriptorAvecCibleParamAndRandom)
XAL_CIBLEPARAM_DESCRIPTOR(TEffetShootEnnemy, TEffetDescriptorAvecCibleParamAndRandom)
XAL_CIBLEPARAM_DESCRIPTOR(TEffetAddWarrior, TEffetDescriptorAvecCibleParam)
XAL_CIBLEPARAM_DESCRIPTOR(TEffetAddInWarp, TEffetDescriptorAvecCibleParam)
XAL_CIBLEPARAM_DESCRIPTOR(TEffetUtilise, TEffetDescriptorAvecCibleParamAndRandom)
XAL_CIBLEPARAM_DESCRIPTOR(TEffetAttaque, TEffetDescriptorAvecCibleParamAndRandom)

class TEffetCreateUnit : public TEffetDescriptorAvecCibleParamAndRandom {
    XAL_CLASS(TEffetCreateUnit, TEffetDescriptorAvecCibleParamAndRandom)
public:
    TXalClassRef CibleParamOrderClass() const override;
    // One Abort-or-Ignore question per inconsistent pair.
    void XalLoaded() override;
    // The type written, else the one the accessor yields (nil when it is no unit type).
    TTypeWarrior* GetTypeWarrior(TSuperXalObject* param);
    void ReleaseResources() override;

    TTypeWarrior* TypeWarriorToCreate = nullptr;
    TXalValueAccesseur* TypeWarriorAccesseur = nullptr;
    TModeReactivite WarriorMode = TModeReactivite::mrAgressif;
    TCamp* Camp = nullptr;
    TCampSelectionneur* CampSelectionneur = nullptr;
    bool AddToContext = false;
    TEffetDescriptor* ContextName = nullptr;
    TUnitID* UnitID = nullptr;  // owned: the factory builds with a copy
    bool IsMirror = false;
    std::string DBName;
};

class TEffetCreateUnitInWarp : public TEffetCreateUnit {
    XAL_CLASS(TEffetCreateUnitInWarp, TEffetCreateUnit)
public:
    TXalClassRef CibleParamOrderClass() const override;
};

// ---- orders ----

// Selects when it starts, acts, and finishes at once.
class TOrderNewEffet_WithCibleParam : public TSuperOrder_NewEffet {
    XAL_CLASS(TOrderNewEffet_WithCibleParam, TSuperOrder_NewEffet)
public:
    static TOrderNewEffet_WithCibleParam* Create(TXalClassRef cls, TContainerOrder* pere, TSuperXalObject* param,
                                                 TEffetContextParam* context, TEffetDescriptorAvecCibleParam* descriptor);
    void AfterConstruction() override;
    void ReleaseResources() override;
    void Start() override;
    // A restored order has already acted.
    void Resume() override { Finish(); }
    virtual void Act() {}

    void SelectTargets();
    void SelectPositions();
    // The first, or one drawn uniformly with UseRandom; nil for an empty list.
    TSuperXalObject* Pick(TNewList* list) const;
    // The unit the effect runs on (nil when none).
    TunitBalise* GetEffetUnit() const;
    // The target mobiles of the last selection.
    TNewList* GetTargetMobiles() const { return FMobiles; }

    TEffetDescriptorAvecCibleParam* _Published_EffetDescriptorAvecCibleParam = nullptr;
    TEffetContextParam* _Published_EffetContextParam = nullptr;
    TSuperXalObject* _Published_Param = nullptr;

protected:
    TNewList* FMobiles = nullptr;
    TNewList* FBrains = nullptr;
    TNewList* FPositions = nullptr;  // owned with its items
    TMobile* FMobile = nullptr;
};

class TOrderNewEffet_ShootPosition : public TOrderNewEffet_WithCibleParam {
    XAL_CLASS(TOrderNewEffet_ShootPosition, TOrderNewEffet_WithCibleParam)
public:
    void Act() override;
};
class TOrderNewEffet_ShootEnnemy : public TOrderNewEffet_WithCibleParam {
    XAL_CLASS(TOrderNewEffet_ShootEnnemy, TOrderNewEffet_WithCibleParam)
public:
    void Act() override;
};
class TOrderNewEffet_AddWarrior : public TOrderNewEffet_WithCibleParam {
    XAL_CLASS(TOrderNewEffet_AddWarrior, TOrderNewEffet_WithCibleParam)
public:
    void Act() override;
};
class TOrderNewEffet_AddInWarp : public TOrderNewEffet_WithCibleParam {
    XAL_CLASS(TOrderNewEffet_AddInWarp, TOrderNewEffet_WithCibleParam)
public:
    void Act() override;
};
class TOrderNewEffet_Utilise : public TOrderNewEffet_WithCibleParam {
    XAL_CLASS(TOrderNewEffet_Utilise, TOrderNewEffet_WithCibleParam)
public:
    void Act() override;
    virtual bool BothWays() const { return true; }
};
class TOrderNewEffet_Attaque : public TOrderNewEffet_Utilise {
    XAL_CLASS(TOrderNewEffet_Attaque, TOrderNewEffet_Utilise)
public:
    bool BothWays() const override { return false; }
};

class TOrderNewEffet_CreateUnit : public TOrderNewEffet_WithCibleParam {
    XAL_CLASS(TOrderNewEffet_CreateUnit, TOrderNewEffet_WithCibleParam)
public:
    void Act() override;
    virtual void PlaceInTarget(TunitBalise* unit, TunitBalise* target) { (void)unit, (void)target; }
    // The unit the last start made (nil when none).
    TunitBalise* GetCreatedUnit() const { return FCreated; }

private:
    TunitBalise* FCreated = nullptr;
};
class TOrderNewEffet_CreateUnitInWarp : public TOrderNewEffet_CreateUnit {
    XAL_CLASS(TOrderNewEffet_CreateUnitInWarp, TOrderNewEffet_CreateUnit)
public:
    void PlaceInTarget(TunitBalise* unit, TunitBalise* target) override;
};

// Walks the effect's unit through the selected positions, one move order at a time.
class TOrderNewEffet_FollowPosition : public TOrderPatternWithTimer {
    XAL_CLASS(TOrderNewEffet_FollowPosition, TOrderPatternWithTimer)
public:
    static TOrderNewEffet_FollowPosition* Create(TContainerOrder* pere, TSuperXalObject* param,
                                                 TEffetContextParam* context, TEffetDescriptorAvecCibleParam* descriptor);
    void AfterConstruction() override;
    void ReleaseResources() override;
    void Start() override;
    void Resume() override;
    void Step() override;
    // Drawn anew each step: 3 to 7 turns.
    int32_t GetPeriodInTurns() override;
    // Within one case horizontally, on the position's floor when it has one.
    virtual bool IsArrived();
    // The position at the index, the index then moving on; nil once the list is used up.
    TXalPosition* NextPosition();

    TEffetDescriptorAvecCibleParam* _Published_EffetDescriptorAvecCibleParam = nullptr;
    TEffetContextParam* _Published_EffetContextParam = nullptr;
    TSuperXalObject* _Published_Param = nullptr;
    bool _Published_FollowStarted = false;
    TNewList* _Published_XalPositionList = nullptr;  // owned with its items
    int32_t _Published_CurrentPositionIndex = 0;
    TXalPosition* _Published_CurrentXalPositionToGo = nullptr;  // one of the list's

    TunitBalise* GetEffetUnit() const;
    // Save form: a restored order has given no move yet and starts again with the position it
    // was walking to.
    bool GetSavedFollowStarted() const { return false; }
    void SetSavedFollowStarted(bool v) { _Published_FollowStarted = v; }
    int32_t GetSavedPositionIndex() const {
        return _Published_FollowStarted && _Published_CurrentPositionIndex > 0 ? _Published_CurrentPositionIndex - 1
                                                                              : _Published_CurrentPositionIndex;
    }
    void SetSavedPositionIndex(int32_t v) { _Published_CurrentPositionIndex = v; }

private:
    TMobile* FMobile = nullptr;
};
