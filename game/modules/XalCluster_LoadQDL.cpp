/*
 * Reads groups of file masks into namespaces and takes them out again. LoadQDLMasks opens one
 * loading phase, sends each group to the namespace loader or to LoadOutsideNamespace, and has the
 * objects appended to the caller's list. TXalCluster_LoadQDL wraps one such group: a non-permanent
 * module keeps that list, and AfterShutdown releases its objects before ForgetQDLNamespace drops
 * the names and definitions.
 */
#include "game/modules/XalCluster_LoadQDL.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalClass.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/model/QDLTables.h"

XAL_IMPLEMENT_CLASS(TXalCluster_LoadQDL)

TQDLLoadingPhase::TQDLLoadingPhase() { TModuleFonctionnelQDL::Global()->EnterPhase(); }
TQDLLoadingPhase::~TQDLLoadingPhase() {
    if (TModuleFonctionnelQDL* m = TModuleFonctionnelQDL::Global()) m->LeavePhase();
}

namespace {
TQDLDatabase* Db() {
    TQDLDatabase* db = TQDLDatabase::Global();
    return db ? db : XalNew<TQDLDatabase>();
}

// A load outside any namespace starts and ends on an empty namespace context too.
void LoadOutsideNamespace(const TQDLMaskLoad& load, TObjectVector* collected) {
    TQDLDatabase* db = Db();
    // The context is cleared before loading so that a namespace left current cannot capture these
    // names, and again on both ways out; an exception still reaches the caller.
    db->ClearNamespaceContext();
    try {
        TQDLDatabase_Load::Global()->LoadFileListCollect(load.Masks, load.SubFolders, collected);
    } catch (...) {
        db->ClearNamespaceContext();
        throw;
    }
    db->ClearNamespaceContext();
}
}  // namespace

void LoadQDLMasks(const std::vector<TQDLMaskLoad>& loads, TObjectVector* collected) {
    // Lives for the whole loop, so its destructor leaves the phase even when a load throws.
    TQDLLoadingPhase phase;
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    for (const TQDLMaskLoad& load : loads) {
        if (load.Masks.empty()) continue;
        if (load.Namespace.empty()) LoadOutsideNamespace(load, collected);
        else loader->LoadFileListInNamespace(load.Namespace, load.Masks, load.SubFolders, collected);
    }
}

void ForgetQDLNamespace(const std::string& ns) {
    if (ns.empty()) return;
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->RemoveNamespace(ns);
    // The templates and groups of the namespace were the namespace's alone: nothing else
    // releases them.
    std::vector<TSuperXalObject*> definitions;
    if (TQDLTemplateTable* t = TQDLTemplateTable::Global()) definitions = t->TakeNamespace(ns);
    if (TQDLGroupeSemantiqueTable* g = TQDLGroupeSemantiqueTable::Global())
        for (TSuperXalObject* o : g->TakeNamespace(ns)) definitions.push_back(o);
    // Freed once both tables have handed their entries over, so neither lookup runs over freed
    // definitions.
    for (TSuperXalObject* o : definitions) XalFree(o);
}

TXalCluster_LoadQDL::TXalCluster_LoadQDL(std::string ns, bool permanent, std::string mask)
    : TXalCluster_LoadQDL(std::move(ns), permanent, std::vector<std::string>{std::move(mask)}) {}

TXalCluster_LoadQDL::TXalCluster_LoadQDL(std::string ns, bool permanent, std::vector<std::string> masks,
                                         bool subFolders)
    : FLoad{std::move(ns), std::move(masks), subFolders}, FPermanent(permanent) {}

void TXalCluster_LoadQDL::ReleaseResources() {
    ReleaseQDLObjects(FLoaded);
    inherited::ReleaseResources();
}

void TXalCluster_LoadQDL::Initialise() {
    inherited::Initialise();
    // A run that follows a shutdown it missed still starts from nothing.
    ReleaseQDLObjects(FLoaded);
    // Passing null for a permanent module leaves FLoaded empty, so the release calls find nothing
    // of its load to free.
    LoadQDLMasks({FLoad}, FPermanent ? nullptr : &FLoaded);
}

void TXalCluster_LoadQDL::AfterShutdown() {
    if (!FPermanent) {
        ReleaseQDLObjects(FLoaded);
        ForgetQDLNamespace(FLoad.Namespace);
    }
    inherited::AfterShutdown();
}
