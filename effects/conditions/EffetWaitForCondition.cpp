/*
 * Creates and runs the orders behind two condition effects. The waiting effect creates an order
 * that selects its targets and tests its condition on a timer, finishing once it holds; the effect
 * also keeps these orders in FRunning, so that an event can have them tested at once. The testing
 * effect creates an order that selects targets, tests once per start or resume and runs one of two
 * effects as its children. Both orders pass themselves to the condition, which can reach the
 * target units through the functions at the end.
 */
#include "effects/conditions/EffetWaitForCondition.h"

#include "effects/conditions/Condition.h"
#include "effects/targets/CibleInfo.h"
#include "world/units/EffetContextParam.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "platform/Random.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetWaitForConditionIsTrue)
void TEffetWaitForConditionIsTrue::BindProperties(TPropertyBinder<TEffetWaitForConditionIsTrue>& b) {
    b.prop("Condition", &TEffetWaitForConditionIsTrue::Condition);
    b.prop("_EveryTurn", &TEffetWaitForConditionIsTrue::_EveryTurn);
    b.prop("MiseAJourEvent", &TEffetWaitForConditionIsTrue::MiseAJourEvent).owned();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetTestForConditionIsTrueOrFalse)
void TEffetTestForConditionIsTrueOrFalse::BindProperties(TPropertyBinder<TEffetTestForConditionIsTrueOrFalse>& b) {
    b.prop("EffetIfTRUE", &TEffetTestForConditionIsTrueOrFalse::EffetIfTRUE);
    b.prop("EffetIfFALSE", &TEffetTestForConditionIsTrueOrFalse::EffetIfFALSE);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderNewEffet_ConditionIsTrue)
void TOrderNewEffet_ConditionIsTrue::BindProperties(TPropertyBinder<TOrderNewEffet_ConditionIsTrue>& b) {
    using O = TOrderNewEffet_ConditionIsTrue;
    b.prop("_Published_EffetDescriptor", &O::_Published_EffetDescriptor);
    b.prop("_Published_EffetContextParam", &O::_Published_EffetContextParam);
    b.prop("_Published_Param", &O::_Published_Param);
    b.prop("_Published_Condition", &O::_Published_Condition);
    b.prop("_Published_EveryTurn", &O::_Published_EveryTurn);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderNewEffet_TestForConditionIsTrueOrFalse)
void TOrderNewEffet_TestForConditionIsTrueOrFalse::BindProperties(
    TPropertyBinder<TOrderNewEffet_TestForConditionIsTrueOrFalse>& b) {
    using O = TOrderNewEffet_TestForConditionIsTrueOrFalse;
    b.prop("_Published_Condition", &O::_Published_Condition);
    b.prop("_Published_EffetIfTRUE", &O::_Published_EffetIfTRUE);
    b.prop("_Published_FEffetIfFALSE", &O::_Published_FEffetIfFALSE);
}

namespace {
// Each target mobile that shows a unit adds that unit.
void CondAddTargetUnits(TNewList* mobiles, TFormationList* units) {
    // Items that are no mobile, or that show no unit, are skipped. The units therefore do not line
    // up by index with the mobiles.
    for (int i = 0; i < mobiles->GetCount(); ++i) {
        auto* m = dynamic_cast<TMobile*>(mobiles->GetItem(i));
        TunitBalise* u = m ? m->GetUnitBalise() : nullptr;
        if (u) units->AddLast(u);
    }
}
}  // namespace

// ---- the waiting effect ----
void TEffetWaitForConditionIsTrue::XalLoaded() {
    // The event is optional: without it, waiting orders are tested by their own timer only.
    TEffetDescriptorAvecCibleParam::XalLoaded();
    if (MiseAJourEvent) MiseAJourEvent->SetEvent(TXalNotifyEvent::Of<&TEffetWaitForConditionIsTrue::OnMiseAJour>(this));
}

void TEffetWaitForConditionIsTrue::ReleaseResources() {
    // Killing the list and clearing the pointer makes a second release harmless here, and
    // CheckRunningOrders returns at once when it finds no list.
    if (FRunning) {
        FRunning->Kill();
        FRunning = nullptr;
    }
    // An event object that outlives its descriptor must not call it back.
    if (MiseAJourEvent) MiseAJourEvent->SetEvent({});
    if (TKillAndXalFreeComportement::IsGloballyActive()) XalFreeAndNil(MiseAJourEvent);
    TEffetDescriptorAvecCibleParam::ReleaseResources();
}

// The order receives this descriptor and not the owner, because it later reads the target
// selection from the descriptor's CibleParam. The list is made with the first order, so an effect
// that was never launched has none.
void TEffetWaitForConditionIsTrue::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner;
    TOrderNewEffet_ConditionIsTrue* o = TOrderNewEffet_ConditionIsTrue::Create(order, _EveryTurn, param, context, this);
    o->SetNonPausable(NonPausable);
    if (!FRunning) FRunning = XalNew<TContainerOrderKillableList>();
    FRunning->AddLast(o);
}

void TEffetWaitForConditionIsTrue::OnMiseAJour(TSuperXalObject* sender, int32_t value) {
    (void)sender, (void)value;
    CheckRunningOrders();
}

// Lets waiting orders finish without waiting for their next timer step. An order whose condition
// is still false is left as it is and goes on with its timer.
void TEffetWaitForConditionIsTrue::CheckRunningOrders() {
    if (!FRunning) return;
    // A snapshot: finishing an order kills it, which takes it out of the running list.
    TNewList* orders = FRunning->ToNewList();
    for (int i = 0; i < orders->GetCount(); ++i) {
        auto* o = dynamic_cast<TOrderNewEffet_ConditionIsTrue*>(orders->GetItem(i));
        // A condition or a Finish earlier in this loop may have ended an order that the snapshot
        // still lists, so its state is checked just before the test.
        if (!o || o->IsXalDead() || o->IsDying() || !o->IsInRun()) continue;
        if (o->EvaluateNow()) {
            // Cleared before Finish, so that a nested call of CheckRunningOrders passes over this
            // order instead of finishing it twice.
            o->SetIsInRun(false);
            o->Finish();
        }
    }
    // Frees the snapshot list made above; FRunning is another list and stays.
    XalFree(orders);
}

// ---- the testing effect ----
TXalClassRef TEffetTestForConditionIsTrueOrFalse::CibleParamOrderClass() const {
    return TOrderNewEffet_TestForConditionIsTrueOrFalse::StaticClass();
}

// The static_cast relies on CibleParamOrderClass returning the testing order class or one derived
// from it; an override that breaks this breaks the cast. Unlike the waiting effect, this one does
// not put its order in FRunning, so CheckRunningOrders does not reach it.
void TEffetTestForConditionIsTrueOrFalse::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                       TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner;
    auto* o = static_cast<TOrderNewEffet_TestForConditionIsTrueOrFalse*>(
        TOrderNewEffet_WithCibleParam::Create(CibleParamOrderClass(), order, param, context, this));
    o->_Published_Condition = Condition;
    o->_Published_EffetIfTRUE = EffetIfTRUE;
    o->_Published_FEffetIfFALSE = EffetIfFALSE;
}

// Lists the resources of both branches, since which one runs is known only when the condition is
// tested.
void TEffetTestForConditionIsTrueOrFalse::EnumerateRessources(TNewList* list) {
    if (EffetIfTRUE) EffetIfTRUE->EnumerateRessources(list);
    if (EffetIfFALSE) EffetIfFALSE->EnumerateRessources(list);
}

// ---- the waiting order ----
TOrderNewEffet_ConditionIsTrue* TOrderNewEffet_ConditionIsTrue::Create(TContainerOrder* pere, bool everyTurn,
                                                                       TSuperXalObject* param,
                                                                       TEffetContextParam* context,
                                                                       TEffetWaitForConditionIsTrue* descriptor) {
    // Without a descriptor the order gets priority 0 and no condition. The condition is copied
    // here, so setting another one on the descriptor later does not change orders that already
    // exist.
    auto* o = CreateNumbered<TOrderNewEffet_ConditionIsTrue>(pere, descriptor ? descriptor->Priorite : 0);
    o->_Published_EveryTurn = everyTurn;
    o->_Published_Param = param;
    o->_Published_EffetContextParam = context;
    o->_Published_EffetDescriptor = descriptor;
    o->_Published_Condition = descriptor ? descriptor->Condition : nullptr;
    return o;
}

void TOrderNewEffet_ConditionIsTrue::ReleaseResources() {
    if (FUnits) {
        FUnits->Kill();
        FUnits = nullptr;
    }
    TOrderPatternWithTimerWithNumeroCalque::ReleaseResources();
}

// Resume comes through here too, so an existing list is kept and not made twice.
void TOrderNewEffet_ConditionIsTrue::Start() {
    if (!FUnits) FUnits = XalNew<TFormationList>();
    TOrderPatternWithTimerWithNumeroCalque::Start();
}

// XalRandom(5) draws 0 to 4, so a draw of 3 gives 0.5 + 0.3 = 0.8 seconds.
float TOrderNewEffet_ConditionIsTrue::GetPeriodInSeconds() { return 0.5f + float(XalRandom(5)) / 10.0f; }

// While the condition is false nothing is changed, and the timer brings the next try. Once it
// holds, the timer is stopped before Finish so that no further step comes for a finished order.
void TOrderNewEffet_ConditionIsTrue::Step() {
    if (!EvaluateNow()) return;
    StopTimer();
    Finish();
}

// Called by Step and by CheckRunningOrders, possibly before Start, which is why the list is also
// made here. The targets are selected anew for each test, so the condition sees the present ones
// and not those of the launch.
bool TOrderNewEffet_ConditionIsTrue::EvaluateNow() {
    if (!FUnits) FUnits = XalNew<TFormationList>();
    FUnits->Clear();
    auto* selector = _Published_EffetDescriptor
                         ? dynamic_cast<TCibleSelectionneur*>(_Published_EffetDescriptor->CibleParam)
                         : nullptr;
    // Without a selector the unit list stays empty, but the condition is still tested.
    if (selector) {
        TNewList* mobiles = XalNew<TNewList>();
        selector->SelectCibles(TSuperOrder_NewEffet::FindEffetSupport(this), GetPere(), _Published_EffetContextParam,
                               mobiles, nullptr);
        CondAddTargetUnits(mobiles, FUnits);
        XalFree(mobiles);
    }
    // The order passes itself, so the condition can read its context, launch object and units.
    // Without a condition the answer is false and the order keeps waiting.
    const bool holds = _Published_Condition && _Published_Condition->Evaluate(this);
    // The order may have been killed by what the condition did; its list went with it then.
    if (FUnits) FUnits->Clear();
    return holds;
}

// ---- the testing order ----
void TOrderNewEffet_TestForConditionIsTrueOrFalse::ReleaseResources() {
    if (FUnits) {
        FUnits->Kill();
        FUnits = nullptr;
    }
    TOrderNewEffet_WithCibleParam::ReleaseResources();
}

// Serves both Start and Resume. A resume also selects the targets and tests the condition again,
// so the branch may differ from the one taken before.
void TOrderNewEffet_TestForConditionIsTrueOrFalse::Run(bool resume) {
    FMobile = FindEffetSupport(this);
    FMobiles->Clear();
    FBrains->Clear();
    SelectTargets();
    if (!FUnits) FUnits = XalNew<TFormationList>();
    FUnits->Clear();
    // Has to follow SelectTargets, as the units are taken from FMobiles, and precede Evaluate,
    // which may ask for them. The list is not emptied after the test, unlike in the waiting order.
    CondAddTargetUnits(FMobiles, FUnits);
    const bool holds = _Published_Condition && _Published_Condition->Evaluate(this);
    // A true answer without a true branch runs the false one.
    TEffetDescriptor* branch = holds && _Published_EffetIfTRUE ? _Published_EffetIfTRUE : _Published_FEffetIfFALSE;
    // The branch adds its orders as children of this one. It receives the same context and launch
    // object, so the conditions inside it see the same launcher.
    if (branch) branch->CreateOrders(_Published_EffetDescriptorAvecCibleParam, this, _Published_EffetContextParam,
                                     _Published_Param);
    // With no branch, or a branch that created no order, there is no child to wait for and the
    // order finishes at once.
    if (HasNoFils()) Finish();
    else if (resume) ResumeFirstFils();
    else StartFirstFils();
}

// ---- target lists of orders, for the conditions ----
bool GetOrderTargetMobiles(TSuperXalObject* order, TNewList* out) {
    // A waiting order keeps units, not mobiles, so the way back goes through each unit's position:
    // its model mobile if there is one, else the position itself. Units without a position add
    // nothing. The answer is true even when nothing was appended; it tells the kind of order, not
    // that targets exist.
    if (auto* wait = dynamic_cast<TOrderNewEffet_ConditionIsTrue*>(order)) {
        if (TFormationList* units = wait->GetTargetUnits())
            for (int i = 0; i < units->Count(); ++i)
                if (TMobilePosition* p = units->GetUnitAt(i) ? units->GetUnitAt(i)->GetMobilePosition() : nullptr)
                    out->Add(p->GetModelMobile() ? p->GetModelMobile() : p);
        return true;
    }
    if (auto* withTargets = dynamic_cast<TOrderNewEffet_WithCibleParam*>(order)) {
        if (TNewList* mobiles = withTargets->GetTargetMobiles()) out->AddList(mobiles);
        return true;
    }
    return false;
}

// May also return null for a waiting or testing order that has not yet made its list, so callers
// need to test the result.
TFormationList* GetConditionOrderUnits(TSuperXalObject* order) {
    if (auto* wait = dynamic_cast<TOrderNewEffet_ConditionIsTrue*>(order)) return wait->GetTargetUnits();
    if (auto* test = dynamic_cast<TOrderNewEffet_TestForConditionIsTrueOrFalse*>(order)) return test->GetTargetUnits();
    return nullptr;
}
