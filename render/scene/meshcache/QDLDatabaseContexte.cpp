/*
 * Saves a database's namespace state and clears it at construction, then puts it back when the
 * scope object is destroyed. Restore also frees the context, so it must run only once.
 */
#include "render/scene/meshcache/QDLDatabaseContexte.h"

#include "qdl/db/QDLDatabase.h"

XAL_IMPLEMENT_CLASS(TQDLDatabaseContexte)
XAL_MARK_INTERNAL(TQDLDatabaseContexte)

TQDLDatabaseContexte::TQDLDatabaseContexte(TQDLDatabase* db) : FDatabase(db) {
    if (!db) return;
    FSaved = db->SaveNamespaceInfo();
    db->ClearNamespaceContext();
}

void TQDLDatabaseContexte::ReleaseResources() {
    XalFreeAndNil(FSaved);
    inherited::ReleaseResources();
}

void TQDLDatabaseContexte::Restore() {
    // A context made with a null database has nothing to put back and is just freed.
    if (FDatabase && FSaved) FDatabase->RestoreNamespaceInfo(FSaved);
    XalFree(this);
}

TQDLDatabaseContexteScope::TQDLDatabaseContexteScope(TQDLDatabase* db) {
    if (db) FContext = XalNew<TQDLDatabaseContexte>(db);
}

TQDLDatabaseContexteScope::~TQDLDatabaseContexteScope() {
    if (FContext) FContext->Restore();
}
