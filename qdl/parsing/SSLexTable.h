#pragma once
// The lexer table: one deterministic automaton per lexical mode ("expression list").
// Every offset, count and target is checked once at load, so scanning never leaves the table.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/object/SuperXalObject.h"

// The record of one automaton state.
struct SSLexStateRecord {
    int32_t Token = 0;
    uint32_t PushMode = 0;
    uint32_t Flags = 0;
};

enum : uint32_t {
    SSLexFlagTrailMark = 1,      // remember the position as the trailing-context mark
    SSLexFlagStartOfLine = 2,    // start-of-line adjustment of the counters
    SSLexFlagPop = 8,            // accepting pops the current mode
    SSLexFlagAccept = 16,        // the state accepts
    SSLexFlagPush = 32,          // accepting pushes the record's mode
    SSLexFlagSkip = 64,          // the accepted token makes no lexeme
    SSLexFlagEndAtTrail = 128,   // the token ends at the trailing-context mark
};

class SSLexExpressionList : public TSuperXalObject {
    XAL_CLASS(SSLexExpressionList, TSuperXalObject)
public:
    SSLexExpressionList() = default;
    // Reads the list that starts at `data`; answers its size in bytes. Raises
    // SSException(InvalidTable) for anything out of bounds.
    size_t Load(const uint8_t* data, size_t available);

    size_t StateCount() const { return FRecords.size(); }
    const SSLexStateRecord& Record(size_t state) const { return FRecords[state]; }
    // The next state for character c (-1 start of text, 0 to 255); -1 when there is none.
    int Next(size_t state, int c) const { return FNext[state * 257 + size_t(c + 1)]; }

private:
    std::vector<SSLexStateRecord> FRecords;
    // The rows expanded once into one entry per character: the scan is a plain index.
    std::vector<int16_t> FNext;
};

class SSLexTable : public TSuperXalObject {
    XAL_CLASS(SSLexTable, TSuperXalObject)
public:
    SSLexTable() = default;
    // Reads the whole table file, from the stream's start.
    void Load(const uint8_t* data, size_t size);
    void ReleaseResources() override;

    size_t ListCount() const { return FLists.size(); }
    SSLexExpressionList* List(size_t mode) const { return FLists[mode]; }

private:
    std::vector<SSLexExpressionList*> FLists;
};

// Little-endian 32-bit read; the caller has checked the bounds.
inline uint32_t SSRead32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
