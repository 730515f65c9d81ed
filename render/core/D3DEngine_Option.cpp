/*
 * Publishes the engine's switches as data properties and makes the option object reachable by its
 * database name and through the render context.
 */
#include "render/core/D3DEngine_Option.h"

#include "qdl/db/QDLDatabase.h"
#include "render/core/RenderCoreContext.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TD3DEngine_Option)
void TD3DEngine_Option::BindProperties(TPropertyBinder<TD3DEngine_Option>& b) {
    b.prop("UltraLogCaps", &TD3DEngine_Option::UltraLogCaps);
    b.prop("SafeMode", &TD3DEngine_Option::SafeMode);
    b.prop("UltraSafeMode", &TD3DEngine_Option::UltraSafeMode);
    b.prop("DoNotAffichStaticVB", &TD3DEngine_Option::DoNotAffichStaticVB);
    b.prop("DoNotAffichDynamicVB", &TD3DEngine_Option::DoNotAffichDynamicVB);
}

TD3DEngine_Option::TD3DEngine_Option() {
    // Without a database the object is still reached through D3DEngineOption.
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject("M3D/SYSTEM/D3DEngine_Option", this);
    RenderCore().EngineOption = this;
}

void TD3DEngine_Option::ReleaseResources() {
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->ForgetObject(this);
    // A newer object may have taken the slot since; releasing this one must not clear it.
    if (RenderCore().EngineOption == this) RenderCore().EngineOption = nullptr;
    TSuperXalObject::ReleaseResources();
}

TD3DEngine_Option* D3DEngineOption() { return RenderCore().EngineOption; }
