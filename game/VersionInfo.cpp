/*
 * Reads the edition's version and language record from a data file and keeps it behind a single
 * file-local pointer that VersionInfo() hands out. Loading registers the class with the QDL layer,
 * reads the file inside a transaction and then looks the object up by name in the global database.
 * The pointer is null before a load and after a release.
 */
#include "game/VersionInfo.h"

#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLTransactionManager.h"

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

namespace {
TVersionInfo* gVersionInfo = nullptr;
}  // namespace

TVersionInfo* VersionInfo() { return gVersionInfo; }

TVersionInfo* LoadVersionInfo(const std::string& fileName) {
    // Frees the record of an earlier load, so pointers callers kept from it are no longer valid.
    ReleaseVersionInfo();
    RegisterClassForQDL(TVersionInfo::StaticClass());
    {
        TQDLTransactionScope transaction;
        TQDLDatabase_Load::Global()->LoadFile(fileName);
    }
    TQDLDatabase* db = TQDLDatabase::Global();
    // Without a database, or when the named object has another class, the result is null; callers
    // have to test it.
    gVersionInfo = db ? dynamic_cast<TVersionInfo*>(db->FindObject("VersionInfo")) : nullptr;
    return gVersionInfo;
}

void ReleaseVersionInfo() {
    if (gVersionInfo) XalFree(gVersionInfo);
    gVersionInfo = nullptr;
}
