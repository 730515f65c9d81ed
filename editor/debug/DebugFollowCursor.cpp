/*
 * Supplies effects with the mouse's ground point as their target and, when triggered, drops a
 * move-order marker there. The global pick feeds both the position and the floor, and each read
 * has its own fallback, so neither needs a pick to exist. One instance is shared through a fixed
 * database name: creation looks there first, and release takes it out before freeing it.
 */
#include "editor/debug/DebugFollowCursor.h"

#include <string>

#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "ui/pick/TourInfoPick.h"
#include "world/WorldContext.h"
#include "world/cohort/UnitBaliseClick.h"
#include "world/floors/PlancherGameWorld.h"

XAL_IMPLEMENT_CLASS(TDebugFollowCursor)

void TDebugFollowCursor::GetParamCiblePosition(TD3DVector& out) {
    const TTourInfoPick* pick = TTourInfoPick::Global();
    out = pick ? pick->GetPickPoint() : TD3DVector{0, 0, 0};
}

TPlancher* TDebugFollowCursor::PickedFloor() {
    const TTourInfoPick* pick = TTourInfoPick::Global();
    if (TPlancher* floor = pick ? pick->GetPlancherUnderMouse() : nullptr) return floor;
    return WorldContext().WorldFloor;
}

TunitBalise* TDebugFollowCursor::Triger() {
    TD3DVector point{};
    GetParamCiblePosition(point);
    // The int casts cut toward zero in the log only, -3.7 printing as -3; the marker gets the full
    // point.
    SendDebugMessage("Debug follower : click marker at " + std::to_string(int(point.x)) + " " +
                     std::to_string(int(point.y)) + " " + std::to_string(int(point.z)));
    return TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvt>(point, WorldContext().LocalCamp, PickedFloor());
}

TDebugFollowCursor* TDebugFollowCursor::Find() {
    TQDLDatabase* db = TQDLDatabase::Global();
    return db ? dynamic_cast<TDebugFollowCursor*>(db->FindObject(kDatabaseName)) : nullptr;
}

TDebugFollowCursor* TDebugFollowCursor::CreateWhenNone() {
    if (TDebugFollowCursor* f = Find()) return f;
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return nullptr;
    auto* f = XalNew<TDebugFollowCursor>();
    db->AddObject(kDatabaseName, f);
    return f;
}

void TDebugFollowCursor::ReleaseFiled() {
    TDebugFollowCursor* f = Find();
    if (!f) return;
    if (TQDLDatabase* db = TQDLDatabase::Global(); db && db->IsRegistered(f)) db->ForgetObject(f);
    XalFree(f);
}
