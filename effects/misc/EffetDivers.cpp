/*
 * Provides the small script effects (waits, a push along a heading, a trigger call, repeats, camp
 * and nationality changes, naming a unit, restoring selections) together with the orders that
 * carry them out. A descriptor holds the data: XalLoaded corrects or reports bad values, then
 * CreateOrders hangs one or more orders under the container it is given. The orders do the work
 * later, through Start, Act or the timer steps, and keep their progress in their own fields, so
 * one descriptor can serve several running orders. Selection and animation requests go through
 * hooks in EffectsImports, each tested before it is called.
 */
#include "effects/misc/EffetDivers.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "app/tasks/TaskControler.h"
#include "effects/EffectsContext.h"
#include "effects/targets/CibleInfo.h"
#include "effects/values/XalValueAccesseur.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "platform/Random.h"
#include "qdl/db/QDLDatabase.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

namespace {

void DiversOkBox(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}

// The mobile where the nearest enclosing effect order adds, as a position mobile.
TMobilePosition* DiversPositionOfEffetOrder(const TContainerOrder* order) {
    // The mobile named by the enclosing effect order has priority, and the effect's support is
    // only the fallback. A mobile that is already a position mobile is returned as it is; for
    // another one its attached position mobile is returned, so callers must expect null.
    TSuperOrder_NewEffet* e = TSuperOrder_NewEffet::FindEffetOrder(order);
    TMobile* m = e ? e->GetMobileWhereToAdd() : nullptr;
    if (!m) m = TSuperOrder_NewEffet::FindEffetSupport(order);
    if (!m) return nullptr;
    if (auto* p = dynamic_cast<TMobilePosition*>(m)) return p;
    return m->GetMobilePosition();
}

// The unit that carries the effect, or null when there is no support, no unit or the unit is no
// longer alive. Callers therefore need only one test before they act on it.
TunitBalise* DiversEffetUnit(const TContainerOrder* order) {
    TMobile* m = TSuperOrder_NewEffet::FindEffetSupport(order);
    TunitBalise* u = m ? m->GetUnitBalise() : nullptr;
    return u && u->IsAlive() ? u : nullptr;
}

// Without the flags object the turn stays at 0, so RunOnce then sees all its launches as belonging
// to one turn.
int32_t DiversTurnNumber() {
    const TCFFlags* f = CFFlags();
    return f ? f->FTurnNumber : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Classes and properties

XAL_IMPLEMENT_CLASS(TWaitForEver)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TWaitPrecis)
void TWaitPrecis::BindProperties(TPropertyBinder<TWaitPrecis>& b) {
    // The quoted names are the keys by which QDL data addresses these fields, so they have to stay
    // as they are even if a C++ member is renamed.
    b.prop("DureeEnSecondes", &TWaitPrecis::DureeEnSecondes);
    b.prop("DureeEnSecondesRandomFactor", &TWaitPrecis::DureeEnSecondesRandomFactor);
    b.prop("_NegativeValueIsZero", &TWaitPrecis::_NegativeValueIsZero);
    b.prop("DureeEnTour", &TWaitPrecis::DureeEnTour);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TWaitUntilMobilePositionImmobile)
void TWaitUntilMobilePositionImmobile::BindProperties(TPropertyBinder<TWaitUntilMobilePositionImmobile>& b) {
    b.prop("NbTourSurete", &TWaitUntilMobilePositionImmobile::NbTourSurete);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_WaitUntil_MobilePositionImmobile)
void TOrder_NewEffet_WaitUntil_MobilePositionImmobile::BindProperties(
    TPropertyBinder<TOrder_NewEffet_WaitUntil_MobilePositionImmobile>& b) {
    using O = TOrder_NewEffet_WaitUntil_MobilePositionImmobile;
    b.prop("_Published_MobilePosition", &O::_Published_MobilePosition);
    b.prop("_Published_NbTourSurete", &O::_Published_NbTourSurete);
    b.prop("_Published_NbTourImmobile", &O::_Published_NbTourImmobile);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDeplaceMobilePositionVersOrientation)
void TDeplaceMobilePositionVersOrientation::BindProperties(TPropertyBinder<TDeplaceMobilePositionVersOrientation>& b) {
    b.prop("DureeEnSecondes", &TDeplaceMobilePositionVersOrientation::DureeEnSecondes);
    b.prop("Vitesse", &TDeplaceMobilePositionVersOrientation::Vitesse);
    b.prop("Distance", &TDeplaceMobilePositionVersOrientation::Distance);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_DeplaceMobilePositionVersOrientation)
void TOrder_NewEffet_DeplaceMobilePositionVersOrientation::BindProperties(
    TPropertyBinder<TOrder_NewEffet_DeplaceMobilePositionVersOrientation>& b) {
    using O = TOrder_NewEffet_DeplaceMobilePositionVersOrientation;
    b.prop("_Published_Vitesse", &O::_Published_Vitesse);
    b.prop("_Published_MobilePosition", &O::_Published_MobilePosition);
    b.prop("_Published_DistanceDejaParcouru", &O::_Published_DistanceDejaParcouru);
    b.prop("_Published_DistanceTheorique", &O::_Published_DistanceTheorique);
}
XAL_IMPLEMENT_CLASS(TTriger_Declenchor)
XAL_IMPLEMENT_CLASS(TOrder_TrigerDeclenchor)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetRepeat_Super)
void TEffetRepeat_Super::BindProperties(TPropertyBinder<TEffetRepeat_Super>& b) {
    b.prop("NbFois", &TEffetRepeat_Super::NbFois);
    b.prop("NbFoisAccesseur", &TEffetRepeat_Super::NbFoisAccesseur);
    b.prop("Effet", &TEffetRepeat_Super::Effet);
    b.prop("RandomNbFois", &TEffetRepeat_Super::RandomNbFois);
}
XAL_IMPLEMENT_CLASS(TEffetRepeatSequentiel)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetRepeatSimultane)
void TEffetRepeatSimultane::BindProperties(TPropertyBinder<TEffetRepeatSimultane>& b) {
    b.prop("DureePauseIntermediaire", &TEffetRepeatSimultane::DureePauseIntermediaire);
    b.prop("RandomFactorDureePause", &TEffetRepeatSimultane::RandomFactorDureePause);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_Repeat_Super)
void TOrder_Repeat_Super::BindProperties(TPropertyBinder<TOrder_Repeat_Super>& b) {
    using O = TOrder_Repeat_Super;
    // The launch count and its turn are bound along with the remaining number of passes, so the
    // limit applied in RunOnce and the progress of the repeat are both part of the order's
    // published state.
    b.prop("_Published_LaunchesThisTurn", &O::_Published_LaunchesThisTurn);
    b.prop("_Published_LaunchTurn", &O::_Published_LaunchTurn);
    b.prop("_Published_EffetDescriptor", &O::_Published_EffetDescriptor);
    b.prop("_Published_Param", &O::_Published_Param);
    b.prop("_Published_EffetContextParam", &O::_Published_EffetContextParam);
    b.prop("_Published_EffetRepeat", &O::_Published_EffetRepeat);
    b.prop("_Published_NbFois", &O::_Published_NbFois);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_RepeatSequentiel)
void TOrder_RepeatSequentiel::BindProperties(TPropertyBinder<TOrder_RepeatSequentiel>& b) {
    b.prop("_Published_Infini", &TOrder_RepeatSequentiel::_Published_Infini);
}
XAL_IMPLEMENT_CLASS(TOrder_RepeatSimultane)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetRejoindreCamp)
void TEffetRejoindreCamp::BindProperties(TPropertyBinder<TEffetRejoindreCamp>& b) {
    b.prop("Camp", &TEffetRejoindreCamp::Camp);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_RejoindreCamp)
void TOrder_NewEffet_RejoindreCamp::BindProperties(TPropertyBinder<TOrder_NewEffet_RejoindreCamp>& b) {
    b.prop("_Published_Camp", &TOrder_NewEffet_RejoindreCamp::_Published_Camp);
    b.prop("_Published_EffetContextParam", &TOrder_NewEffet_RejoindreCamp::_Published_EffetContextParam);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_Enchantement)
void TOrder_NewEffet_Enchantement::BindProperties(TPropertyBinder<TOrder_NewEffet_Enchantement>& b) {
    b.prop("_Published_AnimAction", &TOrder_NewEffet_Enchantement::_Published_AnimAction);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetAddInDatabaseWithName)
void TEffetAddInDatabaseWithName::BindProperties(TPropertyBinder<TEffetAddInDatabaseWithName>& b) {
    b.prop("DBName", &TEffetAddInDatabaseWithName::DBName);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderNewEffet_AddInDatabaseWithName)
void TOrderNewEffet_AddInDatabaseWithName::BindProperties(TPropertyBinder<TOrderNewEffet_AddInDatabaseWithName>& b) {
    b.prop("_Published_Descriptor", &TOrderNewEffet_AddInDatabaseWithName::_Published_Descriptor);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetActionSetNationalite)
void TEffetActionSetNationalite::BindProperties(TPropertyBinder<TEffetActionSetNationalite>& b) {
    b.prop("Camp", &TEffetActionSetNationalite::Camp);
    b.prop("Nationalite", &TEffetActionSetNationalite::Nationalite);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetCreateGroupSelection)
void TEffetCreateGroupSelection::BindProperties(TPropertyBinder<TEffetCreateGroupSelection>& b) {
    b.prop("GroupNumber", &TEffetCreateGroupSelection::GroupNumber);
}
XAL_IMPLEMENT_CLASS(TEffetCreateCurrentSelection)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_CreateGroupSelection)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_CreateCurrentSelection)

TXalClassRef TEffetCreateGroupSelection::CibleParamOrderClass() const {
    return TOrderNewEffet_CreateGroupSelection::StaticClass();
}
TXalClassRef TEffetCreateCurrentSelection::CibleParamOrderClass() const {
    return TOrderNewEffet_CreateCurrentSelection::StaticClass();
}

// Appends to the caller's list without clearing it, so several such functions can fill the same
// one. A class declared above with XAL_IMPLEMENT_CLASS also needs its entry here: effects come
// first, then orders.
void AppendMiscEffectClasses(std::vector<TXalClassRef>& list) {
    for (TXalClassRef c :
         {TWaitForEver::StaticClass(), TWaitPrecis::StaticClass(), TDeplaceMobilePositionVersOrientation::StaticClass(),
          TWaitUntilMobilePositionImmobile::StaticClass(), TTriger_Declenchor::StaticClass(),
          TEffetRepeat_Super::StaticClass(), TEffetRepeatSequentiel::StaticClass(),
          TEffetRepeatSimultane::StaticClass(), TEffetRejoindreCamp::StaticClass(),
          TEffetAddInDatabaseWithName::StaticClass(), TEffetActionSetNationalite::StaticClass(),
          TEffetCreateGroupSelection::StaticClass(), TEffetCreateCurrentSelection::StaticClass(),
          TOrder_NewEffet_DeplaceMobilePositionVersOrientation::StaticClass(),
          TOrder_NewEffet_WaitUntil_MobilePositionImmobile::StaticClass(), TOrder_TrigerDeclenchor::StaticClass(),
          TOrder_Repeat_Super::StaticClass(), TOrder_RepeatSequentiel::StaticClass(),
          TOrder_RepeatSimultane::StaticClass(), TOrder_NewEffet_RejoindreCamp::StaticClass(),
          TOrder_NewEffet_Enchantement::StaticClass(), TOrderNewEffet_AddInDatabaseWithName::StaticClass(),
          TOrderNewEffet_CreateGroupSelection::StaticClass(), TOrderNewEffet_CreateCurrentSelection::StaticClass()})
        list.push_back(c);
}

// ---------------------------------------------------------------------------------------------
// Waits

void TWaitForEver::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    TContainerOrder::CreateWithPere<TOrder_DoNothingForEver>(order);
}

// Creates either a one-turn wait or a timed wait, never both. When DureeEnTour is set it wins and
// the seconds are ignored, which settles data that gives both.
void TWaitPrecis::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                               TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    if (DureeEnTour != 0) {
        TOrder_NewEffet_WaitOneTurn::Create(order)->SetNonPausable(NonPausable);
        return;
    }
    // The random variation is applied when the order is created, not at load, so an effect
    // launched again by a repeat gets its duration worked out afresh on each pass.
    auto* o = TOrder_NewEffet_WaitPrecis::Create(order, RandomVary(DureeEnSecondesRandomFactor, DureeEnSecondes), Priorite);
    o->SetNonPausable(NonPausable);
}

void TWaitPrecis::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    // This has to run before the test for negative durations: with the flag set, -3 quietly
    // becomes 0, while without it -3 is reported and becomes 1.
    if (_NegativeValueIsZero && DureeEnSecondes < 0) DureeEnSecondes = 0;
    if (DureeEnTour != 0 && (DureeEnSecondes != 0 || DureeEnSecondesRandomFactor != 0))
        ReportLoadError("DureeEnTour et DureeEnSecondes s'exluent mutuellement");
    // CreateOrders only tests for a value other than 0, so a larger number would still wait a
    // single turn; the report tells the data's author so.
    if (DureeEnTour != 0 && DureeEnTour != 1) ReportLoadError("DureeEnTour n'accepte que la valeur 1");
    if (DureeEnSecondes < 0) {
        ReportLoadError("Duree négatif");
        DureeEnSecondes = 1;
    }
    if (DureeEnSecondesRandomFactor < 0) {
        ReportLoadError("DureeEnSecondesRandomFactor négatif");
        DureeEnSecondesRandomFactor = 0;
    }
}

// Turns the descriptor's tolerance into an order that ends once the carrying unit has stayed in
// place long enough.
void TWaitUntilMobilePositionImmobile::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                    TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    TOrder_NewEffet_WaitUntil_MobilePositionImmobile::Create(order, NbTourSurete, Priorite)->SetNonPausable(NonPausable);
}

TOrder_NewEffet_WaitUntil_MobilePositionImmobile* TOrder_NewEffet_WaitUntil_MobilePositionImmobile::Create(
    TContainerOrder* pere, int32_t nbTourSurete, int32_t numero) {
    auto* o = CreateNumbered<TOrder_NewEffet_WaitUntil_MobilePositionImmobile>(pere, numero);
    o->_Published_NbTourSurete = nbTourSurete;
    return o;
}

// Takes the starting position as the reference, so the first Step already has something to compare
// with. When the support or its unit is missing the mobile stays null, and Step ends the wait.
void TOrder_NewEffet_WaitUntil_MobilePositionImmobile::FirstStep() {
    TMobile* m = TSuperOrder_NewEffet::FindEffetSupport(this);
    TunitBalise* u = m ? m->GetUnitBalise() : nullptr;
    _Published_MobilePosition = u ? u->GetMobilePosition() : nullptr;
    _Published_NbTourImmobile = 0;
    if (_Published_MobilePosition) _Published_MobilePosition->GetPosition(_Published_LastPosition);
}

// Counts consecutive steps without movement and finishes when the count exceeds
// _Published_NbTourSurete. With a value of 2, three unchanged steps in a row are needed (1, 2,
// then 3 > 2); with 0, the first unchanged step is enough.
void TOrder_NewEffet_WaitUntil_MobilePositionImmobile::Step() {
    // Nothing to watch: the wait has no reason to last.
    if (!_Published_MobilePosition || _Published_MobilePosition->IsXalDead()) {
        StopTimer();
        Finish();
        return;
    }
    TD3DVector p;
    _Published_MobilePosition->GetPosition(p);
    // The comparison is exact, with no tolerance: the slightest drift on one axis counts as
    // movement and starts the count again.
    if (p.x == _Published_LastPosition.x && p.y == _Published_LastPosition.y && p.z == _Published_LastPosition.z) {
        if (++_Published_NbTourImmobile > _Published_NbTourSurete) {
            StopTimer();
            Finish();
        }
        return;
    }
    // Movement cancels the still steps counted so far, and the new position becomes the reference
    // for the next step.
    _Published_NbTourImmobile = 0;
    _Published_LastPosition = p;
}

// ---------------------------------------------------------------------------------------------
// A push along the heading

void TDeplaceMobilePositionVersOrientation::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                         TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    // A speed other than 0 decides the form of the push; otherwise the distance does. XalLoaded
    // leaves just one of the two set, so the choice is unambiguous for loaded data.
    TOrder_NewEffet_DeplaceMobilePositionVersOrientation* o =
        Vitesse != 0 ? TOrder_NewEffet_DeplaceMobilePositionVersOrientation::CreateWithVitesse(order, Vitesse,
                                                                                              DureeEnSecondes, Priorite)
                     : TOrder_NewEffet_DeplaceMobilePositionVersOrientation::CreateWithDistance(order, Distance,
                                                                                               DureeEnSecondes, Priorite);
    o->SetNonPausable(NonPausable);
}

void TDeplaceMobilePositionVersOrientation::XalLoaded() {
    // The descriptor's own load is left out on purpose: a weight of 0 stays 0.
    TSuperXalObject::XalLoaded();
    // Only a negative duration is replaced. Zero is allowed and means the whole push happens in
    // the final state.
    if (DureeEnSecondes < 0) {
        DiversOkBox(GetErrorPrefix() + "à une duree négative");
        DureeEnSecondes = 0.05f;
    }
    // Exactly one of speed and distance must be given. With neither, a small speed is put in so
    // that the push still does something; with both, the speed is kept and the distance dropped,
    // in line with the test in CreateOrders.
    if (Vitesse == 0 && Distance == 0) {
        DiversOkBox(GetErrorPrefix() + "à une Vitesse nulle et une distance nulle");
        Vitesse = 0.1f;
    } else if (Vitesse != 0 && Distance != 0) {
        DiversOkBox(GetErrorPrefix() + "à une Vitesse non nulle et une distance non nulle");
        Distance = 0;
    }
}

TOrder_NewEffet_DeplaceMobilePositionVersOrientation*
TOrder_NewEffet_DeplaceMobilePositionVersOrientation::CreateWithVitesse(TContainerOrder* pere, float vitesse, float duree,
                                                                       int32_t numero) {
    auto* o = CreateTimed<TOrder_NewEffet_DeplaceMobilePositionVersOrientation>(pere, duree, numero);
    o->_Published_Vitesse = vitesse;
    // The distance the push must have covered by its end, used by ApplyFinal to settle the
    // difference: 2 seconds at speed 3 give 6.
    o->_Published_DistanceTheorique = duree * vitesse;
    return o;
}

// Derives the speed from the distance: 10 units in 4 seconds give 2.5. The distance itself is kept
// as the target, so rounding in the speed does not change where the push ends.
TOrder_NewEffet_DeplaceMobilePositionVersOrientation*
TOrder_NewEffet_DeplaceMobilePositionVersOrientation::CreateWithDistance(TContainerOrder* pere, float distance,
                                                                        float duree, int32_t numero) {
    auto* o = CreateTimed<TOrder_NewEffet_DeplaceMobilePositionVersOrientation>(pere, duree, numero);
    // A zero duration pushes the whole distance at once (its final state).
    o->_Published_Vitesse = duree > 0 ? distance / duree : 0;
    o->_Published_DistanceTheorique = distance;
    return o;
}

// Resets the distance covered and the clock before the first Step, so that time from before the
// order began is not counted as movement.
void TOrder_NewEffet_DeplaceMobilePositionVersOrientation::FirstStep() {
    _Published_MobilePosition = DiversPositionOfEffetOrder(this);
    _Published_DistanceDejaParcouru = 0;
    FHasLastClock = false;
    Step();
}

// Moves the mobile by d along its present orientation, which is read again on each call, so a
// mobile that turns during the push is pushed along its new heading. The displacement equals d
// only for an orientation of length 1, and a negative d moves it backwards.
void TOrder_NewEffet_DeplaceMobilePositionVersOrientation::MoveBy(float d) {
    TMobilePosition* m = _Published_MobilePosition;
    if (!m || m->IsXalDead()) return;
    TD3DVector p, dir;
    m->GetPosition(p);
    m->GetOrientation(dir);
    m->SetPosition({p.x + dir.x * d, p.y + dir.y * d, p.z + dir.z * d});
}

// Advances by elapsed time times speed rather than by the fraction received. At speed 3, a turn of
// 0.1 second moves the mobile 0.3. The sum of these moves is kept so that ApplyFinal can correct
// the total.
void TOrder_NewEffet_DeplaceMobilePositionVersOrientation::ApplyAvancement(float avancement) {
    TOrder_NewEffet_WithTimer::ApplyAvancement(avancement);
    // The turn's length: the task controller's measure, else the order's own clock.
    const double now = Clock();
    // The first call has no earlier clock reading and measures 0, so without a task controller the
    // push starts moving at the second call.
    float dt = FHasLastClock ? float(now - FLastClock) : 0;
    if (TTaskControler* t = TTaskControler::Global()) dt = t->GetDureeTourPrecedentEnSec();
    FLastClock = now;
    FHasLastClock = true;
    const float d = dt * _Published_Vitesse;
    // The distance is counted even when MoveBy finds no live mobile, so the count follows the time
    // elapsed and not the movement obtained.
    _Published_DistanceDejaParcouru += d;
    MoveBy(d);
}

// Makes the total exact whatever the length of the turns: with a target of 6 and 5.7 covered it
// moves 0.3 more, and with 6.2 covered it moves 0.2 back. With a duration of 0 the speed is 0, so
// the whole distance is made here.
void TOrder_NewEffet_DeplaceMobilePositionVersOrientation::ApplyFinal() {
    TOrder_NewEffet_WithTimer::ApplyFinal();
    MoveBy(_Published_DistanceTheorique - _Published_DistanceDejaParcouru);
    // Marks the target as reached, so that a second call would move by 0.
    _Published_DistanceDejaParcouru = _Published_DistanceTheorique;
}

// ---------------------------------------------------------------------------------------------
// The trigger

void TTriger_Declenchor::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                      TSuperXalObject* param) {
    (void)owner, (void)context;
    // The launch parameter must implement IIEffetParam_Triger; for another kind of parameter the
    // cast gives null, and the order is still created so that the container has something to
    // finish.
    TOrder_TrigerDeclenchor::Create(order, dynamic_cast<IIEffetParam_Triger*>(param));
}

TOrder_TrigerDeclenchor* TOrder_TrigerDeclenchor::Create(TContainerOrder* pere, IIEffetParam_Triger* triger) {
    auto* o = CreateWithPere<TOrder_TrigerDeclenchor>(pere);
    o->FTriger = triger;
    return o;
}

void TOrder_TrigerDeclenchor::Start() {
    // A parameter without a trigger gives nothing to call: the order only ends. The unit a
    // trigger answers is its own (a marker it made lives on by itself).
    if (FTriger) FTriger->Triger();
    // The trigger runs arbitrary effects that may have removed this order, so it must not be
    // finished before checking that it still exists. The other Start methods below make the same
    // check for the same reason.
    if (!IsOrderGone(this)) Finish();
}

// ---------------------------------------------------------------------------------------------
// Repeats

void TEffetRepeat_Super::XalLoaded() {
    if (NbFois != 0 && NbFoisAccesseur) ReportLoadError("(NbFois <> 0) et (NbFoisAccesseur <> nil)");
    if (RandomNbFois != 0 && NbFoisAccesseur) ReportLoadError("(RandomNbFois <> 0) et (NbFoisAccesseur <> nil)");
    if (NbFois < 0) {
        DiversOkBox(GetErrorPrefix() + "à NbFois [" + std::to_string(NbFois) + "] négatif");
        NbFois = 1;
    }
    if (!Effet) DiversOkBox(GetErrorPrefix() + " Effet est indefini [erreur fatale] ");
    TEffetDescriptorTerminal::XalLoaded();
    // Computed after the correction above, so a negative count, turned into 1, gives a single pass
    // and not an endless repeat.
    FInfini = (!NbFoisAccesseur && NbFois == 0) ? 1 : 0;
}

void TEffetRepeat_Super::EnumerateRessources(TNewList* list) {
    TEffetDescriptorTerminal::EnumerateRessources(list);
    // The repeated effect is reached only through this descriptor, so its resources have to be
    // listed from here.
    if (Effet) Effet->EnumerateRessources(list);
}

void TEffetRepeatSimultane::XalLoaded() {
    TEffetRepeat_Super::XalLoaded();
    // The base class has already turned negative counts into 1, so it is 0 that is caught here.
    // Endless makes sense for passes that follow one another, but not for instances that are all
    // created together.
    if (NbFois <= 0) {
        DiversOkBox(GetErrorPrefix() + "à NbFois [" + std::to_string(NbFois) + "] négatif");
        NbFois = 1;
    }
    // The base class may have marked a count of 0 as endless, and that mark has to go now that the
    // count is 1.
    FInfini = 0;
}

void TEffetRepeatSequentiel::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                          TSuperXalObject* param) {
    (void)owner;
    TOrder_RepeatSequentiel::Create(order, IsInfini(), this, param, Effet, context);
}

void TEffetRepeatSimultane::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                         TSuperXalObject* param) {
    (void)owner;
    TOrder_RepeatSimultane::Create(order, this, param, Effet, context);
}

// Copies what each pass needs and fixes the number of passes once, at creation: the accessor's
// value if there is one, else NbFois, increased by a random draw when RandomNbFois is positive. A
// later change to the accessor's value does not affect a repeat already created.
void TOrder_Repeat_Super::Init(TEffetRepeat_Super* repeat, TSuperXalObject* param, TEffetDescriptor* effet,
                               TEffetContextParam* context) {
    _Published_EffetRepeat = repeat;
    _Published_Param = param;
    _Published_EffetDescriptor = effet;
    _Published_EffetContextParam = context;
    if (!repeat) return;
    if (repeat->NbFoisAccesseur) _Published_NbFois = repeat->NbFoisAccesseur->GetInteger(this);
    else if (repeat->RandomNbFois <= 0) _Published_NbFois = repeat->NbFois;
    else
        // Added in 64 bits: a count and a draw near the top of the range must not wrap.
        _Published_NbFois = int32_t(std::min<int64_t>(int64_t(repeat->NbFois) + XalRandom(repeat->RandomNbFois), INT32_MAX));
}

// Launches one pass: the effect creates its orders directly under this one, and a positive count
// goes down by one. A count of 0 is left alone, which lets an endless repeat go on without going
// negative. Both repeat orders go through here, so the limit on launches per turn is kept in one
// place.
void TOrder_Repeat_Super::RunOnce() {
    const int32_t turn = DiversTurnNumber();
    if (turn != _Published_LaunchTurn) {
        _Published_LaunchTurn = turn;
        _Published_LaunchesThisTurn = 0;
    }
    // Keeps a repeat of instant effects from looping within a single turn. The count goes up after
    // each launch, so with a limit of 10 the first 11 launches pass freely and the twelfth is
    // preceded by a one-turn wait.
    if (_Published_LaunchesThisTurn > kMaxLaunchesPerTurn) {
        // The wait is added before the effect's own orders, so a sequential repeat starts it first
        // and reaches the effect only when it is over.
        TOrder_NewEffet_WaitOneTurn::Create(this)->SetNonPausable(true);
        _Published_LaunchesThisTurn = 0;
    }
    // Data without an effect was reported at load; nothing is launched.
    if (_Published_EffetDescriptor)
        _Published_EffetDescriptor->CreateOrders(nullptr, this, _Published_EffetContextParam, _Published_Param);
    if (_Published_NbFois > 0) --_Published_NbFois;
    ++_Published_LaunchesThisTurn;
}

TOrder_RepeatSequentiel* TOrder_RepeatSequentiel::Create(TContainerOrder* pere, bool infini, TEffetRepeat_Super* repeat,
                                                         TSuperXalObject* param, TEffetDescriptor* effet,
                                                         TEffetContextParam* context) {
    auto* o = CreateWithPere<TOrder_RepeatSequentiel>(pere);
    o->Init(repeat, param, effet, context);
    o->_Published_Infini = infini;
    // The first pass is prepared at creation, so Start only has to start an order that is already
    // there. With a count of 3, two passes are left after this line.
    o->RunOnce();
    return o;
}

void TOrder_RepeatSequentiel::Start() {
    // An effect that made no order leaves nothing whose end could move the repeat on, so it
    // finishes at once.
    if (HasNoFils()) Finish();
    else StartFirstFils();
}

// Drives the repeat: each finished child is removed and the next one started, and once none is
// left a new pass is made or the repeat ends. With a count of 3, creation makes the first pass,
// two calls that find no child left make the others, and the next such call finds 0 and finishes.
void TOrder_RepeatSequentiel::OnFilsFinished(TContainerOrder* fils) {
    // The child has to go before HasNoFils is asked, otherwise it would still count and the pass
    // would never be seen as over.
    fils->Kill();
    if (HasNoFils()) {
        if (_Published_NbFois <= 0 && !_Published_Infini) {
            Finish();
            return;
        }
        RunOnce();
        // An effect that makes no order would repeat without end within this very call.
        if (HasNoFils()) {
            Finish();
            return;
        }
    }
    // Starts either the next order of the current pass or the first order of the pass just made.
    StartFirstFils();
}

// Creates all the instances at once, under one order. RunOnce lowers the count, which ends the
// loop, and a count of 0 or less from an accessor creates none.
TOrder_RepeatSimultane* TOrder_RepeatSimultane::Create(TContainerOrder* pere, TEffetRepeat_Super* repeat,
                                                       TSuperXalObject* param, TEffetDescriptor* effet,
                                                       TEffetContextParam* context) {
    auto* o = CreateWithPere<TOrder_RepeatSimultane>(pere);
    o->Init(repeat, param, effet, context);
    // The limit is applied before the loop, because the count can come from an accessor or a
    // random draw that no load-time check has seen.
    if (o->_Published_NbFois > kMaxSimultaneousInstances) {
        SendDebugMessage((repeat ? repeat->GetErrorPrefix() : std::string("TEffetRepeatSimultane")) + " demande " +
                         std::to_string(o->_Published_NbFois) + " instances a la fois : " +
                         std::to_string(kMaxSimultaneousInstances) + " au plus");
        o->_Published_NbFois = kMaxSimultaneousInstances;
    }
    while (o->_Published_NbFois > 0) o->RunOnce();
    return o;
}

// ---------------------------------------------------------------------------------------------
// Camp, animation, name, nationality

void TEffetRejoindreCamp::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                       TSuperXalObject* param) {
    (void)owner, (void)param;
    TOrder_NewEffet_RejoindreCamp::Create(order, Camp, context);
}

TOrder_NewEffet_RejoindreCamp* TOrder_NewEffet_RejoindreCamp::Create(TContainerOrder* pere, TCamp* camp,
                                                                     TEffetContextParam* context) {
    auto* o = CreateWithPere<TOrder_NewEffet_RejoindreCamp>(pere);
    o->_Published_Camp = camp;
    o->_Published_EffetContextParam = context;
    return o;
}

// Changes the camp of the unit carrying the effect, in two separate ways. A request received from
// another player is accepted only from the host and applied with SetCampHeard; a local run uses
// SetCamp, unless its context comes from a network unit.
void TOrder_NewEffet_RejoindreCamp::Start() {
    int64_t sender = 0;
    if (IsRunningReceivedRequest(&sender)) {
        // The host's word on a unit here, copy or not; from anyone else, or naming no camp, the
        // change is refused. Heard, it is not sent on again.
        const TEffectsImports& imports = EffectsImports();
        // Without the hook the host is 0, and 0 never matches below: as long as no host is known,
        // received camp changes are refused.
        const int64_t host = imports.HostPlayerId ? imports.HostPlayerId() : 0;
        if (TunitBalise* u = DiversEffetUnit(this)) {
            if (host == 0 || sender != host) RefuseReceived("a camp change", "from a player who is not the host");
            else if (!_Published_Camp) RefuseReceived("a camp change", "to no camp");
            else u->SetCampHeard(_Published_Camp);
        }
    } else {
        // An effect launched from a network unit's context leaves the unit's camp as it is here;
        // the order then simply finishes.
        const bool mirror = _Published_EffetContextParam && _Published_EffetContextParam->IsFromNetworkUnit();
        if (TunitBalise* u = mirror ? nullptr : DiversEffetUnit(this)) u->SetCamp(_Published_Camp);
    }
    if (!IsOrderGone(this)) Finish();
}

TOrder_NewEffet_Enchantement* TOrder_NewEffet_Enchantement::Create(TContainerOrder* pere, TSuperXalObject* action) {
    auto* o = CreateWithPere<TOrder_NewEffet_Enchantement>(pere);
    o->_Published_AnimAction = action;
    return o;
}

void TOrder_NewEffet_Enchantement::Start() {
    auto& s = EffectsImports().Misc;
    TunitBalise* u = DiversEffetUnit(this);
    // The animation is only requested, not waited for: the order finishes straight afterwards, so
    // a sequence moves on without regard to the animation's length.
    if (u && _Published_AnimAction && s.RequestAnimAction) s.RequestAnimAction(u, _Published_AnimAction);
    if (!IsOrderGone(this)) Finish();
}

void TEffetAddInDatabaseWithName::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                               TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    TOrderNewEffet_AddInDatabaseWithName::Create(order, this);
}

TOrderNewEffet_AddInDatabaseWithName* TOrderNewEffet_AddInDatabaseWithName::Create(TContainerOrder* pere,
                                                                                   TEffetAddInDatabaseWithName* d) {
    auto* o = CreateWithPere<TOrderNewEffet_AddInDatabaseWithName>(pere);
    o->_Published_Descriptor = d;
    return o;
}

// Registers the carrying unit in the database under the descriptor's name, so that other data can
// refer to it. A missing unit, a refused request or an empty name leaves the database unchanged,
// and the order finishes all the same.
void TOrderNewEffet_AddInDatabaseWithName::Start() {
    TQDLDatabase* db = TQDLDatabase::Global();
    TunitBalise* u = DiversEffetUnit(this);
    // A peer names its own units' copies, within the copies' names.
    int64_t sender = 0;
    bool mayName = true;
    // Only requests received from another player are checked; a local run may use whatever name
    // its data gives.
    if (u && _Published_Descriptor && IsRunningReceivedRequest(&sender)) {
        if (!IsCopyOfPlayer(u, sender))
            mayName = !RefuseReceived("a name for a unit it does not own", _Published_Descriptor->DBName);
        else
            mayName = ReceivedNameAllowed(_Published_Descriptor->DBName);
    }
    if (db && u && mayName && _Published_Descriptor && !_Published_Descriptor->DBName.empty()) {
        const std::string& name = _Published_Descriptor->DBName;
        // The unit's earlier registration is dropped first, so that it is known under the new name
        // only and not under both.
        db->ForgetObject(u);
        // The name goes to this unit alone: whoever held it before loses it.
        db->RemoveName(name);
        db->AddObject(name, u);
    }
    if (!IsOrderGone(this)) Finish();
}

void TEffetActionSetNationalite::Execute(TunitBalise* unit, TEffetContextParam* context) {
    (void)unit, (void)context;
    // Works on the camp set in the data, not on the unit the action is executed for, so the result
    // does not depend on the target. This is what lets a saved game put nationalities back without
    // selecting a unit.
    if (Camp) Camp->SetNationalite(Nationalite);
}

void TEffetActionSetNationalite::XalLoaded() {
    TEffetAction::XalLoaded();
    if (!Camp) DiversOkBox(std::string("Il faut definir Camp dans ") + ClassName());
    if (!Nationalite) DiversOkBox(std::string("Il faut definir Nationalite dans ") + ClassName());
}

// ---------------------------------------------------------------------------------------------
// Selections

namespace {
// The selected mobiles' units, the last selected added first, in a list the caller frees.
TFormationList* DiversSelectedUnits(TNewList* mobiles) {
    // A null list starts the loop at -1 and gives an empty result, never null, so callers can pass
    // it on and free it without a test.
    auto* list = XalNew<TFormationList>();
    for (int i = mobiles ? mobiles->GetCount() - 1 : -1; i >= 0; --i) {
        auto* m = dynamic_cast<TMobile*>(mobiles->GetItem(i));
        TunitBalise* u = m ? m->GetUnitBalise() : nullptr;
        if (u && u->IsAlive()) list->Add(u);
    }
    return list;
}
}  // namespace

// Refills a numbered group with the units of the targets found now. SelectTargets has to come
// first, because the list is built from FMobiles. When no target is alive the hook still runs,
// with an empty list.
void TOrderNewEffet_CreateGroupSelection::Act() {
    SelectTargets();
    TFormationList* units = DiversSelectedUnits(FMobiles);
    auto* d = dynamic_cast<TEffetCreateGroupSelection*>(_Published_EffetDescriptorAvecCibleParam);
    auto& s = EffectsImports().Misc;
    if (d && s.FillSelectionGroup) s.FillSelectionGroup(d->GroupNumber, units);
    // The list belongs to this method and is freed as soon as the hook returns, so an
    // implementation of the hook must not keep the pointer.
    XalFree(units);
}

// Works like the group version, but hands the units to the current selection and needs nothing
// from the descriptor, as there is no group number to read.
void TOrderNewEffet_CreateCurrentSelection::Act() {
    SelectTargets();
    TFormationList* units = DiversSelectedUnits(FMobiles);
    auto& s = EffectsImports().Misc;
    if (s.SelectUnits) s.SelectUnits(units);
    XalFree(units);
}
