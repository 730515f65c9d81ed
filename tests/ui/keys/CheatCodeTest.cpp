/*
 * Checks the cheat codes from loading to launch. The manager takes its codes from the game data,
 * follows the keys that arrive as window messages and are delivered by Turn, and launches the
 * effect of a code once it is complete. The fixture puts a recording launcher into the effects
 * context, so a launch is only noted and no unit is created. One test builds a manager by hand and
 * feeds it keys directly, without messages.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "effects/EffectsClasses.h"
#include "effects/EffectsContext.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "tests/ui/UiInputFixture.h"
#include "ui/UiClasses.h"
#include "foundation/containers/XalDico.h"

using namespace platform;

namespace {
// Records the launches instead of building markers.
class TRecordingLauncher : public TSuperLauncher_EffetQDL_ToutEnUn {
    XAL_CLASS(TRecordingLauncher, TSuperLauncher_EffetQDL_ToutEnUn)
public:
    struct TLaunch {
        TEffetDescriptor* Effect;
        TD3DVector Point, Orientation;
        TCamp* Camp;
        bool IsReseau;
    };
    TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet* LaunchAtPosition(
        TEffetDescriptor* d, const TD3DVector& p, const TD3DVector& o, TCamp* camp, TPlancher*, TSuperXalObject*,
        bool isReseau) override {
        // The floor and the extra object are dropped, as no test looks at them. Returning null
        // afterwards tells the caller that no unit was made.
        Launches.push_back({d, p, o, camp, isReseau});
        return nullptr;
    }
    // The other ways to launch record nothing, so an effect sent through one of them would show up
    // as a missing launch.
    TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet* LaunchAtPositionScaled(
        TEffetDescriptor*, const TD3DVector&, const TD3DVector&, TCamp*, TPlancher*, TSuperXalObject*, bool,
        const TD3DVector&) override {
        return nullptr;
    }
    TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet* LaunchAtMatrix(TEffetDescriptor*, const TD3DMatrix&,
                                                                               TCamp*, TPlancher*, TSuperXalObject*,
                                                                               bool) override {
        return nullptr;
    }
    TMobile* CreateEffectMarker(const TD3DVector&, const TD3DVector&, TCamp*, TPlancher*) override { return nullptr; }
    std::vector<TLaunch> Launches;
};
XAL_IMPLEMENT_CLASS(TRecordingLauncher)
}  // namespace

class CheatCodes : public UiInputFixture {
protected:
    void SetUp() override {
        UiInputFixture::SetUp();
        static bool registered = false;
        // Registration lasts for the whole process, whereas SetUp runs for each test.
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterEffectsClasses();
            RegisterUiClasses();
            registered = true;
        }
        Dialogs.Headless.SetQuiet(true);
        // Parser stays null when a global parser already exists, so TearDown frees only one
        // created here.
        if (!TQDLParser::Global()) Parser = XalNew<TQDLParser>();
        Db = XalNew<TQDLDatabase>();
        // Without the environment variable the data is looked for under the working directory.
        const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
        Dm = TDirectoryManager::CreateOnRoot(std::string(src ? src : ".") + "/data/Kardun/");
        Launcher = XalNew<TRecordingLauncher>();
        SavedLauncher = EffectsContext().LauncherToutEnUn;
        EffectsContext().LauncherToutEnUn = Launcher;
    }
    void TearDown() override {
        // The context gets its old launcher back before the recording one is freed, so it never
        // points to a freed object.
        EffectsContext().LauncherToutEnUn = SavedLauncher;
        XalFree(Launcher);
        // The manager belongs to no field of the fixture, so it is found through its global. It
        // may be absent if loading failed.
        if (TCheatCodeManager* m = TCheatCodeManager::Global()) XalFree(m);
        XalFree(Dm);
        XalFree(TQDLDatabase_Load::Global());
        XalFreeAndNil(Db);
        XalFreeAndNil(Parser);
        UiInputFixture::TearDown();
    }
    // Characters are sent as key codes, which match only for upper-case letters and digits, so
    // codes must be typed in upper case. The single Turn at the end delivers the whole text at
    // once.
    void Type(const std::string& text) {
        for (char c : text) {
            KeyDown(c);
            KeyUp(c);
        }
        Turn();
    }
    std::vector<std::string> Fired() const {
        std::vector<std::string> names;
        for (const auto& l : Launcher->Launches) names.push_back(l.Effect ? l.Effect->ClassName() : "?");
        return names;
    }

    platform::TScopedDialogs Dialogs;
    TQDLParser* Parser = nullptr;
    TQDLDatabase* Db = nullptr;
    TDirectoryManager* Dm = nullptr;
    TRecordingLauncher* Launcher = nullptr;
    TSuperLauncher_EffetQDL_ToutEnUn* SavedLauncher = nullptr;
};

TEST_F(CheatCodes, DemoFileLoadsSortedUpperCaseCodes) {
    TCheatCodeManager* m = TCheatCodeManager::Load();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TCheatCodeManager::Global(), m);
    // Sorted by character: ARENE2 precedes ARES because N comes before S.
    EXPECT_EQ(m->Codes(), (std::vector<std::string>{"ARENE2", "ARES", "KARDUN"}));
    // Dialogs are silenced by the fixture, so a loading error would go unnoticed if those
    // collected were not turned into failures here.
    for (const auto& d : Dialogs.Headless.Shown()) ADD_FAILURE() << d.Text;
}

// A completed code launches its effect at (1, 1, 0) facing +x, with no camp, not networked.
TEST_F(CheatCodes, TypedCodeFiresItsEffect) {
    TCheatCodeManager* m = TCheatCodeManager::Load();
    ASSERT_NE(m, nullptr);
    Type("KARDUN");
    ASSERT_EQ(Launcher->Launches.size(), 1u);
    const auto& l = Launcher->Launches[0];
    EXPECT_EQ(l.Effect, m->GetCheatCodeDico()->Find("KARDUN"));
    EXPECT_EQ(l.Point.x, 1.0f);
    EXPECT_EQ(l.Point.y, 1.0f);
    EXPECT_EQ(l.Point.z, 0.0f);
    EXPECT_EQ(l.Orientation.x, 1.0f);
    EXPECT_EQ(l.Orientation.y, 0.0f);
    EXPECT_EQ(l.Camp, nullptr);
    EXPECT_FALSE(l.IsReseau);
    // Completing a code clears the typed text, so the next code starts from nothing.
    EXPECT_EQ(m->Typed(), "");
}

// A wrong key restarts matching from that key, so a code beginning with it still completes;
// a prefix shared by two codes stays alive until one completes.
TEST_F(CheatCodes, WrongKeyRestartsFromItself) {
    TCheatCodeManager* m = TCheatCodeManager::Load();
    ASSERT_NE(m, nullptr);
    // A and AR begin a code but ARK does not, so the text falls back to K alone, the start of
    // KARDUN.
    Type("ARK");
    EXPECT_EQ(m->Typed(), "K");
    // Continues from the K kept above, so these five keys complete KARDUN.
    Type("ARDUN");
    EXPECT_EQ(m->LastFired(), "KARDUN");
    // ARE fits both ARENE2 and ARES, but AREA fits neither, which leaves the last A. RES then
    // completes ARES.
    Type("AREA");
    EXPECT_EQ(m->Typed(), "A");
    Type("RES");
    EXPECT_EQ(m->LastFired(), "ARES");
    Type("ARENE2");
    EXPECT_EQ(m->LastFired(), "ARENE2");
    EXPECT_EQ(m->FiredCount(), 3);
    // The effects appear in the order fired: KARDUN, ARES, ARENE2.
    EXPECT_EQ(Fired(), (std::vector<std::string>{"TEffetDescriptorTerminal", "TEffetDescriptorTerminal", "TEffetSuicide"}));
}

// Whatever the player presses: every key code, with and without modifiers, in any order, never
// grows the typed text past the longest code and never fires without a code.
TEST_F(CheatCodes, AnyKeySequenceIsSafe) {
    TCheatCodeManager* m = TCheatCodeManager::Load();
    ASSERT_NE(m, nullptr);
    // A fixed seed makes the sequence the same on each run, so a failure can be reproduced.
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Gives -20 to 279, so codes below 0 and above 255 are tried as well. The shift avoids the
        // lowest bit, which merely alternates and picks the message kind below.
        const intptr_t key = intptr_t((seed >> 8) % 300) - 20;
        Send((seed & 1) ? kMsgKeyUp : kMsgSysKeyUp, key);
        if (i % 50 == 0) Turn();
        // Six is the length of KARDUN and ARENE2, the longest codes.
        EXPECT_LE(m->Typed().size(), 6u);
    }
    Turn();
    for (const auto& l : Launcher->Launches) EXPECT_NE(l.Effect, nullptr);
}

// A manager without codes, or a code without an effect, launches nothing.
TEST_F(CheatCodes, CodeWithoutEffectLaunchesNothing) {
    auto* m = XalNew<TCheatCodeManager>();
    // Making it the global manager also hands it to TearDown, which frees it.
    TCheatCodeManager::SetGlobal(m);
    // Without a dictionary there is nothing to match, so no key may fire or fail.
    for (int k = 0; k < 256; ++k) m->OnKey(k);
    EXPECT_EQ(m->FiredCount(), 0);
    auto* dico = XalNew<TXalDico>();
    // The code is stored in lower case and typed in upper case below, so it matches only if the
    // rebuilt list is upper case.
    dico->Add("rien", nullptr);
    m->SetCheatCodeDico(dico);
    m->RebuildCodeList();
    for (char c : std::string("RIEN")) m->OnKey(c);
    // The code still counts as fired: the missing effect stops only the launch.
    EXPECT_EQ(m->LastFired(), "RIEN");
    EXPECT_TRUE(Launcher->Launches.empty());
}
