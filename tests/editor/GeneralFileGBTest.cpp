// The editor's file group: the map's editable objects saved one file per type category and
// layer with the placeholders of every category, loaded back in place of the map's after the
// question, quick save and load, the save-again key, and folders outside the data root refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "editor/panels/GeneralFileGB.h"
#include "platform/FileSystem.h"
#include "platform/forms/FileDialogs.h"
#include "platform/forms/FormService.h"
#include "qdl/files/DirectoryManager.h"
#include "tests/editor/EditorMapObjectsFixture.h"
#include "tests/platform/TempFolder.h"

namespace {

namespace forms = platform::forms;

// Gives each test its own data root inside a temporary folder, a directory manager on that root, a
// form holding the group's controls and the panel under test. Three types cover the file names:
// Arbre has the category "Arbres", while Rocher and Repere have none and fall into "Objets3D".
class GeneralFileGBTest : public EditorMapObjectsFixture {
protected:
    void SetUp() override {
        EditorMapObjectsFixture::SetUp();
        // The root is a subfolder of the temporary folder, so a test can also write beside it, as
        // the refusal test does with "Ailleurs".
        Root = Temp.Path + "/Kardun";
        std::filesystem::create_directories(Root + "/Data/Cartes/MapDuel/Objets3D");
        Dm = TDirectoryManager::CreateOnRoot(Root + "/");
        Window = std::make_unique<forms::TForm>("TestEditor");
        auto& group = Window->Add<forms::TGroupBox>("GeneralFileGB", "Chargement et sauvegarde");
        TTournamentEditor_GeneralFileGB::BuildControls(group);
        Panel = XalNew<TTournamentEditor_GeneralFileGB>(group, nullptr, [] { return std::string("Duel"); });
        Arbre = DecorsType("Arbre", "Arbres");
        Rocher = DecorsType("Rocher");
        Repere = VignetteType("WKVignetteRepere", "Repere");
    }
    void TearDown() override {
        // The panel goes before the window that owns the group it was built on. The directory
        // manager goes last, after the base fixture has taken the map down.
        XalFree(Panel);
        Window.reset();
        EditorMapObjectsFixture::TearDown();
        XalFree(Dm);
    }
    std::string Folder(const std::string& rel) const { return Root + "/" + rel; }
    // A file that cannot be opened reads as an empty string. A search that expects a text then
    // fails as it should, but one that expects no text would pass, so pair it with a positive
    // check on the same file.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Being a set, this hides two objects of the same name. Where a double load matters, compare
    // the size of LiveEditables() as well.
    static std::set<std::string> Names() {
        std::set<std::string> names;
        for (IIEditable* e : LiveEditables()) names.insert(e->GetEditName());
        return names;
    }
    // Queues the answer for a question that has not been asked yet, so call it before the save or
    // load that opens the box.
    void Answer(platform::TDialogAnswer a) { Dialogs.Headless.Script({a}); }

    TTempFolder Temp;
    std::string Root;
    TDirectoryManager* Dm = nullptr;
    std::unique_ptr<forms::TForm> Window;
    TTournamentEditor_GeneralFileGB* Panel = nullptr;
    TTypeWarriorDecors* Arbre = nullptr;
    TTypeWarriorDecors* Rocher = nullptr;
    TTypeWarriorVignette* Repere = nullptr;
};

// Calls GroupOf on bare records, without a map or a disk. The answer is the path below the save
// folder without its extension: "3\Arbres_3" becomes 3/Arbres_3.qdl in the save test.
TEST_F(GeneralFileGBTest, ARecordsFileIsItsCategoryAndLayer) {
    struct Case {
        TTypeWarrior* Type;
        bool Marker;
        int32_t Layer;
        const char* Group;
    };
    // Layer 0 gives the bare category; layers 1 to 9 give a subfolder and a suffix, so layer 5 of
    // Rocher is "5\Objets3D_5". A record without a type still gets a file, under "Objets3D".
    const Case cases[] = {
        {Arbre, false, 0, "Arbres"},
        {Arbre, false, 3, "3\\Arbres_3"},
        {Arbre, false, 9, "9\\Arbres_9"},
        // A layer no editor shows, read from a file: layer 0.
        {Arbre, false, 12, "Arbres"},
        {Arbre, false, -1, "Arbres"},
        {Rocher, false, 5, "5\\Objets3D_5"},
        {Repere, true, 0, "Objets3D"},
        {Repere, true, 7, "7\\Objets3D_7"},
        {nullptr, false, 4, "4\\Objets3D_4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Group);
        TNWSaveKardunUnitBalise* r = nullptr;
        // The layer is set through the concrete record class, before the pointer is narrowed to
        // the common base that GroupOf takes.
        if (c.Marker) {
            auto* m = XalNew<TNWSaveKardunVignette>();
            m->EditionCalque = c.Layer;
            r = m;
        } else {
            auto* d = XalNew<TNWSaveKardunDecors>();
            d->EditionCalque = c.Layer;
            r = d;
        }
        r->TypeWarrior = c.Type;
        EXPECT_EQ(TTournamentEditor_GeneralFileGB::GroupOf(r), c.Group);
        XalFree(r);
    }
}

TEST_F(GeneralFileGBTest, SaveWritesByCategoryAndLayerWithPlaceholdersAndKeepsOnlyEditables) {
    ASSERT_NE(Decor(Arbre, "ChenePlan3", 3), nullptr);
    ASSERT_NE(Decor(Arbre, "SapinPlan0", 0, {2500, 2500, 0}), nullptr);
    ASSERT_NE(Marker(Repere, "Centre", 0), nullptr);
    // Two soldiers that are not editable objects. They must not be counted in the 3 saved, and
    // only the one without the keep flag is removed by the save.
    TunitBalise* soldier = Type("WKMarine", Carac(true, true))->CreateUnit({3000, 3500, 0}, Floor(), nullptr, Rouge);
    TunitBalise* kept = Type("WKMarine", Carac(true, true))->CreateUnit({3200, 3500, 0}, Floor(), nullptr, Rouge);
    ASSERT_TRUE(soldier && kept);
    kept->SetKeep(true);

    const std::string folder = Folder("Data/Sauvegarde");
    EXPECT_EQ(Panel->SaveTo(folder, true), 3);

    EXPECT_NE(Read(folder + "/3/Arbres_3.qdl").find("ChenePlan3"), std::string::npos);
    // Finding the layer 3 tree is not enough: the layer 0 tree must be absent from this file, or a
    // save that wrote everything everywhere would pass.
    EXPECT_EQ(Read(folder + "/3/Arbres_3.qdl").find("SapinPlan0"), std::string::npos);
    EXPECT_NE(Read(folder + "/Arbres.qdl").find("SapinPlan0"), std::string::npos);
    EXPECT_NE(Read(folder + "/Objets3D.qdl").find("Centre"), std::string::npos);
    // Every category has its ten files, empty where nothing was saved.
    for (const char* category : {"Arbres", "Objets3D"})
        for (int k = 1; k <= 9; ++k) {
            const std::string f = folder + "/" + std::to_string(k) + "/" + category + "_" + std::to_string(k) + ".qdl";
            EXPECT_TRUE(platform::FileExists(f)) << f;
            // Of the 18 layer files checked, only 3/Arbres_3.qdl has content. The marker and the
            // second tree are on layer 0, so their files lie directly in the save folder.
            if (k != 3 || std::string(category) != "Arbres") EXPECT_EQ(platform::FileSize(f), 0) << f;
        }
    EXPECT_EQ(Dialogs.Headless.Last().Text, "[3]  IEditable sauvegardé dans  [" + folder + "].");
    // No folder: nothing written anywhere.
    EXPECT_EQ(Panel->SaveTo("", true), -1);
    // A failed save answers -1 instead of a count, and its box repeats the folder as given, here
    // nothing between the brackets.
    EXPECT_EQ(Dialogs.Headless.Last().Text, "Une erreur s'est produite pendant la sauvegarde dans le repertoire []");

    // What is not an editable object goes, unless kept; the records go after the save.
    EXPECT_TRUE(soldier->IsDying());
    EXPECT_FALSE(kept->IsDying());
    // The records exist only while the save runs. The list itself belongs to the caller and is
    // freed here.
    TNewList* records = Db->ListNamespace("NWSaveKardunObject", true);
    EXPECT_EQ(records->GetCount(), 0);
    XalFree(records);
    // Each object must also have let go of its record, or it would keep a pointer to one already
    // freed.
    for (IIEditable* e : LiveEditables())
        EXPECT_EQ(dynamic_cast<TunitBalise*>(e)->GetSaveRecordField(), nullptr);
}

TEST_F(GeneralFileGBTest, LoadAsksAboutTheRecordsAndRebuildsExactlyThem) {
    std::set<std::string> saved;
    // Type, layer and position all follow from i, so a loaded object can be checked from its name
    // alone. For i = 7: an Arbre on layer 3 at x = 1000 + 2100 = 3100.
    for (int i = 0; i < 12; ++i) {
        const std::string name = "Arbre" + std::to_string(i);
        ASSERT_NE(Decor(i % 2 ? Arbre : Rocher, name, i % 4, {1000.0f + 300 * i, 2000, 0}), nullptr);
        saved.insert(name);
    }
    const std::string folder = Folder("Data/Sauvegarde");
    ASSERT_EQ(Panel->SaveTo(folder, false), 12);
    // Added after the save, so it tells the two answers apart: it stays after No, making 13 names,
    // and is gone after Yes.
    ASSERT_NE(Decor(Rocher, "Ajoute", 0), nullptr);

    // No: the map stays as it was.
    Answer(platform::TDialogAnswer::No);
    EXPECT_EQ(Panel->LoadFrom(folder, true), 0);
    EXPECT_EQ(Dialogs.Headless.Last().Text, "La sauvegarde contient [12] objets. Voulez vous continuer ?");
    EXPECT_EQ(Names().size(), 13u);
    EXPECT_EQ(Names().count("Ajoute"), 1u);

    Answer(platform::TDialogAnswer::Yes);
    EXPECT_EQ(Panel->LoadFrom(folder, true), 12);
    Collect();
    EXPECT_EQ(Names(), saved);
    for (IIEditable* e : LiveEditables()) {
        // Skips the five letters of "Arbre" to get i back, so the order of the live list does not
        // matter. "Ajoute" left behind would make stoi throw on "e".
        const int i = std::stoi(e->GetEditName().substr(5));
        EXPECT_EQ(e->GetEditionCalque(), i % 4) << e->GetEditName();
        EXPECT_FLOAT_EQ(At(dynamic_cast<TunitBalise*>(e)).x, 1000.0f + 300 * i);
    }
}

TEST_F(GeneralFileGBTest, QuickSaveThenQuickLoadRestoresTheSameObjects) {
    auto* chene = Decor(Arbre, "Chene", 2);
    auto* centre = Marker(Repere, "Centre", 0);
    ASSERT_TRUE(chene && centre);
    // Copied now because the load replaces the objects: after it, chene and centre must not be
    // used any more.
    const std::string cheneDev = chene->GetEditDevName();
    const std::string centreDev = centre->GetEditDevName();
    ASSERT_FALSE(cheneDev.empty());

    // Saved twice: the second save's backups are not loaded again.
    Panel->QuickSave();
    // Moved to layer 0 between the saves: its old layer's file holds it no more.
    chene->EditionCalque = 0;
    // This save has to empty layer 2's file as well as write layer 0's. If the old file kept
    // Chene, the load would bring it back twice.
    Panel->QuickSave();
    EXPECT_EQ(Panel->QuickSaveFolder(), Folder("Data/TaskHistory/NoCVs/QuickSaveIEditable"));
    EXPECT_TRUE(platform::FolderExists(Panel->QuickSaveFolder()));
    // One saved object is missing and one unsaved object is present, so the load has to restore as
    // well as remove.
    chene->EditKill();
    ASSERT_NE(Decor(Rocher, "Intrus", 0), nullptr);

    Answer(platform::TDialogAnswer::Yes);
    Panel->QuickLoad();
    Collect();
    const std::vector<IIEditable*> live = LiveEditables();
    // The count catches an object loaded twice, which the two sets below would merge into one.
    ASSERT_EQ(live.size(), 2u);
    std::set<std::string> devNames;
    for (IIEditable* e : live) devNames.insert(e->GetEditDevName());
    EXPECT_EQ(devNames, (std::set<std::string>{cheneDev, centreDev}));
    EXPECT_EQ(Names(), (std::set<std::string>{"Chene", "Centre"}));
}

// A save whose files cannot all be written (a folder that refuses them, the question after a
// failed backup answered No or Yes) fails as a whole: an error box, never the report of a save,
// and the files of the save before stay as they were.
TEST_F(GeneralFileGBTest, ASaveThatCannotWriteItsFilesSaysItFailed) {
    ASSERT_NE(Decor(Arbre, "Chene", 0), nullptr);
    const std::string folder = Folder("Data/Sauvegarde");
    ASSERT_EQ(Panel->SaveTo(folder, true), 1);
    const std::string before = Read(folder + "/Arbres.qdl");
    ASSERT_NE(before.find("Chene"), std::string::npos);
    // Rocher has no category, so the failing save would have to put it in Objets3D.qdl; the end of
    // the loop checks that it did not get there.
    ASSERT_NE(Decor(Rocher, "Rocher", 0), nullptr);
    for (const platform::TDialogAnswer answer : {platform::TDialogAnswer::No, platform::TDialogAnswer::Yes}) {
        SCOPED_TRACE(answer == platform::TDialogAnswer::No ? "No" : "Yes");
        // The good save above showed its own report. Without clearing, the loop over the shown
        // boxes would find it and fail.
        Dialogs.Headless.ClearShown();
        Answer(answer);
        // The forced failure covers SaveTo alone and is set back to 0 before the checks, so it
        // cannot leak into the next answer or another test.
        platform::FailWholeFileStepForTest(3);
        EXPECT_EQ(Panel->SaveTo(folder, true), -1);
        platform::FailWholeFileStepForTest(0);
        for (const platform::TDialogRequest& shown : Dialogs.Headless.Shown())
            EXPECT_EQ(shown.Text.find("IEditable sauvegard"), std::string::npos) << shown.Text;
        EXPECT_EQ(Dialogs.Headless.Last().Text,
                  "Une erreur s'est produite pendant la sauvegarde dans le repertoire [" + folder + "]");
        EXPECT_EQ(Read(folder + "/Arbres.qdl"), before);
        // The file may be absent or an empty placeholder from the first save; only content would
        // mean a partly written save.
        EXPECT_FALSE(platform::FileExists(folder + "/Objets3D.qdl") && platform::FileSize(folder + "/Objets3D.qdl") > 0);
    }
}

TEST_F(GeneralFileGBTest, LoadRefusesAFolderOutsideTheDataRoot) {
    ASSERT_NE(Decor(Arbre, "Chene", 0), nullptr);
    ASSERT_EQ(Panel->SaveTo(Folder("Data/Sauvegarde"), false), 1);
    // A folder that holds records but lies beside the root: its path holds the root's text.
    const std::string outside = Temp.Path + "/Ailleurs";
    // Saving is not bound to the data root: this write outside it succeeds. Only loading checks
    // where the folder lies.
    ASSERT_EQ(Panel->SaveTo(outside, false), 1);
    ASSERT_NE(Decor(Rocher, "Reste", 0), nullptr);

    // Paths that climb out with "..", the root itself with and without its slash, a folder that
    // does not exist, a relative path, the root's parent and an empty path. Only an existing
    // folder strictly below the root is accepted.
    const std::string refused[] = {
        Root + "/Data/../../Ailleurs",
        Root + "/../Ailleurs",
        Root,
        Root + "/",
        Root + "/Data/Absent",
        "Data/Sauvegarde",
        Temp.Path,
        "",
    };
    for (const std::string& f : refused) {
        SCOPED_TRACE(f);
        // No answer is queued, because the refusal must come before the question and before
        // anything is removed; "Reste" is still on the map afterwards.
        EXPECT_EQ(Panel->LoadFrom(f, true), 0);
        EXPECT_EQ(Dialogs.Headless.Last().Text,
                  "Chemin de fichier incorrect [" + f + "]. \r\nPas dans un sous répertoire de :[" + Root + "/] ");
        EXPECT_EQ(Names().count("Reste"), 1u);
    }
    // Below the root after its steps are resolved, in another case: taken.
    Answer(platform::TDialogAnswer::Yes);
    // Resolves to Data/Sauvegarde: "." is dropped and "Absent/.." cancels out although Absent does
    // not exist. The capitals of KARDUN and the final slash do not matter either.
    EXPECT_EQ(Panel->LoadFrom(Temp.Path + "/KARDUN/Data/./Absent/../Sauvegarde/", true), 1);
    Collect();
    EXPECT_EQ(Names(), (std::set<std::string>{"Chene"}));
}

TEST_F(GeneralFileGBTest, ALayerOutsideTheTenReadFromAFileIsLayerZero) {
    const std::string folder = Folder("Data/Lu");
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadFrom reads it. The marker sits in Arbres.qdl although its own category is
    // "Objets3D": loading does not depend on the file's name.
    std::ofstream(folder + "/Arbres.qdl") << R"(
object NWSaveKardunObject/Loin : TNWSaveKardunDecors
  TypeWarrior = TypeWarrior/Decors/Arbre
  X = 2000 Y = 2500 Z = 600
  EditName = 'Loin'
  EditionCalque = 12
end
object NWSaveKardunObject/Dessous : TNWSaveKardunVignette
  TypeWarrior = TypeWarrior/Vignette/Repere
  X = 3000 Y = 2500 Z = 600
  EditName = 'Dessous'
  EditionCalque = -4
end
)";
    // With false the load asks nothing, so no answer is queued. Layers 12 and -4 lie on either
    // side of the range 0 to 9.
    EXPECT_EQ(Panel->LoadFrom(folder, false), 2);
    ASSERT_EQ(LiveEditables().size(), 2u);
    for (IIEditable* e : LiveEditables()) EXPECT_EQ(e->GetEditionCalque(), 0) << e->GetEditName();
}

TEST_F(GeneralFileGBTest, TheButtonsChooseAFolderAndTheKeySavesThereAgain) {
    forms::TScopedForms shown;
    // Without a folder chosen earlier the key does nothing and says so by returning false.
    EXPECT_FALSE(Panel->SaveAgain()) << "no folder yet";
    ASSERT_NE(Decor(Arbre, "Chene", 0), nullptr);

    // Cancelled: nothing saved, no folder kept.
    shown.Headless.Script({"FolderDialog", "Cancel", forms::TModalResult::None, nullptr});
    // Click tells only that the button took the click, not that a save followed, so the folder is
    // checked separately.
    ASSERT_TRUE(Window->Click("EnregistrerBtn"));
    EXPECT_TRUE(Panel->GetLastFolder().empty());

    const std::string folder = Folder("Data/Choisi");
    // The callback types the folder into the dialog's "Path" box before OK closes it.
    shown.Headless.Script({"FolderDialog", "OK", forms::TModalResult::None,
                           [&](forms::TForm& f) { f.Get<forms::TEdit>("Path").Text = folder; }});
    ASSERT_TRUE(Window->Click("EnregistrerBtn"));
    EXPECT_EQ(Panel->GetLastFolder(), folder);
    EXPECT_NE(Read(folder + "/Arbres.qdl").find("Chene"), std::string::npos);

    ASSERT_NE(Decor(Arbre, "Hetre", 0, {2600, 2600, 0}), nullptr);
    EXPECT_TRUE(Panel->SaveAgain());
    EXPECT_NE(Read(folder + "/Arbres.qdl").find("Hetre"), std::string::npos);

    // The load button starts in the last folder.
    shown.Headless.Script({"FolderDialog", "OK", forms::TModalResult::None, nullptr});
    // The dialog above is accepted with the path it opened on, so getting both trees back proves
    // that it started in "Choisi".
    Answer(platform::TDialogAnswer::Yes);
    ASSERT_TRUE(Window->Click("ChargerBtn"));
    Collect();
    EXPECT_EQ(Names(), (std::set<std::string>{"Chene", "Hetre"}));
}

}  // namespace
