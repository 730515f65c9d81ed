/*
 * Opens the 3D device for a requested display mode and keeps it replaceable while the program
 * runs. Start-up lists the adapters and their modes without opening a device. A mode change then
 * tells the registered dependants to let go, destroys the running instance, tries the new mode
 * several times and has the dependants rebuild. If a request gives up, the last mode that worked
 * or a small window is put back, and the caller still gets the exception. The failure flag is
 * shared by these steps: it delays the next attempt and stops a request from being skipped as
 * already satisfied.
 */
#include "render/core/XalDirectX8Init.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/graphics/D3DPixelFormatDico.h"
#include "app/graphics/OptionGraphic_Compatibility.h"
#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/graphics/XalDirectXResolution.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/XalLogger.h"
#include "platform/Application.h"
#include "platform/Dialog.h"
#include "platform/DisplayModes.h"
#include "qdl/db/QDLDatabase.h"
#include "render/core/DirectXGraphicDependantObject.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/RenderCoreContext.h"

using namespace platform;

XAL_IMPLEMENT_CLASS(TDisplayModeInfo)
XAL_IMPLEMENT_CLASS(TDeviceInfo)
XAL_IMPLEMENT_CLASS(TDirectX8AdapterInfo)
XAL_IMPLEMENT_CLASS(TXalDirectX8ApplicationInstance)
XAL_IMPLEMENT_CLASS(TXalDirectX8Init)

namespace {

const char* const kRegisteredName = "M3D/SYSTEM/XalDirectX8Init";

void Send(const std::string& text) { SendDebugMessage("DirectX8Init - " + text); }
void SendRaw(const std::string& text) { SendDebugMessage(text); }

// Only the low 32 bits are printed, so a 64-bit handle or address is cut: 0x1000000FF gives
// "000000FF".
std::string Hex8(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(v & 0xFFFFFFFFull));
    return buf;
}

// The separator goes between depth and window kind, which lets a caller close a bracket there:
// with ") " an 800 by 600 window in 16 bits reads "800x600x16) Window".
std::string ModeWords(const TModeRequest& r, const char* sep) {
    return std::to_string(r.Width) + "x" + std::to_string(r.Height) + "x" + std::to_string(r.BitDepth) + sep +
           (r.Windowed ? "Window" : "FullScreen");
}

// The two 8-bit-per-channel formats count as 32 bits, and every other code falls to 16.
int BitDepthOfFormat(uint32_t f) { return f == kFmtA8R8G8B8 || f == kFmtX8R8G8B8 ? 32 : 16; }

}  // namespace

TXalDirectX8Init* XalDirectX8Init() { return RenderCore().DirectX8Init; }

// Success is exactly kDeviceOk; any other code is logged and thrown as EDirectX8InitFailed, the
// one exception type that ChangeMode answers with a retry.
void CheckInitResult(TDeviceResult result, const std::string& message) {
    if (result == kDeviceOk) return;
    SendRaw(message);
    // The subtraction is done in 64 bits, so neither a large unsigned code nor the signed base can
    // overflow it.
    SendRaw("ErrorCode = " + std::to_string(int64_t(result) - int64_t(int32_t(kDeviceErrorBase))));
    if (result == kErrInvalidCall || result == kErrNotAvailable || result == kErrOutOfVideoMemory)
        SendRaw(DeviceErrorText(result));
    throw EDirectX8InitFailed(message + " : " + DeviceErrorText(result));
}

// The condition describes the failure, not the expectation: true throws and false passes, the
// reverse of an assert.
void CheckInit(bool condition, const std::string& message) {
    if (!condition) return;
    SendRaw(message);
    throw EDirectX8InitFailed(message);
}

// ---- TDeviceInfo ----

TDeviceInfo::TDeviceInfo(TDirectX8AdapterInfo* adapter, uint32_t deviceType) : DeviceType(deviceType), Adapter(adapter) {
    // The owning adapter must already have its System and AdapterIndex set, since they are read
    // here. A failed query throws out of the constructor and ends the start-up through
    // CreateWithForm.
    CheckInitResult(adapter->System->GetDeviceCaps(adapter->AdapterIndex, deviceType, Caps), "");
    CanDoWindowed = (Caps.Caps2 & kCaps2CanRenderWindowed) != 0;
    if (Caps.DevCaps & kDevCapsHwTransformAndLight) {
        HardwareTransformAndLight = true;
        // The pure device flag is only ever combined with hardware vertex processing, because
        // Direct3D does not accept it with software processing.
        BestBehavior = (Caps.DevCaps & kDevCapsPureDevice) ? kCreateHardwareVertexProcessing | kCreatePureDevice
                                                           : kCreateHardwareVertexProcessing;
    } else {
        HardwareTransformAndLight = false;
        BestBehavior = kCreateSoftwareVertexProcessing;
    }
}

std::string TDeviceInfo::GetInfoDeviceType() const {
    switch (DeviceType) {
        case kDevTypeHal: return "HARDWARE";
        case kDevTypeRef: return "REFERENCE";
        case kDevTypeSw: return "SOFTWARE";
        default: return "";
    }
}

// ---- TDirectX8AdapterInfo ----

TDirectX8AdapterInfo::TDirectX8AdapterInfo(IGraphicsSystem* system, uint32_t index)
    : System(system), AdapterIndex(index) {
    // The order of the steps below matters: the filtered list is built from RawModes, so the
    // enumeration has to run first. Any failing query throws, and no half-filled adapter enters
    // the list.
    CheckInitResult(System->GetAdapterIdentifier(index, 0, Identifier),
                    "Impossible de recuperer les informations sur l'Adapter [" + std::to_string(index) + "]");
    Description = Identifier.Description.substr(0, 512);
    DriverName = Identifier.Driver.substr(0, 512);
    ReadDesktopMode();
    EnumerateModes();
    BuildFilteredModeList();
    HardwareDeviceInfo = XalNew<TDeviceInfo>(this, kDevTypeHal);
}

// System is a borrowed pointer and is not released here; the modes, the device info and the
// desktop resolution belong to this object.
void TDirectX8AdapterInfo::ReleaseResources() {
    for (TDisplayModeInfo* m : FilteredDisplayModeList) XalFree(m);
    FilteredDisplayModeList.clear();
    XalFreeAndNil(HardwareDeviceInfo);
    XalFreeAndNil(DesktopResolution);
    TSuperXalObject::ReleaseResources();
}

// Runs again for each windowed request, as the user may have changed the desktop meanwhile. The
// old resolution object is freed, so a pointer obtained earlier from GetDesktopResolution must not
// be kept across a mode change.
void TDirectX8AdapterInfo::ReadDesktopMode() {
    CheckInitResult(System->GetAdapterDisplayMode(AdapterIndex, DesktopMode), "Impossible de recuperer le DisplayMode");
    XalFreeAndNil(DesktopResolution);
    DesktopResolution = XalNew<TXalDirectXResolutionReadOnly>(int32_t(DesktopMode.Width), int32_t(DesktopMode.Height),
                                                              D3DPixelFormatDico()->GetByCode(DesktopMode.Format)->BitCount,
                                                              false, false, 0);
}

// RawModes keeps every mode the adapter reports, small ones and refresh-rate variants included;
// the full-screen check in Attempt searches this list and not the filtered one.
void TDirectX8AdapterInfo::EnumerateModes() {
    uint32_t count = System->GetAdapterModeCount(AdapterIndex);
    RawModes.assign(count, {});
    for (uint32_t i = 0; i < count; ++i)
        CheckInitResult(System->EnumAdapterModes(AdapterIndex, i, RawModes[i]), "EnumAdapterModes failed");
}

void TDirectX8AdapterInfo::BuildFilteredModeList() {
    for (TDisplayModeInfo* m : FilteredDisplayModeList) XalFree(m);
    FilteredDisplayModeList.clear();
    for (const TDisplayModeDesc& raw : RawModes) {
        // One side below the limit is enough to drop a mode: 720 by 400 goes although it is wide
        // enough.
        if (raw.Width < 640 || raw.Height < 480) continue;
        // Refresh rate is not compared, so 800 by 600 at 60 and at 75 Hz in one format become one
        // entry, with the rate that was enumerated first.
        bool seen = std::any_of(FilteredDisplayModeList.begin(), FilteredDisplayModeList.end(), [&](TDisplayModeInfo* m) {
            return m->Width == raw.Width && m->Height == raw.Height && m->Format == raw.Format;
        });
        if (seen) continue;
        auto* m = XalNew<TDisplayModeInfo>();
        m->Width = raw.Width;
        m->Height = raw.Height;
        m->RefreshRate = raw.RefreshRate;
        m->Format = raw.Format;
        FilteredDisplayModeList.push_back(m);
    }
    // Modes are grouped by format, higher codes first, then go from narrow to wide and from low to
    // high. FindNearestDisplayMode keeps the first of equally near modes, so this order also
    // settles its ties.
    std::stable_sort(FilteredDisplayModeList.begin(), FilteredDisplayModeList.end(),
                     [](TDisplayModeInfo* a, TDisplayModeInfo* b) {
                         if (a->Format != b->Format) return a->Format > b->Format;
                         if (a->Width != b->Width) return a->Width < b->Width;
                         return a->Height < b->Height;
                     });
}

// ---- TXalDirectX8ApplicationInstance ----

void TXalDirectX8ApplicationInstance::OpenDevice(std::shared_ptr<IGraphicsSystem> system, int width, int height,
                                                 int bitDepth, bool windowed, uint32_t frameBufferFormat,
                                                 bool autoDepthStencil, uint32_t depthStencilFormat,
                                                 TDeviceInfo* deviceInfo, uint32_t multiSampleType, uintptr_t window) {
    // May throw at several points below and leave the instance half built. The caller has stored
    // the instance by then, and ReleaseResources copes with whichever parts are missing.
    Send("Creating TXalDirectX8ApplicationInstance");
    FSystem = std::move(system);
    AskedWidth = width;
    AskedHeight = height;
    DeviceInfo = deviceInfo;
    AdapterInfo = deviceInfo->Adapter;
    FrameBufferFormat = frameBufferFormat;
    AutoDepthStencil = autoDepthStencil;
    DepthStencilFormat = depthStencilFormat;
    Window = window;
    Resolution = XalNew<TXalDirectXResolutionReadOnly>(width, height, bitDepth, windowed, multiSampleType != 0,
                                                       int32_t(multiSampleType));
    // In a window the screen is the whole desktop; in full screen it takes the size of the mode
    // itself.
    if (windowed) {
        ScreenWidth = int32_t(AdapterInfo->DesktopMode.Width);
        ScreenHeight = int32_t(AdapterInfo->DesktopMode.Height);
    } else {
        ScreenWidth = width;
        ScreenHeight = height;
    }

    TPresentParameters& pp = PresentParameters;
    // Cleared first, so that the fields not set below are zero when the device reads them.
    pp = {};
    pp.BackBufferWidth = uint32_t(width);
    pp.BackBufferHeight = uint32_t(height);
    pp.BackBufferFormat = frameBufferFormat;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = multiSampleType;
    // Multisampling in Direct3D 8 works only with the discard effect, so this value has to stay as
    // long as MultiSampleType can be non-zero.
    pp.SwapEffect = kSwapEffectDiscard;
    pp.DeviceWindow = window;
    pp.Windowed = windowed;
    pp.EnableAutoDepthStencil = autoDepthStencil;
    pp.AutoDepthStencilFormat = depthStencilFormat;

    // The parameters are logged before the device is created, so a log that ends in a failed
    // creation still shows what was asked for.
    SendRaw("     AdapterIndex           = " + std::to_string(AdapterInfo->AdapterIndex));
    SendRaw("     WindowHandle           = " + Hex8(window));
    SendRaw(std::string("     Windowed               = ") + (windowed ? "1" : "0"));
    SendRaw("     MultsampleType         = " + std::to_string(multiSampleType));
    SendRaw("     SwapEffet              = " + std::to_string(pp.SwapEffect));
    SendRaw("     EnableAutoDepthStencil = " + std::to_string(autoDepthStencil ? 1 : 0));
    SendRaw("     AutoDepthStencilFormat = " + std::to_string(depthStencilFormat));
    SendRaw("     FrameBufferFormat      = " + std::to_string(frameBufferFormat));
    SendRaw("     DeviceType             = " + std::to_string(deviceInfo->DeviceType));
    SendRaw("     BestBehavior           = " + std::to_string(deviceInfo->BestBehavior));
    SendRaw("     PreValueOfDevice       = " + Hex8(0));
    SendRaw("     IDirect3D8Adress       = " + Hex8(reinterpret_cast<uintptr_t>(FSystem.get())));

    TDeviceResult r = FSystem->CreateDevice(AdapterInfo->AdapterIndex, deviceInfo->DeviceType, window,
                                            deviceInfo->BestBehavior, pp, FDevice);
    // Three separate ways to fail are told apart: an error code, a success code without a device,
    // and a device that is already lost. Each one throws and counts as a failed attempt.
    CheckInitResult(r, "Impossible de creer FIDirect3DDevice8");
    CheckInit(!FDevice, "Impossible de creer FIDirect3DDevice8 : device = nil");
    CheckInit(FDevice->TestCooperativeLevel() != kDeviceOk, "Device created but lost !");
    // Both surfaces arrive with a reference that this instance owns and gives back in
    // ReleaseResources.
    CheckInitResult(FDevice->GetRenderTarget(RenderTargetSurface), "Impossible de récupérer la renderSurface");
    CheckInitResult(FDevice->GetDepthStencilSurface(DepthStencilSurface),
                    "Impossible de récupérer la DepthStencilSurface");

    TGammaRamp ramp;
    // A straight ramp over the full 16-bit range: multiplying by 257 maps 0 to 0, 128 to 32896 and
    // 255 to 65535, the largest value the field can hold.
    for (int i = 0; i < 256; ++i) ramp.Red[i] = ramp.Green[i] = ramp.Blue[i] = uint16_t(i * 257);
    FDevice->SetGammaRamp(kGammaNoCalibration, ramp);

    // Comes last because it asks the opened device how much memory is free.
    SplitVideoMemory();
}

void TXalDirectX8ApplicationInstance::SplitVideoMemory() {
    int64_t total = FDevice->GetAvailableTextureMem();
    TOptionGraphic_General* g = CurrentGraphicConfig();
    float ibShare = TOptionGraphic_Divers::kDefaultIBShare, vbShare = TOptionGraphic_Divers::kDefaultVBShare;
    // The configured maximum can only lower what the device reports, never raise it.
    if (g && g->OptionGraphic_Compatibility) total = std::min<int64_t>(total, g->OptionGraphic_Compatibility->ForceMaxVideoMemory);
    if (g && g->OptionGraphic_Divers) {
        ibShare = g->OptionGraphic_Divers->PropVideoMemoryForIB;
        vbShare = g->OptionGraphic_Divers->PropVideoMemoryForVB;
    }
    // Zero is refused as well as a negative amount, so the shares below are always computed from
    // at least one byte.
    CheckInit(total < 1, "Mémoire vidéo disponible négative. Abandon : il faut rebooter...");
    TotalVideoMemoryAvailable = total;
    IBMemoryToUse = int64_t(std::trunc(double(total) * ibShare));
    VBMemoryToUse = int64_t(std::trunc(double(total) * vbShare));
    // Textures get the remainder instead of a rounded share of their own, so the three parts add
    // up to the total. With 1001 bytes and shares of 0.25 and 0.5, the buffers get 250 and 500 and
    // textures 251.
    TextureMemoryToUse = total - IBMemoryToUse - VBMemoryToUse;
    Send("Total graphics memory = " + std::to_string(TotalVideoMemoryAvailable));
    Send("IB memory             = " + std::to_string(IBMemoryToUse));
    Send("VB memory             = " + std::to_string(VBMemoryToUse));
    Send("Texture memory        = " + std::to_string(TextureMemoryToUse));
}

void TXalDirectX8ApplicationInstance::ReleaseResources() {
    // The surfaces go before the device that made them, and the device before the system. The null
    // checks matter when OpenDevice threw before it had fetched both.
    if (RenderTargetSurface) RenderTargetSurface->Release();
    if (DepthStencilSurface) DepthStencilSurface->Release();
    RenderTargetSurface = DepthStencilSurface = nullptr;
    FDevice.reset();
    // Drops only this instance's share of the system; TXalDirectX8Init holds its own, with which
    // it opens the next device.
    FSystem.reset();
    XalFreeAndNil(Resolution);
    Send("TXalDirectX8ApplicationInstance Killed");
    // The compatibility caps were made from the capabilities of the device that has just gone, so
    // they go with it.
    if (TOptionGraphic_General* g = CurrentGraphicConfig())
        if (g->OptionGraphic_Compatibility) g->OptionGraphic_Compatibility->FreeCompatibilityCaps();
    TSuperXalObject::ReleaseResources();
}

// ---- TXalDirectX8Init ----

TXalDirectX8Init::TXalDirectX8Init() {
    // The database entry is optional, but the pointer in the render core context is always set,
    // and the most recently built object wins.
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject(kRegisteredName, this);
    RenderCore().DirectX8Init = this;
}

void TXalDirectX8Init::ReleaseResources() {
    // The device goes first, while the dependants, the adapters and their device info still exist.
    ReleaseDevice();
    // Dependants may outlive their owner: each lets go of its device memory and is detached, so
    // its own release later touches nothing of ours.
    for (TDirectXGraphicDependantObject* d : FDependants) {
        // If a device was running, ReleaseDevice has already told these dependants to let go. They
        // hear it a second time here, so ReleaseDeviceObjects must tolerate a repeated call.
        d->FReached = 0;
        d->ReleaseDeviceObjects();
        d->FOwner = nullptr;
    }
    FDependants.clear();
    for (TDirectX8AdapterInfo* a : FAdapters) XalFree(a);
    FAdapters.clear();
    XalFreeAndNil(ChangeResolutionEvent);
    XalFreeAndNil(ChangeResolutionIFNEvent);
    XalFreeAndNil(ResetModeEvent);
    if (PixelFormatCapabilities() == this) SetPixelFormatCapabilities(nullptr);
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->ForgetObject(this);
    // Cleared only while it still points here, so that a newer object which has registered itself
    // stays reachable.
    if (RenderCore().DirectX8Init == this) RenderCore().DirectX8Init = nullptr;
    TSuperXalObject::ReleaseResources();
}

// Prepares everything a mode change needs but opens no device; that waits for the first ChangeMode
// or RequestMode. A start-up failure leaves as EQuitGame and not as EDirectX8InitFailed.
void TXalDirectX8Init::CreateWithForm(TfmNewDirectXForm* form, std::shared_ptr<IGraphicsSystem> system) {
    FForm = form;
    MeasureBorders();
    ChangeResolutionEvent = XalNew<TXalNotifyEventObject_WithEvent>(
        TXalNotifyEvent::Of<&TXalDirectX8Init::OnChangeResolution>(this));
    ChangeResolutionIFNEvent = XalNew<TXalNotifyEventObject_WithEvent>(
        TXalNotifyEvent::Of<&TXalDirectX8Init::OnChangeResolutionIFN>(this));
    ResetModeEvent = XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&TXalDirectX8Init::OnResetMode>(this));
    // A wanted type of 1 means no multisampling: EffectiveMultiSampleType turns it into 0 whatever
    // the adapter offers.
    FWantedMultiSample = 1;
    try {
        CreateDirect3D(std::move(system));
        EnumerateAdapters();
    } catch (const EDirectX8InitFailed& e) {
        FatalInitError(e.what());
    }
}

void TXalDirectX8Init::CreateDirect3D(std::shared_ptr<IGraphicsSystem> system) {
    CheckInit(!system, "Impossible d'initialiser DirectX8");
    FSystem = std::move(system);
}

void TXalDirectX8Init::EnumerateAdapters() {
    uint32_t count = FSystem->GetAdapterCount();
    // An adapter joins the list only once it is fully built. If a later one throws, those before
    // it are still owned by the list and freed in ReleaseResources.
    for (uint32_t i = 0; i < count; ++i) FAdapters.push_back(XalNew<TDirectX8AdapterInfo>(FSystem.get(), i));
    CheckInit(FAdapters.empty(), "Impossible de trouver une carte graphique");
}

// Does not return. The instance and the system are dropped before the dialog opens, so no device
// is left while the user reads the message.
void TXalDirectX8Init::FatalInitError(const std::string& message) {
    KillInstance();
    FSystem.reset();
    SendRaw("Erreur d'initialisation DirectX" + message);
    ShowDialog(TDialogIcon::Error, TDialogButtons::Ok, "",
               "Une erreur s'est produit pendant l'initialisation de DirectX8 :\n[" + message + "].");
    // A failed start-up is a failure: the orderly quit ends with a failure status.
    throw EQuitGame("Erreur d'initialisation DirectX : " + message, 0, true);
}

void TXalDirectX8Init::MeasureBorders() {
    if (!FForm) return;
    // The frame is taken to be equally thick left, right and below, and the title bar accounts for
    // the rest. A form 806 by 632 with a client area of 800 by 600 gives a side border of 3 and a
    // top border of 32 - 3 = 29.
    FSideBorder = float(FForm->Width() - FForm->ClientWidth()) / 2;
    FTopBorder = float(FForm->Height() - FForm->ClientHeight()) - FSideBorder;
}

void TXalDirectX8Init::KillInstance() { XalFreeAndNil(FInstance); }

// The release reaches the whole list, including dependants the interrupted restore never got to,
// so they must accept it while holding nothing.
void TXalDirectX8Init::DropPartialInstance() {
    // Dependants restored before the failure hold objects of that device: they let go first.
    if (FInstance) ReleaseDependants();
    KillInstance();
}

// Needs at least one adapter. A window is cut to the desktop and takes its colour depth: 1280 by
// 1024 asked on a 1024 by 768 desktop becomes 1024 by 768. A full-screen request moves to the
// nearest listed size and keeps its depth.
TModeRequest TXalDirectX8Init::AdjustRequest(TModeRequest r) {
    TDirectX8AdapterInfo* a = FAdapters.front();
    if (r.Windowed) {
        a->ReadDesktopMode();
        r.Width = std::min(r.Width, int(a->DesktopMode.Width));
        r.Height = std::min(r.Height, int(a->DesktopMode.Height));
        r.BitDepth = a->DesktopResolution->BitDepth();
    } else {
        FindNearestDisplayMode(r.Width, r.Height);
    }
    return r;
}

// Rebuilds the device even when the mode is the running one; RequestMode is the entry that skips
// such a request. On failure it throws, whether or not FallBack brought a display back.
void TXalDirectX8Init::ChangeMode(int width, int height, int bitDepth, bool windowed, bool adjustForm) {
    if (!FSystem || FAdapters.empty()) throw EDirectX8InitFailed("Impossible d'initialiser DirectX8");
    // Each request has its own five attempts: a request that gave up must not doom the next.
    FFailedAttempts = 0;
    TModeRequest asked{width, height, bitDepth, windowed};
    // Dependants hold buffers and textures of the current device and must release them while it
    // still exists, so this comes before KillInstance.
    ReleaseDependants();
    KillInstance();
    Send("Change mode request " + ModeWords(asked, ""));
    SendRaw("XalDirectX8Init.ChangeMode. Initial param = (" + ModeWords(asked, ") "));
    TModeRequest used;
    try {
        used = AdjustRequest(asked);
        SendRaw("XalDirectX8Init.ChangeMode. Used param =  (" + ModeWords(used, ") "));
        for (;;) {
            try {
                Attempt(used, adjustForm);
                return;
            } catch (const EDirectX8InitFailed& e) {
                ++FFailedAttempts;
                Send("Change mode attempt failed : " + std::to_string(FFailedAttempts));
                // Makes the next Attempt wait before it touches the display again.
                FModeFailed = true;
                DropPartialInstance();
                // The last failure is rethrown to the outer handler, which runs FallBack once and
                // passes the exception on.
                if (FFailedAttempts >= kMaxAttempts) {
                    SendRaw(std::string("Change Mode failed :") + e.what() + ". Giving up. :(");
                    throw;
                }
                SendRaw(std::string("Change Mode failed :") + e.what() + ". Retry. :|");
                // A retry places and resizes the form even if the caller asked to leave it alone.
                adjustForm = true;
            }
        }
    } catch (const EDirectX8InitFailed&) {
        FallBack(used);
        throw;
    } catch (const EQuitGame&) {
        throw;
    } catch (const std::exception& e) {
        // An unexpected exception gets no further attempts: the fallback starts at once, and the
        // caller receives it as EDirectX8InitFailed, so it has one type to handle.
        SendRaw(std::string("Unknown exception : ") + e.what() + "in TXalDirectX8Init.ChangeMode");
        FModeFailed = true;
        DropPartialInstance();
        FallBack(used);
        throw EDirectX8InitFailed(std::string("Unknown exception : ") + e.what());
    }
}

// Each candidate gets a single attempt, and the first that works ends the search. If both fail the
// method still returns normally, with no instance left, and the getters then answer nil.
void TXalDirectX8Init::FallBack(const TModeRequest& failed) {
    std::vector<TModeRequest> candidates;
    // The last working mode is left out when it is the one that just failed. Both sides are
    // adjusted requests, so they compare like with like.
    if (FLastWorking && !(*FLastWorking == failed)) candidates.push_back(*FLastWorking);
    // The 16 bits are only a starting value: AdjustRequest gives a window the depth of the
    // desktop.
    candidates.push_back({640, 480, 16, true});
    for (const TModeRequest& c : candidates) {
        SendRaw(std::string("Change Mode failed : back to ") +
                (FLastWorking && c == *FLastWorking ? "the last mode that worked " : "the small window ") +
                ModeWords(c, " "));
        try {
            KillInstance();
            Attempt(AdjustRequest(c), true);
            // The display is back, yet the request failed: the caller still hears of it.
            return;
        } catch (const EQuitGame&) {
            throw;
        } catch (const std::exception& e) {
            SendRaw(std::string("Change Mode failed :") + e.what());
            FModeFailed = true;
            DropPartialInstance();
        }
    }
}

// One complete try at a mode that has already been adjusted. It either ends with a running device
// and restored dependants or throws, and the caller then clears up with DropPartialInstance.
void TXalDirectX8Init::Attempt(const TModeRequest& r, bool adjustForm) {
    // After a failure the display gets 10 times 200 ms, two seconds in all, to settle before the
    // next try.
    if (FModeFailed)
        for (int i = 0; i < 10; ++i) SleepMs(200);
    if (adjustForm && FForm) {
        if (FForm->WindowState == TFormWindowState::Minimized) FForm->SetWindowState(TFormWindowState::Normal);
        FForm->Left = 0;
        FForm->Top = 0;
        // The border style is set before the client size, because the outer size needed for a
        // given client area depends on the frame.
        FForm->BorderStyle = r.Windowed ? TFormBorderStyle::Single : TFormBorderStyle::None;
        FForm->SetClientSize(r.Width, r.Height);
    }
    // Measured again after any change of style, as ScreenToDevicePoint subtracts these borders
    // from mouse positions.
    MeasureBorders();
    if (adjustForm && FForm) FForm->Show();
    // Read once the form has been restyled and shown, so the device is given the handle the form
    // has now.
    FWindow = FForm ? FForm->Handle() : 0;

    TDirectX8AdapterInfo* adapter = FAdapters.front();
    TDeviceInfo* info = adapter->HardwareDeviceInfo;
    uint32_t fb = ChooseFrameBufferFormat(r.BitDepth, info, r.Windowed);
    uint32_t ds = ChooseDepthStencilFormat(r.BitDepth, info, fb);
    // The same format is passed for display and back buffer, so a mode that would need a
    // conversion between them is not considered.
    CheckInitResult(FSystem->CheckDeviceType(adapter->AdapterIndex, info->DeviceType, fb, fb, r.Windowed),
                    "Impossible d'initaliser le Device dans ce mode");
    if (r.Windowed) {
        if (int(adapter->DesktopMode.Width) < r.Width || int(adapter->DesktopMode.Height) < r.Height)
            CheckInit(true, "La resolution actuelle de l'ecran est plus faible que la taille de la fenetre voulue.");
    } else {
        // Size and format must both match. AdjustRequest looks at the size only, so a size listed
        // just in another colour depth is turned down here.
        bool exists = std::any_of(adapter->RawModes.begin(), adapter->RawModes.end(), [&](const TDisplayModeDesc& m) {
            return int(m.Width) == r.Width && int(m.Height) == r.Height && m.Format == fb;
        });
        CheckInit(!exists, "Cette résolution en plein ecran n'existe pas");
    }
    uint32_t ms = EffectiveMultiSampleType(adapter->AdapterIndex, info->DeviceType, fb, r.Windowed);
    // Stored in the member before OpenDevice runs: if that throws, DropPartialInstance finds the
    // half-built instance and frees it.
    FInstance = XalNew<TXalDirectX8ApplicationInstance>();
    FInstance->OpenDevice(FSystem, r.Width, r.Height, r.BitDepth, r.Windowed, fb, true, ds, info, ms, FWindow);
    if (adjustForm && FForm) FForm->SetClientSize(r.Width, r.Height);
    // Has to precede the restore, so that format questions asked by dependants reach this object
    // with the new instance in place.
    SetPixelFormatCapabilities(this);
    RestoreDependants();
    // Success is recorded only after every dependant has been restored; an exception from one of
    // them counts as a failed attempt of the mode.
    FModeFailed = false;
    FFailedAttempts = 0;
    FLastWorking = r;
    SendRaw("Change Mode Success. :)");
}

void TXalDirectX8Init::RequestMode(int width, int height, int bitDepth, bool windowed, bool adjustForm) {
    // After a failure the comparison is skipped, and the request always goes through to
    // ChangeMode.
    if (FInstance && !FModeFailed && !FAdapters.empty()) {
        TDeviceInfo* info = FAdapters.front()->HardwareDeviceInfo;
        uint32_t fb = ChooseFrameBufferFormat(bitDepth, info, windowed);
        uint32_t ds = ChooseDepthStencilFormat(bitDepth, info, fb);
        TXalDirectXResolutionReadOnly* running = FInstance->Resolution;
        // The formats are compared instead of the bit depth, so 24 and 32, which both choose the
        // same pair, count as the same mode. The multisample type plays no part here;
        // SetMultiSampleType takes care of it.
        if (running->Width() == width && running->Height() == height && running->Windowed() == windowed &&
            FInstance->FrameBufferFormat == fb && FInstance->DepthStencilFormat == ds)
            return;
    }
    ChangeMode(width, height, bitDepth, windowed, adjustForm);
}

void TXalDirectX8Init::ResetMode() {
    if (!FInstance) return;
    TXalDirectXResolutionReadOnly* r = FInstance->Resolution;
    // The values are read before the call starts, which is essential: ChangeMode frees the
    // resolution object they come from.
    ChangeMode(r->Width(), r->Height(), r->BitDepth(), r->Windowed(), true);
}

void TXalDirectX8Init::RetryModeIfFailed() {
    if (FInstance && FModeFailed) ResetMode();
}

// The target is always the opposite of the running state. The argument only selects how the size
// is prepared: the nearest screen mode when coming from a window, or a size that fits the desktop
// when going to one.
void TXalDirectX8Init::SwitchWindowed(bool fromWindow) {
    if (!FInstance) return;
    TXalDirectXResolutionReadOnly* r = FInstance->Resolution;
    int w = r->Width(), h = r->Height(), depth = r->BitDepth();
    bool windowed = r->Windowed();
    if (fromWindow) {
        FindNearestDisplayMode(w, h);
    } else {
        depth = GetDesktopResolution() ? GetDesktopResolution()->BitDepth() : depth;
        // Leaving a 1024 by 768 full screen on a desktop of that size gives a window of 1023 by
        // 767.
        ClampWindowSize(w, h);
    }
    ChangeMode(w, h, depth, !windowed, true);
}

void TXalDirectX8Init::ReleaseDevice() {
    if (FInstance) {
        ReleaseDependants();
        KillInstance();
        FModeFailed = true;
    }
    if (PixelFormatCapabilities() == this) SetPixelFormatCapabilities(nullptr);
    // Without the system, ChangeMode throws at once. This is a final shutdown and not a pause.
    FSystem.reset();
}

void TXalDirectX8Init::MinimizeWindow() {
    bool minimised = false, focused = true;
    platform::IDevice* d = FInstance ? FInstance->Device() : nullptr;
    // The state itself is not used; a false answer means the device has no window that could be
    // minimised.
    if (!d || !d->GetWindowState(minimised, focused)) return;
    // Minimising is a courtesy: if it fails, the exception is swallowed and the program goes on
    // with the window as it was.
    try {
        d->MinimiseWindow();
        if (FForm) FForm->SetWindowState(TFormWindowState::Minimized);
    } catch (...) {
    }
}

// The device's window leads and the form follows. Returns false when there is no device or it
// reports no window state.
bool TXalDirectX8Init::SyncFormWithWindow(bool& focused) {
    bool minimised = false;
    focused = true;
    platform::IDevice* d = FInstance ? FInstance->Device() : nullptr;
    if (!d || !d->GetWindowState(minimised, focused)) return false;
    if (FForm) {
        // The form is touched only when the two disagree, and a window that is not minimised
        // leaves a maximised form as it is.
        if (minimised && FForm->WindowState != TFormWindowState::Minimized) FForm->SetWindowState(TFormWindowState::Minimized);
        if (!minimised && FForm->WindowState == TFormWindowState::Minimized) FForm->SetWindowState(TFormWindowState::Normal);
    }
    return true;
}

void TXalDirectX8Init::SetMultiSampleType(uint32_t type) {
    if (type == FWantedMultiSample) return;
    // Kept even without a device, since the next Attempt reads it.
    FWantedMultiSample = type;
    if (!FInstance) return;
    TDirectX8AdapterInfo* a = FAdapters.front();
    uint32_t effective = EffectiveMultiSampleType(a->AdapterIndex, a->HardwareDeviceInfo->DeviceType,
                                                  FInstance->FrameBufferFormat, FInstance->Resolution->Windowed());
    // The device is rebuilt only if the usable type changes. With an adapter limit of 2, going
    // from a wanted 4 to 8 yields 2 both times and nothing happens.
    if (int32_t(effective) != FInstance->Resolution->MultiSampleType()) ResetMode();
}

// The object belongs to the instance and dies with it at the next mode change, so callers should
// read it and not keep it.
TXalDirectXResolutionReadOnly* TXalDirectX8Init::GetResolution() const {
    return FInstance ? FInstance->Resolution : nullptr;
}

TXalDirectXResolutionReadOnly* TXalDirectX8Init::GetDesktopResolution() const {
    return FAdapters.empty() ? nullptr : FAdapters.front()->DesktopResolution;
}

TDirectX8AdapterInfo* TXalDirectX8Init::GetAdapterInfo(size_t index) const {
    return index < FAdapters.size() ? FAdapters[index] : nullptr;
}

// Leaves both values unchanged when there is no adapter or no listed mode. Format is ignored, so
// the result may exist only in another colour depth.
void TXalDirectX8Init::FindNearestDisplayMode(int& width, int& height) const {
    if (FAdapters.empty()) return;
    const TDisplayModeInfo* best = nullptr;
    int64_t bestD = 0;
    for (const TDisplayModeInfo* m : FAdapters.front()->FilteredDisplayModeList) {
        // The differences are signed and 64 bits wide, as the mode sizes are unsigned and a
        // smaller mode would otherwise wrap around. For 1000 by 700, the mode 1024 by 768 scores
        // 576 + 4624 = 5200 and 800 by 600 scores 50000, so the first wins.
        int64_t dw = int64_t(m->Width) - width, dh = int64_t(m->Height) - height;
        int64_t d = dw * dw + dh * dh;
        if (!best || d < bestD) {
            best = m;
            bestD = d;
        }
    }
    if (!best) return;
    width = int(best->Width);
    height = int(best->Height);
}

void TXalDirectX8Init::ClampWindowSize(int& width, int& height) const {
    TXalDirectXResolutionReadOnly* d = GetDesktopResolution();
    if (!d) return;
    // A window stays at least one pixel smaller than the desktop. The minimum of 100 is applied
    // afterwards and therefore wins if the two ever conflict.
    if (width >= d->Width()) width = d->Width() - 1;
    if (width < 100) width = 100;
    if (height >= d->Height()) height = d->Height() - 1;
    if (height < 100) height = 100;
}

// Appends to the list and leaves what the caller already had in it. Unsorted, the modes keep the
// order of the filtered list, grouped by format; sorted, they go by width, height and depth.
void TXalDirectX8Init::ListDisplayModes(std::vector<std::string>& out, bool sorted) const {
    if (FAdapters.empty()) return;
    std::vector<std::string> texts;
    for (const TDisplayModeInfo* m : FAdapters.front()->FilteredDisplayModeList)
        texts.push_back(ModeText({int(m->Width), int(m->Height), BitDepthOfFormat(m->Format)}));
    if (sorted) {
        std::vector<std::pair<TDisplayMode, std::string>> keyed;
        for (const std::string& t : texts) {
            TDisplayMode m;
            ParseModeText(t, m);
            keyed.push_back({m, t});
        }
        // Sorting works on the parsed numbers, because as text "1024" would come before "800".
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            if (a.first.Width != b.first.Width) return a.first.Width < b.first.Width;
            if (a.first.Height != b.first.Height) return a.first.Height < b.first.Height;
            return a.first.BitDepth < b.first.BitDepth;
        });
        texts.clear();
        for (auto& k : keyed) texts.push_back(k.second);
    }
    out.insert(out.end(), texts.begin(), texts.end());
}

// Turns a screen position into back buffer pixels; the third value is passed through. In full
// screen, or without a device or form, the point is returned unchanged.
void TXalDirectX8Init::ScreenToDevicePoint(const float in[3], float out[3]) const {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    if (!FInstance || !FForm || !FInstance->Resolution->Windowed()) return;
    // A minimised window has no client area: the point stays as it is.
    int cw = FForm->VisibleClientWidth(), ch = FForm->VisibleClientHeight();
    if (cw <= 0 || ch <= 0) return;
    // The position is made relative to the client area and then scaled, as the user may have
    // resized the window. With Left 100, a border of 3, a back buffer 800 wide and a client area
    // 400 wide, x = 303 becomes 200 * 800 / 400 = 400.
    out[0] = (in[0] - float(FForm->Left) - FSideBorder) * float(FInstance->PresentParameters.BackBufferWidth) / float(cw);
    out[1] = (in[1] - float(FForm->Top) - FTopBorder) * float(FInstance->PresentParameters.BackBufferHeight) / float(ch);
}

TDeviceResult TXalDirectX8Init::PresentFrame() {
    // A missing device is reported as a failed call and not as success, so the caller's error path
    // handles both.
    if (!FInstance || !FInstance->Device()) return kErrInvalidCall;
    return FInstance->Device()->Present(nullptr, nullptr, 0);
}

bool TXalDirectX8Init::CheckDeviceLost() {
    // True only while the device is lost. A device that is ready to be reset reports another code
    // and gives false, as does having no device at all.
    return FInstance && FInstance->Device() && FInstance->Device()->TestCooperativeLevel() == kErrDeviceLost;
}

void TXalDirectX8Init::LogWarning(const std::string& text) {
    if (TXalLogger* log = XalLogger()) log->Log("W : " + text);
}

void TXalDirectX8Init::AddDependant(TDirectXGraphicDependantObject* d) {
    // New dependants go to the front, so release and restore both visit the latest one first.
    // Adding does not restore: one that joins while a device is running hears from this object at
    // the next change.
    FDependants.insert(FDependants.begin(), d);
    d->FOwner = this;
}

void TXalDirectX8Init::RemoveDependant(TDirectXGraphicDependantObject* d) {
    std::erase(FDependants, d);
    d->FOwner = nullptr;
}

void TXalDirectX8Init::ReleaseDependants() {
    // A copy: a dependant may free another while it lets go of its device memory.
    std::vector<TDirectXGraphicDependantObject*> walk = FDependants;
    for (TDirectXGraphicDependantObject* d : walk) {
        // Only the pointer value is looked up, so a dependant freed earlier in the walk is skipped
        // without being touched.
        if (std::find(FDependants.begin(), FDependants.end(), d) == FDependants.end()) continue;
        d->FReached = 0;
        d->ReleaseDeviceObjects();
    }
    if (TOptionGraphic_General* g = CurrentGraphicConfig())
        if (g->OptionGraphic_Compatibility) g->OptionGraphic_Compatibility->FreeCompatibilityCaps();
}

void TXalDirectX8Init::RestoreDependants() {
    // The caps are rebuilt before the walk, so dependants see the limits of the new device while
    // they restore.
    if (TOptionGraphic_General* g = CurrentGraphicConfig(); g && g->OptionGraphic_Compatibility && FInstance) {
        const TDeviceCaps& caps = FInstance->DeviceInfo->Caps;
        g->OptionGraphic_Compatibility->CreateCompatibilityCaps(
            {int32_t(caps.MaxTextureWidth), int32_t(caps.MaxTextureHeight), (caps.TextureOpCaps & kTexOpCapsBumpEnvMap) != 0});
    } else {
        D3DPixelFormatDico()->InvalidateAll();
    }
    std::vector<TDirectXGraphicDependantObject*> walk = FDependants;
    // An exception from a dependant stops the walk and travels through Attempt to ChangeMode,
    // which then releases the whole list.
    for (TDirectXGraphicDependantObject* d : walk) {
        if (std::find(FDependants.begin(), FDependants.end(), d) == FDependants.end()) continue;
        d->FReached = 0;
        d->RestoreDeviceObjects();
    }
}

uint32_t TXalDirectX8Init::ChooseFrameBufferFormat(int bitDepth, TDeviceInfo*, bool) {
    // Any depth other than 16 gives the 32-bit format, so a request for 24 does too.
    return bitDepth == 16 ? kFmtR5G6B5 : kFmtX8R8G8B8;
}

uint32_t TXalDirectX8Init::ChooseDepthStencilFormat(int bitDepth, TDeviceInfo* info, uint32_t frameBufferFormat) {
    // A 16-bit mode is content with 15 depth bits, which lets both D16 and D15S1 qualify; other
    // depths require 24. No stencil bits are demanded, but a format that has them may still be
    // chosen.
    uint32_t f = FindDepthStencilFormat(info, frameBufferFormat, bitDepth == 16 ? 15 : 24, 0);
    CheckInit(f == 0, "Impossible de trouver un format de ZBuffer correct.");
    return f;
}

uint32_t TXalDirectX8Init::FindDepthStencilFormat(TDeviceInfo* info, uint32_t adapterFormat, int depthBits,
                                                  int stencilBits) {
    struct TCandidate {
        uint32_t Format;
        bool Holds;
    };
    // The order is the preference: the first format that has enough bits and that the device
    // accepts is returned. With 24 depth bits and no stencil, the first two rows drop out and the
    // search tries D24X8, D24S8, D24X4S4 and then D32.
    const TCandidate candidates[] = {
        {kFmtD16, depthBits <= 16 && stencilBits == 0},   {kFmtD15S1, depthBits < 16 && stencilBits <= 1},
        {kFmtD24X8, depthBits <= 24 && stencilBits == 0}, {kFmtD24S8, depthBits <= 24 && stencilBits <= 8},
        {kFmtD24X4S4, depthBits <= 24 && stencilBits <= 4}, {kFmtD32, depthBits <= 32 && stencilBits == 0},
    };
    uint32_t adapter = info->Adapter ? info->Adapter->AdapterIndex : 0;
    for (const TCandidate& c : candidates) {
        if (!c.Holds) continue;
        // Two questions are needed: whether the format works as a depth surface on this display
        // format at all, and whether it can be paired with a render target of the frame buffer
        // format.
        if (FSystem->CheckDeviceFormat(adapter, info->DeviceType, adapterFormat, kUsageDepthStencil, kRTypeSurface,
                                       c.Format) == kDeviceOk &&
            FSystem->CheckDepthStencilMatch(adapter, info->DeviceType, adapterFormat, adapterFormat, c.Format) ==
                kDeviceOk)
            return c.Format;
    }
    // Zero stands for "none found", which ChooseDepthStencilFormat turns into an exception.
    return 0;
}

uint32_t TXalDirectX8Init::GetMaxMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t format,
                                                 bool windowed) {
    // The highest type the device layer knows is 16: a system that accepts every type must not
    // keep the loop going.
    uint32_t last = 0;
    // Starts at 2 because lower values mean no multisampling, and stops at the first refusal: if 2
    // and 3 are accepted and 4 is not, the answer is 3 even if 8 would work.
    for (uint32_t t = 2; t <= kMaxMultiSampleType; ++t) {
        if (FSystem->CheckDeviceMultiSampleType(adapter, deviceType, format, windowed, t) != kDeviceOk) break;
        last = t;
    }
    return last;
}

uint32_t TXalDirectX8Init::EffectiveMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t format,
                                                    bool windowed) {
    // A wish above the limit is lowered instead of refused: 4 wanted with a limit of 3 gives 3,
    // and with a limit of 0 gives none.
    uint32_t t = std::min(FWantedMultiSample, GetMaxMultiSampleType(adapter, deviceType, format, windowed));
    return t == 1 ? 0 : t;
}

// The answer holds for the running frame buffer format, so it can change with the mode. Without a
// device every format is refused.
bool TXalDirectX8Init::AcceptsTexture(uint32_t code) {
    if (!FInstance || !FSystem) return false;
    return FSystem->CheckDeviceFormat(FInstance->AdapterInfo->AdapterIndex, kDevTypeHal, FInstance->FrameBufferFormat, 0,
                                      kRTypeTexture, code) == kDeviceOk;
}

bool TXalDirectX8Init::AcceptsRenderTarget(uint32_t code) {
    if (!FInstance || !FSystem) return false;
    // Asks for a texture that can also be drawn into, which is stricter than AcceptsTexture: a
    // format may pass there and fail here.
    return FSystem->CheckDeviceFormat(FInstance->AdapterInfo->AdapterIndex, kDevTypeHal, FInstance->FrameBufferFormat,
                                      kUsageRenderTarget, kRTypeTexture, code) == kDeviceOk;
}

void TXalDirectX8Init::OnChangeResolution(TSuperXalObject* sender, int32_t) {
    // The sender carries the wanted mode, and an object of any other type is ignored. The device
    // is rebuilt even if nothing differs.
    if (auto* r = dynamic_cast<TXalDirectXResolutionReadOnly*>(sender))
        ChangeMode(r->Width(), r->Height(), r->BitDepth(), r->Windowed(), true);
}

// Same source of the mode as OnChangeResolution, but it goes through RequestMode, so a mode
// already running costs no rebuild.
void TXalDirectX8Init::OnChangeResolutionIFN(TSuperXalObject* sender, int32_t) {
    if (auto* r = dynamic_cast<TXalDirectXResolutionReadOnly*>(sender))
        RequestMode(r->Width(), r->Height(), r->BitDepth(), r->Windowed(), true);
}

void TXalDirectX8Init::OnResetMode(TSuperXalObject*, int32_t) { ResetMode(); }
