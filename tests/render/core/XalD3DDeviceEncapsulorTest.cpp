/*
 * Drives the device wrapper against a null graphics system that records each call, so the tests
 * can compare what the engine asked for with what reached the device. States pass through the
 * wrapper, which remembers the last material, textures, lights, sources and world transform and
 * drops repeats. A failed call or an external report puts it in recovery, where drawing is skipped
 * until a reset or a rebuilt device. The fixture opens a real mode through TXalDirectX8Init first,
 * because the wrapper works on the device made there. The recorded calls are cleared after set-up,
 * so counts start from zero.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/object/XalException.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/UserStore.h"
#include "platform/device/NullDevice.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/ZIDMaterial.h"

namespace {

using namespace platform;

// A device, the options and the wrapper as the 3D base start-up makes them.
class EncapsulorTest : public ::testing::Test {
protected:
    // The clock is replaced before anything can wait on it. The wrapper exists before ChangeMode
    // opens the device, and the buffers and the texture come after, since they are made on that
    // device.
    void SetUp() override {
        SetClock(&Clock);
        TNullAdapter a;
        a.Modes = {{800, 600, 60, kFmtX8R8G8B8}};
        System = std::make_shared<TNullGraphicsSystem>(std::vector<TNullAdapter>{a});
        System->RecordCalls(true);
        Init = XalNew<TXalDirectX8Init>();
        Init->CreateWithForm(&Form, System);
        Options = XalNew<TD3DEngine_Option>();
        W = XalNew<TXalD3DDeviceEncapsulor>();
        Init->ChangeMode(800, 600, 32, true, true);
        Device = Init->XalDirectX8ApplicationInstance()->Device();
        // The texture manager's part: each texture object stands for one device texture.
        Device->CreateTexture(8, 8, 1, 0, kFmtA8R8G8B8, kPoolDefault, DeviceTexture);
        // The texture object passed in is ignored and one shared device texture is bound instead.
        // Returning false tells the wrapper that nothing was bound, so it must not remember the
        // texture.
        W->Hooks.BindTexture = [this](int stage, TSuperXalObject*) {
            if (BindFails) return false;
            return W->RealDX_SetTexture(stage, DeviceTexture) == kDeviceOk;
        };
        Device->CreateVertexBuffer(64, 0, 0x142, kPoolDefault, VB.DeviceBuffer);
        VB.VertexSize = 16;
        // 0x142 is 322 in decimal, the number expected in the recorded SetVertexShader call.
        VB.FVF = 0x142;
        Device->CreateIndexBuffer(64, 0, kFmtIndex16, kPoolDefault, IB.DeviceBuffer);
        System->ClearCalls();
    }
    // The device resources go before Init, which owns the device they were made on. The
    // application is reset because one test terminates it, and the clock is unplugged because it
    // is a member of this fixture.
    void TearDown() override {
        VB.DeviceBuffer->Release();
        IB.DeviceBuffer->Release();
        DeviceTexture->Release();
        XalFree(W);
        XalFree(Options);
        XalFree(Init);
        Application().Reset();
        SetClock(nullptr);
    }
    size_t Count(const char* name) const { return System->CountOf(name); }

    TManualClock Clock;
    TfmNewDirectXForm Form;
    std::shared_ptr<TNullGraphicsSystem> System;
    TXalDirectX8Init* Init = nullptr;
    TD3DEngine_Option* Options = nullptr;
    TXalD3DDeviceEncapsulor* W = nullptr;
    IDevice* Device = nullptr;
    TDeviceTexture* DeviceTexture = nullptr;
    // Makes the hook above report a failed bind without touching the device.
    bool BindFails = false;
    // VB and IB are plain members that carry device buffers made in SetUp. TearDown releases those
    // buffers by hand.
    TXalD3DVideoVertexBuffer VB;
    TXalD3DVideoIndexBuffer IB;
};

TEST_F(EncapsulorTest, EachIdentityCacheSendsOnceAndSourcesAgainAfterEndScene) {
    ZIDMaterial material;
    TSuperXalObject texture;
    W->BeginScene();
    // The second round repeats the first exactly, so each count of 1 below means the repeat was
    // dropped.
    for (int i = 0; i < 2; ++i) {
        W->SetMaterial(&material);
        W->SetTexture0(&texture);
        W->LightEnable(2, true);
        W->SetVertexSource(&VB);
        W->SetIndexSource(&IB, 0);
        W->SetWorldIdentity();
    }
    EXPECT_EQ(Count("SetMaterial"), 1u);
    EXPECT_EQ(Count("SetTexture"), 1u);
    EXPECT_EQ(Count("LightEnable"), 1u);
    EXPECT_EQ(Count("SetStreamSource"), 1u);
    // Binding a vertex buffer also sets the vertex format taken from its FVF field.
    EXPECT_EQ(System->CallsNamed("SetVertexShader"), std::vector<std::string>{"SetVertexShader(322)"});
    EXPECT_EQ(Count("SetIndices"), 1u);
    EXPECT_EQ(Count("SetTransform"), 1u);
    // Another base vertex index is another state.
    W->SetIndexSource(&IB, 12);
    EXPECT_EQ(System->CallsNamed("SetIndices").back(), "SetIndices(5,12)");
    // Render states have no cache here: the render-state layer decides.
    W->SetRenderState(7, 1);
    W->SetRenderState(7, 1);
    EXPECT_EQ(Count("SetRenderState"), 2u);
    // Only the two render states are counted, although a material, a texture and other states were
    // sent before them.
    EXPECT_EQ(W->NbEffectiveStateChange, 2);
    W->EndScene();
    // The sources are forgotten at the end of the frame; the rest stays remembered.
    W->BeginScene();
    W->SetVertexSource(&VB);
    // Same buffer and same base as the last call of the previous frame, yet it is sent again: the
    // count goes from 2 to 3.
    W->SetIndexSource(&IB, 12);
    W->SetMaterial(&material);
    W->SetTexture0(&texture);
    EXPECT_EQ(Count("SetStreamSource"), 2u);
    EXPECT_EQ(Count("SetIndices"), 3u);
    EXPECT_EQ(Count("SetMaterial"), 1u);
    EXPECT_EQ(Count("SetTexture"), 1u);
    W->EndScene();
}

TEST_F(EncapsulorTest, AFreedVertexBufferIsNeverTakenForTheRememberedOne) {
    auto* first = XalNew<TXalD3DVideoVertexBuffer>();
    // The device buffer is only borrowed from VB, so the two wrappers made here differ in nothing
    // the device could see.
    first->DeviceBuffer = VB.DeviceBuffer;
    W->SetVertexSource(first);
    XalFree(first);
    // A new buffer may reuse the freed one's address: it must still reach the device.
    auto* second = XalNew<TXalD3DVideoVertexBuffer>();
    second->DeviceBuffer = VB.DeviceBuffer;
    W->SetVertexSource(second);
    // Comparing addresses alone could drop the second call when the memory is reused, so freeing a
    // buffer has to end the memory of it.
    EXPECT_EQ(Count("SetStreamSource"), 2u);
    XalFree(second);
}

// A triangle list takes 3 indices per primitive and a line list 2, and a remainder is dropped: 301
// / 3 gives 100 and 300 / 2 gives 150.
TEST_F(EncapsulorTest, DrawsCountPrimitivesEvenWhenNotDrawn) {
    struct {
        uint32_t Type, Indices;
        int32_t Primitives;
    } cases[] = {{kPrimTriangleList, 300, 100}, {kPrimTriangleList, 301, 100}, {kPrimLineList, 300, 150}};
    for (const auto& c : cases) {
        W->BeginScene();
        // With this flag the primitives are still counted but the device call is left out, so
        // statistics stay comparable.
        W->Debug_DoNotDrawPrimitive = true;
        W->FinalDrawIndexedPrimitive(c.Type, 0, 50, 0, c.Indices);
        EXPECT_EQ(W->NbTriangleVBDrawed, c.Primitives);
        EXPECT_EQ(Count("DrawIndexedPrimitive"), 0u);
        W->Debug_DoNotDrawPrimitive = false;
        // Index 3 is the start index and must arrive unchanged, while the index count is turned
        // into a primitive count.
        W->DrawIndexed(c.Type, &VB, 0, 50, &IB, 3, c.Indices);
        EXPECT_EQ(System->CallsNamed("DrawIndexedPrimitive").back(),
                  "DrawIndexedPrimitive(" + std::to_string(c.Type) + ",0,50,3," + std::to_string(c.Primitives) + ")");
        W->EndScene();
        // EndScene moves the running count into the frame's total and sets it back to 0. In the
        // first case 100 undrawn and 100 drawn primitives make 200, and the average is also 200,
        // so it is taken over one call and not two.
        EXPECT_EQ(W->NbTriangleDrawed, 2 * c.Primitives);
        EXPECT_FLOAT_EQ(W->AverageNbPrimitivePerCall, float(2 * c.Primitives));
        EXPECT_EQ(W->NbTriangleVBDrawed, 0);
        System->ClearCalls();
    }
}

TEST_F(EncapsulorTest, ADrawFailureEntersRecoveryWhichSkipsDrawingButNotStates) {
    ZIDMaterial material;
    TSuperXalObject texture;
    TDeviceLight light;
    W->BeginScene();
    // The last argument limits the failure to one call.
    System->FailCall("DrawIndexedPrimitive", kErrInvalidCall, 1);
    W->DrawIndexed(kPrimTriangleList, &VB, 0, 4, &IB, 0, 6);
    EXPECT_TRUE(W->IsInRecoveryState);
    EXPECT_FALSE(W->IsDeviceLost);
    EXPECT_FALSE(W->IsDeviceUsable());
    System->ClearCalls();
    // Skipped: draws (nothing counted), sources, stage textures, clears.
    EXPECT_EQ(W->FinalDrawIndexedPrimitive(kPrimTriangleList, 0, 4, 0, 300), kDeviceOk);
    // The 2 comes from the failed draw of 6 indices. The skipped one would have added 100.
    EXPECT_EQ(W->NbTriangleVBDrawed, 2);
    W->SetVertexSource(nullptr);
    W->SetTexture1(&texture);
    W->ClearAll();
    W->Clear();
    W->Present();
    // Still sent: render states, transforms, material, lights.
    W->SetRenderState(137, 0);
    W->SetWorldMatrix(TDeviceMatrix{});
    W->SetMaterial(&material);
    W->SetLight(0, &light);
    // The whole log is compared, so any of the skipped calls above reaching the device would show
    // up as an extra entry.
    EXPECT_EQ(System->Calls(), (std::vector<std::string>{"SetRenderState(137,0)", "SetTransform(256,0,0,0)",
                                                         "SetMaterial(0,0,0,0,0)", "SetLight(0,1)"}));
}

// Code 0 is reported as a lost device, while a real error code means recovery without loss. Both
// stop drawing, and Reset() clears the recovery state in between.
TEST_F(EncapsulorTest, ExternalReportsTellLossFromError) {
    W->ReportExternalError("Lock", 0);
    EXPECT_TRUE(W->IsInRecoveryState);
    EXPECT_TRUE(W->IsDeviceLost);
    W->Reset();
    EXPECT_FALSE(W->IsInRecoveryState);
    W->ReportExternalError("Lock", kErrOutOfVideoMemory);
    EXPECT_TRUE(W->IsInRecoveryState);
    EXPECT_FALSE(W->IsDeviceLost);
}

TEST_F(EncapsulorTest, AFailedTextureSetIsTriedAgain) {
    TSuperXalObject texture;
    BindFails = true;  // the transfer failed and the user chose Ignore
    W->SetTexture0(&texture);
    EXPECT_EQ(W->RememberedTexture(0), nullptr);
    BindFails = false;
    W->SetTexture0(&texture);
    EXPECT_EQ(W->RememberedTexture(0), &texture);
    // The first attempt failed inside the hook before it reached the device, so the only recorded
    // call belongs to the second attempt.
    EXPECT_EQ(Count("SetTexture"), 1u);
}

TEST_F(EncapsulorTest, ForceRestoreRebuildsTheDeviceOnceActiveAndQuitsWhenTerminated) {
    W->ReportExternalError("Present", 0);
    int waits = 0;
    // Answers false three times and true on the fourth call, which is why waits ends at 4.
    W->Hooks.ApplicationActive = [&] { return ++waits > 3; };
    int64_t before = Clock.NowNs();
    // Taken just before the restore, so the check below sees only the device made by it.
    size_t made = Count("CreateDevice");
    W->ForceRestoreCorrectState();
    EXPECT_EQ(waits, 4);
    EXPECT_EQ(Clock.NowNs() - before, 0);  // a manual clock never sleeps
    EXPECT_EQ(Count("CreateDevice"), made + 1);
    EXPECT_FALSE(W->IsInRecoveryState);
    EXPECT_FALSE(W->IsDeviceLost);
    // The device was rebuilt: the wrapper forgot what it remembered.
    EXPECT_EQ(W->RememberedMaterial(), nullptr);

    W->ReportExternalError("Present", 0);
    // The application never becomes active again, so termination is the only way out of the wait.
    W->Hooks.ApplicationActive = [] { return false; };
    Application().Terminate();
    try {
        W->ForceRestoreCorrectState();
        FAIL() << "kept waiting";
    } catch (const EQuitGame& e) {
        // Code 0 marks an ordinary quit and not a failure.
        EXPECT_EQ(e.Code(), 0);
        EXPECT_STREQ(e.what(), "Game quit in XalD3DDeviceEncapsulor.ForceRestoreCorrectState");
    }
}

TEST_F(EncapsulorTest, LogsAreWrittenOnlyWithUltraLogCaps) {
    const std::string errors = UserDataFolder() + "D3DError.txt";
    const std::string calls = UserDataFolder() + "D3DLogD3DDevice.txt";
    // The files live in the user's folder and may remain from an earlier run, which would spoil
    // the check that nothing was written.
    std::filesystem::remove(errors);
    std::filesystem::remove(calls);
    // Without a count the failure lasts, so the same call fails both before and after logging is
    // switched on.
    System->FailCall("SetRenderState", kErrInvalidCall);
    W->SetRenderState(7, 1);
    W->SetViewport(TViewport{});
    EXPECT_FALSE(std::filesystem::exists(errors));
    EXPECT_FALSE(std::filesystem::exists(calls));
    Options->UltraLogCaps = true;
    W->SetRenderState(7, 1);
    W->SetViewport(TViewport{});
    EXPECT_EQ(W->ErrorLogLines(), std::vector<std::string>{"SetRenderState  : D3DERR_INVALIDCALL"});
    // The call log holds SetViewport only: the render state made in between appears in the error
    // log, not here.
    EXPECT_EQ(W->CallLogLines(), std::vector<std::string>{"SetViewport"});
    EXPECT_TRUE(std::filesystem::exists(errors));
    EXPECT_TRUE(std::filesystem::exists(calls));
}

TEST_F(EncapsulorTest, ResetInRecoveryMakesTheNextBeginSceneResetWithASceneOpen) {
    ZIDMaterial material;
    W->SetMaterial(&material);
    // Recovery comes first on purpose: a Reset() in that condition leaves the states invalid and
    // forgets the material instead of setting everything at once.
    W->ReportExternalError("Lock", kErrInvalidCall);
    W->Reset();
    EXPECT_FALSE(W->StatesValid());
    EXPECT_EQ(W->RememberedMaterial(), nullptr);
    // Everything counted below is therefore sent by BeginScene itself.
    System->ClearCalls();
    W->BeginScene();
    EXPECT_TRUE(W->StatesValid());
    // With the scene open the reset also disables stage 0 and unbinds both textures.
    EXPECT_EQ(System->CallsNamed("SetTextureStageState"),
              (std::vector<std::string>{"SetTextureStageState(0,1,1)", "SetTextureStageState(0,4,1)"}));
    EXPECT_EQ(Count("SetTexture"), 2u);
    EXPECT_EQ(Count("LightEnable"), 8u);
    W->EndScene();
}

// The texts are compared to the last character, including the blank that ends the first one. A
// number without a name, such as 999, comes back as its own decimal text.
TEST(EncapsulorNames, RenderAndStageStateNamesKeepTheirExactText) {
    EXPECT_EQ(TXalD3DDeviceEncapsulor::RenderStateName(7), "D3DRS_ZENABLE ");
    EXPECT_EQ(TXalD3DDeviceEncapsulor::RenderStateName(28), "D3DRS_FOGENABLE");
    EXPECT_EQ(TXalD3DDeviceEncapsulor::RenderStateName(999), "999");
    EXPECT_EQ(TXalD3DDeviceEncapsulor::TextureStageStateName(65536), "D3DTSS_TCI_CAMERASPACENORMAL");
}

}  // namespace
