/*
 * Carries buffers, streams, files and texts through BeginCoding, ProcessBlock and EndCoding, which
 * by default pass down the chain. Files and texts are loaded into a memory stream and go through
 * ProcessStream, which works in place piece by piece. Each object holds a reference to the next in
 * its chain, and SetChain keeps that chain free of loops.
 */
#include "qdl/packs/Protection.h"

#include <memory>
#include <vector>

#include "foundation/text/TextCase.h"
#include "platform/Stream.h"

XAL_IMPLEMENT_CLASS(TProtection)

namespace {
TProtectionProgress gProgress = nullptr;

bool BlankName(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }
}  // namespace

void SetProtectionProgress(TProtectionProgress handler) { gProgress = handler; }
TProtectionProgress GetProtectionProgress() { return gProgress; }
void ReportProtectionProgress(int64_t position, int64_t total) {
    if (gProgress) gProgress(position, total);
}

void TProtection::ReleaseResources() {
    TProtection* chain = FChain;
    FChain = nullptr;
    if (chain) chain->Release();
    TSuperXalObject::ReleaseResources();
}

void TProtection::SetChain(TProtection* other) {
    if (other == FChain) return;
    // Walks the new chain before anything changes, so a refusal keeps the old one; passing the
    // object itself fails at the first step.
    for (TProtection* p = other; p; p = p->FChain)
        if (p == this) throw EProtection("Circular Protection detected, Protection Object is invalid.");
    TProtection* old = FChain;
    FChain = other;
    // Taken before the old link is released: with A to B to C, setting A's chain to C could
    // otherwise free C along with B.
    if (other) other->AddRef();
    if (old) old->Release();
}

void TProtection::BeginCoding(TProtectAction action) {
    if (FChain) FChain->BeginCoding(action);
}

void TProtection::EndCoding(TProtectAction action) {
    if (FChain) FChain->EndCoding(action);
}

void TProtection::ProcessBlock(void* buffer, int64_t size, TProtectAction action) {
    if (FChain) FChain->ProcessBlock(buffer, size, action);
}

int64_t TProtection::ProcessBuffer(void* buffer, int64_t size, TProtectAction action) {
    BeginCoding(action);
    try {
        ProcessBlock(buffer, size, action);
    } catch (...) {
        EndCoding(action);
        throw;
    }
    // Stands outside the try, so a throwing EndCoding is not called a second time.
    EndCoding(action);
    return size;
}

void TProtection::ProcessStream(TStream& source, TStream* dest, int64_t size, TProtectAction action) {
    // A negative size rewinds before the offsets are read, so a shared stream starts both at 0.
    if (size < 0) {
        source.SetPosition(0);
        size = source.GetSize();
    }
    const bool writes = action != TProtectAction::ptaCalc && dest;
    // Two offsets, so that source and dest may be one stream.
    int64_t readAt = source.GetPosition();
    int64_t writeAt = writes ? dest->GetPosition() : 0;
    const int64_t total = size;
    std::vector<uint8_t> piece(static_cast<size_t>(kProtectionPieceSize));
    ReportProtectionProgress(0, total);
    BeginCoding(action);
    try {
        while (size > 0) {
            // Set on each pass because a write to a shared stream moves its position.
            source.SetPosition(readAt);
            const size_t n = source.Read(piece.data(), size_t(size < kProtectionPieceSize ? size : kProtectionPieceSize));
            // A source that ends before size bytes is not an error; the coding just finishes
            // early.
            if (n == 0) break;
            readAt += int64_t(n);
            size -= int64_t(n);
            ProcessBlock(piece.data(), int64_t(n), action);
            if (writes) {
                dest->SetPosition(writeAt);
                dest->WriteBuffer(piece.data(), n);
                writeAt += int64_t(n);
            }
            ReportProtectionProgress(total - size, total);
        }
    } catch (...) {
        EndCoding(action);
        ReportProtectionProgress(0, 0);
        throw;
    }
    EndCoding(action);
    ReportProtectionProgress(0, 0);
}

void TProtection::ProcessFile(const std::string& sourceName, const std::string& destName, TProtectAction action) {
    TMemoryStream data;
    data.LoadFromFile(sourceName);
    const bool other = (!XalSameTextAZ(sourceName, destName) && !BlankName(destName));
    // The work happens in memory, so an exception here leaves the files on disk unchanged.
    ProcessStream(data, &data, -1, action);
    if (action == TProtectAction::ptaCalc) return;
    // The whole result is written at once, so the destination ends where the data ends.
    data.SaveToFile(other ? destName : sourceName);
}

std::string TProtection::ProcessText(const std::string& text, TProtectAction action, int32_t formatId) {
    // Only decoding parses the format on the way in; other actions apply it to the result.
    std::string bytes = action == TProtectAction::ptaDecode ? FormatTextToBinary(text, formatId) : text;
    TMemoryStream data;
    if (!bytes.empty()) data.WriteBuffer(bytes.data(), bytes.size());
    ProcessStream(data, &data, -1, action);
    std::string result(reinterpret_cast<const char*>(data.Memory()), size_t(data.GetSize()));
    return action == TProtectAction::ptaDecode ? result : BinaryToFormatText(result, formatId);
}
