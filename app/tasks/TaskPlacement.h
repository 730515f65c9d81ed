#pragma once
// Where a task waits in its layer, as a saved game keeps it, and putting tasks rebuilt by a load
// back there. Two tasks due in one turn run in their list's order, and what each draws from the
// match's generator or takes first (a cell, a target) follows that order: a loaded match plays
// on as the saved one only when its tasks wait where, and in the order, the saved ones did.

#include <cstdint>
#include <vector>

class TTask;

struct TTaskPlace {
    // Turns until its turn slot comes round (1 .. the ring's size), and its place from the
    // slot's head; -1: not in a turn slot.
    int32_t TurnsAhead = -1;
    int32_t SlotRank = -1;
    // Its place among the layer's tasks timed in seconds: the sorted ones first, then those
    // waiting to be sorted in at the next turn (kIncomingRank and up); -1: not timed.
    int32_t TimedRank = -1;
    static constexpr int32_t kIncomingRank = 1000000;
    bool IsSaid() const { return TurnsAhead >= 1 || TimedRank >= 0; }
};

// Where the task waits now; nothing said for a dead task or one outside a ring layer.
TTaskPlace FindTaskPlace(TTask* task);

// Tasks to put back where the save had them, gathered over the whole load and placed at once:
// the order among the placed tasks of a slot or of the timed lists is then the saved one,
// whatever order the load built them in.
class TTaskPlacer {
public:
    // A timed task keeps the due time it has been given.
    void Add(TTask* task, const TTaskPlace& place);
    void PlaceAll();
    bool IsEmpty() const { return FPending.empty(); }

private:
    struct TPending {
        TTask* Task;
        TTaskPlace Place;
    };
    std::vector<TPending> FPending;
};
