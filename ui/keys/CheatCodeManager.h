#pragma once
// Codes the player types during a match: the released keys are matched against the codes of a
// data file, and a completed code launches the effect stored for it.

#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TXalDico;

class TCheatCodeManager : public TSuperXalObject {
    XAL_CLASS(TCheatCodeManager, TSuperXalObject)
public:
    static constexpr const char* kFile = "DataLight\\GlobalParam\\CheatCode.qdl";
    static constexpr const char* kNamespace = "System";
    static constexpr const char* kObjectName = "System/CheatCodeManager";

    // Loads the file into its namespace and makes its manager the global one (nil when the file
    // holds none).
    static TCheatCodeManager* Load(const std::string& file = kFile);
    static TCheatCodeManager* Global();
    static void SetGlobal(TCheatCodeManager* manager);

    void XalLoaded() override;
    void ReleaseResources() override;

    // Appends the key's character, upper-cased, and matches: a complete code fires and empties
    // the text; a text that no code begins with starts again from this key alone.
    void OnKey(int32_t virtualKey);
    enum class TMatch { Dead, Alive, Complete };
    TMatch Match() const;
    // Launches the code's effect on the world's main floor; nothing when none is stored.
    void FireCode(const std::string& code);
    // The codes in match order (upper-cased, sorted), rebuilt from the dictionary.
    void RebuildCodeList();

    const std::vector<std::string>& Codes() const { return FCodes; }
    const std::string& Typed() const { return FTyped; }
    TXalDico* GetCheatCodeDico() const { return FCheatCodeDico; }
    void SetCheatCodeDico(TXalDico* dico);
    // Codes fired so far (developer log and tests).
    int32_t FiredCount() const { return FFired; }
    const std::string& LastFired() const { return FLastFired; }

private:
    std::vector<std::string> FCodes;
    std::string FTyped;
    TXalDico* FCheatCodeDico = nullptr;
    int32_t FFired = 0;
    std::string FLastFired;
};
