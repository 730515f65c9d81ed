/*
 * Replaces bytes in place through a 256-entry table, and restores them through the inverse table
 * built from it. Creation loads the table from the data-pack keys, and the stream calls reduce to
 * the buffer calls over the stream's memory.
 */
#include "qdl/packs/CaesarCode.h"

#include "foundation/object/XalException.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/packs/DataPackKeys.h"

XAL_IMPLEMENT_CLASS(TCaesarCode)

namespace {
TCaesarCode* gCaesarCode = nullptr;

void Substitute(const std::array<uint8_t, 256>& table, void* buffer, int64_t length) {
    auto* p = static_cast<uint8_t*>(buffer);
    // A null buffer or a length of zero or less changes nothing.
    for (int64_t i = 0; p && i < length; ++i) p[i] = table[p[i]];
}
}  // namespace

void TCaesarCode::AfterConstruction() {
    TSuperXalObjectSingleton::AfterConstruction();
    SetTable(DataPackKeys().Substitution);
}

void TCaesarCode::RegisterVarGlobal() { gCaesarCode = this; }

void TCaesarCode::ReleaseResources() {
    if (gCaesarCode == this) gCaesarCode = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}

void TCaesarCode::SetTable(const std::array<uint8_t, 256>& forward) {
    // Checked before anything is stored, so a rejected table leaves the current pair in force.
    if (!IsBytePermutation(forward)) throw EXalError("the substitution table is not a permutation of the byte values");
    FForward = forward;
    // If FForward[3] is 200, FInverse[200] becomes 3; a permutation fills every slot exactly once.
    for (int i = 0; i < 256; ++i) FInverse[FForward[size_t(i)]] = uint8_t(i);
}

void TCaesarCode::EncodeBuffer(void* buffer, int64_t length) const { Substitute(FForward, buffer, length); }
void TCaesarCode::DecodeBuffer(void* buffer, int64_t length) const { Substitute(FInverse, buffer, length); }
void TCaesarCode::EncodeStream(TXalMemoryStream& stream) const { EncodeBuffer(stream.Memory(), stream.GetSize()); }
void TCaesarCode::DecodeStream(TXalMemoryStream& stream) const { DecodeBuffer(stream.Memory(), stream.GetSize()); }

TCaesarCode* CaesarCode() {
    // XalNew's result is dropped: this relies on RegisterVarGlobal setting the global during
    // creation.
    if (!gCaesarCode) XalNew<TCaesarCode>();
    return gCaesarCode;
}
