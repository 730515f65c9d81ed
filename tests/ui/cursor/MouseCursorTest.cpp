// The animated cursor on the null device: the arbiter's choice, frame stepping, the mip level and
// hot spot handed to the device, the surface cache and the device reset.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/EffectsImports.h"
#include "effects/conditions/ConditionServices.h"
#include "platform/device/NullDevice.h"
#include "render/core/textures/TextureManagor.h"
#include "ui/cursor/MouseCursor.h"
#include "ui/cursor/MouseCursorRequestors.h"

using namespace platform;

namespace {

// Drives the cursor, its arbiter and its animations against a null device that records the calls
// it receives. The fixture creates the device first, then the host that points at it, the cursor
// that takes the host over, and the arbiter. A requestor offers an animation with a priority,
// ChooseAnimation sets the winner on the cursor, and Tick or ApplyFrame passes the current frame
// to the device. Tests steer the host's public fields and a manual clock, then read the recorded
// calls back as text.
class TTestCursorTexture : public TDXSurfaceForTextureIm {
public:
    explicit TTestCursorTexture(int32_t width) : FWidth(width) {}
    int32_t GetWidth() override { return FWidth; }
    int32_t GetHeight() override { return FWidth; }

private:
    int32_t FWidth;
};

class TTestCursorHost : public IIMouseCursorHost {
public:
    IDevice* Device() override { return Dev; }
    bool DeviceLost() override { return Lost; }
    bool DrawingFrame() override { return false; }
    bool Windowed() override { return IsWindowed; }
    void SystemCursorPosition(float& x, float& y) override {
        x = X;
        y = Y;
    }
    // The window spans x 100 to 740 and y 50 to 530, so the default pointer at (200, 100) lies
    // inside it and x = 20 lies to its left.
    void FormRectangle(int32_t& left, int32_t& top, int32_t& width, int32_t& height) override {
        left = 100;
        top = 50;
        width = 640;
        height = 480;
    }
    void ClearSystemCursor() override {}
    bool AnimationOff() override { return Off; }
    bool Cursors64x64Allowed() override { return Big; }
    // Builds a device texture as wide as the given one and hands out one of its levels. Zero
    // levels in CreateTexture asks for the full mip chain, so level 2 of a 128 texture is a
    // surface 32 wide. If the level cannot be had, the new texture is released and its pointer
    // cleared, which leaves the caller nothing to free.
    bool TakeLevelSurface(TDXSurfaceForTextureIm* texture, int32_t level, TDeviceTexture*& deviceTexture,
                          TDeviceSurface*& surface) override {
        // Counts attempts, failed ones included. A cache hit leaves it unchanged, which is how the
        // cache test tells a hit from a rebuild.
        ++Taken;
        const uint32_t w = uint32_t(texture->GetWidth());
        if (Dev->CreateTexture(w, w, 0, 0, kFmtA8R8G8B8, 0, deviceTexture) != kDeviceOk) return false;
        if (deviceTexture->GetSurfaceLevel(uint32_t(level), surface) == kDeviceOk) return true;
        deviceTexture->Release();
        deviceTexture = nullptr;
        return false;
    }
    // Borrowed: the fixture's unique_ptr owns the device and outlives the cursor, which TearDown
    // frees.
    IDevice* Dev = nullptr;
    bool Lost = false, IsWindowed = true, Off = false, Big = false;
    float X = 200, Y = 100;
    int Taken = 0;
};

class TTestMouseServices : public IIConditionServices {
public:
    bool GetMousePosition(float& x, float& y) override {
        x = X;
        y = Y;
        return true;
    }
    bool GetScreenSize(float& w, float& h) override {
        w = 800;
        h = 600;
        return true;
    }
    float X = 0, Y = 0;
};

class MouseCursor : public ::testing::Test {
protected:
    void SetUp() override {
        TPresentParameters pp;
        pp.BackBufferWidth = 640;
        pp.BackBufferHeight = 480;
        pp.BackBufferFormat = kFmtX8R8G8B8;
        pp.BackBufferCount = 1;
        pp.Windowed = true;
        ASSERT_EQ(Sys.CreateDevice(0, kDevTypeHal, 7, kCreateHardwareVertexProcessing, pp, Dev), kDeviceOk);
        auto host = std::make_unique<TTestCursorHost>();
        // Taken before the unique_ptr moves into the cursor, so tests can still change the host's
        // state afterwards.
        Host = host.get();
        Host->Dev = Dev.get();
        Cursor = XalNew<TMouseCursor>(std::move(host));
        // From here time moves only when a test sets it, so frame steps do not depend on how fast
        // the test runs.
        Cursor->SetManualClock(0);
        Arbiter = XalNew<TMouseCursorAnimationPrioritizer>();
        // Recording starts after the device is created, so the call lists begin with what the test
        // itself causes.
        Sys.RecordCalls(true);
    }
    void TearDown() override {
        // Owned holds requestors ahead of animations, so nothing is freed while a requestor still
        // refers to it.
        for (TSuperXalObject* o : Owned) XalFree(o);
        XalFree(Arbiter);
        XalFree(Cursor);
        // Drops the reference that Texture() took, after the animations and the cursor's cache are
        // gone.
        for (TDXSurfaceForTextureIm* t : Textures) t->ReleaseRef();
        // A test may have pointed this global at one of its locals, so it must not carry over into
        // the next test.
        EffectsImports().ConditionServices = nullptr;
    }
    // The test's own reference brings the count to 1; the cache test reads the counts relative to
    // that.
    TDXSurfaceForTextureIm* Texture(int32_t width) {
        auto* t = XalNew<TTestCursorTexture>(width);
        t->AddRef();
        Textures.push_back(t);
        return t;
    }
    // The cycle time covers all frames together: 0.4 with four widths gives 0.1 s a frame. Each
    // width makes a new texture, appended to Textures in frame order, so for the first animation
    // of a test Textures[i] is frame i.
    TMouseCursorAnimation* Animation(float cycle, std::vector<int32_t> widths, int32_t hotX = 0, int32_t hotY = 0) {
        auto* a = XalNew<TMouseCursorAnimation>();
        a->AnimationCycleTime = cycle;
        a->HotSpotX = hotX;
        a->HotSpotY = hotY;
        std::vector<TDXSurfaceForTextureIm*> frames;
        for (int32_t w : widths) frames.push_back(Texture(w));
        a->SetFrames(frames);
        Owned.push_back(a);
        return a;
    }
    template <class R> R* Requestor(TMouseCursorAnimation* a, float priority) {
        auto* r = XalNew<R>();
        r->Animation = a;
        r->Priority = priority;
        r->XalLoaded();
        // Requestors go in at the front and animations at the back, so TearDown frees a requestor
        // before the animation it points to.
        Owned.insert(Owned.begin(), r);
        return r;
    }
    std::vector<std::string> CursorCalls() const { return Sys.CallsNamed("SetCursorProperties"); }

    TNullGraphicsSystem Sys;
    std::unique_ptr<IDevice> Dev;
    TTestCursorHost* Host = nullptr;
    TMouseCursor* Cursor = nullptr;
    TMouseCursorAnimationPrioritizer* Arbiter = nullptr;
    std::vector<TSuperXalObject*> Owned;
    std::vector<TDXSurfaceForTextureIm*> Textures;
};

TEST_F(MouseCursor, ArbiterShowsTheStrictlyHighestRequestAboveMinusOne) {
    struct Case {
        const char* name;
        std::vector<float> priorities;
        int winner;  // -1: none, the cursor inactive
    };
    const Case cases[] = {
        {"equal priorities: the first registered", {2, 2}, 0},
        {"the higher one later", {1, 3}, 1},
        {"-1 is not above the start", {-1}, -1},
        {"-2 never shows", {-2}, -1},
        {"-2 loses to 0.5", {-2, 0.5f}, 1},
    };
    for (const Case& c : cases) {
        std::vector<TMouseCursorAnimation*> animations;
        std::vector<TSuperMouseCursorAnimationRequestor*> requestors;
        for (float p : c.priorities) {
            animations.push_back(Animation(1, {32}));
            requestors.push_back(Requestor<TSingleAnimationMouseCursorAnimationRequestor>(animations.back(), p));
        }
        Arbiter->ChooseAnimation();
        // The -1 row follows a row that showed an animation, so the null expected there also
        // proves that an earlier choice is cleared when nobody wins.
        EXPECT_EQ(Cursor->GetAnimation(), c.winner < 0 ? nullptr : animations[size_t(c.winner)]) << c.name;
        EXPECT_EQ(Cursor->IsActive(), c.winner >= 0) << c.name;
        // Requestors live until TearDown, so without this they would compete in the following
        // cases too.
        for (auto* r : requestors) Arbiter->RemoveRequestor(r);
    }
}

TEST_F(MouseCursor, PropRectangleHoldsOnlyInItsFractionOfTheScreen) {
    TTestMouseServices mouse;
    EffectsImports().ConditionServices = &mouse;
    TMouseCursorAnimation* edge = Animation(1, {32});
    auto* r = Requestor<TMouseCursorAnimationRequestorPropRectangle>(edge, 5);
    r->MinPropX = 0;
    // On the 800 wide screen of the test services 0.1 is x = 80, which still counts as inside; 81
    // is just past it.
    r->MaxPropX = 0.1f;
    r->MaxPropY = 1;
    const struct {
        float x;
        bool shown;
    } cases[] = {{0, true}, {80, true}, {81, false}, {400, false}};
    for (const auto& c : cases) {
        mouse.X = c.x;
        // Half of the 600 height, well within the vertical range, so x alone decides.
        mouse.Y = 300;
        Arbiter->ChooseAnimation();
        EXPECT_EQ(Cursor->GetAnimation() == edge, c.shown) << "x " << c.x;
    }
}

TEST_F(MouseCursor, AdvanceStepsWholeFramesAndKeepsTheRemainder) {
    // Four frames of 0.1 s.
    TMouseCursorAnimation* a = Animation(0.4f, {32, 32, 32, 32});
    a->Start(0, false);
    EXPECT_FALSE(a->Advance(0.05, false));
    // 1.6 frames late: one frame on (rounding would skip to the third), 0.06 s already spent.
    EXPECT_TRUE(a->Advance(0.16, false));
    EXPECT_EQ(a->CurrentIndex(), 1);
    // The start moves by one whole frame, from 0 to 0.10, and not to the call's time of 0.16.
    EXPECT_NEAR(a->FrameStart(), 0.10, 1e-6);
    EXPECT_EQ(a->CurrentTexture(), Textures[1]);
    // Only 0.09 s have passed since 0.10, less than a frame.
    EXPECT_FALSE(a->Advance(0.19, false));
    // 5.5 frames: around the cycle to frame (1 + 5) mod 4.
    EXPECT_TRUE(a->Advance(0.65, false));
    EXPECT_EQ(a->CurrentIndex(), 2);
    // 0.65 - 0.10 is 0.55 s: five whole frames move the start to 0.60 and 0.05 s stay spent in the
    // new one.
    EXPECT_NEAR(a->FrameStart(), 0.60, 1e-6);

    // Animation switched off in the options: the first frame, whatever the time.
    a->Start(0, true);
    // Advance returns true here although the texture stays the first one.
    EXPECT_TRUE(a->Advance(0.26, true));
    EXPECT_EQ(a->CurrentTexture(), Textures[0]);

    // No cycle time: never moves.
    TMouseCursorAnimation* still = Animation(0, {32, 32});
    still->Start(0, false);
    EXPECT_FALSE(still->Advance(10, false));
}

TEST_F(MouseCursor, AnimationWithoutFramesGivesNoTexture) {
    auto* a = XalNew<TMouseCursorAnimation>();
    Owned.push_back(a);
    a->AnimationCycleTime = 1;
    a->XalLoaded();
    a->Start(0, false);
    EXPECT_EQ(a->FrameCount(), 0);
    EXPECT_EQ(a->CurrentTexture(), nullptr);
    EXPECT_FALSE(a->Advance(5, false));
    // The cursor is made active, so the missing device call can only come from the missing
    // texture.
    Cursor->SetActive(true);
    Cursor->SetAnimation(a);
    Cursor->ApplyFrame();
    EXPECT_TRUE(CursorCalls().empty());
}

TEST_F(MouseCursor, MipLevelAndHotSpotFollowTheCursorSize) {
    const struct {
        int32_t width;
        bool big;
        int32_t surfaceWidth;
        const char* props;
    } cases[] = {
        {128, false, 32, "SetCursorProperties(10,5,"},
        {128, true, 64, "SetCursorProperties(20,10,"},
        {32, true, 32, "SetCursorProperties(40,20,"},
        {100, false, 25, "SetCursorProperties(10,5,"},
    };
    for (const auto& c : cases) {
        // Earlier cases' calls would otherwise count towards the single call expected below.
        Sys.ClearCalls();
        Host->Big = c.big;
        TMouseCursorAnimation* a = Animation(1, {c.width}, 40, 20);
        Cursor->SetActive(true);
        Cursor->SetAnimation(a);
        Cursor->ApplyFrame();
        const auto calls = CursorCalls();
        ASSERT_EQ(calls.size(), 1u) << c.width;
        // A find limited to position 0 tests the prefix only, which leaves out the surface
        // argument.
        EXPECT_EQ(calls[0].rfind(c.props, 0), 0u) << calls[0];
        TDeviceSurface* s = Cursor->GetCachedSurface(a->CurrentTexture(), c.big ? 64 : 32);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetDesc().Width, uint32_t(c.surfaceWidth)) << c.width;
        // The same frame again is not handed twice.
        Cursor->ApplyFrame();
        EXPECT_EQ(CursorCalls().size(), 1u);
    }
    EXPECT_EQ(CursorMipLevel(128, 32), 2);
    // A texture smaller than the cursor stays at level 0; it is not enlarged.
    EXPECT_EQ(CursorMipLevel(16, 32), 0);
}

TEST_F(MouseCursor, CacheHoldsItsTexturesAndKeepsAtMost51) {
    TDXSurfaceForTextureIm* first = Texture(32);
    ASSERT_NE(Cursor->GetCachedSurface(first, 32), nullptr);
    // The cache's own reference keeps the texture alive once its owner lets go, so its address
    // cannot come back as another texture while the entry names it.
    EXPECT_EQ(first->GetRefCount(), 2);
    TDeviceSurface* again = Cursor->GetCachedSurface(first, 32);
    // Still one after two requests for the same texture and size, so the second came from the
    // cache.
    EXPECT_EQ(Host->Taken, 1);
    EXPECT_NE(again, nullptr);
    // With the first one, 61 textures pass through the cache, so ten entries have to go to leave
    // 51.
    for (int i = 0; i < 60; ++i) Cursor->GetCachedSurface(Texture(32), 32);
    EXPECT_EQ(Cursor->CachedCount(), 51);
    // The oldest went, with its reference.
    EXPECT_EQ(first->GetRefCount(), 1);
}

TEST_F(MouseCursor, TickFollowsTheClockAndTheDeviceReset) {
    // Two frames of 0.1 s each, so the clock value 0.15 falls in the second frame.
    TMouseCursorAnimation* a = Animation(0.2f, {32, 32}, 4, 4);
    auto* r = Requestor<TSingleAnimationMouseCursorAnimationRequestor>(a, 1);
    (void)r;
    Arbiter->ChooseAnimation();
    ASSERT_TRUE(Cursor->IsActive());
    Cursor->SetManualClock(0.15);
    Cursor->Tick();
    EXPECT_EQ(CursorCalls().size(), 1u);
    EXPECT_EQ(Sys.CallsNamed("ShowCursor").back(), "ShowCursor(1)");

    // Lost: nothing reaches the device.
    Host->Lost = true;
    Cursor->SetManualClock(0.25);
    Cursor->Tick();
    EXPECT_EQ(CursorCalls().size(), 1u);

    // After the reset the cache is rebuilt and the frame given again.
    Cursor->ReleaseDeviceObjects();
    EXPECT_EQ(Cursor->CachedCount(), 0);
    Host->Lost = false;
    Cursor->RestoreDeviceObjects();
    Cursor->SetManualClock(0.45);
    Cursor->Tick();
    EXPECT_EQ(CursorCalls().size(), 2u);
    // Just one entry: after the reset only the frame being shown was taken again.
    EXPECT_EQ(Cursor->CachedCount(), 1);

    // The mouse outside the window hides the hardware cursor; full screen moves it.
    Host->X = 20;
    Cursor->FollowMouse();
    EXPECT_EQ(Sys.CallsNamed("ShowCursor").back(), "ShowCursor(0)");
    Host->IsWindowed = false;
    Host->X = 20.6f;
    Host->Y = 30.2f;
    Cursor->FollowMouse();
    // Coordinates are rounded to the nearest pixel: 20.6 becomes 21 and 30.2 becomes 30.
    EXPECT_EQ(Sys.CallsNamed("SetCursorPosition").back(), "SetCursorPosition(21,30,1)");

    // An animation freed while shown leaves the cursor.
    XalFree(a);
    // Already freed above, so it must leave the list before TearDown frees it a second time.
    Owned.erase(std::find(Owned.begin(), Owned.end(), a));
    EXPECT_EQ(Cursor->GetAnimation(), nullptr);
}

}  // namespace
