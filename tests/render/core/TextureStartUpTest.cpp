// The texture services as the 3D base start-up makes them, over a copy of the demo data: the
// bound steps, the group files' other classes, and the mode-b filter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "NullDeviceWrapper.h"
#include "app/modules/ModuleSteps.h"
#include "app/modules/XalCluster.h"
#include "foundation/text/NewStringList.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/DirectDrawSurfaceFactory.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/RenderCoreSteps.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"

namespace {

namespace fs = std::filesystem;

// Every test works on its own copy of the demo folders under Tmp, so it may write or delete group
// files freely. SetUp makes the directory manager, the database and, where needed, the parser that
// the group loaders rely on.
class TextureStartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration lasts for the whole process while SetUp runs once per test, so the static
        // flag lets only the first test register the classes.
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterRenderCoreClasses();
            registered = true;
        }
        const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
        // Checked before use, because building a std::string from a null pointer is undefined. The
        // variable must name the source tree that holds data/Kardun.
        ASSERT_NE(src, nullptr);
        Root = Tmp.Path + "/Kardun/";
        fs::create_directories(Root + "Data");
        fs::create_directories(Root + "DataLight/GlobalParam");
        // The same relative name serves as source and target, so the copy keeps the folder layout
        // that the loaders look up from Root.
        for (const char* f : {"Data/IMTexture", "Data/RMTexture2", "DataLight/GlobalParam/XFiles"})
            fs::copy(std::string(src) + "/data/Kardun/" + f, Root + f, fs::copy_options::recursive);
        // Messages raised by the loaders end up in Headless.Shown(), where the tests turn each one
        // into a failure.
        Dialogs.Headless.SetQuiet(true);
        Dm = TDirectoryManager::CreateOnRoot(Root);
        Db = XalNew<TQDLDatabase>();
        // Null when a parser is already in place. The fixture then neither makes nor frees one.
        Parser = TQDLParser::Global() ? nullptr : XalNew<TQDLParser>();
    }
    void TearDown() override {
        // No test makes the loader itself, so it is fetched through Global() here. It goes first,
        // then the rest in the reverse order of SetUp.
        XalFree(TQDLDatabase_Load::Global());
        XalFree(Parser);
        XalFree(Db);
        XalFree(Dm);
    }
    // Looks up a bound step by name and runs it on a throwaway module, as a module file would. An
    // unknown name fails the test, but the assertion leaves only this helper, so the caller
    // carries on.
    void Run(TModuleStepRegistry& registry, const char* name) {
        const TModuleStepRegistry::TBinding* b = registry.Find(name);
        ASSERT_NE(b, nullptr) << name;
        auto* module = XalNew<TXalCluster>();
        b->Run(*module);
        XalFree(module);
    }
    TTempFolder Tmp;
    std::string Root;
    platform::TScopedDialogs Dialogs;
    TDirectoryManager* Dm = nullptr;
    TQDLDatabase* Db = nullptr;
    TQDLParser* Parser = nullptr;
};

// The texture services as the 3D base makes them, a map's end, and their release.
TEST_F(TextureStartUpTest, TheTextureServicesAreMadeAndReleased) {
    TNullDeviceWrapper d;
    CreateSurfaceFactories();
    TModuleStepRegistry registry;
    RegisterRenderCoreSteps(registry);
    // The pointer is not kept: the dictionary is reached through TextureDico() from here on, and
    // the manager made below through TextureManagor().
    XalNew<TDXSurfaceForTextureImDico>();
    CreateTextureLoaders();
    RegisterTextureSmallClasses();
    CreateTextureGrouperHandler();
    XalNew<TTextureManagor>();
    ASSERT_NE(TextureDico(), nullptr);
    ASSERT_NE(TextureManagor(), nullptr);
    ASSERT_NE(TextureGrouperHandler(), nullptr);
    for (TXalFileLoaderB16* k : RenderCore().TextureLoaders) EXPECT_NE(k, nullptr);
    ASSERT_NE(RenderCore().DefaultTextureSmall, nullptr);
    EXPECT_FLOAT_EQ(RenderCore().DefaultTextureSmall->WidthPixel, 256.0f);
    EXPECT_FLOAT_EQ(RenderCore().DefaultTSEncaps->GetTextureSmall()->maxU, 1.0f);

    // The demo group is loaded: its members load the group bitmap.
    TDXSurfaceForTextureIm* disc = TextureDico()->GetGroupedTexture("Data\\RMTexture2\\Pastille.tga");
    // The texture was asked for as Pastille.tga, yet its surface reads the whole group's bitmap.
    EXPECT_EQ(disc->BitmapFile(), "Data\\IMTexture\\NewGT_RMTexture\\Choix_0\\Groupe0.TGA");
    EXPECT_EQ(TextureManagor()->SetTexture(0, disc), 0);
    // One entry only: the group bitmap stands in for the member file, which gets no entry of its
    // own.
    EXPECT_EQ(TextureDico()->Count(), 1);
    // Nothing else holds it: the map's end frees it.
    Run(registry, "XalFreeAllTextureWithRefCountZero");
    // Binding to stage 0 did not count as a reference, otherwise the step would have left the
    // entry in place.
    EXPECT_EQ(TextureDico()->Count(), 0);

    // Puts a texture back in the dictionary, so the release below has something to let go of.
    TextureDico()->GetTexture("Data\\RMTexture2\\Pierre.tga");
    ReleaseTextureServices();
    EXPECT_EQ(TextureDico(), nullptr);
    EXPECT_EQ(TextureManagor(), nullptr);
    EXPECT_EQ(TextureGrouperHandler(), nullptr);
    // The grouper manager was never made by name in this test, yet it must go with the other
    // services.
    EXPECT_EQ(RenderCore().TextureGrouperManager, nullptr);
    EXPECT_EQ(RenderCore().DefaultTextureSmall, nullptr);
    for (TXalFileLoaderB16* k : RenderCore().TextureLoaders) EXPECT_EQ(k, nullptr);
    ReleaseSurfaceFactories();
    for (const auto& dlg : Dialogs.Headless.Shown()) ADD_FAILURE() << dlg.Text;
}

// A group file may hold lists of small textures, composed pictures and the packer's
// description: the small textures and pictures stay, the rest goes.
TEST_F(TextureStartUpTest, GroupFilesListsComposedPicturesAndDescriptions) {
    // Both small textures lie on one bitmap 64 pixels wide: a.tga ends at maxU 0.5 and b.tga
    // starts at minU 0.5, which is column 32. Groupe1_A has a name because the composed picture
    // refers to it, while b.tga is an unnamed object inside the list.
    ASSERT_TRUE(platform::WriteWholeFile(
        Root + "Data/IMTexture/NewGT_RMTexture/Choix_0/Groupe1.QDL",
        "object Groupe1_Bitmap : TTextureSmallContainer BitmapFile = 'Data\\IMTexture\\Groupe1.tga' Width = 64 "
        "Height = 64 end\n"
        "object Groupe1_A : TTextureSmall BitmapFile = 'Data\\Tex\\a.tga' Container = Groupe1_Bitmap maxU = 0.5 end\n"
        "object Groupe1_Liste : TQDLTextureSmallList\n"
        "  ContentList = [object : TTextureSmall BitmapFile = 'Data\\Tex\\b.tga' Container = Groupe1_Bitmap "
        "minU = 0.5 end]\n"
        "end\n"
        "object Groupe1_Image : TTextureSmallComposed Nom = 'Bouton'\n"
        "  TexturePartCollection = [object : TTextureSmallComposedPart TextureSmall = Groupe1_A PositionX = 3 "
        "PositionY = 4 end]\n"
        "end\n"
        "object Groupe1_Description : TGGroupDescription GroupName = 'Groupe1' Width = 64 Height = 64 "
        "Comportement = gdeLOD0 FileList = STRINGLIST['Data\\Tex\\a.tga', 'Data\\Tex\\b.tga'] "
        "FileMiniGroupIndexList = INTEGERLIST[0, 0] Contraste = 1.5 end\n"));
    TTextureGrouperManager* manager = TTextureGrouperManager::Global();
    auto* handler = XalNew<TCompTextureGrouperHandler>();
    // Only this one file is read, so the demo group cannot supply any of the objects looked up
    // below.
    handler->LoadGroupFile(manager->GroupFolder() + "Groupe1.QDL");
    // Reported before the lookups, so that a parsing message shows up even when a later assertion
    // stops the test.
    for (const auto& dlg : Dialogs.Headless.Shown()) ADD_FAILURE() << dlg.Text;
    // The key is the bitmap file of the small texture, not the object's name in the group file.
    TTSEncaps* a = handler->FindTextureSmall("Data\\Tex\\a.tga");
    TTSEncaps* b = handler->FindTextureSmall("Data\\Tex\\b.tga");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->GetTextureSmall()->minU, 0.5f);
    // The answer is the container's bitmap, since that is the picture the small texture is cut
    // from, and not a.tga.
    EXPECT_EQ(TTSEncaps::GetBitmapFile(a, ""), "Data\\IMTexture\\Groupe1.tga");
    // The file says 'Bouton' and the search says "bouton": the lookup ignores case.
    TTextureSmallComposed* button = handler->FindTextureSmallComposed("bouton");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->TexturePartCollection, nullptr);
    ASSERT_EQ(button->TexturePartCollection->GetCount(), 1);
    // A static_cast checks nothing at run time. It holds because the file written above puts a
    // TTextureSmallComposedPart in the collection and the count was asserted first.
    auto* part = static_cast<TTextureSmallComposedPart*>(
        static_cast<TSuperXalObject*>(button->TexturePartCollection->GetItem(0)));
    // Same address, so the part refers to the very texture the handler keeps and not to a copy.
    EXPECT_EQ(part->TextureSmall, a->GetTextureSmall());
    EXPECT_EQ(part->PositionY, 4);
    // The group files' names leave the database.
    EXPECT_EQ(Db->FindObject("Groupe1_Description"), nullptr);
    // Groupe1_A is kept as a texture but can no longer be found by name, which leaves the name
    // free for another group file.
    EXPECT_EQ(Db->FindObject("Groupe1_A"), nullptr);
    XalFree(handler);
    XalFree(manager);
}

// In mode b the demo filter takes the grid out of its group; the disc stays grouped.
TEST_F(TextureStartUpTest, ModeBFilterFromTheDemoData) {
    TTextureGrouperManager* manager = TTextureGrouperManager::Global();
    manager->LoadModeBFilter();  // not mode b: nothing read
    EXPECT_TRUE(manager->Filter->Masks().empty());
    manager->ModeB = true;
    manager->LoadModeBFilter();
    ASSERT_NE(manager->Filter, nullptr);
    // The masks are upper case and end in a star. Grille.tga, asked for in mixed case, matches as
    // DATA\RMTEXTURE2\GRILLE.TGA, while Pastille.tga differs right after the folder.
    EXPECT_EQ(manager->Filter->Masks(), std::vector<std::string>{"DATA\\RMTEXTURE2\\GRILLE*"});
    auto* handler = XalNew<TCompTextureGrouperHandler>();
    // The filter has to be loaded by now, because it decides which members are taken in while the
    // groups are read.
    handler->LoadGroups();
    EXPECT_EQ(handler->FindTextureSmall("Data\\RMTexture2\\Grille.tga"), nullptr);
    EXPECT_NE(handler->FindTextureSmall("Data\\RMTexture2\\Pastille.tga"), nullptr);
    XalFree(handler);

    // Without the file the filter stays empty, and says so.
    fs::remove(Root + "DataLight/GlobalParam/XFiles/TexGrouperFilter_ModeB.qdl");
    // The file was deleted behind the platform layer's back, so its remembered folder contents
    // must be dropped for the deletion to be seen.
    platform::ClearFolderCache();
    // A fresh manager has a filter of its own, so the mask already read by the first one cannot
    // hide a wrong result.
    auto* empty = XalNew<TTextureGrouperManager>();
    empty->ModeB = true;
    empty->LoadModeBFilter();
    EXPECT_TRUE(empty->Filter->Masks().empty());
    XalFree(empty);
    XalFree(manager);
    // A missing filter file must not raise a dialog either.
    for (const auto& dlg : Dialogs.Headless.Shown()) ADD_FAILURE() << dlg.Text;
}

}  // namespace
