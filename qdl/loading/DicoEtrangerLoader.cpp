/*
 * Finds and loads the dictionary for a pair of languages. LoadForeignLanguage loads the index,
 * asks it for the pair's file name, resolves that name against the index's folder, loads the
 * dictionary and makes it the global one. Each load runs a file into the "I18N" namespace and then
 * looks up a fixed object name in the database.
 */
#include "qdl/loading/DicoEtrangerLoader.h"

#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/WideStringList.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/model/XALBBase.h"

namespace {
TSuperXalObject* LoadAndFind(const std::string& file, const char* fullName) {
    TQDLDatabase_Load::Global()->LoadFileInNamespace("I18N", file);
    TQDLDatabase* db = TQDLDatabase::Global();
    return db ? db->FindObject(fullName) : nullptr;
}
}  // namespace

std::u16string TranslationTextOfValue(TSuperXalObject* value) {
    // The cast also answers nil for a nil value, so both cases give an empty text.
    auto* typed = dynamic_cast<TXALBBase*>(value);
    return typed ? Utf8ToWide(typed->GetAsWideString()) : std::u16string();
}

TDicoEtrangerIndex* LoadDicoEtrangerIndex(const std::string& file) {
    return dynamic_cast<TDicoEtrangerIndex*>(LoadAndFind(file, "I18N/DicoEtrangerIndex"));
}

TNewDicoEtranger* LoadDicoEtranger(const std::string& file) {
    return dynamic_cast<TNewDicoEtranger*>(LoadAndFind(file, "I18N/DicoEtranger"));
}

std::string DicoFileBesideIndex(const std::string& indexFile, const std::string& dicoFile) {
    // A name with either kind of separator is kept as it is. Otherwise "lang/index.x" and "fr.x"
    // give "lang/fr.x".
    if (dicoFile.find_first_of("\\/") != std::string::npos) return dicoFile;
    const size_t sep = indexFile.find_last_of("\\/");
    return sep == std::string::npos ? dicoFile : indexFile.substr(0, sep + 1) + dicoFile;
}

TNewDicoEtranger* LoadForeignLanguage(const std::string& indexFile, const std::string& mother, const std::string& local) {
    TDicoEtrangerIndex* index = LoadDicoEtrangerIndex(indexFile);
    const std::string file = FindDicoFile(index, mother, local);
    if (file.empty()) {
        SendDebugMessage("Pas de dictionnaire pour la langue mere [" + mother + "] et la langue locale [" + local + "]");
        return nullptr;
    }
    TNewDicoEtranger* dico = LoadDicoEtranger(DicoFileBesideIndex(indexFile, file));
    // A failed dictionary load leaves the global dictionary as it was.
    if (dico) SetDicoEtranger(dico);
    return dico;
}
