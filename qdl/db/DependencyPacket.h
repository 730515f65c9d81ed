#pragma once
// What one loaded file was built from: the database entries its objects copied or referred to,
// the semantic groups and the templates it used. Each kind is kept once, with the source file
// it came from, so the loader can list the files a generated binary depends on.

#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/containers/PointerIndexMap.h"
#include "foundation/text/NewStringList.h"
#include "qdl/db/DependencyFile.h"

class TDependencyPacket : public TSuperXalObject {
    XAL_CLASS(TDependencyPacket, TSuperXalObject)
public:
    TDependencyPacket();
    void ReleaseResources() override;

    // Each adds its item once. The items are only compared, never read again: they may be
    // released before the packet is, so their source files are taken now.
    void AddDatabaseEntry(TSuperXalObject* entry, const std::string& sourceFile);
    void AddSemanticGroup(TSuperXalObject* group, const std::string& sourceFile);
    void AddTemplate(TSuperXalObject* tmpl, const std::string& sourceFile);

    TNewList* GetDatabaseEntries() const { return FEntries; }
    TNewList* GetSemanticGroups() const { return FGroups; }
    TNewList* GetTemplates() const { return FTemplates; }
    // The distinct non-empty source files, in order of first use.
    TNewStringList* GetSourceFiles() const { return FFiles; }

    // Writes the dependency list of a binary built from `source` to `listPath`: the source
    // first, then each other file that the templates, semantic groups and database entries
    // came from, once each (compared without regard to case). `debugPath` gets one line per
    // item that came from another file. Paths are the disk's or data names under the root.
    // `sourceStatus`: the source as it was read, when known (else it is asked now); `written`
    // receives the records written.
    void WriteDependencyFiles(const std::string& source, const std::string& listPath, const std::string& debugPath,
                              const TDataFileStatus* sourceStatus = nullptr,
                              std::vector<TDependencyRecord>* written = nullptr) const;

private:
    void AddOnce(TNewList* list, TPointerIndexMap& kept, std::vector<std::string>& files, TSuperXalObject* item,
                 const std::string& sourceFile);
    TNewList* FEntries;
    TNewList* FGroups;
    TNewList* FTemplates;
    TNewStringList* FFiles;
    // The source file of each item, by list and position.
    std::vector<std::string> FEntryFiles, FGroupFiles, FTemplateFiles;
    // The items of each list by address: a file that refers to thousands of entries asks once
    // per reference, and a scan of the list made that grow with the square of the count.
    TPointerIndexMap FEntryIndex, FGroupIndex, FTemplateIndex;
};
