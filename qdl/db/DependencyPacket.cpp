#include "qdl/db/DependencyPacket.h"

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

void TDependencyPacket::AddOnce(TNewList* list, TSuperXalObject* item, const std::string& sourceFile) {
    if (!item || list->IndexOf(item) >= 0) return;
    list->Add(item);
    if (!sourceFile.empty() && FFiles->IndexOf(sourceFile) < 0) FFiles->Add(sourceFile);
}

void TDependencyPacket::AddDatabaseEntry(TSuperXalObject* e, const std::string& f) { AddOnce(FEntries, e, f); }
void TDependencyPacket::AddSemanticGroup(TSuperXalObject* g, const std::string& f) { AddOnce(FGroups, g, f); }
void TDependencyPacket::AddTemplate(TSuperXalObject* t, const std::string& f) { AddOnce(FTemplates, t, f); }
