#pragma once
// Recorded camera animations: a list of camera keys (position, direction, up vector, field of
// view and the time since the previous key) saved as a data-language object file, and the
// mover that plays one on the camera in real time. Camera effects start records during play;
// the tournament editor records, edits and saves them.

#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "render/scene/movers/CameraMover.h"

class TNewList;
class TKillableXalObjectWithData;
class TKillableList_OneKillableXalObject;
class TSuperCameraNavigator;
class TXalViewport;

class TAnimCameraKey : public TSuperXalObject {
    XAL_CLASS(TAnimCameraKey, TSuperXalObject)
public:
    TAnimCameraKey();
    static void RegisterQDLTypeInfo(TXalClassRef self);
    // A negative or non-finite time would extrapolate off the path: a data error, Ignore takes 0.
    void XalLoaded() override;

    static TAnimCameraKey* CreateFromNavigator(TSuperCameraNavigator* navigator, double time);
    // Position, direction, up and field of view of the camera; the time is kept.
    void CaptureFromNavigator(TSuperCameraNavigator* navigator);
    // Every value and the comment.
    TSuperXalObject* Clone(TXalClassRef cls = nullptr) const override;
    TAnimCameraKey* CloneKey() const { return static_cast<TAnimCameraKey*>(Clone()); }
    void CopyFrom(const TAnimCameraKey& other);

    TD3DVector Position{0, 0, 0};
    TD3DVector Direction{1, 0, 0};
    TD3DVector Up{0, 0, 1};
    float Focal = 0.5f;
    double TimeEnSec = 0;
    std::string Comment;
};

class TAnimCameraRecord;

// Reworks a record's working keys once after it is loaded (the editor brings the subclasses).
class TAnimCameraRecordModifior : public TSuperXalObject {
    XAL_CLASS(TAnimCameraRecordModifior, TSuperXalObject)
public:
    virtual void Modify(TAnimCameraRecord* record) { (void)record; }
    void Apply(TAnimCameraRecord* record);
    bool IsApplying() const { return FApplying; }

private:
    bool FApplying = false;
};

// The segment of the keys that a time falls in: keys Previous and Current (Previous −1: key
// Current alone), starting at Start seconds.
struct TAnimCameraSegment {
    int Previous = -1;
    int Current = 0;
    double Start = 0;
};

class TAnimCameraRecord : public TSuperXalObject {
    XAL_CLASS(TAnimCameraRecord, TSuperXalObject)
public:
    TAnimCameraRecord();
    void ReleaseResources() override;
    // Fills the working keys and applies the modifiers.
    void XalLoaded() override;
    void LoadKeysIfPending();

    // ---- keys (the working list: what is played and edited) ----
    int GetKeyCount() const { return int(FKeys.size()); }
    TAnimCameraKey* GetKey(int index) const;
    // The record owns the key.
    void AddKey(TAnimCameraKey* key);
    // Appended when index = count.
    void InsertKey(int index, TAnimCameraKey* key);
    void DeleteKey(int index);
    void ClearKeys();
    // Clones of the other's keys appended.
    void AppendRecord(const TAnimCameraRecord* other);

    // ---- time ----
    // 0 with fewer than two keys, else the sum of the times of keys 1 … count − 1.
    double GetTotalDuration() const;
    // The sum of the times of keys 1 … n (0 for n ≤ 0).
    double GetTimeAtKey(int n) const;
    double GetPlayTime() const;
    void SetPlayTime(double t);
    void Play();
    void Stop();
    bool IsPlaying() const { return FPlaying; }
    // A fractional key index.
    double GetPlayPosition() const;

    // ---- playing ----
    TAnimCameraSegment FindSegment(double t) const;
    // A new key, the caller's.
    TAnimCameraKey* InterpolatedKeyAt(double t) const;
    // The same into an existing key.
    void InterpolateInto(double t, TAnimCameraKey& out) const;
    // The same within a segment found beforehand (by prefix sums when sampling a long record).
    void InterpolateInSegment(const TAnimCameraSegment& seg, double t, TAnimCameraKey& out) const;
    void ApplyKey(int index);
    void ApplyAtPlayTime(bool& ended);
    void SetNavigator(TSuperCameraNavigator* navigator) { FNavigator = navigator; }
    TSuperCameraNavigator* GetNavigator() const { return FNavigator; }

    // Writes the record as a data-language object file; an error box on failure.
    bool SaveToFile(const std::string& name);
    // Players hold the record through it, so that a released record drops out of every one.
    TKillableXalObjectWithData* GetKillableHolder();

    bool ModifiersApplied() const { return FModifiersApplied; }

    TNewList* AnimCameraKeyList = nullptr;  // the keys as saved (owned, with its keys)
    TNewList* ModifiorList = nullptr;       // owned, with its modifiers

private:
    void ApplyKeyValues(const TAnimCameraKey& key);

    bool FModifiersApplied = false;
    bool FKeysPending = false;
    TKillableXalObjectWithData* FHolder = nullptr;
    TAnimCameraKey* FInterpolationKey = nullptr;
    TSuperCameraNavigator* FNavigator = nullptr;
    std::vector<TAnimCameraKey*> FKeys;  // owned
    double FStartTime = 0;
    bool FPlaying = false;
    double FPlayTime = 0;
};

// The segment lookup of a record whose times are summed once (key k's start in prefix[k − 1]):
// a binary search instead of the walk, for long records.
TAnimCameraSegment FindAnimCameraSegmentByPrefixSums(const std::vector<double>& prefix, double t);

class TAnimCameraPlayer : public TSuperCameraMover {
    XAL_CLASS(TAnimCameraPlayer, TSuperCameraMover)
public:
    void Create(TSuperCameraNavigatorWithMover* navigator, TXalViewport* viewport);
    void ReleaseResources() override;

    // Holds the record through its killable holder and gives it the player's navigator.
    void SetRecord(TAnimCameraRecord* record);
    // Nil when none is held or it was released.
    TAnimCameraRecord* GetRecord() const;
    void SetPlayTime(double t);
    void Play();
    void Stop();
    bool IsPlaying() const { return FPlaying; }

    // A deactivated player stops.
    void ActiveChanged() override;
    // Plays while playing; at the end the camera stays on the last key. A record released
    // meanwhile stops the player.
    void Move() override;

private:
    TXalViewport* FViewport = nullptr;
    TKillableList_OneKillableXalObject* FHolder = nullptr;  // owned
    bool FPlaying = false;
};
