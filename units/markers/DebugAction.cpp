/*
 * Turns what the one selected warrior is doing into three texts, its decision, its path and its
 * order, for the screen, the log and the object's read-only properties. The selected-unit flag
 * starts and stops a timer; each tick fills or clears the texts, shows them if they changed and
 * logs them at most once a period. An empty decision text is the sign that nothing is described,
 * and both the display and the log test it.
 */
#include "units/markers/DebugAction.h"

#include "foundation/services/CFFlags.h"
#include "foundation/services/TaskLayer.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "units/UnitsContext.h"
#include "units/ai/Decideur.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/movement/WayPathHandler.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/units/SelectionForUnit.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDebugAction)

void TDebugAction::BindProperties(TPropertyBinder<TDebugAction>& b) {
    b.prop("DebugScanner", &TDebugAction::GetDebugScanner, &TDebugAction::SetDebugScanner);
    b.prop("DebugIA", &TDebugAction::GetDebugIA, &TDebugAction::SetDebugIA);
    b.prop("DebugSelectedUnit", &TDebugAction::GetDebugSelectedUnit, &TDebugAction::SetDebugSelectedUnit);
    b.readonly("CurrentDecision", &TDebugAction::GetCurrentDecision);
    b.readonly("CurrentChemin", &TDebugAction::GetCurrentChemin);
    b.readonly("CurrentOrderInterfaceParam", &TDebugAction::GetCurrentOrderInterfaceParam);
}

void TDebugAction::ReleaseResources() {
    // The timer was created with this object as its listener, so it has to stop before the object
    // goes.
    KillTimer();
    inherited::ReleaseResources();
}

bool TDebugAction::GetDebugScanner() const { return CFFlags() && CFFlags()->FDebugScanner; }

void TDebugAction::SetDebugScanner(bool on) {
    if (CFFlags()) CFFlags()->FDebugScanner = on;
}

bool TDebugAction::GetDebugIA() const { return CFFlags() && CFFlags()->FModeDebugForIA; }

void TDebugAction::SetDebugIA(bool on) {
    if (CFFlags()) CFFlags()->FModeDebugForIA = on;
}

bool TDebugAction::GetDebugSelectedUnit() const { return CFFlags() && CFFlags()->FDebugSelectedUnit; }

void TDebugAction::SetDebugSelectedUnit(bool on) {
    if (CFFlags()) CFFlags()->FDebugSelectedUnit = on;
    if (!on) {
        // No tick will follow to empty the screen, so the cleared texts are shown from here.
        KillTimer();
        ClearTexts();
        ShowTexts();
        return;
    }
    // A negative time means nothing logged yet: the first described tick writes at once.
    FLastLog = -1;
    // Switching on twice keeps the running timer; a dead one is replaced.
    if (FTimer && !FTimer->IsTaskDead()) return;
    FTimer = nullptr;
    if (IITaskLayer* layer = NonPausableTaskLayer()) FTimer = TMicroTimer_IIOnTimer::Create(this, layer);
}

void TDebugAction::KillTimer() {
    if (!FTimer) return;
    if (!FTimer->IsTaskDead()) FTimer->Kill();
    FTimer = nullptr;
}

void TDebugAction::ClearTexts() {
    FCurrentDecision.clear();
    FCurrentChemin.clear();
    FCurrentOrderInterfaceParam.clear();
}

void TDebugAction::OnTimer() {
    TSelectionForUnitHandler* selection = TSelectionForUnitHandler::Global();
    const std::vector<TunitBalise*> units =
        selection ? FormationUnits(selection->GetSelectedUnits()) : std::vector<TunitBalise*>();
    // With no unit or several selected there is no single state to tell.
    if (units.size() != 1) ClearTexts();
    else Describe(units.front());
    ShowTexts();
    if (!FCurrentDecision.empty()) LogTexts();
}

void TDebugAction::ShowTexts() {
    std::vector<std::string> lines;
    if (!FCurrentDecision.empty())
        lines = {"Decision : " + FCurrentDecision, "Chemin : " + FCurrentChemin,
                 "Ordre : " + FCurrentOrderInterfaceParam};
    // Ticks come far more often than changes, so the display is called only when the lines differ
    // from the last ones shown. An empty list is passed on too, and takes the old lines away.
    if (lines == FShown) return;
    FShown = lines;
    if (UnitsImports().ShowDebugUnitTexts) UnitsImports().ShowDebugUnitTexts(FShown);
}

void TDebugAction::Describe(TunitBalise* unit) {
    auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(unit);
    if (!warrior) {
        ClearTexts();
        return;
    }
    TSuperXalObject* deciderObject = warrior->GetDecider();
    auto* decider = dynamic_cast<IIUnitDecider*>(deciderObject);
    // No decider, a decider switched off (by DisableBrain, say) and an active one without a
    // decision each get their own text. An active decider that is not a
    // TUnitBaliseIntelligenceDecideur also reads as having no decision.
    if (!decider) FCurrentDecision = kNoDecider;
    else if (!decider->IsBehaviourActive()) FCurrentDecision = kDeciderOff;
    else {
        auto* brain = dynamic_cast<TUnitBaliseIntelligenceDecideur*>(deciderObject);
        TDecision* decision = brain ? brain->GetLastDecision() : nullptr;
        FCurrentDecision = decision ? decision->GetDebugName() : kNoDecision;
    }
    TWayPathHandler* handler = warrior->GetWayPathHandlerObject();
    FCurrentChemin = handler ? handler->GetDebugText() : kStatic;
    TOrderInterfaceParam* block = warrior->GetOrderInterfaceParam();
    FCurrentOrderInterfaceParam = block ? block->GetDebugText() : kNoOrder;
}

void TDebugAction::LogTexts() {
    const TCFFlags* flags = CFFlags();
    const double now = flags ? flags->FNonPausableTime : 0;
    // With the last log at 12.0 and a period of 1.0, a tick at 12.6 returns here and one at 13.0
    // writes.
    if (FLastLog >= 0 && now - FLastLog < kLogPeriod) return;
    FLastLog = now;
    SendDebugMessage("Debug unit : decision " + FCurrentDecision);
    SendDebugMessage("Debug unit : chemin " + FCurrentChemin);
    SendDebugMessage("Debug unit : ordre " + FCurrentOrderInterfaceParam);
}

void CreateDebugAction() {
    TSuperXalObject*& action = UnitsContext().DebugAction;
    if (!action) action = XalNew<TDebugAction>();
    TQDLDatabase* db = TQDLDatabase::Global();
    // Filing is tested apart from making: an action made while there was no database is filed by a
    // later call, and one already filed is not added twice.
    if (db && db->FindObject("DebugAction") != action) db->AddObject("DebugAction", action);
}
