/*
 * Gathers reported texts that have no translation and keeps a QDL file in step with the list.
 * Report drops a text when the detection flag is off, when the dictionary can translate it or when
 * it is already listed; a new one is added and Save rewrites the whole file. RegisterVarGlobal
 * makes the latest registered instance the one Global returns.
 */
#include "app/settings/NotTexteTraduitAnalysor.h"

#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/services/CFFlags.h"
#include "foundation/text/NewStringList.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/UserStore.h"
#include "qdl/save/QDLDatabase_Save.h"

XAL_IMPLEMENT_CLASS(TNotTexteTraduitAnalysor)

namespace {
TNotTexteTraduitAnalysor* gAnalysor = nullptr;
}  // namespace

void TNotTexteTraduitAnalysor::RegisterVarGlobal() { gAnalysor = this; }

void TNotTexteTraduitAnalysor::ReleaseResources() {
    // An instance that a later one has replaced leaves the later one's registration alone.
    if (gAnalysor == this) gAnalysor = nullptr;
    XalFreeAndNil(FList);
    inherited::ReleaseResources();
}

TNotTexteTraduitAnalysor* TNotTexteTraduitAnalysor::Global() { return gAnalysor; }

std::string TNotTexteTraduitAnalysor::OutputFile() {
    return platform::UserDataFolder() + "Mode Generation/TexteNonTraduit.qdl";
}

void TNotTexteTraduitAnalysor::Report(const std::string& text) {
    const TCFFlags* flags = CFFlags();
    if (!flags || !flags->FDetectNotTexteTraduit) return;
    if (FDico && FDico->HasTranslation(text)) return;
    if (!FList) {
        FList = XalNew<TNewStringList>();
        FList->SetSorted(true);
    }
    int at;
    // A text already listed ends here, so repeats cost no file write.
    if (FList->Find(text, at)) return;
    FList->Add(text);
    Save();
}

void TNotTexteTraduitAnalysor::Save() {
    // The list publishes its strings as ContentList: the file loads back as written.
    std::string qdl = "object TexteNonTraduit : TNewStringList\n  ContentList = STRINGLIST[";
    // The comma goes before each item but the first, so two items give one comma and none trails.
    for (int i = 0; i < FList->GetCount(); ++i)
        qdl += (i ? ",\n    " : "\n    ") + StringListItemToQDLText(FList->GetString(i));
    qdl += "]\nend\n";
    const std::string path = OutputFile();
    platform::CreateFolders(path.substr(0, path.find_last_of('/')));
    if (platform::WriteWholeFile(path, qdl)) return;
    const std::string message = "Erreur d\"ecriture du fichier : " + path;
    if (FToldWriteFailure) {
        SendDebugMessage(message);
        return;
    }
    FToldWriteFailure = true;
    platform::ShowMessage(message);
}
