#pragma once
// The developer tools' switch for unit debugging, filed in the QDL database as "DebugAction":
// the scanner, AI and selected-unit debug flags, and what the single selected unit is doing as
// texts, refreshed every turn (paused or not) while the selected-unit flag is on.
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "foundation/services/MicroTimer.h"

class TunitBalise;

class TDebugAction : public TSuperXalObject, public IIOnTimer {
    XAL_CLASS(TDebugAction, TSuperXalObject)
public:
    static constexpr const char* kNoDecider = "Pas de Decideur";
    static constexpr const char* kDeciderOff = "Decideur Inactif";
    static constexpr const char* kNoDecision = "Decideur Actif, mais pas de Decision";
    static constexpr const char* kStatic = "Unite statique";
    static constexpr const char* kNoOrder = "Pas d'OrderInterfaceParam";
    // How often, in seconds of the non-pausable clock, the texts go to the log.
    static constexpr double kLogPeriod = 1.0;

    void ReleaseResources() override;

    bool GetDebugScanner() const;
    void SetDebugScanner(bool on);
    bool GetDebugIA() const;
    void SetDebugIA(bool on);
    bool GetDebugSelectedUnit() const;
    // On starts the timer on the non-pausable layer; off kills it and clears the texts.
    void SetDebugSelectedUnit(bool on);
    std::string GetCurrentDecision() const { return FCurrentDecision; }
    std::string GetCurrentChemin() const { return FCurrentChemin; }
    std::string GetCurrentOrderInterfaceParam() const { return FCurrentOrderInterfaceParam; }

    // One refresh: the single selected unit described, else the texts cleared; once a period
    // a described unit's texts are written to the log as "Debug unit : " lines.
    void OnTimer() override;
    // The unit's three texts (cleared for nil or a unit that is not a warrior).
    void Describe(TunitBalise* unit);
    TMicroTimer* GetTimer() const { return FTimer; }

private:
    void ClearTexts();
    void KillTimer();
    void LogTexts();
    // The texts to the screen when they changed (none while nothing is described).
    void ShowTexts();

    TMicroTimer* FTimer = nullptr;
    double FLastLog = -1;
    std::vector<std::string> FShown;
    std::string FCurrentDecision;
    std::string FCurrentChemin;
    std::string FCurrentOrderInterfaceParam;
};

// Makes the debug action and files it under "DebugAction" (one for the program's run).
void CreateDebugAction();
