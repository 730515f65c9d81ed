/*
 * Works out the name an object is saved under: its database name, less the namespace prefix when
 * stripping is on. An object outside the database gets an empty name, which the binary sink writes
 * as anonymous.
 */
#include "qdl/binary/QDLUniversalStream.h"

#include "foundation/text/TextCase.h"
#include "qdl/binary/SavedObjectListManager.h"
#include "qdl/db/QDLDatabase.h"

XAL_IMPLEMENT_CLASS(TQDLUniversalStream)
XAL_MARK_INTERNAL(TQDLUniversalStream)

void TQDLUniversalStream::ReleaseResources() {
    XalFreeAndNil(Manager);
    TSuperXalObject::ReleaseResources();
}

std::string TQDLUniversalStream::GetSaveName(const TSuperXalObject* o) const {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db || !o->IsInQDLDatabase()) return {};
    return StripSavePrefix(db->GetObjectName(o));
}

std::string TQDLUniversalStream::StripSavePrefix(std::string name) const {
    // The name must be longer than the prefix, so stripping never leaves it empty: with prefix
    // "Ab.", "AB.x" becomes "x" but "ab." stays whole.
    if (StripPrefix && !Prefix.empty() && name.size() > Prefix.size() &&
        XalSameTextAZ(std::string_view(name).substr(0, Prefix.size()), Prefix))
        name.erase(0, Prefix.size());
    return name;
}
