/*
 * Keeps a unit's recent positions in a ring of nodes and replays them a given delay behind. Push
 * writes at FWriter; Update moves FReader along the track, with FFraction telling how far it is
 * towards the next node, and GetCurrent turns that into a position. Each node's Ecart is the time
 * since the node before it, so ages are found by adding gaps back from FLastPush. Equal reader and
 * writer mean a full ring once FHasData is set. Nodes name their floor by an index into FFloors,
 * whose holders lose a floor that goes away.
 */
#include "units/anim/movement/PositionAccumulator.h"

#include <cmath>

#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"

XAL_IMPLEMENT_CLASS(TKillableListForPositionAccumulator)
XAL_MARK_INTERNAL(TKillableListForPositionAccumulator)
XAL_IMPLEMENT_CLASS(TPositionAccumulator)
XAL_MARK_INTERNAL(TPositionAccumulator)

void TKillableListForPositionAccumulator::OnRemove(TKillableXalObject* member) {
    TKillableList_OneKillableXalObject::OnRemove(member);
    if (Accumulator) Accumulator->OnPlancherRemoved(Index);
}

void TPositionAccumulator::ReleaseResources() {
    for (TKillableListForPositionAccumulator*& h : FFloors) {
        // Cut first, so that a holder dropping its floor while freed does not call back into the
        // accumulator being released.
        h->Accumulator = nullptr;
        XalFreeAndNil(h);
    }
    FFloors.clear();
    TSuperXalObject::ReleaseResources();
}

int32_t TPositionAccumulator::GetPlancherIndex(TPlancher* floor) {
    // A known floor keeps its index, otherwise the first empty holder is reused, otherwise one is
    // added. With holders A, empty, B, floor B gives 2 and a new floor C fills 1. A null floor
    // also takes the first empty holder, but leaves it empty.
    for (int32_t i = int32_t(FFloors.size()) - 1; i >= 0; --i)
        if (floor && FFloors[size_t(i)]->GetObject() == floor) return i;
    for (int32_t i = 0; i < int32_t(FFloors.size()); ++i)
        if (!FFloors[size_t(i)]->GetObject()) {
            if (floor) FFloors[size_t(i)]->SetObject(floor);
            return i;
        }
    auto* h = XalNew<TKillableListForPositionAccumulator>();
    h->Accumulator = this;
    h->Index = int32_t(FFloors.size());
    if (floor) h->SetObject(floor);
    FFloors.push_back(h);
    return h->Index;
}

TPlancher* TPositionAccumulator::GetPlancher(int32_t index) const {
    TPlancher* floor = index >= 0 && index < int32_t(FFloors.size())
                           ? static_cast<TPlancher*>(FFloors[size_t(index)]->GetObject())
                           : nullptr;
    // A floor that has gone, or an index out of range, falls back to the game world's own floor,
    // which is null without a world.
    if (floor) return floor;
    TGameWorld* world = CurrentGameWorld();
    return world ? world->GetPlancher() : nullptr;
}

int32_t TPositionAccumulator::Count() const {
    if (!FHasData || !Length()) return 0;
    if (FWriter == FReader) return Length();
    // With 8 slots, writer 2 and reader 6, this gives (2 - 6 + 8) % 8 = 4 nodes.
    return (FWriter - FReader + Length()) % Length();
}

void TPositionAccumulator::Grow() {
    const int32_t old = Length();
    std::vector<TPositionNode> nodes;
    nodes.reserve(size_t(old + kGrowBy));
    // Copies from the oldest node on, so the ring is unrolled: with 4 slots and reader 2, slots 2,
    // 3, 0, 1 become 0 to 3 and the writer goes to 4. The reader keeps its node and its successor,
    // so FFraction stays valid.
    for (int32_t k = 0, i = FReader; k < old; ++k, i = Next(i)) nodes.push_back(FNodes[size_t(i)]);
    nodes.resize(size_t(old + kGrowBy));
    FNodes.swap(nodes);
    FReader = 0;
    FWriter = old;
}

bool TPositionAccumulator::Trim() {
    if (!FHasData || Length() == 0) return false;
    // The oldest node a replay kDelay behind can still start from: walking back from the
    // newest until the nodes' gaps add up to the window.
    int32_t keep = Newest();
    double age = 0;
    while (keep != FReader && age < kKeepSeconds) {
        age += FNodes[size_t(keep)].Ecart;
        keep = Prev(keep);
    }
    if (keep == FReader) {
        // Every node is still needed: false makes Push grow the ring, until the bound is reached.
        if (Length() < kMaxNodes) return false;
        keep = Next(FReader);  // full at the bound: the oldest goes
    }
    FReader = keep;
    FFraction = 0;
    return true;
}

void TPositionAccumulator::Push(const TD3DVector& position, const TD3DVector& orientation, float gap,
                                TPlancher* floor, double now) {
    if (!std::isfinite(gap) || gap < 0) gap = 0;
    FLastPush = now;
    // Room is made before writing, because in a full ring the writer's slot holds the oldest node.
    if (FWriter == FReader && (!FHasData || !Trim())) Grow();
    FHasData = true;
    TPositionNode& n = FNodes[size_t(FWriter)];
    n.Position = position;
    n.Orientation = orientation;
    n.Ecart = gap;
    n.PlancherIndex = GetPlancherIndex(floor);
    // A change of floor is never interpolated: the replay jumps to the new node.
    if (FWriter != FReader && n.PlancherIndex != FNodes[size_t(Prev(FWriter))].PlancherIndex) {
        // The nodes before this one leave the track, which restarts with a single node.
        FReader = FWriter;
        FFraction = 0;
    }
    FWriter = Next(FWriter);
    FIdle = false;
}

void TPositionAccumulator::AdvanceBy(double t) {
    double consumed = 0;
    while (consumed < t) {
        const int32_t next = Next(FReader);
        if (next == FWriter) {
            FFraction = 0;
            return;
        }
        const double g = FNodes[size_t(next)].Ecart;
        const double r = t - consumed;
        if (g <= 0) {  // a segment of no duration: skipped
            FReader = next;
            FFraction = 0;
            continue;
        }
        const double left = FFraction != 0 ? g * (1 - FFraction) : g;
        if (r > left) {
            consumed += left;
            FFraction = 0;
            FReader = next;
        } else {
            FFraction = float(FFraction + r / g);
            return;
        }
    }
}

// Places the reader by age instead of by steps. With the newest node 0.1 s old, gaps of 0.25 and a
// delay of 0.5, the ages run 0.1, 0.35, 0.6; the reader lands on the node aged 0.6 with fraction
// (0.6 - 0.5) / 0.25 = 0.4.
void TPositionAccumulator::SeekBack(double delay, double now) {
    double age = now - FLastPush;  // of the newest node
    int32_t c = Newest();
    while (age < delay && c != FReader) {
        age += FNodes[size_t(c)].Ecart;
        c = Prev(c);
    }
    FFraction = 0;
    // Less track than the delay: the replay waits on the oldest node and seeks again next time
    // instead of advancing ahead of the delay.
    FShortTrack = age < delay;
    // The reader's own segment is a legal place to land: stopping short of it would hold the
    // mirror on the reader's node for as long as that segment lasts.
    if (c == Newest() || age < delay) {
        if (c != FReader) FReader = c;
        return;
    }
    FReader = c;
    const TPositionNode& next = FNodes[size_t(Next(c))];
    if (next.PlancherIndex == FNodes[size_t(c)].PlancherIndex && next.Ecart > 0) {
        const double f = (age - delay) / next.Ecart;
        FFraction = float(f < 0 ? 0 : f > 1 ? 1 : f);
    }
}

void TPositionAccumulator::GetCurrent(TReplay& out) const {
    const TPositionNode& n = FNodes[size_t(FReader)];
    out.Plancher = GetPlancher(n.PlancherIndex);
    out.Position = n.Position;
    // Only the position is blended; the orientation changes when the reader reaches the next node.
    // At fraction 0.25 between x 4 and 8, x is 5.
    out.Orientation = n.Orientation;
    const int32_t next = Next(FReader);
    if (FFraction != 0 && next != FWriter && FNodes[size_t(next)].PlancherIndex == n.PlancherIndex) {
        const TD3DVector& p = FNodes[size_t(next)].Position;
        const float f = FFraction;
        out.Position = {n.Position.x * (1 - f) + p.x * f, n.Position.y * (1 - f) + p.y * f,
                        n.Position.z * (1 - f) + p.z * f};
    }
}

void TPositionAccumulator::Update(double delay, double now, TReplay& out) {
    if (!FHasData) {
        out = TReplay{};
        return;
    }
    if (delay == 0) {
        FReader = Newest();
        FFraction = 0;
        FIdle = true;
        out.Replaying = true;
        GetCurrent(out);
    } else {
        // Nothing was pushed for longer than the delay, so the replay has caught up and rests on
        // the newest node. SeekBack stays there and clears FShortTrack.
        if (now - delay > FLastPush) {
            FReader = Newest();
            FFraction = 0;
            SeekBack(delay, now);
            FSeekTime = now;
            FIdle = true;
            out.Replaying = false;
        } else {
            if (FReader != Newest()) {
                // Stepping by elapsed time is the normal case. A fresh seek, at least once 5
                // seconds have passed since the last, corrects drift from the delay; it also
                // serves a short track and a long next segment, 1 s or more for a delay of 0.5.
                if (!FShortTrack && FLastUpdate > 0 && 2 * delay > FNodes[size_t(Next(FReader))].Ecart &&
                    now - FSeekTime < 5.0) {
                    AdvanceBy(now - FLastUpdate);
                } else {
                    SeekBack(delay, now);
                    FSeekTime = now;
                }
            }
            FIdle = false;
            out.Replaying = true;
        }
        GetCurrent(out);
    }
    FLastUpdate = now;
}

bool TPositionAccumulator::IsIdle(double delay, double now) const {
    if (delay == 0) return FIdle && FLastPush != now;
    // With a delay, the track is idle when flagged so, when empty, or when the reader stands on
    // the newest node.
    return !(!FIdle && Count() > 0 && FReader != Newest());
}
