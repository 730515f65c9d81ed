/*
 * Gives the camera tests a world they set by hand and the demo data they load. SetUp makes the
 * database and directory manager, then installs FWorld as the scene's camera environment, where a
 * camera under test asks for its input, clock and picks. TearDown takes FWorld out again before it
 * frees the database's objects and the managers.
 */
#include "CameraTestWorld.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "foundation/containers/NewList.h"
#include "qdl/db/QDLBinHelper.h"
#include "render/scene/RenderSceneImports.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/movers/CameraMover.h"
#include "render/scene/movers/InputFromUserRecorder.h"

// Holds x and y within the world and leaves z alone; std::clamp needs both sizes to be zero or
// more.
TD3DVector TCameraTestWorld::ClampedCopy(const TD3DVector& p) const {
    if (!World) return p;
    return {std::clamp(p.x, 0.0f, SizeX), std::clamp(p.y, 0.0f, SizeY), p.z};
}

bool TCameraTestWorld::GetBarycentre(TFormationListBase*, TD3DVector& out) const {
    if (!HasBarycentre) return false;
    out = Barycentre;
    return true;
}

bool TCameraTestWorld::GetMobilePosition(TSuperXalObject* parameter, TD3DVector& out) const {
    if (!parameter || parameter != KnownMobile) return false;
    out = KnownMobilePosition;
    return true;
}

bool TCameraTestWorld::PickAlongRay(const TD3DVector&, const TD3DVector&, TD3DVector& hit) {
    ++Picks;
    if (PickHits) hit = PickPoint;
    return PickHits;
}

void CameraDataTest::SetUp() {
    static bool registered = false;
    if (!registered) {
        RegisterDataLanguageClasses();
        RegisterRenderSceneClasses();
        registered = true;
    }
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    FDb = XalNew<TQDLDatabase>();
    const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
    FRoot = std::string(src ? src : ".") + "/data/Kardun/";
    FDm = TDirectoryManager::CreateOnRoot(FRoot);
    RenderSceneImports().CameraEnvironment = &FWorld;
}

void CameraDataTest::TearDown() {
    RenderSceneImports().CameraEnvironment = nullptr;
    TNewList* all = FDb->ListAllObjects();
    // Copied first, because freeing one object may take others with it: the loop asks IsRegistered
    // before it frees a pointer from the copy.
    std::vector<TSuperXalObject*> left;
    for (int i = 0; i < all->GetCount(); ++i) left.push_back(static_cast<TSuperXalObject*>(all->GetItem(i)));
    XalFree(all);
    for (TSuperXalObject* o : left)
        if (FDb->IsRegistered(o)) XalFree(o);
    XalFreeAndNil(FDm);
    XalFreeAndNil(FDb);
}

TInputFromUser_recorder* CameraDataTest::LoadRecorder() {
    TQDLDatabase_Load::Global()->LoadFileInNamespace("DefaultInput", "DataLight\\DefaultQDL\\Input\\InputFromUser_Recorder.qdl");
    return dynamic_cast<TInputFromUser_recorder*>(FDb->FindObject("DefaultInput/InputFromUser_Recorder"));
}

void CameraDataTest::Steps(TSuperCameraNavigatorWithMover* navigator, TInputFromUser_recorder* recorder, int n) {
    for (int i = 0; i < n; ++i) {
        // Sampled before the navigator moves, so that it acts on this step's input. With Turns at
        // 1 the clock then gains 0.05 s, so 20 steps make one second.
        recorder->RecordState(FWorld.Input);
        navigator->BeforeRender();
        FWorld.Clock += FWorld.StepInSeconds();
    }
}
