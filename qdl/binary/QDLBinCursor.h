#pragma once
// The decoders of the binary readers: each reads one value at the cursor and moves past it,
// after checking that the bytes are there. Used by the file and network readers alike.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "qdl/binary/QDLBinFormat.h"

struct TQDLBinCursor {
    const uint8_t* Data = nullptr;
    size_t Pos = 0;
    size_t End = 0;  // the current region's end, within the data

    size_t Remaining() const { return End - Pos; }
    bool AtEnd() const { return Pos >= End; }
    // Raises a damaged-data error when fewer than `n` bytes remain.
    void Need(size_t n) const {
        if (n > End - Pos) Damaged("the data is cut short at byte " + std::to_string(Pos));
    }
    [[noreturn]] static void Damaged(const std::string& why) { throw EQDLBinError("damaged binary: " + why, false); }

    const uint8_t* Take(size_t n) {
        Need(n);
        const uint8_t* p = Data + Pos;
        Pos += n;
        return p;
    }
    template <class T> T Read() {
        T v;
        std::memcpy(&v, Take(sizeof(T)), sizeof(T));
        return v;
    }
    uint8_t ReadByte() { return Read<uint8_t>(); }
    uint16_t ReadWord() { return Read<uint16_t>(); }
    int32_t ReadInt32() { return Read<int32_t>(); }
    int64_t ReadInt64() { return Read<int64_t>(); }
    float ReadSingle() { return Read<float>(); }
    double ReadDouble() { return Read<double>(); }
    // A byte, then a 16-bit word for the two upper bytes.
    uint32_t ReadUInt24() {
        const uint32_t low = ReadByte();
        return low | (uint32_t(ReadWord()) << 8);
    }
    long double ReadExtended() { return DecodeExtended80(Take(10)); }
    void ReadRaw(void* out, size_t n) { std::memcpy(out, Take(n), n); }
    // A count of items of at least `minItemSize` bytes each, checked against the bytes left.
    int32_t CheckCount(int64_t n, size_t minItemSize) const {
        if (n < 0 || uint64_t(n) * minItemSize > Remaining())
            Damaged("a count of " + std::to_string(n) + " at byte " + std::to_string(Pos) + " exceeds the data");
        return int32_t(n);
    }
    std::string ReadBytesAsString(int64_t n) {
        if (n < 0) Damaged("a negative length at byte " + std::to_string(Pos));
        const uint8_t* p = Take(size_t(n));
        return std::string(reinterpret_cast<const char*>(p), size_t(n));
    }
    std::string ReadString32() { return ReadBytesAsString(ReadInt32()); }
    std::string ReadString8() { return ReadBytesAsString(ReadByte()); }
    // The same texts seen in place, for a reader that copies them once into where they go.
    std::string_view ReadBytesAsView(int64_t n) {
        if (n < 0) Damaged("a negative length at byte " + std::to_string(Pos));
        const uint8_t* p = Take(size_t(n));
        return std::string_view(reinterpret_cast<const char*>(p), size_t(n));
    }
    std::string_view ReadView32() { return ReadBytesAsView(ReadInt32()); }
    std::string_view ReadView8() { return ReadBytesAsView(ReadByte()); }
};
