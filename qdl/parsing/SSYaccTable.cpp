/*
 * Decodes a binary parse table into flat arrays and answers lookups in it. Load reads a header,
 * the productions and one row per state; a row's actions and then its gotos are appended to one
 * shared vector, and the row keeps a start index and a count for each. FindAction and FindGoto
 * scan those slices in file order. They index the rows unchecked, so a state must be below
 * StateCount.
 */
#include "qdl/parsing/SSYaccTable.h"

#include <cstring>

#include "qdl/parsing/SSException.h"
#include "qdl/parsing/SSLexTable.h"

XAL_IMPLEMENT_CLASS(SSYaccTable)

namespace {
[[noreturn]] void Invalid() { throw SSException(SSException::InvalidTable); }
// Compares by subtraction, since at + len could wrap round for a huge offset read from the data.
void Need(size_t at, size_t len, size_t size) {
    if (at > size || len > size - at) Invalid();
}
}  // namespace

// The first bit found in this order decides; a word with none of the four is an error.
SSYaccAction SSYaccTable::Kind(uint32_t word) {
    if (word & ShiftBit) return SSYaccAction::Shift;
    if (word & ReduceBit) return SSYaccAction::Reduce;
    if (word & AcceptBit) return SSYaccAction::Accept;
    if (word & ConflictBit) return SSYaccAction::Conflict;
    return SSYaccAction::Error;
}

void SSYaccTable::Load(const uint8_t* data, size_t size) {
    FRows.clear();
    FEntries.clear();
    FProductions.clear();
    Need(0, 20, size);
    if (std::memcmp(data, "CYSS", 4) != 0) Invalid();
    // One word holds two counts: 0x00030010 means 16 productions and 3 lookahead lists.
    const uint32_t pe = SSRead32(data + 4);
    const size_t p = pe & 0xFFFF;
    FLookaheadLists = pe >> 16;
    const size_t s = SSRead32(data + 8);
    const size_t prodAt = SSRead32(data + 16);
    // A state number has to fit in the target bits of an action word.
    if (s == 0 || s > TargetMask || p == 0) Invalid();
    Need(20, 4 * s, size);
    Need(prodAt, 8 * p, size);
    for (size_t i = 0; i < p; ++i) {
        const uint8_t* e = data + prodAt + 8 * i;
        FProductions.push_back({SSRead32(e), int32_t(SSRead32(e + 4))});
    }
    FRows.resize(s);
    for (size_t st = 0; st < s; ++st) {
        const size_t at = SSRead32(data + 20 + 4 * st);
        Need(at, 12, size);
        TRow& r = FRows[st];
        r.Flags = SSRead32(data + at);
        const size_t g = SSRead32(data + at + 4);
        const size_t a = SSRead32(data + at + 8);
        const size_t e = (r.Flags & RowHasError) ? 1 : 0;
        // Entries take 8 bytes, so a larger count cannot fit; checking first keeps the size
        // computed next small.
        if (g > size / 8 || a > size / 8) Invalid();
        Need(at + 12, 8 * (a + g + e), size);
        const uint8_t* q = data + at + 12;
        r.FirstAction = uint32_t(FEntries.size());
        r.ActionCount = uint32_t(a);
        for (size_t i = 0; i < a; ++i, q += 8) {
            const SSYaccEntry en{SSRead32(q), int32_t(SSRead32(q + 4))};
            const uint32_t target = en.Action & TargetMask;
            switch (Kind(en.Action)) {
            case SSYaccAction::Shift: if (target >= s) Invalid(); break;
            case SSYaccAction::Reduce: if (target >= p) Invalid(); break;
            default: break;
            }
            FEntries.push_back(en);
        }
        r.FirstGoto = uint32_t(FEntries.size());
        r.GotoCount = uint32_t(g);
        for (size_t i = 0; i < g; ++i, q += 8) {
            const SSYaccEntry en{SSRead32(q), int32_t(SSRead32(q + 4))};
            if ((en.Action & TargetMask) >= s) Invalid();
            FEntries.push_back(en);
        }
        if (e) {
            // The optional error entry follows the gotos, where q now stands.
            r.ErrorState = SSRead32(q) & TargetMask;
            if (r.ErrorState >= s) Invalid();
        }
    }
}

bool SSYaccTable::FindAction(size_t state, int32_t token, uint32_t& word) const {
    const TRow& r = FRows[state];
    const SSYaccEntry* e = FEntries.data() + r.FirstAction;
    for (uint32_t i = 0; i < r.ActionCount; ++i)
        if (e[i].Key == token) {
            word = e[i].Action;
            return true;
        }
    return false;
}

bool SSYaccTable::FindGoto(size_t state, int32_t left, uint32_t& target) const {
    const TRow& r = FRows[state];
    const SSYaccEntry* e = FEntries.data() + r.FirstGoto;
    for (uint32_t i = 0; i < r.GotoCount; ++i)
        if (e[i].Key == left) {
            target = e[i].Action & TargetMask;
            return true;
        }
    return false;
}
