/*
 * Implements effects that drive what the player sees: animation cursors, text boxes, an objective
 * arrow, unit selection, events, decal textures and camera playback. Descriptors hold the loaded
 * settings and either act at once in Execute or create an order under the given parent in
 * CreateOrders. Timed orders work in Step and end themselves with StopTimer followed by Finish.
 * Orders under state control first ask the animation state machine of their support, and may end
 * its state and themselves. Calls to the interface and the game go through the function table of
 * EffectsImports, whose entries are tested before use, so a missing one means that nothing is
 * shown or sent.
 */
#include "effects/interface/InterfaceEffets.h"

#include <algorithm>
#include <cmath>

#include "app/tasks/TaskControler.h"
#include "effects/EffectsImports.h"
#include "effects/descriptors/Launchers.h"
#include "effects/movement/AnimStateMachineMouvement.h"
#include "effects/passages/EffetActionPassage.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/rules/ScriptFonction.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "effects/values/XalValueAccesseur.h"
#include "effects/values/XalValueModificatorClasses.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "platform/Dialog.h"
#include "platform/Random.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/model/XALBObjects.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/movers/AnimCamera.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobileSonLocal.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

namespace {

void ShowInterfaceEffetError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}

double InterfaceGameTime() {
    const TCFFlags* f = CFFlags();
    return f ? f->FGameTime : 0;
}

// How long the key orders sleep between checks while their mobile is out of sight or their
// period would be longer.
float InterfaceSleepSeconds() { return 0.40f + float(XalVisualRandom(20)) / 100.0f; }

// The machine's state-change check: true when the step goes on.
bool StateControlKeepsStep(IIAnimStateMachineOrientable* machine, bool desactiveDecision, bool first) {
    // Without a machine, or while it asks for no change, the step goes on. A false result
    // therefore tells the caller that the machine is not null, and the callers rely on that when
    // they end its state.
    if (!machine || !machine->AskStateChange()) return true;
    // A requested change is passed over only with decisions switched off, after the first step,
    // and when the last decision is at least half a second old. With a last decision at 20.0, a
    // step at 20.3 gives way to the change and one at 20.6 goes on.
    return desactiveDecision && !first && InterfaceGameTime() - machine->GetLastDecisionTime() >= 0.5;
}

// A machine that lacks the orientable interface gives null here, just like no machine at all, so
// the orders then run without state control.
IIAnimStateMachineOrientable* StateControlOf(const TContainerOrder* order) {
    TSuperXalObject* m = InterfaceStateMachineOf(order);
    return m ? dynamic_cast<IIAnimStateMachineOrientable*>(m) : nullptr;
}

TSuperXalObject* MachineOfHolder(TSuperXalObject* holder) {
    auto* h = holder ? dynamic_cast<IIWithAnimStateMachine*>(holder) : nullptr;
    return h ? h->GetAnimStateMachine() : nullptr;
}

}  // namespace

// The support's own machine comes first; the machine of its unit is used only when the support has
// none. Without a support the result is null.
TSuperXalObject* InterfaceStateMachineOf(const TContainerOrder* order) {
    TMobile* support = TSuperOrder_NewEffet::FindEffetSupport(order);
    if (TSuperXalObject* own = MachineOfHolder(support)) return own;
    TunitBalise* unit = support ? support->GetUnitBalise() : nullptr;
    return MachineOfHolder(unit);
}

// ---------------------------------------------------------------------------------------------
// Keys under state control

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TClefModificatorWithStateControl)
void TClefModificatorWithStateControl::BindProperties(TPropertyBinder<TClefModificatorWithStateControl>& b) {
    b.prop("_DesactiveDecisionDuringActionIfIA", &TClefModificatorWithStateControl::_DesactiveDecisionDuringActionIfIA);
}
void TClefModificatorWithStateControl::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                    TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    float final = Clef;
    // The key is spread evenly around Clef over a width of RandomClef. With Clef 10 and RandomClef
    // 4, a draw of 250000 gives 10 + (0.25 - 0.5) * 4 = 9. The draw is made once, when the order
    // is created, so the order keeps one goal for its whole life. Without a spread no random
    // number is used up.
    if (RandomClef > 0) final = Clef + (float(XalRandom(1000000)) / 1000000.0f - 0.5f) * RandomClef;
    auto* o = TOrder_NewEffet_WithTimer::CreateTimed<TOrder_NewEffet_CursorWithStateControl>(
        order, GetDureeEnSecondes(), Priorite);
    o->CursorFinal = final;
    o->SetUnaryFunctionAvancement(UnaryFunctionAvancement);
    o->SetNonPausable(NonPausable);
    o->_DesactiveDecision = _DesactiveDecisionDuringActionIfIA;
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_CursorWithStateControl)
void TOrder_NewEffet_CursorWithStateControl::BindProperties(TPropertyBinder<TOrder_NewEffet_CursorWithStateControl>& b) {
    b.prop("_DesactiveDecision", &TOrder_NewEffet_CursorWithStateControl::_DesactiveDecision);
}
void TOrder_NewEffet_CursorWithStateControl::Step() {
    // Remembered before the machine is asked, because on its first step the order gives way to a
    // requested change even when decisions are switched off.
    const bool first = !FStepped;
    FStepped = true;
    IIAnimStateMachineOrientable* machine = StateControlOf(this);
    if (!StateControlKeepsStep(machine, _DesactiveDecision, first)) {
        // The machine's state ends, and the order with it unless that killed it.
        machine->EndCurrentState();
        // Ending the state can run code that kills this order, so no member of it may be used
        // between that call and this test.
        if (IsOrderGone(this)) return;
        StopTimer();
        Finish();
        return;
    }
    // The inherited step runs before the limit below, so the limit applies to whatever period that
    // step leaves. The random part of the limit keeps many orders from checking their machines in
    // the same turn: a draw of 7 gives 0.47 seconds.
    TOrder_NewEffet_Cursor::Step();
    // Never longer than about half a second between two checks of the machine.
    if (FPeriodInSeconds) FSecondsPeriod = std::min(FSecondsPeriod, InterfaceSleepSeconds());
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TClefModificatorForMouvementWithStateControl)
void TClefModificatorForMouvementWithStateControl::BindProperties(
    TPropertyBinder<TClefModificatorForMouvementWithStateControl>& b) {
    b.prop("LongueurPas", &TClefModificatorForMouvementWithStateControl::LongueurPas);
}
void TClefModificatorForMouvementWithStateControl::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                                TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    auto* o = TOrder_NewEffet_WithTimer::CreateTimed<TOrder_NewEffet_CursorForMouvementWithStateControl>(
        order, GetDureeEnSecondes(), Priorite);
    o->SetNonPausable(NonPausable);
    o->_LongueurPas = LongueurPas;
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_CursorForMouvementWithStateControl)
void TOrder_NewEffet_CursorForMouvementWithStateControl::BindProperties(
    TPropertyBinder<TOrder_NewEffet_CursorForMouvementWithStateControl>& b) {
    b.prop("_LongueurPas", &TOrder_NewEffet_CursorForMouvementWithStateControl::_LongueurPas);
}
// Gives the seconds to advance by. The previous turn's length from the task controller wins; the
// order's own clock serves only when there is no controller. FClockSet makes the first call give 0
// instead of the whole clock value, and a clock that runs backwards gives 0 as well.
float TOrder_NewEffet_CursorForMouvementWithStateControl::TurnLength() {
    const double now = Clock();
    float dt = FClockSet ? float(now - FLastClock) : 0;
    FLastClock = now;
    FClockSet = true;
    if (TTaskControler* t = TTaskControler::Global()) dt = t->GetDureeTourPrecedentEnSec();
    return std::max(dt, 0.0f);
}
void TOrder_NewEffet_CursorForMouvementWithStateControl::FirstStep() {
    FSupport = TSuperOrder_NewEffet::FindEffetSupport(this);
    // A change of the support's visibility restarts the timer.
    if (FSupport) FSupport->AttachTimedOrder(this);
    FCursorable = FSupport ? dynamic_cast<IIXalCursorableValue*>(FSupport) : nullptr;
    // Called only to set the clock mark; the result is dropped. Without a task controller, the
    // step that follows then measures from here.
    TurnLength();
    Step();
}
void TOrder_NewEffet_CursorForMouvementWithStateControl::Step() {
    // At least a hundredth of a second, so the cursor still advances on the first step, where the
    // measured time can be 0.
    const float dt = std::max(TurnLength(), 0.01f);
    IIAnimStateMachineOrientable* machine = StateControlOf(this);
    // With both flags false, a requested change ends this order at whichever step it is seen.
    if (!StateControlKeepsStep(machine, false, false)) {
        // The machine's state ends, and the order with it unless that killed it.
        machine->EndCurrentState();
        if (IsOrderGone(this)) return;
        StopTimer();
        Finish();
        return;
    }
    // Speed comes from another interface of the same machine. If the machine doesn't offer it, the
    // cursor stays where it is and the order goes on.
    auto* speed = dynamic_cast<IIAnimStateMachineVitesse*>(InterfaceStateMachineOf(this));
    // The cursor advances by the distance covered divided by the step length, which ties the
    // animation to the ground speed. At speed 150, a turn of 0.04 seconds and a step length of
    // 120, it moves by 6 / 120 = 0.05. A step length of 0 would divide by zero, hence the test.
    if (FCursorable && speed && _LongueurPas > 0)
        FCursorable->SetCursor(FCursorable->GetCursor() + dt * speed->GetVitesse() / _LongueurPas);
}
// A hidden support needs no smooth animation, so the order sleeps about half a second; its
// attachment to the support in FirstStep wakes it when visibility changes. If speed, cursor length
// or step length is missing, the shortest period is used.
float TOrder_NewEffet_CursorForMouvementWithStateControl::GetPeriodInSeconds() {
    if (!FSupport || !FSupport->IsVisible()) return InterfaceSleepSeconds();
    auto* speed = dynamic_cast<IIAnimStateMachineVitesse*>(InterfaceStateMachineOf(this));
    const float length = FCursorable ? FCursorable->GetCursorLength() : 0;
    TTaskControler* t = TTaskControler::Global();
    const float turn = t ? t->GetDureeTourPrecedentEnSec() : 0;
    if (!speed || length <= 0 || _LongueurPas <= 0) return 0.01f;
    // The share of the cursor's length covered in one turn serves as the period. Speed 150, a turn
    // of 0.04, a length of 2 and a step length of 120 give 6 / 240 = 0.025. The lower limit keeps
    // a standing unit, whose speed is 0, from asking for a period of 0.
    return std::max(speed->GetVitesse() * turn / (length * _LongueurPas), 0.01f);
}

// ---------------------------------------------------------------------------------------------
// Keys from a unit property

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TClefModificatorFromAdditionalProperty)
void TClefModificatorFromAdditionalProperty::BindProperties(TPropertyBinder<TClefModificatorFromAdditionalProperty>& b) {
    b.prop("PropertyName", &TClefModificatorFromAdditionalProperty::PropertyName);
    b.prop("MinValue", &TClefModificatorFromAdditionalProperty::MinValue);
    b.prop("ClefForMinValue", &TClefModificatorFromAdditionalProperty::ClefForMinValue);
    b.prop("MaxValue", &TClefModificatorFromAdditionalProperty::MaxValue);
    b.prop("ClefForMaxValue", &TClefModificatorFromAdditionalProperty::ClefForMaxValue);
}
void TClefModificatorFromAdditionalProperty::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    if (!PropertyName) ShowInterfaceEffetError("Il faut definir PropertyName dans " + ClassName());
    if (MinValue > MaxValue) ShowInterfaceEffetError("Il faut definir MinValue <= MaxValue dans " + ClassName());
}
float TClefModificatorFromAdditionalProperty::KeyFor(float v) const {
    // These two tests also guard the division below. When MinValue equals MaxValue, each number is
    // caught by one of them: with both at 50, a value of 50 gives the maximum's key and 49 the
    // minimum's.
    if (v >= MaxValue) return ClefForMaxValue;
    if (v <= MinValue) return ClefForMinValue;
    // Linear between the two ends. With values from 20 to 120 and keys from 1 to 5, a property of
    // 45 gives 1 + 4 * 25 / 100 = 2.
    return ClefForMinValue + (ClefForMaxValue - ClefForMinValue) * (v - MinValue) / (MaxValue - MinValue);
}
void TClefModificatorFromAdditionalProperty::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                          TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    auto* o = TOrderPatternWithTimerWithNumeroCalque::CreateNumbered<TOrder_NewEffet_CursorFromAdditionalProperty>(
        order, Priorite);
    o->SetNonPausable(NonPausable);
    // The order keeps a pointer to the descriptor and reads the property name and the key range
    // through it at each step, so the descriptor has to outlive the order.
    o->_Descriptor = this;
}

XAL_IMPLEMENT_CLASS(TClefModificatorFromAdditionalPropertyWithStateControl)
void TClefModificatorFromAdditionalPropertyWithStateControl::CreateOrders(TEffetDescriptor* owner,
                                                                          TContainerOrder* order,
                                                                          TEffetContextParam* context,
                                                                          TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    // Replaces the inherited creation instead of adding to it. Calling both would leave two orders
    // moving the same cursor.
    auto* o = TOrderPatternWithTimerWithNumeroCalque::CreateNumbered<
        TOrder_NewEffet_CursorFromAdditionalPropertyWithStateControl>(order, Priorite);
    o->SetNonPausable(NonPausable);
    o->_Descriptor = this;
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_CursorFromAdditionalProperty)
void TOrder_NewEffet_CursorFromAdditionalProperty::BindProperties(
    TPropertyBinder<TOrder_NewEffet_CursorFromAdditionalProperty>& b) {
    b.prop("_Descriptor", &TOrder_NewEffet_CursorFromAdditionalProperty::_Descriptor);
}
void TOrder_NewEffet_CursorFromAdditionalProperty::FirstStep() {
    FSupport = TSuperOrder_NewEffet::FindEffetSupport(this);
    FCursorable = FSupport ? dynamic_cast<IIXalCursorableValue*>(FSupport) : nullptr;
    // The first key is set at once instead of a period later. In the state-controlled order this
    // call reaches its own Step, so the machine is asked before the first key too.
    Step();
}
int32_t TOrder_NewEffet_CursorFromAdditionalProperty::GetPeriodInTurns() {
    // A visible support is refreshed every turn, a hidden or missing one every fourth turn.
    return FSupport && FSupport->IsVisible() ? 1 : 4;
}
// Reads the property afresh at each call, so the cursor follows the unit's current value. If the
// unit or the property is missing, the cursor keeps its last position.
void TOrder_NewEffet_CursorFromAdditionalProperty::ApplyKey() {
    TunitBalise* unit = FSupport ? FSupport->GetUnitBalise() : nullptr;
    if (!FCursorable || !_Descriptor || !unit) return;
    TAdditionalPropertySingle* p = FindAdditionalPropertySingle(unit, _Descriptor->PropertyName);
    if (p) FCursorable->SetCursor(_Descriptor->KeyFor(p->Value));
}
void TOrder_NewEffet_CursorFromAdditionalProperty::Step() { ApplyKey(); }

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_CursorFromAdditionalPropertyWithStateControl)
void TOrder_NewEffet_CursorFromAdditionalPropertyWithStateControl::Step() {
    IIAnimStateMachineOrientable* machine = StateControlOf(this);
    if (!StateControlKeepsStep(machine, false, false)) {
        // The machine's state ends, and the order with it unless that killed it.
        machine->EndCurrentState();
        if (IsOrderGone(this)) return;
        StopTimer();
        Finish();
        return;
    }
    ApplyKey();
}

// ---------------------------------------------------------------------------------------------
// Text boxes

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTextBoxModificator)
void TTextBoxModificator::BindProperties(TPropertyBinder<TTextBoxModificator>& b) {
    b.prop("Caption", &TTextBoxModificator::Caption);
    b.prop("CaptionList", &TTextBoxModificator::CaptionList).owned();
    b.prop("CaptionFileName", &TTextBoxModificator::CaptionFileName);
    b.prop("CaptionFilenameAccesseur", &TTextBoxModificator::CaptionFilenameAccesseur);
    // This list owns its items as well as itself, and ReleaseResources frees them through the
    // property table. The accessors are bound without ownership and are left alone there.
    b.prop("ParameterList", &TTextBoxModificator::ParameterList).owned().items(TXalItemOwnership::Owns);
    b.prop("Accesseur", &TTextBoxModificator::Accesseur);
    b.prop("EveryTurn", &TTextBoxModificator::EveryTurn);
    b.prop("NoTraduction", &TTextBoxModificator::NoTraduction);
}
// Builds the text that the load errors quote: the lines "A" and "B" become "A|B", and a missing
// list gives an empty text.
std::string TTextBoxModificator::JoinedCaptionList() const {
    std::string joined;
    for (int i = 0; CaptionList && i < CaptionList->GetCount(); ++i)
        joined += (i ? "|" : "") + CaptionList->GetString(i);
    return joined;
}
// Null means either no accessor or one of the wrong class. XalLoaded tests the raw Accesseur field
// first to tell these two cases apart.
TXalValueAccesseur* TTextBoxModificator::GetAccesseur() const { return dynamic_cast<TXalValueAccesseur*>(Accesseur); }
void TTextBoxModificator::XalLoaded() {
    TEffet_Modificator::XalLoaded();
    Check();
    const bool hasList = CaptionList && CaptionList->GetCount() > 0;
    const std::string lines = JoinedCaptionList();
    if (Accesseur) {
        if (!GetAccesseur())
            ReportLoadError("Accesseur pas du bon type : [" + Accesseur->ClassName() + "] au lieu de TXalValueAccesseur");
        if (!Caption.empty())
            ReportLoadError("Paramêtre ambigu : Caption [" + Caption + "] et Accesseur s'exluent mutuellement");
        if (hasList)
            ReportLoadError("Paramêtre ambigu : CaptionList [" + lines + "] et Accesseur s'exluent mutuellement");
        if (!CaptionFileName.empty())
            ReportLoadError("Paramêtre ambigu : CaptionFileName [" + CaptionFileName +
                            "] et Accesseur s'exluent mutuellement");
        // No lines are prepared in this case, because the accessor gives the text while the order
        // runs.
        return;
    }
    if (!CaptionFileName.empty() && hasList)
        ReportLoadError("Paramêtre ambigu : CaptionFileName [" + CaptionFileName + "] et CaptionList [" + lines +
                        "] s'exluent mutuellement");
    if (!CaptionFileName.empty() && !Caption.empty())
        ReportLoadError("Paramêtre ambigu : CaptionFileName [" + CaptionFileName + "]  et Caption [" + Caption +
                        "] s'exluent mutuellement");
    if (hasList && !Caption.empty())
        ReportLoadError("Paramêtre ambigu : CaptionList [" + lines + "] et Caption [" + Caption +
                        "] s'exluent mutuellement");
    // Comes last, after the settings have been checked against each other. Where several sources
    // are set, PrepareLines has its own order of preference among them.
    PrepareLines();
}
bool TTextBoxModificator::Check() {
    CheckNegativeDuree();
    if (!Caption.empty() && CaptionList && CaptionList->GetCount() > 0) {
        ShowInterfaceEffetError(GetErrorPrefix() + "a Caption et CaptionList définis. Seul un des deux doit l'être");
        FError = true;
    }
    return true;
}
// Fills FLines from one source only: the file, then the caption list, then the single caption. It
// starts from an empty vector, so a second call replaces the lines, and each way out leaves at
// least one entry, even for an empty caption or a file that can't be read.
void TTextBoxModificator::PrepareLines() {
    FLines.clear();
    std::string file = CaptionFileName;
    // A file name accessor replaces CaptionFileName even when it returns an empty name; the list
    // or the caption is used then. No object is passed to it, since no order exists yet at load
    // time.
    if (auto* a = dynamic_cast<TXalValueAccesseur*>(CaptionFilenameAccesseur)) file = a->GetString(nullptr);
    if (!file.empty()) {
        std::string text;
        try {
            TDirectoryManager* files = DirectoryManager();
            TXalMemoryStream* bytes = files ? files->OpenFile(file) : nullptr;
            // The length is passed along because the bytes of the file need not end with a zero.
            if (bytes) text.assign(reinterpret_cast<const char*>(bytes->Memory()), size_t(bytes->GetSize()));
            XalFree(bytes);
        } catch (const std::exception& e) {
            ReportLoadError("CaptionFileName [" + file + "] : " + e.what());
        }
        // The whole file becomes one entry, line breaks included. Unlike the list and the caption,
        // it isn't sent through translation.
        FLines.push_back(text);
        return;
    }
    if (CaptionList && CaptionList->GetCount() > 0) {
        for (int i = 0; i < CaptionList->GetCount(); ++i)
            FLines.push_back(NoTraduction ? CaptionList->GetString(i) : XalTranslate(CaptionList->GetString(i)));
        return;
    }
    FLines.push_back(NoTraduction ? Caption : XalTranslate(Caption));
}
void TTextBoxModificator::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TEffet_Modificator::ReleaseResources();
}
void TTextBoxModificator::EnumerateRessources(TNewList* list) {
    if (TXalValueAccesseur* a = GetAccesseur()) a->EnumerateRessources(list);
}
void TTextBoxModificator::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                      TSuperXalObject* param) {
    (void)owner, (void)context;
    TOrder_NewEffet_TextBoxBase* o = nullptr;
    // An accessor needs the order that reads and compares the text again and again; the other
    // order shows lines prepared at load time.
    if (GetAccesseur())
        o = TOrderPatternWithTimerWithNumeroCalque::CreateNumbered<TOrder_NewEffet_TextBoxModificator_WithAccesseur>(
            order, Priorite);
    else
        o = TOrderPatternWithTimerWithNumeroCalque::CreateNumbered<TOrder_NewEffet_TextBoxModificator>(order, Priorite);
    o->SetNonPausable(NonPausable);
    o->_Descriptor = this;
    // Kept for the text's parameters, which are worked out against this object when it is given
    // and against the order itself otherwise.
    o->_ParamObject = param;
    o->_DureeEnSecondes = GetDureeEnSecondes();
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_TextBoxBase)
void TOrder_NewEffet_TextBoxBase::BindProperties(TPropertyBinder<TOrder_NewEffet_TextBoxBase>& b) {
    b.prop("_Descriptor", &TOrder_NewEffet_TextBoxBase::_Descriptor);
    b.prop("_DureeEnSecondes", &TOrder_NewEffet_TextBoxBase::_DureeEnSecondes);
}
TCalqueTask* TOrder_NewEffet_TextBoxBase::GetCalque() {
    // A text that ignores pauses needs a layer that runs on during them; the ordinary layer is the
    // fallback when there is none.
    if (_Published_NonPausable)
        if (TCalqueTask* l = CalqueNonPausable()) return l;
    return TOrderPatternWithTimerWithNumeroCalque::GetCalque();
}
// The clock has to match the layer. Measured in game time, the duration of a text that ignores
// pauses would stand still while the game is paused.
double TOrder_NewEffet_TextBoxBase::Clock() const {
    const TCFFlags* f = CFFlags();
    if (!f) return 0;
    return _Published_NonPausable ? f->FNonPausableTime : f->FGameTime;
}
void TOrder_NewEffet_TextBoxBase::FirstStep() {
    FSupport = TSuperOrder_NewEffet::FindEffetSupport(this);
    // Set before the first Step, which already compares the elapsed time with the duration.
    FStart = Clock();
    Step();
}
void TOrder_NewEffet_TextBoxBase::Step() {
    Update();
    // A duration ends the text's updates. Without one, a text refreshed every turn or read from
    // an accessor goes on until the order is killed, and a fixed one is shown once.
    if (IsOrderGone(this) || (_DureeEnSecondes <= 0 && KeepsRunning())) return;
    // With a duration of 3 and a start at 10, the order ends at the first step at or after 13.
    // With no duration, an elapsed time of 0 already satisfies the test, which is how a fixed text
    // ends after being shown once.
    if (Clock() - FStart >= _DureeEnSecondes) {
        StopTimer();
        Finish();
    }
}
void TOrder_NewEffet_TextBoxBase::Show(const std::vector<std::string>& lines) {
    auto& s = EffectsImports().Interface;
    // Without a support or a display function the text is dropped, and the order still runs its
    // normal course.
    if (s.ShowTextBox && FSupport) s.ShowTextBox(FSupport, lines);
}

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_TextBoxModificator)
void TOrder_NewEffet_TextBoxModificator::Update() {
    if (!_Descriptor) return;
    const std::vector<std::string>& prepared = _Descriptor->GetLines();
    // Without parameters the prepared lines are shown as they are, with no copy made.
    if (!_Descriptor->ParameterList) {
        Show(prepared);
        return;
    }
    TSuperXalObject* context = _ParamObject ? _ParamObject : this;
    // The formatted text goes into a new vector. The prepared lines keep their placeholders that
    // way, and the next update can fill them with newer values.
    std::vector<std::string> lines;
    for (const std::string& line : prepared)
        lines.push_back(FormatWithParameters(line, _Descriptor->ParameterList, context));
    Show(lines);
}
int32_t TOrder_NewEffet_TextBoxModificator::GetPeriodInTurns() { return 1; }
// Chooses which of the two periods counts: one turn when EveryTurn is set, otherwise the number of
// seconds given by GetPeriodInSeconds.
bool TOrder_NewEffet_TextBoxModificator::IsPeriodInSeconds() { return !(_Descriptor && _Descriptor->EveryTurn); }
float TOrder_NewEffet_TextBoxModificator::GetPeriodInSeconds() {
    // Once shown, a fixed text waits for the end of its duration.
    const float left = float(_DureeEnSecondes - (Clock() - FStart));
    // Two seconds into a duration of 5, the order sleeps for the remaining 3. The lower limit
    // avoids a zero or negative period when the end has just been passed.
    return _DureeEnSecondes > 0 ? std::max(left, 0.001f) : 3600.0f;
}

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_TextBoxModificator_WithAccesseur)
void TOrder_NewEffet_TextBoxModificator_WithAccesseur::Update() {
    TXalValueAccesseur* a = _Descriptor ? _Descriptor->GetAccesseur() : nullptr;
    if (!a) return;
    const std::string text = a->GetString(FSupport);
    // In this mode the text is sent on each update without a comparison, and the adaptive period
    // below stays untouched.
    if (_Descriptor->EveryTurn) {
        Show({text});
        return;
    }
    // Fast-changing texts are refreshed often, steady ones rarely.
    if (FShown && text == FText) {
        // An unchanged text isn't sent again, and each such check lengthens the wait by one notch,
        // up to the maximum. A change shortens it by one notch, down to the minimum, so the pace
        // adapts gradually rather than jumping.
        FPeriod = std::min(FPeriod + kPeriodChange, kMaxPeriod);
        return;
    }
    FPeriod = std::max(FPeriod - kPeriodChange, kMinPeriod);
    FText = text;
    // Without this flag, a first text equal to the starting value of FText would be taken for an
    // unchanged one and not be shown.
    FShown = true;
    Show({text});
}

// ---------------------------------------------------------------------------------------------
// The objective arrow

TFlecheObjectifPlacement ComputeFlecheObjectif(const TD3DMatrix& vp, const TD3DVector& eye, const TD3DVector& target,
                                               float scaleMin, float distanceScaleMin) {
    // Multiplies the target as a row vector, so the translation sits in the fourth row of the
    // matrix. Depth is not computed, because the arrow is placed on a flat scene and only x, y and
    // w matter.
    const auto& a = vp.m;
    const float x = target.x * a[0][0] + target.y * a[1][0] + target.z * a[2][0] + a[3][0];
    const float y = target.x * a[0][1] + target.y * a[1][1] + target.z * a[2][1] + a[3][1];
    const float w = target.x * a[0][3] + target.y * a[1][3] + target.z * a[2][3] + a[3][3];
    TFlecheObjectifPlacement r;
    if (distanceScaleMin > 0) {
        const float dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The scale falls evenly from 1 at the eye to scaleMin at distanceScaleMin and stays there
        // beyond. With 0.5 and 100, a target at 50 gives 1 + 50 * (0.5 - 1) / 100 = 0.75. A limit
        // of 0 or less skips this and leaves the default scale.
        r.Scale = d > distanceScaleMin ? scaleMin : 1 + d * (scaleMin - 1) / distanceScaleMin;
    }
    // The test of w comes first. At 0 it would divide by zero, and a negative w belongs to a point
    // behind the camera, whose mirrored image could otherwise seem to lie on the screen.
    if (w > 0 && std::fabs(x / w) <= 1 && std::fabs(y / w) <= 1) {
        r.OnScreen = true;
        r.Position = {x / w, y / w, 0};
        r.Direction = {0, 1, 0};
        return r;
    }
    // Off screen: the direction to the target pushed onto the border of the unit square.
    const float big = std::max(std::fabs(x), std::fabs(y));
    // Only a target with w at or below 0 can get here with both values 0, since in front of the
    // camera it would have counted as on screen. It has no sideways direction, so a fixed one is
    // used and the divisions below are avoided.
    if (big == 0) {
        r.Position = {0, 0, 1};
        r.Direction = {0, 0, 1};
        return r;
    }
    // Dividing by the larger side puts that coordinate exactly on the border. For x = 6 and y = 3
    // the position is (1, 0.5), while the direction is scaled by the true length 6.71 to about
    // (0.89, -0.45).
    r.Position = {x / big, y / big, 0};
    const float n = std::sqrt(x * x + y * y);
    r.Direction = {x / n, -y / n, 0};
    return r;
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffet_FlecheObjectif)
void TEffet_FlecheObjectif::BindProperties(TPropertyBinder<TEffet_FlecheObjectif>& b) {
    b.prop("Scene2D", &TEffet_FlecheObjectif::Scene2D);
    b.prop("Camera", &TEffet_FlecheObjectif::Camera);
    b.prop("ScaleMin", &TEffet_FlecheObjectif::ScaleMin);
    b.prop("DistanceScaleMin", &TEffet_FlecheObjectif::DistanceScaleMin);
    b.prop("Effet_Outside_Screen", &TEffet_FlecheObjectif::Effet_Outside_Screen);
    b.prop("Effet_Inside_Screen", &TEffet_FlecheObjectif::Effet_Inside_Screen);
}
void TEffet_FlecheObjectif::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    if (!Effet_Inside_Screen) ReportLoadError("Effet_Inside_Screen = nil");
    if (!Effet_Outside_Screen) ReportLoadError("Effet_Outside_Screen = nil");
    if (!Camera) ReportLoadError("Camera = nil");
    if (!Scene2D) ReportLoadError("Scene2D = nil");
}
void TEffet_FlecheObjectif::EnumerateRessources(TNewList* list) {
    // The load errors for missing effects don't replace these tests, as either pointer can still
    // be null when resources are listed.
    if (Effet_Inside_Screen) Effet_Inside_Screen->EnumerateRessources(list);
    if (Effet_Outside_Screen) Effet_Outside_Screen->EnumerateRessources(list);
}
void TEffet_FlecheObjectif::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                         TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    auto* o = TOrderPatternWithTimerWithNumeroCalque::CreateNumbered<TOrder_Effet_FlecheObjectif>(order, Priorite);
    o->SetNonPausable(NonPausable);
    o->_Effet_FlecheObjectif = this;
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_Effet_FlecheObjectif)
void TOrder_Effet_FlecheObjectif::BindProperties(TPropertyBinder<TOrder_Effet_FlecheObjectif>& b) {
    b.prop("_Effet_FlecheObjectif", &TOrder_Effet_FlecheObjectif::_Effet_FlecheObjectif);
}
void TOrder_Effet_FlecheObjectif::FirstStep() {
    TMobile* target = TSuperOrder_NewEffet::FindEffetSupport(this);
    auto& s = EffectsImports().Interface;
    TMobile* root = _Effet_FlecheObjectif && s.Scene2DPosition ? s.Scene2DPosition(_Effet_FlecheObjectif->Scene2D)
                                                               : nullptr;
    // With both flags false, the first placement counts as a change on whichever side the target
    // lies, so the matching effect is launched right away.
    FIn = FOut = false;
    // Without the interface's 2D scene there is nowhere to show the arrow.
    if (!root || !target) {
        StopTimer();
        Finish();
        return;
    }
    FArrow = root->CreateSon<TMobileSonGeometric2D>();
    // The arrow belongs to the scene and can be killed from elsewhere. This watcher holds its data
    // companion, and GetArrow trusts FArrow only as long as the watcher still has an object. It
    // must therefore be set up before ComputeArrow, which asks GetArrow.
    FArrowAlive = XalNew<TKillableList_OneKillableXalObject>();
    FArrowAlive->SetObject(FArrow->GetDataCompanion());
    ComputeArrow();
}
TMobileSonGeometric2D* TOrder_Effet_FlecheObjectif::GetArrow() const {
    return FArrowAlive && FArrowAlive->GetObject() ? FArrow : nullptr;
}
void TOrder_Effet_FlecheObjectif::ComputeArrow() {
    TEffet_FlecheObjectif* d = _Effet_FlecheObjectif;
    TMobileSonGeometric2D* arrow = GetArrow();
    TMobile* target = TSuperOrder_NewEffet::FindEffetSupport(this);
    // If one of these is missing, the update is skipped and the order stays alive.
    if (!d || !d->Camera || !arrow || !target) return;
    TD3DVector at;
    target->GetPosition(at);
    const TFlecheObjectifPlacement p =
        ComputeFlecheObjectif(d->Camera->GetCombinedMatrix(), d->Camera->GetPosition(), at, d->ScaleMin,
                              d->DistanceScaleMin);
    arrow->SetScale({p.Scale, p.Scale, p.Scale});
    arrow->SetDirection(p.Direction);
    arrow->SetLocalTranslation(p.Position);
    // Compares the new side with the one last recorded. A target that stays on screen finds FIn
    // already true, so its effect runs on and is not restarted at each step; only crossing the
    // screen's edge launches the other effect.
    const bool changed = p.OnScreen ? !FIn : !FOut;
    FIn = p.OnScreen;
    FOut = !p.OnScreen;
    if (!changed) return;
    TOrderCerveauSimultane* brain = arrow->GetOrderCerveau();
    TSuperLauncher_DefaultEffetLauncher* launcher = GetDefaultEffetLauncher();
    if (!brain || !launcher) return;
    // The old effect is stopped first, or it would run together with the new one. The new effect
    // is then attached under the arrow's own brain order, which is started again once it has
    // something to run.
    brain->Stop();
    launcher->LaunchUnderOrder(p.OnScreen ? d->Effet_Inside_Screen : d->Effet_Outside_Screen, arrow, nullptr, brain,
                               nullptr);
    brain->LaunchOrRelaunch();
}
// Drops the arrow and its watcher, and kills the arrow too if asked. GetArrow has to be read
// first, since it depends on the watcher. A second call finds null pointers and does nothing, so
// OnKill and ReleaseResources can both come here.
void TOrder_Effet_FlecheObjectif::ForgetArrow(bool kill) {
    if (TMobileSonGeometric2D* arrow = GetArrow(); arrow && kill) arrow->Kill();
    if (FArrowAlive) FArrowAlive->Kill();
    FArrowAlive = nullptr;
    FArrow = nullptr;
}
void TOrder_Effet_FlecheObjectif::OnKill() {
    ForgetArrow(true);
    TOrderPatternWithTimerWithNumeroCalque::OnKill();
}
void TOrder_Effet_FlecheObjectif::ReleaseResources() {
    // At release the arrow is only forgotten; killing it is the task of OnKill.
    ForgetArrow(false);
    TOrderPatternWithTimerWithNumeroCalque::ReleaseResources();
}

// ---------------------------------------------------------------------------------------------
// Selection, events, user activation, broadcast

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptor_Selection)
void TEffetDescriptor_Selection::BindProperties(TPropertyBinder<TEffetDescriptor_Selection>& b) {
    b.prop("CibleParam", &TEffetDescriptor_Selection::CibleParam);
    b.prop("JamaisDeSelectionVide", &TEffetDescriptor_Selection::JamaisDeSelectionVide);
}
void TEffetDescriptor_Selection::XalLoaded() {
    TEffetDescriptor_EffetInstantane::XalLoaded();
    // The report itself begins with "Erreur dans " and the effect's name.
    if (!CibleParam) ReportLoadError("CibleParam n'est pas defini.");
}
void TEffetDescriptor_Selection::Execute(TContainerOrder* order) {
    if (!CibleParam) return;
    // An order of another class simply gives no context, and the selector is then called with
    // null.
    auto* runOrder = dynamic_cast<TOrderForEffetInstantane*>(order);
    TEffetContextParam* context = runOrder ? runOrder->_EffetContextParam : nullptr;
    auto* mobiles = XalNew<TNewList>();
    CibleParam->SelectCibles(TSuperOrder_NewEffet::FindEffetSupport(order), order, context, mobiles, nullptr);
    auto* units = XalNew<TFormationList>();
    std::vector<TunitBalise*> seen;
    for (int i = 0; i < mobiles->GetCount(); ++i) {
        auto* m = dynamic_cast<TMobile*>(mobiles->GetItem(i));
        TunitBalise* u = m ? m->GetUnitBalise() : nullptr;
        // Several selected mobiles can lead to the same unit, so units already seen are skipped
        // and each living unit enters the list once.
        if (!u || !u->IsAlive() || std::find(seen.begin(), seen.end(), u) != seen.end()) continue;
        seen.push_back(u);
        units->AddLast(u);
    }
    XalFree(mobiles);
    auto& s = EffectsImports().Misc;
    // An empty result is passed on too, unless JamaisDeSelectionVide is set. With that flag the
    // call is left out, and the selection stays as it was.
    if (s.SelectUnits && (!seen.empty() || !JamaisDeSelectionVide)) s.SelectUnits(units);
    // The list exists only for the length of the call above, so the receiver has to take over the
    // units rather than the list itself. Freeing it leaves the units alive.
    XalFree(units);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffet_LaunchEvent)
void TEffet_LaunchEvent::BindProperties(TPropertyBinder<TEffet_LaunchEvent>& b) {
    b.prop("Sender", &TEffet_LaunchEvent::Sender);
    b.prop("Event", &TEffet_LaunchEvent::Event);
    b.prop("SenderIsOrder", &TEffet_LaunchEvent::SenderIsOrder);
}
void TEffet_LaunchEvent::XalLoaded() {
    TEffetDescriptor_EffetInstantane::XalLoaded();
    if (!Event) ReportLoadError("Event n'est pas defini ou nil");
    if (SenderIsOrder && Sender) ReportLoadError("SenderIsOrder et Sender s'exluent mutuellement");
}
void TEffet_LaunchEvent::Execute(TContainerOrder* order) {
    // SenderIsOrder takes precedence over Sender, whether or not Sender is set. Without either,
    // the event is sent with a null sender.
    if (Event) Event->Notify(SenderIsOrder ? order : Sender, 0);
}

XAL_IMPLEMENT_CLASS(TEffetDescriptorActiveUser)
XAL_IMPLEMENT_CLASS(TEffetDescriptorDesactiveUser)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_ActiveUser)
XAL_IMPLEMENT_CLASS(TOrderNewEffet_DesactiveUser)
void TEffetDescriptorActiveUser::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                              TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    TContainerOrder::CreateWithPere<TOrderNewEffet_ActiveUser>(order);
}
void TEffetDescriptorDesactiveUser::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                 TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    TContainerOrder::CreateWithPere<TOrderNewEffet_DesactiveUser>(order);
}
// Finishing straight from Start keeps the order from holding up the one above it.
void TOrderNewEffet_ActiveUser::Start() { Finish(); }
void TOrderNewEffet_DesactiveUser::Start() { Finish(); }

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetSendEffetToAll)
void TEffetSendEffetToAll::BindProperties(TPropertyBinder<TEffetSendEffetToAll>& b) {
    b.prop("Effet", &TEffetSendEffetToAll::Effet);
}
void TEffetSendEffetToAll::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                        TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    TContainerOrder::CreateWithPere<TOrder_NewEffet_SendEffetToAll>(order)->_Published_EffetDescriptor = this;
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_SendEffetToAll)
void TOrder_NewEffet_SendEffetToAll::BindProperties(TPropertyBinder<TOrder_NewEffet_SendEffetToAll>& b) {
    b.prop("_Published_EffetDescriptor", &TOrder_NewEffet_SendEffetToAll::_Published_EffetDescriptor);
}
void TOrder_NewEffet_SendEffetToAll::Start() {
    TEffetDescriptor* effet = _Published_EffetDescriptor ? _Published_EffetDescriptor->Effet : nullptr;
    const TEffectsImports& s = EffectsImports();
    if (effet && s.SendEffetToAll) s.SendEffetToAll(effet);
    // Finishes even when there is no effect or no send function, so the order can't stay open
    // waiting for something that won't happen.
    Finish();
}

// ---------------------------------------------------------------------------------------------
// Decal texture animation

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTextureAnimationModificator)
void TTextureAnimationModificator::BindProperties(TPropertyBinder<TTextureAnimationModificator>& b) {
    b.prop("Texture", &TTextureAnimationModificator::Texture);
    b.prop("TextureList", &TTextureAnimationModificator::TextureList).owned();
    b.prop("TextureNameAccesseur", &TTextureAnimationModificator::TextureNameAccesseur);
    b.prop("GraphicCaracModel", &TTextureAnimationModificator::GraphicCaracModel);
}
void TTextureAnimationModificator::ReleaseResources() {
    // The animation is reference counted, so this object gives up its reference instead of freeing
    // it. Clearing the pointer afterwards prevents a second release.
    if (FAccessorAnimation) FAccessorAnimation->ReleaseRef();
    FAccessorAnimation = nullptr;
    XalReleaseOwnedProperties(this, StaticClass());
    TEffetDescriptor_EffetInstantane::ReleaseResources();
}
// The list wins over the single texture, and the accessor is asked only when both are empty. The
// result is empty when none of the three gives a name, and the callers test for that.
std::vector<std::string> TTextureAnimationModificator::TextureNames(TSuperXalObject* param) const {
    std::vector<std::string> names;
    if (TextureList && TextureList->GetCount() > 0) {
        for (int i = 0; i < TextureList->GetCount(); ++i) names.push_back(TextureList->GetString(i));
    } else if (!Texture.empty()) {
        names.push_back(Texture);
    } else if (auto* a = dynamic_cast<TXalValueAccesseur*>(TextureNameAccesseur)) {
        names.push_back(a->GetString(param));
    }
    return names;
}
void TTextureAnimationModificator::EnumerateRessources(TNewList* list) {
    // The same condition that leads TextureNames to its accessor, so only names that come from
    // there get an animation built here.
    const bool byAccessor = (!TextureList || TextureList->GetCount() == 0) && Texture.empty();
    auto& s = EffectsImports().Interface;
    // Built at the first listing that has what it needs and kept until release; later listings use
    // the same animation again. The accessor gets no object here, whereas Execute passes it the
    // order.
    if (byAccessor && !FAccessorAnimation && GraphicCaracModel && s.BuildDecalTextureAnimation) {
        const std::vector<std::string> names = TextureNames(nullptr);
        if (!names.empty()) FAccessorAnimation = s.BuildDecalTextureAnimation(GraphicCaracModel, names);
    }
    if (FAccessorAnimation) EnumRessourcesIfAny(FAccessorAnimation, list);
}
void TTextureAnimationModificator::Execute(TContainerOrder* order) {
    TMobile* decal = TSuperOrder_NewEffet::FindEffetSupport(order);
    // The names are worked out at each run, so an accessor can give a different texture each time
    // the effect is played.
    const std::vector<std::string> names = TextureNames(order);
    auto& s = EffectsImports().Interface;
    if (decal && GraphicCaracModel && !names.empty() && s.SetDecalTextureAnimation)
        s.SetDecalTextureAnimation(decal, GraphicCaracModel, names);
}

// ---------------------------------------------------------------------------------------------
// Camera animation

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorAnimCamera)
void TEffetDescriptorAnimCamera::BindProperties(TPropertyBinder<TEffetDescriptorAnimCamera>& b) {
    b.prop("AnimCameraPlayer", &TEffetDescriptorAnimCamera::AnimCameraPlayer);
    b.prop("AnimCameraRecord", &TEffetDescriptorAnimCamera::AnimCameraRecord);
}
void TEffetDescriptorAnimCamera::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                              TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    auto* o = TContainerOrder::CreateWithPere<TNewOrderEffet_AnimCamera>(order);
    o->_Published_AnimCameraPlayer = AnimCameraPlayer;
    o->_Published_AnimCameraRecord = AnimCameraRecord;
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNewOrderEffet_AnimCamera)
void TNewOrderEffet_AnimCamera::BindProperties(TPropertyBinder<TNewOrderEffet_AnimCamera>& b) {
    b.prop("_Published_AnimCameraPlayer", &TNewOrderEffet_AnimCamera::_Published_AnimCameraPlayer);
    b.prop("_Published_AnimCameraRecord", &TNewOrderEffet_AnimCamera::_Published_AnimCameraRecord);
}
TCalqueTask* TNewOrderEffet_AnimCamera::GetCalque() {
    // The camera plays on while the game is paused.
    if (TCalqueTask* l = CalqueNonPausable()) return l;
    // Used when there is no separate layer for time outside pauses.
    return EffetTimerLayer(0, true);
}
void TNewOrderEffet_AnimCamera::FirstStep() {
    TAnimCameraPlayer* player = _Published_AnimCameraPlayer;
    // Without a player or a record there is nothing to wait for, so the order ends before touching
    // the camera.
    if (!player || !_Published_AnimCameraRecord) {
        StopTimer();
        Finish();
        return;
    }
    // A playback still under way is stopped before the record is exchanged, and the player is
    // activated before it starts to play.
    player->Stop();
    player->SetRecord(_Published_AnimCameraRecord);
    player->Activate();
    player->Play();
}
void TNewOrderEffet_AnimCamera::Step() {
    // The order lasts as long as the playback: each step asks the player again, and the order ends
    // once it has stopped or there is no player.
    if (_Published_AnimCameraPlayer && _Published_AnimCameraPlayer->IsPlaying()) return;
    StopTimer();
    Finish();
}
void TNewOrderEffet_AnimCamera::OnKill() {
    // An order killed halfway also stops the camera, which would otherwise play on with no order
    // watching over it.
    if (_Published_AnimCameraPlayer) _Published_AnimCameraPlayer->Stop();
    TOrderPatternWithTimer::OnKill();
}

// Adds to the end of the list and leaves its earlier entries in place, so several such functions
// can fill the same list one after another.
void AppendInterfaceEffectClasses(std::vector<TXalClassRef>& list) {
    for (TXalClassRef c :
         {TClefModificatorWithStateControl::StaticClass(), TOrder_NewEffet_CursorWithStateControl::StaticClass(),
          TClefModificatorForMouvementWithStateControl::StaticClass(),
          TOrder_NewEffet_CursorForMouvementWithStateControl::StaticClass(),
          TClefModificatorFromAdditionalProperty::StaticClass(),
          TClefModificatorFromAdditionalPropertyWithStateControl::StaticClass(),
          TOrder_NewEffet_CursorFromAdditionalProperty::StaticClass(),
          TOrder_NewEffet_CursorFromAdditionalPropertyWithStateControl::StaticClass(),
          TTextBoxModificator::StaticClass(), TOrder_NewEffet_TextBoxBase::StaticClass(),
          TOrder_NewEffet_TextBoxModificator::StaticClass(),
          TOrder_NewEffet_TextBoxModificator_WithAccesseur::StaticClass(), TEffet_FlecheObjectif::StaticClass(),
          TOrder_Effet_FlecheObjectif::StaticClass(), TEffetDescriptor_Selection::StaticClass(),
          TEffet_LaunchEvent::StaticClass(), TEffetDescriptorActiveUser::StaticClass(),
          TEffetDescriptorDesactiveUser::StaticClass(), TOrderNewEffet_ActiveUser::StaticClass(),
          TOrderNewEffet_DesactiveUser::StaticClass(), TEffetSendEffetToAll::StaticClass(),
          TOrder_NewEffet_SendEffetToAll::StaticClass(), TTextureAnimationModificator::StaticClass(),
          TEffetDescriptorAnimCamera::StaticClass(), TNewOrderEffet_AnimCamera::StaticClass()})
        list.push_back(c);
}
