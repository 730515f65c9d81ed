/*
 * Walks a group of units through a series of positions, one grouped move order at a time. The
 * descriptor holds the settings and creates one order. When that order starts or resumes it asks
 * GroupeParam for targets and keeps the living units that take cohort orders; each step then
 * either waits for the group or fetches the next position and sends the group there. The dates of
 * the last departure and of the first arrival decide when a wait is over. The group must be
 * selected before the inherited Start or Resume runs, because a step that finds it empty ends the
 * order.
 */
#include "effects/group/EffetFollowPositionEnGroupe.h"

#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "world/cohort/Cohort.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/movement/WayPathHandler.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorAvecCibleParamEtGroupeParam)
void TEffetDescriptorAvecCibleParamEtGroupeParam::BindProperties(
    TPropertyBinder<TEffetDescriptorAvecCibleParamEtGroupeParam>& b) {
    b.prop("GroupeParam", &TEffetDescriptorAvecCibleParamEtGroupeParam::GroupeParam);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetFollowPositionEnGroupe)
void TEffetFollowPositionEnGroupe::BindProperties(TPropertyBinder<TEffetFollowPositionEnGroupe>& b) {
    b.prop("AttenteEnSeconde", &TEffetFollowPositionEnGroupe::AttenteEnSeconde);
    b.prop("_MoveSimple", &TEffetFollowPositionEnGroupe::_MoveSimple);
    b.prop("FormationEnLigne", &TEffetFollowPositionEnGroupe::FormationEnLigne);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderNewEffet_FollowPositionEnGroupe)
void TOrderNewEffet_FollowPositionEnGroupe::BindProperties(TPropertyBinder<TOrderNewEffet_FollowPositionEnGroupe>& b) {
    using O = TOrderNewEffet_FollowPositionEnGroupe;
    b.prop("_Published_EffetFollowPositionEnGroupe", &O::_Published_EffetFollowPositionEnGroupe);
    b.prop("_Published_DateFirstArrive", &O::_Published_DateFirstArrive);
    b.prop("_Published_DateDepart", &O::_Published_DateDepart);
    b.prop("_Published_FirstArrive", &O::_Published_FirstArrive);
}

void AppendGroupEffectClasses(std::vector<TXalClassRef>& list) {
    for (TXalClassRef c : {TEffetDescriptorAvecCibleParamEtGroupeParam::StaticClass(),
                           TEffetFollowPositionEnGroupe::StaticClass(),
                           TOrderNewEffet_FollowPositionEnGroupe::StaticClass()})
        list.push_back(c);
}

namespace {
double GroupeGameTime() {
    const TCFFlags* f = CFFlags();
    return f ? f->FGameTime : 0;
}
}  // namespace

// ---------------------------------------------------------------------------------------------

void TEffetFollowPositionEnGroupe::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner;
    TOrderNewEffet_FollowPositionEnGroupe::Create(order, param, context, this);
}

TXalClassRef TEffetFollowPositionEnGroupe::CibleParamOrderClass() const {
    return TOrderNewEffet_FollowPositionEnGroupe::StaticClass();
}

void TEffetFollowPositionEnGroupe::XalLoaded() {
    TEffetDescriptorAvecCibleParamEtGroupeParam::XalLoaded();
    // The test is written as a negation so that a value that is not a number also falls back to
    // the default, which a plain "<= 0" would let through.
    if (!(AttenteEnSeconde > 0)) AttenteEnSeconde = kDefaultAttente;
}

// ---------------------------------------------------------------------------------------------

TOrderNewEffet_FollowPositionEnGroupe* TOrderNewEffet_FollowPositionEnGroupe::Create(
    TContainerOrder* pere, TSuperXalObject* param, TEffetContextParam* context,
    TEffetFollowPositionEnGroupe* descriptor) {
    auto* o = CreateWithPere<TOrderNewEffet_FollowPositionEnGroupe>(pere);
    o->_Published_Param = param;
    o->_Published_EffetContextParam = context;
    // The same descriptor goes into the inherited field and into the typed one, so the steps can
    // read the group settings without a cast.
    o->_Published_EffetDescriptorAvecCibleParam = descriptor;
    o->_Published_EffetFollowPositionEnGroupe = descriptor;
    return o;
}

void TOrderNewEffet_FollowPositionEnGroupe::AfterConstruction() {
    TOrderNewEffet_FollowPosition::AfterConstruction();
    // SelectGroupe uses both lists without a null test, so they have to exist before the order can
    // start. ReleaseResources frees them.
    FSelected = XalNew<TNewList>();
    FGroupe = XalNew<TFormationList>();
}

void TOrderNewEffet_FollowPositionEnGroupe::ReleaseResources() {
    XalFreeAndNil(FSelected);
    XalFreeAndNil(FGroupe);
    TOrderNewEffet_FollowPosition::ReleaseResources();
}

// Rebuilds the group from the selector. Both lists are emptied first, so a Resume after a Start
// does not add the units a second time. Without a descriptor or selector the group stays empty,
// and the next step finishes the order.
void TOrderNewEffet_FollowPositionEnGroupe::SelectGroupe() {
    FSelected->Clear();
    FGroupe->Clear();
    TEffetFollowPositionEnGroupe* d = _Published_EffetFollowPositionEnGroupe;
    if (!d || !d->GroupeParam) return;
    d->GroupeParam->SelectCibles(TSuperOrder_NewEffet::FindEffetSupport(this), this, _Published_EffetContextParam,
                                 FSelected, nullptr);
    for (int i = 0; i < FSelected->GetCount(); ++i) {
        auto* m = dynamic_cast<TMobile*>(FSelected->GetItem(i));
        TunitBalise* u = m ? m->GetUnitBalise() : nullptr;
        if (!u || !u->IsAlive()) continue;
        // The warriors are the units that take group orders from the cohort helper.
        if (dynamic_cast<IICohortUnit*>(u)) FGroupe->AddLast(u);
        else SendDebugMessage(std::string("ERREUR: Ordre de FollowPositionEnGroupe donné à un ") + u->ClassName());
    }
}

void TOrderNewEffet_FollowPositionEnGroupe::Start() {
    SelectGroupe();
    TOrderNewEffet_FollowPosition::Start();
}

void TOrderNewEffet_FollowPositionEnGroupe::Resume() {
    SelectGroupe();
    TOrderNewEffet_FollowPosition::Resume();
}

void TOrderNewEffet_FollowPositionEnGroupe::Step() {
    if (FGroupe->IsEmpty()) {
        StopTimer();
        Finish();
        return;
    }
    // The first step has no move to wait for, so the arrival test is skipped until one has been
    // given.
    if (_Published_FollowStarted && !IsArrived()) return;
    TXalPosition* p = NextPosition();
    if (!p) {
        StopTimer();
        Finish();
        return;
    }
    TEffetFollowPositionEnGroupe* d = _Published_EffetFollowPositionEnGroupe;
    const bool enLigne = d && d->FormationEnLigne;
    TFormationControler* formations = TFormationControler::Global();
    // The current formation is shared by the whole game. It is remembered here, replaced while the
    // move block is built and given, and put back at the end of the step. TakeCurrentFormation has
    // to run inside that window, or the block would take the player's formation instead of the
    // line.
    const int32_t before = formations ? formations->GetCurrentFormation() : 0;
    if (enLigne && formations) formations->SetCurrentFormation(kFormationEnLigne);
    TD3DVector point;
    p->GetPosition3D(point);
    TOrderInterfaceParam* block =
        d && d->_MoveSimple ? TOrderInterfaceParam::CreateToPoint(FGroupe, false, false, false, p->GetPlancher(), point)
                            : TOrderInterfaceParam::CreateMoveAndAttack(FGroupe, false, false, false, p->GetPlancher(),
                                                                        point);
    if (block && enLigne) block->TakeCurrentFormation();
    // The block is handed to the cohort helper. Without a helper nobody takes it, so it is freed
    // here.
    if (THelperCohorte* helper = THelperCohorte::Global()) helper->GiveOrderToFormation(FGroupe, block, false);
    else XalFree(block);
    _Published_FollowStarted = true;
    // Starts the delay that IsArrived respects: after a departure at 100, no unit is tested before
    // 105.
    _Published_DateDepart = GroupeGameTime();
    // The player's own choice of formation comes back.
    if (enLigne && formations) formations->SetCurrentFormation(before);
}

bool TOrderNewEffet_FollowPositionEnGroupe::IsUnitArrived(TunitBalise* unit, TXalPosition* position) const {
    // A missing unit or position counts as arrived, so it can't hold up the rest of the group.
    if (!unit || !position) return true;
    auto* cohort = dynamic_cast<IICohortUnit*>(unit);
    TWayPathHandler* handler = cohort ? cohort->GetWayPathHandler() : nullptr;
    // A unit still busy on its way has not arrived, however near it is. A unit without a handler
    // is judged by distance and floor alone.
    if (handler && !handler->IsArrivedIdle()) return false;
    TD3DVector here, there;
    unit->GetPosition(here);
    position->GetPosition3D(there);
    // The distance ignores height, so a unit right below or above the goal would pass here; the
    // floor test that follows turns it away. A position without a floor accepts a unit on whatever
    // floor it stands.
    if (VecDistanceXYFast(here, there) >= kCasesArrivee * TGameWorld::kSizeCase) return false;
    TPlancher* floor = position->GetPlancher();
    TMobilePosition* mp = unit->GetMobilePosition();
    return !floor || (mp && mp->GetPlancher() == floor);
}

bool TOrderNewEffet_FollowPositionEnGroupe::IsArrived() {
    const double now = GroupeGameTime();
    if (now < _Published_DateDepart + kDelaiAvantArrivee) return false;
    bool all = true;
    // The loop doesn't stop at the first unit still walking, since a later one may be the first
    // arrival whose date has to be noted.
    for (int i = 0; i < FGroupe->Count(); ++i) {
        if (IsUnitArrived(FGroupe->GetUnitAt(i), _Published_CurrentXalPositionToGo)) {
            if (!_Published_FirstArrive) {
                _Published_FirstArrive = true;
                _Published_DateFirstArrive = now;
            }
        } else {
            all = false;
        }
    }
    const float attente = _Published_EffetFollowPositionEnGroupe
                              ? _Published_EffetFollowPositionEnGroupe->AttenteEnSeconde
                              : TEffetFollowPositionEnGroupe::kDefaultAttente;
    // With a first arrival at 200 and a wait of 10, the group goes on as soon as everyone is
    // there, or at the first check after 210, leaving stragglers to get the next order on their
    // way.
    const bool pass = all || (_Published_FirstArrive && now > _Published_DateFirstArrive + attente);
    // Cleared so that the next leg notes its own first arrival. An old date would let that leg
    // pass as soon as the starting delay is over.
    if (pass) _Published_FirstArrive = false;
    return pass;
}
