/*
 * Lends a TDataBigFile to code that works on the pack interface; with no pack set, lookups miss
 * and writes do nothing.
 */
#include "qdl/packs/DataBigFilePack.h"

#include "foundation/services/XalMemoryStream.h"
#include "qdl/packs/DataBigFile.h"

bool TDataBigFilePack::HasEntry(const std::string& name) { return FPack && FPack->HasEntry(name); }

std::unique_ptr<TStream> TDataBigFilePack::ReadEntry(const std::string& name) {
    if (!HasEntry(name)) return nullptr;
    TXalMemoryStream* entry = FPack->ReadEntry(name);
    auto copy = std::make_unique<TMemoryStream>();
    try {
        copy->CopyFrom(*entry, 0);
    } catch (...) {
        // Freed on both paths, so a copy that throws does not leak the pack's stream.
        XalFree(entry);
        throw;
    }
    XalFree(entry);
    copy->SetPosition(0);
    return copy;
}

void TDataBigFilePack::AddEntry(const std::string& name, TStream& content) {
    if (FPack) FPack->AddEntry(name, content, 0, 0, enumTypeCryptage::etcSimpleCryptage, false);
}

void TDataBigFilePack::Flush() {
    if (FPack) FPack->Flush();
}
