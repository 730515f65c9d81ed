#pragma once
// A small dense number for every living path cell, so that a search keeps its state in flat
// arrays indexed by it instead of in records hung on the cells. A number is given back when its
// cell dies and handed out again later; its incarnation then moves on, so that a record made
// for the dead cell is never taken for the new one's.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <vector>

class TPathControlerCase;

class TPathCellIndex {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // Plain: not yet known (read from the cell at its next use), and not plain.
    static constexpr uint8_t kPlainUnknown = 0xFE, kNotPlain = 0xFF;

    // What a search reads of a cell it meets for the first time, kept beside the cell's
    // number, apart from the cell pointer: a search reaching a plain cell reads this line and
    // its plain byte, and neither the pointer nor the cell itself.
    struct TSpot {
        // The cell's centre, valid once its plain byte is known.
        float X = 0, Y = 0;
        uint32_t Incarnation = 0;
    };

    // A number for the cell; its incarnation is IncarnationAt.
    uint32_t Acquire(TPathControlerCase* cell) {
        uint32_t i;
        if (!FFree.empty()) {
            i = FFree.front();
            FFree.pop_front();
        } else {
            i = uint32_t(FCells.size());
            // An eighth more at a time rather than twice as much: a large world's index would
            // otherwise hold up to as much room again as its cells need.
            if (FCells.size() == FCells.capacity()) Reserve(FCells.size() + FCells.size() / 8 + 1024);
            FCells.push_back(nullptr);
            FPlain.push_back(kPlainUnknown);
            if (FCells.size() > FSpotRoom) GrowSpots(FCells.capacity());
        }
        FCells[i] = cell;
        FPlain[i] = kPlainUnknown;
        return i;
    }
    void Release(uint32_t i) {
        if (i >= FCells.size() || !FCells[i]) return;
        FCells[i] = nullptr;
        FPlain[i] = kPlainUnknown;
        ++FSpots[i].Incarnation;
        // Oldest first: a number comes back as late as possible, while a search may still
        // hold a record for its last cell.
        FFree.push_back(i);
    }
    // Room for the numbers below n without moving the tables (a world about to make its cells).
    void Reserve(size_t n) {
        if (n <= FCells.capacity()) return;
        FCells.reserve(n);
        FPlain.reserve(n);
        GrowSpots(FCells.capacity());
    }
    // The cell's topology or occupation changed: read it again at its next use.
    void Forget(uint32_t i) {
        if (i < FCells.size()) FPlain[i] = kPlainUnknown;
    }
    // Nil for a number given back.
    TPathControlerCase* CellAt(uint32_t i) const { return i < FCells.size() ? FCells[i] : nullptr; }
    uint32_t IncarnationAt(uint32_t i) const { return FSpots[i].Incarnation; }
    TSpot& SpotAt(uint32_t i) { return FSpots[i]; }
    // The topology's bit number of a plain cell (neither split into small cells nor occupied:
    // its topology alone decides), kNotPlain or kPlainUnknown; a plain cell is alive. One byte
    // a cell: a search tells a wall from ground by it without reading anything else.
    uint8_t PlainAt(uint32_t i) const { return FPlain[i]; }
    void SetPlain(uint32_t i, uint8_t plain) { FPlain[i] = plain; }
    const uint8_t* PlainBytes() const { return FPlain.data(); }
    // One past the largest number handed out.
    uint32_t Size() const { return uint32_t(FCells.size()); }

private:
    // The spots are zeroed by the system as they are first touched (the table is asked of
    // calloc): a large world pays only for the cells its searches have met or that have died.
    void GrowSpots(size_t n) {
        if (n <= FSpotRoom) return;
        auto* spots = static_cast<TSpot*>(std::calloc(n, sizeof(TSpot)));
        if (!spots) throw std::bad_alloc();
        if (FSpots) std::memcpy(static_cast<void*>(spots), FSpots.get(), std::min(FSpotRoom, FCells.size()) * sizeof(TSpot));
        FSpots.reset(spots);
        FSpotRoom = n;
    }
    struct TFree {
        void operator()(TSpot* p) const { std::free(p); }
    };

    std::vector<TPathControlerCase*> FCells;
    std::unique_ptr<TSpot[], TFree> FSpots;
    size_t FSpotRoom = 0;
    std::vector<uint8_t> FPlain;
    std::deque<uint32_t> FFree;
};
