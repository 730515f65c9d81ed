/*
 * Builds combat scenes from units that answer combat's questions out of plain fields and effects
 * that count their runs. A fighter gets its characteristics and type first and its rules last; a
 * weapon's hit or an effect then changes its hit points, and turns of 0.05 s carry recovery and
 * stress forward. Hit points live in a property list per unit, held in a process-wide map that is
 * reached through a hook set in SetUp. On the way down, units die and are collected before their
 * property lists, characteristics, types and weapons are freed.
 */
#pragma once
// Small fighters built from the world's classes, and a fixture that gives them fight rules,
// weapons and death effects: shared by the tests of the units' combat, weapons and spells.

#include <gtest/gtest.h>
#include <map>
#include <vector>
#include "effects/EffectsImports.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/properties/EffetAdditionalPropertyClasses.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "effects/types/TypeWarrior.h"
#include "effects/values/ValueServices.h"
#include "foundation/containers/NewList.h"
#include "foundation/math/XalSingleTable.h"
#include "foundation/math/XalSingleTableComponent.h"
#include "platform/DebugOutput.h"
#include "qdl/model/XALBObjects.h"
#include "tests/effects/LaunchFixture.h"
#include "units/UnitsClasses.h"
#include "units/combat/Armure.h"
#include "units/combat/ArmureDescriptor.h"
#include "units/combat/ArmyEvaluators.h"
#include "units/combat/CombatServices.h"
#include "units/combat/Damage.h"
#include "units/combat/FightRulesPlugIn.h"
#include "units/combat/SoldatCarac.h"
#include "units/combat/WeaponCarac.h"
#include "world/floors/PlancherRectangle.h"
#include "world/mobiles/MobilePosition.h"
#include "world/movement/GameWorldIterators.h"
#include "world/quadtree/QuadTree.h"

// A fighter as the unit classes make one: it owns its rules and answers the combat's questions
// with values a test sets.
class TCombatTestUnit : public TUnitBaliseMinimal3D_Orientation3D,
                        public virtual IIWarriorUnit,
                        public virtual IIFightRulesUnit,
                        public virtual IIDamageModificator {
    XAL_CLASS(TCombatTestUnit, TUnitBaliseMinimal3D_Orientation3D)
public:
    bool IsDetectable() override { return true; }
    bool IsInvisibleFor(int32_t) override { return false; }
    TFightRulesPlugIn* GetFightRulesPlugIn() override { return Rules; }
    TSoldatCarac* GetSoldatCarac() override { return Carac; }
    IIDamageModificator* GetDamageModificator() override { return Spells ? this : nullptr; }
    double GetOrderTime() override { return OrderTime; }
    float ModifyDamageInflige(float d) override { return d * Inflige; }
    float ModifyDamageRecu(float d) override { return d * Recu; }
    // The rules go before the base class's part of the death and the pointer becomes null, so
    // GetFightRulesPlugIn then answers null instead of a freed object.
    void OnKill() override {
        XalFreeAndNil(Rules);
        TUnitBaliseMinimal3D_Orientation3D::OnKill();
    }
    void SetType(TSuperXalObject* type) { FUnitType = type; }

    // Rules belongs to the unit and dies in OnKill. Carac is borrowed: the fixture's Carac() puts
    // it in Owned, which is freed after the units.
    TFightRulesPlugInWarrior* Rules = nullptr;
    TSoldatCarac* Carac = nullptr;
    bool Spells = false;
    float Inflige = 1, Recu = 1;
    // Far before the fixture's clock, which starts at 100, so a wound counts as received under the
    // current order until a test moves this time.
    double OrderTime = -1000;
};

// Adds Delta to the hit points of each target, and counts its runs.
class TCombatTestChangePV : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TCombatTestChangePV, TEffetDescriptor_EffetInstantane)
public:
    // Counts the run even with no targets, so a test can tell that an effect ran from what it
    // changed. Targets without fight rules are skipped.
    void Execute(TContainerOrder*) override {
        ++Runs;
        for (TunitBalise* u : Targets)
            if (TFightRulesPlugIn* r = FightRulesOf(u)) r->ChangePV(nullptr, Delta);
    }
    std::vector<TunitBalise*> Targets;
    float Delta = 0;
    int Runs = 0;
};

// Entries 1, 0.75, 0.5, 0.25.
class TCombatTestTable : public TXalSingleTable {
    XAL_CLASS(TCombatTestTable, TXalSingleTable)
public:
    // Fits the four entries asked for below: a fifth would be 0 and a sixth -0.25.
    void Fill() override {
        for (int i = 0; i < GetCount(); ++i) SetValue(i, 1.0f - 0.25f * float(i));
    }
};
class TCombatTestTableComponent : public TXalSingleTableComponent {
    XAL_CLASS(TCombatTestTableComponent, TXalSingleTableComponent)
public:
    TXalSingleTable* CreateTable() override {
        auto* t = XalNew<TCombatTestTable>();
        t->CreateSized(4);
        return t;
    }
};

// Keyed by address, so the map must be emptied between tests, or a new unit placed where an old
// one stood in memory would find the old one's list.
inline std::map<TunitBalise*, TNewList*>& CombatPropLists() {
    static std::map<TunitBalise*, TNewList*> lists;
    return lists;
}
inline TNewList* CombatPropListOf(TunitBalise* unit, bool create) {
    auto it = CombatPropLists().find(unit);
    if (it != CombatPropLists().end()) return it->second;
    if (!create) return nullptr;
    return CombatPropLists()[unit] = XalNew<TNewList>();
}

class Combat : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterUnitsClasses();
            RegisterClassArray({TCombatTestUnit::StaticClass(), TCombatTestChangePV::StaticClass()});
            registered = true;
        }
        EffectsImports().AdditionalPropertyList = &CombatPropListOf;
        PVName = TXALBString::CreateValue("PV");
        CombatContext().PVName = PVName;
        CombatContext().RecoveryLayer = Pausable[0];
        CFFlags()->FGameTime = 100;
    }
    void TearDown() override {
        KillMapUnits();
        Collect();
        for (auto& [unit, list] : CombatPropLists()) {
            list->ClearAndFree();
            XalFree(list);
        }
        CombatPropLists().clear();
        CombatContext() = TCombatContext{};
        EffectsImports().AdditionalPropertyList = nullptr;
        for (TSuperXalObject* o : Owned) XalFree(o);
        XalFree(PVName);
        LaunchFixture::TearDown();
    }
    // A later object may point at an earlier one, as a type does at its death descriptor, so this
    // order frees the user before what it uses.
    template <class T> T* Own(T* o) {
        Owned.insert(Owned.begin(), o);  // freed newest first
        return o;
    }
    // The recovery is the time in seconds to regain the full pv: 100 and 10 give 10 points a
    // second. An armour of 0 means no descriptor at all.
    TSoldatCarac* Carac(float pv, float recovery = 10, int32_t armour = 0) {
        auto* c = Own(XalNew<TSoldatCarac>());
        c->PV = pv;
        c->TempRecupSec = recovery;
        if (armour) {
            auto* a = XalNew<TArmureDescriptorConstante>();  // the characteristics own it
            a->Armure = armour;
            c->ArmureDescriptor = a;
        }
        return c;
    }
    // A type whose death runs the given effects.
    TTypeWarrior* TypeWithDeath(TEffetDescriptor* avantMort, TEffetDescriptor* onKiller) {
        auto* mort = Own(XalNew<TMortDescriptorComponent>());
        mort->EffetAvantMort = avantMort;
        mort->EffetOnKiller = onKiller;
        auto* type = Own(XalNew<TTypeWarrior>());
        type->MortDescriptorComponent = mort;
        return type;
    }
    // The rules come last because they take the maximum hit points from Carac. Create is called
    // directly, so Blessable is not asked for here, unlike in CreateFightRules. The unit does not
    // go into Owned: KillMapUnits ends it.
    template <class T = TCombatTestUnit>
    T* Fighter(TSoldatCarac* carac, const TD3DVector& at = {1000, 1000, 0}, TTypeWarrior* type = nullptr) {
        auto* u = TUnitBaliseMinimal3D::CreateOriented<T>(at, nullptr, {1, 0, 0});
        u->Carac = carac;
        if (type) u->SetType(type);
        u->Rules = TFightRulesPlugIn::Create<TFightRulesPlugInWarrior>(u);
        return u;
    }
    TWeaponCarac* Weapon(float damage, float splashCases = 0, bool table = false) {
        auto* d = XalNew<TDamageDescriptorConstante>();  // the weapon owns its descriptor and table
        d->Damage = damage;
        auto* w = Own(XalNew<TWeaponCarac>());
        w->DamageDescriptor = d;
        w->SplashRayon_Case = splashCases;
        if (table) {
            w->SplashSingleTable = XalNew<TCombatTestTableComponent>();
            w->SplashSingleTable->XalLoaded();
        }
        w->XalLoaded();
        return w;
    }
    TCombatTestChangePV* ChangePVEffect(float delta) {
        auto* e = Own(XalNew<TCombatTestChangePV>());
        e->Delta = delta;
        return e;
    }
    // The tolerance keeps the rounding of repeated 0.05 steps from adding a turn. A part of a step
    // counts whole: 1.02 s runs 21 turns, or 1.05 s of game time.
    void Seconds(double s) {
        for (double t = 0; t < s - 1e-9; t += 0.05) Turn(0.05);
    }

    TXALBString* PVName = nullptr;
    std::vector<TSuperXalObject*> Owned;
};

