#pragma once
// A small dense number for every living path cell, so that a search keeps its state in flat
// arrays indexed by it instead of in records hung on the cells. A number is given back when its
// cell dies and handed out again later; its incarnation then moves on, so that a record made
// for the dead cell is never taken for the new one's.

#include <cstdint>
#include <deque>
#include <vector>

class TPathControlerCase;

class TPathCellIndex {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // Plain: not yet known (read from the cell at its next use), and not plain.
    static constexpr uint8_t kPlainUnknown = 0xFE, kNotPlain = 0xFF;

    // What a search reads of a cell it meets for the first time, kept beside the cell's
    // number: a search then reads one small line instead of the cell itself.
    struct TInfo {
        TPathControlerCase* Cell = nullptr;
        uint32_t Incarnation = 0;
        // The topology's bit number of a plain cell (neither split into small cells nor
        // occupied: its topology alone decides), kNotPlain or kPlainUnknown.
        uint8_t Plain = kPlainUnknown;
        // The cell's centre, valid once Plain is known.
        float X = 0, Y = 0;
    };

    // A number for the cell, with its incarnation.
    uint32_t Acquire(TPathControlerCase* cell, uint32_t& incarnation) {
        uint32_t i;
        if (!FFree.empty()) {
            i = FFree.front();
            FFree.pop_front();
        } else {
            i = uint32_t(FInfos.size());
            FInfos.emplace_back();
        }
        TInfo& info = FInfos[i];
        info.Cell = cell;
        info.Plain = kPlainUnknown;
        incarnation = info.Incarnation;
        return i;
    }
    void Release(uint32_t i) {
        if (i >= FInfos.size() || !FInfos[i].Cell) return;
        TInfo& info = FInfos[i];
        info.Cell = nullptr;
        info.Plain = kPlainUnknown;
        ++info.Incarnation;
        // Oldest first: a number comes back as late as possible, while a search may still
        // hold a record for its last cell.
        FFree.push_back(i);
    }
    // The cell's topology or occupation changed: read it again at its next use.
    void Forget(uint32_t i) {
        if (i < FInfos.size()) FInfos[i].Plain = kPlainUnknown;
    }
    // Nil for a number given back.
    TPathControlerCase* CellAt(uint32_t i) const { return i < FInfos.size() ? FInfos[i].Cell : nullptr; }
    uint32_t IncarnationAt(uint32_t i) const { return FInfos[i].Incarnation; }
    TInfo& InfoAt(uint32_t i) { return FInfos[i]; }
    // One past the largest number handed out.
    uint32_t Size() const { return uint32_t(FInfos.size()); }

private:
    std::vector<TInfo> FInfos;
    std::deque<uint32_t> FFree;
};
