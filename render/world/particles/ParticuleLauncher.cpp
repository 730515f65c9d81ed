/*
 * Turns launcher data into particles. XalLoaded reduces the settings to a duration plus either a
 * frequency or a distance, and CreateOrders starts the matching launch order. On each step the
 * order's Emit works out which particles are due, has the descriptor's CreateParticule build them,
 * and passes them through Adopt to the particle son, which owns them from then on. The orders keep
 * their progress as elapsed time, particle count or last emission point, so Emit has to run before
 * Step updates the elapsed time.
 */
#include "render/world/particles/ParticuleLauncher.h"

#include <algorithm>
#include <cmath>

#include "app/tasks/TaskControler.h"
#include "foundation/services/CFFlags.h"
#include "qdl/db/QDLBinHelper.h"
#include "platform/Random.h"
#include "render/core/images/Colours.h"
#include "render/world/particles/MobileSonParticule.h"
#include "render/world/particles/Particule.h"
#include "render/world/particles/RandomVectorDescriptor.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TParticule_Launcher)
void TParticule_Launcher::BindProperties(TPropertyBinder<TParticule_Launcher>& b) {
    using C = TParticule_Launcher;
    // The packed colours, FPhysique and the pool are not bound: XalLoaded derives the first two
    // and CreateParticule makes the pool on demand.
    b.prop("NbParticuleToLaunch", &C::NbParticuleToLaunch);
    b.prop("NbParticuleToLaunchRandomFactor", &C::NbParticuleToLaunchRandomFactor);
    b.prop("DureeEnSecondes", &C::DureeEnSecondes);
    b.prop("DureeEnSecondesRandomFactor", &C::DureeEnSecondesRandomFactor);
    b.prop("Infini", &C::Infini);
    b.prop("Frequence", &C::Frequence);
    b.prop("FrequenceRandomFactor", &C::FrequenceRandomFactor);
    b.prop("DistanceEntreParticule", &C::DistanceEntreParticule);
    b.prop("DistanceEntreParticuleRandomFactor", &C::DistanceEntreParticuleRandomFactor);
    b.prop("ProbabiliteZaper", &C::ProbabiliteZaper);
    b.prop("CreateParticuleSiInvisible", &C::CreateParticuleSiInvisible);
    b.prop("DureeParticule", &C::DureeParticule);
    b.prop("DureeParticuleRandomFactor", &C::DureeParticuleRandomFactor);
    b.prop("SizeInitial", &C::SizeInitial);
    b.prop("SizeInitialRandomFactor", &C::SizeInitialRandomFactor);
    b.prop("SizeFinal", &C::SizeFinal);
    b.prop("SizeFinalRandomFactor", &C::SizeFinalRandomFactor);
    b.prop("SizeRandomFactor", &C::SizeRandomFactor);
    b.prop("RInitial", &C::RInitial);
    b.prop("GInitial", &C::GInitial);
    b.prop("BInitial", &C::BInitial);
    b.prop("AInitial", &C::AInitial);
    b.prop("RFinal", &C::RFinal);
    b.prop("GFinal", &C::GFinal);
    b.prop("BFinal", &C::BFinal);
    b.prop("AFinal", &C::AFinal);
    b.prop("ClefInitial", &C::ClefInitial);
    b.prop("ClefFinal", &C::ClefFinal);
    b.prop("ClefInitialRandomValue", &C::ClefInitialRandomValue);
    b.prop("ClefFinalRandomValue", &C::ClefFinalRandomValue);
    b.prop("ClefRandomValue", &C::ClefRandomValue);
    // The three vector descriptors are optional and owned; ReleaseResources lets them go through
    // XalReleaseOwnedProperties.
    b.prop("RandomPosition", &C::RandomPosition).owned();
    b.prop("UseRandomPositionInRepereLocal", &C::UseRandomPositionInRepereLocal);
    b.prop("Vitesse", &C::Vitesse).owned();
    b.prop("UseVitesseInRepereLocal", &C::UseVitesseInRepereLocal);
    b.prop("Acceleration", &C::Acceleration).owned();
    b.prop("UseAccelerationInRepereLocal", &C::UseAccelerationInRepereLocal);
    b.prop("FrottementSolide", &C::FrottementSolide);
    b.prop("FrottementSolideRandomFactor", &C::FrottementSolideRandomFactor);
    b.prop("FrottementFluide", &C::FrottementFluide);
    b.prop("FrottementFluideRandomFactor", &C::FrottementFluideRandomFactor);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperOrder_NewEffet_Particule_Launcher)
void TSuperOrder_NewEffet_Particule_Launcher::BindProperties(TPropertyBinder<TSuperOrder_NewEffet_Particule_Launcher>& b) {
    using C = TSuperOrder_NewEffet_Particule_Launcher;
    // Not marked owned, unlike the launcher's vectors: the order just refers to the descriptor
    // that created it.
    b.prop("_Published_Particule_LauncherDescriptor", &C::_Published_Particule_LauncherDescriptor);
    b.prop("_Published_Duree", &C::_Published_Duree);
    // XalLoaded rebuilds the start time from this value, so it must be current whenever the order
    // is saved.
    b.prop("_Published_DureeEcoule", &C::_Published_DureeEcoule);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_Particule_Launcher_WithFrequence)
void TOrder_NewEffet_Particule_Launcher_WithFrequence::BindProperties(
    TPropertyBinder<TOrder_NewEffet_Particule_Launcher_WithFrequence>& b) {
    using C = TOrder_NewEffet_Particule_Launcher_WithFrequence;
    b.prop("_Published_Frequence", &C::_Published_Frequence);
    b.prop("_Published_DureeEntreDeuxParticule", &C::_Published_DureeEntreDeuxParticule);
    b.prop("_Published_FrequenceRandomFactor", &C::_Published_FrequenceRandomFactor);
    // Emit finds the time of the next particle as this count times the period.
    b.prop("_Published_NbParticuleLancee", &C::_Published_NbParticuleLancee);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_Particule_Launcher_WithDistance)
void TOrder_NewEffet_Particule_Launcher_WithDistance::BindProperties(
    TPropertyBinder<TOrder_NewEffet_Particule_Launcher_WithDistance>& b) {
    using C = TOrder_NewEffet_Particule_Launcher_WithDistance;
    b.prop("_Published_Distance", &C::_Published_Distance);
    b.prop("_Published_DistanceRandomFactor", &C::_Published_DistanceRandomFactor);
}

namespace {
// A turn that would emit more than this (a son thrown across the map, a frequency of millions)
// is cut short rather than stalling the game.
constexpr int32_t kMaxParticulesPerStep = 10000;

// Without a task controler the turn lasts 0, which makes the frequency order emit nothing and the
// distance order give its particles an age of 0.
float LauncherTurnDuration() {
    const TTaskControler* t = TaskControler();
    return t ? t->GetDureeTourPrecedentEnSec() : 0.0f;
}
TD3DVector LauncherLerp(const TD3DVector& a, const TD3DVector& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
// Draws one vector and, for a local one, has the son rotate it. With no son a local vector is
// returned as drawn.
TD3DVector LauncherDrawVector(TRandomVectorDescriptor* d, bool local, TMobileSonParticule* son) {
    TD3DVector v;
    d->GetVector(v);
    if (local && son) {
        TD3DVector turned;
        son->RotateVector(turned, v);
        return turned;
    }
    return v;
}
}  // namespace

// ---- the descriptor ----
void TParticule_Launcher::WarnUnless(bool fine, const char* text) const {
    // The texts end with an open bracket, which the descriptor's name and the closing one
    // complete.
    DataWarningUnless(fine, std::string(text) + GetQDLName(this) + "]");
}

// Settles the launch mode from the raw data: a particle count comes first, then a frequency, then
// a distance. The warnings report settings that do not belong to the chosen mode but stop nothing,
// and the launch goes on with the values as they stand.
void TParticule_Launcher::XalLoaded() {
    // Packed once here and read by CreateParticule, so a later change to a component has no effect
    // until this runs again.
    FCouleurInitial = ArgbPackClamped(RInitial, GInitial, BInitial, AInitial);
    FCouleurFinal = ArgbPackClamped(RFinal, GFinal, BFinal, AFinal);
    // Chooses the particle class: friction alone, without an acceleration, is enough to need the
    // physical kind.
    FPhysique = Acceleration || FrottementSolide != 0 || FrottementFluide != 0;
    // An endless launch is simply a very long one, about eleven and a half days, so Step needs no
    // special case for it.
    if (Infini) DureeEnSecondes = 999999;
    if (NbParticuleToLaunch != 0) {
        WarnUnless(DureeEnSecondes == 0, "DureeEnSecondes <> 0 ! dans l'effet : [");
        WarnUnless(DureeEnSecondesRandomFactor == 0, "DureeEnSecondesRandomFactor <> 0 ! de l'effet : [");
        WarnUnless(!Infini, "Infini = true ! dans l'effet : [");
        WarnUnless(DistanceEntreParticule == 0, "DistanceEntreParticule <> 0 dans l'effet : [");
        WarnUnless(DistanceEntreParticuleRandomFactor == 0, "DistanceEntreParticuleRandomFactor <> 0 dans l'effet : [");
        if (Frequence != 0) {
            // The count becomes a duration at the given rate: 20 particles at 10 per second make 2
            // seconds.
            DureeEnSecondes = NbParticuleToLaunch / Frequence;
        } else {
            // Without a rate the count becomes a burst: 20 particles give a frequency of 2000 over
            // a hundredth of a second.
            DureeEnSecondes = 0.01f;
            Frequence = NbParticuleToLaunch / 0.01f;
        }
        // CreateOrders hands on the frequency's random factor and not the count's, so the count's
        // takes its place, replacing any value from the data.
        FrequenceRandomFactor = NbParticuleToLaunchRandomFactor;
    } else if (Frequence != 0) {
        WarnUnless(DureeEnSecondes > 0 || Infini, "DureeEnSecondes = 0 et Infini=false dans l'effet : [");
        WarnUnless(NbParticuleToLaunchRandomFactor == 0, "NbParticuleToLaunchRandomFactor <> 0 dans l'effet : [");
        WarnUnless(DistanceEntreParticule == 0, "DistanceEntreParticule <> 0 dans l'effet : [");
        WarnUnless(DistanceEntreParticuleRandomFactor == 0, "DistanceEntreParticuleRandomFactor <> 0 dans l'effet : [");
    } else if (DistanceEntreParticule != 0) {
        WarnUnless(DureeEnSecondes > 0 || Infini, "DureeEnSecondes = 0 et Infini=false dans l'effet : [");
        WarnUnless(FrequenceRandomFactor == 0, "FrequenceRandomFactor <> 0 dans l'effet : [");
        WarnUnless(DistanceEntreParticule >= 0, "DistanceEntreParticule <> 0 dans l'effet : [");
        WarnUnless(DistanceEntreParticuleRandomFactor >= 0, "DistanceEntreParticuleRandomFactor <> 0 dans l'effet : [");
    }
    TEffetDescriptorTerminal::XalLoaded();
}

TParticule_Launcher::~TParticule_Launcher() { ReleasePool(); }

void TParticule_Launcher::ReleasePool() {
    // Abandoned, not deleted: sons may still own particles whose headers name this pool. Clearing
    // the pointer makes a second call harmless, as when the destructor follows ReleaseResources.
    if (FPool) FPool->Abandon();
    FPool = nullptr;
}

void TParticule_Launcher::ReleaseResources() {
    ReleasePool();
    XalReleaseOwnedProperties(this, StaticClass());
    TEffetDescriptorTerminal::ReleaseResources();
}

void TParticule_Launcher::EnumerateRessources(TNewList* list) {
    TEffetDescriptorTerminal::EnumerateRessources(list);
    // Each of the three may be missing, so null ones are skipped.
    for (TRandomVectorDescriptor* d : {RandomPosition, Vitesse, Acceleration})
        if (d) d->EnumerateRessources(list);
}

void TParticule_Launcher::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                       TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    TSuperOrder_NewEffet_Particule_Launcher* o;
    // The distance is tested first, so it wins over a frequency. With neither set, the frequency
    // order is made with a period of 0 and runs for its duration without emitting.
    if (DistanceEntreParticule > 0)
        o = TOrder_NewEffet_Particule_Launcher_WithDistance::Create(order, Priorite, DureeEnSecondes, this,
                                                                    DistanceEntreParticule,
                                                                    DistanceEntreParticuleRandomFactor);
    else
        o = TOrder_NewEffet_Particule_Launcher_WithFrequence::Create(order, Priorite, DureeEnSecondes, this, Frequence,
                                                                     FrequenceRandomFactor);
    o->SetNonPausable(NonPausable);
}

// Builds one particle in its birth state and leaves it to the caller, or returns null when the
// random skip drops it. The position is in whichever frame the caller works in; the son may be
// null and then supplies neither a rotation nor an animation choice.
TParticule* TParticule_Launcher::CreateParticule(TMobileSonParticule* son, const TD3DVector& position) {
    // The draw has a resolution of a thousandth; a probability of 0 or less makes no draw at all.
    if (ProbabiliteZaper > 0 && float(XalVisualRandom(1000)) / 1000.0f < ProbabiliteZaper) return nullptr;
    TD3DVector birth = position;
    if (RandomPosition) {
        const TD3DVector offset = LauncherDrawVector(RandomPosition, UseRandomPositionInRepereLocal, son);
        birth = {birth.x + offset.x, birth.y + offset.y, birth.z + offset.z};
    }
    // Blocks of the largest kind, so one pool serves whichever kind the data asks for.
    if (!FPool)
        FPool = TParticulePool::Create(std::max({sizeof(TParticule_Classique), sizeof(TParticule_ClassiqueAvecVitesse),
                                                 sizeof(TParticule_ClassiqueAvecVitesseEtPhysique)}));
    TParticule_Classique* p;
    // Tested before the velocity because the physical kind inherits the motion too; without a
    // velocity descriptor it starts at rest.
    if (FPhysique) p = TParticule_Classique::NewInPool<TParticule_ClassiqueAvecVitesseEtPhysique>(*FPool, birth);
    else if (Vitesse) p = TParticule_Classique::NewInPool<TParticule_ClassiqueAvecVitesse>(*FPool, birth);
    else p = TParticule_Classique::NewInPool<TParticule_Classique>(*FPool, birth);
    p->Life = RandomVary(DureeParticuleRandomFactor, DureeParticule);
    // With no son or no animation the index stays 0, and no draw is made from an empty range.
    const int32_t animations = son ? son->GetAnimationCount() : 0;
    p->AnimationIndex = animations > 0 ? XalVisualRandom(animations) : 0;
    // One common scale for both ends, so the particle grows or shrinks in the same proportion. If
    // the separate draws give 2 and 5, a scale of 1.2 makes 2.4 and 6, a delta of 3.6.
    const float s = SizeRandomFactor > 0 ? RandomVary(SizeRandomFactor, 1) : 1;
    p->SizeInitial = s * RandomVary(SizeInitialRandomFactor, SizeInitial);
    p->SizeDelta = s * RandomVary(SizeFinalRandomFactor, SizeFinal) - p->SizeInitial;
    p->Size = p->SizeInitial;
    p->SetColours(FCouleurInitial, FCouleurFinal);
    // Size, colour and animation position are set to their values at age 0, so the particle can be
    // shown before its first Step.
    p->Colour = FCouleurInitial;
    float k0 = ClefInitial, k1 = ClefFinal;
    // This shift is shared by both keys and leaves their distance alone, while the next two move
    // one end each. Keys 0 and 4 shifted by 1.5 become 1.5 and 5.5; a further 0.5 on the final key
    // raises the delta from 4 to 4.5.
    if (ClefRandomValue != 0) {
        const float r = float(XalVisualRandom(1000)) / 1000.0f * ClefRandomValue;
        k0 += r, k1 += r;
    }
    if (ClefInitialRandomValue != 0) k0 += float(XalVisualRandom(1000)) / 1000.0f * ClefInitialRandomValue;
    if (ClefFinalRandomValue != 0) k1 += float(XalVisualRandom(1000)) / 1000.0f * ClefFinalRandomValue;
    p->ClefStart = k0, p->ClefDelta = k1 - k0;
    p->SetAnimationPosition(k0);
    if (Vitesse) p->Velocity = LauncherDrawVector(Vitesse, UseVitesseInRepereLocal, son);
    // Succeeds just for particles made under FPhysique; the others have no fields for acceleration
    // or friction.
    if (auto* physique = dynamic_cast<TParticule_ClassiqueAvecVitesseEtPhysique*>(p)) {
        if (Acceleration) {
            physique->Acceleration = LauncherDrawVector(Acceleration, UseAccelerationInRepereLocal, son);
            physique->HasAcceleration = true;
        }
        // Either friction switches both on, and the two are drawn separately for each particle.
        // The flag is what makes the particle's Step integrate its velocity.
        if (FrottementFluide != 0 || FrottementSolide != 0) {
            physique->FrottementFluide = RandomVary(FrottementFluideRandomFactor, FrottementFluide);
            physique->FrottementSolide = RandomVary(FrottementSolideRandomFactor, FrottementSolide);
            physique->HasFrottement = true;
        }
    }
    return p;
}

// ---- the launch orders ----
double TSuperOrder_NewEffet_Particule_Launcher::GameClock() {
    const TCFFlags* f = CFFlags();
    // Without the flags the clock stays at 0, so a launch sees no time pass.
    return f ? f->FGameTime : 0;
}

// False without a son, which also covers the calls made before FirstStep has found one. A hidden
// son still receives particles if the descriptor asks for it.
bool TSuperOrder_NewEffet_Particule_Launcher::SonEmits() const {
    return FSon && (FSon->IsVisible() ||
                    (_Published_Particule_LauncherDescriptor &&
                     _Published_Particule_LauncherDescriptor->CreateParticuleSiInvisible));
}

// While nothing is emitted the order still steps, at longer and varying intervals, to keep its
// elapsed time and reach its end.
int32_t TSuperOrder_NewEffet_Particule_Launcher::GetPeriodInTurns() { return SonEmits() ? 1 : XalVisualRandom(3) + 4; }

void TSuperOrder_NewEffet_Particule_Launcher::XalLoaded() {
    TOrderPatternWithTimerWithNumeroCalque::XalLoaded();
    // A launch saved after 3 seconds and loaded at clock 100 gets the start 97, so it goes on from
    // 3 seconds. FirstStep replaces this for a new launch.
    FStartTime = GameClock() - _Published_DureeEcoule;
}

void TSuperOrder_NewEffet_Particule_Launcher::FirstStep() {
    // The cast gives null when the support is another kind of mobile; Step then finishes the order
    // at once.
    FSon = dynamic_cast<TMobileSonParticule*>(TSuperOrder_NewEffet::FindEffetSupport(this));
    // A restored launch keeps its start (from the saved elapsed time) and its positions.
    if (!IsRestored()) {
        FStartTime = GameClock();
        if (FSon) OnLaunchStart();
    }
    // The first emission happens in this same call, with the start time and position just set.
    Step();
}

void TSuperOrder_NewEffet_Particule_Launcher::Step() {
    // Nothing to emit into: a launch on a mobile that is no particle son, or one that died.
    if (!FSon || !FSon->IsXalAlive() || FSon->IsDying() || !_Published_Particule_LauncherDescriptor) {
        StopTimer();
        Finish();
        return;
    }
    // Emission comes before the end test, so the turn in which the duration runs out still emits.
    Emit();
    // Creating and adding particles may end this order, so its fields must not be touched before
    // this check.
    if (IsOrderGone(this)) return;
    const double elapsed = GameClock() - FStartTime;
    // The subtraction is done in double and just the small difference becomes a float, which keeps
    // its precision when the clock is large.
    _Published_DureeEcoule = float(elapsed);
    if (elapsed >= _Published_Duree) {
        StopTimer();
        Finish();
    }
}

// Accepts the null of a dropped particle. Orientation and age are set before the son takes
// ownership, and SetOrientation keeps the birth position that CreateParticule chose.
void TSuperOrder_NewEffet_Particule_Launcher::Adopt(TParticule* p, const TD3DMatrix& m, float age) {
    if (!p) return;
    p->SetOrientation(m);
    p->Age = age;
    FSon->AddParticle(p);
}

TOrder_NewEffet_Particule_Launcher_WithFrequence* TOrder_NewEffet_Particule_Launcher_WithFrequence::Create(
    TContainerOrder* pere, int32_t numero, float duree, TParticule_Launcher* descriptor, float frequence,
    float randomFactor) {
    auto* o = CreateNumbered<TOrder_NewEffet_Particule_Launcher_WithFrequence>(pere, numero);
    o->_Published_Duree = duree;
    o->_Published_Particule_LauncherDescriptor = descriptor;
    o->_Published_Frequence = frequence;
    // 25 particles per second give a period of 0.04 s; a frequency of 0 gives 0, which Emit treats
    // as nothing to do.
    o->_Published_DureeEntreDeuxParticule = frequence != 0 ? 1.0f / frequence : 0.0f;
    o->_Published_FrequenceRandomFactor = randomFactor;
    return o;
}

// In the local frame the reference point is the origin and stays there. Otherwise it is the son's
// present position, so the first Emit sees no motion. FirstStep calls this just when there is a
// son.
void TOrder_NewEffet_Particule_Launcher_WithFrequence::OnLaunchStart() {
    if (FSon->IsLocalFrame()) FLastPosition = kVecZero;
    else FSon->GetPosition(FLastPosition);
}

// Emits the particles whose period ends before this turn's end. With a period of 0.01 and a first
// turn of 0.045 s, the ends 0.01 to 0.04 qualify, the count becomes 4 and the next step starts at
// 0.04.
void TOrder_NewEffet_Particule_Launcher_WithFrequence::Emit() {
    const float dt = LauncherTurnDuration();
    const float period = _Published_DureeEntreDeuxParticule;
    // Written as negations so that NaN is refused too. The early return leaves the count and the
    // last position as they were.
    if (!(dt > 0) || !(period > 0) || !std::isfinite(period)) return;
    const bool local = FSon->IsLocalFrame();
    TD3DVector current = kVecZero, motion = kVecZero;
    TD3DMatrix matrix = kIdentityMatrix;
    // A local son keeps the zero vectors and the identity matrix, because its particles are placed
    // relative to it.
    if (!local) {
        FSon->GetPosition(current);
        motion = {current.x - FLastPosition.x, current.y - FLastPosition.y, current.z - FLastPosition.z};
        matrix = FSon->GetMatrixRef();
    }
    const double end = double(dt) + (GameClock() - FStartTime);
    if (SonEmits()) {
        double t = double(_Published_NbParticuleLancee) * period;
        // Each creation can end the order or the son, so both are checked again every time round.
        // Particles beyond the cap are dropped, since the count is afterwards taken from the time
        // and not from the loop.
        for (int32_t n = 0; n < kMaxParticulesPerStep && !IsOrderGone(this) && FSon->IsXalAlive(); ++n) {
            const double next = t + period;
            if (next >= end || next >= _Published_Duree) break;
            // The variation shifts this particle alone; t advances by the plain period, so the
            // random parts do not add up or change how many are emitted.
            const double j = RandomVary(_Published_FrequenceRandomFactor, period);
            // The clamp keeps k between 0 and 1 and the age dt - g from going negative.
            const float g = float(std::clamp(t + j - double(_Published_DureeEcoule), 0.0, double(dt)));
            const float k = g / dt;
            const TD3DVector at{FLastPosition.x + motion.x * k, FLastPosition.y + motion.y * k,
                                FLastPosition.z + motion.z * k};
            TParticule* p = _Published_Particule_LauncherDescriptor->CreateParticule(FSon, at);
            t += period;
            // Set while the particle still belongs to this method; Adopt then gives it to the son.
            if (p) p->Started = true;
            Adopt(p, matrix, dt - g);
        }
    }
    // Particles due while the son was out of sight are skipped, not caught up.
    _Published_NbParticuleLancee = float(std::trunc(end / period));
    // Updated even when nothing was emitted, so a son coming back into sight leaves no trail over
    // the path it made unseen.
    if (!local) FLastPosition = current;
}

// Nothing is precomputed here: the share of the path between two particles depends on how far the
// son has moved, so Emit derives it.
TOrder_NewEffet_Particule_Launcher_WithDistance* TOrder_NewEffet_Particule_Launcher_WithDistance::Create(
    TContainerOrder* pere, int32_t numero, float duree, TParticule_Launcher* descriptor, float distance,
    float randomFactor) {
    auto* o = CreateNumbered<TOrder_NewEffet_Particule_Launcher_WithDistance>(pere, numero);
    o->_Published_Duree = duree;
    o->_Published_Particule_LauncherDescriptor = descriptor;
    o->_Published_Distance = distance;
    o->_Published_DistanceRandomFactor = randomFactor;
    return o;
}

void TOrder_NewEffet_Particule_Launcher_WithDistance::OnLaunchStart() { FSon->GetPosition(LastEmission); }

// Places particles at equal steps on the straight line from the last emission point to the son.
// With a distance of 2 and a path of 7, x is 2/7 and particles fall at 2, 4 and 6; the last point
// becomes 6 and the remaining 1 counts towards the next.
void TOrder_NewEffet_Particule_Launcher_WithDistance::Emit() {
    TD3DVector current;
    FSon->GetPosition(current);
    const TD3DVector motion{current.x - LastEmission.x, current.y - LastEmission.y, current.z - LastEmission.z};
    const float length = std::sqrt(motion.x * motion.x + motion.y * motion.y + motion.z * motion.z);
    const float d = _Published_Distance;
    // A move too short leaves LastEmission alone, so small moves add up over several turns. The
    // test also rules out a division by a zero length.
    if (!(d > 0) || !(length > d)) return;
    const float x = d / length;
    if (!SonEmits()) {
        // Moves on by the whole steps without creating anything: for 2 in 7 that is floor(3.5) = 3
        // steps, to 6. The hidden stretch is thus not filled in later.
        LastEmission = LauncherLerp(LastEmission, current, x * std::floor(1 / x));
        return;
    }
    const float dt = LauncherTurnDuration();
    const TD3DMatrix matrix = FSon->GetMatrixRef();
    const TD3DVector from = LastEmission;
    float last = 0;
    for (int32_t k = 1; k <= kMaxParticulesPerStep && !IsOrderGone(this) && FSon->IsXalAlive(); ++k) {
        // Multiplying from the fixed start avoids the rounding errors of repeated addition. A
        // point exactly at the son's position is not below 1 and waits for a later move.
        const float t = float(k) * x;
        if (!(t < 1)) break;
        // The random part affects the age and not the place. With x = 2/7, an unvaried draw and a
        // turn of 0.07 s, the first particle starts at age 0.05 and the third at 0.01.
        const float c = std::clamp(RandomVary(_Published_DistanceRandomFactor, x) + (t - x), 0.0f, 1.0f);
        Adopt(_Published_Particule_LauncherDescriptor->CreateParticule(FSon, LauncherLerp(from, current, t)), matrix,
              dt * (1 - c));
        // Advances even when CreateParticule dropped the particle, so a skip leaves a gap and the
        // others keep their places.
        last = t;
    }
    // If the cap stopped the loop, the rest of the path is kept for the next turn, as the last
    // point is where emission actually got to.
    LastEmission = LauncherLerp(from, current, last);
}
