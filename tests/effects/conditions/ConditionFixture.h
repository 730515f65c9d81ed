#pragma once
// Conditions over a world of units: a selector that hands out the units a test lists, a
// condition that counts its questions, property lists kept per unit, and services that answer
// for the player's selection and the local camp.

#include <map>
#include <vector>

#include "../LaunchFixture.h"
#include "effects/EffectsContext.h"
#include "effects/conditions/Condition.h"
#include "effects/conditions/ConditionServices.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/UnitBalise.h"

// Hands out the units a test lists, in order (twice when listed twice).
class TCondTestCibles : public TCibleSelectionneur {
    XAL_CLASS(TCondTestCibles, TCibleSelectionneur)
public:
    void SelectCibles(TMobile* support, TContainerOrder*, TEffetContextParam*, TNewList* mobiles,
                      TNewList* brains) override {
        LastSupport = support;
        ++Calls;
        for (TunitBalise* u : Units) TPorteurGeneral_CibleSelectionneur::AddUnitTarget(u, mobiles, brains);
    }
    std::vector<TunitBalise*> Units;
    TMobile* LastSupport = nullptr;
    int Calls = 0;
};

// Answers Answer and records the objects it was asked about.
class TCondTestCounting : public TCondition {
    XAL_CLASS(TCondTestCounting, TCondition)
public:
    bool Evaluate(TSuperXalObject* param) override {
        Asked.push_back(param);
        return Answer;
    }
    std::vector<TSuperXalObject*> Asked;
    bool Answer = false;
};

class TCondTestServices : public IIConditionServices {
public:
    TCamp* LocalPlayerCamp() override { return Local; }
    void GetSelectedUnits(TNewList* out) override {
        for (TunitBalise* u : Selected) out->Add(u);
    }
    bool IsUnitSelected(TunitBalise* unit) override {
        for (TunitBalise* u : Selected)
            if (u == unit) return true;
        return false;
    }
    TCamp* Local = nullptr;
    std::vector<TunitBalise*> Selected;
};

class ConditionWorld : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterClassArray({TCondTestCibles::StaticClass(), TCondTestCounting::StaticClass()});
            // The game registers the event objects with the interface's classes.
            if (!FindRegisteredClass("TXalNotifyEventObject_WithEvent"))
                RegisterClassArray({TXalNotifyEventObject_WithEvent::StaticClass()});
            registered = true;
        }
        Lists() = {};
        EffectsImports().AdditionalPropertyList = &ListOf;
        EffectsImports().ConditionServices = &Services;
    }
    void TearDown() override {
        KillMapUnits();
        Collect();
        for (auto& [unit, list] : Lists()) {
            list->ClearAndFree();
            XalFree(list);
        }
        Lists().clear();
        EffectsImports().AdditionalPropertyList = nullptr;
        EffectsImports().ConditionServices = nullptr;
        for (TSuperXalObject* o : Owned) XalFree(o);
        LaunchFixture::TearDown();
    }
    template <class T> T* Own(T* o) {
        Owned.push_back(o);
        return o;
    }
    TCondTestCibles* Cibles(std::vector<TunitBalise*> units) {
        auto* c = Own(XalNew<TCondTestCibles>());
        c->Units = std::move(units);
        return c;
    }
    // The mobile a selector hands out for the unit.
    static TMobile* MobileOf(TunitBalise* u) {
        TMobile* shown = u->GetMobilePosition()->GetModelMobile();
        return shown ? shown : u->GetMobilePosition();
    }

    TCondTestServices Services;
    std::vector<TSuperXalObject*> Owned;

private:
    static std::map<TunitBalise*, TNewList*>& Lists() {
        static std::map<TunitBalise*, TNewList*> lists;
        return lists;
    }
    static TNewList* ListOf(TunitBalise* unit, bool create) {
        auto it = Lists().find(unit);
        if (it != Lists().end()) return it->second;
        if (!create) return nullptr;
        return Lists()[unit] = XalNew<TNewList>();
    }
};
