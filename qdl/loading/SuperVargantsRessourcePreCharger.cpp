/*
 * Notes the files opened through TNewMultiDat and writes them out as a sorted string list. The
 * registered instance receives each open through a free function set as the observer. NoteFile
 * keeps a vector in opening order and a set of keys that holds duplicates off; SaveList sorts a
 * copy and then empties both together, so a name can be noted again for the next list.
 */
#include "qdl/loading/SuperVargantsRessourcePreCharger.h"

#include <algorithm>

#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
#include "platform/FileSystem.h"
#include "platform/UserStore.h"
#include "qdl/files/DataFatComponent_RealDisk.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/save/QDLDatabase_Save.h"

XAL_IMPLEMENT_CLASS(TSuperVargantsRessourcePreCharger)

namespace {
TSuperVargantsRessourcePreCharger* gPreCharger = nullptr;

void Observe(std::string_view name, int64_t size, TSuperDataFatComponent* source) {
    if (gPreCharger) gPreCharger->NoteFile(name, size, source);
}
}  // namespace

void TSuperVargantsRessourcePreCharger::AfterConstruction() {
    TSuperXalObjectSingleton::AfterConstruction();
    if (TXalLigneCommande* cl = XalLigneCommande(); cl && cl->IsDeclared(kRecordOption)) FRecording = cl->GetBool(kRecordOption);
}

void TSuperVargantsRessourcePreCharger::RegisterVarGlobal() {
    gPreCharger = this;
    TNewMultiDat::SetOpenObserver(&Observe);
}

void TSuperVargantsRessourcePreCharger::ReleaseResources() {
    // Only the registered instance takes the observer out, so releasing another one does not stop
    // the recording.
    if (gPreCharger == this) {
        gPreCharger = nullptr;
        TNewMultiDat::SetOpenObserver(nullptr);
    }
    TSuperXalObjectSingleton::ReleaseResources();
}

TSuperVargantsRessourcePreCharger* TSuperVargantsRessourcePreCharger::Global() { return gPreCharger; }

void TSuperVargantsRessourcePreCharger::NoteFile(std::string_view name, int64_t size, TSuperDataFatComponent* source) {
    // With recording off, files from the real disk are still noted, which RecordedCount shows
    // though SaveList writes nothing.
    if (!FRecording && !dynamic_cast<TDataFatComponent_RealDisk*>(source)) return;
    const std::string key = XalUpperAZ(name);
    if (key.find(".DEPENDENCY.") != std::string::npos) return;
    if (!FKeys.insert(key).second) return;
    FFiles.emplace_back(std::string(name), size);
}

std::string TSuperVargantsRessourcePreCharger::SaveList(const std::string& modeName) {
    FModeName = modeName;
    if (!FRecording) return {};
    // The mode name becomes a file name below, so one that is not a plain name is turned away,
    // though ModeName already answers it.
    if (!platform::IsPlainComponent(modeName)) {
        SendDebugMessage("Nom de mode refuse pour la liste du precharger : " + modeName);
        return {};
    }
    std::vector<std::pair<std::string, int64_t>> files = FFiles;
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return XalUpperAZ(a.first) < XalUpperAZ(b.first); });
    auto* list = XalNew<TNewStringList>();
    for (const auto& [name, size] : files) list->Add(name + " @ " + std::to_string(size));
    const std::string path = platform::UserDataFolder() + "Mode Generation PreCharger/" + modeName + ".qdl";
    bool saved = false;
    try {
        saved = TQDLDatabase_Save::SaveObjectWithAnySaver(path, list);
    } catch (...) {
        XalFree(list);
        throw;
    }
    XalFree(list);
    // Also reached when the save answers false; a throw skips it and leaves the record whole.
    FFiles.clear();
    FKeys.clear();
    return saved ? path : std::string();
}
