/*
 * Keeps ambient creatures alive around the player through two timed orders that share one base.
 * One order sends lone creatures across the area around the screen's centre, and the other keeps a
 * herd around the mobile its effect stands on. A descriptor checks its loaded values and creates
 * its order, whose steps then create, move and remove units. The base holds the creatures in
 * FCreatures, adopts matching units already in the world once, and makes the rest disappear when
 * the order is killed. World, view and movement go through a service object that falls back to
 * neutral answers.
 */
#include "effects/ambient/EffetCreatures.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "effects/EffectsContext.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "platform/Random.h"
#include "world/cohort/Cohort.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/Mobile.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

// The creatures' list: a unit in one is an ambient order's.
class TAmbientCreatureList : public TFormationList {
    XAL_CLASS(TAmbientCreatureList, TFormationList)
};

namespace {

// The table slot is read again at each call, so services installed or removed during a run take
// effect at the next use.
TAmbientCreatureServices& AmbientServices() {
    // Stateless: the neutral answers while nobody installed the real ones.
    static TAmbientCreatureServices neutral;
    TAmbientCreatureServices* s = EffectsImports().Ambient;
    return s ? *s : neutral;
}

// Without the flags the clock stays at 0, so delays measured against it do not elapse.
double AmbientGameTime() {
    const TCFFlags* f = CFFlags();
    return f ? f->FGameTime : 0;
}

void AmbientLoadError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}

// The lower edges belong to the world and the upper ones do not: with sizeX 1000, x = 0 is inside
// and x = 1000 is outside.
bool AmbientInside(const TD3DVector& p, float sizeX, float sizeY) {
    return p.x >= 0 && p.y >= 0 && p.x < sizeX && p.y < sizeY;
}

// Goes from the unit back to the lists that hold it and looks for one of class
// TAmbientCreatureList. It does not tell which order owns that list, so the caller's own list
// counts too.
bool HeldByAmbientOrder(TunitBalise* unit) {
    TSelfRefInOtherFormationList* holder = unit->GetSelfRef();
    TXalList* memberships = holder ? holder->BackNodes() : nullptr;
    for (TXalListNode* n = memberships ? memberships->Head() : nullptr; n; n = n->GetNext())
        if (auto* item = static_cast<TXalObjectItem*>(n->GetData()); item && dynamic_cast<TAmbientCreatureList*>(item->GetList()))
            return true;
    return false;
}

// Has the signature TakeBackLoadedCreatures expects but ignores its arguments, which is why the
// passage order can hand it an empty centre and a radius of 0.
bool AnywhereInTheWorld(const TD3DVector& p, const TD3DVector& centre, float radius) {
    (void)p, (void)centre, (void)radius;
    return true;
}

// A square of half-side `radius`, edges included and height ignored, the same area in which the
// herd's SpawnCreature draws its points. With radius 100, an offset of (90, 90) is inside although
// it lies about 127 away.
bool InsideTheSquare(const TD3DVector& p, const TD3DVector& centre, float radius) {
    return std::fabs(p.x - centre.x) <= radius && std::fabs(p.y - centre.y) <= radius;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Services

bool TAmbientCreatureServices::GetWorldSize(float& sizeX, float& sizeY, float& sizeCase) {
    const TGameWorld* w = CurrentGameWorld();
    // The outputs are left untouched when there is no world. The herd's FirstStep relies on this
    // to keep its default case size.
    if (!w) return false;
    sizeX = w->GetWorldSizeX();
    sizeY = w->GetWorldSizeY();
    sizeCase = w->GetSizeCase();
    return true;
}

TPlancher* TAmbientCreatureServices::GetWorldFloor() {
    const TGameWorld* w = CurrentGameWorld();
    return w ? w->GetPlancher() : nullptr;
}

bool TAmbientCreatureServices::IsVisible(TunitBalise* unit) { return unit && unit->IsVisible(); }

void TAmbientCreatureServices::MoveTo(TunitBalise* unit, TPlancher* floor, const TD3DVector& point) {
    // Without a global cohort helper the order is dropped and the unit stays as it was.
    if (THelperCohorte* helper = THelperCohorte::Global())
        helper->GiveOrderToUnit(unit, TOrderInterfaceParam::CreateToPointForUnit(unit, false, false, false, floor, point),
                                false);
}

// Ambient creatures come and go with the view (they appear out of sight around the screen's
// centre and leave once far from it): every draw of theirs is the presentation's, so that what
// the screen shows never moves the simulation's generator.
float AmbientRandom() { return float(XalVisualRandom(1 << 20)) / float(1 << 20); }

// ---------------------------------------------------------------------------------------------
// Classes and properties

XAL_IMPLEMENT_CLASS(TAmbientCreatureList)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorPassageCreatures)
void TEffetDescriptorPassageCreatures::BindProperties(TPropertyBinder<TEffetDescriptorPassageCreatures>& b) {
    b.prop("UnitType", &TEffetDescriptorPassageCreatures::UnitType);
    b.prop("Densitee", &TEffetDescriptorPassageCreatures::Densitee);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorTroupeauCreature)
void TEffetDescriptorTroupeauCreature::BindProperties(TPropertyBinder<TEffetDescriptorTroupeauCreature>& b) {
    using D = TEffetDescriptorTroupeauCreature;
    b.prop("UnitType", &D::UnitType);
    b.prop("Nombre", &D::Nombre);
    b.prop("RayonEnCase", &D::RayonEnCase).def(1.0);
    b.prop("CompteMort", &D::CompteMort);
    b.prop("Camp", &D::Camp);
    b.prop("BougeAuHazard", &D::BougeAuHazard);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderNewEffet_AmbientCreatures)
void TOrderNewEffet_AmbientCreatures::BindProperties(TPropertyBinder<TOrderNewEffet_AmbientCreatures>& b) {
    b.prop("_Published_UnitType", &TOrderNewEffet_AmbientCreatures::_Published_UnitType);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderNewEffet_PassageCreatures)
void TOrderNewEffet_PassageCreatures::BindProperties(TPropertyBinder<TOrderNewEffet_PassageCreatures>& b) {
    b.prop("_Published_Densitee", &TOrderNewEffet_PassageCreatures::_Published_Densitee);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderNewEffet_TroupeauCreature)
void TOrderNewEffet_TroupeauCreature::BindProperties(TPropertyBinder<TOrderNewEffet_TroupeauCreature>& b) {
    using O = TOrderNewEffet_TroupeauCreature;
    b.prop("_Published_Descriptor", &O::_Published_Descriptor);
    b.prop("_Published_NombreVoulu", &O::_Published_NombreVoulu);
    b.prop("_Published_NombreCree", &O::_Published_NombreCree);
    b.prop("_Published_Rayon", &O::_Published_Rayon);
    b.prop("_Published_VisiblePrecedent", &O::_Published_VisiblePrecedent);
}

// TAmbientCreatureList is declared in this source file alone, so its class reference has to be
// handed out from here with the others.
void AppendAmbientCreatureClasses(std::vector<TXalClassRef>& list) {
    for (TXalClassRef c : {TAmbientCreatureList::StaticClass(), TEffetDescriptorPassageCreatures::StaticClass(),
                           TEffetDescriptorTroupeauCreature::StaticClass(),
                           TOrderNewEffet_AmbientCreatures::StaticClass(),
                           TOrderNewEffet_PassageCreatures::StaticClass(),
                           TOrderNewEffet_TroupeauCreature::StaticClass()})
        list.push_back(c);
}

// ---------------------------------------------------------------------------------------------
// Descriptors

void TEffetDescriptorPassageCreatures::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    // A negative density would make every ratio test pass and creatures pile up without end.
    if (Densitee < 0) {
        AmbientLoadError("Il faut Densitee >= 0 " + ClassName());
        Densitee = 0;
    }
}

void TEffetDescriptorPassageCreatures::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                    TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    // The order gets copies of the type and density, and Priorite serves as its number. The herd's
    // order keeps the descriptor itself instead.
    TOrderNewEffet_PassageCreatures::Create(order, UnitType, Densitee, Priorite)->SetNonPausable(NonPausable);
}

void TEffetDescriptorTroupeauCreature::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    // Zero is refused here, unlike for Nombre: it would put the whole herd on a single point. The
    // value is repaired after the message, so the order never computes with it.
    if (RayonEnCase <= 0) {
        AmbientLoadError("Il faut RayonEnCase > 0 " + ClassName());
        RayonEnCase = 1;
    }
    // Zero is allowed and gives a herd that never spawns, since the live count is never below it.
    if (Nombre < 0) {
        AmbientLoadError("Il faut Nombre >= 0 " + ClassName());
        Nombre = 0;
    }
}

void TEffetDescriptorTroupeauCreature::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                    TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    TOrderNewEffet_TroupeauCreature::Create(order, this)->SetNonPausable(NonPausable);
}

// ---------------------------------------------------------------------------------------------
// The common part

void TOrderNewEffet_AmbientCreatures::AfterConstruction() {
    TOrderPatternWithTimerWithNumeroCalque::AfterConstruction();
    // The steps use FCreatures without testing it, so it must exist before the first one runs.
    FCreatures = XalNew<TAmbientCreatureList>();
}

void TOrderNewEffet_AmbientCreatures::ReleaseResources() {
    // Only the list goes here. Making the creatures disappear is the work of OnKill.
    XalFreeAndNil(FCreatures);
    TOrderPatternWithTimerWithNumeroCalque::ReleaseResources();
}

void TOrderNewEffet_AmbientCreatures::OnKill() {
    if (FCreatures) {
        // Killing a creature takes it out of the list: collect first.
        std::vector<TunitBalise*> all;
        for (FCreatures->First(); !FCreatures->IsDone(); FCreatures->Next())
            if (TunitBalise* u = FCreatures->GetCurrentUnit()) all.push_back(u);
        // The list is emptied before the first kill, so no creature is still a member while it
        // disappears.
        FCreatures->Clear();
        for (TunitBalise* u : all) KillCreature(u);
    }
    TOrderPatternWithTimerWithNumeroCalque::OnKill();
}

int TOrderNewEffet_AmbientCreatures::CountCreatures() const { return FCreatures ? FCreatures->Count() : 0; }

// FCreatures is not among the bound properties, so units of this type that already stand in the
// world must be found by a scan. `inside` decides which of them belong to the calling order.
// Returns how many were adopted.
int TOrderNewEffet_AmbientCreatures::TakeBackLoadedCreatures(bool (*inside)(const TD3DVector&, const TD3DVector&, float),
                                                             const TD3DVector& centre, float radius) {
    if (FTakenBack) return 0;
    // Set before the scan and whatever it finds, so units of the type that appear later from
    // elsewhere are not adopted.
    FTakenBack = true;
    std::vector<TunitBalise*> found;
    TUnitXalList* units = GetUnitXalList();
    for (TXalListNode* n = units ? units->Head() : nullptr; n; n = n->GetNext()) {
        auto* u = static_cast<TunitBalise*>(n->GetData());
        // The membership test keeps two orders of the same type from sharing a creature: the first
        // to step claims it. It comes last because it walks the unit's lists.
        if (!u || !_Published_UnitType || u->GetUnitType() != _Published_UnitType || !u->IsAlive() || u->IsDying() ||
            HeldByAmbientOrder(u))
            continue;
        TD3DVector p;
        u->GetPosition(p);
        if (inside(p, centre, radius)) found.push_back(u);
    }
    for (TunitBalise* u : found) FCreatures->Add(u);
    if (!found.empty())
        SendDebugMessage("Ambient creatures : " + std::to_string(found.size()) + " creature(s) of " +
                         GetQDLName(_Published_UnitType) + " taken back");
    return int(found.size());
}

// Null, dead and dying units are skipped, so callers need not check before calling.
void TOrderNewEffet_AmbientCreatures::KillCreature(TunitBalise* unit) {
    if (unit && unit->IsAlive() && !unit->IsDying()) unit->Disappear();
}

// Returns null without a type, when creation fails, or when the ground is refused. The new unit is
// not yet in FCreatures: the caller must add it, or no order will remove it.
TunitBalise* TOrderNewEffet_AmbientCreatures::CreateCreature(const TD3DVector& point, TCamp* camp) {
    if (!_Published_UnitType) return nullptr;
    TAmbientCreatureServices& s = AmbientServices();
    TunitBalise* u = _Published_UnitType->CreateUnit(point, s.GetWorldFloor(), nullptr, camp);
    if (!u) return nullptr;
    // The question is put about a unit already standing on its case, so the unit has to be created
    // first and withdrawn on a refusal.
    if (!s.AcceptsCaseUnder(u)) {
        KillCreature(u);
        return nullptr;
    }
    return u;
}

// ---------------------------------------------------------------------------------------------
// Passing creatures

TOrderNewEffet_PassageCreatures* TOrderNewEffet_PassageCreatures::Create(TContainerOrder* pere, TTypeWarrior* type,
                                                                         int32_t densitee, int32_t numero) {
    auto* o = CreateNumbered<TOrderNewEffet_PassageCreatures>(pere, numero);
    o->_Published_UnitType = type;
    o->_Published_Densitee = densitee;
    return o;
}

void TOrderNewEffet_PassageCreatures::Step() {
    // Done before the early returns, so adoption does not wait for a view, and before the density
    // test, so adopted creatures count in it.
    TakeBackLoadedCreatures(&AnywhereInTheWorld, {}, 0);
    // The delay is drawn anew at each step to keep the rhythm irregular: a draw of 4 gives 0.8 +
    // 0.2 = 1.0.
    FPeriod = 0.8f + float(XalVisualRandom(10)) / 20.0f;
    TAmbientCreatureServices& s = AmbientServices();
    float sizeX = 0, sizeY = 0, sizeCase = 0;
    TD3DVector centre;
    // Without a world or a screen centre nothing is spawned or removed, and the creatures present
    // stay.
    if (!s.GetWorldSize(sizeX, sizeY, sizeCase) || !s.PickScreenCentre(centre)) return;
    centre.z = 0;
    const float k = s.ScreenScaleAtDepth(centre);
    // Written as a negation so that a NaN scale is refused as well as zero and negative ones,
    // before k is used as a divisor.
    if (!(k > 0)) return;
    // The distance at which creatures are born. With k = 0.5 it is 20 cases, and a creature may be
    // removed beyond 30.
    const float radius = 10 * sizeCase / k;

    // Works on a copy because the loop below removes units from FCreatures.
    std::vector<TunitBalise*> all;
    for (FCreatures->First(); !FCreatures->IsDone(); FCreatures->Next())
        if (TunitBalise* u = FCreatures->GetCurrentUnit()) all.push_back(u);
    for (TunitBalise* u : all) {
        TD3DVector p;
        u->GetPosition(p);
        // Both conditions must hold, so nothing vanishes on screen. The factor 1.5 leaves a margin
        // over the birth distance, without which a new creature could be removed at the next step.
        if (VecDistanceXYFast(p, centre) > 1.5f * radius && !s.IsVisible(u)) {
            FCreatures->Remove(u);
            KillCreature(u);
            continue;
        }
        TD3DVector destination;
        // A creature about to arrive gets a new goal before it stops. One without a path
        // destination is left alone.
        if (s.GetPathDestination(u, destination) && VecDistanceXYFast(p, destination) <= 5 * sizeCase) SendFurther(u);
    }

    // Zero density stops births, though the removals above still run. It also keeps the division
    // below from having a zero divisor.
    if (_Published_Densitee <= 0) return;
    const float n = float(CountCreatures());
    // The share of the wanted population already present. With k = 0.5 and a density of 3 the
    // target is 2 * 2 * 3 = 12, so 6 creatures give 0.5.
    const float ratio = n / ((1 / k) * (1 / k) * float(_Published_Densitee));
    const float r1 = AmbientRandom();
    const float r2 = AmbientRandom();
    // Births slow down as the ratio nears 1. At 0.5 the first test passes about half the time and
    // the second halves that again, so roughly one step in four spawns a creature.
    if (r1 > ratio && r2 < 0.5f) SpawnCreature(centre, radius);
}

void TOrderNewEffet_PassageCreatures::SendFurther(TunitBalise* unit) {
    TAmbientCreatureServices& s = AmbientServices();
    float sizeX = 0, sizeY = 0, sizeCase = 0;
    if (!s.GetWorldSize(sizeX, sizeY, sizeCase)) return;
    TD3DVector p;
    unit->GetPosition(p);
    // A world smaller than the wanted distance has no such point: the tries are bounded.
    for (int i = 0; i < 100; ++i) {
        const TD3DVector q{float(XalVisualRandom(int32_t(sizeX))), float(XalVisualRandom(int32_t(sizeY))), 3000};
        // The same 5 cases as the arrival test in Step, so a fresh goal does not count as nearly
        // reached at once. If every try fails no order is given, and a later step can try again.
        if (VecDistanceXYFast(p, q) >= 5 * sizeCase) {
            s.MoveTo(unit, s.GetWorldFloor(), q);
            return;
        }
    }
}

// Tries up to 10 angles on the circle, but only a point off the map leads to another try. A failed
// creation or a visible creature ends the call, so at most one unit is made each time.
void TOrderNewEffet_PassageCreatures::SpawnCreature(const TD3DVector& centre, float radius) {
    TAmbientCreatureServices& s = AmbientServices();
    float sizeX = 0, sizeY = 0, sizeCase = 0;
    if (!s.GetWorldSize(sizeX, sizeY, sizeCase)) return;
    for (int i = 0; i < 10; ++i) {
        const float angle = AmbientRandom() * 2 * std::numbers::pi_v<float>;
        const TD3DVector p{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), centre.z};
        if (!AmbientInside(p, sizeX, sizeY)) continue;
        TunitBalise* u = CreateCreature(p, s.GetNeutralCamp());
        if (!u) return;
        // Creatures appear only out of view.
        if (s.IsVisible(u)) {
            KillCreature(u);
            return;
        }
        FCreatures->Add(u);
        SendDebugMessage("Passing creatures : " + GetQDLName(_Published_UnitType) + " appears at (" +
                         std::to_string(int(p.x)) + ", " + std::to_string(int(p.y)) + ")");
        // Aims across the view: the added turn runs from 135 to 225 degrees, and a draw of 0.5
        // gives exactly 180, the opposite side.
        const float turned = angle + (AmbientRandom() + 1.5f) * std::numbers::pi_v<float> / 2;
        // Between one and two radii from the centre, so many goals lie beyond the 1.5 radii where
        // Step may remove the creature.
        const float distance = radius * (1 + AmbientRandom());
        TD3DVector goal{centre.x + distance * std::cos(turned), centre.y + distance * std::sin(turned), centre.z};
        // A goal off the map is pulled back to its edge. The upper bound itself is outside the
        // world, hence the - 1: with sizeX 1000, a goal at 1300 becomes 999.
        goal.x = std::clamp(goal.x, 0.0f, sizeX - 1);
        goal.y = std::clamp(goal.y, 0.0f, sizeY - 1);
        s.MoveTo(u, s.GetWorldFloor(), goal);
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Herd

TOrderNewEffet_TroupeauCreature* TOrderNewEffet_TroupeauCreature::Create(TContainerOrder* pere,
                                                                         TEffetDescriptorTroupeauCreature* d) {
    // `d` must not be null. The wanted number is copied because Step lowers it as creatures die,
    // which must not change the descriptor.
    auto* o = CreateNumbered<TOrderNewEffet_TroupeauCreature>(pere, d->Priorite);
    o->_Published_Descriptor = d;
    o->_Published_UnitType = d->UnitType;
    o->_Published_NombreVoulu = d->Nombre;
    return o;
}

// Answers false when the effect has no support or it is dead. Step then does nothing, so the herd
// is neither refilled nor thinned out.
bool TOrderNewEffet_TroupeauCreature::SupportPosition(TD3DVector& out) const {
    TMobile* m = TSuperOrder_NewEffet::FindEffetSupport(this);
    if (!m || m->IsXalDead()) return false;
    m->GetPosition(out);
    return true;
}

void TOrderNewEffet_TroupeauCreature::FirstStep() {
    float sizeX = 0, sizeY = 0, sizeCase = TGameWorld::kSizeCase;
    // The answer is ignored on purpose: without a world, sizeCase keeps the default given above.
    AmbientServices().GetWorldSize(sizeX, sizeY, sizeCase);
    _Published_Rayon = float(_Published_Descriptor ? _Published_Descriptor->RayonEnCase : 1) * sizeCase;
    _Published_NombreCree = 0;
    _Published_VisiblePrecedent = false;
    // Both delays start already due, so neither holds back the first steps.
    _Published_NextRemoveTime = _Published_NextWanderTime = AmbientGameTime();
}

void TOrderNewEffet_TroupeauCreature::Step() {
    TD3DVector centre;
    if (!SupportPosition(centre)) return;
    // Adopted creatures count as created. Otherwise the live count would exceed the created one
    // and the first deaths would go unnoticed below.
    _Published_NombreCree += TakeBackLoadedCreatures(&InsideTheSquare, centre, _Published_Rayon);
    TAmbientCreatureServices& s = AmbientServices();
    const float r = _Published_Rayon;
    const bool inView = s.IsBoxInView({centre.x - r, centre.y - r, centre.z - r}, {centre.x + r, centre.y + r, centre.z + r});
    const double now = AmbientGameTime();

    int live = CountCreatures();
    // With CompteMort, the gap between created and live is the number of dead, and they are not
    // replaced. With 10 wanted, 10 created and 7 live, both wanted and created become 7, so the
    // same three deaths are not subtracted again. Without it, the next refill replaces them.
    if (_Published_Descriptor && _Published_Descriptor->CompteMort && live < _Published_NombreCree) {
        _Published_NombreVoulu -= _Published_NombreCree - live;
        _Published_NombreCree = live;
    }
    // Refills only at the step where the herd's box comes into view, not while it stays there, so
    // losses are not made up under the player's eyes.
    if (inView && !_Published_VisiblePrecedent && live < _Published_NombreVoulu) {
        // `live` was counted before the loop, which fixes the number of attempts. Each can fail,
        // so the herd may end up smaller than wanted.
        for (int i = live; i < _Published_NombreVoulu; ++i) SpawnCreature(centre);
        _Published_NextRemoveTime = now + 3;
        SendDebugMessage("Herd : " + std::to_string(CountCreatures() - live) + " creature(s) of " +
                         GetQDLName(_Published_UnitType) + " created around (" + std::to_string(int(centre.x)) + ", " +
                         std::to_string(int(centre.y)) + ")");
    }
    // The delay runs from the last refill or removal, not from the moment the box left the view.
    // After a long look, removal can come at the first step out of sight.
    if (!inView && now > _Published_NextRemoveTime) {
        const int before = CountCreatures();
        RemoveHidden();
        _Published_NextRemoveTime = now + 3;
        if (CountCreatures() < before)
            SendDebugMessage("Herd : " + std::to_string(before - CountCreatures()) + " creature(s) of " +
                             GetQDLName(_Published_UnitType) + " out of sight removed");
    }
    // Updated after the refill test, which needs the previous step's value to recognise the box
    // coming into view.
    _Published_VisiblePrecedent = inView;
    // The draw is made only for herds that wander, and lets about one step in five through.
    if (_Published_Descriptor && _Published_Descriptor->BougeAuHazard && XalVisualRandom(5) == 0) Wander(centre);
}

// Unlike the passing creatures, a herd member may appear in sight and takes the descriptor's camp.
// Only points off the map are tried again.
void TOrderNewEffet_TroupeauCreature::SpawnCreature(const TD3DVector& centre) {
    TAmbientCreatureServices& s = AmbientServices();
    float sizeX = 0, sizeY = 0, sizeCase = 0;
    if (!s.GetWorldSize(sizeX, sizeY, sizeCase)) return;
    const float r = _Published_Rayon;
    for (int i = 0; i < 10; ++i) {
        // Each axis is drawn from -r to +r around the centre: with r = 50, a draw of 0.25 gives an
        // offset of -25.
        const TD3DVector p{centre.x + (2 * AmbientRandom() - 1) * r, centre.y + (2 * AmbientRandom() - 1) * r, centre.z};
        if (!AmbientInside(p, sizeX, sizeY)) continue;
        TunitBalise* u = CreateCreature(p, _Published_Descriptor ? _Published_Descriptor->Camp : nullptr);
        if (!u) return;
        FCreatures->Add(u);
        s.StartDecider(u);
        // Must go with each addition to FCreatures, since Step takes any shortfall of live against
        // created for deaths.
        ++_Published_NombreCree;
        return;
    }
}

// Tests each creature's own visibility, so one that strayed into view stays even when the herd's
// box is hidden. The wanted number is unchanged, which lets the next refill bring the removed ones
// back.
void TOrderNewEffet_TroupeauCreature::RemoveHidden() {
    TAmbientCreatureServices& s = AmbientServices();
    std::vector<TunitBalise*> hidden;
    for (FCreatures->First(); !FCreatures->IsDone(); FCreatures->Next())
        if (TunitBalise* u = FCreatures->GetCurrentUnit(); u && !s.IsVisible(u)) hidden.push_back(u);
    for (TunitBalise* u : hidden) {
        FCreatures->Remove(u);
        KillCreature(u);
    }
    // Removed on purpose, so not counted as dead by CompteMort.
    _Published_NombreCree -= int32_t(hidden.size());
}

void TOrderNewEffet_TroupeauCreature::Wander(const TD3DVector& centre) {
    const double now = AmbientGameTime();
    if (now < _Published_NextWanderTime) return;
    // Sets the shortest gap between two rounds of wandering: a draw of 5 gives 0.15 of game time.
    _Published_NextWanderTime = now + double(10 + XalVisualRandom(10)) / 100.0;
    TAmbientCreatureServices& s = AmbientServices();
    float sizeX = 0, sizeY = 0, sizeCase = 0;
    if (!s.GetWorldSize(sizeX, sizeY, sizeCase)) return;
    const float r = _Published_Rayon;
    // The herd's square cut to the world's edges, so a herd near a border wanders only over the
    // part on the map.
    const float x0 = std::clamp(centre.x - r, 0.0f, sizeX), x1 = std::clamp(centre.x + r, 0.0f, sizeX);
    const float y0 = std::clamp(centre.y - r, 0.0f, sizeY), y1 = std::clamp(centre.y + r, 0.0f, sizeY);
    std::vector<TunitBalise*> all;
    for (FCreatures->First(); !FCreatures->IsDone(); FCreatures->Next())
        if (TunitBalise* u = FCreatures->GetCurrentUnit()) all.push_back(u);
    for (TunitBalise* u : all) {
        // Each creature has about one chance in a hundred per round, so they set off singly rather
        // than as a group.
        if (AmbientRandom() >= 0.01f) continue;
        TD3DVector p;
        u->GetPosition(p);
        for (int i = 0; i < 10; ++i) {
            // A short stroll of up to 2 cases per axis from where the creature stands, not from
            // the herd's centre.
            TD3DVector q{p.x + (2 * AmbientRandom() - 1) * 2 * sizeCase, p.y + (2 * AmbientRandom() - 1) * 2 * sizeCase, p.z};
            q.x = std::clamp(q.x, 0.1f, sizeX - 0.1f);
            q.y = std::clamp(q.y, 0.1f, sizeY - 0.1f);
            // Only goals within the herd's square are accepted, which keeps wandering from
            // spreading the herd. After 10 refused points the creature gets no order this round.
            if (q.x >= x0 && q.x <= x1 && q.y >= y0 && q.y <= y1) {
                s.MoveTo(u, s.GetWorldFloor(), q);
                break;
            }
        }
    }
}
