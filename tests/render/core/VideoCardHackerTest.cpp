/*
 * Checks how a video card's description selects a workaround object and what that object does to
 * the engine. The first test asks the chooser directly and compares exact classes. The second goes
 * the whole way: a null adapter carries the description, a device is opened on it, and
 * CreateCardType() builds the card type, which applies its workaround to the options and to the
 * sub-modes plugged into RenderCore(). The device and the options must exist before the card type
 * is made, and the global pointers set here are put back at the end.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/device/NullDevice.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/TypeCarteVideo.h"
#include "render/core/VideoCard_Hacker.h"
#include "render/core/XalDirectX8Init.h"

namespace {

using namespace platform;

// Stands in for the engine's sub-modes and notes the calls in order, so a test can compare the
// whole list and catch an extra or repeated call. Some entries are shorter than the method names.
struct TRecordingSubModes : IIVideoCardSubModes {
    std::vector<std::string> Calls;
    void Texture1ApplyInactive() override { Calls.push_back("Texture1ApplyInactive"); }
    void Texture1AddressInvalidateClampMirrorAndForceMirrorToWrap() override { Calls.push_back("MirrorToWrap"); }
    void Texture2InvalidateLightMap() override { Calls.push_back("NoLightMap"); }
    void SetOtherInactif() override { Calls.push_back("OtherInactif"); }
};

// The table covers upper and lower case, "RAGE PRO" with and without its space, and names that fit
// two rules. "ALL-IN-WONDER RADEON" gives the Radeon class while "All-in-Wonder 128" gives the
// All-in-Wonder one. An unknown or empty description gives the plain base class, never null.
TEST(VideoCardHacker, ChoosesTheWorkaroundByDescription) {
    const struct {
        const char* Description;
        TXalClassRef Want;
    } cases[] = {
        {"ATI RAGE PRO TURBO AGP", TVideoCard_Hacker_RagePro::StaticClass()},
        {"ati ragepro", TVideoCard_Hacker_RagePro::StaticClass()},
        {"ATI All-in-Wonder 128", TVideoCard_Hacker_AllInWonder::StaticClass()},
        {"ATI ALL-IN-WONDER RADEON", TVideoCard_Hacker_RADEON::StaticClass()},
        {"S3 Savage4", TVideoCard_Hacker_Savage4::StaticClass()},
        {"3dfx Voodoo3", TVideoCard_Hacker_Voodoo::StaticClass()},
        {"Intel740 Graphics", TVideoCard_Hacker_Intel740::StaticClass()},
        {"ATI Radeon 9700", TVideoCard_Hacker_RADEON::StaticClass()},
        // The first rule that holds wins: a Rage Pro named with Radeon is still a Rage Pro.
        {"Rage Pro Radeon", TVideoCard_Hacker_RagePro::StaticClass()},
        {"NVIDIA GeForce 256", TVideoCard_Hacker::StaticClass()},
        {"", TVideoCard_Hacker::StaticClass()},
    };
    for (const auto& c : cases) {
        TVideoCard_Hacker* h = TVideoCard_Hacker_Handler_Kardun::ChooseForDescription(c.Description);
        // The class must match exactly, so a derived workaround cannot pass where the plain one is
        // wanted.
        EXPECT_EQ(h->GetClassType(), c.Want) << c.Description;
        // The chooser hands over a new object that the caller has to free.
        XalFree(h);
    }
}

TEST(VideoCardHacker, TheCardTypeAppliesItsWorkaroundOnceAfterTheStartClearedSafeMode) {
    TManualClock clock;
    SetClock(&clock);
    TRecordingSubModes subModes;
    // RenderCore() now points at a local object, so the pointer must be cleared before this
    // function returns.
    RenderCore().CardSubModes = &subModes;
    const struct {
        const char* Description;
        bool SafeMode;
        std::vector<std::string> Hacks;
        bool ActsBeforePresets;
    } cases[] = {
        {"ATI RAGE PRO TURBO AGP", true, {}, true},
        {"S3 Savage4", true, {}, false},
        {"ATI All-in-Wonder 128", false, {"MirrorToWrap"}, false},
        {"Intel740", false, {"NoLightMap", "OtherInactif"}, false},
        {"NVIDIA GeForce 256", false, {}, false},
    };
    for (const auto& c : cases) {
        // One recorder serves all the cases, so the calls of the previous card are dropped first.
        subModes.Calls.clear();
        TNullAdapter a;
        a.Identifier.Description = c.Description;
        // The single mode listed is the one ChangeMode asks for below.
        a.Modes = {{640, 480, 60, kFmtX8R8G8B8}};
        auto system = std::make_shared<TNullGraphicsSystem>(std::vector<TNullAdapter>{a});
        TfmNewDirectXForm form;
        auto* init = XalNew<TXalDirectX8Init>();
        init->CreateWithForm(&form, system);
        EXPECT_EQ(CreateCardType(), nullptr);  // no device yet
        init->ChangeMode(640, 480, 32, true, true);
        auto* options = XalNew<TD3DEngine_Option>();
        // Must come before CreateCardType(): the Rage Pro and Savage4 workarounds switch safe mode
        // on, and clearing it afterwards would undo them.
        options->SafeMode = false;  // as the 3D base start-up does
        TTypeCarteVideo* type = CreateCardType();
        ASSERT_TRUE(type);
        EXPECT_EQ(type->Name(), "TTypeCarteVideo_Kardun");
        EXPECT_EQ(CreateCardType(), type);  // once per run
        EXPECT_EQ(options->SafeMode, c.SafeMode) << c.Description;
        // Compared after two calls to CreateCardType(), so a list such as a single "MirrorToWrap"
        // also shows that the second call did not apply the workaround again.
        EXPECT_EQ(subModes.Calls, c.Hacks) << c.Description;
        // Only the Rage Pro acts before each preset.
        subModes.Calls.clear();
        // Calls the hook directly with no preset, since only its effect on the sub-modes matters
        // here.
        type->Hacker()->BeforeApplyRenderState(nullptr);
        EXPECT_EQ(subModes.Calls, c.ActsBeforePresets ? std::vector<std::string>{"Texture1ApplyInactive"}
                                                      : std::vector<std::string>{});
        // Freeing the card type lets the next case start from none. CreateCardType() can then
        // return null before the device exists and choose again for the new description.
        XalFree(type);
        XalFree(options);
        XalFree(init);
    }
    RenderCore().CardSubModes = nullptr;
    SetClock(nullptr);
}

}  // namespace
