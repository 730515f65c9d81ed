#pragma once
// Conditions on the unit the parameter object stands for (an order through the mobile its
// effect runs on, a mobile, a unit): flight, control, troops, type, additional properties,
// network copies, nationality; and the AI debug switch.

#include "effects/conditions/Condition.h"

class TunitBalise;
class TMobile;
class TNewList;
class TTypeWarrior;
class TXALBString;
class TAdditionalProperty;
class TNationalite;

class TConditionWithUtilitaire : public TCondition {
    XAL_CLASS(TConditionWithUtilitaire, TCondition)
public:
    TunitBalise* GetUnit(TSuperXalObject* param) const;
    TMobile* GetMobile(TSuperXalObject* param) const;
    bool IgnoreContextParam = false;
};

class TConditionIsEnVol : public TConditionWithUtilitaire {
    XAL_CLASS(TConditionIsEnVol, TConditionWithUtilitaire)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

class TConditionIsControlableParLeJoueur : public TConditionWithUtilitaire {
    XAL_CLASS(TConditionIsControlableParLeJoueur, TConditionWithUtilitaire)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

class TConditionConteneurDeTroupeIsPlein : public TConditionWithUtilitaire {
    XAL_CLASS(TConditionConteneurDeTroupeIsPlein, TConditionWithUtilitaire)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

class TConditionConteneurDeTroupeIsVide : public TConditionWithUtilitaire {
    XAL_CLASS(TConditionConteneurDeTroupeIsVide, TConditionWithUtilitaire)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

// The unit's type is TypeWarrior when set, else one of TypeWarriorList.
class TConditionTypeWarriorOfSupport : public TConditionWithUtilitaire {
    XAL_CLASS(TConditionTypeWarriorOfSupport, TConditionWithUtilitaire)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    bool Evaluate(TSuperXalObject* param) override;
    TTypeWarrior* TypeWarrior = nullptr;
    TNewList* TypeWarriorList = nullptr;  // the list is the condition's, not its types
};

// ---- the unit's additional property named by the very name object PropertyName ----
class TConditionSurAdditionalProperty : public TConditionWithUtilitaire {
    XAL_CLASS(TConditionSurAdditionalProperty, TConditionWithUtilitaire)
public:
    void XalLoaded() override;
    TAdditionalProperty* FindProperty(TSuperXalObject* param) const;
    TXALBString* PropertyName = nullptr;
};

// Single or integer properties compare with Value, boolean ones with ValueBoolean.
class TConditionSurAdditionalProperty_EgaleA : public TConditionSurAdditionalProperty {
    XAL_CLASS(TConditionSurAdditionalProperty_EgaleA, TConditionSurAdditionalProperty)
public:
    bool Evaluate(TSuperXalObject* param) override;
    float Value = 0;
    bool ValueBoolean = false;
};

class TConditionSurAdditionalProperty_DifferenteDe : public TConditionSurAdditionalProperty {
    XAL_CLASS(TConditionSurAdditionalProperty_DifferenteDe, TConditionSurAdditionalProperty)
public:
    bool Evaluate(TSuperXalObject* param) override;
    float Value = 0;
    bool ValueBoolean = false;
};

// Both bounds hold on equality; other kinds of property fail.
class TConditionSurAdditionalProperty_PlusGrandQue : public TConditionSurAdditionalProperty {
    XAL_CLASS(TConditionSurAdditionalProperty_PlusGrandQue, TConditionSurAdditionalProperty)
public:
    bool Evaluate(TSuperXalObject* param) override;
    float Value = 0;
};

class TConditionSurAdditionalProperty_MoinsGrandQue : public TConditionSurAdditionalProperty {
    XAL_CLASS(TConditionSurAdditionalProperty_MoinsGrandQue, TConditionSurAdditionalProperty)
public:
    bool Evaluate(TSuperXalObject* param) override;
    float Value = 0;
};

class TConditionSurAdditionalProperty_IsTrue : public TConditionSurAdditionalProperty {
    XAL_CLASS(TConditionSurAdditionalProperty_IsTrue, TConditionSurAdditionalProperty)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

class TConditionSurAdditionalProperty_NotIsLocked : public TConditionSurAdditionalProperty {
    XAL_CLASS(TConditionSurAdditionalProperty_NotIsLocked, TConditionSurAdditionalProperty)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

// ---- the parameter object itself ----
// A mobile whose unit is the copy of another peer's unit.
class TConditionIsReseau : public TCondition {
    XAL_CLASS(TConditionIsReseau, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
};

class TConditionIsUnitOfNationalite : public TCondition {
    XAL_CLASS(TConditionIsUnitOfNationalite, TCondition)
public:
    void XalLoaded() override;
    bool Evaluate(TSuperXalObject* param) override;
    TNationalite* Nationalite = nullptr;
};

// The "-ModeDebugForIA" switch.
class TConditionIsModeDebugForIA : public TCondition {
    XAL_CLASS(TConditionIsModeDebugForIA, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override;
};
