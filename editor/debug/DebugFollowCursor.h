#pragma once
// A launch parameter for a test effect whose target is always the ground point under the mouse:
// effects that follow their target then follow the cursor. Triggered, it leaves a move-order
// click marker at that point and gives it as the trigger unit.
//
// The developer keys make one ("Y: Charger les effets de test") and launch the test effect with
// it ("D: Test Effet "); it is filed in the database so that every later key finds the same one.

#include "effects/targets/CibleInfo.h"
#include "foundation/object/SuperXalObject.h"

class TPlancher;

class TDebugFollowCursor : public TSuperXalObject, public IIEffetParam_Triger, public IIEffetParam_CiblePosition {
    XAL_CLASS(TDebugFollowCursor, TSuperXalObject)
public:
    static constexpr const char* kDatabaseName = "System/DebugFollowCursor";

    // The point picked on the ground under the mouse at the last input state; where the pick
    // last hit when the mouse is over nothing; the origin without a pick.
    void GetParamCiblePosition(TD3DVector& out) override;
    // A new click marker of a move order at that point, on the floor picked there (the world's
    // floor when none), in the local camp.
    TunitBalise* Triger() override;

    // The floor under the mouse, else the world's floor.
    static TPlancher* PickedFloor();

    // The follower filed in the database; nil when there is none.
    static TDebugFollowCursor* Find();
    // Makes and files one when none exists; answers it (nil without a database).
    static TDebugFollowCursor* CreateWhenNone();
    // Leaves the database and frees the filed follower.
    static void ReleaseFiled();
};
