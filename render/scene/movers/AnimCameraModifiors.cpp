/*
 * Extends or smooths a camera record's working keys. Three modifiers append cloned keys at the
 * end, and the fourth replaces the whole list with a resampled, averaged path. Each Modify first
 * has the pending saved keys copied in, then reads the keys as they stand, so applying several in
 * another order can give another path. New keys go to AddKey, which takes ownership, and sources
 * are cloned because a key belongs to one record. A key's time counts from the key before it, so
 * the time given to an appended key sets how long the camera takes to reach it.
 */
#include "render/scene/movers/AnimCameraModifiors.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAnimCameraRecordModifior_AddAtEnd)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAnimCameraRecordModifior_AddPause)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAnimCameraRecordModifior_AddLiaison)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAnimCameraRecordModifior_Flouification)

void TAnimCameraRecordModifior_AddAtEnd::BindProperties(TPropertyBinder<TAnimCameraRecordModifior_AddAtEnd>& b) {
    b.prop("CameraRecord", &TAnimCameraRecordModifior_AddAtEnd::CameraRecord);
    // The list owns its records, whereas CameraRecord above is bound as a plain reference.
    b.prop("CameraRecordList", &TAnimCameraRecordModifior_AddAtEnd::CameraRecordList).owned().items(TXalItemOwnership::Owns);
}

void TAnimCameraRecordModifior_AddPause::BindProperties(TPropertyBinder<TAnimCameraRecordModifior_AddPause>& b) {
    b.prop("Duree", &TAnimCameraRecordModifior_AddPause::Duree);
}

void TAnimCameraRecordModifior_AddLiaison::BindProperties(TPropertyBinder<TAnimCameraRecordModifior_AddLiaison>& b) {
    b.prop("Duree", &TAnimCameraRecordModifior_AddLiaison::Duree);
    b.prop("NextCameraRecord", &TAnimCameraRecordModifior_AddLiaison::NextCameraRecord);
}

void TAnimCameraRecordModifior_Flouification::BindProperties(TPropertyBinder<TAnimCameraRecordModifior_Flouification>& b) {
    b.prop("Radius", &TAnimCameraRecordModifior_Flouification::Radius);
    b.prop("OnlyPosition", &TAnimCameraRecordModifior_Flouification::OnlyPosition);
}

namespace {

// The keys of the record read, pending ones copied in first.
void LoadKeys(TAnimCameraRecord* record) {
    // Without this, a record whose saved keys are still pending would be counted and read without
    // them.
    if (record) record->LoadKeysIfPending();
}

struct TFreeKey {
    // Copies not yet handed to a record are freed through XalFree, so an early exit leaks none.
    void operator()(TAnimCameraKey* k) const { XalFree(k); }
};
using TKeyCopy = std::unique_ptr<TAnimCameraKey, TFreeKey>;

}  // namespace

// ---- append ----
TAnimCameraRecordModifior_AddAtEnd::TAnimCameraRecordModifior_AddAtEnd() {
    // During loading the list stays null here, which is why Modify tests it before use.
    if (!IsCreatingForLoad()) CameraRecordList = XalNew<TNewList>();
}

void TAnimCameraRecordModifior_AddAtEnd::ReleaseResources() {
    XalFreeAndNil(CameraRecordList);
    inherited::ReleaseResources();
}

void TAnimCameraRecordModifior_AddAtEnd::Modify(TAnimCameraRecord* record) {
    if (!record) return;
    LoadKeys(record);
    std::vector<TAnimCameraRecord*> sources;
    // CameraRecord wins: when it is set, the list is ignored.
    if (CameraRecord) {
        sources.push_back(CameraRecord);
    } else if (CameraRecordList) {
        for (int i = 0; i < CameraRecordList->GetCount(); ++i)
            if (auto* r = dynamic_cast<TAnimCameraRecord*>(CameraRecordList->GetItem(i))) sources.push_back(r);
    }
    // Copies first: appending to a record while reading it would read the keys just added.
    std::vector<TKeyCopy> copies;
    for (TAnimCameraRecord* r : sources) {
        LoadKeys(r);
        for (int i = 0; i < r->GetKeyCount(); ++i) copies.emplace_back(r->GetKey(i)->CloneKey());
    }
    // Each copy keeps its own time, including a source's first key, whose time now counts as the
    // travel from the previous key. With 0 there, the camera cuts straight to the source's start.
    for (TKeyCopy& k : copies) record->AddKey(k.release());
}

// ---- pause and link ----
void TAnimCameraRecordModifior_AddPause::Modify(TAnimCameraRecord* record) {
    if (!record) return;
    LoadKeys(record);
    if (record->GetKeyCount() == 0) return;
    TAnimCameraKey* k = record->GetKey(record->GetKeyCount() - 1)->CloneKey();
    // Two successive keys with the same view hold the camera still between them. Keys timed 0 and
    // 2 with Duree 1.5 become 0, 2, 1.5, lasting 3.5 seconds instead of 2.
    k->TimeEnSec = Duree;
    record->AddKey(k);
}

void TAnimCameraRecordModifior_AddLiaison::Modify(TAnimCameraRecord* record) {
    if (!record || !NextCameraRecord) return;
    LoadKeys(record);
    LoadKeys(NextCameraRecord);
    if (NextCameraRecord->GetKeyCount() == 0) return;
    TAnimCameraKey* k = NextCameraRecord->GetKey(0)->CloneKey();
    // Replaces the time the key had in its own record. If this record is empty, the copy becomes
    // key 0, whose time does not count in the duration.
    k->TimeEnSec = Duree;
    record->AddKey(k);
}

// ---- blur ----
int TAnimCameraRecordModifior_Flouification::WindowSamples(double radius) {
    // A radius of 0.1 gives 5, and 1.5 gives 7.5, rounded up to 8, then 9 to be odd.
    int n = std::max(int(std::ceil(radius * 5)), 5);
    if (n % 2 == 0) ++n;
    return n;
}

namespace {

// Running sums of the resampled keys, so each window's mean costs two reads whatever its width.
struct TKeySums {
    explicit TKeySums(const std::vector<TKeyCopy>& keys) {
        const size_t m = keys.size();
        // Entry i holds the sum of the first i keys. The extra zero in front lets a window
        // starting at key 0 use the same subtraction as the others.
        Position.assign(m + 1, {0, 0, 0});
        Direction.assign(m + 1, {0, 0, 0});
        Up.assign(m + 1, {0, 0, 0});
        Focal.assign(m + 1, 0);
        for (size_t i = 0; i < m; ++i) {
            const TAnimCameraKey& k = *keys[i];
            Position[i + 1] = Add(Position[i], k.Position);
            Direction[i + 1] = Add(Direction[i], k.Direction);
            Up[i + 1] = Add(Up[i], k.Up);
            Focal[i + 1] = Focal[i] + k.Focal;
        }
    }
    struct TSum {
        double x, y, z;
    };
    static TSum Add(const TSum& s, const TD3DVector& v) { return {s.x + v.x, s.y + v.y, s.z + v.z}; }
    static TD3DVector Mean(const std::vector<TSum>& sums, size_t from, size_t to) {
        const double count = double(to - from);
        return {float((sums[to].x - sums[from].x) / count), float((sums[to].y - sums[from].y) / count),
                float((sums[to].z - sums[from].z) / count)};
    }
    std::vector<TSum> Position, Direction, Up;
    std::vector<double> Focal;
};

// The mean direction normalised; one that averages to nothing keeps the key's own.
TD3DVector MeanDirection(const TD3DVector& mean, const TD3DVector& own) {
    // Averaging shortens unit vectors, (1,0,0) and (0,1,0) giving a length near 0.71, hence the
    // normalising. Opposite vectors cancel out and leave nothing to normalise.
    TD3DVector d = VecLengthSquared(mean) < 1e-12f ? own : mean;
    VecNormalize(d);
    return d;
}

}  // namespace

void TAnimCameraRecordModifior_Flouification::Modify(TAnimCameraRecord* record) {
    if (!record) return;
    LoadKeys(record);
    const int count = record->GetKeyCount();
    if (count < 2) return;
    const double radius = Radius;
    if (!(std::isfinite(radius) && radius > 0)) {
        ShowDataError(this, "Radius=" + std::to_string(radius) + " : le rayon du flou doit etre positif");
        return;
    }
    const int n = WindowSamples(radius);
    // n steps span exactly the radius in seconds, so the window reaches that far on each side.
    const double step = radius / n;
    const double duration = record->GetTotalDuration();
    // Written as a negated comparison so that a NaN duration is refused too. Radius 0.01 gives
    // steps of 0.002 s, so paths beyond about 200 s are refused.
    if (!(duration / step <= MaxSamples)) {
        ShowDataError(this, "Radius=" + std::to_string(radius) + " : plus de " + std::to_string(int(MaxSamples)) +
                                " echantillons pour " + std::to_string(duration) + " s, flou refuse");
        return;
    }

    // Resampled every step seconds, the ends kept as they are.
    std::vector<double> prefix;
    prefix.reserve(size_t(count - 1));
    // Key times 0, 2 and 3 give {2, 5}; key 0 starts at 0 and is left out.
    for (int i = 1; i < count; ++i) prefix.push_back(record->GetTimeAtKey(i));
    std::vector<TKeyCopy> samples;
    samples.emplace_back(record->GetKey(0)->CloneKey());
    samples.back()->TimeEnSec = 0;
    double last = 0;
    for (int k = 1;; ++k) {
        // Multiplying rather than adding step each turn keeps rounding errors from piling up.
        const double t = k * step;
        if (!(t < duration)) break;
        samples.emplace_back(XalNew<TAnimCameraKey>());
        record->InterpolateInSegment(FindAnimCameraSegmentByPrefixSums(prefix, t), t, *samples.back());
        samples.back()->TimeEnSec = step;
        last = t;
    }
    samples.emplace_back(record->GetKey(count - 1)->CloneKey());
    // The remainder keeps the total duration: with step 0.2 over 1.1 s, the last regular sample is
    // at 1.0 and this key follows 0.1 later.
    samples.back()->TimeEnSec = duration - last;

    // Each key averaged over the window that fits on both sides of it.
    const TKeySums sums(samples);
    const int m = int(samples.size());
    // The samples are separate copies, so clearing the record leaves them readable below.
    record->ClearKeys();
    for (int i = 0; i < m; ++i) {
        const TAnimCameraKey& own = *samples[size_t(i)];
        // The window shrinks equally on both sides, so it stays centred. With n = 5 and 20
        // samples, key 3 averages keys 0 to 6 and key 10 averages keys 5 to 15.
        const int h = std::min({n, i, m - 1 - i});
        const size_t from = size_t(i - h), to = size_t(i + h + 1);
        auto* k = XalNew<TAnimCameraKey>();
        k->Position = TKeySums::Mean(sums.Position, from, to);
        if (OnlyPosition) {
            k->Direction = own.Direction;
            k->Up = own.Up;
        } else {
            k->Direction = MeanDirection(TKeySums::Mean(sums.Direction, from, to), own.Direction);
            k->Up = MeanDirection(TKeySums::Mean(sums.Up, from, to), own.Up);
        }
        // The field of view is averaged even when OnlyPosition is set.
        k->Focal = float((sums.Focal[to] - sums.Focal[from]) / double(to - from));
        k->TimeEnSec = own.TimeEnSec;
        record->AddKey(k);
    }
}
