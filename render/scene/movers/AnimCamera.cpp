/*
 * Records camera views as timed keys and plays them back through a navigator. A key's time is the
 * length of the stretch that leads to it from the key before, so the first key's time counts for
 * nothing. A record works on FKeys, its own copies; AnimCameraKeyList is the stored form, read
 * once after loading and rebuilt by SaveToFile. A player reaches its record through a killable
 * holder that the record empties when released, and each Move applies the view for the current
 * clock time until the end is reached.
 */
#include "render/scene/movers/AnimCamera.h"

#include <algorithm>
#include <cmath>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/KillableXalObject.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/scene/movers/CameraEnvironment.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAnimCameraKey)
XAL_IMPLEMENT_CLASS(TAnimCameraRecordModifior)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAnimCameraRecord)
XAL_IMPLEMENT_CLASS(TAnimCameraPlayer)

void TAnimCameraKey::BindProperties(TPropertyBinder<TAnimCameraKey>& b) {
    b.prop("Focal", &TAnimCameraKey::Focal).def(0.5);
    b.prop("TimeEnSec", &TAnimCameraKey::TimeEnSec);
    b.prop("Comment", &TAnimCameraKey::Comment);
}

void TAnimCameraKey::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TAnimCameraKey> t;
    // The vectors are declared here and the plain values in BindProperties; CopyFrom lists them
    // all again, so a new member needs adding there too or clones lose it.
    t.field("Position", TXalExtraKind::Vector, &TAnimCameraKey::Position);
    t.field("Direction", TXalExtraKind::Vector, &TAnimCameraKey::Direction);
    t.field("Up", TXalExtraKind::Vector, &TAnimCameraKey::Up);
}

void TAnimCameraRecord::BindProperties(TPropertyBinder<TAnimCameraRecord>& b) {
    b.prop("AnimCameraKeyList", &TAnimCameraRecord::AnimCameraKeyList).owned().items(TXalItemOwnership::Owns);
    b.prop("ModifiorList", &TAnimCameraRecord::ModifiorList).owned().items(TXalItemOwnership::Owns);
}

// ---- keys ----
TAnimCameraKey::TAnimCameraKey() { RegisterQDLTypeInfoOnce(StaticClass()); }

void TAnimCameraKey::XalLoaded() {
    inherited::XalLoaded();
    // Written as a negated test so that NaN fails it as well as infinities and negatives. A
    // negative time would make the running sums fall, and the segment searches need them to rise
    // or stay level.
    if (!(std::isfinite(TimeEnSec) && TimeEnSec >= 0)) {
        const double bad = TimeEnSec;
        TimeEnSec = 0;
        ShowDataError(this, "TimeEnSec=" + std::to_string(bad) + " : le temps d'une cle doit etre positif ou nul");
    }
}

TAnimCameraKey* TAnimCameraKey::CreateFromNavigator(TSuperCameraNavigator* navigator, double time) {
    auto* k = XalNew<TAnimCameraKey>();
    // With a null navigator the key keeps its default view and still gets its time. The caller
    // owns it.
    k->CaptureFromNavigator(navigator);
    k->TimeEnSec = time;
    return k;
}

void TAnimCameraKey::CaptureFromNavigator(TSuperCameraNavigator* navigator) {
    // Copies the view alone; TimeEnSec and Comment stay as they were, so an existing key can be
    // captured again without losing its timing.
    if (!navigator) return;
    Position = navigator->GetPosition();
    Direction = navigator->GetDirection();
    Up = navigator->GetUp();
    Focal = navigator->GetDirectXFOV();
}

void TAnimCameraKey::CopyFrom(const TAnimCameraKey& o) {
    Position = o.Position;
    Direction = o.Direction;
    Up = o.Up;
    Focal = o.Focal;
    TimeEnSec = o.TimeEnSec;
    Comment = o.Comment;
}

TSuperXalObject* TAnimCameraKey::Clone(TXalClassRef cls) const {
    // Another class goes to the inherited clone; null or this very class takes the direct copy.
    if (cls && cls != StaticClass()) return inherited::Clone(cls);
    auto* k = XalNew<TAnimCameraKey>();
    k->CopyFrom(*this);
    return k;
}

void TAnimCameraRecordModifior::Apply(TAnimCameraRecord* record) {
    // Raised exactly while Modify runs, and lowered on a throw too, so a failing modifier does not
    // stay marked as applying.
    FApplying = true;
    try {
        Modify(record);
    } catch (...) {
        FApplying = false;
        throw;
    }
    FApplying = false;
}

// ---- records ----
TAnimCameraRecord::TAnimCameraRecord() {
    FInterpolationKey = XalNew<TAnimCameraKey>();
    // A loaded record receives its lists from the file and fills its working keys once loaded.
    if (IsCreatingForLoad()) {
        FKeysPending = true;
        return;
    }
    AnimCameraKeyList = XalNew<TNewList>();
    ModifiorList = XalNew<TNewList>();
}

void TAnimCameraRecord::ReleaseResources() {
    // Frees the working keys only. The stored list holds separate objects, so freeing it below
    // does not free a key twice.
    ClearKeys();
    // Players let go of it before it goes.
    if (FHolder) {
        // The data is cleared before the kill, so a player asking through the holder finds null
        // and not a dying record.
        FHolder->SetData(nullptr);
        FHolder->Kill();
        FHolder = nullptr;
    }
    XalFreeAndNil(AnimCameraKeyList);
    XalFreeAndNil(ModifiorList);
    XalFreeAndNil(FInterpolationKey);
    inherited::ReleaseResources();
}

void TAnimCameraRecord::XalLoaded() {
    inherited::XalLoaded();
    LoadKeysIfPending();
}

void TAnimCameraRecord::LoadKeysIfPending() {
    if (!FKeysPending) return;
    // Lowered first: anything below that comes back into this method returns at once and cannot
    // load the keys twice.
    FKeysPending = false;
    if (AnimCameraKeyList)
        for (int i = 0; i < AnimCameraKeyList->GetCount(); ++i)
            if (auto* k = dynamic_cast<TAnimCameraKey*>(static_cast<TSuperXalObject*>(AnimCameraKeyList->GetItem(i)))) {
                // Keys written inside the record are not told they were loaded: their checks
                // run here, before they are played (a second run finds nothing more).
                if (GetQDLName(k).empty()) k->XalLoaded();
                // The working list gets a clone, because the stored list owns the original and
                // SaveToFile frees it.
                FKeys.push_back(k->CloneKey());
            }
    if (ModifiorList && ModifiorList->GetCount() > 0 && !FModifiersApplied) {
        // Modifiers run in list order once all keys are in place. The flag is set beforehand, so a
        // modifier that throws is not run again.
        FModifiersApplied = true;
        for (int i = 0; i < ModifiorList->GetCount(); ++i)
            if (auto* m = dynamic_cast<TAnimCameraRecordModifior*>(static_cast<TSuperXalObject*>(ModifiorList->GetItem(i))))
                m->Apply(this);
    }
}

TAnimCameraKey* TAnimCameraRecord::GetKey(int index) const {
    return index >= 0 && index < GetKeyCount() ? FKeys[size_t(index)] : nullptr;
}

void TAnimCameraRecord::AddKey(TAnimCameraKey* key) {
    // The record takes the key over: DeleteKey and ClearKeys free it.
    if (key) FKeys.push_back(key);
}

void TAnimCameraRecord::InsertKey(int index, TAnimCameraKey* key) {
    if (!key) return;
    // Out-of-range positions move to the nearest end: with 4 keys, -3 inserts at 0 and 99 appends
    // at 4.
    index = std::clamp(index, 0, GetKeyCount());
    FKeys.insert(FKeys.begin() + index, key);
}

void TAnimCameraRecord::DeleteKey(int index) {
    if (index < 0 || index >= GetKeyCount()) return;
    TAnimCameraKey* k = FKeys[size_t(index)];
    FKeys.erase(FKeys.begin() + index);
    XalFree(k);
}

void TAnimCameraRecord::ClearKeys() {
    for (TAnimCameraKey* k : FKeys) XalFree(k);
    FKeys.clear();
}

void TAnimCameraRecord::AppendRecord(const TAnimCameraRecord* other) {
    if (!other || other == this) {
        if (other == this) {
            // The count is fixed before the loop, since each push lengthens the list being read
            // and the loop would never end. Indexing also survives the vector moving its storage.
            // Three keys become six.
            const size_t n = FKeys.size();
            for (size_t i = 0; i < n; ++i) FKeys.push_back(FKeys[i]->CloneKey());
        }
        return;
    }
    for (const TAnimCameraKey* k : other->FKeys) FKeys.push_back(k->CloneKey());
}

double TAnimCameraRecord::GetTotalDuration() const {
    if (FKeys.size() < 2) return 0;
    double total = 0;
    // Starts at 1 because nothing leads to key 0: times 5, 2, 3 last 5 seconds, not 10.
    for (size_t i = 1; i < FKeys.size(); ++i) total += FKeys[i]->TimeEnSec;
    return total;
}

double TAnimCameraRecord::GetTimeAtKey(int n) const {
    double total = 0;
    // With times 5, 2, 3, key 1 is reached at 2 and key 2 at 5. An index past the end gives the
    // full duration; zero or less gives 0.
    for (int i = 1; i <= n && i < GetKeyCount(); ++i) total += FKeys[size_t(i)]->TimeEnSec;
    return total;
}

double TAnimCameraRecord::GetPlayTime() const {
    const double t = FPlaying ? CameraEnvironment().NonPausableClock() - FStartTime : FPlayTime;
    // Capped at the duration, so a finished record reports its end however long the clock has run
    // since.
    return std::min(t, GetTotalDuration());
}

void TAnimCameraRecord::SetPlayTime(double t) {
    // Both forms are stored so the call works stopped or playing: at clock 100, setting 4 puts the
    // start at 96, and a playing record reads 7 at clock 103 if it lasts that long.
    FPlayTime = t;
    FStartTime = CameraEnvironment().NonPausableClock() - t;
}

void TAnimCameraRecord::Play() {
    // Starts from the time last set. As Stop does not store the time reached, playing again after
    // a stop goes back to that point.
    FStartTime = CameraEnvironment().NonPausableClock() - FPlayTime;
    FPlaying = true;
}

// The stored time is not updated: a stopped record reports the time last set.
void TAnimCameraRecord::Stop() { FPlaying = false; }

TAnimCameraSegment TAnimCameraRecord::FindSegment(double t) const {
    const int n = GetKeyCount();
    TAnimCameraSegment seg;
    int k = 0;
    double s = 0;
    if (GetTotalDuration() != 0) {
        bool found = false;
        for (int i = 1; i < n; ++i) {
            const double dt = FKeys[size_t(i)]->TimeEnSec;
            // The strict test gives a boundary to the later segment. With times 5, 2, 3, a time of
            // 1 falls in segment 1 from 0, and a time of 2 in segment 2 from 2. A stretch of zero
            // length is passed over.
            if (t < s + dt) {
                k = i;
                found = true;
                break;
            }
            s += dt;
        }
        // At or past the end the answer is key 0, so callers that want the last key compare with
        // the total duration first, as ApplyAtPlayTime and GetPlayPosition do.
        if (!found) {
            k = 0;
            s = 0;
        }
    } else {
        // With no duration the last key wins: three keys of time zero give segment 2 from 0. One
        // key gives 0 and none gives -1, and both leave by the return below.
        k = n - 1;
        s = 0;
    }
    if (k <= 0) return seg;  // key 0 alone
    seg.Previous = k - 1;
    seg.Current = k;
    seg.Start = s;
    return seg;
}

TAnimCameraSegment FindAnimCameraSegmentByPrefixSums(const std::vector<double>& prefix, double t) {
    // prefix[i] = the sum of the times of keys 1 … i + 1, so segment k ends at prefix[k − 1].
    TAnimCameraSegment seg;
    // Matches FindSegment for a zero total: sums {0, 0} stand for three keys and give previous 1,
    // current 2.
    if (prefix.empty() || prefix.back() == 0) {
        if (prefix.empty()) return seg;
        seg.Previous = int(prefix.size()) - 1;
        seg.Current = int(prefix.size());
        return seg;
    }
    // Finds the first sum strictly above t, which agrees with the strict test in FindSegment. Sums
    // {2, 5} and t = 2 find the 5, so k is 2 and the start is 2. The sums must not decrease, or
    // the binary search fails.
    const auto it = std::upper_bound(prefix.begin(), prefix.end(), t);
    if (it == prefix.end()) return seg;
    const int k = int(it - prefix.begin()) + 1;
    seg.Previous = k - 1;
    seg.Current = k;
    seg.Start = k >= 2 ? prefix[size_t(k - 2)] : 0;
    return seg;
}

void TAnimCameraRecord::InterpolateInto(double t, TAnimCameraKey& out) const {
    if (FKeys.empty()) {
        // Nothing recorded: the key of a new record.
        const TAnimCameraKey blank;
        out.CopyFrom(blank);
        return;
    }
    InterpolateInSegment(FindSegment(t), t, out);
}

void TAnimCameraRecord::InterpolateInSegment(const TAnimCameraSegment& seg, double t, TAnimCameraKey& out) const {
    // A segment may come from a caller's own search, so one that does not fit this record's keys
    // yields a blank key, not an out-of-range read.
    if (seg.Current < 0 || seg.Current >= GetKeyCount() || seg.Previous >= seg.Current) {
        const TAnimCameraKey blank;
        out.CopyFrom(blank);
        return;
    }
    const TAnimCameraKey& cur = *FKeys[size_t(seg.Current)];
    // No earlier key, or a stretch of zero length, takes the current key as it is; this also keeps
    // the division below from dividing by zero.
    if (seg.Previous < 0 || cur.TimeEnSec == 0) {
        out.Position = cur.Position;
        out.Direction = cur.Direction;
        out.Up = cur.Up;
        out.Focal = cur.Focal;
        out.TimeEnSec = 0;
        return;
    }
    const TAnimCameraKey& prev = *FKeys[size_t(seg.Previous)];
    // With times 5, 2, 3 and t = 3, segment 2 starts at 2, so f is (3 - 2) / 3, a third of the way
    // from key 1 to key 2.
    const float f = float((t - seg.Start) / cur.TimeEnSec);
    VecLerp(prev.Position, cur.Position, out.Position, f);
    TD3DVector d;
    VecLerp(prev.Direction, cur.Direction, d, f);
    // Opposite directions cancel halfway; normalising nothing would give +x, a jump of the view.
    if (VecLengthSquared(d) < 1e-12f) d = prev.Direction;
    // A straight blend of two unit vectors is shorter than one: halfway between perpendicular
    // directions it is about 0.71 long.
    VecNormalize(d);
    out.Direction = d;
    VecLerp(prev.Up, cur.Up, out.Up, f);
    out.Focal = prev.Focal + (cur.Focal - prev.Focal) * f;
    // In an interpolated key this is the time since the segment began, not the length of a stretch
    // as in a recorded key.
    out.TimeEnSec = t - seg.Start;
}

TAnimCameraKey* TAnimCameraRecord::InterpolatedKeyAt(double t) const {
    auto* k = XalNew<TAnimCameraKey>();
    InterpolateInto(t, *k);
    return k;
}

double TAnimCameraRecord::GetPlayPosition() const {
    const int n = GetKeyCount();
    const double t = GetPlayTime();
    // Answers a fractional key index: with times 5, 2, 3 a play time of 3 gives 1/3 + 1, about
    // 1.33. At the end it is the last index, and 0 without keys.
    if (t >= GetTotalDuration()) return n > 0 ? n - 1 : 0;
    const TAnimCameraSegment seg = FindSegment(t);
    if (seg.Previous >= 0 && FKeys[size_t(seg.Current)]->TimeEnSec != 0)
        return (t - seg.Start) / FKeys[size_t(seg.Current)]->TimeEnSec + (seg.Current - 1);
    return seg.Current;
}

void TAnimCameraRecord::ApplyKeyValues(const TAnimCameraKey& key) {
    if (!FNavigator) return;
    FNavigator->SetUp(key.Up);
    FNavigator->SetPositionAndDirection(key.Position, key.Direction);
    FNavigator->SetDirectXFOV(key.Focal);
}

void TAnimCameraRecord::ApplyKey(int index) {
    if (const TAnimCameraKey* k = GetKey(index)) ApplyKeyValues(*k);
}

void TAnimCameraRecord::ApplyAtPlayTime(bool& ended) {
    const double t = GetPlayTime();
    if (t < GetTotalDuration()) {
        // Reuses one working key, so playing does not allocate a key for each move.
        InterpolateInto(t, *FInterpolationKey);
        ApplyKeyValues(*FInterpolationKey);
        ended = false;
        return;
    }
    // The end shows the last key exactly, as a lookup there would fall back to key 0. An empty
    // record also ends, leaving the camera where it is.
    if (!FKeys.empty()) ApplyKeyValues(*FKeys.back());
    ended = true;
}

bool TAnimCameraRecord::SaveToFile(const std::string& name) {
    // The file must not carry the record's own database name; it goes back afterwards.
    TQDLDatabase* db = TQDLDatabase::Global();
    std::string registered = db ? GetQDLName(this) : std::string();
    if (!registered.empty()) db->RemoveName(registered);
    bool ok = false;
    try {
        if (!AnimCameraKeyList) AnimCameraKeyList = XalNew<TNewList>();
        // The stored list is rebuilt from clones of the working keys, which stay untouched by the
        // save. Old items are freed before Clear drops the pointers to them, and each clone is
        // adopted so that the list owns it.
        XalFreeOwnedItems(AnimCameraKeyList);
        AnimCameraKeyList->Clear();
        for (const TAnimCameraKey* k : FKeys) {
            TAnimCameraKey* c = k->CloneKey();
            AnimCameraKeyList->Add(c);
            AnimCameraKeyList->AdoptItem(c);
        }
        TQDLDatabase_Save* saver = TQDLDatabase_Save::Global();
        ok = saver && saver->SaveObject(name, this);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok)
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                             "Une errreur s'est produite lors de la sauvegarde du fichier :[" + name + "]");
    // Reached after a failed save too, because standard exceptions are turned into ok = false
    // above.
    if (!registered.empty() && db) db->AddObject(registered, this);
    return ok;
}

TKillableXalObjectWithData* TAnimCameraRecord::GetKillableHolder() {
    // One holder serves all players of the record, so emptying it on release cuts them all off
    // together.
    if (!FHolder) FHolder = XalNew<TKillableXalObjectWithData>(this);
    return FHolder;
}

// ---- player ----
void TAnimCameraPlayer::Create(TSuperCameraNavigatorWithMover* navigator, TXalViewport* viewport) {
    CreateForNavigator(navigator);
    FViewport = viewport;
    if (!FHolder) FHolder = XalNew<TKillableList_OneKillableXalObject>();
}

void TAnimCameraPlayer::ReleaseResources() {
    XalFreeAndNil(FHolder);
    inherited::ReleaseResources();
}

void TAnimCameraPlayer::SetRecord(TAnimCameraRecord* record) {
    if (!FHolder) FHolder = XalNew<TKillableList_OneKillableXalObject>();
    FHolder->SetObject(record ? record->GetKillableHolder() : nullptr);
    // The record gets the navigator the player has at this moment, so Create has to come before
    // SetRecord.
    if (record) record->SetNavigator(FNavigator);
}

TAnimCameraRecord* TAnimCameraPlayer::GetRecord() const {
    if (!FHolder) return nullptr;
    auto* h = dynamic_cast<TKillableXalObjectWithData*>(FHolder->GetObject());
    // The unchecked cast relies on SetRecord, which stores only holders made by GetKillableHolder.
    // A released record leaves null data here.
    return h ? static_cast<TAnimCameraRecord*>(h->GetData()) : nullptr;
}

void TAnimCameraPlayer::SetPlayTime(double t) {
    if (TAnimCameraRecord* r = GetRecord()) r->SetPlayTime(t);
}

void TAnimCameraPlayer::Play() {
    // Set even without a record; the next Move then finds none and clears it.
    FPlaying = true;
    if (TAnimCameraRecord* r = GetRecord()) r->Play();
}

void TAnimCameraPlayer::Stop() {
    // An idle player leaves the record alone, as another player may be running it.
    if (!FPlaying) return;
    FPlaying = false;
    if (TAnimCameraRecord* r = GetRecord()) r->Stop();
}

void TAnimCameraPlayer::ActiveChanged() {
    inherited::ActiveChanged();
    // Deactivating stops playback, and activating again does not resume it.
    if (!FActive) Stop();
}

void TAnimCameraPlayer::Move() {
    if (!FPlaying) return;
    TAnimCameraRecord* r = GetRecord();
    if (!r) {
        // Its record was released: nothing left to play.
        FPlaying = false;
        return;
    }
    bool ended = false;
    r->ApplyAtPlayTime(ended);
    if (ended) {
        // Both flags drop together: the record stops following the clock and later moves return at
        // once.
        r->Stop();
        FPlaying = false;
    }
}
