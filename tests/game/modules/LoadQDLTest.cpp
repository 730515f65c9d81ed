// Mask loads of the start-up modules: namespaces, sub-folders, both extensions, loading
// phases, collected lists, and the undoing at shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/GameDataFixture.h"
#include "foundation/object/XalException.h"
#include "game/modules/XalCluster_LoadQDL.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/model/QDLTables.h"

namespace {

// One entry for each XalLoaded call, telling whether a loading phase was open at that moment.
// SetUp empties it, so within a test its size also counts the objects that finished loading,
// reloads included.
std::vector<bool> gPhaseSeen;

// The object type that the data texts of these tests create. N tells which object was loaded and
// with what value, and Other shows whether a reference to another object was resolved.
class TMaskThing : public TSuperXalObject {
    XAL_CLASS(TMaskThing, TSuperXalObject)
public:
    void XalLoaded() override { gPhaseSeen.push_back(TModuleFonctionnelQDL::Global()->IsInPhase()); }
    int32_t FN = 0;
    TMaskThing* FOther = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMaskThing)
void TMaskThing::BindProperties(TPropertyBinder<TMaskThing>& b) {
    // The names bound here are the ones the data texts write, as in "N = 1 Other = B", so renaming
    // one means changing the texts too.
    b.prop("N", &TMaskThing::FN);
    b.prop("Other", &TMaskThing::FOther);
}

namespace {

class LoadQDLTest : public GameDataFixture {
protected:
    void SetUp() override {
        GameDataFixture::SetUp();
        static bool registered = false;
        // The registration outlasts a single test, while SetUp runs before each one. The static
        // flag lets only the first SetUp register the class.
        if (!registered) RegisterClassForQDL(TMaskThing::StaticClass());
        registered = true;
        gPhaseSeen.clear();
        // Both extensions in any case, a sub-folder, and a file no mask finds.
        Write("DataLight/Interface2D/Mouse/a.qdl", "object A : TMaskThing N = 1 Other = B end\n");
        // A, in the parent folder, refers to this B, so the reference has to cross both a file and
        // a folder border.
        Write("DataLight/Interface2D/Mouse/Sub/b.QDL", "object B : TMaskThing N = 2 end\n");
        Write("DataLight/Interface2D/Mouse/c.QdlZodiGen", "object C : TMaskThing N = 3 end\n");
        Write("DataLight/Interface2D/Mouse/notes.txt", "object D : TMaskThing end\n");
    }
    void TearDown() override {
        for (TXalCluster* m : FModules) XalFree(m);
        GameDataFixture::TearDown();
    }
    // The fixture keeps the module and frees it in TearDown, so a test may run it and shut it down
    // but must not free it.
    TXalCluster_LoadQDL* Module(const std::string& ns, bool permanent, std::vector<std::string> masks, bool sub = true) {
        FModules.push_back(XalNew<TXalCluster_LoadQDL>(ns, permanent, std::move(masks), sub));
        return static_cast<TXalCluster_LoadQDL*>(FModules.back());
    }
    // Gives -1 both for a missing object and for one of another class. No data text here uses -1
    // as N, so the two cannot be mistaken for a loaded value.
    int Value(const std::string& name) {
        auto* t = dynamic_cast<TMaskThing*>(FDb->FindObject(name));
        return t ? t->FN : -1;
    }
    std::vector<TXalCluster*> FModules;
};

const std::vector<std::string> kMouse = {"DataLight\\Interface2D\\Mouse\\*.qdl",
                                         "DataLight\\Interface2D\\Mouse\\*.qdlZoDIGen"};

TEST_F(LoadQDLTest, AModuleLoadsItsMasksInItsNamespaceAndUndoesThemAtShutdown) {
    TXalCluster_LoadQDL* m = Module("M3D/MOUSE", false, kMouse);
    EXPECT_FALSE(m->InitialiseOnce());
    // The second round shows that Shutdown left nothing behind that hinders a reload. Two rounds
    // of three objects give the six phase entries checked after the loop.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        m->Run();
        EXPECT_EQ(Value("M3D/MOUSE/A"), 1);
        EXPECT_EQ(Value("M3D/MOUSE/B"), 2);  // from the sub-folder
        EXPECT_EQ(Value("M3D/MOUSE/C"), 3);  // the no-cache extension
        EXPECT_EQ(FDb->FindObject("M3D/MOUSE/D"), nullptr);
        EXPECT_EQ(m->GetLoaded().size(), 3u);
        // The reference across files resolved within the namespace.
        EXPECT_EQ(static_cast<TMaskThing*>(FDb->FindObject("M3D/MOUSE/A"))->FOther, FDb->FindObject("M3D/MOUSE/B"));
        EXPECT_EQ(FDb->GetCurrentNamespace(), "");
        m->Shutdown();
        EXPECT_TRUE(NamesIn("M3D/MOUSE").empty());
        EXPECT_TRUE(m->GetLoaded().empty());
    }
    // Each object was loaded inside a loading phase, which is closed again.
    EXPECT_EQ(gPhaseSeen, std::vector<bool>(6, true));
    EXPECT_FALSE(TModuleFonctionnelQDL::Global()->IsInPhase());
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

TEST_F(LoadQDLTest, APermanentModuleLoadsOnceAndKeepsItsDataThroughShutdowns) {
    TXalCluster_LoadQDL* m = Module("M3D/MENUSTAT", true, kMouse);
    EXPECT_TRUE(m->InitialiseOnce());
    // Only the first Run loads: three rounds leave three phase entries, where a module that
    // reloads would leave nine.
    for (int run = 0; run < 3; ++run) {
        m->Run();
        m->Shutdown();
    }
    EXPECT_EQ(Value("M3D/MENUSTAT/A"), 1);
    EXPECT_EQ(NamesIn("M3D/MENUSTAT").size(), 3u);
    // The list is empty although the three objects are still in the database, so it cannot be used
    // to find a permanent module's data.
    EXPECT_TRUE(m->GetLoaded().empty());
    EXPECT_EQ(gPhaseSeen.size(), 3u);  // loaded once
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

TEST_F(LoadQDLTest, ShutdownForgetsTheNamespacesTemplatesAndGroupsButNoOtherNamespace) {
    // X gives no K and takes the template's default, 4. Y reads its 7 from the group, so both
    // values depend on entries that Shutdown must later forget.
    Write("DataLight/Menu/t.qdl",
          "template T [K = 4] : TMaskThing N = <K> end\n"
          "GROUPE_SEMANTIQUE Colors Red = 7 end\n"
          "object X : Template(T) end\n"
          "object Y : TMaskThing N = Colors.Red end\n");
    Write("DataLight/MenuOther/u.qdl", "object Z : TMaskThing N = 9 end\n");
    // This namespace begins with the same characters as "LIB/MENU". An undo that compared only
    // leading text would remove Z as well.
    TXalCluster_LoadQDL* keep = Module("LIB/MENU2", false, {"DataLight\\MenuOther\\*.qdl"});
    TXalCluster_LoadQDL* m = Module("LIB/MENU", false, {"DataLight\\Menu\\*.qdl"});
    keep->Run();
    m->Run();
    EXPECT_EQ(Value("LIB/MENU/X"), 4);
    EXPECT_EQ(Value("LIB/MENU/Y"), 7);
    ASSERT_NE(TQDLTemplateTable::Global(), nullptr);
    // Table keys carry the namespace in front of the name, which is how entries of one namespace
    // can be told from the others.
    EXPECT_NE(TQDLTemplateTable::Global()->FindKey("LIB/MENU/T"), nullptr);
    m->Shutdown();
    EXPECT_TRUE(NamesIn("LIB/MENU").empty());
    EXPECT_EQ(TQDLTemplateTable::Global()->FindKey("LIB/MENU/T"), nullptr);
    EXPECT_EQ(TQDLGroupeSemantiqueTable::Global()->FindKey("LIB/MENU/Colors"), nullptr);
    // "LIB/MENU2" is another namespace, not a part of "LIB/MENU".
    EXPECT_EQ(Value("LIB/MENU2/Z"), 9);
    keep->Shutdown();
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

// A template outlives the load of the file that defined it: its tree stays whole for the files
// that later modules load.
TEST_F(LoadQDLTest, TemplatesLoadedByOneModuleServeTheFilesOfTheNext) {
    Write("DataLight/Template/t.qdlNoZZGEN", "template Unit [K = 4] : TMaskThing N = <K> end\n");
    // K = 6 overrides the default of 4, so a 6 in N shows that the kept template was really
    // expanded with this file's argument.
    Write("DataLight/Menu/u.qdl", "object U : Template(Unit) K = 6 end\n");
    // The empty namespace puts the template under its plain name, outside "LIB/MENU". This module
    // has to run first, because the menu file needs the template while it loads.
    Module("", true, {"DataLight\\Template\\*.qdlNoZZGEN"})->Run();
    TXalCluster_LoadQDL* menu = Module("LIB/MENU", false, {"DataLight\\Menu\\*.qdl"});
    menu->Run();
    EXPECT_EQ(Value("LIB/MENU/U"), 6);
    menu->Shutdown();
    // The template outside the namespace stays for the next run.
    menu->Run();
    EXPECT_EQ(Value("LIB/MENU/U"), 6);
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

TEST_F(LoadQDLTest, MaskLoadsOutsideANamespaceWithoutSubFoldersAndOverAnEmptyFolder) {
    Write("DataLight/Top/e.qdl", "object E : TMaskThing N = 5 end\n");
    Write("DataLight/Top/Sub/f.qdl", "object F : TMaskThing N = 6 end\n");
    TObjectVector got;
    // One call takes several sets, each with a namespace, its masks and a sub-folder flag, and
    // gathers the objects in one list. The second set matches no file, which is no error.
    LoadQDLMasks({{"", {"DataLight\\Top\\*.qdl"}, false},
                  {"Later", {"DataLight\\NotYetFilled\\*.qdl", "DataLight\\NotYetFilled\\*.qdlZoDIGen"}, true}},
                 &got);
    EXPECT_EQ(got.size(), 1u);
    EXPECT_EQ(Value("E"), 5);
    EXPECT_EQ(FDb->FindObject("F"), nullptr);  // in the sub-folder
    EXPECT_TRUE(NamesIn("Later").empty());
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
    // Without a module to undo the load, the caller releases what it collected, and this also
    // takes the objects out of the database.
    ReleaseQDLObjects(got);
    EXPECT_EQ(FDb->FindObject("E"), nullptr);
}

TEST_F(LoadQDLTest, AFailedLoadClosesThePhaseAndTheNamespace) {
    Write("DataLight/Broken/x.qdl", "object X : TMaskThing N = \n");
    // The answer has to be scripted before Run, since the broken file brings up a dialog during
    // the load. Abort is what turns the failure into EQuitGame.
    FDialogs.Headless.Script({platform::TDialogAnswer::Abort});
    TXalCluster_LoadQDL* m = Module("Broken", false, {"DataLight\\Broken\\*.qdl"});
    EXPECT_THROW(m->Run(), EQuitGame);
    // The exception leaves Run halfway, yet the phase and the namespace must both be closed. Both
    // are state shared through global objects, so a leftover would affect whatever is loaded next.
    EXPECT_FALSE(TModuleFonctionnelQDL::Global()->IsInPhase());
    EXPECT_EQ(FDb->GetCurrentNamespace(), "");
}

}  // namespace
