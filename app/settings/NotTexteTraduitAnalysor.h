#pragma once
// Collects the interface texts that the foreign-language dictionary cannot translate, and
// rewrites the list as a QDL file after each new one, while "-DetectNotTexteTraduit" is on.

#include <string>

#include "foundation/object/SuperXalObject.h"

class TNewDicoEtranger;
class TNewStringList;

class TNotTexteTraduitAnalysor : public TSuperXalObjectSingleton {
    XAL_CLASS(TNotTexteTraduitAnalysor, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TNotTexteTraduitAnalysor* Global();

    // The dictionary asked (not owned); none: no text counts as translated.
    void SetDictionary(TNewDicoEtranger* dico) { FDico = dico; }
    void Report(const std::string& text);
    // The sorted list (case-insensitive), nil before the first text.
    TNewStringList* List() const { return FList; }
    // The per-user data folder + "Mode Generation/TexteNonTraduit.qdl".
    static std::string OutputFile();

private:
    // A failed write is told once with a message box, as the debug files' own save does; the
    // texts stay listed, so a later write that succeeds carries them all.
    void Save();
    TNewStringList* FList = nullptr;
    bool FToldWriteFailure = false;
    TNewDicoEtranger* FDico = nullptr;
};
