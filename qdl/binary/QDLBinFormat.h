#pragma once
// The record tags and layout constants shared by the binary writers and readers, and the error
// the readers raise.
//
// Layout of a binary: a 12-byte header (offset of the class dictionary, which is also the end of
// the object records; offset of the published-property dictionary; offset of the extra-property
// dictionary), the object records from offset 12, then the three dictionaries. The network form
// has no dictionaries: its second and third header words are -1 and the indices are the class
// registry's.

#include <cstdint>
#include <string>

#include "foundation/object/XalException.h"
#include "qdl/model/XALBBase.h"

enum : int {
    QDLBIN_TAG_EXTENDED = 4,
    QDLBIN_TAG_VARIANT = 3,
    QDLBIN_TAG_INTEGERLIST = 5,
    QDLBIN_TAG_STRINGLIST = 6,
    QDLBIN_TAG_OBJECTLIST = 7,
    QDLBIN_TAG_SINGLELIST = 10,
    QDLBIN_TAG_NAMEREF = 11,
    QDLBIN_TAG_BYTEPACKET = 14,
    QDLBIN_TAG_NAMED_OBJECT = 15,
    QDLBIN_TAG_ANONYMOUS_OBJECT = 16,
    QDLBIN_TAG_EMBEDDED_OBJECT = 17,
    QDLBIN_TAG_END_OBJECT = 18,
    QDLBIN_TAG_FATHER = 19,
    QDLBIN_TAG_CLASSREF = 20,
    QDLBIN_TAG_FORMATIONLIST = 21,
    QDLBIN_TAG_COUNTED_BYTEPACKET = 22,
    QDLBIN_TAG_DICO = 24,
    QDLBIN_TAG_EXTRA_REFERENCE = 26,
    QDLBIN_TAG_D3DCOLOR_NOALPHA = 29,
    QDLBIN_TAG_D3DCOLOR = 30,
    QDLBIN_TAG_BYTE = 32,
    QDLBIN_TAG_WORD = 33,
    QDLBIN_TAG_NIL = 34,
    // A reference property set to the object of a top-level record of the same file, by the
    // record's position from 0: read without a name look-up. Caches written before it name the
    // object (tag 11) and are still read.
    QDLBIN_TAG_RECORD_REF = 36,
    // A template as its tree: a string holding the tree's own form (MemQDLTreeBinary.h). Only
    // a file's cache holds them, as top-level records.
    QDLBIN_TAG_TEMPLATE_TREE = 37,
};

constexpr int32_t kQDLBinHeaderSize = 12;

// A binary that cannot be read. `IsStale` tells a binary that is sound but no longer matches the
// program (a property renamed or removed, a class gone, a value a property now refuses) from a
// damaged one; a cached binary is rebuilt from its source in both cases, data from outside is
// refused.
class EQDLBinError : public EXalReadError {
public:
    EQDLBinError(const std::string& message, bool stale) : EXalReadError(message), FStale(stale) {}
    bool IsStale() const { return FStale; }

private:
    bool FStale;
};

// 80-bit extended floats as the binary stores them (64-bit mantissa with its integer bit, then
// sign and a 15-bit exponent), whatever the width of long double here.
void EncodeExtended80(long double v, uint8_t out[10]);
long double DecodeExtended80(const uint8_t in[10]);

// Objects that a writer cannot put in its form (the network form's limits).
class EQDLBinWriteError : public EXalError {
public:
    using EXalError::EXalError;
};
