/*
 * Sets up the game's languages at start-up. Initialise loads the version record, takes the mother
 * and local languages from it, lets the command line replace the local one, and loads the
 * dictionary between the two. Each stage needs the one before it, so a missing record or
 * dictionary is logged and ends the set-up early. AfterShutdown detaches the dictionary, kills its
 * namespace and frees the record.
 */
#include "game/XalCluster_MultiLangueBase.h"

#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/containers/XalDico.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLTransactionManager.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/DicoEtrangerLoader.h"
#include "qdl/loading/RessourceListFile.h"
#include "qdl/loading/XalFileLoaderQDL.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TVersionInfo)
void TVersionInfo::BindProperties(TPropertyBinder<TVersionInfo>& b) {
    b.prop("LangueMere", &TVersionInfo::LangueMere);
    b.prop("LangueLocale", &TVersionInfo::LangueLocale);
    b.prop("VersionString", &TVersionInfo::VersionString);
    b.prop("VersionNumeroMajeur", &TVersionInfo::VersionNumeroMajeur);
    b.prop("VersionNumeroMineur", &TVersionInfo::VersionNumeroMineur);
    b.prop("PatchNumero", &TVersionInfo::PatchNumero);
    b.prop("UTF7Encoding", &TVersionInfo::UTF7Encoding);
}

XAL_IMPLEMENT_CLASS(TXalCluster_MultiLangueBase)

namespace {
TVersionInfo* gVersionInfo = nullptr;

// Makes text fit for the log: characters from 0x80 up become '?', so "Été" reads "?t?". A
// character stored as a surrogate pair gives two question marks.
std::string Narrow(const std::u16string& w) {
    std::string r;
    for (char16_t c : w) r += c < 0x80 ? char(c) : '?';
    return r;
}
}  // namespace

TVersionInfo* VersionInfo() { return gVersionInfo; }

void TXalCluster_MultiLangueBase::Initialise() {
    inherited::Initialise();
    RegisterClassForQDL(TVersionInfo::StaticClass());
    TQDLDatabase_Load* load = TQDLDatabase_Load::Global();
    // Both services are needed from here on; without them VersionInfo() stays as it was.
    if (!load || !DirectoryManager()) return;
    SendDebugMessage("data root: " + DirectoryManager()->GetRoot());
    {
        // The scope closes before the lookup below, so the transaction is over by the time the
        // record is searched for.
        TQDLTransactionScope transaction;
        load->LoadFile(FVersionFile);
    }
    gVersionInfo = dynamic_cast<TVersionInfo*>(TQDLDatabase::Global()->FindObject("VersionInfo"));
    if (!gVersionInfo) {
        SendDebugMessage("no VersionInfo in " + FVersionFile);
        return;
    }
    SendDebugMessage("loaded " + FVersionFile + ": VersionInfo \"" + gVersionInfo->VersionString + "\", languages " +
                     gVersionInfo->LangueMere + " -> " + gVersionInfo->LangueLocale);
    SendDebugMessage("resource list Demo: " + std::to_string(PreloadResourceList("Demo")) + " resources preloaded");
    std::string language = gVersionInfo->LangueLocale;
    std::string option;
    if (TXalLigneCommande* cl = XalLigneCommande()) cl->GetValue("-langue", option);
    // The command line wins over the record: with LangueLocale "EN" and -langue giving "DE", the
    // dictionary is asked for "DE". The mother language cannot be changed this way.
    if (!option.empty()) language = option;
    // Set before the dictionary is loaded, so the flag holds the requested language even when no
    // dictionary is found for it.
    if (TCFFlags* flags = CFFlags()) flags->FLanguage = language;
    TNewDicoEtranger* dico = LoadForeignLanguage(FDicoIndexFile, gVersionInfo->LangueMere, language);
    if (!dico) {
        SendDebugMessage("no dictionary for " + gVersionInfo->LangueMere + " -> " + language + " in " + FDicoIndexFile);
        return;
    }
    SendDebugMessage("data files: " + std::to_string(TXalFileLoaderQDL::BinaryLoadCount()) + " from their zzGen binary, " +
                     std::to_string(TXalFileLoaderQDL::SourceLoadCount()) + " parsed from their text");
    const int count = dico->GetDicoTraduction() ? dico->GetDicoTraduction()->GetCount() : 0;
    SendDebugMessage("loaded " + FDicoIndexFile + " and I18N/DicoEtranger: " + std::to_string(count) +
                     " translations, \"Jouer\" reads \"" + Narrow(dico->Translate("Jouer")) + "\"");
}

// What the module loaded goes before the database does.
void TXalCluster_MultiLangueBase::AfterShutdown() {
    if (TQDLDatabase* db = TQDLDatabase::Global()) {
        // The global dictionary pointer is cleared before the namespace is killed, so it cannot be
        // left pointing at an object that goes with "I18N".
        SetDicoEtranger(nullptr);
        db->KillNamespace("I18N");
        if (gVersionInfo) XalFree(gVersionInfo);
    }
    // Cleared even when the database is already gone, so VersionInfo() returns null after
    // shutdown.
    gVersionInfo = nullptr;
    inherited::AfterShutdown();
}
