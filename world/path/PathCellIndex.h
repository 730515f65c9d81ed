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

    // A number for the cell, with its incarnation.
    uint32_t Acquire(TPathControlerCase* cell, uint32_t& incarnation) {
        uint32_t i;
        if (!FFree.empty()) {
            i = FFree.front();
            FFree.pop_front();
        } else {
            i = uint32_t(FCells.size());
            FCells.push_back(nullptr);
            FIncarnations.push_back(0);
        }
        FCells[i] = cell;
        incarnation = FIncarnations[i];
        return i;
    }
    void Release(uint32_t i) {
        if (i >= FCells.size() || !FCells[i]) return;
        FCells[i] = nullptr;
        ++FIncarnations[i];
        // Oldest first: a number comes back as late as possible, while a search may still
        // hold a record for its last cell.
        FFree.push_back(i);
    }
    // Nil for a number given back.
    TPathControlerCase* CellAt(uint32_t i) const { return i < FCells.size() ? FCells[i] : nullptr; }
    uint32_t IncarnationAt(uint32_t i) const { return FIncarnations[i]; }
    // One past the largest number handed out.
    uint32_t Size() const { return uint32_t(FCells.size()); }

private:
    std::vector<TPathControlerCase*> FCells;
    std::vector<uint32_t> FIncarnations;
    std::deque<uint32_t> FFree;
};
