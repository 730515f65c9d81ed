#pragma once
// The data pack's byte substitution: every byte through a permutation of the byte values,
// and back through its inverse. The table is the data-pack setting (DataPackKeys). Creating
// it also installs the memory streams' Blowfish.

#include <array>
#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TXalMemoryStream;

class TCaesarCode : public TSuperXalObjectSingleton {
    XAL_CLASS(TCaesarCode, TSuperXalObjectSingleton)
public:
    void AfterConstruction() override;
    void RegisterVarGlobal() override;
    void ReleaseResources() override;

    // Installs another forward table (which must be a permutation) and builds its inverse.
    void SetTable(const std::array<uint8_t, 256>& forward);

    void EncodeBuffer(void* buffer, int64_t length) const;
    void DecodeBuffer(void* buffer, int64_t length) const;
    // The whole memory of the stream, in place; the position stays.
    void EncodeStream(TXalMemoryStream& stream) const;
    void DecodeStream(TXalMemoryStream& stream) const;

    const std::array<uint8_t, 256>& Forward() const { return FForward; }
    const std::array<uint8_t, 256>& Inverse() const { return FInverse; }

private:
    std::array<uint8_t, 256> FForward{};
    std::array<uint8_t, 256> FInverse{};
};

// The one instance, created on first use when the start-up has not made it.
TCaesarCode* CaesarCode();
