/*
 * Checks the devices made by TNullGraphicsSystem: their answers, the bytes they keep and the
 * lifetime of their resources. The system object holds what the tests steer or inspect, namely the
 * adapter tables, the call log, injected failures, device loss and the counts of live objects.
 * Resources are reference counted, and the NullResource and NullBuffer functions look past the
 * device interface at their bytes, ids and versions. Tests declare the system before the device,
 * so the device is destroyed first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/DisplayModes.h"
#include "platform/device/NullDevice.h"

namespace {

using namespace platform;

// Makes a windowed device with one back buffer and an automatic depth buffer. These two are live
// resources before a test creates its own, and the tests below that expect resource id 3 or a live
// count of 4 rely on that. A failed creation is reported here but does not stop the caller.
std::unique_ptr<IDevice> MakeDevice(TNullGraphicsSystem& sys, uint32_t w = 64, uint32_t h = 32) {
    TPresentParameters pp;
    pp.BackBufferWidth = w;
    pp.BackBufferHeight = h;
    pp.BackBufferFormat = kFmtX8R8G8B8;
    pp.BackBufferCount = 1;
    pp.Windowed = true;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = kFmtD24X8;
    std::unique_ptr<IDevice> d;
    EXPECT_EQ(sys.CreateDevice(0, kDevTypeHal, 7, kCreateHardwareVertexProcessing, pp, d), kDeviceOk);
    return d;
}

TEST(NullDevice, RecordsEveryCallWithItsArguments) {
    TNullGraphicsSystem sys;
    sys.RecordCalls(true);
    auto d = MakeDevice(sys);
    ASSERT_TRUE(d);
    // Creating the device is logged as well, so the log is emptied to leave just the calls that
    // follow.
    sys.ClearCalls();
    d->BeginScene();
    d->SetRenderState(7, 1);
    d->SetTextureStageState(0, 1, 4);
    d->LightEnable(3, true);
    d->SetVertexShader(0x152);
    d->DrawIndexedPrimitive(kPrimTriangleList, 0, 30, 6, 100);
    d->EndScene();
    d->Present(nullptr, nullptr, 0);
    // Arguments are logged as decimal numbers: 0x152 becomes 338, true becomes 1 and the triangle
    // list 4. The null pointers given to Present do not appear.
    const std::vector<std::string> want = {
        "BeginScene()",         "SetRenderState(7,1)", "SetTextureStageState(0,1,4)", "LightEnable(3,1)",
        "SetVertexShader(338)", "DrawIndexedPrimitive(4,0,30,6,100)", "EndScene()", "Present(0)"};
    EXPECT_EQ(sys.Calls(), want);
    EXPECT_EQ(sys.CountOf("SetRenderState"), 1u);
    // The device keeps what it was made with.
    const TPresentParameters* pp = NullDevicePresentParameters(d.get());
    ASSERT_TRUE(pp);
    EXPECT_EQ(pp->AutoDepthStencilFormat, kFmtD24X8);
}

TEST(NullDevice, AnswersFromTheTestsAdapterTables) {
    TNullAdapter a;
    a.Identifier.Description = "Test Card 3000";
    a.Modes = {{640, 480, 60, kFmtR5G6B5}, {800, 600, 75, kFmtX8R8G8B8}};
    a.DepthFormats = {kFmtD16};
    a.MaxMultiSampleType = 4;
    a.Caps.DevCaps = 0;
    TNullGraphicsSystem sys({a});
    TAdapterIdentifier id;
    ASSERT_EQ(sys.GetAdapterCount(), 1u);
    EXPECT_EQ(sys.GetAdapterIdentifier(0, 0, id), kDeviceOk);
    EXPECT_EQ(id.Description, "Test Card 3000");
    // Indexes start at 0, so with one adapter index 1 is already out of range, as mode 2 is
    // further down with two modes.
    EXPECT_EQ(sys.GetAdapterIdentifier(1, 0, id), kErrInvalidCall);
    ASSERT_EQ(sys.GetAdapterModeCount(0), 2u);
    TDisplayModeDesc m;
    EXPECT_EQ(sys.EnumAdapterModes(0, 1, m), kDeviceOk);
    EXPECT_EQ(m, (TDisplayModeDesc{800, 600, 75, kFmtX8R8G8B8}));
    EXPECT_NE(sys.EnumAdapterModes(0, 2, m), kDeviceOk);
    // Depth formats are looked up in the adapter's own list: D16 is there, D24X8 is not and gets
    // kErrNotAvailable.
    EXPECT_EQ(sys.CheckDeviceFormat(0, 1, kFmtX8R8G8B8, kUsageDepthStencil, kRTypeSurface, kFmtD16), kDeviceOk);
    EXPECT_EQ(sys.CheckDeviceFormat(0, 1, kFmtX8R8G8B8, kUsageDepthStencil, kRTypeSurface, kFmtD24X8),
              kErrNotAvailable);
    // The limit includes its own value: with a maximum of 4, type 4 passes and type 5 is refused.
    EXPECT_EQ(sys.CheckDeviceMultiSampleType(0, 1, kFmtX8R8G8B8, true, 4), kDeviceOk);
    EXPECT_NE(sys.CheckDeviceMultiSampleType(0, 1, kFmtX8R8G8B8, true, 5), kDeviceOk);
    TDeviceCaps caps;
    EXPECT_EQ(sys.GetDeviceCaps(0, kDevTypeHal, caps), kDeviceOk);
    EXPECT_EQ(caps.DevCaps, 0u);
}

TEST(NullDevice, HeadlessAdapterComesFromThePlatformModes) {
    SetDisplayModesForTest({{640, 480, 16}, {1280, 1024, 32}});
    TNullAdapter a = HeadlessNullAdapter();
    // The mode override belongs to no object and would reach later tests, so it is lifted before
    // an assertion can end this one. The adapter keeps the modes it was built from.
    SetDisplayModesForTest({});
    ASSERT_EQ(a.Modes.size(), 2u);
    // A platform mode has a width, a height and a colour depth. The depth picks the format, 16
    // bits giving R5G6B5 and 32 bits X8R8G8B8, and the refresh rate is filled in as 60.
    EXPECT_EQ(a.Modes[0], (TDisplayModeDesc{640, 480, 60, kFmtR5G6B5}));
    EXPECT_EQ(a.Modes[1], (TDisplayModeDesc{1280, 1024, 60, kFmtX8R8G8B8}));
    EXPECT_EQ(a.Desktop.Width, 1280u);
    EXPECT_FALSE(a.Identifier.Description.empty());
}

TEST(NullDevice, KeepsBufferAndTextureBytesThroughRangeAndLevelLocks) {
    TNullGraphicsSystem sys;
    sys.RecordCalls(true);
    auto d = MakeDevice(sys);
    TDeviceVertexBuffer* vb = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(64, kUsageWriteOnly, 0x142, kPoolDefault, vb), kDeviceOk);
    uint8_t* p = nullptr;
    // Offset 16 and size 8 open bytes 16 to 23. The checks on bytes 15 and 24 below show that the
    // pointer starts at the offset and not at the buffer's beginning.
    ASSERT_EQ(vb->Lock(16, 8, p, kLockNoOverwrite), kDeviceOk);
    std::memset(p, 0xAB, 8);
    // A second lock before the unlock, and a range past the end, are refused.
    uint8_t* q = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, q, 0), kErrInvalidCall);
    vb->Unlock();
    // 60 + 8 = 68 passes the end of the 64-byte buffer. The earlier lock has been released by now,
    // so the range alone is the reason for the refusal.
    EXPECT_EQ(vb->Lock(60, 8, q, kLockDiscard), kErrInvalidCall);
    EXPECT_EQ(q, nullptr);
    std::vector<uint8_t>* bytes = NullResourceBytes(vb);
    ASSERT_TRUE(bytes);
    EXPECT_EQ((*bytes)[15], 0);
    EXPECT_EQ((*bytes)[16], 0xAB);
    EXPECT_EQ((*bytes)[23], 0xAB);
    EXPECT_EQ((*bytes)[24], 0);
    // Resource 3: after the back buffer and the depth buffer.
    EXPECT_EQ(sys.CallsNamed("VertexBuffer.Lock").front(), "VertexBuffer.Lock(3,16,8,4096)");

    TDeviceTexture* tex = nullptr;
    // Zero levels asks for the full chain, 256 down to 1, which makes nine. DXT1 packs 4 × 4
    // pixels into 8 bytes, so level 0 takes 64 * 64 * 8 = 32,768 bytes.
    ASSERT_EQ(d->CreateTexture(256, 256, 0, 0, FourCC("DXT1"), kPoolDefault, tex), kDeviceOk);
    EXPECT_EQ(tex->GetLevelCount(), 9u);
    EXPECT_EQ(NullResourceBytes(tex, 0)->size(), 32768u);
    EXPECT_EQ(NullResourceBytes(tex, 8)->size(), 8u);  // 1 × 1 is still one block
    TDeviceTexture* small = nullptr;
    ASSERT_EQ(d->CreateTexture(4, 2, 1, 0, kFmtA8R8G8B8, kPoolSystemMem, small), kDeviceOk);
    TLockedRect lr;
    // Right and bottom are exclusive, so this is the single pixel at column 1, row 1. The pitch
    // stays that of a whole row, 4 pixels of 4 bytes, which puts the pixel at byte 16 + 4 of the
    // level.
    TDeviceRect r{1, 1, 2, 2};
    ASSERT_EQ(small->LockRect(0, lr, &r, 0), kDeviceOk);
    EXPECT_EQ(lr.Pitch, 16);
    *static_cast<uint32_t*>(lr.Bits) = 0x11223344;
    small->UnlockRect(0);
    uint32_t pixel;
    std::memcpy(&pixel, NullResourceBytes(small)->data() + 16 + 4, 4);
    EXPECT_EQ(pixel, 0x11223344u);

    EXPECT_GT(sys.LiveResourceCount(), 0);
    vb->Release();
    tex->Release();
    small->Release();
    // The releases above give up the test's own resources. The back buffer and the depth buffer
    // belong to the device and go with it, so the count reaches zero only now.
    d.reset();
    EXPECT_EQ(sys.LiveResourceCount(), 0);
    EXPECT_EQ(sys.LiveDeviceCount(), 0);
}

TEST(NullDevice, ClearFillsTheTargetAndCopyRectsReadsItBack) {
    TNullGraphicsSystem sys;
    sys.RecordCalls(true);
    auto d = MakeDevice(sys, 8, 4);
    ASSERT_EQ(d->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF336699, 1.0f, 0), kDeviceOk);
    TDeviceSurface* target = nullptr;
    // The target comes with a reference that the test has to give back, hence its release at the
    // end.
    ASSERT_EQ(d->GetRenderTarget(target), kDeviceOk);
    TSurfaceDesc desc = target->GetDesc();
    TDeviceSurface* image = nullptr;
    ASSERT_EQ(d->CreateImageSurface(desc.Width, desc.Height, desc.Format, image), kDeviceOk);
    ASSERT_EQ(d->CopyRects(target, nullptr, 0, image, nullptr), kDeviceOk);
    uint32_t last;
    // The image is 8 × 4 pixels of 4 bytes, 128 in all, and the last pixel starts at 124. Checking
    // that one shows that both the fill and the copy reached the end.
    std::memcpy(&last, NullResourceBytes(image)->data() + 8 * 4 * 4 - 4, 4);
    EXPECT_EQ(last, 0xFF336699u);
    // Rectangles are recorded one by one; a rectangle clear leaves the bytes alone here.
    TDeviceRect rects[2] = {{0, 0, 1, 1}, {2, 2, 4, 4}};
    d->Clear(2, rects, kClearTarget, 0, 1.0f, 0);
    EXPECT_EQ(sys.CallsNamed("Clear.Rect"), (std::vector<std::string>{"Clear.Rect(0,0,1,1)", "Clear.Rect(2,2,4,4)"}));
    image->Release();
    target->Release();
}

TEST(NullDevice, InjectedFailuresAndDeviceLoss) {
    TNullGraphicsSystem sys;
    sys.RecordCalls(true);
    // The last argument limits how many calls fail.
    sys.FailCall("CreateDevice", kErrOutOfVideoMemory, 2);
    std::unique_ptr<IDevice> d;
    TPresentParameters pp;
    pp.BackBufferWidth = pp.BackBufferHeight = 16;
    EXPECT_EQ(sys.CreateDevice(0, 1, 0, 0, pp, d), kErrOutOfVideoMemory);
    EXPECT_EQ(sys.CreateDevice(0, 1, 0, 0, pp, d), kErrOutOfVideoMemory);
    EXPECT_FALSE(d);
    // The count ran out: the third call works and is still recorded like the others.
    EXPECT_EQ(sys.CreateDevice(0, 1, 0, 0, pp, d), kDeviceOk);
    EXPECT_EQ(sys.CountOf("CreateDevice"), 3u);
    ASSERT_TRUE(d);

    // Without a count the failure stays in force, whatever the arguments, until ClearFailures.
    sys.FailCall("SetTexture", kErrInvalidCall);
    EXPECT_EQ(d->SetTexture(0, nullptr), kErrInvalidCall);
    EXPECT_EQ(d->SetTexture(1, nullptr), kErrInvalidCall);
    sys.ClearFailures();
    EXPECT_EQ(d->SetTexture(1, nullptr), kDeviceOk);

    EXPECT_EQ(d->TestCooperativeLevel(), kDeviceOk);
    // Loss is set on the system and seen through the device: both the level test and Present
    // report it until RestoreDevice.
    sys.LoseDevice();
    EXPECT_EQ(d->TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(d->Present(nullptr, nullptr, 0), kErrDeviceLost);
    sys.RestoreDevice();
    EXPECT_EQ(d->Present(nullptr, nullptr, 0), kDeviceOk);
}

// The log is a test's aid: off unless asked (failures are injected all the same), and when on
// a ring of the latest calls that counts the ones it dropped.
TEST(NullDevice, TheCallLogIsOffUntilAskedAndKeepsOnlyTheLatestCallsWhenOn) {
    TNullGraphicsSystem sys;
    auto d = MakeDevice(sys);
    TDeviceVertexBuffer* vb = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(64, 0, 0x142, kPoolDefault, vb), kDeviceOk);
    EXPECT_FALSE(sys.IsRecordingCalls());
    for (int i = 0; i < 1000; ++i) d->SetRenderState(7, uint32_t(i));
    sys.FailCall("SetRenderState", kErrInvalidCall, 1);
    // A resource's method is named with its type in front, the same name the log uses.
    sys.FailCall("VertexBuffer.Lock", kErrOutOfVideoMemory, 1);
    EXPECT_EQ(d->SetRenderState(7, 1), kErrInvalidCall);
    EXPECT_EQ(d->SetRenderState(7, 1), kDeviceOk);
    uint8_t* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 8, p, 0), kErrOutOfVideoMemory);
    EXPECT_TRUE(sys.Calls().empty());
    EXPECT_EQ(sys.CallCount(), 0u);

    ASSERT_TRUE(sys.RecordCalls(true, 3));
    // Five calls into a log of three: values 0 and 1 are pushed out and counted as dropped, and 2,
    // 3 and 4 remain.
    for (int i = 0; i < 5; ++i) d->SetRenderState(7, uint32_t(i));
    EXPECT_EQ(sys.Calls(), (std::vector<std::string>{"SetRenderState(7,2)", "SetRenderState(7,3)", "SetRenderState(7,4)"}));
    EXPECT_EQ(sys.DroppedCalls(), 2u);
    // Overwritten slots keep their order across the wrap, negative numbers included.
    d->SetCursorPosition(-5, 3, 0);
    EXPECT_EQ(sys.Calls(), (std::vector<std::string>{"SetRenderState(7,3)", "SetRenderState(7,4)", "SetCursorPosition(-5,3,0)"}));
    // Clearing resets the count of dropped calls along with the entries.
    sys.ClearCalls();
    EXPECT_EQ(sys.DroppedCalls(), 0u);
    d->SetRenderState(8, 1);
    EXPECT_EQ(sys.Calls(), std::vector<std::string>{"SetRenderState(8,1)"});

    // The default bound: the latest hundred thousand.
    ASSERT_TRUE(sys.RecordCalls(true));
    EXPECT_EQ(sys.CallCount(), 0u) << "a new limit starts a new log";
    // The loop runs one call past the limit, so exactly one is dropped: the call with 0. The
    // oldest entry left is the one with 1.
    for (size_t i = 0; i <= TNullGraphicsSystem::kDefaultCallLogLimit; ++i) d->SetVertexShader(uint32_t(i));
    EXPECT_EQ(sys.CallCount(), TNullGraphicsSystem::kDefaultCallLogLimit);
    EXPECT_EQ(sys.DroppedCalls(), 1u);
    EXPECT_EQ(sys.Calls().front(), "SetVertexShader(1)");

    sys.RecordCalls(false);
    d->SetRenderState(9, 1);
    EXPECT_TRUE(sys.Calls().empty()) << "off forgets and records nothing";
    vb->Release();
}

TEST(NullDevice, ResourcesHeldByTheDeviceGoWithIt) {
    TNullGraphicsSystem sys;
    auto d = MakeDevice(sys);
    TDeviceTexture* tex = nullptr;
    TDeviceIndexBuffer* ib = nullptr;
    ASSERT_EQ(d->CreateTexture(8, 8, 1, 0, kFmtA8R8G8B8, kPoolDefault, tex), kDeviceOk);
    ASSERT_EQ(d->CreateIndexBuffer(12, 0, kFmtIndex16, kPoolDefault, ib), kDeviceOk);
    // Binding takes a reference of its own. The two releases below therefore give up just the
    // test's share, and neither resource is freed yet.
    d->SetTexture(0, tex);
    d->SetIndices(ib, 0);
    tex->Release();
    ib->Release();
    // Still bound: alive until the device lets go.
    EXPECT_EQ(sys.LiveResourceCount(), 4);  // back buffer, depth, texture, index buffer
    d.reset();
    EXPECT_EQ(sys.LiveResourceCount(), 0);
}

// What a backend mirroring the bytes learns: which writes happened, where, and what was freed.
TEST(NullDevice, TellsABackendWhatWasWrittenAndWhatWasFreed) {
    TNullGraphicsSystem sys;
    auto d = MakeDevice(sys);
    auto other = MakeDevice(sys);
    std::vector<uint32_t> freed, freedOther;
    SetNullResourceFreed(d.get(), [&](uint32_t id) { freed.push_back(id); });
    SetNullResourceFreed(other.get(), [&](uint32_t id) { freedOther.push_back(id); });
    TDeviceVertexBuffer* vb = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(256, kUsageDynamic, 0x1C4, kPoolDefault, vb), kDeviceOk);
    const uint32_t id = NullResourceId(vb);
    EXPECT_NE(id, 0u);
    uint32_t begin = 0, end = 0;
    bool discarded = false;
    // Creating a buffer does not count as writing to it, so there is nothing to take yet.
    EXPECT_FALSE(NullBufferTakeWritten(vb, begin, end, discarded));
    uint8_t* p = nullptr;
    const uint64_t before = NullResourceVersion(vb);
    ASSERT_EQ(vb->Lock(64, 32, p, kLockNoOverwrite), kDeviceOk);
    vb->Unlock();
    ASSERT_EQ(vb->Lock(128, 16, p, kLockNoOverwrite), kDeviceOk);
    vb->Unlock();
    EXPECT_NE(NullResourceVersion(vb), before);
    // The spans' union, once.
    ASSERT_TRUE(NullBufferTakeWritten(vb, begin, end, discarded));
    // The spans 64 to 96 and 128 to 144 join into 64 to 144, the end being exclusive, so the
    // untouched bytes between them are included. Taking the range also resets it, which is why the
    // second take returns false.
    EXPECT_EQ(begin, 64u);
    EXPECT_EQ(end, 144u);
    EXPECT_FALSE(discarded);
    EXPECT_FALSE(NullBufferTakeWritten(vb, begin, end, discarded));
    // A read-only lock writes nothing; a discard says so; size 0 is the whole buffer.
    const uint64_t read = NullResourceVersion(vb);
    ASSERT_EQ(vb->Lock(0, 0, p, kLockReadOnly), kDeviceOk);
    vb->Unlock();
    EXPECT_EQ(NullResourceVersion(vb), read);
    EXPECT_FALSE(NullBufferTakeWritten(vb, begin, end, discarded));
    ASSERT_EQ(vb->Lock(0, 0, p, kLockDiscard), kDeviceOk);
    vb->Unlock();
    ASSERT_TRUE(NullBufferTakeWritten(vb, begin, end, discarded));
    EXPECT_EQ(end, 256u);
    EXPECT_TRUE(discarded);
    // Textures: level locks, copies and updates each change the version; a level surface names
    // its texture.
    TDeviceTexture* t = nullptr;
    TDeviceTexture* source = nullptr;
    ASSERT_EQ(d->CreateTexture(4, 4, 2, 0, kFmtA8R8G8B8, kPoolManaged, t), kDeviceOk);
    ASSERT_EQ(d->CreateTexture(4, 4, 2, 0, kFmtA8R8G8B8, kPoolSystemMem, source), kDeviceOk);
    uint64_t v = NullResourceVersion(t);
    TLockedRect lr;
    ASSERT_EQ(t->LockRect(1, lr, nullptr, 0), kDeviceOk);
    t->UnlockRect(1);
    EXPECT_NE(NullResourceVersion(t), v);
    v = NullResourceVersion(t);
    ASSERT_EQ(d->UpdateTexture(source, t), kDeviceOk);
    EXPECT_NE(NullResourceVersion(t), v);
    TDeviceSurface* level = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(1, level), kDeviceOk);
    // Starts at a value that is no level of this texture, so the 1 below must come from the call.
    uint32_t which = 9;
    EXPECT_EQ(NullSurfaceTexture(level, which), t);
    EXPECT_EQ(which, 1u);
    TDeviceSurface* image = nullptr;
    ASSERT_EQ(d->CreateImageSurface(2, 2, kFmtA8R8G8B8, image), kDeviceOk);
    // An image surface stands alone, so there is no texture to name.
    EXPECT_EQ(NullSurfaceTexture(image, which), nullptr);
    v = NullResourceVersion(t);
    // The copy goes into the level surface, yet it is the texture's version that must change: a
    // backend watching the texture would otherwise miss writes made this way.
    ASSERT_EQ(d->CopyRects(image, nullptr, 0, level, nullptr), kDeviceOk);
    EXPECT_NE(NullResourceVersion(t), v);
    // Every device that asked hears of each freed resource; one that stopped asking does not.
    SetNullResourceFreed(other.get(), nullptr);
    vb->Release();
    EXPECT_EQ(freed, std::vector<uint32_t>{id});
    EXPECT_TRUE(freedOther.empty());
    image->Release();
    level->Release();
    source->Release();
    t->Release();
    // One notice for each of the five objects released: vb, image, level, source and t.
    EXPECT_EQ(freed.size(), 5u);
    // The vectors were declared after the devices and are destroyed before them. If the callback
    // stayed, the device freeing its back buffer and depth buffer would call into a vector that no
    // longer exists.
    SetNullResourceFreed(d.get(), nullptr);
}

// Zero and codes outside the known set get a text as well, so the answer is not empty for either.
TEST(DeviceErrorText, NamesTheKnownResults) {
    EXPECT_EQ(DeviceErrorText(0), "No error");
    EXPECT_EQ(DeviceErrorText(kErrInvalidCall), "D3DERR_INVALIDCALL");
    EXPECT_EQ(DeviceErrorText(kErrDeviceLost), "D3DERR_DEVICELOST");
    EXPECT_EQ(DeviceErrorText(12345), "Unrecognized Error");
}

}  // namespace
