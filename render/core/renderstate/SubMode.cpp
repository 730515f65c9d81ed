/*
 * Keeps redundant state changes off the device by remembering what was last applied, at two
 * levels. The grouper skips a preset that is already current; below it, each handler skips a sub
 * mode that is already current, and otherwise the sub mode sends its states through the device
 * wrapper. Reset clears these memories so that the next apply sends again, and the safe modes
 * force that each time. The device test runs through the same handlers and marks each sub mode
 * valid or refused. Handlers own their sub modes, and the grouper owns the handlers.
 */
#include "render/core/renderstate/SubMode.h"

#include "qdl/db/QDLDatabase.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"

XAL_IMPLEMENT_CLASS(ZIDRenderStateSubMode)
XAL_IMPLEMENT_CLASS(ZIDRenderStateSubModeHandler)
XAL_IMPLEMENT_CLASS(TSubModeMegaGrouper)
XAL_IMPLEMENT_CLASS(TCullingSubMode)
XAL_IMPLEMENT_CLASS(TCullingSubMode_Oui)
XAL_IMPLEMENT_CLASS(TCullingSubMode_Non)
XAL_IMPLEMENT_CLASS(ZIDRenderStateSubModeHandler_Culling)

namespace {
const std::string kDashes(78, '-');

// Read afresh on each apply, so switching the option takes effect at once; without an options
// object it counts as off.
bool EngineSafeMode() {
    TD3DEngine_Option* o = D3DEngineOption();
    return o && o->SafeMode;
}
}  // namespace

// ---- sub modes ----

void ZIDRenderStateSubMode::Apply() {
    // Does nothing for a sub mode that was never given to a handler's Init.
    if (FHandler) FHandler->Apply(this);
}

void ZIDRenderStateSubMode::SetRenderState(uint32_t state, uint32_t value) {
    // Without a device wrapper the state is dropped.
    if (TXalD3DDeviceEncapsulor* w = RenderCore().Encapsulor) w->SetRenderState(state, value);
}

void ZIDRenderStateSubMode::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
    if (TXalD3DDeviceEncapsulor* w = RenderCore().Encapsulor) w->SetTextureStageState(stage, state, value);
}

// ---- handlers ----

ZIDRenderStateSubModeHandler::ZIDRenderStateSubModeHandler(const std::string& name) : FName(name) {
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject("M3D/SYSTEM/SUBMODEHANDLER/" + name, this);
}

void ZIDRenderStateSubModeHandler::Init(const std::vector<ZIDRenderStateSubMode*>& subModes,
                                        ZIDRenderStateSubMode* defaultSubMode, ZIDRenderStateSubMode* inactiveSubMode) {
    FDefault = defaultSubMode;
    FInactive = inactiveSubMode;
    // Only sub modes in this list are freed by the handler and get a back pointer to it, so the
    // default and inactive choices should be members of it. Entries must not be null.
    for (ZIDRenderStateSubMode* s : subModes) {
        s->FHandler = this;
        FSubModes.push_back(s);
    }
}

void ZIDRenderStateSubModeHandler::ReleaseResources() {
    for (ZIDRenderStateSubMode*& s : FSubModes) XalFreeAndNil(s);
    FSubModes.clear();
    FCurrent = FDefault = FInactive = nullptr;
}

void ZIDRenderStateSubModeHandler::Apply(ZIDRenderStateSubMode* subMode) {
    // Inactivity comes before the null check, so even a null request puts the inactive sub mode on
    // the device.
    if (FInactif) {
        ApplyInactive();
        return;
    }
    if (!subMode) return;
    // Compares targets rather than the sub modes asked for: two that redirect to the same target
    // count as one, and going from one to the other sends nothing.
    ZIDRenderStateSubMode* r = subMode->Target();
    // Reset clears FCurrent, so the comparison below cannot match and the states are sent again.
    if (SafeMode || EngineSafeMode()) Reset();
    if (r == FCurrent) return;
    FCurrent = r;
    r->ApplyStates();
    ApplyCommonStates();
}

void ZIDRenderStateSubModeHandler::ApplyInactive() {
    if (!FInactive || FInactive == FCurrent) return;
    FInactive->ApplyStates();
    ApplyCommonStates();
    FCurrent = FInactive;
}

void ZIDRenderStateSubModeHandler::Reset() {
    FCurrent = nullptr;
    // Without this, applying the same preset again would stop in ApplyPreset and never reach this
    // family to send its states.
    if (TSubModeMegaGrouper* g = SubModeMegaGrouper()) g->ForgetCurrentPreset();
    ResetState();
}

void ZIDRenderStateSubModeHandler::SetInactif(bool flag) {
    if (flag == FInactif) return;
    // Nothing is sent here; the device follows at the next Apply, which the Reset keeps from being
    // skipped.
    FInactif = flag;
    Reset();
}

void ZIDRenderStateSubModeHandler::SetDefaultSubMode(ZIDRenderStateSubMode* subMode) {
    // This sets the choice used while the family is inactive; the one presets start from is
    // FDefault, set by SetPresetDefault.
    FInactive = subMode;
    Reset();
}

void ZIDRenderStateSubModeHandler::TestDeviceCaps(const platform::TDeviceCaps& caps) {
    FLog.clear();
    AddLog(kDashes);
    AddLog("TestDeviceCaps : " + FName);
    BeforeTestDeviceCaps(caps);
    for (ZIDRenderStateSubMode* s : FSubModes) {
        // Each sub mode starts valid, so an earlier refusal or Invalidate does not carry over into
        // a new test.
        s->FValid = true;
        s->Reason.clear();
        s->TestDeviceCaps(caps);
        s->FTested = true;
        // IsValid follows a target, so a redirected sub mode is logged with its target's verdict.
        // Changes made in AfterTestDeviceCaps come too late for these lines.
        if (s->IsValid()) AddLog(s->ClassName() + " : Ok ");
        else AddLog(s->ClassName() + " : not Ok  : " + s->Reason);
    }
    AfterTestDeviceCaps(caps);
    AddLog(kDashes);
}

// ---- grouper ----

TSubModeMegaGrouper::TSubModeMegaGrouper() {
    RenderCore().SubModeGrouper = this;
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject("M3D/SYSTEM/SubModeMegaGrouper", this);
    HookEncapsulor();
}

void TSubModeMegaGrouper::HookEncapsulor() {
    // The hook captures this grouper, which is why ReleaseResources has to clear it.
    if (TXalD3DDeviceEncapsulor* w = RenderCore().Encapsulor) w->Hooks.ResetAll = [this] { ResetAll(); };
}

void TSubModeMegaGrouper::ReleaseResources() {
    TRenderCoreContext& rc = RenderCore();
    if (rc.SubModeGrouper == this) {
        rc.SubModeGrouper = nullptr;
        if (rc.Encapsulor) rc.Encapsulor->Hooks.ResetAll = nullptr;
    }
    for (ZIDRenderStateSubModeHandler*& h : FHandlers) XalFreeAndNil(h);
    FHandlers.clear();
    FCurrentPreset = nullptr;
}

void TSubModeMegaGrouper::ApplyPreset(ZIDGroupRenderState* preset) {
    // Only the engine's, the grouper's and the preset's safe modes are looked at here, not those
    // of single handlers.
    if (preset == FCurrentPreset && !EngineSafeMode() && !SafeMode && !(preset && preset->ForceSafeMode)) return;
    // Recorded before the states are sent, because a handler in safe mode calls Reset while
    // applying and so forgets the preset again. Recording it afterwards would undo that, and the
    // next call with the same preset would be skipped.
    FCurrentPreset = preset;
    ApplyPresetStates(preset);
}

void TSubModeMegaGrouper::ResetAll() {
    FCurrentPreset = nullptr;
    for (ZIDRenderStateSubModeHandler* h : FHandlers) h->Reset();
}

void TSubModeMegaGrouper::TestDeviceCaps(const platform::TDeviceCaps& caps, const std::string& text) {
    FCaps = caps;
    FLog.clear();
    FLog.push_back("Start TestDeviceCaps : " + text);
    for (ZIDRenderStateSubModeHandler* h : FHandlers) {
        h->TestDeviceCaps(caps);
        FLog.insert(FLog.end(), h->Log().begin(), h->Log().end());
    }
    FLog.push_back("End  TestDeviceCaps.");
}

TSubModeMegaGrouper* SubModeMegaGrouper() { return RenderCore().SubModeGrouper; }

// ---- culling ----

void TCullingSubMode_Oui::ApplyStates() {
    auto* h = static_cast<ZIDRenderStateSubModeHandler_Culling*>(Handler());
    // With UseSensCulling off, Oui sends the same CULL_NONE as Non.
    SetRenderState(d3d::RS_CULLMODE, h && h->UseSensCulling ? h->CullValue() : d3d::CULL_NONE);
}

void TCullingSubMode_Non::ApplyStates() { SetRenderState(d3d::RS_CULLMODE, d3d::CULL_NONE); }

ZIDRenderStateSubModeHandler_Culling::ZIDRenderStateSubModeHandler_Culling()
    : ZIDRenderStateSubModeHandler("StateSubModeHandler_Culling") {
    FOui = XalNew<TCullingSubMode_Oui>();
    FNon = XalNew<TCullingSubMode_Non>();
    Init({FOui, FNon}, FOui, FNon);
    RenderCore().CullingHandler = this;
}

void ZIDRenderStateSubModeHandler_Culling::ReleaseResources() {
    if (RenderCore().CullingHandler == this) RenderCore().CullingHandler = nullptr;
    // These two point into the list the base is about to free, so they are only cleared here.
    FOui = nullptr;
    FNon = nullptr;
    ZIDRenderStateSubModeHandler::ReleaseResources();
}

void ZIDRenderStateSubModeHandler_Culling::SetSensCulling(int32_t direction) {
    if (direction == FSensCulling) return;
    FSensCulling = direction;
    // For example 1 gives CULL_CCW (3), 0 gives CULL_NONE (1) and -1 gives CULL_CW (2); only the
    // sign counts.
    FCullValue = direction > 0 ? d3d::CULL_CCW : direction == 0 ? d3d::CULL_NONE : d3d::CULL_CW;
    // Oui is already current, so Apply alone would skip it and the old cull value would stay on
    // the device. If Oui is not current, the new value waits until it is next applied.
    if (FCurrent == FOui && !FInactif) {
        Reset();
        Apply(FOui);
    }
}

ZIDRenderStateSubModeHandler_Culling* CullingHandler() { return RenderCore().CullingHandler; }
