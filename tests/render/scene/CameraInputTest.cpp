/*
 * Checks how raw input becomes camera speed, in three stages tested apart. Key bindings compare a
 * key and its modifiers with an input state; a recorder samples such states and averages them over
 * a run; a friction step then turns a force into a new speed over a span of time. The recorder's
 * readings cover what was sampled since the last Reset, so a test records first, reads next and
 * resets last. The friction step is compared both with results worked out by hand and with a slow
 * numerical integration of the same law.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "platform/Dialog.h"
#include "platform/input/InputState.h"
#include "render/scene/input/XalVirtualKey.h"
#include "render/scene/movers/CameraDynamicProperty.h"
#include "render/scene/movers/InputFromUserRecorder.h"

namespace {

// Sets the first key slot alone, so the modifiers keep their defaults and a held Shift would stop
// the match.
TXalVirtualKeyClavier* Key(int32_t code) {
    auto* k = XalNew<TXalVirtualKeyClavier>();
    k->Key1 = code;
    return k;
}

// Every key of the recorder, on the arrows and the keypad's plus and minus.
TInputFromUser_recorder* RecorderWithKeys() {
    // The tests free the recorder alone and never the keys made here.
    auto* r = XalNew<TInputFromUser_recorder>();
    r->KeyUp = Key(platform::kVkUp);
    r->KeyDown = Key(platform::kVkDown);
    r->KeyLeft = Key(platform::kVkLeft);
    r->KeyRight = Key(platform::kVkRight);
    r->KeyRotateLeft = Key('Q');
    r->KeyRotateRight = Key('E');
    r->KeyZoomIn = Key(platform::kVkAdd);
    r->KeyZoomOut = Key(platform::kVkSubtract);
    return r;
}

// Fine steps of the same law with the same stop at 0, the reference of the closed form.
float FineSteps(float v, float dt, float fluid, float solid, float force) {
    // At rest with no force there is no direction for the solid friction to oppose, so the zero
    // speed is returned as it is.
    if (force == 0 && v == 0) return v;
    // Solid friction opposes the motion or, at rest, the push: v = 0 with force -3 gives dir -1,
    // so a solid friction of 1 leaves -3 + 1 = -2. The sign can stay fixed for the whole run
    // because the loop ends when the speed crosses 0.
    const double dir = (v < 0 || (v == 0 && force < 0)) ? -1 : 1;
    double x = v;
    const int n = 200000;
    const double h = double(dt) / n;
    for (int i = 0; i < n; ++i) {
        // Midpoint steps: second order, so 2·10⁵ of them stay far below 10⁻⁴.
        const double mid = x + 0.5 * h * (force - fluid * x - solid * dir);
        x += h * (force - fluid * mid - solid * dir);
        // Beyond 0 the friction would have the wrong sign and push the speed further. A reversal
        // therefore ends at 0 for this call, even if the force is strong enough to start the other
        // way.
        if ((dir > 0 && x < 0) || (dir < 0 && x > 0)) return 0;
    }
    return float(x);
}

}  // namespace

TEST(XalVirtualKey, ModifiersMustMatchAndCharactersGiveCodes) {
    auto* k = XalNew<TXalVirtualKeyClavier>();
    k->Char1 = "w";
    k->Key2 = platform::kVkUp;
    k->Ctrl2 = true;
    // Loading fills Key1 from Char1, here 'W' from the lowercase letter, so it has to come before
    // the first IsDown.
    k->XalLoaded();
    EXPECT_EQ(k->Key1, 'W');
    platform::TInputState s;
    s.SetKeyDown('W', true);
    EXPECT_TRUE(k->IsDown(s));
    s.SetKeyDown(platform::kVkShift, true);
    EXPECT_FALSE(k->IsDown(s));  // Shift1 false: not down while Shift is held
    s = {};
    s.SetKeyDown(platform::kVkUp, true);
    EXPECT_FALSE(k->IsDown(s));
    s.SetKeyDown(platform::kVkControl, true);
    EXPECT_TRUE(k->IsDown(s));
    s.SetKeyDown(platform::kVkMenu, true);
    EXPECT_TRUE(k->IsDown(s));  // Alt is not looked at
    // A character without a key code gives 0, the same value as an unset key, so it can match
    // nothing.
    EXPECT_EQ(TXalVirtualKeyClavier::CharToKey("é"), 0);
    EXPECT_EQ(TXalVirtualKeyClavier::CharToKey("5"), '5');

    auto* none = XalNew<TXalVirtualKeyClavier>();  // Key1 0 is never down
    s = {};
    // Marks entry 0 as pressed, so an unset key that simply looked up its code in the table would
    // wrongly read as down.
    s.Keys[0] = 0x80;
    EXPECT_FALSE(none->IsDown(s));
    auto* multi = XalNew<TXalMultiVirtualKey>();
    // Only the second slot is filled, so the answer can come only from Control with Up in the key
    // it points to.
    multi->Key2 = k;
    s.SetKeyDown(platform::kVkUp, true);
    s.SetKeyDown(platform::kVkControl, true);
    EXPECT_TRUE(multi->IsDown(s));
    multi->Key2 = nullptr;  // the test's own key, not written inside it
    XalFree(multi);
    XalFree(none);
    XalFree(k);
}

// The expected speeds follow from acceleration = force - fluid * v - solid, for motion forwards.
// Without fluid friction, force 3 against solid 1 for 2 turns gives (3 - 1) * 2 = 4. With it, the
// speed settles where the sum is 0: (5.5 - 0.5) / 0.5 = 10.
TEST(CameraFriction, Table) {
    const struct {
        float v, dt, fluid, solid, force, expected;
        const char* what;
    } rows[] = {
        {2, 100, 1, 1, 0, 0, "stops at exactly 0, never below"},
        {-2, 100, 1, 1, 0, 0, "the same backwards"},
        {0, 5, 1, 1, 1, 0, "a force equal to the solid friction only balances it"},
        {0, 3, 1, 0.5f, 0.25f, 0, "a force below the solid friction cannot start"},
        {0, 0, 1, 1, 0, 0, "nothing, no time"},
        {3, 100, 0.5f, 0.5f, 10 * 0.5f + 0.5f, 10, "full input settles at the maximum"},
        {-3, 100, 0.5f, 0.5f, -(10 * 0.5f + 0.5f), -10, "the same backwards"},
        {5, 100, 1, 1, -20, 0, "a reversal stops at 0 first"},
        {0, 2, 0, 1, 3, 4, "no fluid friction: the linear law"},
        {4, 10, 0, 1, 0, 0, "no fluid friction, no force: stops at 0"},
        {4, 1, 0, 1, 0, 3, "no fluid friction, one turn of solid friction"},
    };
    for (const auto& r : rows) {
        float v = r.v;
        CameraApplyFriction(v, r.dt, r.fluid, r.solid, r.force);
        EXPECT_TRUE(std::isfinite(v)) << r.what;
        EXPECT_NEAR(v, r.expected, 1e-5) << r.what;
        // The tolerance above would accept a tiny leftover speed, which would keep the camera
        // creeping, so a stop is compared exactly.
        if (r.expected == 0) EXPECT_EQ(v, 0.0f) << r.what;
    }
}

TEST(CameraFriction, ClosedFormMatchesFineSteps) {
    std::mt19937 rng(1234);
    // The friction range starts above 0, which keeps these draws on the law with fluid friction;
    // the table covers the case without it.
    std::uniform_real_distribution<float> speed(-20, 20), time(0, 3), fric(0.05f, 2), force(-30, 30);
    for (int i = 0; i < 40; ++i) {
        const float v0 = speed(rng), dt = time(rng), fluid = fric(rng), solid = fric(rng), f = force(rng);
        float v = v0;
        CameraApplyFriction(v, dt, fluid, solid, f);
        EXPECT_NEAR(v, FineSteps(v0, dt, fluid, solid, f), 1e-4) << v0 << " " << dt << " " << fluid << " " << solid << " " << f;
    }
}

TEST(InputRecorder, EdgeWeights) {
    auto* r = XalNew<TInputFromUser_recorder>();
    // The first value is the width of the fading zone, the second that of the full zone at the
    // very edge. The weight is 1 up to 20, then falls to 0 at 20 + 40 = 60, so 40 gives (60 - 40)
    // / 40 = 0.5. Over the interface the divisor 2 halves both widths, so 20 gives (30 - 20) / 20
    // = 0.5.
    r->SetEdgeZones(40, 20);
    r->SetInterfaceBorderDivisor(2);
    const struct {
        float d;
        bool over;
        float w;
    } rows[] = {{10, false, 1}, {40, false, 0.5f}, {60, false, 0}, {10, true, 1}, {20, true, 0.5f}, {30, true, 0}};
    for (const auto& row : rows) EXPECT_FLOAT_EQ(r->EdgeWeight(row.d, row.over), row.w) << row.d << " " << row.over;
    r->SetInterfaceBorderDivisor(0);  // a divisor the data left out counts as none
    EXPECT_FLOAT_EQ(r->EdgeWeight(40, true), 0.5f);
    r->SetEdgeZones(0, 20);  // no variable zone: a hard edge, never a division by 0
    EXPECT_EQ(r->EdgeWeight(20, false), 0.0f);
    EXPECT_EQ(r->EdgeWeight(19, false), 1.0f);
    XalFree(r);
}

TEST(InputRecorder, AveragesOverARunAndAnInactiveWindowDilutes) {
    TInputFromUser_recorder* r = RecorderWithKeys();
    r->SetScreenSize(800, 600);
    r->SetEdgeZones(40, 20);
    platform::TInputState s;
    s.MouseX = 400;
    s.MouseY = 300;
    s.WheelTotal = 240;
    s.SetKeyDown(platform::kVkUp, true);
    r->RecordState(s);  // first sample: the wheel only notes its position
    s.SetKeyDown('E', true);
    s.WheelTotal = 360;
    r->RecordState(s);
    s.MouseX = 10;  // deep in the left edge
    s.SetKeyDown(platform::kVkUp, false);
    s.SetKeyDown(platform::kVkDown, true);
    r->RecordState(s);
    s.WindowActive = false;  // counts a sample, reads nothing
    s.WheelTotal = 1200;
    r->RecordState(s);
    EXPECT_EQ(r->Samples(), 4);
    // Up is held in samples 1 and 2 and Down in sample 3. The inactive fourth adds nothing to the
    // sum but still counts in the divisor.
    EXPECT_FLOAT_EQ(r->ForwardKeys(), (2 - 1) / 4.0f);
    EXPECT_FLOAT_EQ(r->RotateKeys(), 2 / 4.0f);
    EXPECT_FLOAT_EQ(r->SideKeys(), 0);
    // A distance of 10 lies within the full zone of 20, so one sample weighs -1 and the other
    // three 0.
    EXPECT_FLOAT_EQ(r->SideEdge(), -1 / 4.0f);
    EXPECT_FLOAT_EQ(r->ForwardEdge(), 0);
    // The wheel is a sum and not an average: 360 - 240 = 120. The jump to 1200 came while the
    // window was inactive and is not read.
    EXPECT_EQ(r->WheelDelta(), 120);

    r->Reset();
    EXPECT_EQ(r->Samples(), 0);
    EXPECT_EQ(r->WheelDelta(), 0);
    s.WindowActive = true;
    s.WheelTotal = 480;  // the position survives the reset: the delta counts from 360
    r->RecordState(s);
    EXPECT_EQ(r->WheelDelta(), 120);
    // Reset clears the recorder and not the input state, where Down is still held, so one sample
    // gives the full -1.
    EXPECT_FLOAT_EQ(r->ForwardKeys(), -1);
    XalFree(r);
}

TEST(InputRecorder, EachMissingKeyIsReportedInOrder) {
    platform::TScopedDialogs dialogs;
    auto* r = XalNew<TInputFromUser_recorder>();
    // The one key that is set, which is why KeyLeft is absent from the expected names.
    r->KeyLeft = Key(platform::kVkLeft);
    r->XalLoaded();
    const char* expected[] = {"KeyUp", "KeyDown", "KeyRight", "KeyRotateLeft", "KeyRotateRight", "KeyZoomIn", "KeyZoomOut"};
    // Stops the test on a wrong count, since the loop below indexes the dialogs up to 6.
    ASSERT_EQ(dialogs.Headless.Shown().size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        const std::string& text = dialogs.Headless.Shown()[i].Text;
        EXPECT_NE(text.find(std::string(expected[i]) + " n'est pas defini"), std::string::npos) << text;
        EXPECT_NE(text.find("de type [TInputFromUser_recorder]"), std::string::npos) << text;
    }
    // Ignore leaves the keys unset: they never count.
    platform::TInputState s;
    s.SetKeyDown(platform::kVkUp, true);
    r->RecordState(s);
    EXPECT_EQ(r->ForwardKeys(), 0);
    XalFree(r);
}
