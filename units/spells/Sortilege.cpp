/*
 * Keeps temporary changes on a unit in force and reverses them when the spell behind them is
 * killed. A spell attaches to the unit's handler, then adds a modificator to the shared container,
 * pushes a value on a swap stack, or raises the unit's counter. Callers pass a number through the
 * handler, which runs it through the list of that kind or returns it unchanged when there is none.
 * Killing a spell leads through OnKill to Undo, which needs the handler's container and stacks
 * still in place, so the handler kills its spells before it frees them. The illness stands apart:
 * a timer and the game clock drive it, and no handler knows of it.
 */
#include "units/spells/Sortilege.h"

#include <algorithm>
#include <cmath>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/services/CFFlags.h"
#include "effects/types/TypeWarrior.h"
#include "units/weapons/WeakCamp.h"
#include "world/path/PathControlerCase.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TSortilegeHandler)
XAL_MARK_INTERNAL(TSortilegeHandler)
XAL_IMPLEMENT_CLASS(TSortilege)
XAL_MARK_INTERNAL(TSortilege)
XAL_IMPLEMENT_CLASS(TSortilegeSimple)
XAL_MARK_INTERNAL(TSortilegeSimple)
XAL_IMPLEMENT_CLASS(TSortilegeWithValueModificator)
XAL_MARK_INTERNAL(TSortilegeWithValueModificator)
XAL_IMPLEMENT_CLASS(TSortilegeModifDamageInflige)
XAL_MARK_INTERNAL(TSortilegeModifDamageInflige)
XAL_IMPLEMENT_CLASS(TSortilegeModifDamageRecu)
XAL_MARK_INTERNAL(TSortilegeModifDamageRecu)
XAL_IMPLEMENT_CLASS(TSortilegeMultiplicateurVitesse)
XAL_MARK_INTERNAL(TSortilegeMultiplicateurVitesse)
XAL_IMPLEMENT_CLASS(TSortilegeInvisibilite)
XAL_MARK_INTERNAL(TSortilegeInvisibilite)
XAL_IMPLEMENT_CLASS(TSortilegeLimiteDistanceDeVisionFOW)
XAL_MARK_INTERNAL(TSortilegeLimiteDistanceDeVisionFOW)
XAL_IMPLEMENT_CLASS(TSortilegeLimiteDistanceDeVisionReaction)
XAL_MARK_INTERNAL(TSortilegeLimiteDistanceDeVisionReaction)
XAL_IMPLEMENT_CLASS(TSortilegeConfusion)
XAL_MARK_INTERNAL(TSortilegeConfusion)
XAL_IMPLEMENT_CLASS(TSortilegeSwap)
XAL_MARK_INTERNAL(TSortilegeSwap)
XAL_IMPLEMENT_CLASS(TSortilegeChangePathControlerCaseEvaluator)
XAL_MARK_INTERNAL(TSortilegeChangePathControlerCaseEvaluator)
XAL_IMPLEMENT_CLASS(TSortilegeChangeUnitIACategory)
XAL_MARK_INTERNAL(TSortilegeChangeUnitIACategory)
XAL_IMPLEMENT_CLASS(TSortilegeChangeCamp)
XAL_MARK_INTERNAL(TSortilegeChangeCamp)
XAL_IMPLEMENT_CLASS(TSortilegeRendIncontrolableParLeJoueur)
XAL_MARK_INTERNAL(TSortilegeRendIncontrolableParLeJoueur)
XAL_IMPLEMENT_CLASS(TSortilegeWithTimer)
XAL_MARK_INTERNAL(TSortilegeWithTimer)
XAL_IMPLEMENT_CLASS(TSortilegeMaladie)
XAL_MARK_INTERNAL(TSortilegeMaladie)

namespace {
using TKindM = TValueModificatorContainerForSortilege;

double SortilegeNow() {
    // Without the flags the clock reads 0.
    const TCFFlags* f = CFFlags();
    return f ? f->FGameTime : 0;
}

TValueModificatorBorne* SortilegeBorne(float min, float max) {
    auto* m = XalNew<TValueModificatorBorne>();
    m->Min = min;
    m->Max = max;
    return m;
}
TValueModificatorMultiply* SortilegeFactor(float f) {
    auto* m = XalNew<TValueModificatorMultiply>();
    m->Factor = f;
    return m;
}
}  // namespace

TSortilegeHandler* SortilegeHandlerOf(TunitBalise* unit) {
    auto* u = dynamic_cast<IISortilegeUnit*>(unit);
    return u ? u->GetSortilegeHandler() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Handler

TSortilegeHandler* TSortilegeHandler::Create(TunitBalise* unit) {
    // FContainer stays null until the first modificator arrives, so a unit without value spells
    // carries no lists.
    auto* h = XalNew<TSortilegeHandler>();
    h->FUnit = unit;
    h->FActive = XalNew<TKillableList>();
    return h;
}

void TSortilegeHandler::ReleaseResources() {
    // Each spell leaves the list as it is killed.
    while (FActive && FActive->Count() > 0) {
        // The cursor goes back to the front on each pass because the kill changes the list under
        // it. The kills must come before the frees below, since each Undo still uses FContainer
        // and FSwaps.
        FActive->First();
        TKillableXalObject* s = FActive->GetCurrent();
        if (!s) break;
        s->Kill();
    }
    if (FActive) FActive->Kill();
    FActive = nullptr;
    XalFreeAndNil(FContainer);
    ClearSwaps();
    TSuperXalObject::ReleaseResources();
}

void TSortilegeHandler::AddModificator(TKindM::TKind kind, TValueModificator* m) {
    if (!m) return;
    // Made on first use; RemoveModificator drops it again once it is empty.
    if (!FContainer) FContainer = XalNew<TValueModificatorContainerForSortilege>();
    FContainer->Add(kind, m);
}

void TSortilegeHandler::RemoveModificator(TKindM::TKind kind, TValueModificator* m) {
    if (!FContainer) return;
    // This only unregisters the modificator. The spell owns it and frees it afterwards in its
    // Undo.
    FContainer->Remove(kind, m);
    if (FContainer->IsEmpty()) XalFreeAndNil(FContainer);
}

int32_t TSortilegeHandler::ApplyModifDamageInflige(int32_t v) const {
    TValueModificatorList* l = FContainer ? FContainer->GetList(TKindM::DamageInflige) : nullptr;
    return l ? l->ApplyInt(v) : v;
}

int32_t TSortilegeHandler::ApplyModifDamageRecu(int32_t v) const {
    TValueModificatorList* l = FContainer ? FContainer->GetList(TKindM::DamageRecu) : nullptr;
    return l ? l->ApplyInt(v) : v;
}

float TSortilegeHandler::ApplyMultiplicateurVitesse(float v) const {
    TValueModificatorList* l = FContainer ? FContainer->GetList(TKindM::Vitesse) : nullptr;
    return l ? l->ApplyFloat(v) : v;
}

bool TSortilegeHandler::IsInvisible(int32_t distanceEnCases) const {
    TValueModificatorList* l = FContainer ? FContainer->GetList(TKindM::Invisibilite) : nullptr;
    // A distance that the bounds alter counts as hidden. With an upper bound of 3, distance 5
    // becomes 3 and differs, so the unit is invisible; distance 2 comes back as 2 and the unit is
    // seen.
    return l && l->ApplyFloat(float(distanceEnCases)) != float(distanceEnCases);
}

int32_t TSortilegeHandler::ApplyLimiteDistanceDeVisionFOW(int32_t v) const {
    TValueModificatorList* l = FContainer ? FContainer->GetList(TKindM::VisionFOW) : nullptr;
    return l ? l->ApplyInt(v) : v;
}

int32_t TSortilegeHandler::ApplyLimiteDistanceDeVisionReaction(int32_t v) const {
    TValueModificatorList* l = FContainer ? FContainer->GetList(TKindM::VisionReaction) : nullptr;
    return l ? l->ApplyInt(v) : v;
}

// The mere presence of a confusion list is the answer; its bounds are not applied to anything.
bool TSortilegeHandler::IsConfused() const { return FContainer && FContainer->GetList(TKindM::Confusion); }

namespace {
// The fight rules' damage is whole: an integer through the lists, back to a float.
int32_t SortilegeWholeDamage(float d) {
    // Converting NaN or an infinity to an integer is undefined, so such damage counts as 0.
    if (!std::isfinite(d)) return 0;
    // The clamp keeps the value inside int32_t, whose limit is about 2.147e9, before the cast. In
    // the default rounding mode halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
    return int32_t(std::nearbyint(std::clamp(double(d), -2e9, 2e9)));
}
}  // namespace

float TSortilegeHandler::ModifyDamageInflige(float damage) {
    return float(ApplyModifDamageInflige(SortilegeWholeDamage(damage)));
}

float TSortilegeHandler::ModifyDamageRecu(float damage) { return float(ApplyModifDamageRecu(SortilegeWholeDamage(damage))); }

void TSortilegeHandler::AddSortilege(TSortilege* s) {
    if (FActive && s) FActive->AddLast(s);
}

int TSortilegeHandler::CountSortileges() const { return FActive ? FActive->Count() : 0; }

// ---- swapped values ----

TSuperXalObject* TSortilegeHandler::CurrentValue(TSwapKind kind) const {
    if (!FUnit) return nullptr;
    // The camp is read from the unit itself; the other kinds need IISortilegeUnit and read as null
    // without it.
    if (kind == SwapCamp) return FUnit->GetCamp();
    auto* u = dynamic_cast<IISortilegeUnit*>(FUnit);
    if (!u) return nullptr;
    if (kind == SwapCategory) return static_cast<TSuperXalObject*>(u->GetSortilegeIACategory());
    return static_cast<TSuperXalObject*>(u->GetSortilegePathEvaluator());
}

void TSortilegeHandler::SetValue(TSwapKind kind, TSuperXalObject* value) {
    if (!FUnit || !FUnit->IsAlive()) return;  // a dying unit keeps what it has
    if (kind == SwapCamp) {
        // A null camp is ignored, and so is the camp the unit already has, so SetCamp runs only
        // for a real change.
        if (auto* camp = static_cast<TCamp*>(value); camp && camp != FUnit->GetCamp()) FUnit->SetCamp(camp);
        return;
    }
    auto* u = dynamic_cast<IISortilegeUnit*>(FUnit);
    if (!u) return;
    // Null passes through here, unlike for camps, so a unit that had no category or evaluator
    // before the spell gets null back.
    if (kind == SwapCategory) u->SetSortilegeIACategory(static_cast<TUnitIACategory*>(value));
    else u->SetSortilegePathEvaluator(static_cast<TPathControlerCaseEvaluator*>(value));
}

void TSortilegeHandler::PushSwap(TSwapKind kind, TSortilege* spell, TSuperXalObject* value) {
    TSwapStack& stack = FSwaps[kind];
    // The unit's own value is taken only for the first spell and before SetValue changes it. Taken
    // later, it would be another spell's value, and the unit would never get its own back.
    if (stack.Entries.empty()) {
        stack.Base = CurrentValue(kind);
        if (kind == SwapCamp) {
            stack.BaseCamp = new TWeakCamp();
            stack.BaseCamp->Set(static_cast<TCamp*>(stack.Base));
        }
    }
    TSwapEntry e;
    e.Spell = spell;
    e.Value = value;
    if (kind == SwapCamp) {
        e.Camp = new TWeakCamp();
        e.Camp->Set(static_cast<TCamp*>(value));
    }
    // The entry is stacked even when SetValue leaves the unit alone, so every push has an entry
    // for its PopSwap to find.
    stack.Entries.push_back(e);
    SetValue(kind, value);
}

// Say the unit has camp A, spell 1 sets B and spell 2 sets C. If spell 1 ends first, only its
// entry goes and the unit keeps C; when spell 2 ends, no entry is left and the unit returns to A.
// If spell 2 ends first, the unit takes B.
void TSortilegeHandler::PopSwap(TSwapKind kind, TSortilege* spell) {
    TSwapStack& stack = FSwaps[kind];
    auto it = std::find_if(stack.Entries.begin(), stack.Entries.end(),
                           [spell](const TSwapEntry& e) { return e.Spell == spell; });
    if (it == stack.Entries.end()) return;
    // The position and the value are read before erase, which invalidates the iterator.
    const bool newest = it + 1 == stack.Entries.end();
    TSuperXalObject* value = it->Value;
    delete it->Camp;
    stack.Entries.erase(it);
    // Another change came after the spell (an altar's capture, a later camp effect): it stays.
    if (newest && CurrentValue(kind) == value) {
        TSuperXalObject* next = nullptr;
        bool found = false;
        // Searches from the newest remaining spell to the oldest. A camp that no longer exists is
        // skipped in favour of the one below it.
        for (auto e = stack.Entries.rbegin(); e != stack.Entries.rend() && !found; ++e) {
            if (kind != SwapCamp) next = e->Value, found = true;
            else if (TCamp* c = e->Camp->Get()) next = c, found = true;
        }
        if (!found) {
            // No spell is left to supply a value, so the unit's own is used. If that camp is gone
            // too, found stays false and the unit keeps the camp it shows.
            if (kind != SwapCamp) next = stack.Base, found = true;
            else if (TCamp* c = stack.BaseCamp ? stack.BaseCamp->Get() : nullptr) next = c, found = true;
        }
        if (found) SetValue(kind, next);
    }
    // Forgetting the base with the last entry makes the next first push read the unit's value
    // afresh.
    if (stack.Entries.empty()) {
        delete stack.BaseCamp;
        stack.BaseCamp = nullptr;
        stack.Base = nullptr;
    }
}

// Frees the bookkeeping only and sets nothing on the unit; giving values back is the work of
// PopSwap.
void TSortilegeHandler::ClearSwaps() {
    for (TSwapStack& stack : FSwaps) {
        for (TSwapEntry& e : stack.Entries) delete e.Camp;
        stack.Entries.clear();
        delete stack.BaseCamp;
        stack.BaseCamp = nullptr;
        stack.Base = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Spells

void TSortilegeSimple::Attach(TSortilegeHandler* handler) {
    // With a null handler the spell belongs to no list, and OnKill will skip Undo.
    FHandler = handler;
    if (handler) handler->AddSortilege(this);
}

TunitBalise* TSortilegeSimple::GetUnit() const { return FHandler ? FHandler->GetUnit() : nullptr; }

void TSortilegeSimple::OnKill() {
    TSortilege::OnKill();
    // Undo runs only with a handler, which is why overrides use FHandler unchecked. Clearing it
    // afterwards keeps the change from being undone twice.
    if (FHandler) Undo();
    FHandler = nullptr;
}

void TSortilegeWithValueModificator::Undo() {
    // Unregister first, then free; the other order would leave a dangling pointer in the handler's
    // list.
    if (FModificator) FHandler->RemoveModificator(Kind(), FModificator);
    XalFreeAndNil(FModificator);
}

void TSortilegeWithValueModificator::ReleaseResources() {
    // Never killed: its handler is gone already, the modificator is only freed.
    XalFreeAndNil(FModificator);
    TSortilegeSimple::ReleaseResources();
}

// The parameter is the factor for these three kinds, so 1 changes nothing and 0.5 halves the
// value.
TValueModificator* TSortilegeModifDamageInflige::CreateModificator() { return SortilegeFactor(FParameter); }
TValueModificator* TSortilegeModifDamageRecu::CreateModificator() { return SortilegeFactor(FParameter); }
TValueModificator* TSortilegeMultiplicateurVitesse::CreateModificator() { return SortilegeFactor(FParameter); }
TValueModificator* TSortilegeInvisibilite::CreateModificator() { return SortilegeBorne(0, FParameter); }
// The parameter is the upper bound: with 4, a distance of 9 comes out as 4 and a distance of 3
// stays 3.
TValueModificator* TSortilegeLimiteDistanceDeVisionFOW::CreateModificator() { return SortilegeBorne(-10, FParameter); }
TValueModificator* TSortilegeLimiteDistanceDeVisionReaction::CreateModificator() {
    return SortilegeBorne(-10, FParameter);
}
// These bounds serve as a marker, since IsConfused only looks for the list.
TValueModificator* TSortilegeConfusion::CreateModificator() { return SortilegeBorne(0, 1); }

void TSortilegeSwap::Start(TSortilegeHandler* handler, TSortilegeHandler::TSwapKind kind, TSuperXalObject* value) {
    // FKind must be set before the spell can be killed, because Undo uses it to pick the stack to
    // pop.
    FKind = kind;
    Attach(handler);
    if (handler) handler->PushSwap(kind, this, value);
}

void TSortilegeSwap::Undo() { FHandler->PopSwap(FKind, this); }

TSortilegeChangePathControlerCaseEvaluator* TSortilegeChangePathControlerCaseEvaluator::Create(
    TSortilegeHandler* handler, TPathControlerCaseEvaluator* evaluator) {
    auto* s = XalNew<TSortilegeChangePathControlerCaseEvaluator>();
    // The stack stores values as TSuperXalObject and SetValue casts them back according to the
    // kind, so the kind passed here must match the value's real type.
    s->Start(handler, TSortilegeHandler::SwapEvaluator, static_cast<TSuperXalObject*>(evaluator));
    return s;
}

TSortilegeChangeUnitIACategory* TSortilegeChangeUnitIACategory::Create(TSortilegeHandler* handler,
                                                                       TUnitIACategory* category) {
    auto* s = XalNew<TSortilegeChangeUnitIACategory>();
    s->Start(handler, TSortilegeHandler::SwapCategory, static_cast<TSuperXalObject*>(category));
    return s;
}

TSortilegeChangeCamp* TSortilegeChangeCamp::Create(TSortilegeHandler* handler, TCamp* camp) {
    auto* s = XalNew<TSortilegeChangeCamp>();
    // A null camp is stacked as well, but SetValue ignores it and the unit keeps its camp.
    s->Start(handler, TSortilegeHandler::SwapCamp, camp);
    return s;
}

TSortilegeRendIncontrolableParLeJoueur* TSortilegeRendIncontrolableParLeJoueur::Create(TSortilegeHandler* handler) {
    auto* s = XalNew<TSortilegeRendIncontrolableParLeJoueur>();
    s->Attach(handler);
    // A count rather than a swap, so spells can overlap in any order: with two active, ending one
    // lowers their share from 2 to 1 and the player still has no control.
    if (auto* u = dynamic_cast<IISortilegeUnit*>(s->GetUnit())) u->ChangeIncontrolableCount(1);
    return s;
}

void TSortilegeRendIncontrolableParLeJoueur::Undo() {
    // GetUnit still answers here because OnKill clears FHandler only after Undo.
    if (auto* u = dynamic_cast<IISortilegeUnit*>(GetUnit())) u->ChangeIncontrolableCount(-1);
}

// ---- timers ----

void TSortilegeWithTimer::CreateWithPeriod(int32_t turns) {
    IITaskLayer* layer = CombatContext().RecoveryLayer;
    if (!layer) layer = CalqueDivers();
    // A period of 0 or less becomes 1 turn. With no layer at all there is no timer, and the spell
    // never ticks.
    if (layer) FTimer = TMicroTimer_IIOnTimer::CreatePeriod(this, layer, std::max(1, turns));
}

void TSortilegeWithTimer::OnKill() {
    TSortilege::OnKill();
    if (FTimer) FTimer->Kill();
    FTimer = nullptr;
}

void TSortilegeWithTimer::ReleaseResources() {
    // Covers a spell released without a kill; after OnKill the timer is already null.
    if (FTimer) FTimer->Kill();
    FTimer = nullptr;
    TSortilege::ReleaseResources();
}

TSortilegeMaladie* TSortilegeMaladie::Create(TunitBalise* unit, float duree, int32_t changePVParSeconde,
                                             int32_t periodTurns) {
    auto* s = XalNew<TSortilegeMaladie>();
    s->FDuree = duree;
    s->FChangeParSeconde = changePVParSeconde;
    s->FStart = SortilegeNow();
    // The second in progress counts as already handled: an illness starting at 10.4 stores 10 and
    // first acts at second 11.
    s->FLastSecond = int32_t(std::floor(s->FStart));
    s->FUnit = XalNew<TFormationList_OneUnitBalise>();
    s->FUnit->SetUnitBalise(unit);
    s->CreateWithPeriod(periodTurns);
    return s;
}

void TSortilegeMaladie::OnTick() {
    const double now = SortilegeNow();
    // The end is tested before any change. Starting at 10.4 for 3 seconds, the illness ends on the
    // first tick at or after 13.4, having acted at 11, 12 and 13 if a tick fell in each. A whole
    // second first seen on that last tick is not applied.
    if (now - FStart >= double(FDuree)) {
        Kill();
        return;
    }
    TunitBalise* unit = FUnit ? FUnit->GetUnitBalise() : nullptr;
    // With the unit dead or gone nothing is changed, but the timer runs on until the duration is
    // over.
    if (!unit || !unit->IsAlive()) return;
    const int32_t s = int32_t(std::floor(now));
    if (s == FLastSecond) return;
    // Ticks may come several times in a second or skip some. Going from 11 to 14 at -2 per second
    // applies -6 in one change, so slow ticks lose nothing before the end.
    const int32_t seconds = s - FLastSecond;
    FLastSecond = s;
    if (TFightRulesPlugIn* rules = FightRulesOf(unit)) rules->ChangePV(nullptr, float(seconds) * float(FChangeParSeconde));
}

void TSortilegeMaladie::ReleaseResources() {
    // Releases the holder of the unit, not the unit itself.
    if (FUnit) FUnit->Kill();
    FUnit = nullptr;
    TSortilegeWithTimer::ReleaseResources();
}
