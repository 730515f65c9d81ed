/*
 * Moves, places, turns and scales the object that an effect acts on. Effect descriptors check
 * their data in XalLoaded and build orders in CreateOrders; those orders then do the work over
 * game time, except placement, which is over within its Start. Most orders find their object by
 * walking up from themselves with FindEffetSupport, and ask it or its animation machine for
 * optional interfaces by dynamic_cast, so a missing interface leads to no action or an early end.
 * Orders that end themselves from a step call StopTimer before Finish. Points read from ASE files
 * are kept in the owner's frame and turned into world positions only when an order uses them.
 */
#include "effects/movement/EffetMouvement.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/tasks/TaskControler.h"
#include "app/tasks/TaskControlerKardun.h"
#include "effects/functions/XalFunction.h"
#include "world/units/UnitBalise.h"
#include "effects/passages/EffetActionPassage.h"
#include "foundation/services/CFFlags.h"
#include "foundation/containers/NewList.h"
#include "foundation/text/NewStringList.h"
#include "platform/Dialog.h"
#include "qdl/model/XALBObjects.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/MemASE.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/mobiles/MobileSonLocal.h"
#include "world/trajectory/Trajectoire.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

namespace {

void MouvementOkBox(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}

// Without the flags object the time stays at 0, so durations computed from it are 0 too.
double MouvementGameTime() {
    const TCFFlags* f = CFFlags();
    return f ? f->FGameTime : 0;
}

// The previous turn's length: the task controller's measure, else the order's own clock since
// its last step (0 at the first).
float MouvementTurnLength(double& lastClock, bool first) {
    // The stored clock is moved forward even when the controller's measure replaces dt, so the
    // fallback stays right if the controller goes away later. A negative length is raised to 0, so
    // callers never step backwards in time.
    const double now = MouvementGameTime();
    float dt = first ? 0 : float(now - lastClock);
    lastClock = now;
    if (TTaskControler* t = TTaskControler::Global()) dt = t->GetDureeTourPrecedentEnSec();
    return std::max(dt, 0.0f);
}

// Answers null when there is no support, when the support has no unit, or when the unit is no
// longer alive, so callers need a single null test. The result holds for the current step only and
// is asked for again at each step by most orders here.
TunitBalise* MouvementSupportUnit(const TContainerOrder* order) {
    TMobile* m = TSuperOrder_NewEffet::FindEffetSupport(order);
    TunitBalise* u = m ? m->GetUnitBalise() : nullptr;
    return u && u->IsAlive() ? u : nullptr;
}

TD3DVector MouvementSub(const TD3DVector& a, const TD3DVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Leaves a horizontal vector of length 1. A vector with no horizontal part, such as (0, 0, 5), has
// no direction left once z is cleared and cannot be normalized, so it becomes (1, 0, 0).
void FlattenHeading(TD3DVector& h) {
    h.z = 0;
    if (h.x == 0 && h.y == 0) h = {1, 0, 0};
    VecNormalize(h);
}

bool ASEPointFromModel(TMemASE* model, const std::string& name, TASEPoint& out, std::string& error) {
    // Takes over the parsed model: the holder frees it with XalFree on each way out, including the
    // error return. Nothing may keep a pointer into the model after this function, which is why
    // the point and heading are copied out by value.
    std::unique_ptr<TMemASE, void (*)(TMemASE*)> holder(model, [](TMemASE* m) { XalFree(m); });
    const TMemASENodeTM* node = nullptr;
    // The first helper object is preferred; the first geometry object is used only when no helper
    // gives a matrix. Further objects in the file are ignored.
    if (model && model->HelperObjectList && model->HelperObjectList->GetCount() > 0)
        if (auto* h = dynamic_cast<TMemASEHelperObject*>(model->HelperObjectList->GetItem(0))) node = h->NodeTM;
    if (!node && model && model->GeomObjectList && model->GeomObjectList->GetCount() > 0)
        if (auto* g = dynamic_cast<TMemASEGeomObject*>(model->GeomObjectList->GetItem(0))) node = g->NodeTM;
    if (!node) {
        error = "Le fichier de point [" + name + "] ne contient aucun objet avec une matrice";
        return false;
    }
    // With row vectors, as in Direct3D, row 3 of the matrix is the translation and row 0 is the
    // object's own X axis, so the X axis gives the heading. It is not flattened or normalized yet;
    // ASEPointToWorld does that.
    const TD3DMatrix m = node->GetMatrix();
    out.Point = {m.m[3][0], m.m[3][1], m.m[3][2]};
    out.Heading = {m.m[0][0], m.m[0][1], m.m[0][2]};
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Point files

bool ReadASEPoint(const std::string& fileName, TASEPoint& out, std::string& error) {
    // A parse exception becomes a false result with a message, so one damaged file does not break
    // the loading of the descriptor that names it.
    try {
        return ASEPointFromModel(ParseASEFile(fileName), fileName, out, error);
    } catch (const std::exception& e) {
        error = "Le fichier de point [" + fileName + "] est illisible : " + e.what();
        return false;
    }
}

// Same result as ReadASEPoint, from text already in memory; the name goes to the parser and into
// the messages.
bool ReadASEPointText(const std::string& text, const std::string& name, TASEPoint& out, std::string& error) {
    try {
        return ASEPointFromModel(ParseASEText(text, name), name, out, error);
    } catch (const std::exception& e) {
        error = "Le fichier de point [" + name + "] est illisible : " + e.what();
        return false;
    }
}

// With no owner, or a dead one, the local values are taken as world values. The heading goes
// through the normal transform, which leaves out the translation, and is then made horizontal, so
// a tilted or scaled owner still gives a flat heading of length 1.
void ASEPointToWorld(TMobile* owner, const TASEPoint& local, TD3DVector& point, TD3DVector& heading) {
    point = local.Point;
    heading = local.Heading;
    if (owner && !owner->IsXalDead()) {
        const TD3DMatrix& m = owner->GetMatrixRef();
        VecTransformPoint(local.Point, m, point);
        VecTransformNormal(local.Heading, m, heading);
    }
    FlattenHeading(heading);
}

// ---------------------------------------------------------------------------------------------
// Classes and properties

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDeplaceMobilePosition_Trajectoire)
void TDeplaceMobilePosition_Trajectoire::BindProperties(TPropertyBinder<TDeplaceMobilePosition_Trajectoire>& b) {
    b.prop("Vitesse", &TDeplaceMobilePosition_Trajectoire::Vitesse);
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_DeplaceMobilePosition_Trajectoire)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorFollowTrajectoireLobotomie)
void TEffetDescriptorFollowTrajectoireLobotomie::BindProperties(
    TPropertyBinder<TEffetDescriptorFollowTrajectoireLobotomie>& b) {
    b.prop("TrajectoireASEPointList", &TEffetDescriptorFollowTrajectoireLobotomie::TrajectoireASEPointList).owned();
    b.prop("KeyForAnim", &TEffetDescriptorFollowTrajectoireLobotomie::KeyForAnim);
    b.prop("CheminEnSensInverse", &TEffetDescriptorFollowTrajectoireLobotomie::CheminEnSensInverse);
    b.prop("AnimEnSensInverse", &TEffetDescriptorFollowTrajectoireLobotomie::AnimEnSensInverse);
    b.prop("MultiplicateurVitesse", &TEffetDescriptorFollowTrajectoireLobotomie::MultiplicateurVitesse);
}
XAL_IMPLEMENT_CLASS(TOrderNewEffet_FollowTrajectoireLobotomie)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorPositionne)
void TEffetDescriptorPositionne::BindProperties(TPropertyBinder<TEffetDescriptorPositionne>& b) {
    b.prop("ASEPoint", &TEffetDescriptorPositionne::ASEPoint);
}
XAL_IMPLEMENT_CLASS(TOrderNewEffet_Positionne)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptor_ChangeAltitude)
void TEffetDescriptor_ChangeAltitude::BindProperties(TPropertyBinder<TEffetDescriptor_ChangeAltitude>& b) {
    b.prop("AltitudeArrivee", &TEffetDescriptor_ChangeAltitude::AltitudeArrivee);
    b.prop("VitesseParSeconde", &TEffetDescriptor_ChangeAltitude::VitesseParSeconde);
    b.prop("UnaryFunctionAvancement", &TEffetDescriptor_ChangeAltitude::UnaryFunctionAvancement);
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_ChangeAltitude)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorAligneSurCible)
void TEffetDescriptorAligneSurCible::BindProperties(TPropertyBinder<TEffetDescriptorAligneSurCible>& b) {
    b.prop("DegreParSeconde", &TEffetDescriptorAligneSurCible::DegreParSeconde);
}
XAL_IMPLEMENT_CLASS(TOrderNewEffet_AligneSurCible)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorOrienteUnitVersCible)
void TEffetDescriptorOrienteUnitVersCible::BindProperties(TPropertyBinder<TEffetDescriptorOrienteUnitVersCible>& b) {
    b.prop("_DesactiveDecisionDuringActionIfIA", &TEffetDescriptorOrienteUnitVersCible::_DesactiveDecisionDuringActionIfIA);
}
XAL_IMPLEMENT_CLASS(TEffetDescriptorOrienteUnitVersCible_Infini)
XAL_IMPLEMENT_CLASS(TEffetDescriptorOrienteUnitVersCible_EtStop)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_OrienteUnitVersCible)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_OrienteUnitVersCible_Infini)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_OrienteUnitVersCible_EtStop)
XAL_IMPLEMENT_CLASS(TScaleFrom_ParamCursorable)
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_ScaleFrom_ParamCursorable)

void AppendMovementEffectClasses(std::vector<TXalClassRef>& list) {
    // A class implemented above also needs its entry here to be in the list handed to the caller.
    for (TXalClassRef c :
         {TDeplaceMobilePosition_Trajectoire::StaticClass(),
          TOrder_NewEffet_DeplaceMobilePosition_Trajectoire::StaticClass(),
          TEffetDescriptorFollowTrajectoireLobotomie::StaticClass(),
          TOrderNewEffet_FollowTrajectoireLobotomie::StaticClass(), TEffetDescriptorPositionne::StaticClass(),
          TOrderNewEffet_Positionne::StaticClass(), TEffetDescriptor_ChangeAltitude::StaticClass(),
          TOrder_NewEffet_ChangeAltitude::StaticClass(), TEffetDescriptorAligneSurCible::StaticClass(),
          TOrderNewEffet_AligneSurCible::StaticClass(), TEffetDescriptorOrienteUnitVersCible::StaticClass(),
          TEffetDescriptorOrienteUnitVersCible_Infini::StaticClass(),
          TEffetDescriptorOrienteUnitVersCible_EtStop::StaticClass(),
          TOrderNewEffet_OrienteUnitVersCible::StaticClass(),
          TOrderNewEffet_OrienteUnitVersCible_Infini::StaticClass(),
          TOrderNewEffet_OrienteUnitVersCible_EtStop::StaticClass(), TScaleFrom_ParamCursorable::StaticClass(),
          TOrder_NewEffet_ScaleFrom_ParamCursorable::StaticClass()})
        list.push_back(c);
}

// ---------------------------------------------------------------------------------------------
// Trajectory

void TDeplaceMobilePosition_Trajectoire::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    // Written as a negated test so that a NaN is caught as well as zero and negative speeds. The
    // fallback of 1 keeps the division of length by speed in Create meaningful.
    if (!(Vitesse > 0)) {
        MouvementOkBox(GetErrorPrefix() + " : La Vitesse [" + FormatFloatDot(Vitesse) + "] est inferieur ou egale à 0.");
        Vitesse = 1;
    }
}

void TDeplaceMobilePosition_Trajectoire::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                      TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context;
    // The trajectory comes from the effect's parameter object; when that is absent or of another
    // kind, no order is made at all.
    if (!param || !dynamic_cast<IITrajectoire*>(param)) return;
    TOrder_NewEffet_DeplaceMobilePosition_Trajectoire::Create(order, param, Vitesse, Priorite)->SetNonPausable(NonPausable);
}

TOrder_NewEffet_DeplaceMobilePosition_Trajectoire* TOrder_NewEffet_DeplaceMobilePosition_Trajectoire::Create(
    TContainerOrder* pere, TSuperXalObject* trajectoire, float vitesse, int32_t numero) {
    auto* t = dynamic_cast<IITrajectoire*>(trajectoire);
    // The speed fixes the duration: a path of length 50 at speed 10 gives a timed order of 5
    // seconds. With no trajectory or no positive speed the duration is 0.
    const float duree = t && vitesse > 0 ? t->GetLength() / vitesse : 0;
    auto* o = CreateTimed<TOrder_NewEffet_DeplaceMobilePosition_Trajectoire>(pere, duree, numero);
    o->FTrajectoire = trajectoire;
    o->FVitesse = vitesse;
    return o;
}

// Asked again at each placement, since the trajectory is a separate object that can die while the
// order is still running.
IITrajectoire* TOrder_NewEffet_DeplaceMobilePosition_Trajectoire::LiveTrajectoire() const {
    if (!FTrajectoire || FTrajectoire->IsXalDead()) return nullptr;
    return dynamic_cast<IITrajectoire*>(FTrajectoire);
}

void TOrder_NewEffet_DeplaceMobilePosition_Trajectoire::FirstStep() {
    // The support itself is moved when it is a position node; otherwise the position node it
    // answers is used. Both FMoved and FDistance are set before the base first step, so they are
    // ready if that step already applies some progress.
    TMobile* m = TSuperOrder_NewEffet::FindEffetSupport(this);
    FMoved = m ? dynamic_cast<TMobilePosition*>(m) : nullptr;
    if (!FMoved && m) FMoved = m->GetMobilePosition();
    // Just short of the end, so the last point still has a direction of the last piece.
    FDistance = FVitesse * _Published_DureeEnSecondes * 0.999f;
    TOrder_NewEffet_WithTimer::FirstStep();
}

// Does nothing once the trajectory or the moved node is gone; the order's timer goes on
// regardless.
void TOrder_NewEffet_DeplaceMobilePosition_Trajectoire::PlaceAt(float distance) {
    IITrajectoire* t = LiveTrajectoire();
    if (!t || !FMoved || FMoved->IsXalDead()) return;
    TD3DVector point, direction;
    float slope = 0;
    t->GetPointAt(distance, point, direction, slope);
    FMoved->SetPositionAndOrientation(point, direction);
}

// Progress is a fraction of FDistance and not of the full length: for length 50, FDistance is
// 49.95 and a progress of 0.5 places the node at 24.975.
void TOrder_NewEffet_DeplaceMobilePosition_Trajectoire::ApplyAvancement(float avancement) {
    TOrder_NewEffet_WithTimer::ApplyAvancement(avancement);
    PlaceAt(avancement * FDistance);
}

// Sets the end position explicitly, so the result does not depend on how close to the end the last
// regular step came.
void TOrder_NewEffet_DeplaceMobilePosition_Trajectoire::ApplyFinal() {
    TOrder_NewEffet_WithTimer::ApplyFinal();
    PlaceAt(FDistance);
}

// ---------------------------------------------------------------------------------------------
// Point list walk

void TEffetDescriptorFollowTrajectoireLobotomie::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    const std::string cls = ClassName();
    // Emptied first, so that loading a second time does not append the same points again.
    FPoints.clear();
    if (!TrajectoireASEPointList) {
        MouvementOkBox("Il faut definir TrajectoireASEPointList dans " + cls);
    } else if (TrajectoireASEPointList->GetCount() < 2) {
        MouvementOkBox("Il faut definir au moins 2 points dans la TrajectoireASEPointList dans " + cls);
    } else {
        for (int i = 0; i < TrajectoireASEPointList->GetCount(); ++i) {
            TASEPoint p;
            std::string error;
            // An unreadable point is reported and left out, and the walk then goes straight from
            // the point before it to the one after. The test on the name count above therefore
            // does not guarantee two usable points.
            if (ReadASEPoint(TrajectoireASEPointList->GetString(i), p, error))
                FPoints.push_back(p);
            else
                MouvementOkBox(GetErrorPrefix() + " : " + error);
        }
    }
    if (!KeyForAnim) MouvementOkBox("Il faut definir KeyForAnim dans " + cls);
    if (MultiplicateurVitesse < 0) MouvementOkBox("Il faut definir MultiplicateurVitesse >= 0 dans " + cls);
    // A multiplier of 0 stands for "no change" and becomes 1; otherwise the walk would never
    // advance.
    if (MultiplicateurVitesse == 0) MultiplicateurVitesse = 1;
}

void TEffetDescriptorFollowTrajectoireLobotomie::ReleaseResources() {
    FPoints.clear();
    TEffetDescriptorTerminal::ReleaseResources();
}

void TEffetDescriptorFollowTrajectoireLobotomie::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                              TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)param;
    // A walk needs a segment: fewer points than two (files missing or damaged) walk nowhere.
    if (FPoints.size() < 2) return;
    auto* o = TOrderPatternWithTimerWithNumeroCalque::CreateNumbered<TOrderNewEffet_FollowTrajectoireLobotomie>(
        order, Priorite);
    o->SetNonPausable(NonPausable);
    // The order keeps the descriptor and not a copy of its points, and reads the list again while
    // walking, so the descriptor and its points must last as long as the walk.
    o->FDescriptor = this;
    o->FContext = context;
}

TunitBalise* TOrderNewEffet_FollowTrajectoireLobotomie::Unit() const { return MouvementSupportUnit(this); }

// Needs FSegment + 1 to be a valid index. The two ends are converted with the owner's matrix as it
// is now and stay fixed until the next load, so an owner that moves affects only the segments
// loaded afterwards.
void TOrderNewEffet_FollowTrajectoireLobotomie::LoadSegment() {
    const std::vector<TASEPoint>& points = FDescriptor->GetPoints();
    TMobile* owner = FContext ? FContext->GetOwnerMobile() : nullptr;
    const TASEPoint& a = points[size_t(FSegment)];
    const TASEPoint& b = points[size_t(FSegment + 1)];
    TD3DVector ha, hb;
    ASEPointToWorld(owner, a, FA, ha);
    ASEPointToWorld(owner, b, FB, hb);
    // The heading is constant along a segment: that of its first point, or the opposite of that of
    // its second point when CheminEnSensInverse is set. A second heading of (0, 1, 0) thus gives
    // (0, -1, 0). The points are walked in list order in both cases.
    FHeading = FDescriptor->CheminEnSensInverse ? TD3DVector{-hb.x, -hb.y, 0} : ha;
    FlattenHeading(FHeading);
}

void TOrderNewEffet_FollowTrajectoireLobotomie::FirstStep() {
    FSegment = 0;
    FCovered = 0;
    FLastClock = MouvementGameTime();
    // Tested again although CreateOrders already did, because ReleaseResources can empty the list
    // before the order starts.
    if (!FDescriptor || FDescriptor->GetPoints().size() < 2) {
        StopTimer();
        Finish();
        return;
    }
    LoadSegment();
    // The walking animation of the unit type, shown on the animated model the walk runs on.
    TMobile* support = TSuperOrder_NewEffet::FindEffetSupport(this);
    FWalker = support ? dynamic_cast<IIAnimatedMeshWalker*>(support) : nullptr;
    // Stays 0 without a walker, a key or a matching animation, and Step then leaves the animation
    // position alone, which also avoids a division by zero.
    FDistanceParCycle = 0;
    if (FWalker && FDescriptor->KeyForAnim) FDistanceParCycle = FWalker->SetAnimationForKey(FDescriptor->KeyForAnim->GetAsRawText());
    PlaceUnit();
}

// Carries the surplus over from one segment to the next. With 3 already covered, a step of 6 and a
// segment of length 4, the unit ends up 5 into the following segment. Several short segments, or
// segments of length 0, can be passed in one call.
void TOrderNewEffet_FollowTrajectoireLobotomie::Advance(float distance) {
    const int last = int(FDescriptor->GetPoints().size()) - 1;
    FCovered += distance;
    while (FSegment < last) {
        const float length = VecLength(MouvementSub(FB, FA));
        if (FCovered < length) break;
        FCovered -= length;
        ++FSegment;
        // At the last point there is no further segment to load; FSegment equal to last is what
        // tells Step that the walk is over.
        if (FSegment < last) LoadSegment();
    }
}

// Interpolates between the loaded ends by covered distance. A segment of length 0 would divide by
// zero, so its start is used.
void TOrderNewEffet_FollowTrajectoireLobotomie::PlaceUnit() {
    TunitBalise* u = Unit();
    if (!u) return;
    const float length = VecLength(MouvementSub(FB, FA));
    const float t = length > 0 ? FCovered / length : 0;
    const TD3DVector ab = MouvementSub(FB, FA);
    u->SetPosition({FA.x + ab.x * t, FA.y + ab.y * t, FA.z + ab.z * t});
    u->SetOrientation(FHeading);
}

// Works from the last point itself and not from the loaded segment, so the unit lands exactly
// there and any leftover distance is dropped.
void TOrderNewEffet_FollowTrajectoireLobotomie::PlaceAtEnd() {
    TunitBalise* u = Unit();
    if (!u) return;
    TD3DVector p, h;
    ASEPointToWorld(FContext ? FContext->GetOwnerMobile() : nullptr, FDescriptor->GetPoints().back(), p, h);
    u->SetPosition(p);
    u->SetOrientation(h);
}

void TOrderNewEffet_FollowTrajectoireLobotomie::Step() {
    TunitBalise* u = Unit();
    // The unit is looked up at each step, so its death ends the walk here.
    if (!u || !FDescriptor) {
        StopTimer();
        Finish();
        return;
    }
    const int last = int(FDescriptor->GetPoints().size()) - 1;
    // A unit that tells no speed stands still.
    auto* vitesse = dynamic_cast<IIUnitVitesseMouvement*>(u);
    // A unit speed of 10 with a multiplier of 1 gives 6 world units per second, hence 0.6 units
    // for a turn of 0.1 second.
    const float speed = (vitesse ? vitesse->GetVitesseMouvement() : 0) * 0.6f * FDescriptor->MultiplicateurVitesse;
    const float distance = speed * MouvementTurnLength(FLastClock, false);
    if (FSegment < last) Advance(distance);
    if (FSegment < last) {
        PlaceUnit();
        if (FWalker && FDistanceParCycle > 0) {
            // Ties the animation to the distance walked, so that the feet match the ground: 0.6
            // units at 2 units per cycle move it by 0.3 of a cycle.
            const float cycles = distance / FDistanceParCycle;
            FWalker->AdvanceAnimation(FDescriptor->AnimEnSensInverse ? -cycles : cycles);
        }
        return;
    }
    PlaceAtEnd();
    StopTimer();
    Finish();
}

// ---------------------------------------------------------------------------------------------
// Placement

void TEffetDescriptorPositionne::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    // Cleared before the early return, so that a failed reload does not leave an old point marked
    // as usable.
    FHasPoint = false;
    if (ASEPoint.empty()) {
        MouvementOkBox("Il faut definir ASEPoint dans " + std::string(ClassName()));
        return;
    }
    std::string error;
    FHasPoint = ReadASEPoint(ASEPoint, FPoint, error);
    if (!FHasPoint) MouvementOkBox(GetErrorPrefix() + " : " + error);
}

void TEffetDescriptorPositionne::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                              TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)param;
    auto* o = TContainerOrder::CreateWithPere<TOrderNewEffet_Positionne>(order);
    o->FDescriptor = this;
    o->FContext = context;
}

// Places the unit once and finishes at once, without a timer. It also finishes when there is no
// living unit or no readable point, so an order waiting on this one is not held up.
void TOrderNewEffet_Positionne::Start() {
    TContainerOrder::Start();
    TunitBalise* u = MouvementSupportUnit(this);
    if (u && FDescriptor && FDescriptor->HasPoint()) {
        TD3DVector p, h;
        ASEPointToWorld(FContext ? FContext->GetOwnerMobile() : nullptr, FDescriptor->GetPoint(), p, h);
        u->SetPosition(p);
        u->SetOrientation(h);
    }
    // The calls above may already have ended this order, and a dead order must not be finished
    // again.
    if (!IsXalDead()) Finish();
}

// ---------------------------------------------------------------------------------------------
// Altitude

void TEffetDescriptor_ChangeAltitude::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    if (VitesseParSeconde <= 0) {
        MouvementOkBox(GetErrorPrefix() + "à une VitesseParSeconde <= 0");
        // The fallback is so fast that the change is practically immediate: a difference of 500
        // takes 0.005 second.
        VitesseParSeconde = 100000.0f;
    }
    if (AltitudeArrivee < 0) {
        MouvementOkBox(GetErrorPrefix() + "à une AltitudeArrivee < 0");
        AltitudeArrivee = 0;
    }
}

void TEffetDescriptor_ChangeAltitude::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                   TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    auto* o = TOrderPatternWithTimerWithNumeroCalque::CreateNumbered<TOrder_NewEffet_ChangeAltitude>(order, Priorite);
    o->SetNonPausable(NonPausable);
    o->SetUnaryFunctionAvancement(UnaryFunctionAvancement);
    o->FAltitudeArrivee = AltitudeArrivee;
    o->FVitesseParSeconde = VitesseParSeconde;
}

void TOrder_NewEffet_ChangeAltitude::FirstStep() {
    // The unit is kept from here on, along with its starting altitude, because each step
    // interpolates from the start and not from the current height.
    FUnit = MouvementSupportUnit(this);
    FStartTime = MouvementGameTime();
    FStartAltitude = FUnit ? FUnit->GetAltitude() : 0;
    // Equal altitudes must end the order here, since Step divides by their difference.
    if (!FUnit || FStartAltitude == FAltitudeArrivee || !(FVitesseParSeconde > 0)) {
        StopTimer();
        Finish();
        return;
    }
    Step();
}

void TOrder_NewEffet_ChangeAltitude::Step() {
    if (!FUnit || !FUnit->IsAlive()) {
        StopTimer();
        Finish();
        return;
    }
    // Progress is elapsed time times speed over the height difference, and fabs makes climbs and
    // descents alike. From 0 to 50 at 25 per second, p is 0.5 after one second and the altitude
    // 25.
    float p = float(MouvementGameTime() - FStartTime) * FVitesseParSeconde / std::fabs(FAltitudeArrivee - FStartAltitude);
    const bool last = p > 0.999f;
    if (last) p = 0.999f;
    // The optional function reshapes the progress but not the duration, because the end was
    // decided from the raw value just above.
    if (_Published_UnaryFunctionAvancement) p = _Published_UnaryFunctionAvancement->Compute(p);
    FUnit->SetAltitude(p * FAltitudeArrivee + (1 - p) * FStartAltitude);
    if (last) {
        StopTimer();
        Finish();
    }
}

// ---------------------------------------------------------------------------------------------
// Turret alignment

void TEffetDescriptorAligneSurCible::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    if (!(DegreParSeconde > 0)) MouvementOkBox("Il faut DegreParSeconde > 0" + std::string(ClassName()));
}

void TEffetDescriptorAligneSurCible::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                  TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    auto* o = TOrderPatternWithTimerWithNumeroCalque::CreateNumbered<TOrderNewEffet_AligneSurCible>(order, Priorite);
    o->FDegreParSeconde = DegreParSeconde;
}

// Runs in the Kardun controller's layer while that controller exists, else in the layer the timer
// pattern would use.
TCalqueTask* TOrderNewEffet_AligneSurCible::GetCalque() {
    if (TTaskControlerKardun* c = TTaskControlerKardun::Global()) return c->CalqueAnimLod3D2();
    return PatternTimerLayer();
}

void TOrderNewEffet_AligneSurCible::FirstStep() {
    FLastClock = MouvementGameTime();
    Step();
}

void TOrderNewEffet_AligneSurCible::Step() {
    TMobile* support = TSuperOrder_NewEffet::FindEffetSupport(this);
    auto* son = dynamic_cast<TMobileSonGeometric2D*>(support);
    auto* holder = dynamic_cast<IIWithAnimStateMachine*>(support);
    TSuperXalObject* machine = holder ? holder->GetAnimStateMachine() : nullptr;
    auto* tourelle = machine ? dynamic_cast<IIAnimStateMachineTourelle*>(machine) : nullptr;
    // Measured before the early return so that the clock keeps up while there is no turret;
    // otherwise the first turn afterwards could be one large jump. That return does not end the
    // order, which tries again at the next step.
    const float dt = MouvementTurnLength(FLastClock, false);
    if (!son || !tourelle) return;
    // At 90 degrees per second, a turn of 0.04 second allows 3.6 degrees. The floor of 0.1 degree
    // keeps the turret moving even when the measured turn length is 0.
    const float maxDeg = std::max(FDegreParSeconde * dt, 0.1f);
    TD3DVector turned;
    VecTurnTowards(son->GetDirection(), tourelle->GetAimDirection(), turned, maxDeg);
    son->SetDirection(turned);
}

// ---------------------------------------------------------------------------------------------
// Turning a unit toward its target

void TEffetDescriptorOrienteUnitVersCible::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                        TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    TOrderNewEffet_OrienteUnitVersCible* o = nullptr;
    // The descriptor's subclass chooses through StopsWhenAligned both the order class and the flag
    // that Step reads; the two must agree.
    if (StopsWhenAligned())
        o = TOrderPatternWithTimerWithNumeroCalque::CreateNumbered<TOrderNewEffet_OrienteUnitVersCible_EtStop>(order, Priorite);
    else
        o = TOrderPatternWithTimerWithNumeroCalque::CreateNumbered<TOrderNewEffet_OrienteUnitVersCible_Infini>(order, Priorite);
    o->SetNonPausable(NonPausable);
    o->FDesactiveDecision = _DesactiveDecisionDuringActionIfIA;
    o->FStopsWhenAligned = StopsWhenAligned();
}

void TOrderNewEffet_OrienteUnitVersCible::FirstStep() {
    FFirst = true;
    // Set before the direct call to Step, which measures from it. FFirst makes the clock's
    // fallback length 0 for that call.
    FLastClock = MouvementGameTime();
    Step();
}

void TOrderNewEffet_OrienteUnitVersCible::Step() {
    const bool first = FFirst;
    FFirst = false;
    const float dt = MouvementTurnLength(FLastClock, first);
    TunitBalise* u = MouvementSupportUnit(this);
    auto* holder = u ? dynamic_cast<IIWithAnimStateMachine*>(u) : nullptr;
    TSuperXalObject* m = holder ? holder->GetAnimStateMachine() : nullptr;
    auto* machine = m ? dynamic_cast<IIAnimStateMachineOrientable*>(m) : nullptr;
    // A unit that is dead, or whose machine cannot be driven this way, ends the order.
    if (!machine) {
        StopTimer();
        Finish();
        return;
    }
    // Turning goes on while the machine asks for no change. With FDesactiveDecision set, a request
    // is also ignored after the first step once the last decision is at least 0.5 second old: for
    // a decision at 10.0, a request is obeyed at 10.3 and ignored at 10.6.
    const bool keepTurning =
        !machine->AskStateChange() ||
        (FDesactiveDecision && !first && MouvementGameTime() - machine->GetLastDecisionTime() >= 0.5);
    if (!keepTurning) {
        machine->EndCurrentState();
        // Ending the machine's state can take this order down with it, so it is finished only if
        // still alive.
        if (!IsXalDead()) {
            StopTimer();
            Finish();
        }
        return;
    }
    // Without a shot request there is no target to face; the order stays alive and looks again at
    // the next step.
    if (!machine->IsShootRequested()) return;
    TD3DVector position, heading;
    u->GetPosition(position);
    u->GetOrientation(heading);
    TD3DVector wanted = MouvementSub(machine->GetRequestPosition(), position);
    // Only the horizontal direction counts, so a target above or below the unit does not tilt it.
    FlattenHeading(wanted);
    const float demiTour = machine->GetTempsEnSecondePourDemiTour();
    TD3DVector turned = wanted;
    // With 2 seconds for a half turn, a turn of 0.1 second allows 9 degrees. A time of 0 skips
    // this, and the unit faces the target at once.
    if (demiTour > 0) VecTurnTowards(heading, wanted, turned, dt / demiTour * 180.0f);
    u->SetOrientation(turned);
    // Compares directions with a small tolerance because rounding may prevent exact equality;
    // between vectors of length 1 the limit is about 0.006 degree.
    if (FStopsWhenAligned && VecLength(MouvementSub(turned, wanted)) < 1e-4f) {
        StopTimer();
        Finish();
    }
}

// ---------------------------------------------------------------------------------------------
// Scale from the parameter object's cursor

void TScaleFrom_ParamCursorable::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                              TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner;
    // The base creation builds the order from the class that ContextOrderClass names, so the cast
    // gives access to FParam, which is filled in only after creation.
    auto* o = dynamic_cast<TOrder_NewEffet_ScaleFrom_ParamCursorable*>(
        TOrder_NewEffet_ScaleWithContextValue::Create(ContextOrderClass(), order, context, this, GetDureeEnSecondes()));
    if (o) o->FParam = param;
}

TXalClassRef TScaleFrom_ParamCursorable::ContextOrderClass() const {
    return TOrder_NewEffet_ScaleFrom_ParamCursorable::StaticClass();
}

float TOrder_NewEffet_ScaleFrom_ParamCursorable::GetContextValue() {
    // The interface is looked up once, on the first call, and the answer is kept even when it is
    // null. FParam must therefore be set before anything asks for the value.
    if (!FCursorAsked) {
        FCursorAsked = true;
        FCursor = FParam ? dynamic_cast<IIXalCursorableValue*>(FParam) : nullptr;
    }
    // FCursor points into the FParam object, so a non-null FCursor implies a non-null FParam; that
    // object must still be alive before its cursor is read. The value is 0 otherwise.
    if (!FCursor || FParam->IsXalDead()) return 0;
    return FCursor->GetCursor();
}
