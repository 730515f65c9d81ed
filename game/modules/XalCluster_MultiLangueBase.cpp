/*
 * Chooses the language of a run and puts its dictionary in place. Initialise first drops what an
 * earlier run left, then reads the version information, preloads the "Demo" resource list and
 * looks for a dictionary from the version's mother language to the chosen one. It stops early,
 * without an error to its caller, when there is no directory manager, no version information or no
 * dictionary. AfterShutdown and ReleaseResources both give the data back through ReleaseLoaded.
 */
#include "game/modules/XalCluster_MultiLangueBase.h"

#include <cstdio>

#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/containers/XalDico.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/DicoEtrangerLoader.h"
#include "qdl/loading/RessourceListFile.h"
#include "qdl/loading/XalFileLoaderQDL.h"

XAL_IMPLEMENT_CLASS(TXalCluster_MultiLangueBase)

namespace {
std::string Narrow(const std::u16string& w) {
    std::string r;
    for (char16_t c : w) r += c < 0x80 ? char(c) : '?';
    return r;
}
}  // namespace

void TXalCluster_MultiLangueBase::Initialise() {
    inherited::Initialise();
    // A dictionary of an earlier run never outlives the choice made now.
    SetDicoEtranger(nullptr);
    // Comes before the early returns, so a run that stops there holds no preload of the run
    // before.
    ReleasePreloaded();
    if (!DirectoryManager()) return;
    SendDebugMessage("data root: " + DirectoryManager()->GetRoot());
    TVersionInfo* version = LoadVersionInfo(FVersionFile);
    if (!version) {
        SendDebugMessage("no VersionInfo in " + FVersionFile);
        return;
    }
    SendDebugMessage("loaded " + FVersionFile + ": VersionInfo \"" + version->VersionString + "\", languages " +
                     version->LangueMere + " -> " + version->LangueLocale);
    FLanguage = version->LangueLocale;
    SendDebugMessage("resource list Demo: " + std::to_string(PreloadResourceList("Demo", &FPreloaded)) + " resources preloaded");
    std::string option;
    if (TXalLigneCommande* cl = XalLigneCommande()) cl->GetValue("-langue", option);
    if (!option.empty()) FLanguage = option;
    // Set before the search, so the flags carry the chosen language even when no dictionary is
    // found for it.
    if (TCFFlags* flags = CFFlags()) flags->FLanguage = FLanguage;
    TNewDicoEtranger* dico = LoadForeignLanguage(FDicoIndexFile, version->LangueMere, FLanguage);
    if (!dico) {
        SendDebugMessage("no dictionary for " + version->LangueMere + " -> " + FLanguage + " in " + FDicoIndexFile +
                         ": texts stay untranslated");
        // A language the user asked for is never dropped in silence.
        if (!option.empty())
            std::fprintf(stderr, "vargants: -langue=%s: no dictionary from %s to %s in %s; texts stay untranslated\n",
                         option.c_str(), version->LangueMere.c_str(), option.c_str(), FDicoIndexFile.c_str());
        return;
    }
    SendDebugMessage("data files: " + std::to_string(TXalFileLoaderQDL::BinaryLoadCount()) +
                     " from their zzGen binary, " + std::to_string(TXalFileLoaderQDL::SourceLoadCount()) +
                     " parsed from their text");
    // A dictionary without a translation table counts as 0.
    const int count = dico->GetDicoTraduction() ? dico->GetDicoTraduction()->GetCount() : 0;
    SendDebugMessage("loaded " + FDicoIndexFile + " and I18N/DicoEtranger: " + std::to_string(count) +
                     " translations, \"Jouer\" reads \"" + Narrow(dico->Translate("Jouer")) + "\"");
}

// What the module loaded goes before the database does.
void TXalCluster_MultiLangueBase::AfterShutdown() {
    ReleaseLoaded();
    ReleaseVersionInfo();
    inherited::AfterShutdown();
}

void TXalCluster_MultiLangueBase::ReleaseResources() {
    ReleaseLoaded();
    inherited::ReleaseResources();
}

// The global dictionary pointer is cleared before the I18N namespace is killed, so it never points
// at a dictionary that went with it. Without a database only the preload is freed.
void TXalCluster_MultiLangueBase::ReleaseLoaded() {
    if (TQDLDatabase* db = TQDLDatabase::Global()) {
        SetDicoEtranger(nullptr);
        db->KillNamespace("I18N");
    }
    ReleasePreloaded();
}

void TXalCluster_MultiLangueBase::ReleasePreloaded() { FreeLoadedResources(FPreloaded); }
