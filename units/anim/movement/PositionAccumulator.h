#pragma once
// The track of a moving unit's submitted positions. A local unit is shown at the newest one; a
// mirror replays the track a fixed delay behind, interpolating between positions, so that
// batches that arrive irregularly still give a smooth walk.
//
// The ring keeps only what a replay can still need: nodes older than the replay window are
// dropped before it grows, and it never holds more than kMaxNodes (a stopped machine or a
// chatty peer cannot make it grow without end).

#include <cstdint>
#include <vector>

#include "foundation/containers/FormationListBase.h"
#include "foundation/math/D3DVector.h"

class TPlancher;
class TPositionAccumulator;

// One recorded position. The floor is an index into the accumulator's floor holders; the gap is
// the time in seconds that the movement from the previous node took.
struct TPositionNode {
    TD3DVector Position{};
    TD3DVector Orientation{1, 0, 0};
    int32_t PlancherIndex = 0;
    float Ecart = 0;
};

// Holds one floor of the track weakly.
class TKillableListForPositionAccumulator : public TKillableList_OneKillableXalObject {
    XAL_CLASS(TKillableListForPositionAccumulator, TKillableList_OneKillableXalObject)
public:
    void OnRemove(TKillableXalObject* member) override;
    TPositionAccumulator* Accumulator = nullptr;
    int32_t Index = 0;
};

class TPositionAccumulator : public TSuperXalObject {
    XAL_CLASS(TPositionAccumulator, TSuperXalObject)
public:
    // How far back from the newest node the ring keeps nodes, seconds (the mirrors' delay is
    // 0.5 s; the margin covers a re-seek).
    static constexpr double kKeepSeconds = 2.0;
    static constexpr int32_t kMaxNodes = 256;
    static constexpr int32_t kGrowBy = 10;

    struct TReplay {
        TD3DVector Position{};
        TD3DVector Orientation{1, 0, 0};
        TPlancher* Plancher = nullptr;
        bool Replaying = false;
    };

    void ReleaseResources() override;

    // `now` is the game time in seconds. A non-finite or negative gap counts as 0.
    void Push(const TD3DVector& position, const TD3DVector& orientation, float gap, TPlancher* floor, double now);
    // Where the unit is to be shown `delay` seconds behind the newest position (0: at it).
    void Update(double delay, double now, TReplay& out);
    bool IsIdle(double delay, double now) const;

    int32_t Next(int32_t i) const { return Length() ? (i + 1) % Length() : 0; }
    int32_t Prev(int32_t i) const { return Length() ? (i + Length() - 1) % Length() : 0; }
    int32_t GetPlancherIndex(TPlancher* floor);
    // The holder's floor, or the world's when it is gone.
    TPlancher* GetPlancher(int32_t index) const;
    void OnPlancherRemoved(int32_t index) { (void)index; }

    bool HasData() const { return FHasData; }
    bool GetIdleFlag() const { return FIdle; }
    int32_t Length() const { return int32_t(FNodes.size()); }
    // Nodes waiting between the reader and the writer, the reader's included.
    int32_t Count() const;
    int32_t GetReader() const { return FReader; }
    int32_t GetWriter() const { return FWriter; }
    float GetFraction() const { return FFraction; }
    double GetLastPushTime() const { return FLastPush; }

private:
    void Grow();
    // Drops what the replay can no longer need; true when room was made.
    bool Trim();
    void AdvanceBy(double t);
    void SeekBack(double delay, double now);
    void GetCurrent(TReplay& out) const;
    int32_t Newest() const { return Prev(FWriter); }

    std::vector<TKillableListForPositionAccumulator*> FFloors;  // owned
    std::vector<TPositionNode> FNodes;
    double FLastPush = -1000;
    double FLastUpdate = -1000;
    double FSeekTime = -1000;
    int32_t FReader = 0;
    int32_t FWriter = 0;
    bool FIdle = true;
    bool FHasData = false;
    bool FShortTrack = false;  // the last seek found less track than the delay
    float FFraction = 0;
};
