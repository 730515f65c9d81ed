/*
 * Drives the managers that keep video copies of vertex and index buffers, on a null device whose
 * memory and failures the tests can inspect and control. MakeResident is the centre: it uploads a
 * buffer that has no copy, evicts others when the budget is exceeded or creation fails, and leaves
 * a resident buffer alone. BeginFrame turns the bytes moved in a period into a load figure, with
 * time supplied by a manual clock. The last test follows drawing statistics from the vertex types
 * to the device wrapper at the end of a scene.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/device/NullDevice.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"

namespace {

using namespace platform;

// A device, the wrapper, the vertex types and both managers, as the 3D base start-up makes them.
class VideoManagorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(&Clock);
        TNullAdapter a;
        a.Modes = {{800, 600, 60, kFmtX8R8G8B8}};
        System = std::make_shared<TNullGraphicsSystem>(std::vector<TNullAdapter>{a});
        Init = XalNew<TXalDirectX8Init>();
        Init->CreateWithForm(&Form, System);
        Options = XalNew<TD3DEngine_Option>();
        W = XalNew<TXalD3DDeviceEncapsulor>();
        Init->ChangeMode(800, 600, 32, true, true);
        CreateVertexClassesAndTypes();
        VB = XalNew<TVBVideoManagor>();
        IB = XalNew<TIBVideoManagor>();
        Type = TypeVertex(TVertexTypeKind::Vertex);
    }
    void TearDown() override {
        // Buffers go before the managers, since freeing a resident one gives its video memory
        // back. The clock is a member of the fixture, so it is uninstalled last, before it is
        // destroyed.
        for (TNewXalVertexBuffer* b : Buffers) XalFree(b);
        XalFree(IB);
        XalFree(VB);
        ReleaseVertexClassesAndTypes();
        XalFree(W);
        XalFree(Options);
        XalFree(Init);
        Application().Reset();
        SetClock(nullptr);
    }
    // Makes a system-memory mesh of 32 bytes per vertex, so 10 vertices are 320 bytes. TearDown
    // frees it, so tests must not.
    TNewXalVertexBuffer* Mesh(int count, uint8_t fill = 7) {
        auto* b = XalNew<TNewXalVertexBuffer>(count, Type, true);
        std::memset(b->GetVertices(), fill, size_t(b->GetByteSize()));
        Buffers.push_back(b);
        return b;
    }

    TManualClock Clock;
    TfmNewDirectXForm Form;
    std::shared_ptr<TNullGraphicsSystem> System;
    TXalDirectX8Init* Init = nullptr;
    TD3DEngine_Option* Options = nullptr;
    TXalD3DDeviceEncapsulor* W = nullptr;
    TVBVideoManagor* VB = nullptr;
    TIBVideoManagor* IB = nullptr;
    TXalTypeVertex* Type = nullptr;
    std::vector<TNewXalVertexBuffer*> Buffers;
};

TEST_F(VideoManagorsTest, UploadCopiesTheSystemBytesAndCountsOncePerStep) {
    TNewXalVertexBuffer* m = Mesh(10, 0x5A);
    ASSERT_TRUE(VB->MakeResident(m));
    ASSERT_NE(m->Video, nullptr);
    std::vector<uint8_t>* bytes = NullResourceBytes(m->Video->DeviceBuffer);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ((*bytes)[319], 0x5A);
    // The copy is already there, so this call succeeds without a second upload and the counters
    // below stay at one upload and 320 bytes.
    EXPECT_TRUE(VB->MakeResident(m));
    EXPECT_EQ(VB->UploadsThisFrame(), 1);
    EXPECT_EQ(VB->BytesUsedThisFrame(), 320);
    EXPECT_EQ(VB->TotalVideoMemUsed, 320);
    EXPECT_EQ(RenderCore().GeometryCounters.VideoVBBytes, 320);
}

TEST_F(VideoManagorsTest, ZeroBudgetEvictsTheResidentCopyButNotOnFirstUpload) {
    VB->TotalVideoMemAvailable = 0;
    TNewXalVertexBuffer* a = Mesh(10);
    TNewXalVertexBuffer* b = Mesh(8);
    ASSERT_TRUE(VB->MakeResident(a));
    EXPECT_NE(a->Video, nullptr) << "the first upload into an empty manager evicts nothing";
    // The budget of 0 is exceeded by any mesh, so a has to go; the total is then b alone, 8 × 32 =
    // 256.
    ASSERT_TRUE(VB->MakeResident(b));
    EXPECT_EQ(a->Video, nullptr);
    EXPECT_NE(b->Video, nullptr);
    EXPECT_EQ(VB->NbVBVideo(), 1);
    EXPECT_EQ(VB->TotalVideoMemUsed, 256);
}

TEST_F(VideoManagorsTest, ForceReloadAllFreesEveryCopyAtTheNextCall) {
    TNewXalVertexBuffer* a = Mesh(10);
    TNewXalVertexBuffer* b = Mesh(10);
    VB->MakeResident(a);
    VB->MakeResident(b);
    TXalVBVideo* first = a->Video;
    VB->ForceReloadAll = true;
    // The request drops b's own copy too and then uploads it afresh; a stays without one until it
    // is asked for.
    ASSERT_TRUE(VB->MakeResident(b));
    EXPECT_FALSE(VB->ForceReloadAll);
    EXPECT_EQ(a->Video, nullptr);
    EXPECT_NE(b->Video, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(VB->NbVBVideo(), 1);
}

TEST_F(VideoManagorsTest, AlwaysFailingCreationGivesUpInsteadOfLooping) {
    TNewXalVertexBuffer* a = Mesh(10);
    TNewXalVertexBuffer* b = Mesh(10);
    ASSERT_TRUE(VB->MakeResident(a));
    System->FailCall("CreateVertexBuffer", kErrOutOfVideoMemory);
    // Each failed creation may evict to make room. Once a is gone there is nothing left to evict,
    // and the call must return false instead of trying again.
    EXPECT_FALSE(VB->MakeResident(b));
    EXPECT_EQ(b->Video, nullptr);
    EXPECT_EQ(VB->NbVBVideo(), 0) << "everything was evicted before giving up";
    EXPECT_EQ(VB->TotalVideoMemUsed, 0);
    System->ClearFailures();
    // The refusal leaves no lasting mark: the same buffer uploads as soon as creation works.
    EXPECT_TRUE(VB->MakeResident(b));
}

TEST_F(VideoManagorsTest, DeviceReleaseLeavesNoLiveResourceAndCopiesComeBack) {
    TNewXalVertexBuffer* a = Mesh(10);
    auto* ix = XalNew<TNewXalIndexBuffer>(6);
    VB->MakeResident(a);
    IB->MakeResident(ix);
    Type->GetDynamicVertexBuffer();
    Type->VertexBuffer_Clip_Pool->Acquire(10);
    // Both copies and the dynamic buffers must be gone after this, while the system-side buffers
    // survive and can be uploaded again.
    Init->ReleaseDependants();
    EXPECT_EQ(a->Video, nullptr);
    EXPECT_EQ(ix->Video, nullptr);
    EXPECT_EQ(IB->DynamicIndexBuffer(), nullptr);
    EXPECT_EQ(VB->TotalVideoMemUsed, 0);
    // Only the device's own surfaces remain.
    const int live = System->LiveResourceCount();
    XalFree(ix);
    Init->RestoreDependants();
    EXPECT_NE(IB->DynamicIndexBuffer(), nullptr);
    EXPECT_TRUE(VB->MakeResident(a));
    // The two new resources are the dynamic index buffer, remade by RestoreDependants, and the
    // copy of a. The type's own dynamic buffers do not come back by themselves.
    EXPECT_EQ(System->LiveResourceCount(), live + 2);
}

TEST_F(VideoManagorsTest, MeshDivisorFollowsTheTransferLoad) {
    VB->TotalVideoMemAvailable = 1000;
    // 320 bytes per period × 10 / 1000 = 3.2: busy.
    for (int period = 0; period < 2; ++period) {
        // A new mesh each time, because one already resident would move no bytes.
        TNewXalVertexBuffer* m = Mesh(10);
        VB->MakeResident(m);
        Clock.AdvanceMs(600);
        VB->BeginFrame();
    }
    EXPECT_EQ(VB->NbMeshDiviseur, 3);
    // The load covers the last period only: 320 bytes give 3.2, where both periods together would
    // give 6.4.
    EXPECT_FLOAT_EQ(VB->Charge, 3.2f);
    // Four calm periods bring it down by one.
    for (int period = 0; period < 4; ++period) {
        Clock.AdvanceMs(600);
        VB->BeginFrame();
    }
    EXPECT_EQ(VB->NbMeshDiviseur, 2);
    // A frame inside the period changes nothing.
    Clock.AdvanceMs(100);
    VB->BeginFrame();
    EXPECT_EQ(VB->NbMeshDiviseur, 2);
}

TEST_F(VideoManagorsTest, IndexManagerEvictsTheOldestStamp) {
    IB->TotalVideoMemAvailable = 0;
    auto* a = XalNew<TNewXalIndexBuffer>(6);
    auto* b = XalNew<TNewXalIndexBuffer>(6);
    // The first upload goes through despite the zero budget; the second then evicts a, the copy
    // used longest ago.
    ASSERT_TRUE(IB->MakeResident(a));
    ASSERT_TRUE(IB->MakeResident(b));
    EXPECT_EQ(a->Video, nullptr);
    EXPECT_NE(b->Video, nullptr);
    XalFree(a);
    XalFree(b);
    // Freeing b while it is resident must also return its bytes to the total.
    EXPECT_EQ(IB->TotalVideoMemUsed, 0);
}

TEST_F(VideoManagorsTest, EndSceneTakesTheDrawingTypesStatistics) {
    // These draws are counted before BeginScene, so the start of a scene must not clear them.
    Type->CountVBDraw(30, 10);
    TypeVertex(TVertexTypeKind::Small_L_Vertex)->CountNoVBDraw(6, 2);
    TypeVertex(TVertexTypeKind::D3DVector)->CountVBDraw(1000, 1000);  // not a drawing type
    W->BeginScene();
    W->EndScene();
    EXPECT_EQ(W->NbVertexVBDrawed, 30);
    EXPECT_EQ(W->NbVertexNoVBDrawed, 6);
    EXPECT_EQ(Type->NbVertexVBDrawed, 30);
    EXPECT_EQ(Type->NbTriangleVBDrawed, 10);
    // A scene without draws brings the wrapper's count back to 0, which shows that EndScene
    // replaces the figures instead of adding to them.
    W->BeginScene();
    W->EndScene();
    EXPECT_EQ(W->NbVertexVBDrawed, 0);
}

}  // namespace
