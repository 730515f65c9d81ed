/*
 * Collects what one loaded file used, split into templates, semantic groups and database entries,
 * and turns it into the dependency list stored for its binary. The three add methods share
 * AddOnce, which keeps for each kind an object list, an address index and a vector of source files
 * in step. WriteDependencyFiles works from the file vectors alone and never touches the collected
 * objects, so it can run after they are gone.
 */
#include "qdl/db/DependencyPacket.h"

#include "foundation/object/XalException.h"
#include "foundation/services/FileUtils.h"
#include "foundation/text/TextCase.h"
#include "platform/FileSystem.h"
#include "qdl/db/DependencyFile.h"

XAL_IMPLEMENT_CLASS(TDependencyPacket)

TDependencyPacket::TDependencyPacket()
    : FEntries(XalNew<TNewList>()), FGroups(XalNew<TNewList>()), FTemplates(XalNew<TNewList>()),
      FFiles(XalNew<TNewStringList>()) {}

void TDependencyPacket::ReleaseResources() {
    XalFreeAndNil(FEntries);
    XalFreeAndNil(FGroups);
    XalFreeAndNil(FTemplates);
    XalFreeAndNil(FFiles);
    TSuperXalObject::ReleaseResources();
}

void TDependencyPacket::AddOnce(TNewList* list, TPointerIndexMap& kept, std::vector<std::string>& files,
                                TSuperXalObject* item, const std::string& sourceFile) {
    // A repeated item is dropped with its file name, so the source file given the first time is
    // the one that stays.
    if (!item || kept.Contains(item)) return;
    // The position is read before the item is added: the first item gets 0, which is also its
    // place in both the list and `files`.
    kept.Set(item, int32_t(list->GetCount()));
    list->Add(item);
    files.push_back(sourceFile);
    if (!sourceFile.empty() && FFiles->IndexOf(sourceFile) < 0) FFiles->Add(sourceFile);
}

void TDependencyPacket::AddDatabaseEntry(TSuperXalObject* e, const std::string& f) { AddOnce(FEntries, FEntryIndex, FEntryFiles, e, f); }
void TDependencyPacket::AddSemanticGroup(TSuperXalObject* g, const std::string& f) { AddOnce(FGroups, FGroupIndex, FGroupFiles, g, f); }
void TDependencyPacket::AddTemplate(TSuperXalObject* t, const std::string& f) { AddOnce(FTemplates, FTemplateIndex, FTemplateFiles, t, f); }

void TDependencyPacket::WriteDependencyFiles(const std::string& source, const std::string& listPath,
                                             const std::string& debugPath, const TDataFileStatus* sourceStatus,
                                             std::vector<TDependencyRecord>* written) const {
    // A status whose age is -1 says nothing about the source, so it is treated like no status and
    // the file is asked for its age now.
    std::vector<TDependencyFile*> files{sourceStatus && sourceStatus->Age != -1 ? XalNew<TDependencyFile>(source, *sourceStatus)
                                                                                : XalNew<TDependencyFile>(source)};
    std::vector<std::string> names{source};
    std::string debug = "// Fichiers des dependances de " + source + "\n";
    auto known = [&](const std::string& f) {
        for (const std::string& n : names)
            if (XalSameTextAZ(n, f)) return true;
        return false;
    };
    struct TKind {
        const char* Label;
        const std::vector<std::string>* Files;
        bool Entries;
    };
    // The order of the kinds sets the order of the list: a file that served both a template and an
    // entry is written at the template's place.
    for (const TKind& k : {TKind{"template", &FTemplateFiles, false}, TKind{"groupe semantique", &FGroupFiles, false},
                           TKind{"entree de la BD", &FEntryFiles, true}}) {
        for (const std::string& f : *k.Files) {
            if (XalSameTextAZ(f, source)) continue;
            // Written before the duplicate test, so three entries from one file give three debug
            // lines but a single record.
            debug += "// " + std::string(k.Label) + " : " + f + "\n";
            // An entry that no file registered depends on nothing on disk.
            if (k.Entries && f.empty()) continue;
            if (known(f)) continue;
            files.push_back(XalNew<TDependencyFile>(f));
            names.push_back(f);
        }
    }
    const std::string text = DependencyListText(files);
    // The records are made from the objects, so this has to come before they are freed.
    if (written) *written = DependencyRecords(files);
    for (TDependencyFile* f : files) XalFree(f);
    ForceFolderOf(platform::ResolvePath(listPath));
    if (!platform::WriteWholeFile(platform::ResolvePath(listPath), text))
        XalRaiseWriteError("Impossible d'ecrire la liste des dependances [" + listPath + "]");
    // Only the dependency list raises when it cannot be written; the debug file is optional and
    // its result is not looked at.
    if (!debugPath.empty()) platform::WriteWholeFile(platform::ResolvePath(debugPath), debug);
}
