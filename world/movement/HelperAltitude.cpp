/*
 * Answers the height of the highest surface at a point, and searches a stretch of path for its
 * highest sample. The search walks from cell centre to cell centre and puts the point query to
 * each sample, so both count the same surfaces. The helper in use sits in the movement context,
 * where construction puts it and release takes it out.
 */
#include "world/movement/HelperAltitude.h"

#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/path/PathControlerCase.h"
#include "world/path/PathControlerWayPath.h"

XAL_IMPLEMENT_CLASS(THelperAltitude)
XAL_MARK_INTERNAL(THelperAltitude)

void THelperAltitude::AfterConstruction() {
    inherited::AfterConstruction();
    WorldContext().Movement.Altitude = this;
}

void THelperAltitude::ReleaseResources() {
    // A helper released after a newer one took the slot leaves that newer one in place.
    if (WorldContext().Movement.Altitude == this) WorldContext().Movement.Altitude = nullptr;
    inherited::ReleaseResources();
}

THelperAltitude* THelperAltitude::Global() { return WorldContext().Movement.Altitude; }

namespace {
float AltitudeVisionBlockOf(TPathControlerCase* cell) {
    if (!cell) return 0;
    TPathControlerCaseOccupation* o = cell->GetOccupation();
    return o ? o->GetVisionBlockHeight(nullptr) : 0;
}
}  // namespace

float THelperAltitude::GetAltitude(const TD3DVector& point) {
    TGameWorld* w = CurrentGameWorld();
    TPlancherGameWorld* ground = w ? w->GetPlancher() : nullptr;
    if (!ground) return 0;
    float a = ground->GetAltitudeOnFloor(point.x, point.y);
    a += AltitudeVisionBlockOf(ground->GetCaseAt(point));
    float b = 0;
    TPlancher* f = ground->GetPlancherAt(point);
    // A floor without path cells still counts with its own altitude.
    if (f && f != ground) b = f->GetAltitude(point) + AltitudeVisionBlockOf(f->GetCaseAt(point));
    // Without a second floor b stays 0, so a bare ground at -40 answers 0.
    return a > b ? a : b;
}

void THelperAltitude::GetHighestPointOnPath(const TPathControlerWayPath* path, float& altitude, TD3DVector& point,
                                            float to, float from) {
    altitude = -1;
    const int n = path ? path->Count() : 0;
    if (n == 0) return;
    auto centre = [&](int i) {
        TD3DVector c;
        path->Get(i)->GetCentre(c);
        return c;
    };
    auto length = [&](int i) { return VecDistanceXY(centre(i - 1), centre(i)); };
    // The segment (i - 1, i) that holds `from`, and the length before it.
    float before = 0;
    int i = 1;
    // With centres 100 apart and `from` at 150, i stops at 2 and before at 100.
    while (i < n && before + length(i) <= from) {
        before += length(i);
        ++i;
    }
    if (i >= n) {
        point = centre(n - 1);
        altitude = GetAltitude(point);
        return;
    }
    const float step = (CurrentGameWorld() ? CurrentGameWorld()->GetSizeCase() : TGameWorld::kSizeCase) / 2.5f;
    float d = from;
    while (d <= to && i < n) {
        const float h = length(i);
        const float t = h > 0 ? (d - before) / h : 0;
        TD3DVector p;
        VecLerp(centre(i - 1), centre(i), p, t);
        p.z = 0;
        const float a = GetAltitude(p);
        if (a > altitude) {
            altitude = a;
            point = p;
        }
        d += step;
        // One step may pass several short segments. A lone segment of 600 with a step of 272 is
        // sampled from 0 at 0, 272 and 544, not at its far end.
        while (i < n && d > before + length(i)) {
            before += length(i);
            ++i;
        }
    }
}
