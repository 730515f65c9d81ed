// The Camera tab's panels over a real navigator and its player, on a small form: the key list
// and its texts, inserting, deleting and blurring keys, the time bar and labels of the player,
// the mover choice, and saving and loading paths (quick and through files) under a data root
// of the test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/proplist/XalZPropList.h"
#include "editor/panels/CameraPanels.h"
#include "editor/panels/EditorPanelSupport.h"
#include "foundation/containers/NewList.h"
#include "platform/Dialog.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormService.h"
#include "platform/forms/Views.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/movers/AnimCamera.h"
#include "render/scene/movers/AnimCameraModifiors.h"
#include "render/scene/RenderSceneImports.h"
#include "render/scene/movers/CameraEnvironment.h"
#include "render/scene/movers/CameraMovers.h"
#include "render/scene/movers/CameraNavigator.h"
#include "tests/platform/TempFolder.h"

using namespace platform::forms;
namespace fs = std::filesystem;

namespace {

// Only the clock moves: the player reads it.
class TCameraPanelsClock : public IICameraEnvironment {
public:
    double NonPausableClock() const override { return Clock; }
    double Clock = 100;
};

// "5.0" as the panels write it in the user's locale.
std::string CamLocal(std::string text) {
    const char point = UserDecimalPoint();
    for (char& c : text)
        if (c == '.') c = point;
    return text;
}

TAnimCameraKey* CamKey(float x, double time, const std::string& comment = {}) {
    auto* k = XalNew<TAnimCameraKey>();
    k->Position = {x, 0, 50};
    k->TimeEnSec = time;
    k->Comment = comment;
    return k;
}

class CameraPanels : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterRenderSceneClasses();
            registered = true;
        }
        if (!TQDLParser::Global()) XalNew<TQDLParser>();
        Db = XalNew<TQDLDatabase>();
        // The cameras' settings copied under a root of our own: the quick save writes below it.
        const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
        const fs::path data = fs::path(src ? src : ".") / "data/Kardun";
        for (const char* f : {"DataLight/GlobalParam/CameraMetaData.qdl", "DataLight/GlobalParam/CameraMetaDataVuDuDessus.qdl",
                              "DataLight/GlobalParam/CameraMetaDataSuiveur.qdl",
                              "DataLight/GlobalParam/CameraMetaDataFreeflyLike.qdl",
                              "DataLight/DefaultQDL/Input/InputFromUser_Recorder.qdl"}) {
            fs::create_directories(fs::path(Root / f).parent_path());
            fs::copy_file(data / f, Root / f);
        }
        Dm = TDirectoryManager::CreateOnRoot(Root.Path + "/");
        TQDLDatabase_Load::Global()->LoadFileInNamespace("DefaultInput",
                                                         "DataLight\\DefaultQDL\\Input\\InputFromUser_Recorder.qdl");
        RenderSceneImports().CameraEnvironment = &Env;
        Nav = XalNew<TCameraNavigator>(800.0f, nullptr, 600.0f);
        Player = Nav->GetAnimCameraPlayer();

        Form = std::make_unique<TForm>("CameraTest");
        auto& pages = Form->Add<TPageControl>("Pages");
        auto& camera = pages.AddPage("CameraTabSheet", "Camera");
        auto& player = camera.Add<TGroupBox>("CameraPlayerGB", "Player");
        auto& edition = camera.Add<TGroupBox>("EditionAnimCameraGB", "Edition");
        auto& mover = camera.Add<TGroupBox>("CameraMoverRG", "Mover");
        auto& files = camera.Add<TGroupBox>("LoadSaveCameraGB", "Sauvegarde");
        TTournamentEditor_PlayerCameraGroupBox::BuildControls(player);
        TTournamentEditor_EditionAnimCameraGroupBox::BuildControls(edition);
        TTournamentEditor_CameraMoverRadioGroup::BuildControls(mover);
        TTournamentEditor_AnimCameraSaveLoadGroupBox::BuildControls(files);
        PlayerPanel = XalNew<TTournamentEditor_PlayerCameraGroupBox>(player, Nav);
        Edit = XalNew<TTournamentEditor_EditionAnimCameraGroupBox>(edition, Nav);
        Movers = XalNew<TTournamentEditor_CameraMoverRadioGroup>(mover, Nav);
        Files = XalNew<TTournamentEditor_AnimCameraSaveLoadGroupBox>(files, Nav);
        Form->Show();
    }
    void TearDown() override {
        Owned.clear();
        XalFreeAndNil(Files);
        XalFreeAndNil(Movers);
        XalFreeAndNil(Edit);
        XalFreeAndNil(PlayerPanel);
        Form.reset();
        XalFreeAndNil(Nav);
        XalFree(TQDLDatabase_Save::Global());
        RenderSceneImports().CameraEnvironment = nullptr;
        TNewList* all = Db->ListAllObjects();
        std::vector<TSuperXalObject*> left;
        for (int i = 0; i < all->GetCount(); ++i) left.push_back(static_cast<TSuperXalObject*>(all->GetItem(i)));
        XalFree(all);
        for (TSuperXalObject* o : left)
            if (Db->IsRegistered(o)) XalFree(o);
        XalFreeAndNil(Dm);
        XalFreeAndNil(Db);
    }

    // A record of the test's, given to the player; freed by the fixture's end.
    TAnimCameraRecord* Give(std::vector<TAnimCameraKey*> keys) {
        auto* r = XalNew<TAnimCameraRecord>();
        for (TAnimCameraKey* k : keys) r->AddKey(k);
        Owned.emplace_back(r);
        Player->SetRecord(r);
        return r;
    }
    TListBox& List() const { return Form->Get<TListBox>("AnimCameraKeyLB"); }
    std::string Caption(const char* name) const { return Form->Get<TLabel>(name).Caption; }
    std::string Write(const std::string& rel, const std::string& text) {
        const std::string path = Root / rel;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
        return path;
    }

    struct TFree {
        void operator()(TSuperXalObject* o) const { XalFree(o); }
    };

    TTempFolder Root;
    platform::TScopedDialogs Dialogs;
    TScopedForms Forms;
    TCameraPanelsClock Env;
    TQDLDatabase* Db = nullptr;
    TDirectoryManager* Dm = nullptr;
    TCameraNavigator* Nav = nullptr;
    TAnimCameraPlayer* Player = nullptr;
    std::unique_ptr<TForm> Form;
    TTournamentEditor_PlayerCameraGroupBox* PlayerPanel = nullptr;
    TTournamentEditor_EditionAnimCameraGroupBox* Edit = nullptr;
    TTournamentEditor_CameraMoverRadioGroup* Movers = nullptr;
    TTournamentEditor_AnimCameraSaveLoadGroupBox* Files = nullptr;
    std::vector<std::unique_ptr<TSuperXalObject, TFree>> Owned;
};

}  // namespace

TEST_F(CameraPanels, TheKeyListShowsIndexesStartTimesAndCommentsAndFollowsTheRecord) {
    // "New" without a record makes one, with the camera's key listed at 0.
    ASSERT_TRUE(Form->Click("AnimCameraNewBtn"));
    TAnimCameraRecord* made = Player->GetRecord();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKeyCount(), 1);
    EXPECT_EQ(List().Items, std::vector<std::string>{CamLocal("0 : 0.0")});
    EXPECT_TRUE(Edit->IsListInSync());

    // Another path given to the player: the next refresh takes it.
    TAnimCameraRecord* r = Give({CamKey(0, 0), CamKey(10, 2, "Vers le sud"), CamKey(20, 3)});
    EXPECT_EQ(Edit->Record(), made);
    Edit->Refresh();
    EXPECT_EQ(Edit->Record(), r);
    EXPECT_FALSE(Edit->IsListInSync());
    Edit->Refresh();
    EXPECT_EQ(List().Items,
              (std::vector<std::string>{CamLocal("0 : 0.0"), CamLocal("1 : 2.0 : Vers le sud"), CamLocal("2 : 5.0")}));

    // A key chosen: "New" goes right after it and is chosen in turn.
    ASSERT_TRUE(List().InputIndex(0));
    EXPECT_EQ(Edit->KeyInspector()->Objects(), std::vector<TSuperXalObject*>{r->GetKey(0)});
    ASSERT_TRUE(Form->Click("AnimCameraNewBtn"));
    ASSERT_EQ(r->GetKeyCount(), 4);
    EXPECT_EQ(List().ItemIndex(), 1);
    EXPECT_EQ(Edit->SelectedKey(), r->GetKey(1));
    EXPECT_EQ(r->GetKey(2)->Comment, "Vers le sud");
    EXPECT_EQ(List().Items[1], CamLocal("1 : 1.0"));
    EXPECT_EQ(List().Items[2], CamLocal("2 : 3.0 : Vers le sud"));

    // An edit of a time outside the list puts it out of step; the refresh mends it and keeps
    // the chosen line.
    r->GetKey(3)->TimeEnSec = 4;
    EXPECT_FALSE(Edit->IsListInSync());
    EXPECT_EQ(Edit->SelectedKey(), nullptr);  // nothing is edited through a stale list
    Edit->Refresh();
    EXPECT_EQ(List().Items[3], CamLocal("3 : 7.0"));
    EXPECT_EQ(List().ItemIndex(), 1);

    // "< Camera" writes the camera into the chosen key.
    Nav->SetPosition({7, 8, 9});
    ASSERT_TRUE(Form->Click("AnimCameraFromCameraBtn"));
    EXPECT_FLOAT_EQ(r->GetKey(1)->Position.x, 7);
    EXPECT_FLOAT_EQ(r->GetKey(1)->Position.z, 9);
}

TEST_F(CameraPanels, DeleteEmptiesTheInspectorBeforeTheKeyIsFreed) {
    TAnimCameraRecord* r = Give({CamKey(0, 0), CamKey(10, 1), CamKey(20, 1)});
    Edit->Refresh();
    Edit->Refresh();
    // Keys other than Delete, and Delete with no line chosen, do nothing.
    Edit->ListKeyDown(TTournamentEditor_EditionAnimCameraGroupBox::kDeleteKey);
    Edit->ListKeyDown(45);
    ASSERT_TRUE(List().InputIndex(1));
    Edit->ListKeyDown(45);
    EXPECT_EQ(r->GetKeyCount(), 3);
    ASSERT_EQ(Edit->KeyInspector()->Objects().size(), 1u);

    Edit->ListKeyDown(TTournamentEditor_EditionAnimCameraGroupBox::kDeleteKey);
    EXPECT_EQ(r->GetKeyCount(), 2);
    EXPECT_TRUE(Edit->KeyInspector()->Objects().empty());
    Edit->Refresh();  // reads the record, never the freed key (ASan)
    EXPECT_EQ(List().Items, (std::vector<std::string>{CamLocal("0 : 0.0"), CamLocal("1 : 1.0")}));

    // A released record drops out of the panel too.
    Owned.clear();
    EXPECT_EQ(Edit->Record(), nullptr);
    Edit->Refresh();
    EXPECT_TRUE(List().Items.empty());
}

TEST_F(CameraPanels, TheRadiusEditTakesOnlyPositiveNumbersAndFlouBlursThePlayersPath) {
    EXPECT_FLOAT_EQ(Edit->GetBlur()->Radius, 0.5f);
    auto& edit = Form->Get<TEdit>("AnimCameraFlouRadiusEdit");
    EXPECT_EQ(edit.Text, "0,5");
    struct TCase {
        const char* Text;
        float Radius;
    };
    for (const TCase c : {TCase{"abc", 0.5f}, TCase{"0", 0.5f}, TCase{"-2", 0.5f}, TCase{"1,2", 1.2f},
                          TCase{"nan", 1.2f}, TCase{"", 1.2f}, TCase{"0.5", 0.5f}}) {
        SCOPED_TRACE(c.Text);
        ASSERT_TRUE(edit.InputText(c.Text));
        EXPECT_FLOAT_EQ(Edit->GetBlur()->Radius, c.Radius);
    }
    // Without a path "Flou" does nothing.
    ASSERT_TRUE(Form->Click("AnimCameraFlouBtn"));
    EXPECT_EQ(Player->GetRecord(), nullptr);

    // A two-second path blurred over 0.5 s: a key every 0.1 s, the ends kept, the list rebuilt
    // and the inspector let go of the keys the blur freed.
    TAnimCameraRecord* r = Give({CamKey(0, 0), CamKey(100, 2)});
    Edit->Refresh();
    Edit->Refresh();
    ASSERT_TRUE(List().InputIndex(1));
    ASSERT_TRUE(Form->Click("AnimCameraFlouBtn"));
    ASSERT_EQ(r->GetKeyCount(), 21);
    EXPECT_FLOAT_EQ(r->GetKey(0)->Position.x, 0);
    EXPECT_FLOAT_EQ(r->GetKey(20)->Position.x, 100);
    EXPECT_EQ(List().Items.size(), 21u);
    EXPECT_EQ(List().Items[20], CamLocal("20 : 2.0"));
    EXPECT_TRUE(Edit->IsListInSync());
    for (TSuperXalObject* shown : Edit->KeyInspector()->Objects()) EXPECT_EQ(shown, r->GetKey(1));
}

TEST_F(CameraPanels, TheTimeBarAndTheLabelsFollowThePlayer) {
    EXPECT_EQ(Caption("CameraPlayerNumCleLbl"), "Invalide");
    // A path with no duration cannot be placed in time.
    Give({CamKey(0, 0)});
    PlayerPanel->Refresh();
    EXPECT_EQ(Caption("CameraPlayerNumCleLbl"), "Invalide");

    // Ten seconds: position 50 of 0 … 100 is five seconds, key 1, the camera put there.
    TAnimCameraRecord* r = Give({CamKey(0, 0), CamKey(10, 5), CamKey(20, 5)});
    PlayerPanel->Refresh();
    EXPECT_EQ(Caption("CameraPlayerNumCleLbl"), "Inactif");
    EXPECT_EQ(Caption("CameraPlayerTimeLbl"), "");
    auto& bar = Form->Get<TTrackBar>("CameraPlayerTrackBar");
    ASSERT_TRUE(bar.InputPosition(50));
    EXPECT_DOUBLE_EQ(r->GetPlayTime(), 5);
    EXPECT_EQ(Nav->GetCameraMover(), Player);
    EXPECT_FLOAT_EQ(Nav->GetPosition().x, 10);
    PlayerPanel->Refresh();
    EXPECT_EQ(Caption("CameraPlayerNumCleLbl"), CamLocal("Paused Cle =1.0"));
    EXPECT_EQ(Caption("CameraPlayerTimeLbl"), CamLocal("t : 5.0s"));

    // Played for 2.5 s: the bar follows.
    ASSERT_TRUE(Form->Click("CameraPlayerPlayBtn"));
    EXPECT_TRUE(Player->IsPlaying());
    Env.Clock += 2.5;
    PlayerPanel->Refresh();
    EXPECT_EQ(Caption("CameraPlayerNumCleLbl"), CamLocal("Playing Cle =1.5"));
    EXPECT_EQ(Caption("CameraPlayerTimeLbl"), CamLocal("t : 7.5s"));
    EXPECT_EQ(bar.Position(), 75);

    ASSERT_TRUE(Form->Click("CameraPlayerPauseBtn"));
    EXPECT_FALSE(Player->IsPlaying());
    ASSERT_TRUE(Form->Click("CameraPlayerStopBtn"));
    EXPECT_DOUBLE_EQ(r->GetPlayTime(), 0);

    // Another mover taking over leaves the player inactive.
    Nav->SetCameraMover(Nav->GetStandardCameraMover());
    PlayerPanel->Refresh();
    EXPECT_EQ(Caption("CameraPlayerNumCleLbl"), "Inactif");

    // A double click in the key list takes the player and the camera to that key.
    Edit->Refresh();
    Edit->Refresh();
    ASSERT_TRUE(List().InputIndex(2));
    Edit->ListDoubleClicked();
    EXPECT_EQ(Nav->GetCameraMover(), Player);
    EXPECT_DOUBLE_EQ(r->GetPlayTime(), 10);
    EXPECT_FLOAT_EQ(Nav->GetPosition().x, 20);
}

TEST_F(CameraPanels, TheMoverGroupSwitchesMoversAndShowsTheOneInUse) {
    auto& group = Form->Get<TRadioGroup>("CameraMoverItemsRG");
    EXPECT_EQ(group.ItemIndex(), -1);
    Movers->Refresh();  // the standard camera the navigator starts on
    EXPECT_EQ(group.ItemIndex(), TTournamentEditor_CameraMoverRadioGroup::ItemTOC);

    TCameraMoverFreeflyLike* freefly = Nav->GetFreeflyLikeCameraMover();
    struct TCase {
        int Item;
        TSuperCameraMover* Mover;
    };
    for (const TCase c : {TCase{0, Nav->GetVuDuDessusCameraMover()}, TCase{2, freefly}, TCase{3, freefly},
                          TCase{4, freefly}, TCase{5, Player}, TCase{6, Nav->GetSuiveurCameraMover()},
                          TCase{1, Nav->GetStandardCameraMover()}}) {
        SCOPED_TRACE(c.Item);
        ASSERT_TRUE(group.InputIndex(c.Item));
        EXPECT_EQ(Nav->GetCameraMover(), c.Mover);
        EXPECT_EQ(Movers->CurrentItem(), c.Item);
        EXPECT_EQ(Movers->MoverGrid()->Objects(), std::vector<TSuperXalObject*>{c.Mover});
        if (c.Item >= 2 && c.Item <= 4) {
            EXPECT_EQ(freefly->CommeUnAvion, c.Item == 3);
            EXPECT_EQ(freefly->HauteurParRapportAuSol, c.Item == 2);
        }
    }
    // A mover switched elsewhere shows at the next refresh.
    Nav->SetCameraMover(Player);
    Movers->Refresh();
    EXPECT_EQ(group.ItemIndex(), TTournamentEditor_CameraMoverRadioGroup::ItemAnim);
    EXPECT_EQ(Movers->MoverGrid()->Objects(), std::vector<TSuperXalObject*>{Player});
}

TEST_F(CameraPanels, QuickSaveAndQuickLoadGoThroughTheDataRoot) {
    XalNew<TQDLDatabase_Save>();
    // Nothing saved yet: nothing to load, nothing to save.
    ASSERT_TRUE(Form->Click("AnimCameraQuickLoadBtn"));
    ASSERT_TRUE(Form->Click("AnimCameraQuickSaveBtn"));
    EXPECT_EQ(Player->GetRecord(), nullptr);
    EXPECT_FALSE(fs::exists(Root / "Data/TaskHistory/NoCVs/QuickSaveCamera.qdl"));

    Give({CamKey(0, 0), CamKey(10, 2, "milieu"), CamKey(20, 3)});
    ASSERT_TRUE(Form->Click("AnimCameraQuickSaveBtn"));
    ASSERT_TRUE(fs::exists(Root / "Data/TaskHistory/NoCVs/QuickSaveCamera.qdl"));
    Give({CamKey(5, 0)});
    ASSERT_TRUE(Form->Click("AnimCameraQuickLoadBtn"));
    TAnimCameraRecord* loaded = Player->GetRecord();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(loaded->GetKey(2)->Position.x, 20);
    EXPECT_EQ(loaded->GetKey(1)->Comment, "milieu");
    EXPECT_EQ(Edit->Record(), loaded);
    EXPECT_EQ(List().Items.size(), 3u);
    EXPECT_FALSE(Db->IsRegistered(loaded));
}

TEST_F(CameraPanels, LoadingAPathLeavesNoNameBehindAndAppendingItselfDoublesIt) {
    // A path that appends itself once loaded: its own keys, copied before they are appended.
    const std::string file = Write("Data/Test/Camera/Self.qdl",
                                   "object Self : TAnimCameraRecord\n"
                                   "  AnimCameraKeyList = [ object : TAnimCameraKey TimeEnSec = 0 end,\n"
                                   "    object : TAnimCameraKey Position = VECTOR[10, 0, 0] TimeEnSec = 2 end ]\n"
                                   "  ModifiorList = [ object : TAnimCameraRecordModifior_AddAtEnd CameraRecord = Self end ]\n"
                                   "end\n");
    ASSERT_TRUE(Files->LoadFrom(file));
    TAnimCameraRecord* r = Player->GetRecord();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetKeyCount(), 4);
    TNewList* names = Db->ListNamespace(TTournamentEditor_AnimCameraSaveLoadGroupBox::kLoadNamespace, true);
    EXPECT_EQ(names->GetCount(), 0);
    XalFree(names);
    EXPECT_FALSE(Db->IsRegistered(r));

    // A file whose first object is no path: the player stops and keeps its record.
    const std::string other = Write("Data/Test/Camera/Key.qdl", "object : TAnimCameraKey TimeEnSec = 1 end\n");
    EXPECT_FALSE(Files->LoadFrom(other));
    EXPECT_EQ(Player->GetRecord(), r);
}

TEST_F(CameraPanels, SavingRefusesAReadOnlyFileAndRemembersTheFolder) {
    XalNew<TQDLDatabase_Save>();
    // The dialogs are answered headless: cancelled, nothing written.
    Give({CamKey(0, 0), CamKey(10, 1)});
    ASSERT_TRUE(Form->Click("LoadSaveCameraSaveBtn"));
    EXPECT_TRUE(Files->LastFile().empty());

    const std::string locked = Write("Data/Test/Camera/Locked.qdl", "");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const size_t boxes = Dialogs.Headless.Shown().size();
    EXPECT_FALSE(Files->SaveTo(locked));
    ASSERT_EQ(Dialogs.Headless.Shown().size(), boxes + 1);
    EXPECT_EQ(Dialogs.Headless.Last().Text,
              "Impossible de sauvegarder car le fichier [" + locked + "] est en lecture seule.");
    EXPECT_EQ(Files->LastFile(), locked);
    EXPECT_EQ(Files->LastFolder(), Root / "Data/Test/Camera");

    const std::string file = Root / "Data/Test/Camera/Saved.qdl";
    EXPECT_TRUE(Files->SaveTo(file));
    Give({});
    ASSERT_TRUE(Files->LoadFrom(file));
    ASSERT_NE(Player->GetRecord(), nullptr);
    EXPECT_EQ(Player->GetRecord()->GetKeyCount(), 2);
}
