#pragma once
// The LALR(1) parse table. Every entry is checked once at load, so the parser never follows
// a target outside the table.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/object/SuperXalObject.h"

enum class SSYaccAction : uint8_t { Shift, Error, Reduce, Accept, Conflict };

struct SSYaccEntry {
    uint32_t Action;  // action word (shift, reduce, accept, conflict bits) or goto target
    int32_t Key;      // token number or nonterminal
};

class SSYaccTable : public TSuperXalObject {
    XAL_CLASS(SSYaccTable, TSuperXalObject)
public:
    enum : uint32_t {
        SyncBit = 1u << 31,
        ShiftBit = 1u << 30,
        ReduceBit = 1u << 29,
        AcceptBit = 1u << 28,
        ConflictBit = 1u << 27,
        TargetMask = 0x07FFFFFFu,
    };
    enum : uint32_t { RowSyncMarked = 1, RowHasError = 2, RowSyncAll = 4 };

    SSYaccTable() = default;
    // Reads the whole table file; SSException(InvalidTable) when it does not hold together.
    void Load(const uint8_t* data, size_t size);

    size_t StateCount() const { return FRows.size(); }
    size_t ProductionCount() const { return FProductions.size(); }
    size_t LookaheadListCount() const { return FLookaheadLists; }
    uint32_t ProductionLength(size_t p) const { return FProductions[p].Length; }
    int32_t ProductionLeft(size_t p) const { return FProductions[p].Left; }

    uint32_t RowFlags(size_t state) const { return FRows[state].Flags; }
    const SSYaccEntry* Actions(size_t state, size_t& count) const {
        count = FRows[state].ActionCount;
        return FEntries.data() + FRows[state].FirstAction;
    }
    const SSYaccEntry* Gotos(size_t state, size_t& count) const {
        count = FRows[state].GotoCount;
        return FEntries.data() + FRows[state].FirstGoto;
    }
    bool HasErrorState(size_t state) const { return FRows[state].Flags & RowHasError; }
    uint32_t ErrorState(size_t state) const { return FRows[state].ErrorState; }

    // The action word of `token` in `state`; false when the row has none (an error).
    bool FindAction(size_t state, int32_t token, uint32_t& word) const;
    // The goto target of nonterminal `left` in `state`; false when there is none.
    bool FindGoto(size_t state, int32_t left, uint32_t& target) const;
    static SSYaccAction Kind(uint32_t word);

private:
    struct TRow {
        uint32_t Flags = 0;
        uint32_t FirstAction = 0, ActionCount = 0, FirstGoto = 0, GotoCount = 0;
        uint32_t ErrorState = 0;
    };
    struct TProduction {
        uint32_t Length;
        int32_t Left;
    };
    std::vector<TRow> FRows;
    std::vector<SSYaccEntry> FEntries;
    std::vector<TProduction> FProductions;
    size_t FLookaheadLists = 0;
};
