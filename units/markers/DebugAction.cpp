#include "units/markers/DebugAction.h"

#include "foundation/services/CFFlags.h"
#include "qdl/db/QDLDatabase.h"
#include "units/UnitsContext.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDebugAction)

void TDebugAction::BindProperties(TPropertyBinder<TDebugAction>& b) {
    b.prop("DebugScanner", &TDebugAction::GetDebugScanner, &TDebugAction::SetDebugScanner);
    b.prop("DebugSelectedUnit", &TDebugAction::GetDebugSelectedUnit, &TDebugAction::SetDebugSelectedUnit);
    b.readonly("CurrentDecision", &TDebugAction::GetCurrentDecision);
    b.readonly("CurrentChemin", &TDebugAction::GetCurrentChemin);
    b.readonly("CurrentOrderInterfaceParam", &TDebugAction::GetCurrentOrderInterfaceParam);
}

bool TDebugAction::GetDebugScanner() const { return CFFlags() && CFFlags()->FDebugScanner; }

void TDebugAction::SetDebugScanner(bool on) {
    if (CFFlags()) CFFlags()->FDebugScanner = on;
}

bool TDebugAction::GetDebugSelectedUnit() const { return CFFlags() && CFFlags()->FDebugSelectedUnit; }

void TDebugAction::SetDebugSelectedUnit(bool on) {
    if (CFFlags()) CFFlags()->FDebugSelectedUnit = on;
    if (!on) ClearTexts();
}

void TDebugAction::ClearTexts() {
    FCurrentDecision.clear();
    FCurrentChemin.clear();
    FCurrentOrderInterfaceParam.clear();
}

void CreateDebugAction() {
    TSuperXalObject*& action = UnitsContext().DebugAction;
    if (!action) action = XalNew<TDebugAction>();
    TQDLDatabase* db = TQDLDatabase::Global();
    if (db && db->FindObject("DebugAction") != action) db->AddObject("DebugAction", action);
}
