/*
 * Picks one workaround object for the running display adapter and applies it while the card type
 * is being constructed. CreateCardType needs a device instance, and RenderCore().CardType then
 * holds the result until its release. The choice is delegated to a handler that lives only for
 * that one call.
 */
#include "render/core/TypeCarteVideo.h"

#include "render/core/RenderCoreContext.h"
#include "render/core/VideoCard_Hacker.h"
#include "render/core/XalDirectX8Init.h"

XAL_IMPLEMENT_CLASS(TTypeCarteVideo)
XAL_IMPLEMENT_CLASS(TTypeCarteVideo_Kardun)

// Virtual operations run here, after the C++ construction, so the game's overrides are the
// ones reached.
void TTypeCarteVideo::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    FName = GetName();
    RenderCore().CardType = this;
    // The shared slot is already set, so code reached from the workaround can find this object
    // through CardType().
    FHacker = CreateVideoCardHacker();
    if (FHacker) FHacker->ApplyHacks();
    AdjustSettings();
}

void TTypeCarteVideo::ReleaseResources() {
    XalFreeAndNil(FHacker);
    if (RenderCore().CardType == this) RenderCore().CardType = nullptr;
    TSuperXalObject::ReleaseResources();
}

TVideoCard_Hacker* TTypeCarteVideo_Kardun::CreateVideoCardHacker() {
    TXalDirectX8Init* init = XalDirectX8Init();
    auto* handler = XalNew<TVideoCard_Hacker_Handler_Kardun>();
    TVideoCard_Hacker* h = handler->ChooseHacker(init ? init->XalDirectX8ApplicationInstance() : nullptr);
    XalFree(handler);
    return h;
}

TTypeCarteVideo* CreateCardType() {
    if (RenderCore().CardType) return RenderCore().CardType;
    TXalDirectX8Init* init = XalDirectX8Init();
    if (!init || !init->XalDirectX8ApplicationInstance()) return nullptr;
    return XalNew<TTypeCarteVideo_Kardun>();
}

TTypeCarteVideo* CardType() { return RenderCore().CardType; }
