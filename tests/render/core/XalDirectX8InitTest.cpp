/*
 * Exercises the owner of the graphics device: listing modes, choosing formats, opening and
 * changing modes, retrying, falling back, and telling dependants when the device goes and comes
 * back. A null graphics system stands in for the driver, with an adapter whose modes, formats and
 * failures each test can set before the owner is made. Requests go through ChangeMode, which
 * releases the dependants, makes the device and restores them, or returns to an earlier mode and
 * throws. The tests judge the result from the owner's state, the recorded device calls, the counts
 * of live objects and the debug messages caught by a sink.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/graphics/D3DPixelFormatDico.h"
#include "app/tasks/TaskControlerKardun.h"
#include "app/graphics/XalDirectXResolution.h"
#include "foundation/object/XalException.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/device/NullDevice.h"
#include "render/core/DirectXGraphicDependantObject.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/RenderCoreSteps.h"
#include "render/core/XalDirectX8Init.h"

namespace {

using namespace platform;

// A mode list built to exercise the filter. 320x200, 640x400 and 600x800 each fall short in at
// least one dimension, some entries repeat a size at 75 or 85 Hz, and 1600x1200 exists only at 16
// bits. The desktop runs at 32 bits and 60 Hz.
TNullAdapter TestAdapter() {
    TNullAdapter a;
    a.Identifier.Description = "Test Card";
    a.Desktop = {1280, 1024, 60, kFmtX8R8G8B8};
    a.Modes = {{320, 200, 60, kFmtR5G6B5},    {640, 480, 60, kFmtR5G6B5},   {640, 480, 75, kFmtR5G6B5},
               {800, 600, 60, kFmtX8R8G8B8},  {1024, 768, 60, kFmtX8R8G8B8}, {1024, 768, 85, kFmtX8R8G8B8},
               {640, 480, 60, kFmtX8R8G8B8},  {1280, 1024, 60, kFmtX8R8G8B8}, {1600, 1200, 60, kFmtR5G6B5},
               {640, 400, 70, kFmtR5G6B5},    {600, 800, 60, kFmtX8R8G8B8}};
    // A round figure, so the memory shares checked later come out as whole numbers.
    a.AvailableTextureMem = 100000000;
    return a;
}

// The program's way: a form, the owner made on it, modes changed, then everything released.
class DirectX8InitTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(&FClock);  // the 2 s pauses between attempts cost nothing
        // The debug switch is global, so its earlier value is kept and put back in TearDown.
        FWasOn = DebugOutputOn();
        SetDebugOutputOn(true);
        // The lambda captures nothing and receives the message list through ctx. That list must
        // therefore outlive the sink, which TearDown unplugs.
        SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<std::vector<std::string>*>(ctx)->emplace_back(text);
            },
            &Messages);
        System = std::make_shared<TNullGraphicsSystem>(std::vector<TNullAdapter>{TestAdapter()});
    }
    void TearDown() override {
        // Freed while the sink, the clock and the system are still in place, since releasing the
        // owner may use them. A test that frees Init itself must set it to null, or it would be
        // freed twice here.
        XalFree(Init);
        SetDebugSink(nullptr, nullptr);
        SetDebugOutputOn(FWasOn);
        SetClock(nullptr);
    }
    // Uses whatever System holds at that moment, so a test that needs another adapter replaces
    // System before calling this. Recording starts first, so calls made during creation are logged
    // too.
    TXalDirectX8Init* Make() {
        System->RecordCalls(true);
        Init = XalNew<TXalDirectX8Init>();
        Init->CreateWithForm(&Form, System);
        return Init;
    }
    // Needs the full text of a message, unlike CountSaid, which accepts any message that starts
    // with the given text.
    bool Said(const std::string& text) const {
        return std::find(Messages.begin(), Messages.end(), text) != Messages.end();
    }
    size_t CountSaid(const std::string& prefix) const {
        // rfind with position 0 can match only at the start of the message, so it works as a
        // prefix test without scanning the rest.
        return size_t(std::count_if(Messages.begin(), Messages.end(),
                                    [&](const std::string& m) { return m.rfind(prefix, 0) == 0; }));
    }

    TManualClock FClock;
    bool FWasOn = false;
    // The window handle 0x1234 comes back in the device parameters, as 4660 in the recorded
    // decimal form.
    TfmNewDirectXForm Form{0x1234};
    std::shared_ptr<TNullGraphicsSystem> System;
    TXalDirectX8Init* Init = nullptr;
    std::vector<std::string> Messages;
};

TEST_F(DirectX8InitTest, FiltersAndSortsTheModes) {
    Make();
    ASSERT_EQ(Init->AdapterCount(), 1u);
    EXPECT_EQ(Init->GetAdapterInfo(0)->Description, "Test Card");
    std::vector<std::string> listed;
    Init->ListDisplayModes(listed, false);
    // Below 640 × 480 dropped, other refresh rates dropped; by format code descending (R5G6B5
    // is 23, X8R8G8B8 22), then size.
    EXPECT_EQ(listed, (std::vector<std::string>{"640x480x16", "1600x1200x16", "640x480x32", "800x600x32",
                                                "1024x768x32", "1280x1024x32"}));
    listed.clear();
    // With true the size decides first and the depth only between equal sizes, so 1600x1200x16
    // moves from second place to last.
    Init->ListDisplayModes(listed, true);
    EXPECT_EQ(listed, (std::vector<std::string>{"640x480x16", "640x480x32", "800x600x32", "1024x768x32",
                                                "1280x1024x32", "1600x1200x16"}));
    EXPECT_EQ(Init->GetDesktopResolution()->Width(), 1280);
    EXPECT_EQ(Init->GetDesktopResolution()->BitDepth(), 32);
}

TEST_F(DirectX8InitTest, OpensTheDeviceWithThePresentationParameters) {
    Make();
    Init->ChangeMode(800, 600, 32, true, true);
    TXalDirectX8ApplicationInstance* inst = Init->XalDirectX8ApplicationInstance();
    ASSERT_TRUE(inst);
    TPresentParameters want;
    want.BackBufferWidth = 800;
    want.BackBufferHeight = 600;
    want.BackBufferFormat = kFmtX8R8G8B8;
    want.BackBufferCount = 1;
    want.SwapEffect = kSwapEffectDiscard;
    want.DeviceWindow = 0x1234;
    want.Windowed = true;
    want.EnableAutoDepthStencil = true;
    want.AutoDepthStencilFormat = kFmtD24X8;
    // The whole structure is compared, so fields not set in want must have kept their defaults.
    EXPECT_EQ(inst->PresentParameters, want);
    EXPECT_EQ(*NullDevicePresentParameters(inst->Device()), want);
    // Among the recorded values, 4660 is the form's handle 0x1234, followed by the size 800 by 600
    // and format 22, X8R8G8B8.
    EXPECT_EQ(System->CallsNamed("CreateDevice").back(), "CreateDevice(0,1,4660,64,800,600,22,1,0,1,77)");
    // The linear gamma ramp: entry i is i × 257.
    EXPECT_EQ(System->CallsNamed("SetGammaRamp").back(), "SetGammaRamp(0,257,65535)");
    // In a window the screen is the desktop; the form's client area is the mode.
    EXPECT_EQ(inst->ScreenWidth, 1280);
    EXPECT_EQ(Form.ClientWidth(), 800);
    EXPECT_TRUE(Form.Visible);
    EXPECT_EQ(Init->FailedAttempts(), 0);
    EXPECT_FALSE(Init->IsModeFailed());
    EXPECT_TRUE(Said("Change Mode Success. :)"));
    // Memory split with the default shares: 10 % index, 25 % vertex, the rest textures.
    EXPECT_EQ(inst->TotalVideoMemoryAvailable, 100000000);
    // 100000000 bytes give 10000000 for indices and 25000000 for vertices, which leaves 65000000
    // for textures.
    EXPECT_EQ(inst->IBMemoryToUse, 10000000);
    EXPECT_EQ(inst->VBMemoryToUse, 25000000);
    EXPECT_EQ(inst->TextureMemoryToUse, 65000000);
}

// A 16-bit request takes D16 although D24X8 is there too, but accepts D24S8 when that is all the
// card offers. A 32-bit request never drops to D16 and throws instead. The processing flags follow
// the card: hardware when it can transform and light, with the pure device added if supported,
// otherwise software.
TEST_F(DirectX8InitTest, ChoosesFormatsAndBehaviour) {
    struct {
        int Depth;
        std::vector<uint32_t> DepthFormats;
        uint32_t DevCaps;
        uint32_t WantFrame, WantDepth, WantBehaviour;
    } cases[] = {
        {16, {kFmtD16, kFmtD24X8}, kDevCapsHwTransformAndLight, kFmtR5G6B5, kFmtD16, kCreateHardwareVertexProcessing},
        {32, {kFmtD16, kFmtD24X8}, kDevCapsHwTransformAndLight | kDevCapsPureDevice, kFmtX8R8G8B8, kFmtD24X8,
         kCreateHardwareVertexProcessing | kCreatePureDevice},
        {16, {kFmtD24S8}, 0, kFmtR5G6B5, kFmtD24S8, kCreateSoftwareVertexProcessing},
        {32, {kFmtD16}, 0, kFmtX8R8G8B8, 0, 0},  // no 24-bit depth: refused
    };
    for (const auto& c : cases) {
        TNullAdapter a = TestAdapter();
        // The window shares the desktop's format, so the desktop is set to the depth under test.
        a.Desktop.Format = c.Depth == 16 ? kFmtR5G6B5 : kFmtX8R8G8B8;
        a.DepthFormats = c.DepthFormats;
        a.Caps.DevCaps = c.DevCaps;
        System = std::make_shared<TNullGraphicsSystem>(std::vector<TNullAdapter>{a});
        Make();
        TDeviceInfo* info = Init->GetAdapterInfo(0)->HardwareDeviceInfo;
        // A WantBehaviour of 0 means the case has no expectation, and the value is then compared
        // with itself.
        EXPECT_EQ(info->BestBehavior, c.WantBehaviour ? c.WantBehaviour : info->BestBehavior);
        EXPECT_EQ(Init->ChooseFrameBufferFormat(c.Depth, info, true), c.WantFrame);
        if (c.WantDepth) {
            EXPECT_EQ(Init->ChooseDepthStencilFormat(c.Depth, info, c.WantFrame), c.WantDepth) << c.Depth;
        } else {
            EXPECT_THROW(Init->ChooseDepthStencilFormat(c.Depth, info, c.WantFrame), EDirectX8InitFailed);
        }
        // Each case makes a new owner on a new system, so the old one is freed here and the
        // pointer cleared for TearDown.
        XalFree(Init);
        Init = nullptr;
    }
}

// Types are tried upwards from 2 until one is refused. With a limit of 2 and a wish for 4, type 2
// passes and 3 fails, so the answer is 2. A wish of 1 means no multisampling and gives 0, and a
// wish of 99 is cut to 16.
TEST_F(DirectX8InitTest, MultisampleStopsAtTheHighestConsecutiveTypeAndAt16) {
    struct {
        uint32_t Max, Wanted, Want;
    } cases[] = {{0, 1, 0}, {8, 1, 0}, {2, 4, 2}, {0, 4, 0}, {1000, 99, 16}};
    for (const auto& c : cases) {
        TNullAdapter a = TestAdapter();
        a.MaxMultiSampleType = c.Max;
        System = std::make_shared<TNullGraphicsSystem>(std::vector<TNullAdapter>{a});
        Make();
        Init->SetMultiSampleType(c.Wanted);
        EXPECT_EQ(Init->EffectiveMultiSampleType(0, kDevTypeHal, kFmtX8R8G8B8, true), c.Want) << c.Max << " " << c.Wanted;
        // A system that accepts every type is asked 15 times at most.
        EXPECT_LE(System->CountOf("CheckDeviceMultiSampleType"), 15u);
        XalFree(Init);
        Init = nullptr;
    }
}

TEST_F(DirectX8InitTest, AdjustsRequestsToTheDesktopAndTheNearestMode) {
    Make();
    // A window larger than the desktop shrinks to it and takes the desktop's depth.
    Init->ChangeMode(2000, 1500, 16, true, true);
    TXalDirectXResolutionReadOnly* r = Init->GetResolution();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Width(), 1280);
    EXPECT_EQ(r->Height(), 1024);
    EXPECT_EQ(r->BitDepth(), 32);
    EXPECT_TRUE(Said("XalDirectX8Init.ChangeMode. Initial param = (2000x1500x16) Window"));
    EXPECT_TRUE(Said("XalDirectX8Init.ChangeMode. Used param =  (1280x1024x32) Window"));
    // Full screen 1000 × 700 becomes the nearest listed mode.
    Init->ChangeMode(1000, 700, 32, false, true);
    EXPECT_EQ(Init->GetResolution()->Width(), 1024);
    EXPECT_EQ(Init->GetResolution()->Height(), 768);
    EXPECT_EQ(Init->XalDirectX8ApplicationInstance()->ScreenWidth, 1024);
    EXPECT_EQ(Form.BorderStyle, TFormBorderStyle::None);
    // The same mode again is no change at all.
    size_t made = System->CountOf("CreateDevice");
    // RequestMode compares with the running mode first, so no device is made and the dependants
    // keep their resources.
    Init->RequestMode(1024, 768, 32, false, true);
    EXPECT_EQ(System->CountOf("CreateDevice"), made);
}

TEST_F(DirectX8InitTest, AModeOnlyAtAnotherDepthFailsFiveTimesThenFallsBack) {
    Make();
    // Gives the owner a mode that worked, which becomes the fallback for the failing request.
    Init->ChangeMode(800, 600, 32, true, true);
    // 1600 × 1200 exists only at 16 bits.
    try {
        Init->ChangeMode(1600, 1200, 32, false, true);
        FAIL() << "no failure";
    } catch (const EDirectX8InitFailed& e) {
        EXPECT_NE(std::string(e.what()).find("Cette résolution en plein ecran n'existe pas"), std::string::npos);
    }
    // Five attempts failed: the first four announce a retry and the fifth gives up, hence the
    // counts of 4 and 1 below.
    EXPECT_EQ(CountSaid("DirectX8Init - Change mode attempt failed : "), 5u);
    EXPECT_EQ(CountSaid("Change Mode failed :Cette résolution en plein ecran n'existe pas. Retry. :|"), 4u);
    EXPECT_EQ(CountSaid("Change Mode failed :Cette résolution en plein ecran n'existe pas. Giving up. :("), 1u);
    // The last mode that worked is running again.
    ASSERT_TRUE(Init->XalDirectX8ApplicationInstance());
    EXPECT_EQ(Init->GetResolution()->Width(), 800);
    EXPECT_TRUE(Init->GetResolution()->Windowed());
    EXPECT_FALSE(Init->IsModeFailed());
    // The count belongs to one request: the next failing one has its five attempts too.
    Messages.clear();
    EXPECT_THROW(Init->ChangeMode(1600, 1200, 32, false, true), EDirectX8InitFailed);
    EXPECT_EQ(CountSaid("DirectX8Init - Change mode attempt failed : "), 5u);
}

TEST_F(DirectX8InitTest, DeviceCreationFailuresRetryAndFallBackToTheSmallWindow) {
    Make();
    // Nothing worked yet: the fallback is 640 × 480 in a window.
    System->FailCall("CreateDevice", kErrOutOfVideoMemory, 5);
    EXPECT_THROW(Init->ChangeMode(1024, 768, 32, true, true), EDirectX8InitFailed);
    EXPECT_EQ(System->CountOf("CreateDevice"), 6u);
    ASSERT_TRUE(Init->XalDirectX8ApplicationInstance());
    EXPECT_EQ(Init->GetResolution()->Width(), 640);
    EXPECT_EQ(Init->GetResolution()->Height(), 480);
    // 380 is the low part of the Direct3D error code, and the next message gives its name.
    EXPECT_TRUE(Said("ErrorCode = 380"));
    EXPECT_TRUE(Said("D3DERR_OUTOFVIDEOMEMORY"));
    // Two failures, then success: one request, no fallback, no exception.
    System->FailCall("CreateDevice", kErrInvalidCall, 2);
    EXPECT_NO_THROW(Init->ChangeMode(800, 600, 32, true, true));
    EXPECT_EQ(Init->GetResolution()->Width(), 800);
    // Everything failing: no instance, the failure reaches the caller, nothing is left alive.
    System->FailCall("CreateDevice", kErrInvalidCall);
    EXPECT_THROW(Init->ChangeMode(1024, 768, 32, true, true), EDirectX8InitFailed);
    EXPECT_FALSE(Init->XalDirectX8ApplicationInstance());
    EXPECT_TRUE(Init->IsModeFailed());
    EXPECT_EQ(System->LiveDeviceCount(), 0);
    EXPECT_EQ(System->LiveResourceCount(), 0);
}

TEST_F(DirectX8InitTest, NoGraphicsSystemEndsStartUpWithAFailureQuit) {
    // Made without the helper because the system is null. Init is set before the call that throws,
    // so TearDown still frees the owner.
    Init = XalNew<TXalDirectX8Init>();
    try {
        Init->CreateWithForm(&Form, nullptr);
        FAIL() << "start-up went on";
    } catch (const EQuitGame& e) {
        EXPECT_TRUE(e.IsFailure());
        EXPECT_NE(e.ExitStatus(), 0);
    }
    // The dialog's title and text are written one after the other with nothing between them.
    EXPECT_TRUE(Said("Erreur d'initialisation DirectXImpossible d'initialiser DirectX8"));
}

TEST_F(DirectX8InitTest, ScreenPointsMapToTheBackBuffer) {
    Make();
    Init->ChangeMode(800, 600, 32, true, true);
    Form.Left = 10;
    Form.Top = 20;
    Form.SetClientSize(400, 300);  // the window was shrunk: back-buffer pixels are twice as big
    // The offsets are the window's position, then the frame (4 across, 23 down), then the point in
    // the client area. The client point (100, 50) doubles to (200, 100), because an area of
    // 400x300 shows a back buffer of 800x600. The third value passes through.
    const float in[3] = {10 + 4 + 100, 20 + 23 + 50, 0.5f};
    float out[3];
    Init->ScreenToDevicePoint(in, out);
    EXPECT_FLOAT_EQ(out[0], 200);
    EXPECT_FLOAT_EQ(out[1], 100);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
    // Minimised: no client area, the point is copied.
    Form.SetWindowState(TFormWindowState::Minimized);
    Init->ScreenToDevicePoint(in, out);
    EXPECT_FLOAT_EQ(out[0], in[0]);
    EXPECT_FLOAT_EQ(out[1], in[1]);
}

TEST_F(DirectX8InitTest, WindowSizesClampAndFullScreenSnaps) {
    Make();
    struct {
        // The upper limit is one pixel less than the desktop, 1279 by 1023, and the lower limit is
        // 100 each way. The two sides are treated separately.
        int W, H, WantW, WantH;
    } clamp[] = {{1280, 2000, 1279, 1023}, {50, 99, 100, 100}, {800, 600, 800, 600}};
    for (const auto& c : clamp) {
        int w = c.W, h = c.H;
        Init->ClampWindowSize(w, h);
        EXPECT_EQ(w, c.WantW);
        EXPECT_EQ(h, c.WantH);
    }
    Init->ChangeMode(800, 600, 32, true, true);
    // Passing true leads to full screen and false leads back to the window, and the size is kept
    // in full screen.
    Init->SwitchWindowed(true);
    EXPECT_FALSE(Init->GetResolution()->Windowed());
    EXPECT_EQ(Init->GetResolution()->Width(), 800);
    Init->SwitchWindowed(false);
    EXPECT_TRUE(Init->GetResolution()->Windowed());
}

// A dependant that holds one device texture, as the engine's buffers and textures do.
class TTextureHolder : public TDirectXGraphicDependantObject {
public:
    // The order list is borrowed and may be null. When given, it must outlive the holder, and it
    // receives the id on a restore and the negated id on a release.
    explicit TTextureHolder(std::vector<int>* order, int id) : FOrder(order), FId(id) {}
    void ReleaseDeviceObjects() override {
        TDirectXGraphicDependantObject::ReleaseDeviceObjects();
        if (FOrder) FOrder->push_back(-FId);
        if (Texture) Texture->Release();
        // Cleared so that a later ReleaseResources() does not release the same texture again.
        Texture = nullptr;
    }
    void RestoreDeviceObjects() override {
        TDirectXGraphicDependantObject::RestoreDeviceObjects();
        if (FOrder) FOrder->push_back(FId);
        // Relies on the owner having its new instance in place before it restores the dependants.
        XalDirectX8Init()->XalDirectX8ApplicationInstance()->Device()->CreateTexture(
            16, 16, 1, 0, kFmtA8R8G8B8, kPoolDefault, Texture);
    }
    // Gives the texture back before the base class does its part, the reverse of
    // ReleaseDeviceObjects().
    void ReleaseResources() override {
        if (Texture) Texture->Release();
        Texture = nullptr;
        TDirectXGraphicDependantObject::ReleaseResources();
    }
    TDeviceTexture* Texture = nullptr;

private:
    std::vector<int>* FOrder;
    int FId;
};

// The second holder is the newer one, so it comes first both on release (-2, -1) and on restore
// (2, 1). Code that restores must not count on older dependants being ready.
TEST_F(DirectX8InitTest, DependantsAreToldNewestFirstAndNeverOutliveTheOwner) {
    Make();
    std::vector<int> order;
    auto* first = XalNew<TTextureHolder>(&order, 1);
    auto* second = XalNew<TTextureHolder>(&order, 2);
    Init->ChangeMode(800, 600, 32, true, true);
    // Every change releases first, even when no device ran yet.
    EXPECT_EQ(order, (std::vector<int>{-2, -1, 2, 1}));
    order.clear();
    Init->ChangeMode(1024, 768, 32, true, true);
    EXPECT_EQ(order, (std::vector<int>{-2, -1, 2, 1}));
    ASSERT_TRUE(first->Texture);
    // A dependant released early leaves the list.
    XalFree(second);
    EXPECT_EQ(Init->Dependants().size(), 1u);
    // The first holder is still on the list, so releasing the device has to make it give up its
    // texture too.
    Init->ReleaseDevice();
    EXPECT_EQ(System->LiveResourceCount(), 0);
    EXPECT_EQ(System->LiveDeviceCount(), 0);
    // The owner goes first: the dependant is detached and its own release is harmless.
    XalFree(Init);
    // Cleared at once, because TearDown frees whatever Init still points to.
    Init = nullptr;
    EXPECT_EQ(first->Owner(), nullptr);
    XalFree(first);
}

TEST_F(DirectX8InitTest, ReleasingTheOwnerReleasesDependantsDeviceMemory) {
    Make();
    auto* holder = XalNew<TTextureHolder>(nullptr, 1);
    Init->ChangeMode(800, 600, 32, true, true);
    ASSERT_TRUE(holder->Texture);
    // The holder is still alive here, so its texture can only have been given back through the
    // owner's release.
    XalFree(Init);
    Init = nullptr;
    EXPECT_EQ(holder->Texture, nullptr);
    EXPECT_EQ(System->LiveResourceCount(), 0);
    XalFree(holder);
}

TEST_F(DirectX8InitTest, TheDeviceAnswersForThePixelFormats) {
    TNullAdapter a = TestAdapter();
    // The adapter offers one texture format and a different render target format, so A8R8G8B8 must
    // answer yes to one question and no to the other.
    a.TextureFormats = {kFmtA8R8G8B8};
    a.RenderTargetFormats = {kFmtR5G6B5};
    System = std::make_shared<TNullGraphicsSystem>(std::vector<TNullAdapter>{a});
    Make();
    // The format objects ask the device in use, so a mode has to be running before they can
    // answer.
    Init->ChangeMode(800, 600, 32, true, true);
    EXPECT_TRUE(D3DFMT_A8R8G8B8()->IsSupportedAsTexture());
    EXPECT_FALSE(D3DFMT_DXT1()->IsSupportedAsTexture());
    EXPECT_TRUE(D3DFMT_R5G6B5()->IsSupportedAsRenderTarget());
    EXPECT_FALSE(D3DFMT_A8R8G8B8()->IsSupportedAsRenderTarget());
}

TEST_F(DirectX8InitTest, PresentAndLossGoThroughTheRunningDevice) {
    Make();
    EXPECT_NE(Init->PresentFrame(), kDeviceOk);  // no device yet
    Init->ChangeMode(800, 600, 32, true, true);
    EXPECT_EQ(Init->PresentFrame(), kDeviceOk);
    EXPECT_FALSE(Init->CheckDeviceLost());
    // The loss is found by asking the device, and presenting then returns the loss code instead of
    // success.
    System->LoseDevice();
    EXPECT_TRUE(Init->CheckDeviceLost());
    EXPECT_EQ(Init->PresentFrame(), kErrDeviceLost);
    System->RestoreDevice();
    // Sets the failed mark by hand. The retry must open the mode again and clear the mark.
    Init->MarkModeFailed();
    Init->RetryModeIfFailed();
    EXPECT_FALSE(Init->IsModeFailed());
}

}  // namespace

namespace {

// Fails its first restoration with an exception of no known kind, after taking a texture.
class TThrowingHolder : public TTextureHolder {
public:
    TThrowingHolder() : TTextureHolder(nullptr, 1) {}
    // The texture is taken before the throw, so the failed device has a live resource that the
    // fallback must give back.
    void RestoreDeviceObjects() override {
        TTextureHolder::RestoreDeviceObjects();
        if (Throws) {
            // Cleared before throwing, so the restore made for the fallback mode goes through.
            Throws = false;
            throw std::runtime_error("boom");
        }
    }
    bool Throws = false;
};

TEST_F(DirectX8InitTest, AnUnexpectedExceptionFallsBackToTheLastModeAndIsReported) {
    Make();
    auto* holder = XalNew<TThrowingHolder>();
    Init->ChangeMode(800, 600, 32, true, true);
    // Set only after the first mode has succeeded, which leaves 800x600 as the mode to return to.
    holder->Throws = true;
    try {
        Init->ChangeMode(1024, 768, 32, true, true);
        FAIL() << "no failure";
    } catch (const EDirectX8InitFailed& e) {
        // An exception of a foreign type is turned into the owner's own one, with the original
        // text kept behind a fixed prefix.
        EXPECT_STREQ(e.what(), "Unknown exception : boom");
    }
    // The place is added to the message without a blank, hence "boomin".
    EXPECT_TRUE(Said("Unknown exception : boomin TXalDirectX8Init.ChangeMode"));
    ASSERT_TRUE(Init->XalDirectX8ApplicationInstance());
    EXPECT_EQ(Init->GetResolution()->Width(), 800);
    // The texture taken on the failed device was given back before that device went.
    EXPECT_EQ(System->LiveDeviceCount(), 1);
    XalFree(holder);
    // With the holder already freed, nothing should remain once the device goes.
    Init->ReleaseDevice();
    EXPECT_EQ(System->LiveResourceCount(), 0);
}

}  // namespace

namespace {

// The main loop's present, as the game plugs it: the null system's record of the calls keeps
// one frame at most, so a game that runs for hours holds no more than one that just started.
TEST(DirectX8InitPresentHook, TheCallLogNeverOutgrowsAFrame) {
    TManualClock clock;
    SetClock(&clock);
    // Emptied first, so the hook found below must have been plugged in by StartDirectX8Init.
    StepHooks().PresentFrame = nullptr;
    StartDirectX8Init("null");
    TXalDirectX8Init* init = XalDirectX8Init();
    ASSERT_NE(init, nullptr);
    init->ChangeMode(800, 600, 32, true, true);
    // The cast succeeds only if the name "null" really selected the null system, whose call record
    // is examined in the loop.
    auto* system = dynamic_cast<TNullGraphicsSystem*>(init->GraphicsSystem());
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(StepHooks().PresentFrame);
    for (int frame = 0; frame < 100; ++frame) {
        EXPECT_FALSE(init->CheckDeviceLost());
        StepHooks().PresentFrame();
        // Checked after each present: the calls of a frame may pile up until then, but presenting
        // must empty the record.
        ASSERT_TRUE(system->Calls().empty()) << "frame " << frame << ": " << system->Calls().size() << " calls kept";
    }
    ReleaseDirectX8Init();
    // The release also unplugs the hook, so the main loop cannot present through an owner that is
    // gone.
    EXPECT_FALSE(StepHooks().PresentFrame);
    // The clock is local to this test, so the global pointer must be reset before it goes out of
    // scope.
    SetClock(nullptr);
}

}  // namespace
