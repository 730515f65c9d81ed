/*
 * Runs one interface scene for a namespace, from loading its data to leaving its loop.
 * DeclareSubClusters creates the loader but does not start it; Initialise starts it on the first
 * run and enters RunLoop on each run. A quit event object turns an outside notification into
 * RequestQuit. ReleaseResources takes down the loader, the event object and the database entry
 * before the base class releases its own part.
 */
#include "game/XalCluster_FreeInterface2D.h"

#include "app/TaskControlerKardun.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/XalLogger.h"
#include "game/PendingStepStub.h"
#include "game/XalCluster_LoadQDL.h"
#include "qdl/db/QDLDatabase.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalCluster_FreeInterface2D)
void TXalCluster_FreeInterface2D::BindProperties(TPropertyBinder<TXalCluster_FreeInterface2D>& b) {
    b.readonly("RequestQuitASAP", &TXalCluster_FreeInterface2D::GetRequestQuitASAP);
}

void TXalCluster_FreeInterface2D::DeclareSubClusters() {
    inherited::DeclareSubClusters();
    FLoad = XalNew<TXalCluster_LoadQDL>(FNamespace, false, FMask);
}

void TXalCluster_FreeInterface2D::ReleaseResources() {
    // The database holds this object under a name from the first run on, so the entry has to go
    // before the object does.
    if (TQDLDatabase* db = TQDLDatabase::Global())
        if (db->IsRegistered(this)) db->ForgetObject(this);
    if (FLoad) {
        FLoad->Shutdown();
        XalFreeAndNil(FLoad);
    }
    XalFreeAndNil(FRequestQuitASAP);
    inherited::ReleaseResources();
}

void TXalCluster_FreeInterface2D::OnRequestQuitASAP(TSuperXalObject*, int32_t) { RequestQuit(); }

void TXalCluster_FreeInterface2D::Initialise() {
    inherited::Initialise();
    // One-time set-up: later runs reuse the event object, the database name and the loaded data.
    if (GetCurrentRun() == 0) {
        FRequestQuitASAP = XalNew<TXalNotifyEventObject_WithEvent>(
            TXalNotifyEvent::Of<&TXalCluster_FreeInterface2D::OnRequestQuitASAP>(this));
        if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject(FNamespace + "/XalCluster", this);
        FLoad->Run();
    }
    const std::string frame = FNamespace + "/MainFrame";
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db || !db->FindObject(frame)) SendDebugMessage(ClassName() + " : no frame " + frame);
    RunPendingStep("interface scene: open " + frame + " as the top frame");
    // Cleared before the loop starts, so a quit asked for in an earlier run does not carry over
    // into this one.
    FQuitRequested = false;
    if (TTaskControlerKardun* c = TTaskControlerKardun::Global()) c->SetRenderingSuspended(false);
    SendDebugMessage("Loop : " + FNamespace);
    RunLoop();
    RunPendingStep("interface scene: close the modal control and the frames opened since");
}
