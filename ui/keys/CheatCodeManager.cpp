/*
 * Matches the keys a player presses against cheat codes and launches the effect stored for a
 * completed one. Load reads the data file and publishes its manager as the global one; XalLoaded
 * then derives the sorted, upper-cased FCodes from the dictionary the manager owns. From there
 * OnKey grows FTyped one character at a time, asks Match whether the text is dead, alive or
 * complete, and hands a complete code to FireCode. The matching reads FCodes, while the effect
 * itself is looked up in the dictionary.
 */
#include "ui/keys/CheatCodeManager.h"

#include <algorithm>
#include <cctype>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "foundation/containers/XalDico.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "ui/UiContext.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCheatCodeManager)

void TCheatCodeManager::BindProperties(TPropertyBinder<TCheatCodeManager>& b) {
    b.prop("CheatCodeDico", &TCheatCodeManager::GetCheatCodeDico, &TCheatCodeManager::SetCheatCodeDico)
        .owned(TXalOwnership::OwnsBySetter)
        .items(TXalItemOwnership::Owns);
}

TCheatCodeManager* TCheatCodeManager::Load(const std::string& file) {
    TQDLDatabase_Load::Global()->LoadFileInNamespace(kNamespace, file);
    TQDLDatabase* db = TQDLDatabase::Global();
    auto* manager = db ? dynamic_cast<TCheatCodeManager*>(db->FindObject(kObjectName)) : nullptr;
    // Runs for a null result too, so a file without a manager clears the global one set earlier.
    SetGlobal(manager);
    return manager;
}

TCheatCodeManager* TCheatCodeManager::Global() { return UiContext().CheatCodeManager; }
void TCheatCodeManager::SetGlobal(TCheatCodeManager* manager) { UiContext().CheatCodeManager = manager; }

void TCheatCodeManager::SetCheatCodeDico(TXalDico* dico) {
    // Setting the same dictionary again must stop here: the next line would free it and the field
    // would keep a dangling pointer.
    if (dico == FCheatCodeDico) return;
    XalFreeAndNil(FCheatCodeDico);
    // FCodes is not refreshed here; a swap made after XalLoaded needs its own RebuildCodeList
    // call.
    FCheatCodeDico = dico;
}

void TCheatCodeManager::XalLoaded() {
    inherited::XalLoaded();
    RebuildCodeList();
}

void TCheatCodeManager::ReleaseResources() {
    SetCheatCodeDico(nullptr);
    if (Global() == this) SetGlobal(nullptr);
    inherited::ReleaseResources();
}

namespace {
bool CollectCheatCode(TStDictionary*, TStDictNode* node, void* extra) {
    std::string code(node->Key());
    for (char& c : code) c = char(std::toupper(static_cast<unsigned char>(c)));
    // An empty code would complete on any key.
    if (!code.empty()) static_cast<std::vector<std::string>*>(extra)->push_back(code);
    return true;
}
}  // namespace

void TCheatCodeManager::RebuildCodeList() {
    FCodes.clear();
    if (FCheatCodeDico) FCheatCodeDico->Iterate(&CollectCheatCode, &FCodes);
    // Sorting puts equal codes side by side, which std::unique needs. Keys "abc" and "ABC" both
    // become "ABC" and leave one entry.
    std::sort(FCodes.begin(), FCodes.end());
    FCodes.erase(std::unique(FCodes.begin(), FCodes.end()), FCodes.end());
}

TCheatCodeManager::TMatch TCheatCodeManager::Match() const {
    for (const std::string& code : FCodes) {
        if (FTyped.size() >= code.size()) {
            if (FTyped == code) return TMatch::Complete;
        } else if (code.compare(0, FTyped.size(), FTyped) == 0) {
            return TMatch::Alive;
        }
    }
    return TMatch::Dead;
}

void TCheatCodeManager::OnKey(int32_t virtualKey) {
    // Any key the player presses comes here: codes are letters and digits, and a key that is no
    // character code is a character no code holds, which restarts the matching.
    const char c = char(std::toupper(static_cast<unsigned char>(virtualKey & 0xFF)));
    FTyped += c;
    // With the codes "ABC" and "X", typing A is Alive, then X gives "AX", which is Dead; the text
    // restarts as "X" and fires at once.
    switch (Match()) {
        case TMatch::Dead:
            FTyped.assign(1, c);
            // The new attempt may itself already be a one-character code.
            if (Match() == TMatch::Complete) {
                const std::string code = FTyped;
                FTyped.clear();
                FireCode(code);
            }
            break;
        case TMatch::Complete: {
            // Copied before the clear because FireCode takes a reference, and FTyped is already
            // empty while the effect launches.
            const std::string code = FTyped;
            FTyped.clear();
            FireCode(code);
            break;
        }
        case TMatch::Alive: break;
    }
}

void TCheatCodeManager::FireCode(const std::string& code) {
    // Counted before the lookup, so a completed code is recorded even when no effect or launcher
    // is found.
    ++FFired;
    FLastFired = code;
    auto* effect = FCheatCodeDico ? dynamic_cast<TEffetDescriptor*>(FCheatCodeDico->Find(code)) : nullptr;
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = GetLauncherToutEnUn();
    if (!effect || !launcher) return;
    TPlancher* floor = WorldContext().WorldFloor;
    launcher->LaunchAtPosition(effect, TD3DVector{1, 1, 0}, TD3DVector{1, 0, 0}, nullptr, floor, nullptr, false);
}
