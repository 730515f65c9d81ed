#pragma once
// The developer tools' switch for unit debugging, filed in the QDL database as "DebugAction":
// the scanner and selected-unit debug flags, and what the selected unit is doing as texts.
#include <string>

#include "foundation/object/SuperXalObject.h"

class TDebugAction : public TSuperXalObject {
    XAL_CLASS(TDebugAction, TSuperXalObject)
public:
    bool GetDebugScanner() const;
    void SetDebugScanner(bool on);
    bool GetDebugSelectedUnit() const;
    // Off clears the texts.
    void SetDebugSelectedUnit(bool on);
    std::string GetCurrentDecision() const { return FCurrentDecision; }
    std::string GetCurrentChemin() const { return FCurrentChemin; }
    std::string GetCurrentOrderInterfaceParam() const { return FCurrentOrderInterfaceParam; }

private:
    void ClearTexts();

    std::string FCurrentDecision;
    std::string FCurrentChemin;
    std::string FCurrentOrderInterfaceParam;
};

// Makes the debug action and files it under "DebugAction" (one for the program's run).
void CreateDebugAction();
