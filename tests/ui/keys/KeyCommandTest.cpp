#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "foundation/memory/XalGC.h"
#include "foundation/services/XalProfile.h"
#include "app/tasks/TaskControler.h"
#include "effects/EffectsClasses.h"
#include "effects/EffectsContext.h"
#include "effects/EffectsImports.h"
#include "effects/conditions/ConditionServices.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/parsing/QDLParser.h"
#include "foundation/object/XalException.h"
#include "platform/forms/Controls.h"
#include "platform/forms/FileDialogs.h"
#include "platform/forms/FormService.h"
#include "platform/input/InputState.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/QDLTables.h"
#include "qdl/model/XALBObjects.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "tests/ui/UiInputFixture.h"
#include "ui/keys/XalKeyEventHandler.h"
#include "ui/keys/fmSkullRingHelp.h"
#include "world/cohort/Cohort.h"

using namespace platform;

namespace {
constexpr int32_t kCtrl = 520, kCtrlShift = 1040;

// A display the commands drive: the current mode, the desktop, the full-screen modes and every
// change asked for.
struct TFakeDisplay {
    TKeyDisplayMode Mode{1024, 768, 32, true};
    TKeyDisplayMode Desktop{1280, 1024, 24, false};
    std::vector<TKeyDisplayMode> Changes;
    void Install(TKeyCommandHooks& h) {
        h.GetDisplayMode = [this](TKeyDisplayMode& m) { m = Mode; return true; };
        h.GetDesktopMode = [this](TKeyDisplayMode& m) { m = Desktop; return true; };
        // Full screen offers 640 × 480, 800 × 600, 1024 × 768 and 1600 × 1200.
        h.NearestDisplayMode = [](int& w, int& h) {
            const int modes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1600, 1200}};
            int best = 0;
            for (int i = 1; i < 4; ++i)
                if (std::abs(modes[i][0] - w) < std::abs(modes[best][0] - w)) best = i;
            w = modes[best][0];
            h = modes[best][1];
        };
        h.ChangeDisplayMode = [this](const TKeyDisplayMode& m) {
            Changes.push_back(m);
            Mode = m;
        };
    }
};
}  // namespace

// The handler as the input module makes it: key table, database with the digit constants,
// empty hooks, a task controller, its own per-user data folder.
class KeyCommands : public UiInputFixture {
protected:
    bool HadProfiles = false;
    void SetUp() override {
        UiInputFixture::SetUp();
        SavedHooks = KeyCommandHooks();
        KeyCommandHooks() = TKeyCommandHooks();
        const char* xdg = std::getenv("XDG_DATA_HOME");
        SavedXdg = xdg ? xdg : "";
        HadXdg = xdg != nullptr;
        char folder[] = "/tmp/keycommands-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        DataHome = folder;
        setenv("XDG_DATA_HOME", DataHome.c_str(), 1);
        Db = XalNew<TQDLDatabase>();
        for (int n = 0; n <= 9; ++n) {
            AddConstant("DefaultConst/VK_" + std::to_string(n), '0' + n);
            AddConstant("DefaultConst/VK_NUMPAD_" + std::to_string(n), 96 + n);
        }
        Tasks = XalNew<TTaskControler>();
        HadProfiles = ProfileCategoriesReady();
    }
    void TearDown() override {
        // A frame container the test made brought the profiler categories: they go with the test.
        if (!HadProfiles) DoneProfileCategories();
        if (TXalKeyEventHandler* h = TXalKeyEventHandler::Global()) XalFree(h);
        XalFree(Tasks);
        XalFreeAndNil(Db);
        for (TSuperXalObject* o : Constants) XalFree(o);
        KeyCommandHooks() = SavedHooks;
        if (HadXdg) setenv("XDG_DATA_HOME", SavedXdg.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(DataHome);
        UiInputFixture::TearDown();
    }
    void AddConstant(const std::string& name, int32_t value) {
        TXALBInteger* v = TXALBInteger::CreateValue(value);
        Constants.push_back(v);
        Db->AddObject(name, v);
    }
    TXalKeyEventHandler* Make() { return TXalKeyEventHandler::Create(); }
    // A key pressed and released with the modifiers of `slot`, then the turn replayed.
    void Press(int32_t slot) {
        const int32_t key = slot % 260, mods = slot / 260;
        const bool shift = mods == 1 || mods == 4, ctrl = mods == 2 || mods == 4, alt = mods == 3;
        if (shift) KeyDown(kVkShift);
        if (ctrl) KeyDown(kVkControl);
        if (alt) KeyDown(kVkMenu);
        KeyDown(key);
        KeyUp(key);
        if (alt) KeyUp(kVkMenu);
        if (ctrl) KeyUp(kVkControl);
        if (shift) KeyUp(kVkShift);
        Turn();
    }
    static std::string File(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TKeyCommandHooks SavedHooks;
    std::string SavedXdg, DataHome;
    bool HadXdg = false;
    TQDLDatabase* Db = nullptr;
    std::vector<TSuperXalObject*> Constants;
    TTaskControler* Tasks = nullptr;
};

// Faster from 1 counts up, slower counts down by reciprocals, and the two meet again at 1; the
// controller clamps to 0.1 .. 10.
TEST_F(KeyCommands, GameSpeedSteps) {
    Make();
    Keys->DevKeysAllowed = true;
    struct TCase {
        float From;
        int32_t Key;
        std::vector<float> Then;
    } const cases[] = {
        {1.0f, 107, {2.0f, 3.0f, 4.0f}},
        {1.0f, 109, {0.5f, 1.0f / 3, 0.25f}},
        {0.5f, 107, {1.0f, 2.0f}},
        {0.25f, 107, {1.0f / 3, 0.5f, 1.0f}},
        {3.0f, 109, {2.0f, 1.0f, 0.5f}},
        {1.5f, 109, {0.5f}},
        {0.75f, 107, {2.0f}},
        {10.0f, 107, {10.0f}},
        {0.1f, 109, {0.1f}},
        {7.0f, 106, {1.0f}},
    };
    for (const TCase& c : cases) {
        Tasks->SetVitesseDuJeu(c.From);
        for (float want : c.Then) {
            Press(c.Key);
            EXPECT_NEAR(Tasks->GetVitesseDuJeu(), want, 1e-5) << "from " << c.From << " key " << c.Key;
        }
    }
}

// While a menu has the keys disabled only the volume, resolution, full-screen, sleep,
// screenshot, overdraw, game-speed, quit-at-once and wire-frame keys respond, developer keys
// allowed or not.
TEST_F(KeyCommands, DisabledKeysLeaveTheListedOnes) {
    Make();
    const std::set<int32_t> game = {33, 34, kCtrl + 107, kCtrl + 109, kCtrl + 13};
    const std::set<int32_t> dev = {19, 44, kCtrlShift + 123, 107, 109, 106, kCtrl + 'K', kCtrlShift + 'Q'};
    Keys->KeysDisabled = true;
    int bound = 0;
    for (bool allowed : {false, true}) {
        Keys->DevKeysAllowed = allowed;
        for (int32_t slot = 0; slot < TXalKeyHandler::kSlotCount; ++slot) {
            const TXalKey* k = Keys->GetSlot(slot);
            if (!k) continue;
            ++bound;
            const bool want = game.count(slot) || (allowed && dev.count(slot));
            EXPECT_EQ(k->IsEnabled(), want) << "slot " << slot << " " << k->Help << " dev allowed " << allowed;
        }
    }
    EXPECT_GT(bound, 2 * 80);
    // The data-made event gives the keys back.
    TXalKeyEventHandler::Global()->GetActiveTouche_Event()->Notify(nullptr, 0);
    EXPECT_FALSE(Keys->KeysDisabled);
    TXalKeyEventHandler::Global()->GetDesactiveTouche_Event()->Notify(nullptr, 0);
    EXPECT_TRUE(Keys->KeysDisabled);
}

// Group keys come from the digit constants: a code outside 0 .. 255 would fall in another
// modifier's slots and is refused; a missing constant binds nothing.
TEST_F(KeyCommands, GroupKeysFromConstants) {
    Db->RemoveName("DefaultConst/VK_NUMPAD_4");
    AddConstant("DefaultConst/VK_NUMPAD_4", 300);
    Db->RemoveName("DefaultConst/VK_7");
    AddConstant("DefaultConst/VK_7", -1);
    Db->RemoveName("DefaultConst/VK_NUMPAD_9");
    Make();
    ASSERT_NE(Keys->GetSlot('3'), nullptr);
    EXPECT_EQ(Keys->GetSlot('3')->Help, "3:Selectionner le groupe 3");
    EXPECT_EQ(Keys->GetSlot(kCtrl + 96 + 3)->Help, "Numpad3:Affecter la selection au groupe 3");
    EXPECT_EQ(Keys->GetSlot(kCtrl + 96 + 3)->Group, 3);
    EXPECT_EQ(Keys->GetSlot(300), nullptr);
    EXPECT_EQ(Keys->GetSlot(kCtrl + 300), nullptr);
    EXPECT_EQ(Keys->GetSlot('7'), nullptr);
    EXPECT_EQ(Keys->GetSlot(96 + 9), nullptr);
    EXPECT_NE(Keys->GetSlot('9'), nullptr);
    EXPECT_EQ(TXalKeyEventHandler::VirtualKeyConstant("DefaultConst/VK_NUMPAD_4"), -1);
}

// A group key selects its group; pressed again with the selection unchanged it puts the top
// view over the group when a top or follow mover is current; Ctrl assigns.
TEST_F(KeyCommands, GroupKeysSelectThenMoveTheCamera) {
    Make();
    std::vector<std::string> log;
    int64_t version = 1;
    bool topMover = true;
    TKeyCommandHooks& h = KeyCommandHooks();
    h.HasSelectionHandler = [] { return true; };
    h.SelectionVersion = [&] { return version; };
    h.SelectedCount = [] { return 2; };
    h.DeselectAll = [&] { log.push_back("deselect"); ++version; };
    h.SelectGroup = [&](int32_t n) { log.push_back("select " + std::to_string(n)); ++version; };
    h.AssignSelectionToGroup = [&](int32_t n) { log.push_back("assign " + std::to_string(n)); };
    h.IsTopOrFollowMoverCurrent = [&] { return topMover; };
    h.TopViewOverSelection = [&] { log.push_back("top view"); };
    Press(kCtrl + '1');
    Press('1');
    Press('1');
    topMover = false;
    Press('1');
    ++version;  // the player clicked a unit
    Press(96 + 1);
    Press('2');
    EXPECT_EQ(log, (std::vector<std::string>{"assign 1", "deselect", "select 1", "top view", "deselect", "select 1",
                                             "deselect", "select 2"}));
    // Without a selection handler nothing happens.
    log.clear();
    h.HasSelectionHandler = [] { return false; };
    Press('3');
    Press(kCtrl + '3');
    EXPECT_TRUE(log.empty());
}

// A soldier of the group falling between two quick presses moves the selection's version: the
// second press still puts the top view over the group. Slower, or with a unit from outside the
// group selected, the group is selected again.
TEST_F(KeyCommands, AQuickSecondGroupPressOutlivesADeath) {
    Make();
    std::vector<std::string> log;
    int64_t version = 1;
    bool withinGroup = true;
    TKeyCommandHooks& h = KeyCommandHooks();
    h.HasSelectionHandler = [] { return true; };
    h.SelectionVersion = [&] { return version; };
    h.SelectedCount = [] { return 2; };
    h.DeselectAll = [&] { ++version; };
    h.SelectGroup = [&](int32_t n) { log.push_back("select " + std::to_string(n)); ++version; };
    h.SelectionWithinGroup = [&](int32_t) { return withinGroup; };
    h.IsTopOrFollowMoverCurrent = [] { return true; };
    h.TopViewOverSelection = [&] { log.push_back("top view"); };
    Tasks->SetExactTurns(true);  // 50 ms a step
    struct TRow {
        const char* Name;
        int Steps;
        bool Within;
        const char* Expected;
    };
    for (const TRow& row : {TRow{"a death, 100 ms later", 2, true, "top view"},
                            TRow{"a death, 450 ms later", 9, true, "top view"},
                            TRow{"a death, 550 ms later", 11, true, "select 1"},
                            TRow{"another unit selected, 100 ms later", 2, false, "select 1"}}) {
        Press('2');
        Press('1');
        ++version;  // a soldier of the group fell
        for (int i = 0; i < row.Steps; ++i) Tasks->Step();
        withinGroup = row.Within;
        log.clear();
        Press('1');
        EXPECT_EQ(log, std::vector<std::string>{row.Expected}) << row.Name;
    }
}

// Help: one tab per modifier, each line cut at its first colon, hidden and disabled bindings
// left out, developer keys only while allowed.
TEST_F(KeyCommands, FillHelpPerTab) {
    TXalKeyEventHandler* handler = Make();
    TfmSkullRingHelp& form = handler->HelpForm();
    EXPECT_EQ(form.Page(), 1);
    EXPECT_TRUE(form.TabSheet1.Visible);
    EXPECT_FALSE(form.TabSheet3.Visible);
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        size_t from = 0;
        for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
            out.push_back(text.substr(from, nl - from));
        return out;
    };
    auto row = [&](platform::forms::TMemo& keys, platform::forms::TMemo& help, const std::string& what) {
        const std::vector<std::string> k = lines(keys.Text), h = lines(help.Text);
        EXPECT_EQ(k.size(), h.size());
        for (size_t i = 0; i < h.size() && i < k.size(); ++i)
            if (h[i] == what) return k[i];
        return std::string("<absent>");
    };
    Keys->DevKeysAllowed = false;
    handler->FillHelp(form);
    EXPECT_EQ(row(form.MemoTouchesNormal, form.MemoHelpNormal, "Action sur les unités selectionnées."), "Entree");
    EXPECT_EQ(row(form.MemoTouchesNormal, form.MemoHelpNormal, "Follow selected"), "");
    EXPECT_EQ(row(form.MemoTouchesNormal, form.MemoHelpNormal, "Selectionner le groupe 5"), "5");
    EXPECT_EQ(row(form.MemoTouchesCtrl, form.MemoHelpCtrl, "Affecter la selection au groupe 5"), "5");
    EXPECT_NE(form.MemoTouchesCtrl.Text.find("Numpad5\n"), std::string::npos);
    EXPECT_EQ(row(form.MemoTouchesCtrl, form.MemoHelpCtrl, "Diminue la résolution de l'ecran."), "-");
    EXPECT_EQ(row(form.MemoTouchesNormal, form.MemoHelpNormal, " Pause."), "<absent>");
    EXPECT_TRUE(form.MemoHelpAlt.Text.empty());
    EXPECT_TRUE(form.MemoHelpShift.Text.empty());
    // The hidden toggle of developer keys never shows.
    EXPECT_EQ(form.MemoHelpCtrlShift.Text.find("Interdit"), std::string::npos);
    Keys->DevKeysAllowed = true;
    handler->FillHelp(form);
    EXPECT_EQ(row(form.MemoTouchesNormal, form.MemoHelpNormal, " Pause."), "P");
    EXPECT_EQ(row(form.MemoTouchesAlt, form.MemoHelpAlt, " TEST"), "A");
    EXPECT_EQ(row(form.MemoTouchesCtrlShift, form.MemoHelpCtrlShift, "Dump QDLTemplateTable"), "");
    EXPECT_EQ(form.MemoHelpCtrlShift.Text.find("Interdit"), std::string::npos);
    // Disabled keys leave the help too.
    Keys->KeysDisabled = true;
    handler->FillHelp(form);
    EXPECT_EQ(row(form.MemoTouchesNormal, form.MemoHelpNormal, "Follow selected"), "<absent>");
    EXPECT_EQ(row(form.MemoTouchesNormal, form.MemoHelpNormal, "Augmente le volume."), "");
}

// The form alone: lines sorted into the tab of their slot, both memos cleared on each fill,
// slots outside the table dropped; the tab strip shows one sheet.
TEST(KeyHelpForm, FillsTabsBySlot) {
    TfmSkullRingHelp form;
    form.FillHelp({{1299, "Z:last"}, {1300, "out:side"}, {-1, "before:all"}, {0, "a:b:c"}, {259, "no colon"},
                   {260, "S:shift"}, {780, ":alt"}});
    EXPECT_EQ(form.MemoTouchesNormal.Text, "a\n\n");
    EXPECT_EQ(form.MemoHelpNormal.Text, "b:c\nno colon\n");
    EXPECT_EQ(form.MemoTouchesShift.Text, "S\n");
    EXPECT_EQ(form.MemoTouchesAlt.Text, "\n");
    EXPECT_EQ(form.MemoHelpAlt.Text, "alt\n");
    EXPECT_EQ(form.MemoHelpCtrlShift.Text, "last\n");
    EXPECT_TRUE(form.MemoHelpCtrl.Text.empty());
    form.FillHelp({});
    EXPECT_TRUE(form.MemoTouchesNormal.Text.empty() && form.MemoHelpCtrlShift.Text.empty());
    ASSERT_TRUE(form.PageControl1.InputIndex(3));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(form.Pages()[size_t(i)].Sheet->Visible, i == 3) << i;
    platform::forms::TScopedForms forms;
    EXPECT_EQ(platform::forms::ShowModal(form), platform::forms::TModalResult::Ok);
}

// F12 shows the filled form; without a data pack it is bound.
TEST_F(KeyCommands, F12ShowsTheHelp) {
    Make();
    platform::forms::TScopedForms forms;
    Press(123);
    Press(123);
    EXPECT_EQ(forms.Headless.Shown(), (std::vector<std::string>{"fmSkullRingHelp", "fmSkullRingHelp"}));
    EXPECT_NE(TXalKeyEventHandler::Global()->HelpForm().MemoHelpNormal.Text.find("Aide."), std::string::npos);
    // Ctrl + Shift + M toggles whether developer keys are allowed.
    const bool before = Keys->DevKeysAllowed;
    Press(kCtrlShift + 'M');
    EXPECT_NE(Keys->DevKeysAllowed, before);
}

// Resolution keys scale by 1.3 and 0.766, never below 640 × 480; a window stays within the
// desktop, full screen takes the nearest mode; Ctrl + Enter switches between them.
TEST_F(KeyCommands, ResolutionKeys) {
    Make();
    TFakeDisplay display;
    display.Install(KeyCommandHooks());
    struct TCase {
        TKeyDisplayMode From;
        int32_t Slot;
        TKeyDisplayMode Want;
    } const cases[] = {
        {{800, 600, 32, true}, kCtrl + 109, {640, 480, 32, true}},
        {{700, 500, 16, true}, kCtrl + 109, {640, 480, 16, true}},
        {{640, 480, 32, true}, kCtrl + 109, {640, 480, 32, true}},
        {{1024, 768, 32, true}, kCtrl + 107, {1280, 998, 32, true}},
        {{800, 600, 32, true}, kCtrl + 107, {1040, 780, 32, true}},
        {{1024, 768, 32, false}, kCtrl + 107, {1600, 1200, 32, false}},
        {{1024, 768, 32, false}, kCtrl + 109, {800, 600, 32, false}},
        {{1000, 700, 32, true}, kCtrl + 13, {1024, 768, 32, false}},
        {{1600, 1200, 16, false}, kCtrl + 13, {1280, 1024, 24, true}},
    };
    for (const TCase& c : cases) {
        display.Mode = c.From;
        display.Changes.clear();
        Press(c.Slot);
        ASSERT_EQ(display.Changes.size(), 1u) << c.From.Width << " slot " << c.Slot;
        const TKeyDisplayMode& got = display.Changes[0];
        EXPECT_EQ(got, c.Want) << c.From.Width << "x" << c.From.Height << " slot " << c.Slot << " gave " << got.Width
                               << "x" << got.Height << "x" << got.BitDepth << " windowed " << got.Windowed;
    }
    // The data-made events run the same commands.
    display.Mode = {800, 600, 32, true};
    display.Changes.clear();
    TXalKeyEventHandler::Global()->GetControlMoins_Event()->Notify(nullptr, 0);
    ASSERT_EQ(display.Changes.size(), 1u);
    EXPECT_EQ(display.Changes[0], (TKeyDisplayMode{640, 480, 32, true}));
}

// The folder dialog runs in a 640 × 480 16-bit window; the player's mode comes back whether a
// folder was chosen or the dialog cancelled.
TEST_F(KeyCommands, FolderDialogRestoresTheMode) {
    TXalKeyEventHandler* handler = Make();
    TFakeDisplay display;
    display.Install(KeyCommandHooks());
    int redraws = 0;
    KeyCommandHooks().Redraw = [&] { ++redraws; };
    for (bool chosen : {false, true}) {
        KeyCommandHooks().ChooseFolder = [&](std::string& folder) {
            EXPECT_EQ(display.Mode, (TKeyDisplayMode{640, 480, 16, true}));
            folder = chosen ? "/saves" : "";
            return chosen;
        };
        display.Mode = {1600, 1200, 32, false};
        display.Changes.clear();
        (chosen ? handler->GetSelectSaveGame_Event() : handler->GetSelectLoadGame_Event())->Notify(nullptr, 0);
        EXPECT_EQ(display.Changes,
                  (std::vector<TKeyDisplayMode>{{640, 480, 16, true}, {1600, 1200, 32, false}}))
            << "chosen " << chosen;
    }
    EXPECT_EQ(redraws, 2);
}

// The load and save events show the folder dialog itself: cancelled, or a folder chosen in it,
// opening on the folder the keys write to.
TEST_F(KeyCommands, TheLoadAndSaveEventsShowTheFolderDialog) {
    TXalKeyEventHandler* handler = Make();
    ASSERT_TRUE(KeyCommandHooks().ChooseFolder);
    platform::forms::TScopedForms forms;
    const std::string chosen = KeyCommandOutputFolder() + "Choisi";
    std::filesystem::create_directories(chosen);
    std::string opened;
    forms.Headless.Script({"FolderDialog", "Cancel", platform::forms::TModalResult::None, nullptr});
    forms.Headless.Script({"FolderDialog", "OK", platform::forms::TModalResult::None, [&](platform::forms::TForm& f) {
                               opened = dynamic_cast<platform::forms::TPathDialog&>(f).InitialDir;
                               f.Get<platform::forms::TEdit>("Path").Text = chosen;
                           }});
    handler->GetSelectLoadGame_Event()->Notify(nullptr, 0);
    handler->GetSelectSaveGame_Event()->Notify(nullptr, 0);
    EXPECT_EQ(forms.Headless.Shown(), (std::vector<std::string>{"FolderDialog", "FolderDialog"}));
    EXPECT_EQ(opened, KeyCommandOutputFolder());

    std::string folder;
    forms.Headless.Script({"FolderDialog", "OK", platform::forms::TModalResult::None, [&](platform::forms::TForm& f) {
                               f.Get<platform::forms::TEdit>("Path").Text = chosen;
                           }});
    EXPECT_TRUE(KeyCommandHooks().ChooseFolder(folder));
    EXPECT_EQ(folder, chosen);
}

// A menu opened from another: the flags are remembered on the first entry only and restored on
// the last exit, so the arena shows again; the game stops and continues with them.
TEST_F(KeyCommands, NestedSaveLoadMenus) {
    TXalKeyEventHandler* handler = Make();
    std::vector<bool> muted;
    KeyCommandHooks().MuteInterfaceCanals = [&](bool m) { muted.push_back(m); };
    auto* container = XalNew<TCalqueIMContainer>();
    auto* main = XalNew<TXalGraphicScene>("KeysMain", nullptr, nullptr);
    auto* reflection = XalNew<TXalGraphicScene>("KeysReflection", nullptr, nullptr);
    container->SetMainScene(main);
    container->SetReflectionScene(reflection);
    reflection->DoNotRender = true;  // hidden before any menu: stays hidden
    handler->GetAvantEntreeDansMenuSaveOuLoad()->Notify(nullptr, 0);
    EXPECT_TRUE(main->DoNotRender && reflection->DoNotRender);
    EXPECT_TRUE(Tasks->GetPauseMode());
    EXPECT_TRUE(Keys->KeysDisabled);
    handler->GetAvantEntreeDansMenuSaveOuLoad()->Notify(nullptr, 0);
    handler->GetApresEntreeDansMenuSaveOuLoad()->Notify(nullptr, 0);
    EXPECT_TRUE(main->DoNotRender) << "the outer menu is still open";
    EXPECT_EQ(handler->MenuDepth(), 1);
    handler->GetApresEntreeDansMenuSaveOuLoad()->Notify(nullptr, 0);
    EXPECT_FALSE(main->DoNotRender);
    EXPECT_TRUE(reflection->DoNotRender);
    EXPECT_FALSE(Tasks->GetPauseMode());
    EXPECT_FALSE(Keys->KeysDisabled);
    // An exit without an entry changes nothing.
    main->DoNotRender = true;
    handler->GetApresEntreeDansMenuSaveOuLoad()->Notify(nullptr, 0);
    EXPECT_TRUE(main->DoNotRender);
    EXPECT_EQ(muted, (std::vector<bool>{true, true, false}));
    XalFree(reflection);
    XalFree(main);
    XalFree(container);
}

// Ctrl + K and its event stop the recording and the network, then quit with "Quit violent",
// code 1.
TEST_F(KeyCommands, QuitViolent) {
    TXalKeyEventHandler* handler = Make();
    std::vector<std::string> log;
    TKeyCommandHooks& h = KeyCommandHooks();
    h.IsRecording = [] { return true; };
    h.StopRecording = [&] { log.push_back("stop recording"); };
    h.IsNetworkGame = [] { return true; };
    h.StopNetwork = [&] { log.push_back("stop network"); };
    try {
        handler->GetControlK_Event()->Notify(nullptr, 0);
        ADD_FAILURE() << "no quit";
    } catch (const EQuitGame& e) {
        EXPECT_STREQ(e.what(), "Quit violent");
        EXPECT_EQ(e.Code(), 1);
        EXPECT_FALSE(e.IsFailure());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"stop recording", "stop network"}));
    // Ctrl + K works while keys are disabled, once developer keys are allowed.
    Keys->DevKeysAllowed = true;
    Keys->KeysDisabled = true;
    EXPECT_THROW(Press(kCtrl + 'K'), EQuitGame);
}

// Ctrl + Shift + G asks the collector for its flush, which the next step of the controller does.
TEST_F(KeyCommands, CtrlShiftGAsksTheCollectorFlush) {
    Make();
    Keys->DevKeysAllowed = true;
    XalGCModes().FlushRequested = false;
    Press(kCtrl + 'G');
    EXPECT_FALSE(XalGCModes().FlushRequested);
    Press(kCtrlShift + 'G');
    EXPECT_TRUE(XalGCModes().FlushRequested);
    FlushXalGCIfRequested();
    EXPECT_FALSE(XalGCModes().FlushRequested);
}

// Captures, the high-resolution picture and the template listing go to the per-user data
// folder under the first free numbered name.
TEST_F(KeyCommands, OutputsGoToThePerUserFolderWithFreeNames) {
    TXalKeyEventHandler* handler = Make();
    const std::string folder = KeyCommandOutputFolder();
    ASSERT_EQ(folder.rfind(DataHome, 0), 0u) << folder;
    std::vector<std::string> recorded;
    bool recording = false;
    TKeyCommandHooks& h = KeyCommandHooks();
    h.IsRecording = [&] { return recording; };
    h.StartRecording = [&](const std::string& file, int fps) {
        recorded.push_back(file + "@" + std::to_string(fps));
        std::ofstream(file) << "avi";
        recording = true;
    };
    h.StopRecording = [&] { recording = false; };
    h.SaveHighResolutionShot = [](const std::string& file) {
        std::ofstream(file) << "tga";
        return true;
    };
    std::ofstream(folder + "capture0001.avi") << "older";
    handler->ToggleRecording(nullptr);
    handler->ToggleRecording(nullptr);
    handler->ToggleRecording(nullptr);
    EXPECT_EQ(recorded, (std::vector<std::string>{folder + "capture0002.avi@32", folder + "capture0003.avi@32"}));
    EXPECT_EQ(File(folder + "capture0001.avi"), "older");
    handler->ScreenShotHiRes(nullptr);
    EXPECT_EQ(handler->LastOutputFile(), folder + "0001HiRes.tga");
    handler->ScreenShotHiRes(nullptr);
    EXPECT_EQ(handler->LastOutputFile(), folder + "0002HiRes.tga");
    const bool madeTable = !TQDLTemplateTable::Global();
    TQDLTemplateTable* table = TQDLTemplateTable::Ensure();
    handler->DumpTemplateTable(nullptr);
    EXPECT_EQ(handler->LastOutputFile(), folder + "QDLTemplateTable0001.txt");
    EXPECT_TRUE(std::filesystem::exists(handler->LastOutputFile()));
    handler->DumpTemplateTable(nullptr);
    EXPECT_EQ(handler->LastOutputFile(), folder + "QDLTemplateTable0002.txt");
    if (madeTable) XalFree(table);
    // Print Screen: the main scene writes its next frame into the same folder.
    auto* container = XalNew<TCalqueIMContainer>();
    auto* main = XalNew<TXalGraphicScene>("KeysShots", nullptr, nullptr);
    container->SetMainScene(main);
    Keys->DevKeysAllowed = true;
    Press(44);
    EXPECT_TRUE(main->TakeAScreenShot);
    EXPECT_EQ(main->ScreenShotFolder, folder);
    handler->ScreenShotHiRes(nullptr);
    EXPECT_EQ(handler->LastOutputFile(), folder + "KeysShots0001HiRes.tga");
    XalFree(main);
    XalFree(container);
    EXPECT_EQ(FreeNumberedFileName(folder, "capture", 4, ".avi"), "capture0004.avi");
    EXPECT_EQ(FreeNumberedFileName(folder, "x", 0, ".txt"), "x1.txt");
}

// The volume keys step the master volume by 0.05 within 0 .. 1, and respond while keys are
// disabled; without sound settings nothing is set.
TEST_F(KeyCommands, VolumeKeys) {
    Make();
    float volume = 0.98f;
    int sets = 0;
    KeyCommandHooks().SetMasterVolume = [&](float v) { volume = v, ++sets; };
    Press(33);
    EXPECT_EQ(sets, 0);
    KeyCommandHooks().GetMasterVolume = [&](float& v) { v = volume; return true; };
    Keys->KeysDisabled = true;
    Press(33);
    EXPECT_FLOAT_EQ(volume, 1.0f);
    Press(34);
    EXPECT_FLOAT_EQ(volume, 0.95f);
    volume = 0.02f;
    Press(34);
    EXPECT_FLOAT_EQ(volume, 0.0f);
}

// Pause keys: P toggles pause and leaving it clears the super pause; Ctrl + P sets the super
// pause with the pause. (The Pause key's sleep would give the test process idle priority.)
TEST_F(KeyCommands, PauseKeys) {
    TXalKeyEventHandler* handler = Make();
    Keys->DevKeysAllowed = true;
    Press(kCtrl + 'P');
    EXPECT_TRUE(Tasks->GetPauseMode());
    EXPECT_TRUE(handler->SuperPause());
    Press('P');
    EXPECT_FALSE(Tasks->GetPauseMode());
    EXPECT_FALSE(handler->SuperPause());
    Press(kCtrl + 'P');
    Press(kCtrl + 'P');
    EXPECT_FALSE(Tasks->GetPauseMode() || handler->SuperPause());
    Press('P');
    EXPECT_TRUE(Tasks->GetPauseMode());
    EXPECT_FALSE(handler->SuperPause());
}

// The formation events set the current formation; the mip-map keys step the texture
// manager's debug level, never below 0, and are bound among the developer keys.
TEST_F(KeyCommands, FormationEventsAndMipMapKeys) {
    TXalKeyEventHandler* handler = Make();
    TFormationControler* f = TFormationControler::Global();
    ASSERT_NE(f, nullptr);
    handler->GetFormationEcartee_Event()->Notify(nullptr, 0);
    EXPECT_EQ(f->GetCurrentFormation(), 2);
    handler->GetFormationLigne_Event()->Notify(nullptr, 0);
    EXPECT_EQ(f->GetCurrentFormation(), 1);
    handler->GetFormationCarre_Event()->Notify(nullptr, 0);
    EXPECT_EQ(f->GetCurrentFormation(), 0);
    auto* textures = XalNew<TTextureManagor>();
    Press(kCtrlShift + 109);
    EXPECT_EQ(textures->Debug_MaxMipMapLevel, 0) << "developer keys not allowed";
    Keys->DevKeysAllowed = true;
    Press(kCtrlShift + 109);
    Press(kCtrlShift + 109);
    EXPECT_EQ(textures->Debug_MaxMipMapLevel, 2);
    for (int i = 0; i < 3; ++i) Press(kCtrlShift + 107);
    EXPECT_EQ(textures->Debug_MaxMipMapLevel, 0);
    XalFree(textures);
}

// The handler is found in the database under its name, and publishes its events.
TEST_F(KeyCommands, RegisteredWithItsEvents) {
    TXalKeyEventHandler* handler = Make();
    EXPECT_EQ(TXalKeyEventHandler::Create(), handler);
    EXPECT_EQ(Db->FindObject("SYSTEM/XalKeyEventHandler"), handler);
    for (const char* name : {"AvantEntreeDansMenuSaveOuLoad", "ControlK_Event", "FormationEcartee_Event",
                             "SelectSaveGame_Event", "QuickLoadGame_Event"})
        EXPECT_NE(handler->GetClassType()->FindProperty(name), nullptr) << name;
    std::vector<std::string> loads;
    KeyCommandHooks().LoadSavedGame = [&](const std::string& s) { loads.push_back(s); return true; };
    handler->GetQuickLoadGame_Event()->Notify(nullptr, 0);
    EXPECT_EQ(loads, (std::vector<std::string>{"QuickSave"}));
    // Replaying the map: in a network game only the host.
    int replays = 0;
    bool host = false;
    KeyCommandHooks().ReplayMap = [&] { ++replays; };
    KeyCommandHooks().IsNetworkGame = [] { return true; };
    KeyCommandHooks().IsHost = [&] { return host; };
    handler->GetRecommencerLaCarte_Event()->Notify(nullptr, 0);
    host = true;
    handler->GetRecommencerLaCarte_Event()->Notify(nullptr, 0);
    EXPECT_EQ(replays, 1);
    // Released before the key table, the handler leaves its bindings silent.
    XalFree(handler);
    EXPECT_EQ(TXalKeyEventHandler::Global(), nullptr);
    Keys->DevKeysAllowed = true;
    Tasks->SetVitesseDuJeu(1);
    Press(107);
    Press(kCtrl + 'Y');
    EXPECT_EQ(Tasks->GetVitesseDuJeu(), 1.0f);
}

namespace {
// Records the launches instead of building markers.
class TKeysTestLauncher : public TSuperLauncher_EffetQDL_ToutEnUn {
    XAL_CLASS(TKeysTestLauncher, TSuperLauncher_EffetQDL_ToutEnUn)
public:
    TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet* LaunchAtPosition(
        TEffetDescriptor* d, const TD3DVector& p, const TD3DVector& o, TCamp*, TPlancher*, TSuperXalObject*,
        bool) override {
        Launches.push_back({d, p, o});
        return nullptr;
    }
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
    struct TLaunch {
        TEffetDescriptor* Effect;
        TD3DVector Point, Orientation;
    };
    std::vector<TLaunch> Launches;
};
XAL_IMPLEMENT_CLASS(TKeysTestLauncher)

// A pick that finds the ground at a fixed point, or nothing.
class TKeysTestPick : public IIConditionServices {
public:
    bool Hit = true;
    bool PickedPoint(TD3DVector& out) override {
        out = Hit ? TD3DVector{120, 80, 5} : kVecZero;
        return Hit;
    }
};
}  // namespace

// Ctrl + Y makes the test namespace again from its files and keeps "EffetTest/Test"; Ctrl + D
// launches it at the picked point facing +x. A file that fails to load leaves no test effect.
TEST_F(KeyCommands, TestEffectsReloadAndLaunch) {
    static bool registered = false;
    if (!registered) {
        RegisterDataLanguageClasses();
        RegisterEffectsClasses();
        registered = true;
    }
    platform::TScopedDialogs dialogs;
    dialogs.Headless.SetQuiet(true);
    const std::string root = DataHome + "/root/";
    std::filesystem::create_directories(root + "dataLight/effet/Test");
    auto write = [&](const std::string& text) { std::ofstream(root + "dataLight/effet/Test/Test.qdl") << text; };
    write("object Test : TEffetDescriptorTerminal\n  Priorite = 2\nend\n");
    TQDLParser* parser = TQDLParser::Global() ? nullptr : XalNew<TQDLParser>();
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(root);
    auto* launcher = XalNew<TKeysTestLauncher>();
    TSuperLauncher_EffetQDL_ToutEnUn* savedLauncher = EffectsContext().LauncherToutEnUn;
    EffectsContext().LauncherToutEnUn = launcher;
    TKeysTestPick pick;
    IIConditionServices* savedServices = EffectsImports().ConditionServices;
    EffectsImports().ConditionServices = &pick;

    TXalKeyEventHandler* handler = Make();
    Keys->DevKeysAllowed = true;
    Press(kCtrl + 'D');
    EXPECT_TRUE(launcher->Launches.empty()) << "nothing loaded yet";
    Press(kCtrl + 'Y');
    TEffetDescriptor* first = handler->TestEffect();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ClassName(), "TEffetDescriptorTerminal");
    // Again: the old namespace is released (the leak checker sees the rest) and read anew.
    Press(kCtrl + 'Y');
    ASSERT_NE(handler->TestEffect(), nullptr);
    Press(kCtrl + 'D');
    ASSERT_EQ(launcher->Launches.size(), 1u);
    EXPECT_EQ(launcher->Launches[0].Effect, handler->TestEffect());
    const TD3DVector& at = launcher->Launches[0].Point;
    const TD3DVector& facing = launcher->Launches[0].Orientation;
    EXPECT_TRUE(at.x == 120 && at.y == 80 && at.z == 5);
    EXPECT_TRUE(facing.x == 1 && facing.y == 0 && facing.z == 0);
    pick.Hit = false;
    Press(kCtrl + 'D');
    EXPECT_EQ(launcher->Launches.size(), 1u) << "no ground under the mouse";
    write("object Test : TEffetDescriptorTerminal\n  Priorite = \n");
    Press(kCtrl + 'Y');
    EXPECT_EQ(handler->TestEffect(), nullptr);

    Db->KillNamespace(TXalKeyEventHandler::kTestEffectNamespace);
    EffectsImports().ConditionServices = savedServices;
    EffectsContext().LauncherToutEnUn = savedLauncher;
    XalFree(launcher);
    XalFree(dm);
    XalFree(TQDLDatabase_Load::Global());
    XalFree(parser);
}

// Read from the data pack, the game has no help key and no key that allows developer keys, so
// without "-devmode" they stay off; the game keys are bound all the same.
TEST_F(KeyCommands, DataPackBindsNoHelpNorDeveloperToggle) {
    const bool made = !TNewMultiDat::GlobalIfAny();
    TNewMultiDat::Global()->SetDataPackMode(true);
    Make();
    TNewMultiDat::Global()->SetDataPackMode(false);
    if (made) XalFree(TNewMultiDat::Global());
    EXPECT_EQ(Keys->GetSlot(123), nullptr);
    EXPECT_EQ(Keys->GetSlot(kCtrlShift + 'M'), nullptr);
    for (int32_t game : {13, int32_t('K'), 33, 34, kCtrl + 107, kCtrl + 109, kCtrl + 13})
        EXPECT_NE(Keys->GetSlot(game), nullptr) << game;
    Press(kCtrlShift + 'M');
    EXPECT_FALSE(Keys->DevKeysAllowed);
}

// Started with "-devmode=1", the pack's release has its help and the toggle.
TEST_F(KeyCommands, DataPackInDeveloperModeBindsTheHelp) {
    const bool made = !TNewMultiDat::GlobalIfAny();
    TNewMultiDat::Global()->SetDataPackMode(true);
    Keys->DevModeAsked = Keys->DevKeysAllowed = true;
    Make();
    TNewMultiDat::Global()->SetDataPackMode(false);
    if (made) XalFree(TNewMultiDat::Global());
    EXPECT_NE(Keys->GetSlot(123), nullptr);
    Press(kCtrlShift + 'M');
    EXPECT_FALSE(Keys->DevKeysAllowed);
}
