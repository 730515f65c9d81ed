#pragma once
// What one loaded file was built from: the database entries its objects copied or referred to,
// the semantic groups and the templates it used. Each kind is kept once, with the source file
// it came from, so the loader can list the files a generated binary depends on.

#include <string>

#include "foundation/containers/NewList.h"
#include "foundation/text/NewStringList.h"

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

private:
    void AddOnce(TNewList* list, TSuperXalObject* item, const std::string& sourceFile);
    TNewList* FEntries;
    TNewList* FGroups;
    TNewList* FTemplates;
    TNewStringList* FFiles;
};
