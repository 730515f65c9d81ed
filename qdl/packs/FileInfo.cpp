/*
 * Publishes the fields of a pack entry as named properties, through which general object code can
 * reach a record without knowing its members; the cipher kind also carries its enumeration's
 * information.
 */
#include "qdl/packs/FileInfo.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TFileInfo)
void TFileInfo::BindProperties(TPropertyBinder<TFileInfo>& b) {
    b.prop("FileName", &TFileInfo::FileName);
    b.prop("Position", &TFileInfo::Position);
    b.prop("Size", &TFileInfo::Size);
    b.prop("Compress", &TFileInfo::Compress);
    b.prop("Criptage", &TFileInfo::Criptage).enums(XalEnumInfo<enumTypeCryptage>());
    b.prop("HasCRC", &TFileInfo::HasCRC);
    b.prop("XalvorCRC", &TFileInfo::XalvorCRC);
    b.prop("SizeNonCompressed", &TFileInfo::SizeNonCompressed);
    b.prop("XalFichierAge", &TFileInfo::XalFichierAge);
}
