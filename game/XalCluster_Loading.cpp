/*
 * Shows a loading screen by finding its frame in the database, loading the screens' files if the
 * frame is not there yet, and then going through the steps that display it. Rendering is resumed
 * first.
 */
#include "game/XalCluster_Loading.h"

#include "app/TaskControlerKardun.h"
#include "foundation/services/XalLogger.h"
#include "game/NamespaceLoads.h"
#include "game/PendingStepStub.h"
#include "qdl/db/QDLDatabase.h"

XAL_IMPLEMENT_CLASS(TXalCluster_Loading)

void TXalCluster_Loading::Initialise() {
    inherited::Initialise();
    if (TTaskControlerKardun* c = TTaskControlerKardun::Global()) c->SetRenderingSuspended(false);
    const std::string name = std::string(kNamespace) + "/" + FFrameName;
    TQDLDatabase* db = TQDLDatabase::Global();
    TSuperXalObject* frame = db ? db->FindObject(name) : nullptr;
    if (!frame && db) {
        // Loaded on demand, once: the loading screens stay for the life of the program.
        LoadMasksInNamespace(kNamespace, {kMask}, true, nullptr);
        frame = db->FindObject(name);
    }
    // A missing frame is only logged; the display steps below still run.
    if (!frame) SendDebugMessage("Loading screen : no frame " + name);
    RunPendingStep("interface scene: show " + name + " as the modal frame");
    RunPendingStep("draw one frame");
    RunPendingStep("present the frame");
    RunPendingStep("interface scene: close the modal control");
}
