#pragma once
// Effects that change a unit's additional properties, the orders that carry them out, and the
// selector that finds units by identifier (the target of the mirror effects peers exchange).
// Every order acts on the unit of the effect's mobile; when the launch comes from a network copy
// and the property is mirrored, the owning peer's value wins and the order changes nothing.

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "effects/timed/OrderPatternWithTimer.h"

class TXALBString;
class TAdditionalProperty;

// ---- descriptors ----
// The base of the property effects: one order of OrderClass under the effect's order; the load
// check "Il faut definir PropertyName dans " + class name where a name is required.
class TEffetAdditionalPropertyBase : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetAdditionalPropertyBase, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    void XalLoaded() override;
    bool Check() override;
    virtual TXalClassRef OrderClass() const { return nullptr; }
    // The load check of a missing name applies.
    virtual bool NeedsPropertyName() const { return false; }
    TXALBString* PropertyName = nullptr;
};

class TEffetResetAdditionalProperty : public TEffetAdditionalPropertyBase {
    XAL_CLASS(TEffetResetAdditionalProperty, TEffetAdditionalPropertyBase)
public:
    TXalClassRef OrderClass() const override;
    bool NeedsPropertyName() const override { return true; }
};

class TEffetStartAdditionalProperty : public TEffetResetAdditionalProperty {
    XAL_CLASS(TEffetStartAdditionalProperty, TEffetResetAdditionalProperty)
public:
    TXalClassRef OrderClass() const override;
};

class TEffetNextAdditionalProperty : public TEffetResetAdditionalProperty {
    XAL_CLASS(TEffetNextAdditionalProperty, TEffetResetAdditionalProperty)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    TXalClassRef OrderClass() const override;
    bool ExecuteOnKill = false;
};

class TEffetStopAdditionalProperty : public TEffetResetAdditionalProperty {
    XAL_CLASS(TEffetStopAdditionalProperty, TEffetResetAdditionalProperty)
public:
    TXalClassRef OrderClass() const override;
};

class TEffetModifyAdditionalProperty : public TEffetAdditionalPropertyBase {
    XAL_CLASS(TEffetModifyAdditionalProperty, TEffetAdditionalPropertyBase)
public:
    TXalClassRef OrderClass() const override;
    bool NeedsPropertyName() const override { return true; }
    bool Check() override;
    float ValueToAdd = 0;
};

class TEffetSetAdditionalProperty : public TEffetAdditionalPropertyBase {
    XAL_CLASS(TEffetSetAdditionalProperty, TEffetAdditionalPropertyBase)
public:
    TXalClassRef OrderClass() const override;
    bool NeedsPropertyName() const override { return true; }
    float Value = 0;
    double DateLastMasterUpdate = 0;
};

class TEffetRapprocheAdditionalProperty : public TEffetAdditionalPropertyBase {
    XAL_CLASS(TEffetRapprocheAdditionalProperty, TEffetAdditionalPropertyBase)
public:
    TXalClassRef OrderClass() const override;
    bool NeedsPropertyName() const override { return true; }
    bool Check() override;
    float ValueCible = 0;
    float QuantiteParSeconde = 0;
};

class TEffetWaitAndLockAdditionalPropertyLock : public TEffetAdditionalPropertyBase {
    XAL_CLASS(TEffetWaitAndLockAdditionalPropertyLock, TEffetAdditionalPropertyBase)
public:
    TXalClassRef OrderClass() const override;
};

class TEffetUnLockAdditionalPropertyLock_OnKill : public TEffetAdditionalPropertyBase {
    XAL_CLASS(TEffetUnLockAdditionalPropertyLock_OnKill, TEffetAdditionalPropertyBase)
public:
    TXalClassRef OrderClass() const override;
};

class TEffetLockAdditionalPropertyLockMultiple : public TEffetAdditionalPropertyBase {
    XAL_CLASS(TEffetLockAdditionalPropertyLockMultiple, TEffetAdditionalPropertyBase)
public:
    TXalClassRef OrderClass() const override;
};

class TEffetUnLockAdditionalPropertyLockMultiple_OnKill : public TEffetAdditionalPropertyBase {
    XAL_CLASS(TEffetUnLockAdditionalPropertyLockMultiple_OnKill, TEffetAdditionalPropertyBase)
public:
    TXalClassRef OrderClass() const override;
};

class TEffetSetBooleanAdditionalProperty : public TEffetAdditionalPropertyBase {
    XAL_CLASS(TEffetSetBooleanAdditionalProperty, TEffetAdditionalPropertyBase)
public:
    TXalClassRef OrderClass() const override;
    bool NeedsPropertyName() const override { return true; }
    bool Value = false;
};

class TEffetSetObjectAdditionalProperty : public TEffetAdditionalPropertyBase {
    XAL_CLASS(TEffetSetObjectAdditionalProperty, TEffetAdditionalPropertyBase)
public:
    TXalClassRef OrderClass() const override;
    bool NeedsPropertyName() const override { return true; }
    TSuperXalObject* Value = nullptr;
};

// ---- orders ----
class TContainerOrderWithEffetContextParam : public TContainerOrder {
    XAL_CLASS(TContainerOrderWithEffetContextParam, TContainerOrder)
public:
    TEffetContextParam* _Published_EffetContextParam = nullptr;  // referred to
};

class TOrderPatternWithTimerWithEffetContextParam : public TOrderPatternWithTimer {
    XAL_CLASS(TOrderPatternWithTimerWithEffetContextParam, TOrderPatternWithTimer)
public:
    TEffetContextParam* _Published_EffetContextParam = nullptr;  // referred to
};

// The common step of the untimed ones: no unit or no list, or a remote launch on a mirrored
// property, and the order only finishes; else Apply, then it finishes.
class TOrder_NewEffet_AdditionalProperty : public TContainerOrderWithEffetContextParam {
    XAL_CLASS(TOrder_NewEffet_AdditionalProperty, TContainerOrderWithEffetContextParam)
public:
    void Start() override;
    void Resume() override { Start(); }
    virtual void Apply(TunitBalise* unit) { (void)unit; }
    // The unit whose properties may change now, nil when the order must leave them.
    TunitBalise* ActingUnit() const;
    const TXALBString* Name() const;
    TEffetDescriptor* _Published_EffetDescriptor = nullptr;  // referred to
};

class TOrder_NewEffet_ResetAdditionalProperty : public TOrder_NewEffet_AdditionalProperty {
    XAL_CLASS(TOrder_NewEffet_ResetAdditionalProperty, TOrder_NewEffet_AdditionalProperty)
public:
    void Apply(TunitBalise* unit) override;
};
class TOrder_NewEffet_StartAdditionalProperty : public TOrder_NewEffet_AdditionalProperty {
    XAL_CLASS(TOrder_NewEffet_StartAdditionalProperty, TOrder_NewEffet_AdditionalProperty)
public:
    void Apply(TunitBalise* unit) override;
};
class TOrder_NewEffet_StopAdditionalProperty : public TOrder_NewEffet_AdditionalProperty {
    XAL_CLASS(TOrder_NewEffet_StopAdditionalProperty, TOrder_NewEffet_AdditionalProperty)
public:
    void Apply(TunitBalise* unit) override;
};
// With execute-on-kill it marks itself started and waits; Next then runs at its kill.
class TOrder_NewEffet_NextAdditionalProperty : public TOrder_NewEffet_AdditionalProperty {
    XAL_CLASS(TOrder_NewEffet_NextAdditionalProperty, TOrder_NewEffet_AdditionalProperty)
public:
    void Start() override;
    void OnKill() override;
    void Apply(TunitBalise* unit) override;
    bool _Published_ExecuteOnKill = false;

private:
    bool FStarted = false;
};
class TOrder_NewEffet_ModifyAdditionalProperty : public TOrder_NewEffet_AdditionalProperty {
    XAL_CLASS(TOrder_NewEffet_ModifyAdditionalProperty, TOrder_NewEffet_AdditionalProperty)
public:
    void Apply(TunitBalise* unit) override;
};
class TOrder_NewEffet_SetAdditionalProperty : public TOrder_NewEffet_AdditionalProperty {
    XAL_CLASS(TOrder_NewEffet_SetAdditionalProperty, TOrder_NewEffet_AdditionalProperty)
public:
    void Apply(TunitBalise* unit) override;
};
class TOrder_NewEffet_SetBooleanAdditionalProperty : public TOrder_NewEffet_AdditionalProperty {
    XAL_CLASS(TOrder_NewEffet_SetBooleanAdditionalProperty, TOrder_NewEffet_AdditionalProperty)
public:
    void Apply(TunitBalise* unit) override;
};
class TOrder_NewEffet_SetObjectAdditionalProperty : public TOrder_NewEffet_AdditionalProperty {
    XAL_CLASS(TOrder_NewEffet_SetObjectAdditionalProperty, TOrder_NewEffet_AdditionalProperty)
public:
    void Apply(TunitBalise* unit) override;
};

// Marks its start, then waits; killed after its start, it releases once.
class TOrder_NewEffet_UnLockAdditionalPropertyOnKill : public TOrder_NewEffet_AdditionalProperty {
    XAL_CLASS(TOrder_NewEffet_UnLockAdditionalPropertyOnKill, TOrder_NewEffet_AdditionalProperty)
public:
    void Start() override;
    void OnKill() override;
    virtual void Release(TunitBalise* unit) { (void)unit; }
    bool _Published_Started = false;
    bool _Published_Done = false;
};
class TOrder_NewEffet_UnLockAdditionalPropertyLock_OnKill : public TOrder_NewEffet_UnLockAdditionalPropertyOnKill {
    XAL_CLASS(TOrder_NewEffet_UnLockAdditionalPropertyLock_OnKill, TOrder_NewEffet_UnLockAdditionalPropertyOnKill)
public:
    void Release(TunitBalise* unit) override;
};
class TOrder_NewEffet_UnLockAdditionalPropertyLockMultiple_OnKill
    : public TOrder_NewEffet_UnLockAdditionalPropertyOnKill {
    XAL_CLASS(TOrder_NewEffet_UnLockAdditionalPropertyLockMultiple_OnKill,
              TOrder_NewEffet_UnLockAdditionalPropertyOnKill)
public:
    void Release(TunitBalise* unit) override;
};

// The timed ones step every turn on the default layer until their condition is met.
class TOrder_NewEffet_TimedAdditionalProperty : public TOrderPatternWithTimerWithEffetContextParam {
    XAL_CLASS(TOrder_NewEffet_TimedAdditionalProperty, TOrderPatternWithTimerWithEffetContextParam)
public:
    // A remote launch on a mirrored property finishes at once; else TryStep until it answers true.
    void Step() override;
    virtual bool TryStep(TunitBalise* unit) { (void)unit; return true; }
    TEffetDescriptor* _Published_EffetDescriptor = nullptr;  // referred to

protected:
    const TXALBString* Name() const;
    void End();
};
class TOrder_NewEffet_RapprocheAdditionalProperty : public TOrder_NewEffet_TimedAdditionalProperty {
    XAL_CLASS(TOrder_NewEffet_RapprocheAdditionalProperty, TOrder_NewEffet_TimedAdditionalProperty)
public:
    bool TryStep(TunitBalise* unit) override;
    double _Published_LastTime = 0;
    bool _Published_Started = false;
};
class TOrder_NewEffet_WaitAndLockAdditionalPropertyLock : public TOrder_NewEffet_TimedAdditionalProperty {
    XAL_CLASS(TOrder_NewEffet_WaitAndLockAdditionalPropertyLock, TOrder_NewEffet_TimedAdditionalProperty)
public:
    bool TryStep(TunitBalise* unit) override;
};
class TOrder_NewEffet_LockAdditionalPropertyLockMultiple : public TOrder_NewEffet_TimedAdditionalProperty {
    XAL_CLASS(TOrder_NewEffet_LockAdditionalPropertyLockMultiple, TOrder_NewEffet_TimedAdditionalProperty)
public:
    bool TryStep(TunitBalise* unit) override;
};

// ---- units by identifier ----
class TFromUnitID_CibleSelectionneur : public TCibleSelectionneur {
    XAL_CLASS(TFromUnitID_CibleSelectionneur, TCibleSelectionneur)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    // Each identifier's unit, when found: its mobile position, and that position's effect brain.
    void SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context, TNewList* mobiles,
                      TNewList* brains) override;
    TNewList* UnitIdList = nullptr;  // owned, with its identifiers
};

// Frees a mirror effect built by a single property (its selector and its set effect with it).
void FreeAdditionalPropertyMirrorEffet(TEffetDescriptor* effet);
