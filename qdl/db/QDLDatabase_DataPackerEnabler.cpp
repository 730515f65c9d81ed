/*
 * Keeps one current pack, with its base folder, for as long as packing levels are open.
 * BeginPacking raises the level and sets both, reads and writes go to that pack, and the
 * EndPacking that brings the level back to 0 drops them. Outside a level, reads give nil and
 * writes do nothing.
 */
#include "qdl/db/QDLDatabase_DataPackerEnabler.h"

#include "platform/Stream.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/packs/DataBigFilePack.h"

XAL_IMPLEMENT_CLASS(TQDLDatabase_DataPackerEnabler)

namespace {
TQDLDatabase_DataPackerEnabler* gPacker = nullptr;
}

void TQDLDatabase_DataPackerEnabler::RegisterVarGlobal() { gPacker = this; }

void TQDLDatabase_DataPackerEnabler::ReleaseResources() {
    if (gPacker == this) gPacker = nullptr;
    FPack = nullptr;
    FOwnedViews.clear();
    TSuperXalObjectSingleton::ReleaseResources();
}

TQDLDatabase_DataPackerEnabler* TQDLDatabase_DataPackerEnabler::Global() {
    return gPacker ? gPacker : XalNew<TQDLDatabase_DataPackerEnabler>();
}

void TQDLDatabase_DataPackerEnabler::BeginPacking(IQDLDataPack* pack, const std::string& baseFolder) {
    ++FLevel;
    FPack = pack;
    FBaseFolder = baseFolder;
}

void TQDLDatabase_DataPackerEnabler::BeginPacking(TDataBigFile* pack, const std::string& baseFolder) {
    // The wrapper is stored before its raw pointer becomes FPack, so FOwnedViews has to outlive
    // the use of FPack.
    FOwnedViews.push_back(std::make_unique<TDataBigFilePack>(pack));
    BeginPacking(FOwnedViews.back().get(), baseFolder);
}

void TQDLDatabase_DataPackerEnabler::EndPacking() {
    // An EndPacking without a matching begin is ignored, so the level cannot go below 0.
    if (FLevel <= 0) return;
    if (--FLevel == 0) {
        FPack = nullptr;
        FBaseFolder.clear();
        FOwnedViews.clear();
    }
}

std::unique_ptr<TStream> TQDLDatabase_DataPackerEnabler::ReadPackedFile(const std::string& name) {
    if (!IsPacking() || !FPack) return nullptr;
    return FPack->ReadEntry(name);
}

bool TQDLDatabase_DataPackerEnabler::PackHoldsFile(const std::string& sourceName) {
    return IsPacking() && FPack && FPack->HasEntry(TXalFileLoaderQDL::DefaultKind()->GetGeneratedFileName(sourceName));
}

// Cuts by length alone: with base "data/" (5 characters), "data/a/b.bin" becomes "a/b.bin".
std::string TQDLDatabase_DataPackerEnabler::EntryNameOf(const std::string& generatedFileName) const {
    // A name shorter than the base folder is not under it: kept whole rather than cut short.
    return generatedFileName.size() >= FBaseFolder.size() ? generatedFileName.substr(FBaseFolder.size()) : generatedFileName;
}

void TQDLDatabase_DataPackerEnabler::WritePackedFile(const std::string& generatedFileName, TStream& stream) {
    if (!IsPacking() || !FPack) return;
    FPack->AddEntry(EntryNameOf(generatedFileName), stream);
    // Flushed after each entry, so the table and header already cover it when the call returns.
    FPack->Flush();
}
