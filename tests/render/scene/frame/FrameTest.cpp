/*
 * Runs whole frames on a null device and checks what was drawn, in what order and what was left
 * behind. Small subclasses of the scene, world, camera, recorder and measure write a line to one
 * shared trace when the frame reaches them, and the tests compare that trace with the expected
 * list. Device calls are read separately from the null device's own record. The fixture points the
 * trace at its own list for the length of one test, and each test frees the scenes it made before
 * it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tasks/TaskControlerKardun.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalProfile.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "render/core/NullDeviceWrapper.h"
#include "render/core/renderstate/Catalogue.h"
#include "render/core/images/Targa.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/renderstate/SubMode.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/scene/frame/SuperAviRecorder.h"
#include "render/scene/frame/XalGraphicScene_3D_Common.h"

namespace {

// Global because the traced classes are called by the engine and hold no link to the fixture. It
// is null outside a test, when Trace drops its text.
std::vector<std::string>* gFrameTrace = nullptr;

void Trace(const std::string& s) {
    if (gFrameTrace) gFrameTrace->push_back(s);
}

// A scene that notes when it renders.
class TFrameTraceScene : public TXalGraphicScene {
public:
    TFrameTraceScene(const std::string& name, TXalViewport* viewport) : TXalGraphicScene(name, nullptr, viewport) {}
    // The name is noted before the base class renders and OnRender runs after it, still inside the
    // container's frame. Tests use that moment to lose the device or release another scene in the
    // middle of a frame.
    void Render() override {
        Trace(GetName());
        TXalGraphicScene::Render();
        if (OnRender) OnRender();
    }
    std::function<void()> OnRender;
};

class TFrameTraceRecorder : public TSuperAviRecorder {
public:
    // The base class is not called, so no frame is recorded anywhere; the trace line only shows
    // when the recorder's turn comes.
    void RecordFrame() override { Trace("record"); }
};

// A world that notes its per-turn steps.
class TFrameTraceWorld : public TSuperXalObject, public IIXalSceneGameWorld {
public:
    explicit TFrameTraceWorld(std::string name) : FName(std::move(name)) {}
    bool IsFirstFrameDone() const override { return FFirstDone; }
    void ClearDisplayReady() override { Trace(FName + " clear"); }
    // Setting the flag here is what makes the scene skip the first-frame steps on later turns,
    // since it is the value IsFirstFrameDone reports.
    void InitOnFirstFrame() override {
        FFirstDone = true;
        Trace(FName + " first");
    }
    void Display() override { Trace(FName + " display"); }
    // The base version must still run after the note is made, or the object's own release would be
    // cut off.
    void ReleaseResources() override {
        Trace(FName + " freed");
        TSuperXalObject::ReleaseResources();
    }

private:
    std::string FName;
    bool FFirstDone = false;
};

// An overdraw measure that notes what it was given and when it goes.
class TFrameMeasure : public TSuperXalObject, public IIOverDrawMeasure {
public:
    void MeasureOverDraw(TTarga* image, int32_t step) override {
        Trace("measured " + std::to_string(image->Width()) + "x" + std::to_string(image->Height()) + " step " +
              std::to_string(step));
    }
    void ReleaseResources() override {
        Trace("measure freed");
        TSuperXalObject::ReleaseResources();
    }
};

// The culling handler is fetched by a function of its own, so loops over the families go through
// here to treat it like the others.
ZIDRenderStateSubModeHandler* FrameHandler(TFamily f) {
    return f == TFamily::Culling ? CullingHandler() : FamilyHandler(f);
}

// A layer that notes, when drawn, the render-state settings a re-draw made.
class TFrameProbeLayer : public TCalqueIMTerminal {
public:
    TFrameProbeLayer() : TCalqueIMTerminal(nullptr, "Probe") {}
    // Writes one line such as "0000111 FF080808 wire TBlendSubMode_1_1 culling 1": seven digits
    // for the families in the order of the list, 1 when active, then the first texture's colour,
    // the fill mode, the blend's inactive sub-mode and the culling direction.
    void Draw() override {
        std::string s;
        for (TFamily f : {TFamily::Texture1, TFamily::Texture2, TFamily::Alpha, TFamily::Blend, TFamily::ZClipping,
                          TFamily::Light, TFamily::Culling})
            s += FrameHandler(f)->Inactif() ? "0" : "1";
        // The cast gives null when another sub-mode is set, and the colour then prints as
        // 00000000.
        auto* t1 = dynamic_cast<TTexture1SubMode_Aucune*>(FamilyHandler(TFamily::Texture1)->InactiveSubMode());
        char colour[16];
        std::snprintf(colour, sizeof colour, " %08X", t1 ? t1->Color : 0u);
        s += colour;
        s += FamilyHandlerAs<ZIDRenderStateSubModeHandler_Other>(TFamily::Other)->WireFrame ? " wire" : " fill";
        s += " " + FamilyHandler(TFamily::Blend)->InactiveSubMode()->ClassName();
        s += " culling " + std::to_string(SensCulling());
        Trace(s);
    }
};

class TFrameCamera : public TSuperCameraNavigator {
public:
    using TSuperCameraNavigator::TSuperCameraNavigator;
    // Replaces the base hook, so a camera line marks the point where a turn asks the camera to
    // prepare.
    void BeforeRender() override { Trace("camera"); }
};

class FrameTest : public ::testing::Test {
protected:
    // The order counts. The trace is connected first, and the profiler's state is read before the
    // container exists, because making the container creates the categories. The calls recorded so
    // far are dropped at the end, so tests count only their own.
    FrameTest() {
        gFrameTrace = &TraceLines;
        Flags = XalNew<TCFFlags>();
        Viewport = XalNew<TXalViewport>(800u, 600u);
        HadProfiles = ProfileCategoriesReady();
        Container = XalNew<TCalqueIMContainer>();
        Device.Take();
        Device.System->ClearCalls();
    }
    // The container goes before the viewport and the flags, both made ahead of it. The trace is
    // disconnected last, so objects freed here can still write to it. Scenes are not freed here: a
    // test that makes them calls FreeScenes.
    ~FrameTest() override {
        XalFree(Container);
        // The container's profile made the profiler's categories: they go as at the program's end.
        if (!HadProfiles) DoneProfileCategories();
        XalFree(Viewport);
        XalFree(Flags);
        gFrameTrace = nullptr;
    }
    // Scenes share the fixture's viewport and are listed for FreeScenes. A test that frees one
    // itself must also erase it from the list, or it would be freed twice.
    TFrameTraceScene* Scene(const std::string& name) {
        auto* s = XalNew<TFrameTraceScene>(name, Viewport);
        Scenes.push_back(s);
        return s;
    }
    void FreeScenes() {
        for (TXalGraphicScene* s : Scenes) XalFree(s);
        Scenes.clear();
    }
    std::vector<std::string> DeviceCalls(const char* name) { return Device.System->CallsNamed(name); }

    // Declared first, so it is built before and destroyed after the other members, and still
    // exists while the destructor's body frees the container.
    TNullDeviceWrapper Device;
    platform::TScopedDialogs Dialogs;
    TCFFlags* Flags = nullptr;
    std::vector<std::string> TraceLines;
    TXalViewport* Viewport = nullptr;
    TCalqueIMContainer* Container = nullptr;
    bool HadProfiles = false;
    std::vector<TXalGraphicScene*> Scenes;
};

}  // namespace

TEST_F(FrameTest, ScenesDrawInTheirFixedOrderBetweenBeginAndEnd) {
    TFrameTraceScene* ui = Scene("Interface");
    TFrameTraceScene* main = Scene("Main");
    TFrameTraceScene* reflection = Scene("Reflection");
    TFrameTraceScene* shadowA = Scene("ShadowA");
    TFrameTraceScene* shadowB = Scene("ShadowB");
    // Registered out of order on purpose.
    Container->AddInterfaceScene(ui);
    Container->SetMainScene(main);
    // The two shadow scenes go through the general list and keep the order in which they were
    // added, even with the reflection scene set between them.
    Container->AddScene(shadowA);
    Container->SetReflectionScene(reflection);
    Container->AddScene(shadowB);
    // Never handed to the container: existing is enough for the frame to find it, and it records
    // after the last scene.
    auto* recorder = XalNew<TFrameTraceRecorder>();
    const int32_t frames = Flags->FFrameNumber;
    // The main loop reaches the frame through its step hook.
    ASSERT_TRUE(bool(StepHooks().DrawFrame));
    StepHooks().DrawFrame();
    EXPECT_EQ(TraceLines, (std::vector<std::string>{"ShadowA", "ShadowB", "Reflection", "Main", "Interface", "record"}));
    EXPECT_EQ(DeviceCalls("BeginScene").size(), 1u);
    EXPECT_EQ(DeviceCalls("EndScene").size(), 1u);
    // One frame raises the number by exactly one, however many scenes were drawn.
    EXPECT_EQ(Flags->FFrameNumber, frames + 1);
    EXPECT_FALSE(Container->InFrame());

    // A released scene leaves the container, whichever list held it.
    XalFree(main);
    XalFree(shadowA);
    // The fixture's list is separate from the container's, which drops a freed scene by itself.
    std::erase(Scenes, static_cast<TXalGraphicScene*>(main));
    std::erase(Scenes, static_cast<TXalGraphicScene*>(shadowA));
    EXPECT_EQ(Container->MainScene(), nullptr);
    TraceLines.clear();
    Container->DrawFrame();
    EXPECT_EQ(TraceLines, (std::vector<std::string>{"ShadowB", "Reflection", "Interface", "record"}));
    // A scene released while another draws is not drawn after it.
    shadowB->OnRender = [&] {
        // The interface scene would have been next to last in this frame, so the container must
        // notice its release while still going through its scenes. This hook can run for one frame
        // only, since a second run would free the scene again.
        XalFree(ui);
        std::erase(Scenes, static_cast<TXalGraphicScene*>(ui));
    };
    TraceLines.clear();
    Container->DrawFrame();
    EXPECT_EQ(TraceLines, (std::vector<std::string>{"ShadowB", "Reflection", "record"}));
    XalFree(recorder);
    FreeScenes();
}

TEST_F(FrameTest, AnUnusableDeviceSkipsTheWholeFrame) {
    TFrameTraceScene* main = Scene("Main");
    Container->SetMainScene(main);
    Device.Init->MarkModeFailed();
    Container->DrawFrame();
    EXPECT_TRUE(TraceLines.empty());
    // Neither call is made, so the device never sees a begin without its end.
    EXPECT_TRUE(DeviceCalls("BeginScene").empty());
    EXPECT_TRUE(DeviceCalls("EndScene").empty());
    // The device came back (the application is active): the next frame draws.
    EXPECT_FALSE(Device.Init->IsModeFailed());
    // The skipped frame itself has cleared the failed mark; nothing in the test did so between the
    // two frames.
    Container->DrawFrame();
    EXPECT_EQ(TraceLines, std::vector<std::string>{"Main"});
    FreeScenes();
}

TEST_F(FrameTest, LostAndFailingDevicesAreRestoredAndAbortAsksForAPanicSave) {
    TFrameTraceScene* main = Scene("Main");
    Container->SetMainScene(main);
    // Lost, without a real window (as a headless run has it): nothing to minimise or wait for;
    // restored at once, no question.
    main->OnRender = [this] { Device.W->SwitchToRecoveryMode("test", platform::kDeviceOk); };
    // The device goes into recovery while the scene draws, yet the frame still closes with one
    // EndScene and has recovered by the time DrawFrame returns.
    Container->DrawFrame();
    EXPECT_EQ(DeviceCalls("EndScene").size(), 1u);
    EXPECT_EQ(Device.Form.WindowState, TFormWindowState::Normal);
    EXPECT_TRUE(Dialogs.Headless.Shown().empty());
    EXPECT_FALSE(Device.W->IsInRecoveryState);

    // With a real window: minimised, waited for until the user brings it back (the form
    // following it), then restored.
    Device.System->SimulateRealWindow(3);
    // The hook is still set, so this frame enters recovery again, now with a window that has to be
    // minimised and brought back.
    Container->DrawFrame();
    EXPECT_FALSE(Device.System->IsWindowMinimised());
    EXPECT_EQ(Device.Form.WindowState, TFormWindowState::Normal);
    EXPECT_FALSE(Device.W->IsInRecoveryState);

    // A critical failure: the user retries, then aborts.
    main->OnRender = [this] { Device.W->SwitchToRecoveryMode("test", platform::kErrInvalidCall); };
    // The answers are consumed in order: Retry by the frame below, which then recovers, and Abort
    // by the next one, which throws.
    Dialogs.Headless.Script({platform::TDialogAnswer::Retry, platform::TDialogAnswer::Abort});
    Container->DrawFrame();
    ASSERT_EQ(Dialogs.Headless.Shown().size(), 1u);
    EXPECT_NE(Dialogs.Headless.Last().Text.find(" - Critical Direct3D/Engine failure.\n."), std::string::npos);
    EXPECT_FALSE(Device.W->IsInRecoveryState);
    try {
        Container->DrawFrame();
        // Reached only if the abort raised nothing; without it the test would pass silently.
        ADD_FAILURE() << "no panic save asked";
    } catch (const EQuitGamePanicSave& e) {
        EXPECT_STREQ(e.what(), "D3D failure. Used chose to abort");
    }
    // The cooperative-level test alone also finds a lost device.
    main->OnRender = nullptr;
    // The aborted frame ended in an exception, so the recovery flag is put back by hand. The hook
    // is removed too, which leaves the cooperative-level test as the only thing that can report
    // the loss.
    Device.W->IsInRecoveryState = false;
    Device.System->FailCall("TestCooperativeLevel", platform::kErrDeviceLost, 1);
    Device.W->IsDeviceLost = true;
    Container->DrawFrame();
    // The count stays at the two questions asked before: a lost device is restored without a
    // dialog.
    EXPECT_TRUE(Dialogs.Headless.Shown().size() == 2u);
    FreeScenes();
}

TEST_F(FrameTest, ClearFlagsAndPendingRequestsOfAHiddenScene) {
    // The second argument of Clear is a bit mask, 1 for the target and 2 for the depth buffer, so
    // both together give 3. With neither wanted the call is left out rather than made with 0.
    const struct {
        bool z, target;
        const char* call;  // nil: nothing cleared
    } rows[] = {{true, true, "Clear(0,3,"}, {true, false, "Clear(0,2,"}, {false, true, "Clear(0,1,"}, {false, false, nullptr}};
    TFrameTraceScene* s = Scene("Main");
    Container->SetMainScene(s);
    for (const auto& r : rows) {
        s->ClearZBuffer = r.z;
        s->ClearRenderSurface = r.target;
        // Clears the record for each row, so that the size checked below is that of a single
        // frame.
        Device.System->ClearCalls();
        Container->DrawFrame();
        const std::vector<std::string> clears = DeviceCalls("Clear");
        if (!r.call) {
            EXPECT_TRUE(clears.empty());
            continue;
        }
        ASSERT_EQ(clears.size(), 1u) << r.call;
        // Searching backwards from position 0 can only match there, so this tests that the call
        // starts with the expected text.
        EXPECT_EQ(clears[0].rfind(r.call, 0), 0u) << clears[0];
    }
    // DoNotRender: the scene takes no part and its one-shot request waits.
    TTempFolder tmp;
    // The manager roots file output in the temporary folder, which is where the screenshot is
    // looked for further down.
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(tmp.Path + "/");
    s->DoNotRender = true;
    s->TakeAScreenShot = true;
    TraceLines.clear();
    Container->DrawFrame();
    EXPECT_TRUE(TraceLines.empty());
    EXPECT_TRUE(s->TakeAScreenShot);
    s->DoNotRender = false;
    Container->DrawFrame();
    // The request is served once and cleared, so the following frames write no more pictures.
    EXPECT_FALSE(s->TakeAScreenShot);
    EXPECT_EQ(s->LastScreenShotName(), "Main0001.tga");
    EXPECT_TRUE(platform::FileExists(tmp / "Main0001.tga"));
    FreeScenes();
    XalFree(dm);
}

TEST_F(FrameTest, ScreenShotNamesAreSoughtWhereTheyAreWritten) {
    TTempFolder tmp;
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(tmp.Path + "/");
    TFrameTraceScene* s = Scene("Main");
    EXPECT_EQ(s->FindFreeScreenShotName(".tga"), "Main0001.tga");
    platform::WriteWholeFile(tmp / "Main0001.tga", "x");
    platform::WriteWholeFile(tmp / "Main0002.tga", "x");
    // The first number not yet on disk is taken: 1 and 2 exist, so 3 is next.
    EXPECT_EQ(s->FindFreeScreenShotName(".tga"), "Main0003.tga");
    // With data from a pack the folder written to is no file source: the shots are still seen.
    TNewMultiDat::Global()->ReleaseAllSources();
    // The manager no longer sees the file although it is still on disk. A name search relying on
    // the manager would return 0001 again and overwrite the shot.
    EXPECT_FALSE(dm->FileExists("Main0001.tga"));
    EXPECT_EQ(s->FindFreeScreenShotName(".tga"), "Main0003.tga");
    // Past 9999 the number grows to five digits.
    EXPECT_EQ(TXalGraphicScene::ScreenShotName("Main", 9999, ".tga"), "Main9999.tga");
    // The number is padded to at least four digits and never cut, so 10000 is not mistaken for an
    // earlier shot.
    EXPECT_EQ(TXalGraphicScene::ScreenShotName("Main", 10000, ".tga"), "Main10000.tga");
    // The suffix is part of the name searched for. Main0001.tga is taken, but Main0001HiRes.tga is
    // not, so this series starts at 1.
    EXPECT_EQ(s->FindFreeScreenShotName("HiRes.tga"), "Main0001HiRes.tga");
    FreeScenes();
    XalFree(dm);
}

TEST_F(FrameTest, FogAppliesInOrderAndIgnoresChannelsOutOfRange) {
    // The colour is packed as alpha, red, green, blue, one byte each: 0x80102030 gives 0x80, 0x10,
    // 0x20 and 0x30.
    auto* fog = XalNew<ZIDFog>(3u, 0x80102030u, 10.0f, 200.0f, 0.5f);
    EXPECT_EQ(fog->GetA(), 0x80);
    EXPECT_EQ(fog->GetR(), 0x10);
    // A value outside 0 to 255 is ignored, neither clamped nor wrapped: the red stays 0x10 instead
    // of becoming 255 or 44.
    fog->SetR(300);
    fog->SetG(-1);
    EXPECT_EQ(fog->GetR(), 0x10);
    EXPECT_EQ(fog->GetG(), 0x20);
    fog->SetB(255);
    EXPECT_EQ(fog->PackedColour(), 0x801020FFu);

    // Made so that the render-state handlers exist; the fog handler fetched on the next line is
    // asserted before use.
    auto* grouper = XalNew<TSubModeMegaGrouper_Kardun>();
    auto* h = FamilyHandlerAs<ZIDRenderStateSubModeHandler_Fog>(TFamily::Fog);
    ASSERT_NE(h, nullptr);
    // Enabling the fog takes both Actif and a mode other than 0. The two calls that miss one of
    // these leave the handler disabled, and only the third sends the values.
    fog->Apply();
    EXPECT_FALSE(h->FogEnabled);  // not Actif
    fog->Actif = true;
    fog->Mode = 0;
    fog->Apply();
    EXPECT_FALSE(h->FogEnabled);  // Actif, but no fog mode
    fog->Mode = 3;
    fog->Apply();
    EXPECT_TRUE(h->FogEnabled);
    EXPECT_EQ(h->FogMode, 3u);
    EXPECT_EQ(h->FogColor, 0x801020FFu);
    EXPECT_FLOAT_EQ(h->FogStart, 10);
    EXPECT_FLOAT_EQ(h->FogEnd, 200);
    EXPECT_FLOAT_EQ(h->FogDensity, 0.5f);
    XalFree(grouper);
    XalFree(fog);
}

TEST_F(FrameTest, ReDrawsRestoreEveryHandlerTheyTouch) {
    auto* grouper = XalNew<TSubModeMegaGrouper_Kardun>();
    TFrameTraceScene* s = Scene("Main");
    TMultiCalqueIMArray* layers = CreateMultiCalqueIMArray(nullptr, "ReDraw", 0, 1, 1);
    TCalqueIMTerminal* layer = layers->GetLayerSet(0)->GetCalque(0);
    // Turns the render state into text: for each family that has a handler, its name, on or off,
    // and its inactive sub-mode, then the first texture's colour and the wire-frame flag.
    // Comparing two such lists shows any setting a re-draw failed to put back.
    auto snapshot = [] {
        std::vector<std::string> out;
        for (int f = 0; f < int(TFamily::Count); ++f)
            if (ZIDRenderStateSubModeHandler* h = FrameHandler(TFamily(f)))
                out.push_back(h->MyName() + (h->Inactif() ? " off" : " on") + " " +
                              (h->InactiveSubMode() ? h->InactiveSubMode()->ClassName() : "-"));
        auto* t1 = dynamic_cast<TTexture1SubMode_Aucune*>(FamilyHandler(TFamily::Texture1)->InactiveSubMode());
        out.push_back(std::to_string(t1 ? t1->Color : 0));
        out.push_back(std::to_string(FamilyHandlerAs<ZIDRenderStateSubModeHandler_Other>(TFamily::Other)->WireFrame));
        return out;
    };
    // Taken before the debug modes are switched on, which shows that switching alone does not
    // alter the handlers' state for good.
    const std::vector<std::string> before = snapshot();
    s->SetWireFrameMode(true);
    s->SetOverDrawMode(true);
    EXPECT_TRUE(s->DebugMode());
    s->RenderCalqueDebugMode(layer);
    EXPECT_EQ(snapshot(), before);
    s->RenderCalqueOverDraw(layer);
    s->RenderMultiCalqueSilhouette(layers);
    s->RenderCalqueSilhouette(layer);
    // The silhouette draws with the culling reversed, as the -1 in the expected lines below shows,
    // so the layer must be back at 1 afterwards.
    EXPECT_EQ(layer->SensCulling(), 1);
    s->RenderCalqueSilhouetteKeepCulling(layer);
    EXPECT_EQ(snapshot(), before);

    // What each re-draw draws under (families: Texture1, Texture2, Alpha, Blend, ZClipping,
    // Light, Culling; 1 active, 0 inactive).
    auto* probe = XalNew<TFrameProbeLayer>();
    // A layer of its own, outside the layer array, so the silhouette of the whole array adds no
    // line to the trace.
    TraceLines.clear();
    s->RenderCalqueDebugMode(probe);  // wire frame and overdraw together
    s->SetWireFrameMode(false);
    s->RenderCalqueDebugMode(probe);  // overdraw alone
    s->SetOverDrawMode(false);
    s->RenderCalqueDebugMode(probe);  // nothing
    s->RenderMultiCalqueSilhouette(layers);
    s->RenderCalqueSilhouette(probe);
    s->RenderCalqueSilhouetteKeepCulling(probe);
    // Six calls leave four lines: the debug re-draw with both modes off draws nothing, and the
    // array does not hold the probe. Wire frame keeps ZClipping active and uses FF080808, while
    // overdraw alone turns it off and uses FF020202. The two silhouettes differ in the culling
    // family and in the direction.
    EXPECT_EQ(TraceLines, (std::vector<std::string>{
                              "0000111 FF080808 wire TBlendSubMode_1_1 culling 1",
                              "0000011 FF020202 fill TBlendSubMode_1_1 culling 1",
                              "0010001 FFFFFFFF fill TBlendSubMode_Non culling -1",
                              "0010000 FFFFFFFF fill TBlendSubMode_Non culling 1",
                          }));
    EXPECT_EQ(snapshot(), before);
    // The probe belongs to no array, so the test frees it itself.
    XalFree(probe);
    EXPECT_FALSE(s->DebugMode());
    XalFree(layers);
    FreeScenes();
    XalFree(grouper);
}

TEST_F(FrameTest, CommonSceneRunsItsWorldsEachTurnUntilUnloaded) {
    auto* camera = XalNew<TFrameCamera>(kVecZero, kVecX, kVecZ, 1.0f, 100.0f, 0.8f, Viewport);
    auto* scene = XalNew<TXalGraphicScene_3D_Common>("Arena", camera, nullptr, Viewport);
    EXPECT_NE(scene->GetDefaultMultiCalqueIMArray(), nullptr);
    EXPECT_EQ(scene->GetDefaultMultiCalqueIMArray()->StartLevel(), -3);
    EXPECT_EQ(scene->GetDefaultMultiCalqueIMArray()->Count(), 25);
    // The scene takes the worlds over: the test keeps no pointer to them and UnloadWorld frees
    // them.
    scene->AddGameWorld(XalNew<TFrameTraceWorld>("a"));
    scene->AddGameWorld(XalNew<TFrameTraceWorld>("b"));
    scene->UpdateNow();
    scene->UpdateNow();
    // The camera comes before the worlds on both turns. On its first turn a world runs clear,
    // first and display before the next world starts; on the second only display is left.
    EXPECT_EQ(TraceLines, (std::vector<std::string>{"camera", "a clear", "a first", "a display", "b clear", "b first",
                                                    "b display", "camera", "a display", "b display"}));
    TraceLines.clear();
    // With the display frozen the camera is still prepared, but no world takes its turn. The flag
    // is put back before the check, so a failure can't leave it set.
    Flags->FFreezeDisplay = true;
    scene->UpdateNow();
    Flags->FFreezeDisplay = false;
    EXPECT_EQ(TraceLines, std::vector<std::string>{"camera"});
    TraceLines.clear();
    // The camera goes to the device with the scene.
    scene->Render();
    EXPECT_EQ(CurrentCamera(), camera);
    // Frees the worlds in the order they were added, empties the list and hides the scene, so a
    // later frame has nothing of the old world to draw.
    scene->UnloadWorld();
    EXPECT_TRUE(scene->DoNotRender);
    EXPECT_EQ(TraceLines, (std::vector<std::string>{"a freed", "b freed"}));
    EXPECT_TRUE(scene->GameWorlds().empty());
    XalFree(scene);
    // The scene does not own its camera, so the test frees it, after the scene that uses it.
    XalFree(camera);
}

TEST_F(FrameTest, AnOverDrawMeasureWaitsForTheSceneToRenderAndIsFreedOnceUsed) {
    TFrameTraceScene* s = Scene("Main");
    Container->SetMainScene(s);
    s->DoNotRender = true;
    // Ownership passes to the scene, which frees the measure either after its one use or along
    // with itself.
    s->SetOverDrawUtil(XalNew<TFrameMeasure>());
    Container->DrawFrame();
    EXPECT_TRUE(TraceLines.empty());
    // A hidden scene never reaches the measuring step, so the measure stays attached for a later
    // frame.
    ASSERT_NE(s->GetOverDrawUtil(), nullptr);
    s->DoNotRender = false;
    Container->DrawFrame();
    // The measure runs after the scene has rendered, on an image of the viewport's size, and is
    // freed within the same frame.
    EXPECT_EQ(TraceLines, (std::vector<std::string>{"Main", "measured 800x600 step 2", "measure freed"}));
    EXPECT_EQ(s->GetOverDrawUtil(), nullptr);
    // One never used goes with its scene.
    s->SetOverDrawUtil(XalNew<TFrameMeasure>());
    TraceLines.clear();
    FreeScenes();
    EXPECT_EQ(TraceLines, std::vector<std::string>{"measure freed"});
}

TEST_F(FrameTest, RenderTargetsAreCountedAndTheDebugSwitchGivesTheOwnOneBack) {
    auto* target = XalNew<TDXSurfaceForTextureIM_RenderTarget>();
    // A new target starts with no references, so this brings the count to 1; the scene adds two,
    // which makes the 3 checked below.
    target->AddRef();  // its maker's
    auto* camera = XalNew<TSuperCameraNavigator>(kVecZero, kVecX, kVecZ, 1.0f, 100.0f, 0.8f, Viewport);
    auto* scene = XalNew<TXalGraphicScene_3D>("Target", camera, target, Viewport);
    EXPECT_EQ(scene->GetRenderTarget(), target);
    EXPECT_EQ(target->GetRefCount(), 3);  // the maker, the scene's target, the scene's own
    // Setting the target it already has must not change the count. Releasing the old one before
    // adding the new would be risky for a target with a single reference.
    scene->SetRenderTarget(target);
    EXPECT_EQ(target->GetRefCount(), 3);
    // The scene draws to the default target and gives up one reference. The one for its own target
    // remains, which is how the switch can restore it when turned off.
    scene->SetDebugUseDefaultRenderTarget(true);
    EXPECT_EQ(scene->GetRenderTarget(), nullptr);
    EXPECT_EQ(target->GetRefCount(), 2);
    scene->SetDebugUseDefaultRenderTarget(false);
    EXPECT_EQ(scene->GetRenderTarget(), target);
    EXPECT_EQ(target->GetRefCount(), 3);
    XalFree(scene);
    EXPECT_EQ(target->GetRefCount(), 1);
    // The last reference is given back through ReleaseRef, not XalFree, as the target's lifetime
    // follows its count.
    target->ReleaseRef();
    XalFree(camera);
}

TEST_F(FrameTest, TheTurnEntryGoesWithTheWorld) {
    auto* camera = XalNew<TFrameCamera>(kVecZero, kVecX, kVecZ, 1.0f, 100.0f, 0.8f, Viewport);
    auto* scene = XalNew<TXalGraphicScene_3D_Common>("Arena", camera, nullptr, Viewport);
    scene->RegisterTourInfo();
    TTourInfoThingsToDo_IIOnTourInfo* entry = scene->TourInfo();
    ASSERT_NE(entry, nullptr);
    // A second registration keeps the first entry, so the scene can't be run twice in one turn.
    scene->RegisterTourInfo();
    EXPECT_EQ(scene->TourInfo(), entry);  // once
    // The entry runs the scene's turn as UpdateNow does; with no worlds added, the camera is the
    // only one to leave a line.
    entry->DoIt();
    EXPECT_EQ(TraceLines, std::vector<std::string>{"camera"});
    // Drops the turn entry and hides the scene. The local pointer to the entry must not be used
    // from here on.
    scene->ReleaseWorld();
    EXPECT_EQ(scene->TourInfo(), nullptr);
    EXPECT_TRUE(scene->DoNotRender);
    XalFree(scene);
    XalFree(camera);
}
