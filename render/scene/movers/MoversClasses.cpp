/*
 * Gathers the class references of the virtual keys, camera movers, navigators and camera
 * animations into one list, which a caller can walk to register them.
 */
#include "render/scene/movers/MoversClasses.h"

#include "render/scene/input/XalVirtualKey.h"
#include "render/scene/movers/AnimCamera.h"
#include "render/scene/movers/AnimCameraModifiors.h"
#include "render/scene/movers/CameraDynamicProperty.h"
#include "render/scene/movers/CameraMovers.h"
#include "render/scene/movers/CameraNavigator.h"
#include "render/scene/movers/InputFromUserRecorder.h"

// The list is built on the first call, not at program start, and the same one is returned by
// reference afterwards, so it lives as long as the program. A new class that data should be able
// to name needs its own entry here, and its header above.
const std::vector<TXalClassRef>& MoversClassList() {
    static const std::vector<TXalClassRef> list = {
        TXalVirtualKeyClavier::StaticClass(),
        TXalMultiVirtualKey::StaticClass(),
        TCameraDynamicProperty::StaticClass(),
        TInputFromUser_recorder::StaticClass(),
        TSuperCameraNavigatorWithMover::StaticClass(),
        TCameraMover_FollowCurve::StaticClass(),
        TCameraMover3DVueDuDessus::StaticClass(),
        TCameraMover_InGameTournament::StaticClass(),
        TCameraMoverSuiveur::StaticClass(),
        TCameraMoverFreeflyLike::StaticClass(),
        TAnimCameraKey::StaticClass(),
        TAnimCameraRecord::StaticClass(),
        TAnimCameraPlayer::StaticClass(),
        TCameraNavigator::StaticClass(),
        TAnimCameraRecordModifior_AddAtEnd::StaticClass(),
        TAnimCameraRecordModifior_AddPause::StaticClass(),
        TAnimCameraRecordModifior_AddLiaison::StaticClass(),
        TAnimCameraRecordModifior_Flouification::StaticClass(),
    };
    return list;
}
