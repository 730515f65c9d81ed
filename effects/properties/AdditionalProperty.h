#pragma once
// Named, typed per-unit values that game rules keep beside a unit's type: counters, gauges,
// clocks, locks, remembered objects and mobiles. They live in the unit's property list, are
// found by the identity of their name object, and a gauge may be mirrored to the other peers.

#include <string>

#include "foundation/services/Task.h"
#include "effects/types/UnitTypeHelpers.h"
#include "world/orders/ContainerOrder.h"

class TXALBBase;
class TXALBString;
class TNewList;
class TMobile;
class TunitBalise;
class TKillableList_OneKillableXalObject;
class TAdditionalProperty;

// Calls its property back until the delayed mirror is due.
class TTaskMirrorForAdditionalProperty : public TTask {
    XAL_CLASS(TTaskMirrorForAdditionalProperty, TTask)
public:
    TTaskMirrorForAdditionalProperty() = default;
    TTaskMirrorForAdditionalProperty(IITaskLayer* layer, TAdditionalProperty* property);
    void Execute() override;
};

class TAdditionalProperty : public TSuperXalObject {
    XAL_CLASS(TAdditionalProperty, TSuperXalObject)
public:
    // ---- virtual operations ----
    virtual void SendMirror() {}
    // A new typed value holding the value (the caller owns it); nil for kinds without one.
    virtual TXALBBase* GetValue() { return nullptr; }
    virtual void CopyValueTo(TXALBBase* value) { (void)value; }
    virtual bool AcceptsValue(const TXALBBase* value) { (void)value; return true; }

    void ReleaseResources() override;

    // ---- mirroring ----
    // The owner is a local unit with an identifier, a network game runs, and mirroring is asked.
    bool NeedsMirror() const;
    // Sends now, or once the latency has passed; changes made while a send is pending go with it.
    void SignalChanged();
    // The mirror timer's turn: sends when due. Answers whether the timer goes on.
    bool OnMirrorTimer();
    bool IsMirrorPending() const { return FMirrorPending; }

    TunitBalise* GetOwner() const { return FOwner; }
    void SetOwner(TunitBalise* unit) { FOwner = unit; }
    double GetDateLastMasterUpdate() const { return FDateLastMasterUpdate; }
    void SetDateLastMasterUpdate(double d) { FDateLastMasterUpdate = d; }

    TXALBString* PropertyName = nullptr;  // shared name object, compared by identity
    bool GenerateMirror = false;
    float LatenceEnSecondesMirror = 0;
    bool NonGuaranteedMirror = false;

protected:
    void KillMirrorTimer();
    TTaskMirrorForAdditionalProperty* FMirrorTimer = nullptr;
    double FDateLastMasterUpdate = 0;
    double FMirrorDueDate = 0;
    TunitBalise* FOwner = nullptr;
    bool FMirrorPending = false;
};

class TAdditionalPropertyMachine : public TAdditionalProperty {
    XAL_CLASS(TAdditionalPropertyMachine, TAdditionalProperty)
public:
    virtual void Reset() {}
    virtual void Start() {}
    virtual void Next() {}
    virtual void Stop() {}
};

class TAdditionalPropertyBoolean : public TAdditionalProperty {
    XAL_CLASS(TAdditionalPropertyBoolean, TAdditionalProperty)
public:
    TXALBBase* GetValue() override;
    void CopyValueTo(TXALBBase* value) override;
    bool Value = false;
};

class TAdditionalPropertyObject : public TAdditionalProperty {
    XAL_CLASS(TAdditionalPropertyObject, TAdditionalProperty)
public:
    TXALBBase* GetValue() override;
    void CopyValueTo(TXALBBase* value) override;
    TSuperXalObject* Value = nullptr;  // referred to
};

class TAdditionalPropertyInteger : public TAdditionalPropertyMachine {
    XAL_CLASS(TAdditionalPropertyInteger, TAdditionalPropertyMachine)
public:
    TXALBBase* GetValue() override;
    void CopyValueTo(TXALBBase* value) override;
    // Value := MaxValue.
    void Reset() override { Value = MaxValue; }
    // One less, never below 0.
    void Next() override;
    // The delta rounded, not clamped.
    void AddRounded(float delta);
    int32_t Value = 0;
    int32_t MaxValue = 0;
};

class TAdditionalPropertySingle : public TAdditionalProperty {
    XAL_CLASS(TAdditionalPropertySingle, TAdditionalProperty)
public:
    TXALBBase* GetValue() override;
    void CopyValueTo(TXALBBase* value) override;
    // Sets and signals the change.
    void SetValue(float v);
    void SetMaxValue(float v) { MaxValue = v; }
    // Up to MaxValue for a positive delta, else down to MinValue.
    void AddClamped(float delta);
    // A set effect aimed at this unit and property, dated now, on a selector by identifier.
    void SendMirror() override;
    float Value = 0;
    float MinValue = 0;
    float MaxValue = 0;
};

class TAdditionalPropertyLock : public TAdditionalProperty {
    XAL_CLASS(TAdditionalPropertyLock, TAdditionalProperty)
public:
    void Lock() { FLocked = true; }
    void Unlock() { FLocked = false; }
    bool IsLocked() const { return FLocked; }

private:
    bool FLocked = false;
};

class TAdditionalPropertyLockMultiple : public TAdditionalProperty {
    XAL_CLASS(TAdditionalPropertyLockMultiple, TAdditionalProperty)
public:
    void Increment() { ++FCount; }
    // Never below 0: an unmatched release does not open a lock taken later.
    void Decrement() {
        if (FCount > 0) --FCount;
    }
    bool IsLocked() const { return FCount > 0; }
    int32_t GetCount() const { return FCount; }

private:
    int32_t FCount = 0;
};

// A clock on the game time.
class TAdditionalPropertyHorloge : public TAdditionalPropertyMachine {
    XAL_CLASS(TAdditionalPropertyHorloge, TAdditionalPropertyMachine)
public:
    // Elapsed seconds.
    TXALBBase* GetValue() override;
    // Its text into a string value, else the elapsed seconds.
    void CopyValueTo(TXALBBase* value) override;
    // Counts from 0 again from now; running or not stays as it was.
    void Reset() override;
    // A stopped clock starts again from 0.
    void Start() override;
    // The elapsed time at the stop stays (read now, so that a clock nobody read meanwhile does
    // not keep an older value).
    void Stop() override;
    // A loaded clock continues from its saved elapsed time.
    void XalLoaded() override;
    double GetElapsed();
    // "hh:mm:ss:cc" of the elapsed time (hundredths truncated).
    void UpdateText();
    const std::string& GetText() const { return FText; }

    bool _Published_Started = false;
    double _Published_StartDateEnSecondes = 0;
    double _Published_DureeActuelEnSecondes = 0;

private:
    std::string FText = "00:00:00:00";
};

// A mobile that code registers under a name in its unit's list; reads nil once it is killed.
class TAdditionalPropertyMobile : public TAdditionalProperty {
    XAL_CLASS(TAdditionalPropertyMobile, TAdditionalProperty)
public:
    // Files the new property in the list of the mobile's unit (nil when the mobile has no unit).
    static TAdditionalPropertyMobile* Create(TXALBString* name, TMobile* mobile);
    void ReleaseResources() override;
    TMobile* GetMobile() const;

private:
    // Reads nil once the mobile is killed (through its companion, killed with it).
    TKillableList_OneKillableXalObject* FMobile = nullptr;
    TMobile* FMobilePointer = nullptr;
};

// The game's helper: a unit's model named by its look becomes a mobile property of the unit.
class TConcreteHelper_CreateAdditionalPropertyMobile : public TVirtualHelper_CreateAdditionalPropertyMobile {
    XAL_CLASS(TConcreteHelper_CreateAdditionalPropertyMobile, TVirtualHelper_CreateAdditionalPropertyMobile)
public:
    void NameMobile(TMobile* model, TXALBString* name) override;
};

// ---- the unit's list ----
// The unit's property list; with `create`, made when missing (nil when units keep none).
TNewList* GetAdditionalPropertyList(TunitBalise* unit, bool create);
// Files a property in the unit's list and makes the unit its owner.
void AddAdditionalProperty(TunitBalise* unit, TAdditionalProperty* property);

// ---- lookups: the first property whose name is the same object (and, typed, of that kind) ----
TAdditionalProperty* FindAdditionalProperty(TunitBalise* unit, const TXALBString* name);
TAdditionalPropertySingle* FindAdditionalPropertySingle(TunitBalise* unit, const TXALBString* name);
TAdditionalPropertyInteger* FindAdditionalPropertyInteger(TunitBalise* unit, const TXALBString* name);
TAdditionalPropertyLock* FindAdditionalPropertyLock(TunitBalise* unit, const TXALBString* name);
TAdditionalPropertyLockMultiple* FindAdditionalPropertyLockMultiple(TunitBalise* unit, const TXALBString* name);
TAdditionalPropertyBoolean* FindAdditionalPropertyBoolean(TunitBalise* unit, const TXALBString* name);
TAdditionalPropertyMachine* FindAdditionalPropertyMachine(TunitBalise* unit, const TXALBString* name);
TAdditionalPropertyObject* FindAdditionalPropertyObject(TunitBalise* unit, const TXALBString* name);
TMobile* FindAdditionalPropertyMobile(TunitBalise* unit, const TXALBString* name);
