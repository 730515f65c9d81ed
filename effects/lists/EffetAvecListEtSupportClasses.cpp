/*
 * Turns list effects into orders and runs them. CreateOrders and Launch make one order of the
 * class that ListOrderClass names; when that order starts, OnStart checks visibility and frame
 * rate, attaches the support, builds the run-time context and only then asks the descriptor to
 * create the children. Random combinations replace that last step with weighted draws from a
 * working list. The simultaneous order starts all its children together, and the competition ends
 * with the first child that finishes.
 */
#include "effects/lists/EffetAvecListEtSupportClasses.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "app/tasks/TaskControler.h"
#include "effects/context/EffetContextParamKardun.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "platform/Random.h"
#include "world/mobiles/Mobile.h"

XAL_IMPLEMENT_CLASS(TEffetAvecListEtSupport_SuperConcrete)
XAL_IMPLEMENT_CLASS(TEffetSequentiel)
XAL_IMPLEMENT_CLASS(TEffetSimultane)
XAL_IMPLEMENT_CLASS(TEffetCompetition)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetRandomCombinaison)
void TEffetRandomCombinaison::BindProperties(TPropertyBinder<TEffetRandomCombinaison>& b) {
    b.prop("NbElement", &TEffetRandomCombinaison::NbElement);
    b.prop("RandomNbElement", &TEffetRandomCombinaison::RandomNbElement);
    b.prop("DoublonPossible", &TEffetRandomCombinaison::DoublonPossible);
}
XAL_IMPLEMENT_CLASS(TEffetRandomCombinaisonSequentiel)
XAL_IMPLEMENT_CLASS(TEffetRandomCombinaisonSimultane)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffetForEffetAvecList)
void TOrder_NewEffetForEffetAvecList::BindProperties(TPropertyBinder<TOrder_NewEffetForEffetAvecList>& b) {
    b.prop("_Published_EffetDescriptor", &TOrder_NewEffetForEffetAvecList::_Published_EffetDescriptor);
    b.prop("_Published_EffetContextParam", &TOrder_NewEffetForEffetAvecList::_Published_EffetContextParam);
    b.prop("_Published_Param", &TOrder_NewEffetForEffetAvecList::_Published_Param);
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffetSequentiel)
XAL_IMPLEMENT_CLASS(TOrder_NewEffetSimultanee)
XAL_IMPLEMENT_CLASS(TOrder_NewEffetCompetition)

TXalClassRef TEffetSequentiel::ListOrderClass() const { return TOrder_NewEffetSequentiel::StaticClass(); }
TXalClassRef TEffetSimultane::ListOrderClass() const { return TOrder_NewEffetSimultanee::StaticClass(); }
TXalClassRef TEffetCompetition::ListOrderClass() const { return TOrder_NewEffetCompetition::StaticClass(); }
// The random lists use the order classes of the plain lists: the draw is over once
// CreateChildOrders returns, and the order just runs what was drawn.
TXalClassRef TEffetRandomCombinaisonSequentiel::ListOrderClass() const {
    return TOrder_NewEffetSequentiel::StaticClass();
}
TXalClassRef TEffetRandomCombinaisonSimultane::ListOrderClass() const {
    return TOrder_NewEffetSimultanee::StaticClass();
}

// ---------------------------------------------------------------------------------------------
// Concrete lists

void TEffetAvecListEtSupport_SuperConcrete::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                         TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner;
    // A null mobile makes ReferenceMobile look further up the chain, and the first visibility test
    // in OnStart does not apply.
    if (TXalClassRef cls = ListOrderClass())
        TOrder_NewEffetForEffetAvecList::Create(cls, order, param, context, this, GetMobileFactory(), nullptr);
}

void TEffetAvecListEtSupport_SuperConcrete::Launch(TContainerOrder* order, TMobile* mobile,
                                                   TEffetContextParam* context, TSuperXalObject* param) {
    if (TXalClassRef cls = ListOrderClass())
        TOrder_NewEffetForEffetAvecList::Create(cls, order, param, context, this, GetMobileFactory(), mobile);
}

void TEffetRandomCombinaison::XalLoaded() {
    TEffetAvecListEtSupport_SuperConcrete::XalLoaded();
    // Only a list with no random part is raised to one element: with NbElement 0 and
    // RandomNbElement 3, a launch may still draw nothing.
    if (NbElement <= 0 && RandomNbElement == 0) NbElement = 1;
    // A single draw cannot repeat itself, and the path with repetition leaves the working list in
    // its loaded order.
    if (NbElement == 1 && RandomNbElement == 0) DoublonPossible = true;
    // Freed first so that a second load does not leak the earlier list. Draws reorder this list
    // and leave EffetList as it was loaded.
    XalFreeAndNil(FWorkingList);
    FWorkingList = XalNew<TNewList>();
    if (EffetList) FWorkingList->AssignList(EffetList);
}

void TEffetRandomCombinaison::ReleaseResources() {
    XalFreeAndNil(FWorkingList);
    TEffetAvecListEtSupport_SuperConcrete::ReleaseResources();
}

// With weights 2, 0 and 3 the draw is 0 to 4: 0 and 1 pick the first element, 2 picks the second
// although it weighs nothing, 3 and 4 pick the third.
int TEffetRandomCombinaison::PickByWeight(TNewList* list, int count) {
    auto weight = [list](int i) -> int64_t {
        // A negative weight, or an item that is not an effect descriptor, counts as 0.
        auto* e = dynamic_cast<TEffetDescriptor*>(list->GetItem(i));
        return e && e->PoidsPourProba > 0 ? e->PoidsPourProba : 0;
    };
    // Summed in 64 bits so that large weights do not wrap, then capped because XalRandom takes a
    // 32-bit bound.
    int64_t total = 0;
    for (int i = 0; i < count; ++i) total += weight(i);
    const int64_t a = total > 0 ? XalRandom(int32_t(std::min<int64_t>(total, INT32_MAX))) : 0;
    // The first element whose span [t, t + w) holds the draw, or whose span starts at it: an
    // element of no weight is drawn when the draw falls on the weights before it (so with every
    // weight 0, the first element).
    int64_t before = 0;
    for (int i = 0; i < count; ++i) {
        const int64_t w = weight(i);
        if (a == before || (before <= a && a < before + w)) return i;
        before += w;
    }
    // The draw is below the total, so some span holds it whenever there is an element. A count of
    // 0 would come here and give -1, which is why the callers make sure that elements are left.
    return count - 1;
}

void TEffetRandomCombinaison::BuildElement(TSuperXalObject* element, TContainerOrder* order,
                                           TEffetContextParam* context, TSuperXalObject* param) {
    auto* e = dynamic_cast<TEffetDescriptor*>(element);
    // The skipped item still uses up one of the elements wanted, since the caller counts it as
    // built.
    if (!e) return;  // reported by Check
    if (e->FireAndForget) {
        auto* f = TContainerOrder::CreateWithPere<TOrder_NewEffet_FireAndForget>(order);
        f->_Published_EffetDescriptor = e;
    } else {
        e->CreateOrders(this, order, context, param);
    }
}

void TEffetRandomCombinaison::CreateChildOrders(TContainerOrder* order, TEffetContextParam* context,
                                                TSuperXalObject* param) {
    // A descriptor used without its load hook draws from its own list.
    if (!FWorkingList) {
        FWorkingList = XalNew<TNewList>();
        if (EffetList) FWorkingList->AssignList(EffetList);
    }
    // Counted wide: data near the integer limit must neither wrap nor build for ever.
    int64_t wanted = NbElement;
    // The bound is one more than RandomNbElement so that the full number can come up: NbElement 2
    // and RandomNbElement 3 give 2 to 5 elements. A negative RandomNbElement adds nothing.
    if (RandomNbElement >= 0)
        wanted += XalRandom(int32_t(std::min<int64_t>(int64_t(RandomNbElement) + 1, INT32_MAX)));
    if (wanted > kMaxElementsPerLaunch) {
        SendDebugMessage("Combinaison aleatoire [" + GetQDLName(this) + "] : " + std::to_string(wanted) +
                         " elements demandes, " + std::to_string(kMaxElementsPerLaunch) + " construits");
        wanted = kMaxElementsPerLaunch;
    }
    // The cast fits: the cap bounds the value above and NbElement below. A negative count builds
    // nothing, as both loops ask for n > 0.
    int n = int(wanted);
    int c = FWorkingList->GetCount();
    if (c == 0) return;
    if (DoublonPossible) {
        for (; n > 0; --n) BuildElement(FWorkingList->GetItem(PickByWeight(FWorkingList, c)), order, context, param);
        return;
    }
    // Each drawn element is swapped with the last of the first c, then c shrinks past it. From A,
    // B, C, D a draw of B leaves A, D, C, B, and the next draw sees only A, D, C. Asking for more
    // than the list holds builds each element once and stops.
    while (n > 0 && c > 0) {
        const int i = PickByWeight(FWorkingList, c);
        TSuperXalObject* e = FWorkingList->GetItem(i);
        BuildElement(e, order, context, param);
        FWorkingList->Put(i, FWorkingList->GetItem(c - 1));
        FWorkingList->Put(c - 1, e);
        --c;
        --n;
    }
}

// ---------------------------------------------------------------------------------------------
// List orders

TOrder_NewEffetForEffetAvecList* TOrder_NewEffetForEffetAvecList::Create(TXalClassRef cls, TContainerOrder* pere,
                                                                         TSuperXalObject* param,
                                                                         TEffetContextParam* context,
                                                                         TEffetAvecListEtSupport* descriptor,
                                                                         IIMobileFactory* support, TMobile* mobile) {
    // A class that is not a list order fails the cast and gives null. OnStart reads the fields set
    // below, so they must be filled in before the order starts.
    auto* o = dynamic_cast<TOrder_NewEffetForEffetAvecList*>(TContainerOrder::CreateWithPere(cls, pere));
    if (!o) return nullptr;
    o->FParentOrder = pere;
    o->_Published_Param = param;
    o->_Published_EffetContextParam = context;
    o->_Published_EffetDescriptor = descriptor;
    o->FSupport = support;
    o->FMobileWhereToAdd = mobile;
    return o;
}

float TOrder_NewEffetForEffetAvecList::CurrentFPS() {
    const TTaskControler* t = TaskControler();
    const float duree = t ? t->GetDureeTourPrecedentEnSec() : 0.0f;
    // The small term avoids a division by zero. A turn of 0.04 s gives about 25; a zero duration
    // or no task controller gives about 100000, which a list with a lower LimitMaxFPS treats as
    // too fast.
    return 1.0f / (duree + 0.00001f);
}

TMobile* TOrder_NewEffetForEffetAvecList::ReferenceMobile() const {
    // The list's own support comes first, so the answer can change once AttachSupport has run;
    // OnStart and OnResume therefore attach before they build the context.
    if (TMobile* s = GetSupportMobile()) return s;
    if (FMobileWhereToAdd) return FMobileWhereToAdd;
    return FindEffetSupport(this);
}

void TOrder_NewEffetForEffetAvecList::BuildRunTimeContext() {
    TEffetAvecListEtSupport* d = _Published_EffetDescriptor;
    if (!d || !d->Context) return;
    SetContext(nullptr);
    // Create records FParentOrder; an order made another way has none and uses its direct parent.
    SetContext(d->Context->CreateRunTime(ReferenceMobile(), FParentOrder ? FParentOrder : GetPere(),
                                         _Published_EffetContextParam));
}

void TOrder_NewEffetForEffetAvecList::OnStart() {
    TEffetAvecListEtSupport* d = _Published_EffetDescriptor;
    // Set before the tests so that every early return leaves the order marked as skipped; it is
    // cleared once they have all passed.
    FSkipped = true;
    if (!d) return;
    const float fps = CurrentFPS();
    // A list with its own support is tested on the launch mobile here, before a support is
    // attached for something out of sight. The later test covers the other lists and the support
    // itself.
    if (d->DoNothingSiInvisible && d->Support && FMobileWhereToAdd && !FMobileWhereToAdd->IsVisible()) return;
    // The lower limit is included and the upper one is not: with limits 20 and 60, a rate of 20
    // plays and 60 is skipped.
    if (fps < d->LimitMinFPS || fps >= d->LimitMaxFPS) return;
    AttachSupport();
    BuildRunTimeContext();
    if (d->DoNothingSiInvisible) {
        TMobile* ref = ReferenceMobile();
        if (!ref || !ref->IsVisible()) return;
    }
    FSkipped = false;
    if (!d->DoNothingSiInvisible) {
        d->CreateChildOrders(this, _Published_EffetContextParam, _Published_Param);
        return;
    }
    // A list that plays only in view builds what the screen shows: what it draws while building
    // (its random picks) comes from the presentation's generator, so that the simulation's draws
    // do not depend on the view.
    TXalRandomGenerator* simulation = SetXalRandomGenerator(&XalVisualRandomGenerator());
    // The previous generator must come back on both ways out; left in place, the visual one would
    // feed the simulation's later draws.
    try {
        d->CreateChildOrders(this, _Published_EffetContextParam, _Published_Param);
    } catch (...) {
        SetXalRandomGenerator(simulation);
        throw;
    }
    SetXalRandomGenerator(simulation);
}

// The visibility and frame-rate tests are not repeated, and creating children here would double
// the restored ones.
void TOrder_NewEffetForEffetAvecList::OnResume() {
    AttachSupport();
    BuildRunTimeContext();
}

// The search starts with `order` itself and passes over orders without a context, even when their
// descriptor matches. With a null descriptor, the first effect order that has a context answers,
// whether or not it is a list.
TContextRunTimeForEffet* TOrder_NewEffetForEffetAvecList::FindRunTimeContext(const TContainerOrder* order,
                                                                             const TEffetDescriptor* descriptor) {
    const TContainerOrder* o = order;
    while (o) {
        if (auto* e = dynamic_cast<const TSuperOrder_NewEffet*>(o)) {
            if (TContextRunTimeForEffet* c = e->GetContext()) {
                if (!descriptor) return c;
                auto* l = dynamic_cast<const TOrder_NewEffetForEffetAvecList*>(e);
                if (l && l->_Published_EffetDescriptor == descriptor) return c;
            }
            o = e->GetPereOrder();
        } else {
            o = o->GetPere();
        }
    }
    return nullptr;
}

void TOrder_NewEffetSimultanee::Start() {
    OnStart();
    // The order may be gone after OnStart, so this is checked before its children are touched. A
    // skipped or empty list has no children and finishes here.
    if (IsOrderGone(this)) return;
    if (HasNoFils()) {
        Finish();
        return;
    }
    StartAllFils();
    // Children that killed themselves at their start never finish: none left is done too.
    if (!IsOrderGone(this) && HasNoFils()) Finish();
}

void TOrder_NewEffetSimultanee::Resume() {
    OnResume();
    if (IsOrderGone(this)) return;
    ResumeAllOrFinish();
}

// Unlike the simultaneous order, this one does not wait for the other children. The finished child
// is killed first, and the check then keeps an order that is already gone from finishing.
void TOrder_NewEffetCompetition::OnFilsFinished(TContainerOrder* fils) {
    fils->Kill();
    // Our parent kills us, and with us the children still running.
    if (!IsOrderGone(this)) Finish();
}
