/*
 * Turns loaded effect settings into running orders that change a mobile's scale, colour,
 * visibility, orientation, position or cursor over time. Modificators are the descriptor side:
 * loading validates or completes their properties, and CreateOrders then settles the random parts
 * and adds an order under the given parent. A timed order finds its mobile in FirstStep, notes the
 * starting state in TakeStart, moves with the progress p in ApplyAvancement and settles the end in
 * ApplyFinal. A few orders replace this path with their own FirstStep or Step, such as the scales
 * that follow a live value.
 */
#include "effects/transform/EffetModificatorClasses.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectsContext.h"
#include "effects/functions/XalFunction.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "effects/values/XalValueAccesseur.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "render/core/images/Colours.h"
#include "platform/Dialog.h"
#include "platform/Random.h"
#include "qdl/model/XALBObjects.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "qdl/db/QDLBinHelper.h"
#include "world/units/Camp.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

namespace {
void ShowModificatorError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}
// The second argument is the change from a, not the end point, so callers pass end minus start.
// With a = 1, d = 2 and p = 0.5 the result is 2. p is not clamped, so a value above 1 goes past
// the end.
TD3DVector ModificatorLerp(const TD3DVector& a, const TD3DVector& d, float p) {
    return {a.x + d.x * p, a.y + d.y * p, a.z + d.z * p};
}
bool ModificatorIsZero(const TD3DVector& v) { return v.x == 0 && v.y == 0 && v.z == 0; }
// Index 0 is alpha, then red, green and blue, following the packed order from the top byte down.
// For 0x80FF4000 the four results are 128, 255, 64 and 0. The signed result lets callers subtract
// two channels.
int32_t ModificatorChannel(uint32_t argb, int i) { return int32_t((argb >> (24 - 8 * i)) & 0xFF); }
// Sleep periods of invisible mobiles: scales check again within about half a second, the others
// only when the mobile comes back into sight. A re-test time of the view, drawn from the
// presentation's generator: how often a scale steps depends on what is on screen, and a draw
// from the simulation's would make the match depend on it too.
float ScaleSleepSeconds() { return 0.40f + float(XalVisualRandom(20)) / 100.0f; }
// Seconds, like the scale period above. It is far longer than a running effect needs, so in
// practice the return into sight ends the sleep and not the timer.
constexpr float kSleepUntilVisible = 1e8f;
constexpr float kColorSleepUntilVisible = 1e9f;
}  // namespace

// Advances one step of dt seconds and writes both position and velocity back. Friction is solide
// plus fluide times the speed, divided by the mass. With velocity 4 on x, no acceleration, solide
// 2, fluide 0, mass 1 and dt 0.5, friction takes 1 off the speed: the velocity becomes 3 and the
// position moves by 1.5.
void IntegrateTranslationStep(TD3DVector& position, TD3DVector& velocity, const TD3DVector& acceleration, float masse,
                              float solide, float fluide, float dt) {
    TD3DVector dv{acceleration.x * dt, acceleration.y * dt, acceleration.z * dt};
    const float speed = VecLength(velocity);
    // A speed of zero must skip friction: it has no direction to oppose, and the division by speed
    // below would fail.
    if ((solide != 0 || fluide != 0) && speed > 0) {
        const float f = dt * (solide + fluide * speed) / (masse != 0 ? masse : 1.0f);
        // Friction strong enough to use up the whole speed in this step cancels the velocity
        // exactly. Subtracting the full f here would push the mobile backwards.
        if (speed <= f) {
            dv.x -= velocity.x, dv.y -= velocity.y, dv.z -= velocity.z;
        } else {
            dv.x -= f * velocity.x / speed, dv.y -= f * velocity.y / speed, dv.z -= f * velocity.z / speed;
        }
    }
    // The velocity is updated first and the position uses the new value, so swapping these two
    // lines changes every trajectory.
    velocity.x += dv.x, velocity.y += dv.y, velocity.z += dv.z;
    position.x += velocity.x * dt, position.y += velocity.y * dt, position.z += velocity.z * dt;
}

// ---- descriptors ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffet_Modificator)
void TEffet_Modificator::BindProperties(TPropertyBinder<TEffet_Modificator>& b) {
    b.prop("DureeEnSecondes", &TEffet_Modificator::DureeEnSecondes);
    b.prop("DureeRandomFactor", &TEffet_Modificator::DureeRandomFactor);
    // Second name for the same field as the line above, so data may use either spelling.
    b.prop("DureeEnSecondesRandomFactor", &TEffet_Modificator::DureeRandomFactor);
}

// Goes through RandomVary at each call, so the duration tested by a Check need not be the one an
// order receives. Code that needs one consistent value must keep it in a local.
float TEffet_Modificator::GetDureeEnSecondes() const { return RandomVary(DureeRandomFactor, DureeEnSecondes); }

// Returns true when the duration is refused, the opposite sense of the Check methods. Zero is
// accepted. The callers here ignore the result, since the refusal is also kept in FError.
bool TEffet_Modificator::CheckNegativeDuree() {
    const float d = GetDureeEnSecondes();
    if (d >= 0) return false;
    ShowModificatorError(GetErrorPrefix() + " à une duree [" + FormatFloatDot(d) + "] négative.");
    FError = true;
    return true;
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TScaleModificator)
void TScaleModificator::BindProperties(TPropertyBinder<TScaleModificator>& b) {
    b.prop("ScaleX", &TScaleModificator::ScaleX);
    b.prop("ScaleY", &TScaleModificator::ScaleY);
    b.prop("ScaleZ", &TScaleModificator::ScaleZ);
    b.prop("RandomFactor", &TScaleModificator::RandomFactor);
    b.prop("VitesseScaleX", &TScaleModificator::VitesseScaleX);
    b.prop("VitesseScaleY", &TScaleModificator::VitesseScaleY);
    b.prop("VitesseScaleZ", &TScaleModificator::VitesseScaleZ);
    b.prop("UnaryFunctionAvancement", &TScaleModificator::UnaryFunctionAvancement);
}
void TScaleModificator::XalLoaded() {
    TEffet_Modificator::XalLoaded();
    Check();
}
// Returns true even after a problem, so the outcome has to be read from FError. Scale gives a size
// to reach and VitesseScale a growth per second, which is why setting both is refused.
bool TScaleModificator::Check() {
    CheckNegativeDuree();
    const bool scale = ScaleX != 0 || ScaleY != 0 || ScaleZ != 0;
    const bool speed = VitesseScaleX != 0 || VitesseScaleY != 0 || VitesseScaleZ != 0;
    if (scale && speed) {
        ShowModificatorError(GetErrorPrefix() +
                             " à un Scale <> VecteurNul et VitesseScale <> VecteurNul : C'est l'un ou l'autre.");
        FError = true;
    }
    if (RandomFactor < 0 || RandomFactor > 1) {
        ShowModificatorError(GetErrorPrefix() + " à un RandomFactor [" + FormatFloatDot(RandomFactor) +
                             "] non compris entre 0 et 1.");
        FError = true;
        // Back to no variation, so that CreateOrders takes the plain scale order and no percentage
        // is derived from a value out of range.
        RandomFactor = 0;
    }
    return true;
}
void TScaleModificator::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                     TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    const TD3DVector speed{VitesseScaleX, VitesseScaleY, VitesseScaleZ};
    // Any component of the speed that is not zero selects the growing order, and the target scale
    // is then not looked at.
    if (!ModificatorIsZero(speed)) {
        TOrder_NewEffet_ScaleVitesse::Create(order, speed, GetDureeEnSecondes(), Priorite);
        return;
    }
    const TD3DVector final{ScaleX, ScaleY, ScaleZ};
    // Factors up to 0.01 take the order without jitter. The other order works in whole percents,
    // where a factor such as 0.004 would round to 0. Both creators give a TOrder_NewEffet_Scale,
    // so the two settings below apply to either.
    TOrder_NewEffet_Scale* o =
        RandomFactor <= 0.01f
            ? TOrder_NewEffet_Scale::Create(order, final, GetDureeEnSecondes(), Priorite)
            : TOrder_NewEffet_Scale_WithRandom::Create(order, RandomFactor, final, GetDureeEnSecondes(), Priorite);
    o->SetUnaryFunctionAvancement(UnaryFunctionAvancement);
    o->SetNonPausable(NonPausable);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TColorModificator)
void TColorModificator::BindProperties(TPropertyBinder<TColorModificator>& b) {
    b.prop("R", &TColorModificator::R);
    b.prop("G", &TColorModificator::G);
    b.prop("B", &TColorModificator::B);
    b.prop("A", &TColorModificator::A);
    b.prop("BrightnessRandomFactor", &TColorModificator::BrightnessRandomFactor);
    b.prop("UnaryFunctionAvancement", &TColorModificator::UnaryFunctionAvancement);
}
void TColorModificator::XalLoaded() {
    TEffet_Modificator::XalLoaded();
    Check();
    // Must come after Check, which sets FError. With a bad colour or a negative duration FPacked
    // keeps its earlier value and the channels are not packed.
    if (!FError) FPacked = ArgbPackClamped(R, G, B, A);
}
// A channel outside 0 to 255 sets FError and so blocks the packing in XalLoaded. A brightness
// factor out of range brings up a warning and nothing more: the value is kept as it is and FError
// is not touched.
bool TColorModificator::Check() {
    CheckNegativeDuree();
    auto bad = [](int32_t v) { return v < 0 || v > 255; };
    if (bad(R) || bad(G) || bad(B) || bad(A)) {
        ShowModificatorError(GetErrorPrefix() + " à une Couleur [" + std::to_string(R) + "," + std::to_string(G) +
                             "," + std::to_string(B) + "," + std::to_string(A) + "] incorrect.");
        FError = true;
    }
    if (BrightnessRandomFactor < 0 || BrightnessRandomFactor > 1)
        platform::ShowDialog(platform::TDialogIcon::Warning, platform::TDialogButtons::Ok, "",
                             "Le brghtness random factor [" + FormatFloatDot(BrightnessRandomFactor) +
                                 "] doit être compris entre 0 et 1");
    return true;
}
void TColorModificator::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                     TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    // One brightness is chosen for the whole order, before it exists. The transition therefore
    // aims at a single fixed colour and does not flicker from step to step.
    const float b = RandomVary(BrightnessRandomFactor, 1);
    auto* o = TOrder_NewEffet_Color::Create(order, ArgbScale(FPacked, b), GetDureeEnSecondes(), Priorite);
    o->SetUnaryFunctionAvancement(UnaryFunctionAvancement);
    o->SetNonPausable(NonPausable);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TClignoteModificator)
void TClignoteModificator::BindProperties(TPropertyBinder<TClignoteModificator>& b) {
    b.prop("UnaryFunctionAvancement", &TClignoteModificator::UnaryFunctionAvancement);
}
void TClignoteModificator::XalLoaded() {
    TEffet_Modificator::XalLoaded();
    Check();
}
// Stricter than CheckNegativeDuree: a duration of zero is refused as well. The value is read once
// into d so that the test and the message show the same number.
bool TClignoteModificator::Check() {
    const float d = GetDureeEnSecondes();
    if (d <= 0) {
        ShowModificatorError(GetErrorPrefix() + " à une duree [" + FormatFloatDot(d) + "] négative ou nulle.");
        FError = true;
    }
    return true;
}
void TClignoteModificator::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                        TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    auto* o = TOrder_NewEffet_WithTimer::CreateTimed<TOrder_NewEffet_Clignote>(order, GetDureeEnSecondes(), Priorite);
    o->SetUnaryFunctionAvancement(UnaryFunctionAvancement);
    o->SetNonPausable(NonPausable);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrientationModificator)
void TOrientationModificator::BindProperties(TPropertyBinder<TOrientationModificator>& b) {
    b.prop("VitesseAngulaire", &TOrientationModificator::VitesseAngulaire);
    b.prop("Angle", &TOrientationModificator::Angle);
    b.prop("VitesseAngulaireRandomFactor", &TOrientationModificator::VitesseAngulaireRandomFactor);
    b.prop("RandomAngleMax", &TOrientationModificator::RandomAngleMax);
    b.prop("UseMobilePositionOrientation", &TOrientationModificator::UseMobilePositionOrientation);
    b.prop("CommePaleHelico", &TOrientationModificator::CommePaleHelico);
    b.prop("AngleAccesseur", &TOrientationModificator::AngleAccesseur);
    b.prop("VitesseAngulaireAccesseur", &TOrientationModificator::VitesseAngulaireAccesseur);
    b.prop("UnaryFunctionAvancement", &TOrientationModificator::UnaryFunctionAvancement);
}
// The settings are tried in a fixed order and the first that applies wins: helicopter blade,
// orientation of the mobile's position, angle accessor, speed accessor, then the plain speed.
// Check reports some conflicting settings without clearing them, so changing this order changes
// what such data does.
void TOrientationModificator::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                           TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    if (CommePaleHelico) {
        // Rounded to a whole number because this order adds it to an integer heading at each step.
        // The same property therefore means degrees per step here, and degrees per second in the
        // plain speed order below.
        TOrder_RotateCommePaleHelico::Create(order, int32_t(std::lround(VitesseAngulaire)), Priorite);
        return;
    }
    if (UseMobilePositionOrientation) {
        TOrder_NewEffet_WithTimer::CreateTimed<TOrder_RotateUseMobilePositionOrientation>(order, GetDureeEnSecondes(),
                                                                                          Priorite);
        return;
    }
    if (AngleAccesseur) {
        auto* o = TOrder_NewEffet_RotateFromAccesseur::CreateFromAccesseur<TOrder_NewEffet_RotateFromAccesseur_Angle>(
            order, AngleAccesseur, GetDureeEnSecondes(), Priorite);
        o->SetUnaryFunctionAvancement(UnaryFunctionAvancement);
        o->SetNonPausable(NonPausable);
        return;
    }
    if (VitesseAngulaireAccesseur) {
        auto* o = TOrder_NewEffet_RotateFromAccesseur::CreateFromAccesseur<
            TOrder_NewEffet_RotateFromAccesseur_VitesseAngulaire>(order, VitesseAngulaireAccesseur,
                                                                  GetDureeEnSecondes(), Priorite);
        o->SetNonPausable(NonPausable);
        return;
    }
    if (Angle != 0) return;
    float v = VitesseAngulaire;
    // Varies the speed around its set value by at most the given share. With v = 90, a factor of
    // 0.2 and a draw of 150, the result is 90 + 0.5 * 90 * 0.2 = 99. It is drawn once, so the
    // order turns at a constant speed.
    if (VitesseAngulaireRandomFactor > 0)
        v = v + float(XalRandom(200) - 100) / 100.0f * v * VitesseAngulaireRandomFactor;
    auto* o = TOrder_NewEffet_Rotate_VitesseAngulaire::Create(order, RandomAngleMax, v, GetDureeEnSecondes(), Priorite);
    o->SetNonPausable(NonPausable);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTranslateModificator)
void TTranslateModificator::BindProperties(TPropertyBinder<TTranslateModificator>& b) {
    b.prop("DestinationX", &TTranslateModificator::DestinationX);
    b.prop("DestinationY", &TTranslateModificator::DestinationY);
    b.prop("DestinationZ", &TTranslateModificator::DestinationZ);
    b.prop("VitesseX", &TTranslateModificator::VitesseX);
    b.prop("VitesseY", &TTranslateModificator::VitesseY);
    b.prop("VitesseZ", &TTranslateModificator::VitesseZ);
    b.prop("RandomMaxX", &TTranslateModificator::RandomMaxX);
    b.prop("RandomMaxY", &TTranslateModificator::RandomMaxY);
    b.prop("RandomMaxZ", &TTranslateModificator::RandomMaxZ);
    b.prop("AccelerationX", &TTranslateModificator::AccelerationX);
    b.prop("AccelerationY", &TTranslateModificator::AccelerationY);
    b.prop("AccelerationZ", &TTranslateModificator::AccelerationZ);
    b.prop("FrottementFluide", &TTranslateModificator::FrottementFluide);
    b.prop("FrottementSolide", &TTranslateModificator::FrottementSolide);
    b.prop("Masse", &TTranslateModificator::Masse);
    b.prop("UnaryFunctionAvancement", &TTranslateModificator::UnaryFunctionAvancement);
}
// Settles once, at load, which of the two translation orders CreateOrders will make. Later changes
// to the destination, speed or acceleration do not alter that choice.
void TTranslateModificator::XalLoaded() {
    TEffet_Modificator::XalLoaded();
    const bool destination = DestinationX != 0 || DestinationY != 0 || DestinationZ != 0;
    const bool speed = VitesseX != 0 || VitesseY != 0 || VitesseZ != 0;
    const bool accel = AccelerationX != 0 || AccelerationY != 0 || AccelerationZ != 0;
    // A destination wins over a speed or an acceleration given with it. When all three are zero
    // the destination mode is still chosen, which makes the zero vector a usable destination.
    FDestinationMode = destination || (!speed && !accel);
    // The mass divides the friction in IntegrateTranslationStep, so zero is replaced before the
    // order copies it.
    if (Masse == 0) Masse = 1;
}
void TTranslateModificator::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                         TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    // The destination order takes an advancement function because it interpolates between two
    // known points. The speed order has no end point to shape and is given none.
    if (FDestinationMode) {
        auto* o = TOrder_NewEffet_Translate_WithDestination::Create(
            order, {RandomMaxX, RandomMaxY, RandomMaxZ}, {DestinationX, DestinationY, DestinationZ},
            GetDureeEnSecondes(), Priorite);
        o->SetUnaryFunctionAvancement(UnaryFunctionAvancement);
        o->SetNonPausable(NonPausable);
        return;
    }
    auto* o = TOrder_NewEffet_Translate_WithVitesse::Create(order, Masse, FrottementSolide, FrottementFluide,
                                                            {VitesseX, VitesseY, VitesseZ},
                                                            {AccelerationX, AccelerationY, AccelerationZ},
                                                            GetDureeEnSecondes(), Priorite);
    o->SetNonPausable(NonPausable);
}

// ---- orders ----
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_OnMobile)
void TOrder_NewEffet_OnMobile::FirstStep() {
    // TakeStart runs only once a mobile is found, so its overrides may use FMobile without testing
    // it. The step methods have no such promise, because Step is called even when the search finds
    // nothing.
    FMobile = TSuperOrder_NewEffet::FindEffetSupport(this);
    if (FMobile) {
        // The starting state has to be read before Step below, which may already change the
        // mobile.
        TakeStart();
        FMobile->AttachTimedOrder(this);
    }
    Step();
}

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_Scale)
TOrder_NewEffet_Scale* TOrder_NewEffet_Scale::Create(TContainerOrder* pere, const TD3DVector& final, float duree,
                                                     int32_t numero) {
    // Only the goal is stored here. The scale to start from is read in TakeStart, once the mobile
    // is known, so the effect begins from whatever size the mobile has at that moment.
    auto* o = CreateTimed<TOrder_NewEffet_Scale>(pere, duree, numero);
    o->FScaleFinal = final;
    return o;
}
void TOrder_NewEffet_Scale::TakeStart() {
    // A missing or unscalable mobile gives null. The order then still runs its time but changes
    // nothing.
    FScalable = dynamic_cast<IIXalScalable*>(FMobile);
    if (!FScalable) return;
    FScaleStart = FScalable->GetScale();
    // Kept as a difference for ModificatorLerp. From a start of 1 to a final 3 the change is 2,
    // and p = 0.25 gives 1.5.
    FScaleChange = {FScaleFinal.x - FScaleStart.x, FScaleFinal.y - FScaleStart.y, FScaleFinal.z - FScaleStart.z};
}
void TOrder_NewEffet_Scale::ApplyAvancement(float p) {
    // Steps can be left out while the mobile is unseen because the scale is computed from p and
    // not from the previous step. The next visible step lands on the right size.
    if (SleepIfInvisible(FMobile, ScaleSleepSeconds())) return;
    TOrder_NewEffet_OnMobile::ApplyAvancement(p);
    if (FScalable) FScalable->SetScale(Shape(ModificatorLerp(FScaleStart, FScaleChange, p), true));
}
void TOrder_NewEffet_Scale::ApplyFinal() {
    // No visibility test here: a mobile out of sight must still end at its final scale. The false
    // argument tells Shape that this value does not depend on the view.
    if (FScalable) FScalable->SetScale(Shape(FScaleFinal, false));
}

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_Scale_WithRandom)
TOrder_NewEffet_Scale_WithRandom* TOrder_NewEffet_Scale_WithRandom::Create(TContainerOrder* pere, float randomFactor,
                                                                           const TD3DVector& final, float duree,
                                                                           int32_t numero) {
    auto* o = CreateTimed<TOrder_NewEffet_Scale_WithRandom>(pere, duree, numero);
    o->FScaleFinal = final;
    o->FRandomFactor = randomFactor;
    // Capped at 99 to keep the multiplier in Shape above zero. A factor of 1 would give 100, and a
    // draw of 0 would then shrink the mobile to nothing; with 99 the smallest multiplier is 0.01.
    o->FRandomPercent = std::min(99, int32_t(std::lround(randomFactor * 100)));
    return o;
}
// Multiplies the three axes by one common random factor, so the proportions of the scale are kept.
// inView picks the generator: the final value is set whether seen or not and draws from the
// simulation's.
TD3DVector TOrder_NewEffet_Scale_WithRandom::Shape(const TD3DVector& v, bool inView) {
    const int32_t p = FRandomPercent;
    // The steps between start and end run only in view: their jitter is the presentation's.
    const int32_t draw = inView ? XalVisualRandom(2 * p) : XalRandom(2 * p);
    // The draw is centred on p. With p = 20 and a draw of 30 the multiplier is 1 + 10 / 100 =
    // 1.10.
    const float m = 1 + float(draw - p) / 100.0f;
    return {v.x * m, v.y * m, v.z * m};
}

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_ScaleVitesse)
TOrder_NewEffet_ScaleVitesse* TOrder_NewEffet_ScaleVitesse::Create(TContainerOrder* pere, const TD3DVector& speed,
                                                                   float duree, int32_t numero) {
    auto* o = CreateTimed<TOrder_NewEffet_ScaleVitesse>(pere, duree, numero);
    o->FVitesse = speed;
    return o;
}
void TOrder_NewEffet_ScaleVitesse::TakeStart() {
    FScalable = dynamic_cast<IIXalScalable*>(FMobile);
    // Without this the first Grow would count the time since an unrelated moment as growth.
    FLastTime = Clock();
}
// Adds the growth for the time since the last call to the mobile's present scale, so changes made
// by others in between are kept. At 0.5 per second, a gap of 0.2 seconds adds 0.1.
void TOrder_NewEffet_ScaleVitesse::Grow() {
    const double now = Clock();
    // Subtracted in double and narrowed afterwards: a large clock value held in a float would lose
    // the small differences between steps.
    const auto dt = float(now - FLastTime);
    FLastTime = now;
    if (!FScalable) return;
    TD3DVector s = FScalable->GetScale();
    FScalable->SetScale({s.x + FVitesse.x * dt, s.y + FVitesse.y * dt, s.z + FVitesse.z * dt});
}
// Grows whether seen or not: the size a speed reaches depends on the time passed.
void TOrder_NewEffet_ScaleVitesse::ApplyAvancement(float p) {
    TOrder_NewEffet_OnMobile::ApplyAvancement(p);
    Grow();
}
// A speed has no fixed end value, so the end just adds the time left since the last step.
void TOrder_NewEffet_ScaleVitesse::ApplyFinal() { Grow(); }

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_Color)
TOrder_NewEffet_Color* TOrder_NewEffet_Color::Create(TContainerOrder* pere, uint32_t finalArgb, float duree,
                                                     int32_t numero) {
    // FFinal has to be set before the order starts, because TakeStart computes the change of each
    // channel from it.
    auto* o = CreateTimed<TOrder_NewEffet_Color>(pere, duree, numero);
    o->FFinal = finalArgb;
    return o;
}
// Splits the colours into channels, since interpolating the packed number would carry from one
// channel into the next. Changes are signed: from 200 down to 50 is stored as -150. FLast starts
// at the present colour so the first step has something to measure against.
void TOrder_NewEffet_Color::TakeStart() {
    FColoriable = dynamic_cast<IIXalColoriable*>(FMobile);
    if (!FColoriable) return;
    FLast = FColoriable->GetXalColor();
    for (int i = 0; i < 4; ++i) {
        FStart[i] = ModificatorChannel(FLast, i);
        FChange[i] = ModificatorChannel(FFinal, i) - FStart[i];
    }
}
void TOrder_NewEffet_Color::ApplyAvancement(float p) {
    if (SleepIfInvisible(FMobile, kColorSleepUntilVisible)) return;
    if (!FColoriable) {
        // With nothing to colour, the inherited step takes over. On the colour path it is not
        // called, because the end of this method chooses the period itself.
        TOrder_NewEffet_OnMobile::ApplyAvancement(p);
        return;
    }
    int32_t ch[4];
    // Each channel is worked out from its start and p, so rounding errors do not build up and
    // steps skipped out of sight lose nothing.
    for (int i = 0; i < 4; ++i) ch[i] = FStart[i] + int32_t(std::lround(p * float(FChange[i])));
    // A p outside 0 to 1 can take a channel out of range: a start of 200 with a change of 50 gives
    // 260 at p = 1.2. The clamp brings it to 255, where the extra bit would otherwise spill into
    // the neighbouring channel.
    const uint32_t c = (uint32_t(std::clamp(ch[0], 0, 255)) << 24) | (uint32_t(std::clamp(ch[1], 0, 255)) << 16) |
                       (uint32_t(std::clamp(ch[2], 0, 255)) << 8) | uint32_t(std::clamp(ch[3], 0, 255));
    FColoriable->SetXalColor(c);
    // Sum of the changes of the four channels since the colour set last, used below as the measure
    // of how visible a step was.
    int32_t distance = 0;
    for (int i = 0; i < 4; ++i) distance += std::abs(ModificatorChannel(c, i) - ModificatorChannel(FLast, i));
    FLast = c;
    // A slow change steps less often.
    const int32_t perTurn = distance / std::max(1, GetTurnPeriod());
    // The periods chosen below are counted in turns, so the flag has to be cleared along with
    // them.
    FPeriodInSeconds = false;
    // A change of 40 over a period of 3 turns gives 13 per turn, so the next step comes after 1
    // turn; a change of 9 gives 3 and keeps 3 turns. Up to 1 per turn it waits 7. With an
    // advancement function the wait stays at 3 at most, because the pace may pick up again later.
    SetTurnPeriod(perTurn > 9 ? 1 : (perTurn > 1 || _Published_UnaryFunctionAvancement) ? 3 : 7);
}
void TOrder_NewEffet_Color::ApplyFinal() {
    // Sets the exact goal with no visibility test, so an order that slept out of sight still
    // leaves the right colour.
    if (FColoriable) FColoriable->SetXalColor(FFinal);
}

// TakeStart keeps the hidden state found at the beginning. It can use FMobile directly because
// FirstStep calls it only with a mobile.
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_Clignote)
void TOrder_NewEffet_Clignote::TakeStart() { FSavedHidden = FMobile->IsHidden(); }
void TOrder_NewEffet_Clignote::ApplyAvancement(float p) {
    TOrder_NewEffet_OnMobile::ApplyAvancement(p);
    // Each step flips the present state, so the rate of the blinking is the rate of the steps.
    if (FMobile) FMobile->SetHidden(!FMobile->IsHidden());
}
// The number of flips may be odd, so the saved state is put back. Without this a mobile could stay
// hidden once the effect ends.
void TOrder_NewEffet_Clignote::ApplyFinal() {
    if (FMobile) FMobile->SetHidden(FSavedHidden);
}

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_Rotate_VitesseAngulaire)
TOrder_NewEffet_Rotate_VitesseAngulaire* TOrder_NewEffet_Rotate_VitesseAngulaire::Create(TContainerOrder* pere,
                                                                                         float randomAngle, float speed,
                                                                                         float duree, int32_t numero) {
    auto* o = CreateTimed<TOrder_NewEffet_Rotate_VitesseAngulaire>(pere, duree, numero);
    o->FRandomAngle = randomAngle;
    o->FVitesse = speed;
    return o;
}
// The heading found here is the origin of the whole turn. Turn adds the angle covered to it and
// does not read the mobile's orientation again.
void TOrder_NewEffet_Rotate_VitesseAngulaire::TakeStart() {
    FOrientable = dynamic_cast<IIXalOrientable*>(FMobile);
    if (FOrientable) FStartHeading = VecHeadingDeg(FOrientable->GetXalOrientation());
}
void TOrder_NewEffet_Rotate_VitesseAngulaire::Turn(float p, bool inView) {
    // Seconds elapsed times degrees per second, added to the start. At p = 0.5 of 4 seconds, with
    // 90 degrees per second and a start of 30, the angle is 210. As nothing is accumulated, a
    // mobile that slept shows the right heading at once.
    float angle = p * _Published_DureeEnSecondes * FVitesse + FStartHeading;
    // The steps between start and end run only in view: their jitter is the presentation's.
    if (FRandomAngle > 0) {
        // The jitter lies around the exact angle. With FRandomAngle at 10, a draw of 150 adds 5
        // degrees. The end of the turn can come unseen, so it draws from the simulation's
        // generator.
        const int32_t draw = inView ? XalVisualRandom(200) : XalRandom(200);
        angle += float(draw - 100) / 100.0f * FRandomAngle;
    }
    // The direction is looked up by whole degree, so the angle is rounded first and then wrapped,
    // as several turns can take it well past 360.
    FLastHeading = TListVectDeg::Wrap(int32_t(std::lround(angle)));
    if (FOrientable) FOrientable->SetXalOrientation(ListVectDeg().GetByDegree(FLastHeading));
}
void TOrder_NewEffet_Rotate_VitesseAngulaire::ApplyAvancement(float p) {
    if (SleepIfInvisible(FMobile, kSleepUntilVisible)) return;
    TOrder_NewEffet_OnMobile::ApplyAvancement(p);
    Turn(p, true);
}
// p = 1 gives the full turn for the duration, even for a mobile that slept through the steps.
void TOrder_NewEffet_Rotate_VitesseAngulaire::ApplyFinal() { Turn(1, false); }

XAL_IMPLEMENT_CLASS(TOrder_RotateCommePaleHelico)
TOrder_RotateCommePaleHelico* TOrder_RotateCommePaleHelico::Create(TContainerOrder* pere, int32_t targetSpeed,
                                                                   int32_t numero) {
    // Made with a number but no duration: nothing in this order's own code ends it.
    auto* o = CreateNumbered<TOrder_RotateCommePaleHelico>(pere, numero);
    o->FTarget = targetSpeed;
    return o;
}
// Replaces the usual start, as there is no progress to follow. The order begins at full speed from
// the mobile's present heading, and without an orientable mobile it keeps stepping with no visible
// result.
void TOrder_RotateCommePaleHelico::FirstStep() {
    TMobile* m = TSuperOrder_NewEffet::FindEffetSupport(this);
    FOrientable = dynamic_cast<IIXalOrientable*>(m);
    if (FOrientable) FHeading = int32_t(std::lround(VecHeadingDeg(FOrientable->GetXalOrientation())));
    FSpeed = FTarget;
    Step();
}
void TOrder_RotateCommePaleHelico::Step() {
    const int32_t r = XalRandom(2 * FTarget);
    // The speed shifts by one degree per step, and the draw decides which way. This makes the
    // rotation uneven instead of perfectly regular.
    FSpeed += (FSpeed - r > FTarget) ? -1 : 1;
    // A whole turn per step would look still.
    if (FSpeed % 360 == 0) FSpeed += XalRandom(2) ? 1 : -1;
    // The heading is carried over from step to step here, unlike the timed rotation, so the angle
    // depends on how many steps have run.
    FHeading = TListVectDeg::Wrap(FHeading + FSpeed);
    if (FOrientable) FOrientable->SetXalOrientation(ListVectDeg().GetByDegree(FHeading));
}

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_Translate_WithDestination)
TOrder_NewEffet_Translate_WithDestination* TOrder_NewEffet_Translate_WithDestination::Create(
    TContainerOrder* pere, const TD3DVector& randomMax, const TD3DVector& destination, float duree, int32_t numero) {
    auto* o = CreateTimed<TOrder_NewEffet_Translate_WithDestination>(pere, duree, numero);
    o->FDestination = destination;
    o->FRandomMax = randomMax;
    // Worked out once so that Jitter can leave early on each step.
    o->FJitter = !ModificatorIsZero(randomMax);
    return o;
}
void TOrder_NewEffet_Translate_WithDestination::TakeStart() {
    FTranslatable = dynamic_cast<IIXalTranslatable*>(FMobile);
    if (!FTranslatable) return;
    FStart = FTranslatable->GetXalPosition();
    // FDestination is a position of the same kind as the one read from the mobile, not an offset
    // from it.
    FChange = {FDestination.x - FStart.x, FDestination.y - FStart.y, FDestination.z - FStart.z};
}
// Gives each axis its own draw, up to its own maximum in either direction. With a maximum of 4, a
// draw of 1500 gives 0.5 * 4 = 2. These steps run whether the mobile is seen or not, so the
// simulation's generator can serve them all.
TD3DVector TOrder_NewEffet_Translate_WithDestination::Jitter() const {
    // Leaving before the draws matters: an order without jitter does not advance the simulation's
    // generator.
    if (!FJitter) return {};
    auto one = [](float max) { return float(XalRandom(2000) - 1000) / 1000.0f * max; };
    return {one(FRandomMax.x), one(FRandomMax.y), one(FRandomMax.z)};
}
void TOrder_NewEffet_Translate_WithDestination::ApplyAvancement(float p) {
    TOrder_NewEffet_OnMobile::ApplyAvancement(p);
    if (!FTranslatable) return;
    // The jitter is added to the computed point and not to the last position, so the offsets do
    // not add up and the mobile stays near its line.
    TD3DVector v = ModificatorLerp(FStart, FChange, p), j = Jitter();
    FTranslatable->SetXalPosition({v.x + j.x, v.y + j.y, v.z + j.z});
}
void TOrder_NewEffet_Translate_WithDestination::ApplyFinal() {
    if (!FTranslatable) return;
    // The end is jittered too, so with a random maximum set the mobile stops near the destination
    // and not exactly on it.
    TD3DVector j = Jitter();
    FTranslatable->SetXalPosition({FDestination.x + j.x, FDestination.y + j.y, FDestination.z + j.z});
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_Translate_WithVitesse)
void TOrder_NewEffet_Translate_WithVitesse::BindProperties(TPropertyBinder<TOrder_NewEffet_Translate_WithVitesse>& b) {
    b.prop("_Published_FrottementFluide", &TOrder_NewEffet_Translate_WithVitesse::_Published_FrottementFluide);
    b.prop("_Published_FrottementSolide", &TOrder_NewEffet_Translate_WithVitesse::_Published_FrottementSolide);
    b.prop("_Published_Masse", &TOrder_NewEffet_Translate_WithVitesse::_Published_Masse);
}
TOrder_NewEffet_Translate_WithVitesse* TOrder_NewEffet_Translate_WithVitesse::Create(
    TContainerOrder* pere, float masse, float solide, float fluide, const TD3DVector& vitesse,
    const TD3DVector& acceleration, float duree, int32_t numero) {
    auto* o = CreateTimed<TOrder_NewEffet_Translate_WithVitesse>(pere, duree, numero);
    o->_Published_Masse = masse;
    o->_Published_FrottementSolide = solide;
    o->_Published_FrottementFluide = fluide;
    // This is the starting velocity. Move changes it at each step through acceleration and
    // friction, so the field holds the current speed once the order runs.
    o->FVitesse = vitesse;
    o->FAcceleration = acceleration;
    return o;
}
void TOrder_NewEffet_Translate_WithVitesse::TakeStart() {
    FTranslatable = dynamic_cast<IIXalTranslatable*>(FMobile);
    FLastTime = Clock();
}
// Moves the mobile by the time really elapsed, starting from its present position, so
// displacements made by others are kept. Only the velocity is remembered between calls.
void TOrder_NewEffet_Translate_WithVitesse::Move() {
    const double now = Clock();
    const auto dt = float(now - FLastTime);
    // Stored before the early return below, so time spent without a translatable mobile is not
    // made up later in one jump.
    FLastTime = now;
    // The first step can follow TakeStart at the same clock value, and there is then no time to
    // integrate.
    if (!FTranslatable || dt <= 0) return;
    TD3DVector p = FTranslatable->GetXalPosition();
    IntegrateTranslationStep(p, FVitesse, FAcceleration, _Published_Masse, _Published_FrottementSolide,
                             _Published_FrottementFluide, dt);
    FTranslatable->SetXalPosition(p);
}
void TOrder_NewEffet_Translate_WithVitesse::ApplyAvancement(float p) {
    TOrder_NewEffet_OnMobile::ApplyAvancement(p);
    Move();
}
// Covers the time between the last step and the end. The mobile is left where it is, as this order
// has no destination.
void TOrder_NewEffet_Translate_WithVitesse::ApplyFinal() { Move(); }

// ---- camp colour, cursors, orientation sources, context scales ----
XAL_IMPLEMENT_CLASS(TColorModificatorFromCouleurCamp)
void TColorModificatorFromCouleurCamp::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                    TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    // The parent order's unit: a support is not found yet while the orders are made (a camp's
    // ring coloured as it is built came out white).
    auto* unit = order ? dynamic_cast<TunitBalise*>(order->GetUnit()) : nullptr;
    // Falls back to the mobile that carries the effect when the parent order has no unit of its
    // own.
    if (!unit)
        if (TMobile* m = TSuperOrder_NewEffet::FindEffetSupport(order)) unit = m->GetUnitBalise();
    TCamp* camp = unit ? unit->GetCamp() : nullptr;
    // Without a unit or a camp the colour is opaque white. The camp's colour is read now, so a
    // camp that changes colour later does not affect an order already made.
    TOrder_NewEffet_Color::Create(order, camp ? camp->GetColor() : 0xFFFFFFFFu, GetDureeEnSecondes(), Priorite);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TClefModificator)
void TClefModificator::BindProperties(TPropertyBinder<TClefModificator>& b) {
    b.prop("Clef", &TClefModificator::Clef);
    b.prop("RandomClef", &TClefModificator::RandomClef);
    b.prop("CommeMobile", &TClefModificator::CommeMobile);
    b.prop("UnaryFunctionAvancement", &TClefModificator::UnaryFunctionAvancement);
    b.prop("Accesseur", &TClefModificator::Accesseur);
}
void TClefModificator::XalLoaded() {
    TEffet_Modificator::XalLoaded();
    Check();
    // Only the exact class is expected to use the accessor in CreateOrders. A derived class with
    // one set gets a load message, as the setting would have no effect.
    if (Accesseur && GetClassType() != StaticClass()) ReportLoadError("Accesseur ne sera pas pris en compte");
}
// Does its own test instead of calling CheckNegativeDuree so that the message can name the Clef,
// which helps to find the faulty entry in the data. A duration of zero is accepted.
bool TClefModificator::Check() {
    const float d = GetDureeEnSecondes();
    if (d < 0) {
        ShowModificatorError(GetErrorPrefix() + " à une duree [" + FormatFloatDot(d) + "] négative." + "Clef = [" +
                             FormatFloatDot(Clef) + "].");
        FError = true;
    }
    return true;
}
// A named mobile to imitate wins over an accessor, and an accessor over the fixed Clef. The first
// two follow a live value, so they are given no advancement function.
void TClefModificator::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                    TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    if (CommeMobile) {
        TOrder_NewEffet_Cursor_CommmeMobileNomme::Create(order, CommeMobile, GetDureeEnSecondes(), Priorite);
        return;
    }
    if (Accesseur) {
        auto* o = TOrder_NewEffet_Cursor_WithAccesseur::Create(order, Accesseur, GetDureeEnSecondes(), Priorite);
        o->SetNonPausable(NonPausable);
        return;
    }
    float final = Clef;
    // RandomClef is the full width of the spread, half on each side. With Clef 10, RandomClef 4
    // and a draw of 750000 the goal is 10 + 0.25 * 4 = 11.
    if (RandomClef > 0) final = Clef + (float(XalRandom(1000000)) / 1000000.0f - 0.5f) * RandomClef;
    auto* o = TOrder_NewEffet_Cursor::Create(order, final, GetDureeEnSecondes(), Priorite);
    o->SetUnaryFunctionAvancement(UnaryFunctionAvancement);
    o->SetNonPausable(NonPausable);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TScaleFromContextModificator)
void TScaleFromContextModificator::BindProperties(TPropertyBinder<TScaleFromContextModificator>& b) {
    b.prop("ScaleMin_X", &TScaleFromContextModificator::ScaleMin_X);
    b.prop("ScaleMin_Y", &TScaleFromContextModificator::ScaleMin_Y);
    b.prop("ScaleMin_Z", &TScaleFromContextModificator::ScaleMin_Z);
    b.prop("ScaleMax_X", &TScaleFromContextModificator::ScaleMax_X);
    b.prop("ScaleMax_Y", &TScaleFromContextModificator::ScaleMax_Y);
    b.prop("ScaleMax_Z", &TScaleFromContextModificator::ScaleMax_Z);
}
void TScaleFromContextModificator::XalLoaded() {
    TEffet_Modificator::XalLoaded();
    Check();
}
bool TScaleFromContextModificator::Check() {
    CheckNegativeDuree();
    return true;
}
void TScaleFromContextModificator::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)param;
    // The derived class chooses the order through ContextOrderClass, and a null class means that
    // no order is made. The order receives the context and this modificator and still reads from
    // them while it runs.
    if (TXalClassRef cls = ContextOrderClass())
        TOrder_NewEffet_ScaleWithContextValue::Create(cls, order, context, this, GetDureeEnSecondes());
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TScaleFromContextModificator_Accesseur)
void TScaleFromContextModificator_Accesseur::BindProperties(TPropertyBinder<TScaleFromContextModificator_Accesseur>& b) {
    b.prop("Accesseur", &TScaleFromContextModificator_Accesseur::Accesseur);
}
void TScaleFromContextModificator_Accesseur::XalLoaded() {
    TScaleFromContextModificator::XalLoaded();
    // Reported but not blocked: without an accessor the order reads a value of 0 and holds the
    // minimum scale.
    if (!Accesseur) ReportLoadError("Accesseur = nil");
}
TXalClassRef TScaleFromContextModificator_Accesseur::ContextOrderClass() const {
    return TOrder_NewEffet_ScaleWithAccesseur::StaticClass();
}
XAL_IMPLEMENT_CLASS(TScaleFromPVModificator)
TXalClassRef TScaleFromPVModificator::ContextOrderClass() const { return TOrder_NewEffet_ScaleWithPV::StaticClass(); }
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TScaleFromAdditionalPropertyModificator)
void TScaleFromAdditionalPropertyModificator::BindProperties(
    TPropertyBinder<TScaleFromAdditionalPropertyModificator>& b) {
    b.prop("CibleParam", &TScaleFromAdditionalPropertyModificator::CibleParam);
    b.prop("PropertyName", &TScaleFromAdditionalPropertyModificator::PropertyName);
}
void TScaleFromAdditionalPropertyModificator::XalLoaded() {
    TScaleFromContextModificator::XalLoaded();
    if (!PropertyName) ShowModificatorError("Il faut definir PropertyName dans " + ClassName());
}
TXalClassRef TScaleFromAdditionalPropertyModificator::ContextOrderClass() const {
    return TOrder_NewEffet_ScaleWithAdditionalProperty::StaticClass();
}

// Unlike the other checks it repairs some values as well as reporting them. Conflicts between
// accessors and fixed values are only shown, and the order of the tests in CreateOrders then
// decides which setting is used.
bool TOrientationModificator::Check() {
    float d = GetDureeEnSecondes();
    if (d < 0) {
        ShowModificatorError(GetErrorPrefix() + " à une duree [" + FormatFloatDot(d) + "] négative.");
        FError = true;
        // A short positive duration takes the place of a negative one, so the orders made later
        // have a usable length.
        DureeEnSecondes = 0.05f;
    }
    const std::string v = FormatFloatDot(VitesseAngulaire), a = FormatFloatDot(Angle);
    if (AngleAccesseur) {
        if (VitesseAngulaire != 0 || Angle != 0)
            ShowModificatorError(GetErrorPrefix() + " ne peut avoir VitesseAngulaire [" + v + "]," + " ou d'Angle[" +
                                 a + "]  different de Zero si AngleAccesseur est défini");
        if (VitesseAngulaireAccesseur)
            ShowModificatorError(GetErrorPrefix() +
                                 " ne peut avoir VitesseAngulaireAccesseur défini si AngleAccesseur est défini");
    } else if (VitesseAngulaireAccesseur) {
        if (VitesseAngulaire != 0 || Angle != 0)
            ShowModificatorError(GetErrorPrefix() + " ne peut avoir VitesseAngulaire [" + v + "]," + " ou d'Angle[" +
                                 a + "]  different de Zero si VitesseAngulaireAccesseur est défini");
    } else if (VitesseAngulaire != 0 && Angle != 0 && d != 0) {
        ShowModificatorError(GetErrorPrefix() + " ne peut avoir VitesseAngulaire [" + v + "], Angle[" + a +
                             "] et Duree[" + FormatFloatDot(d) + "]  different de Zero ( il faut en definir deux ).");
        // Speed and duration already fix the angle covered, so the angle is the one of the three
        // that is dropped.
        Angle = 0;
    }
    // Read again because the duration may just have been corrected above.
    d = GetDureeEnSecondes();
    if (CommePaleHelico && d > 0)
        ShowModificatorError(GetErrorPrefix() + " ne peut avoir Duree [" + FormatFloatDot(d) +
                             "]  different de Zero. Duree ignorée");
    if (RandomAngleMax < 0) {
        ShowModificatorError(GetErrorPrefix() + "  RandomAngleMax [" + FormatFloatDot(RandomAngleMax) +
                             "]  doit etre positif.");
        // Zero turns the jitter off, as Turn applies it only above zero.
        RandomAngleMax = 0;
    }
    return true;
}
void TOrientationModificator::XalLoaded() {
    TEffet_Modificator::XalLoaded();
    Check();
}

XAL_IMPLEMENT_CLASS(TSuperOrder_NewEffet_Cursor)
void TSuperOrder_NewEffet_Cursor::TakeStart() { FCursorable = dynamic_cast<IIXalCursorableValue*>(FMobile); }

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_Cursor)
void TOrder_NewEffet_Cursor::BindProperties(TPropertyBinder<TOrder_NewEffet_Cursor>& b) {
    b.prop("CursorFinal", &TOrder_NewEffet_Cursor::CursorFinal);
}
TOrder_NewEffet_Cursor* TOrder_NewEffet_Cursor::Create(TContainerOrder* pere, float final, float duree,
                                                       int32_t numero) {
    auto* o = CreateTimed<TOrder_NewEffet_Cursor>(pere, duree, numero);
    o->CursorFinal = final;
    return o;
}
void TOrder_NewEffet_Cursor::TakeStart() {
    // The base call has to come first: it sets FCursorable, which the next line tests.
    TSuperOrder_NewEffet_Cursor::TakeStart();
    if (!FCursorable) return;
    FStart = FLast = FCursorable->GetCursor();
    // Signed, so a goal below the present cursor runs backwards.
    FChange = CursorFinal - FStart;
}
void TOrder_NewEffet_Cursor::ApplyAvancement(float p) {
    if (SleepIfInvisible(FMobile, kSleepUntilVisible)) return;
    if (!FCursorable) {
        TSuperOrder_NewEffet_Cursor::ApplyAvancement(p);
        return;
    }
    FLast = FStart + FChange * p;
    FCursorable->SetCursor(FLast);
    // One step per cursor unit: finer steps would not show.
    const float length = FCursorable->GetCursorLength();
    if (length > 0) {
        // A duration of 2 seconds over a cursor length of 40 gives a step every 0.05 seconds. The
        // length is that of the whole cursor range, even when the move covers just part of it.
        SetSecondsPeriod(_Published_DureeEnSecondes / length);
        SetPeriodInSeconds(true);
    } else {
        // A length of zero cannot divide the duration, so the inherited step is used instead.
        TSuperOrder_NewEffet_Cursor::ApplyAvancement(p);
    }
}
void TOrder_NewEffet_Cursor::ApplyFinal() {
    // Set exactly and without a visibility test, so rounding in the steps or sleep out of sight
    // does not show in the end value.
    if (FCursorable) FCursorable->SetCursor(CursorFinal);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_Cursor_WithAccesseur)
void TOrder_NewEffet_Cursor_WithAccesseur::BindProperties(TPropertyBinder<TOrder_NewEffet_Cursor_WithAccesseur>& b) {
    b.prop("_Accesseur", &TOrder_NewEffet_Cursor_WithAccesseur::_Accesseur);
}
TOrder_NewEffet_Cursor_WithAccesseur* TOrder_NewEffet_Cursor_WithAccesseur::Create(TContainerOrder* pere,
                                                                                   TXalValueAccesseur* accesseur,
                                                                                   float duree, int32_t numero) {
    auto* o = CreateTimed<TOrder_NewEffet_Cursor_WithAccesseur>(pere, duree, numero);
    o->_Accesseur = accesseur;
    return o;
}
// Differs from the inherited version in two ways: it does not step at once, so the first copy
// waits for a later step, and without a mobile it leaves with nothing attached.
void TOrder_NewEffet_Cursor_WithAccesseur::FirstStep() {
    FMobile = TSuperOrder_NewEffet::FindEffetSupport(this);
    if (!FMobile) return;
    TakeStart();
    FMobile->AttachTimedOrder(this);
}
void TOrder_NewEffet_Cursor_WithAccesseur::Copy() {
    // The accessor is given the order itself as its source. The rotation orders pass their mobile
    // and the context scale passes its context, so an accessor has to suit the place where it is
    // used.
    if (FCursorable && _Accesseur) FCursorable->SetCursor(_Accesseur->GetSingle(this));
}
void TOrder_NewEffet_Cursor_WithAccesseur::ApplyAvancement(float p) {
    if (SleepIfInvisible(FMobile, kSleepUntilVisible)) return;
    TSuperOrder_NewEffet_Cursor::ApplyAvancement(p);
    Copy();
}
// There is no goal to reach, so the end takes one last reading.
void TOrder_NewEffet_Cursor_WithAccesseur::ApplyFinal() { Copy(); }

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_Cursor_CommmeMobileNomme)
TOrder_NewEffet_Cursor_CommmeMobileNomme* TOrder_NewEffet_Cursor_CommmeMobileNomme::Create(TContainerOrder* pere,
                                                                                           TXALBString* name,
                                                                                           float duree,
                                                                                           int32_t numero) {
    auto* o = CreateTimed<TOrder_NewEffet_Cursor_CommmeMobileNomme>(pere, duree, numero);
    o->FPropertyName = name;
    return o;
}
void TOrder_NewEffet_Cursor_CommmeMobileNomme::TakeStart() { TSuperOrder_NewEffet_Cursor::TakeStart(); }
// Looks the source up again at each copy, so no pointer to another mobile is held between steps.
// The result is null when the named mobile is not found or has no cursor.
IIXalCursorableValue* TOrder_NewEffet_Cursor_CommmeMobileNomme::SourceCursor() const {
    TunitBalise* unit = FMobile ? FMobile->GetUnitBalise() : nullptr;
    return dynamic_cast<IIXalCursorableValue*>(FindAdditionalPropertyMobile(unit, FPropertyName));
}
void TOrder_NewEffet_Cursor_CommmeMobileNomme::Copy() {
    IIXalCursorableValue* source = SourceCursor();
    // The cursor value is copied as it stands, with no allowance for a different cursor length. If
    // either side is missing, the present cursor is left alone.
    if (FCursorable && source) FCursorable->SetCursor(source->GetCursor());
}
void TOrder_NewEffet_Cursor_CommmeMobileNomme::ApplyAvancement(float p) {
    if (SleepIfInvisible(FMobile, kSleepUntilVisible)) return;
    TSuperOrder_NewEffet_Cursor::ApplyAvancement(p);
    Copy();
}
void TOrder_NewEffet_Cursor_CommmeMobileNomme::ApplyFinal() { Copy(); }

XAL_IMPLEMENT_CLASS(TOrder_RotateUseMobilePositionOrientation)
void TOrder_RotateUseMobilePositionOrientation::TakeStart() {
    FOrientable = dynamic_cast<IIXalOrientable*>(FMobile);
}
// Copies the orientation held by the mobile's position to the mobile itself. Without a position or
// an orientable mobile it does nothing.
void TOrder_RotateUseMobilePositionOrientation::Copy() {
    TMobilePosition* position = FMobile ? FMobile->GetMobilePosition() : nullptr;
    if (!FOrientable || !position) return;
    TD3DVector d;
    position->GetOrientation(d);
    TD3DVector now = FOrientable->GetXalOrientation();
    // The exact comparison is intended for copied values: it skips the setter when nothing has
    // changed since the last step.
    if (d.x != now.x || d.y != now.y || d.z != now.z) FOrientable->SetXalOrientation(d);
}
void TOrder_RotateUseMobilePositionOrientation::ApplyAvancement(float p) {
    TOrder_NewEffet_OnMobile::ApplyAvancement(p);
    Copy();
}

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_RotateFromAccesseur)
void TOrder_NewEffet_RotateFromAccesseur::TakeStart() {
    FOrientable = dynamic_cast<IIXalOrientable*>(FMobile);
    // Kept as an unrounded float, because the speed version adds small amounts to it.
    if (FOrientable) FHeading = VecHeadingDeg(FOrientable->GetXalOrientation());
    FLastTime = Clock();
}
// A missing accessor reads as 0, which for a speed means that the heading stays where it is.
float TOrder_NewEffet_RotateFromAccesseur::Read() { return FAccesseur ? FAccesseur->GetSingle(FMobile) : 0; }
void TOrder_NewEffet_RotateFromAccesseur::ApplyAvancement(float p) {
    TOrder_NewEffet_OnMobile::ApplyAvancement(p);
    // Progress must run before FLastTime is renewed, since the speed version measures its step
    // from the old value. In the other order the elapsed time would be close to zero and the
    // mobile would hardly turn.
    Progress();
    FLastTime = Clock();
    // Rounded for the lookup while FHeading keeps its fraction. At 10 degrees per second and steps
    // of 0.04 seconds each step adds 0.4, which would be lost if the rounded value were stored.
    if (FOrientable)
        FOrientable->SetXalOrientation(ListVectDeg().GetByDegree(TListVectDeg::Wrap(int32_t(std::lround(FHeading)))));
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_RotateFromAccesseur_Angle)
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_RotateFromAccesseur_VitesseAngulaire)
void TOrder_NewEffet_RotateFromAccesseur_VitesseAngulaire::Progress() {
    // Degrees per second times the seconds since the last step, so the speed may change while the
    // order runs.
    FHeading += Read() * float(Clock() - FLastTime);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_ScaleWithContextValue)
void TOrder_NewEffet_ScaleWithContextValue::BindProperties(TPropertyBinder<TOrder_NewEffet_ScaleWithContextValue>& b) {
    // Published as the time already run, not as the start time. The setter turns it back into a
    // start on the present game clock, so the remaining duration is kept even if the clock
    // differs.
    b.prop("_Published_DureeActuelEnSecondes", &TOrder_NewEffet_ScaleWithContextValue::GetPublishedDureeActuel,
           &TOrder_NewEffet_ScaleWithContextValue::SetPublishedDureeActuel);
}
TOrder_NewEffet_ScaleWithContextValue* TOrder_NewEffet_ScaleWithContextValue::Create(
    TXalClassRef cls, TContainerOrder* pere, TEffetContextParam* context, TScaleFromContextModificator* modificator,
    float duree) {
    // The class comes from the modificator, so the result is tested: a class that is not a context
    // scale gives null, and the fields below are not touched.
    auto* o = dynamic_cast<TOrder_NewEffet_ScaleWithContextValue*>(TContainerOrder::CreateWithPere(cls, pere));
    if (!o) return nullptr;
    o->_Published_NumeroCalque = modificator->Priorite;
    o->SetNonPausable(modificator->NonPausable);
    o->FContext = context;
    o->FModificator = modificator;
    o->FDuree = duree;
    return o;
}
float TOrder_NewEffet_ScaleWithContextValue::GetPublishedDureeActuel() const {
    // An order being created for a copy reports that no time has passed.
    if (IsCreatingForCopy()) return 0;
    TCFFlags* f = CFFlags();
    return float((f ? f->FGameTime : 0) - FStartTime);
}
void TOrder_NewEffet_ScaleWithContextValue::SetPublishedDureeActuel(float v) {
    TCFFlags* f = CFFlags();
    // With the game time at 120 and a value of 15, the start becomes 105.
    FStartTime = (f ? f->FGameTime : 0) - double(v);
}
void TOrder_NewEffet_ScaleWithContextValue::FirstStep() {
    FMobile = TSuperOrder_NewEffet::FindEffetSupport(this);
    FScalable = dynamic_cast<IIXalScalable*>(FMobile);
    if (FModificator) {
        // The bounds are copied at the start, so later edits to the modificator do not change a
        // running scale. The value between them stays live.
        FMin = FModificator->GetScaleMin();
        FMax = FModificator->GetScaleMax();
    }
    FSpan = {FMax.x - FMin.x, FMax.y - FMin.y, FMax.z - FMin.z};
    TCFFlags* f = CFFlags();
    FStartTime = f ? f->FGameTime : 0;
    Step();
}
// Runs on its own game-time test instead of a progress p. A value of 0 gives the minimum scale and
// 1 the maximum: with bounds 1 and 3, a value of 0.25 gives 1.5. The value is not clamped here.
void TOrder_NewEffet_ScaleWithContextValue::Step() {
    TCFFlags* f = CFFlags();
    const double now = f ? f->FGameTime : 0;
    // A duration of zero or less means no end. When the time is up the order stops without another
    // update, and the mobile keeps the last scale set.
    if (FDuree > 0 && now - FStartTime > FDuree) {
        StopTimer();
        Finish();
        return;
    }
    const float v = GetContextValue();
    if (FScalable) FScalable->SetScale(ModificatorLerp(FMin, FSpan, v));
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_ScaleWithPV)
float TOrder_NewEffet_ScaleWithPV::GetContextValue() {
    TunitBalise* unit = FMobile ? FMobile->GetUnitBalise() : nullptr;
    // The ratio comes through an imported function that may not be set. In that case, or without a
    // unit, the value is 0 and the minimum scale is shown.
    auto ratio = EffectsImports().UnitHitPointsRatio;
    return unit && ratio ? ratio(unit) : 0;
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_ScaleWithAccesseur)
float TOrder_NewEffet_ScaleWithAccesseur::GetContextValue() {
    // The cast gives access to the accessor, which the common modificator does not have. A
    // modificator of another class gives 0.
    auto* m = dynamic_cast<TScaleFromContextModificator_Accesseur*>(FModificator);
    return m && m->Accesseur ? m->Accesseur->GetSingle(FContext) : 0;
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_ScaleWithAdditionalProperty)
float TOrder_NewEffet_ScaleWithAdditionalProperty::GetContextValue() {
    auto* m = dynamic_cast<TScaleFromAdditionalPropertyModificator*>(FModificator);
    if (!m) return 0;
    // Tells a missing property, which returns false and leaves out alone, from a property whose
    // ratio is really 0. The loop below depends on that difference.
    auto ratioOf = [m](TunitBalise* unit, float& out) {
        TAdditionalPropertySingle* p = FindAdditionalPropertySingle(unit, m->PropertyName);
        if (!p) return false;
        // A Value of 30 with a MaxValue of 120 gives 0.25. A maximum of zero gives 0 and avoids
        // the division.
        out = p->MaxValue != 0 ? p->Value / p->MaxValue : 0;
        return true;
    };
    float v = 0;
    // Without a target selection the property is read from the unit of the mobile that carries the
    // effect.
    if (!m->CibleParam) {
        ratioOf(FMobile ? FMobile->GetUnitBalise() : nullptr, v);
        return v;
    }
    // The list lives for this one call and is freed below, so an early return added in between
    // would leak it.
    auto* mobiles = XalNew<TNewList>();
    m->CibleParam->SelectCibles(FMobile, this, nullptr, mobiles, nullptr);
    for (int i = 0; i < mobiles->GetCount(); ++i) {
        auto* mobile = dynamic_cast<TMobile*>(mobiles->GetItem(i));
        float r = 0;
        // The last selected mobile that has the property decides. Ratios of 0.2, none and 0.7 give
        // 0.7, as the mobile without the property is passed over. The result depends on the order
        // of the selection.
        if (mobile && ratioOf(mobile->GetUnitBalise(), r)) v = r;
    }
    XalFree(mobiles);
    return v;
}

void RegisterModificatorClasses() {
    // The list holds modificators and none of the order classes, which CreateOrders makes directly
    // in code.
    RegisterClassArray({TScaleModificator::StaticClass(), TClefModificator::StaticClass(),
                        TColorModificator::StaticClass(), TClignoteModificator::StaticClass(),
                        TOrientationModificator::StaticClass(), TScaleFromPVModificator::StaticClass(),
                        TScaleFromAdditionalPropertyModificator::StaticClass(), TTranslateModificator::StaticClass(),
                        TColorModificatorFromCouleurCamp::StaticClass()});
}
