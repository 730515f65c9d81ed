/*
 * Loads the edition's version object from a data file, keeps it in the session context as the
 * global instance, and makes copies that callers own. LoadVersionInfo drops the previous global,
 * loads the file and looks the object up by name; VersionInfo then returns that pointer until
 * ReleaseVersionInfo frees it.
 */
#include "session/saves/VersionInfo.h"

#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLTransactionManager.h"
#include "session/SessionContext.h"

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

TVersionInfo* TVersionInfo::CloneInfo() const {
    // A field added to the class needs a line here as well as in BindProperties, or copies carry
    // its default.
    auto* c = XalNew<TVersionInfo>();
    c->LangueMere = LangueMere;
    c->LangueLocale = LangueLocale;
    c->VersionString = VersionString;
    c->VersionNumeroMajeur = VersionNumeroMajeur;
    c->VersionNumeroMineur = VersionNumeroMineur;
    c->PatchNumero = PatchNumero;
    c->UTF7Encoding = UTF7Encoding;
    return c;
}

TVersionInfo* VersionInfo() { return SessionContext().VersionInfo; }

TVersionInfo* LoadVersionInfo(const std::string& fileName) {
    ReleaseVersionInfo();
    RegisterClassForQDL(TVersionInfo::StaticClass());
    {
        // The transaction closes with this block, before the object is looked up.
        TQDLTransactionScope transaction;
        TQDLDatabase_Load::Global()->LoadFile(fileName);
    }
    TQDLDatabase* db = TQDLDatabase::Global();
    TVersionInfo*& global = SessionContext().VersionInfo;
    // An object of another class under that name gives nil, as does a missing database.
    global = db ? dynamic_cast<TVersionInfo*>(db->FindObject("VersionInfo")) : nullptr;
    return global;
}

void ReleaseVersionInfo() {
    TVersionInfo*& global = SessionContext().VersionInfo;
    if (global) XalFree(global);
    global = nullptr;
}
