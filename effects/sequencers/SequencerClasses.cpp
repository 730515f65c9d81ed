/*
 * Implements a family of effects in two halves: a descriptor holding the data, and often an order
 * that does the work when it runs. CreateOrders makes the order under its parent and copies in
 * what it needs; Start or the timer's steps then act, and the order finishes itself or waits for
 * its children. Sequencers differ in that they run an effect's orders in a brain of their own,
 * shared by the orders that use the sequencer. The instant effects at the end have no order class
 * here and act directly in Execute, several through the shell services.
 */
#include "effects/sequencers/SequencerClasses.h"

#include <cmath>
#include <numbers>

#include "effects/EffectsContext.h"
#include "effects/descriptors/Launchers.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "effects/misc/EffetDivers.h"
#include "effects/values/XalValueAccesseur.h"
#include "foundation/containers/XalDico.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/EarlySwitchReader.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/NewStringList.h"
#include "platform/Dialog.h"
#include "platform/Random.h"
#include "qdl/model/XALBObjects.h"
#include "world/cohort/Cohort.h"
#include "world/mobiles/Mobile.h"
#include "world/movement/WayPathUnit.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/UnitBalise.h"

namespace {

TEffetShellServices& ShellServices() {
    // Stateless: nothing happens while nobody installed the shell's own.
    static TEffetShellServices none;
    // The pointer is read again on each call, so services installed after the first use are picked
    // up at once.
    TEffetShellServices* s = EffectsImports().Shell;
    return s ? *s : none;
}

void SequencerOkBox(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}

// Gives the live unit that an order's effect is attached to. A missing support, a support without
// a unit and a unit no longer alive all come back as nil, so callers have one test to make.
TunitBalise* SequencerSupportUnit(const TContainerOrder* order) {
    TMobile* m = TSuperOrder_NewEffet::FindEffetSupport(order);
    TunitBalise* u = m ? m->GetUnitBalise() : nullptr;
    return u && u->IsAlive() ? u : nullptr;
}

// Without the flags the time stays at 0, so a difference between two readings is 0 too and timed
// values stand still.
double SequencerGameTime() {
    const TCFFlags* f = CFFlags();
    return f ? f->FGameTime : 0;
}

// A call made just before may already have ended the order, and finishing it a second time must be
// avoided. The orders that act once and end go through here.
void FinishUnlessGone(TContainerOrder* o) {
    if (!IsOrderGone(o)) o->Finish();
}

}  // namespace

// The switch defaults to false, so preloading and cleaning the RAM disk do nothing unless it is
// given.
bool TEffetShellServices::UseRamDisk() { return ReadSwitchBool("-UseRamDisk", false); }

// ---------------------------------------------------------------------------------------------
// Classes and properties

XAL_IMPLEMENT_CLASS(TSuperEffetSequencer)
XAL_IMPLEMENT_CLASS(TEffetFIFOSequencer)
XAL_IMPLEMENT_CLASS(TEffetPassThruSequencer)
XAL_IMPLEMENT_CLASS(TEffetDumpSequencer)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetSequenceEffet)
void TEffetSequenceEffet::BindProperties(TPropertyBinder<TEffetSequenceEffet>& b) {
    b.prop("Effet", &TEffetSequenceEffet::Effet);
    b.prop("Sequencer", &TEffetSequenceEffet::Sequencer);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_SequenceEffet)
void TOrder_NewEffet_SequenceEffet::BindProperties(TPropertyBinder<TOrder_NewEffet_SequenceEffet>& b) {
    b.prop("_Published_Sequencer", &TOrder_NewEffet_SequenceEffet::_Published_Sequencer);
    b.prop("_Published_EffetToLaunch", &TOrder_NewEffet_SequenceEffet::_Published_EffetToLaunch);
}
XAL_IMPLEMENT_CLASS(TCritereForEffet)
XAL_IMPLEMENT_CLASS(TCritereTerrainFromPositionSupport)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCritereFromXalValue)
void TCritereFromXalValue::BindProperties(TPropertyBinder<TCritereFromXalValue>& b) {
    b.prop("XalValue", &TCritereFromXalValue::XalValue);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetSelonCritere)
void TEffetSelonCritere::BindProperties(TPropertyBinder<TEffetSelonCritere>& b) {
    // The criterion is marked as owned, and the map is owned together with the effects in it. The
    // effect and sequencer of TEffetSequenceEffet carry no such mark, which lets several effects
    // name the same sequencer.
    b.prop("Critere", &TEffetSelonCritere::Critere).owned();
    b.prop("EffetMap", &TEffetSelonCritere::EffetMap).owned().items(TXalItemOwnership::Owns);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderNewEffet_SelonCritere)
void TOrderNewEffet_SelonCritere::BindProperties(TPropertyBinder<TOrderNewEffet_SelonCritere>& b) {
    b.prop("_Published_Descriptor", &TOrderNewEffet_SelonCritere::_Published_Descriptor);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptor_TraceMarcheRoule)
void TEffetDescriptor_TraceMarcheRoule::BindProperties(TPropertyBinder<TEffetDescriptor_TraceMarcheRoule>& b) {
    using D = TEffetDescriptor_TraceMarcheRoule;
    b.prop("EffetMarcheRoule", &D::EffetMarcheRoule);
    b.prop("Distance", &D::Distance);
    b.prop("Angle", &D::Angle);
    b.prop("DureeEnSecondes", &D::DureeEnSecondes);
    b.prop("DureeInfini", &D::DureeInfini);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderEffetMarcheRoule)
void TOrderEffetMarcheRoule::BindProperties(TPropertyBinder<TOrderEffetMarcheRoule>& b) {
    b.prop("_Published_Descriptor", &TOrderEffetMarcheRoule::_Published_Descriptor);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDoAction)
void TEffetDoAction::BindProperties(TPropertyBinder<TEffetDoAction>& b) {
    b.prop("AnimAction", &TEffetDoAction::AnimAction);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderNewEffet_DoAction)
void TOrderNewEffet_DoAction::BindProperties(TPropertyBinder<TOrderNewEffet_DoAction>& b) {
    b.prop("_Published_AnimAction", &TOrderNewEffet_DoAction::_Published_AnimAction);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorEnchantement)
void TEffetDescriptorEnchantement::BindProperties(TPropertyBinder<TEffetDescriptorEnchantement>& b) {
    b.prop("AnimAction", &TEffetDescriptorEnchantement::AnimAction);
}
XAL_IMPLEMENT_CLASS(TEffetActivate)
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_Activate)
XAL_IMPLEMENT_CLASS(TEffetForgetRealObject)
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_ForgetRealObject)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetRapprocheXalBExtended)
void TEffetRapprocheXalBExtended::BindProperties(TPropertyBinder<TEffetRapprocheXalBExtended>& b) {
    using D = TEffetRapprocheXalBExtended;
    b.prop("XalBExtendedToModify", &D::XalBExtendedToModify);
    b.prop("ValueCible", &D::ValueCible);
    b.prop("QuantiteParSeconde", &D::QuantiteParSeconde);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_RapprocheXalBExtended)
void TOrder_NewEffet_RapprocheXalBExtended::BindProperties(TPropertyBinder<TOrder_NewEffet_RapprocheXalBExtended>& b) {
    b.prop("_EffetDescriptor", &TOrder_NewEffet_RapprocheXalBExtended::_EffetDescriptor);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetChangeMap)
void TEffetChangeMap::BindProperties(TPropertyBinder<TEffetChangeMap>& b) {
    b.prop("MapName", &TEffetChangeMap::MapName);
    b.prop("MapNameAccesseur", &TEffetChangeMap::MapNameAccesseur);
}
XAL_IMPLEMENT_CLASS(TEffetReplaySameMap)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffet_Preload)
void TEffet_Preload::BindProperties(TPropertyBinder<TEffet_Preload>& b) {
    b.prop("ShortFilenameList", &TEffet_Preload::ShortFilenameList).owned();
}
XAL_IMPLEMENT_CLASS(TEffet_CleanRamDisk)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetVargantsRessourcePreCharger)
void TEffetVargantsRessourcePreCharger::BindProperties(TPropertyBinder<TEffetVargantsRessourcePreCharger>& b) {
    b.prop("Nom", &TEffetVargantsRessourcePreCharger::Nom);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetXalDebug)
void TEffetXalDebug::BindProperties(TPropertyBinder<TEffetXalDebug>& b) {
    b.prop("Affichage", &TEffetXalDebug::Affichage);
}

// Appends to the list without clearing it or looking for duplicates. A new class of this file
// needs an entry here to be passed on.
void AppendSequencerClasses(std::vector<TXalClassRef>& list) {
    for (TXalClassRef c :
         {TSuperEffetSequencer::StaticClass(), TEffetFIFOSequencer::StaticClass(),
          TEffetPassThruSequencer::StaticClass(), TEffetDumpSequencer::StaticClass(),
          TEffetSequenceEffet::StaticClass(), TOrder_NewEffet_SequenceEffet::StaticClass(),
          TCritereForEffet::StaticClass(), TCritereTerrainFromPositionSupport::StaticClass(),
          TCritereFromXalValue::StaticClass(), TEffetSelonCritere::StaticClass(),
          TOrderNewEffet_SelonCritere::StaticClass(), TEffetDescriptor_TraceMarcheRoule::StaticClass(),
          TOrderEffetMarcheRoule::StaticClass(), TEffetDoAction::StaticClass(), TOrderNewEffet_DoAction::StaticClass(),
          TEffetDescriptorEnchantement::StaticClass(), TEffetActivate::StaticClass(),
          TOrder_NewEffet_Activate::StaticClass(), TEffetForgetRealObject::StaticClass(),
          TOrder_NewEffet_ForgetRealObject::StaticClass(), TEffetRapprocheXalBExtended::StaticClass(),
          TOrder_NewEffet_RapprocheXalBExtended::StaticClass(), TEffetChangeMap::StaticClass(),
          TEffetReplaySameMap::StaticClass(), TEffet_Preload::StaticClass(), TEffet_CleanRamDisk::StaticClass(),
          TEffetVargantsRessourcePreCharger::StaticClass(), TEffetXalDebug::StaticClass()})
        list.push_back(c);
}

// ---------------------------------------------------------------------------------------------
// Sequencers

TOrderCerveau* TSuperEffetSequencer::MakeBrain() { return TOrderCerveau::CreateWithUnitBalise<TOrderCerveau>(nullptr); }

// The brain is made on first use and then kept, so effects sent through the same sequencer meet in
// the same brain. MakeBrain is the point where a derived sequencer chooses the kind of brain.
TOrderCerveau* TSuperEffetSequencer::GetBrain() {
    if (!FBrain) {
        FBrain = MakeBrain();
        FBrain->SetIsInRun(true);
    }
    return FBrain;
}

// The child is created in the sequencer's brain but is given the calling order as its distant
// parent. That is how work run elsewhere stays tied to the order that asked for it.
TContainerOrder* TSuperEffetSequencer::CreateFils(TContainerOrder* pere) {
    return TOrderNewEffet_FilsDistant::Create(GetBrain(), pere);
}

void TSuperEffetSequencer::ReleaseResources() {
    // The brain may already be dead or in the middle of dying, in which case killing it again is
    // skipped.
    if (FBrain && !FBrain->IsXalDead() && !FBrain->IsDying()) FBrain->Kill();
    FBrain = nullptr;
    TSuperXalObject::ReleaseResources();
}

void TEffetFIFOSequencer::Kick() {
    // A busy brain runs the new child after the earlier ones, when they are done.
    TOrderCerveau* brain = GetBrain();
    // For example, effect A arriving at an idle brain is launched at once. If B arrives while A is
    // the current child, no launch is made and B waits its turn.
    if (!brain->GetCurrentFils()) brain->DoLaunch();
}

// A brain for simultaneous children, where the base class makes a plain one; this is what lets
// effects overlap.
TOrderCerveau* TEffetPassThruSequencer::MakeBrain() {
    return TOrderCerveau::CreateWithUnitBalise<TOrderCerveauSimultane>(nullptr);
}

// No test for a current child, unlike the FIFO: each new effect is launched on arrival, whatever
// is already running.
void TEffetPassThruSequencer::Kick() { GetBrain()->DoLaunch(); }

// Called like the other kicks, after the new child and its orders are in place, but it stops the
// brain instead of launching it.
void TEffetDumpSequencer::Kick() { GetBrain()->Stop(); }

void TEffetSequenceEffet::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    // Both are reported at load, yet Start tests them again, so an incomplete effect launches
    // nothing.
    if (!Effet) ReportLoadError("Effet = nil dans TEffetSequenceEffet!\"");
    if (!Sequencer) ReportLoadError("Sequencer = nil dans TEffetSequenceEffet!\"");
}

void TEffetSequenceEffet::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                       TSuperXalObject* param) {
    (void)owner;
    auto* o = TContainerOrder::CreateWithPere<TOrder_NewEffet_SequenceEffet>(order);
    o->_Published_Sequencer = Sequencer;
    o->_Published_EffetToLaunch = Effet;
    o->EffetContext = context;
    o->Param = param;
}

void TOrder_NewEffet_SequenceEffet::Start() {
    if (_Published_Sequencer && _Published_EffetToLaunch) {
        // The order of these calls matters. The child is attached as a distant child before
        // anything can run, its orders are created next so that the brain has work to find, and
        // only then is the sequencer kicked.
        TContainerOrder* fils = _Published_Sequencer->CreateFils(this);
        AddDistantFils(fils);
        _Published_EffetToLaunch->CreateOrders(nullptr, fils, EffetContext, Param);
        _Published_Sequencer->Kick();
        // The kick can run the child straight away and end this order with it, so the members must
        // not be touched again before this test.
        if (IsOrderGone(this)) return;
    }
    TContainerOrderWithDistantFils::Start();
}

// ---------------------------------------------------------------------------------------------
// Criterion

std::string TCritereTerrainFromPositionSupport::GetCritere(TMobile* support) {
    (void)support;
    // The support plays no part: a name is drawn on each call, so the same unit can get a
    // different one each time. The argument of the draw must stay equal to the number of names, or
    // the index would leave the table or miss an entry.
    static const char* const kTerrains[] = {"Terre", "Neige", "Eau"};
    return kTerrains[XalRandom(3)];
}

std::string TCritereFromXalValue::GetCritere(TMobile* support) {
    (void)support;
    return XalValue ? XalValue->GetAsString() : std::string();
}

TEffetDescriptor* TEffetSelonCritere::EffetFor(const std::string& critere) const {
    // An entry that is not an effect descriptor gives nil, just as a missing map does, and the
    // caller then creates nothing.
    return EffetMap ? dynamic_cast<TEffetDescriptor*>(EffetMap->Find(critere)) : nullptr;
}

void TEffetSelonCritere::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                      TSuperXalObject* param) {
    (void)owner;
    auto* o = TContainerOrder::CreateWithPere<TOrderNewEffet_SelonCritere>(order);
    o->_Published_Descriptor = this;
    o->EffetContext = context;
    o->Param = param;
}

// The criterion is read once, here, and its text is the key into the map; a later change of value
// does not switch the effect. The chosen effect's orders become children of this one.
void TOrderNewEffet_SelonCritere::Start() {
    TEffetSelonCritere* d = _Published_Descriptor;
    if (d && d->Critere) {
        const std::string text = d->Critere->GetCritere(TSuperOrder_NewEffet::FindEffetSupport(this));
        if (TEffetDescriptor* e = d->EffetFor(text)) e->CreateOrders(d, this, EffetContext, Param);
    }
    if (IsOrderGone(this)) return;
    // If the criterion gives "Eau" and the map has no effect for it, there are no children and the
    // order ends at once instead of waiting for one that would never finish.
    if (HasNoFils()) Finish();
    else StartFirstFils();
}

// ---------------------------------------------------------------------------------------------
// Trace of a moving unit

void TEffetDescriptor_TraceMarcheRoule::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                     TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    // Priorite goes to the creation call itself, while the descriptor and the pause setting are
    // filled in afterwards. The context and the parameter are not kept, as the launches of this
    // order do not use them.
    auto* o = TOrderPatternWithTimerWithNumeroCalque::CreateNumbered<TOrderEffetMarcheRoule>(order, Priorite);
    o->_Published_Descriptor = this;
    o->SetNonPausable(NonPausable);
}

TunitBalise* TOrderEffetMarcheRoule::SupportUnit() const { return SequencerSupportUnit(this); }

// Launches one effect where the unit stands and keeps that place and heading as the reference from
// which Step measures.
void TOrderEffetMarcheRoule::FirstStep() {
    TunitBalise* u = SupportUnit();
    if (!u) return;
    u->GetPosition(_Published_Position);
    u->GetOrientation(_Published_Direction);
    LaunchAt(_Published_Position, _Published_Direction);
}

// Compares the unit with the last launch point and fills the gap with evenly spaced effects. With
// Distance 2, Angle 30, a move of 5 and a turn of 15 degrees, the ratios are 2.5 and 0.5; the
// larger gives a spacing of 1/2.5 = 0.4, hence launches at 0.4 and 0.8 of the way. The remaining 1
// unit counts toward the next step, since the reference stops at the last launch.
void TOrderEffetMarcheRoule::Step() {
    TunitBalise* u = SupportUnit();
    const TEffetDescriptor_TraceMarcheRoule* d = _Published_Descriptor;
    if (!u || !d) return;
    TD3DVector p, dir;
    u->GetPosition(p);
    u->GetOrientation(dir);
    const float dist = VecDistance(p, _Published_Position);
    const float a0 = std::atan2(_Published_Direction.y, _Published_Direction.x);
    // Only the heading in the x-y plane counts. The difference has to be brought back to
    // -180..180: from 170 to -170 degrees it is first -340, then 20, the turn really made.
    float angle = (std::atan2(dir.y, dir.x) - a0) * 180.0f / std::numbers::pi_v<float>;
    while (angle > 180) angle -= 360;
    while (angle < -180) angle += 360;
    // A zero threshold would never be passed by that measure: it is left out.
    const float byDistance = d->Distance > 0 ? dist / d->Distance : 0;
    const float byAngle = d->Angle > 0 ? std::fabs(angle) / d->Angle : 0;
    // A ratio of exactly 1 does not launch yet. Past this test the larger ratio is above 1, so the
    // spacing is below 1 and the loop in LaunchBetween runs at least once. With both thresholds at
    // zero the first launch is the only one.
    if (byDistance <= 1 && byAngle <= 1) return;
    LaunchBetween(_Published_Position, _Published_Direction, p, dir, 1 / std::max(byDistance, byAngle));
}

// Walks from the reference to the current place in steps of s, a fraction of the way that must be
// above zero or the loop would not advance. The end point itself is left out, and the reference
// moves to each launch point in turn.
void TOrderEffetMarcheRoule::LaunchBetween(const TD3DVector& from, const TD3DVector& fromHeading,
                                           const TD3DVector& p1, const TD3DVector& d1, float s) {
    // Copies: the reference itself moves with each launch.
    const TD3DVector p0 = from, d0 = fromHeading;
    for (float t = s; t < 1; t += s) {
        const TD3DVector p{p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t, p0.z + (p1.z - p0.z) * t};
        TD3DVector d{d0.x + (d1.x - d0.x) * t, d0.y + (d1.y - d0.y) * t, d0.z + (d1.z - d0.z) * t};
        const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Mixing two unit vectors shortens the result: halfway between (1,0,0) and (0,1,0) the
        // length is about 0.71, so it is scaled back to 1. Opposite headings cancel out halfway,
        // and the current heading then stands in to avoid a division by zero.
        if (n > 0) d = {d.x / n, d.y / n, d.z / n};
        else d = d1;
        LaunchAt(p, d);
        // The reference advances even when LaunchAt had nothing to launch, so missed launches are
        // not made up for later.
        _Published_Position = p;
        _Published_Direction = d;
        // The launch may have ended this order, and going on would use it after its end.
        if (IsOrderGone(this)) return;
    }
}

// The camp, the floor and the network flag are read from the unit at the moment of each launch,
// while the place and heading come from the caller, since points between two steps are not where
// the unit is now. If the unit, the launcher or the effect is missing, the launch is skipped
// without a message.
void TOrderEffetMarcheRoule::LaunchAt(const TD3DVector& point, const TD3DVector& heading) {
    TunitBalise* u = SupportUnit();
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = GetLauncherToutEnUn();
    if (!u || !launcher || !_Published_Descriptor || !_Published_Descriptor->EffetMarcheRoule) return;
    launcher->LaunchAtPosition(_Published_Descriptor->EffetMarcheRoule, point, heading, u->GetCamp(),
                               WayPathUnit::FloorOf(u), nullptr, u->GetIsReseau());
}

// ---------------------------------------------------------------------------------------------
// Requests to the unit

void TEffetDoAction::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    if (!AnimAction) SequencerOkBox("Il faut definir AnimAction dans " + ClassName());
}

void TEffetDoAction::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                  TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    TContainerOrder::CreateWithPere<TOrderNewEffet_DoAction>(order)->_Published_AnimAction = AnimAction;
}

// Wraps the action in an order block with the support as its carrier and hands it to the cohort
// helper. The effect does not wait for the unit to carry the action out: it finishes right after
// the request, and also when there is no unit, action or helper, so what follows it is not held
// up.
void TOrderNewEffet_DoAction::Start() {
    TunitBalise* u = SequencerSupportUnit(this);
    if (u && _Published_AnimAction) {
        if (THelperCohorte* helper = THelperCohorte::Global()) {
            TOrderInterfaceParam* block = TOrderInterfaceParam::CreateAction(nullptr, false, _Published_AnimAction);
            block->AddCarrier(u);
            helper->GiveOrderToUnit(u, block, false);
        }
    }
    FinishUnlessGone(this);
}

// A missing action is told by the box and by FError; the result is true either way.
bool TEffetDescriptorEnchantement::Check() {
    TEffetDescriptorTerminal::Check();
    if (!AnimAction) {
        SequencerOkBox("Il faut specifier une action a l'aide de la propriete AnimAction");
        FError = true;
    }
    return true;
}

void TEffetDescriptorEnchantement::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    TOrder_NewEffet_Enchantement::Create(order, AnimAction);
}

void TEffetActivate::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                  TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    TContainerOrder::CreateWithPere<TOrder_NewEffet_Activate>(order);
}

void TOrder_NewEffet_Activate::Start() {
    // Without a live support the shell is not called, but the order still ends.
    if (TunitBalise* u = SequencerSupportUnit(this)) ShellServices().ActivateVignette(u);
    FinishUnlessGone(this);
}

void TEffetForgetRealObject::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                          TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    TContainerOrder::CreateWithPere<TOrder_NewEffet_ForgetRealObject>(order);
}

void TOrder_NewEffet_ForgetRealObject::Start() {
    if (TunitBalise* u = SequencerSupportUnit(this)) ShellServices().ForgetRealObjects(u);
    FinishUnlessGone(this);
}

// ---------------------------------------------------------------------------------------------
// A value brought toward a target

void TEffetRapprocheXalBExtended::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    if (!XalBExtendedToModify) ReportLoadError("XalBExtendedToModify = nil");
    // The speed must be above zero even to bring a value down: the direction comes from comparing
    // the value with its target, not from the sign.
    if (QuantiteParSeconde <= 0) ReportLoadError("QuantiteParSeconde <= 0");
}

void TEffetRapprocheXalBExtended::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                               TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    auto* o = TOrderPatternWithTimerWithNumeroCalque::CreateNumbered<TOrder_NewEffet_RapprocheXalBExtended>(order, Priorite);
    o->_EffetDescriptor = this;
    o->SetNonPausable(NonPausable);
}

void TOrder_NewEffet_RapprocheXalBExtended::FirstStep() {
    // With the stamp taken just before, the first step moves the value by 0. It still serves to
    // end the order at once when the value is already on target or the descriptor cannot be used.
    FStamp = SequencerGameTime();
    Step();
}

void TOrder_NewEffet_RapprocheXalBExtended::XalLoaded() {
    TOrderPatternWithTimerWithNumeroCalque::XalLoaded();
    // The stamp is not among the bound properties, so it is taken afresh here. Otherwise the first
    // step after loading would turn the whole gap in game time into one jump.
    FStamp = SequencerGameTime();
}

// Moves the value by speed times the game time since the last step, so the pace does not depend on
// how often steps come. At 4 per second and 0.25 s between steps, a value of 10 with target 12
// goes to 11, then 12, and the order ends.
void TOrder_NewEffet_RapprocheXalBExtended::Step() {
    const TEffetRapprocheXalBExtended* d = _EffetDescriptor;
    // Nothing to move, or no speed to move it with: the order would never end.
    if (!d || !d->XalBExtendedToModify || d->QuantiteParSeconde <= 0) {
        StopTimer();
        Finish();
        return;
    }
    const double now = SequencerGameTime();
    const double delta = (now - FStamp) * double(d->QuantiteParSeconde);
    FStamp = now;
    TXALBExtended* x = d->XalBExtendedToModify;
    const double target = double(d->ValueCible);
    // The value is read again at each step, so a change made elsewhere is taken as the new
    // starting point, and the direction can turn round.
    double v = x->GetValue();
    bool reached = v == target;
    if (v < target) {
        v += delta;
        reached = v >= target;
    } else if (v > target) {
        v -= delta;
        reached = v <= target;
    }
    // Writing the target itself removes any overshoot: from 11.5 with a move of 1, the sum 12.5
    // passes 12 and 12 is stored.
    x->SetValue(reached ? target : v);
    if (reached) {
        StopTimer();
        Finish();
    }
}

// ---------------------------------------------------------------------------------------------
// Map change, preloading, debug

void TEffetChangeMap::XalLoaded() {
    TEffetDescriptor_EffetInstantane::XalLoaded();
    // Exactly one of the two sources is expected: none and both are each reported.
    if (MapName.empty() && !MapNameAccesseur) ReportLoadError("ni MapName ni MapNameAccesseur ne sont defini");
    if (!MapName.empty() && MapNameAccesseur) ReportLoadError("MapName et MapNameAccesseur s'exclue mutuellement ");
}

void TEffetChangeMap::Execute(TContainerOrder* order) {
    (void)order;
    if (RefuseReceivedWholeMatchEffect(this)) return;
    SendDebugMessage("Execute " + GetQDLName(this));
    // If both sources are set, the accessor wins. An empty name asks for no map change.
    const std::string name = MapNameAccesseur ? MapNameAccesseur->GetString(this) : MapName;
    if (!name.empty()) ShellServices().ChangeMap(name);
}

void TEffetReplaySameMap::Execute(TContainerOrder* order) {
    (void)order;
    if (RefuseReceivedWholeMatchEffect(this)) return;
    SendDebugMessage("Execute " + GetQDLName(this));
    // No map is named here: the effect only asks the shell to end the match.
    ShellServices().EndMatch();
}

std::string TEffet_Preload::FileNameOfItem(const std::string& item) {
    const size_t at = item.rfind('@');
    if (at == std::string::npos) return {};
    std::string name = item.substr(0, at);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    return name;
}

void TEffet_Preload::Execute(TContainerOrder* order) {
    (void)order;
    TEffetShellServices& s = ShellServices();
    if (!ShortFilenameList || !s.UseRamDisk()) return;
    for (int i = 0; i < ShortFilenameList->GetCount(); ++i) {
        const std::string name = FileNameOfItem(ShortFilenameList->GetString(i));
        // Files the shell does not know are passed over one by one, so a bad entry does not stop
        // the rest of the list.
        if (!name.empty() && s.KnowsFile(name)) s.LoadIntoRamDisk(name);
    }
}

void TEffet_CleanRamDisk::Execute(TContainerOrder* order) {
    (void)order;
    // The refusal comes before the RAM disk is even looked at, whereas preloading has no such
    // test.
    if (RefuseReceivedWholeMatchEffect(this)) return;
    TEffetShellServices& s = ShellServices();
    if (s.UseRamDisk()) s.CleanRamDisk();
}

void TEffetVargantsRessourcePreCharger::Execute(TContainerOrder* order) {
    (void)order;
    ShellServices().PreloadRessources(Nom);
}

void TEffetXalDebug::Execute(TContainerOrder* order) {
    (void)order;
    SendDebugMessage(Affichage);
}
