#pragma once
// Spells: temporary changes to one warrior. Value spells register a modificator in the unit's
// spell handler, which answers the modified damage, speed, vision and reaction distances,
// invisibility and confusion; swap spells replace the unit's camp, AI category, path
// evaluator or player control and give it back when they end. Ending is Kill.

#include <cstdint>
#include <vector>

#include "foundation/object/KillableXalObject.h"
#include "foundation/services/MicroTimer.h"
#include "units/combat/FightRulesPlugIn.h"
#include "units/spells/ValueModificator.h"

class TCamp;
class TFormationList_OneUnitBalise;
class TKillableList;
class TPathControlerCaseEvaluator;
class TSortilege;
class TSortilegeHandler;
class TUnitIACategory;
class TWeakCamp;
class TunitBalise;

// What the spells ask of a unit. The unit classes answer it (and make the handler with the
// unit, and free it with the unit); a unit that does not has no spells.
class IISortilegeUnit : public virtual IIXalUnknown {
public:
    virtual TSortilegeHandler* GetSortilegeHandler() = 0;
    virtual TUnitIACategory* GetSortilegeIACategory() = 0;
    virtual void SetSortilegeIACategory(TUnitIACategory* category) = 0;
    virtual TPathControlerCaseEvaluator* GetSortilegePathEvaluator() = 0;
    virtual void SetSortilegePathEvaluator(TPathControlerCaseEvaluator* evaluator) = 0;
    // The count of reasons the player cannot command the unit.
    virtual void ChangeIncontrolableCount(int32_t delta) = 0;
};

// One warrior's spells.
class TSortilegeHandler : public TSuperXalObject, public virtual IIDamageModificator {
    XAL_CLASS(TSortilegeHandler, TSuperXalObject)
public:
    static TSortilegeHandler* Create(TunitBalise* unit);
    // Ends every active spell, which undoes it.
    void ReleaseResources() override;
    TunitBalise* GetUnit() const { return FUnit; }

    // ---- modificators ----
    void AddModificator(TValueModificatorContainerForSortilege::TKind kind, TValueModificator* m);
    void RemoveModificator(TValueModificatorContainerForSortilege::TKind kind, TValueModificator* m);
    TValueModificatorContainerForSortilege* GetContainer() const { return FContainer; }

    int32_t ApplyModifDamageInflige(int32_t v) const;
    int32_t ApplyModifDamageRecu(int32_t v) const;
    float ApplyMultiplicateurVitesse(float v) const;
    // Hidden from an observer farther than the smallest distance of its invisibility spells.
    bool IsInvisible(int32_t distanceEnCases) const;
    int32_t ApplyLimiteDistanceDeVisionFOW(int32_t v) const;
    int32_t ApplyLimiteDistanceDeVisionReaction(int32_t v) const;
    bool IsConfused() const;

    // The fight rules' seam: the damage through the dealt and received lists.
    float ModifyDamageInflige(float damage) override;
    float ModifyDamageRecu(float damage) override;

    // ---- active simple spells ----
    void AddSortilege(TSortilege* s);
    int CountSortileges() const;

    // ---- swapped values: one stack per kind; the unit shows the newest active spell's value,
    // or the value it had before the first ----
    enum TSwapKind : int { SwapCamp, SwapCategory, SwapEvaluator, kSwapKindCount };
    void PushSwap(TSwapKind kind, TSortilege* spell, TSuperXalObject* value);
    // A spell that ends: when it was the newest and the unit still shows its value, the unit
    // takes the next newest value or its own (a camp only while it exists); otherwise nothing
    // changes on the unit (another change came after it).
    void PopSwap(TSwapKind kind, TSortilege* spell);

private:
    struct TSwapEntry {
        TSortilege* Spell = nullptr;
        TSuperXalObject* Value = nullptr;
        TWeakCamp* Camp = nullptr;  // owned; for camps, which may go while the spell lasts
    };
    struct TSwapStack {
        TSuperXalObject* Base = nullptr;
        TWeakCamp* BaseCamp = nullptr;  // owned
        std::vector<TSwapEntry> Entries;
    };
    TSuperXalObject* CurrentValue(TSwapKind kind) const;
    void SetValue(TSwapKind kind, TSuperXalObject* value);
    void ClearSwaps();

    TunitBalise* FUnit = nullptr;
    TValueModificatorContainerForSortilege* FContainer = nullptr;
    TKillableList* FActive = nullptr;
    TSwapStack FSwaps[kSwapKindCount];
};

class TSortilege : public TKillableXalObject {
    XAL_CLASS(TSortilege, TKillableXalObject)
};

// Joins its handler's active spells; killed with the handler.
class TSortilegeSimple : public TSortilege {
    XAL_CLASS(TSortilegeSimple, TSortilege)
public:
    void Attach(TSortilegeHandler* handler);
    TSortilegeHandler* GetHandler() const { return FHandler; }
    // The unit while the handler lives.
    TunitBalise* GetUnit() const;
    void OnKill() override;

protected:
    // Undoes the spell; the handler is still there.
    virtual void Undo() {}
    TSortilegeHandler* FHandler = nullptr;
};

class TSortilegeWithValueModificator : public TSortilegeSimple {
    XAL_CLASS(TSortilegeWithValueModificator, TSortilegeSimple)
public:
    // The modificator of class T in the handler: made from the parameter.
    template <class T> static T* CreateFor(TSortilegeHandler* handler, float parameter) {
        T* s = XalNew<T>();
        s->FParameter = parameter;
        s->Attach(handler);
        s->FModificator = s->CreateModificator();
        if (s->FModificator) handler->AddModificator(s->Kind(), s->FModificator);
        return s;
    }
    void ReleaseResources() override;
    virtual TValueModificator* CreateModificator() { return nullptr; }
    virtual TValueModificatorContainerForSortilege::TKind Kind() const = 0;
    TValueModificator* GetModificator() const { return FModificator; }

protected:
    void Undo() override;
    float FParameter = 0;
    TValueModificator* FModificator = nullptr;
};

#define XAL_SORTILEGE_MODIFICATOR(Name, KindValue)                                   \
    class Name : public TSortilegeWithValueModificator {                             \
        XAL_CLASS(Name, TSortilegeWithValueModificator)                               \
    public:                                                                          \
        TValueModificator* CreateModificator() override;                              \
        TValueModificatorContainerForSortilege::TKind Kind() const override {         \
            return TValueModificatorContainerForSortilege::KindValue;                 \
        }                                                                            \
    };
XAL_SORTILEGE_MODIFICATOR(TSortilegeModifDamageInflige, DamageInflige)
XAL_SORTILEGE_MODIFICATOR(TSortilegeModifDamageRecu, DamageRecu)
XAL_SORTILEGE_MODIFICATOR(TSortilegeMultiplicateurVitesse, Vitesse)
XAL_SORTILEGE_MODIFICATOR(TSortilegeInvisibilite, Invisibilite)
XAL_SORTILEGE_MODIFICATOR(TSortilegeLimiteDistanceDeVisionFOW, VisionFOW)
XAL_SORTILEGE_MODIFICATOR(TSortilegeLimiteDistanceDeVisionReaction, VisionReaction)
XAL_SORTILEGE_MODIFICATOR(TSortilegeConfusion, Confusion)
#undef XAL_SORTILEGE_MODIFICATOR

// Replaces one of the unit's values for as long as it lasts.
class TSortilegeSwap : public TSortilegeSimple {
    XAL_CLASS(TSortilegeSwap, TSortilegeSimple)
protected:
    void Start(TSortilegeHandler* handler, TSortilegeHandler::TSwapKind kind, TSuperXalObject* value);
    void Undo() override;
    TSortilegeHandler::TSwapKind FKind = TSortilegeHandler::SwapCamp;
};

class TSortilegeChangePathControlerCaseEvaluator : public TSortilegeSwap {
    XAL_CLASS(TSortilegeChangePathControlerCaseEvaluator, TSortilegeSwap)
public:
    static TSortilegeChangePathControlerCaseEvaluator* Create(TSortilegeHandler* handler,
                                                              TPathControlerCaseEvaluator* evaluator);
};

class TSortilegeChangeUnitIACategory : public TSortilegeSwap {
    XAL_CLASS(TSortilegeChangeUnitIACategory, TSortilegeSwap)
public:
    static TSortilegeChangeUnitIACategory* Create(TSortilegeHandler* handler, TUnitIACategory* category);
};

class TSortilegeChangeCamp : public TSortilegeSwap {
    XAL_CLASS(TSortilegeChangeCamp, TSortilegeSwap)
public:
    static TSortilegeChangeCamp* Create(TSortilegeHandler* handler, TCamp* camp);
};

class TSortilegeRendIncontrolableParLeJoueur : public TSortilegeSimple {
    XAL_CLASS(TSortilegeRendIncontrolableParLeJoueur, TSortilegeSimple)
public:
    static TSortilegeRendIncontrolableParLeJoueur* Create(TSortilegeHandler* handler);

protected:
    void Undo() override;
};

// Ticks every given number of turns until killed.
class TSortilegeWithTimer : public TSortilege, public virtual IIOnTimer {
    XAL_CLASS(TSortilegeWithTimer, TSortilege)
public:
    void CreateWithPeriod(int32_t turns);
    void OnTimer() override { OnTick(); }
    virtual void OnTick() {}
    void OnKill() override;
    void ReleaseResources() override;

protected:
    TMicroTimer_IIOnTimer* FTimer = nullptr;
};

// Illness: the hit points change at each whole second of game time, for a duration.
class TSortilegeMaladie : public TSortilegeWithTimer {
    XAL_CLASS(TSortilegeMaladie, TSortilegeWithTimer)
public:
    static TSortilegeMaladie* Create(TunitBalise* unit, float duree, int32_t changePVParSeconde, int32_t periodTurns);
    void OnTick() override;
    void ReleaseResources() override;

private:
    float FDuree = 0;
    int32_t FChangeParSeconde = 0;
    double FStart = 0;
    int32_t FLastSecond = 0;
    TFormationList_OneUnitBalise* FUnit = nullptr;
};

// The unit's handler; nil for nil and for a unit without spells.
TSortilegeHandler* SortilegeHandlerOf(TunitBalise* unit);
