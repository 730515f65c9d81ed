// Reloading the texture groups while the game runs, over a copy of the demo groups: a texture
// moved to another group is drawn from the new group's bitmap by the meshes that use it, what
// users kept from the old groups stays readable, and the old bitmap leaves with the unused
// textures, once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/decals/TextureGrouperAllReLoader.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kGroup0 = "Data\\IMTexture\\NewGT_RMTexture\\Choix_0\\Groupe0.TGA";
constexpr const char* kGroup1 = "Data\\IMTexture\\NewGT_RMTexture\\Choix_0\\Groupe1.tga";
constexpr const char* kDisc = "Data\\RMTexture2\\Pastille.tga";

class TextureGroupReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterRenderCoreClasses();
            registered = true;
        }
        const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
        ASSERT_NE(src, nullptr);
        Root = Tmp.Path + "/Kardun/";
        fs::create_directories(Root + "Data");
        fs::copy(std::string(src) + "/data/Kardun/Data/IMTexture", Root + "Data/IMTexture",
                 fs::copy_options::recursive);
        Dialogs.Headless.SetQuiet(true);
        Dm = TDirectoryManager::CreateOnRoot(Root);
        Db = XalNew<TQDLDatabase>();
        Parser = TQDLParser::Global() ? nullptr : XalNew<TQDLParser>();
        Manager = TTextureGrouperManager::Global();
        Manager->ChoiceNumber = 0;
        Handler = XalNew<TCompTextureGrouperHandler>();
        Handler->LoadGroups();
        Dico = XalNew<TDXSurfaceForTextureImDico>();
    }
    void TearDown() override {
        XalFree(ReloaderIfAny());
        XalFree(Asset);
        XalFree(TNewXalXFile_Dico::Global());
        XalFree(Dico);
        XalFree(Handler);
        XalFree(Manager);
        for (int k = 0; k < TXalFileLoaderB16::kKindCount; ++k) XalFree(RenderCore().TextureLoaders[k]);
        XalFree(TQDLDatabase_Load::Global());
        XalFree(Parser);
        XalFree(Db);
        XalFree(Dm);
    }
    static TTextureGrouperAllReLoader* ReloaderIfAny() {
        return RenderWorldContext().TextureGrouperAllReLoader;
    }
    // A mesh asset whose one frame draws the disc as the mesh generation left it: the texture
    // name is the group's bitmap, the source's name kept.
    ZIDMeshForXFile* MakeMeshOfTheDisc() {
        Asset = XalNew<TNewXalXFile>();
        Asset->FrameList = XalNew<TNewXalXFile_XalXFileList>();
        auto* frame = XalNew<TXalXFile>();
        auto* part = XalNew<ZIDMeshForXFile>();
        part->SetSourceTextureName(kDisc);
        part->SetTextureName(TTSEncaps::GetBitmapFile(Handler->FindTextureSmall(kDisc), kDisc));
        part->SetDisplayResources(Dico->GetGroupedTexture(kDisc), nullptr, nullptr);
        // A part never prepared for display has no texture and gets none.
        auto* bare = XalNew<ZIDMeshForXFile>();
        bare->SetTextureName(kDisc);
        frame->Published_IMMeshForXFileList->Add(part);
        frame->Published_IMMeshForXFileList->Add(bare);
        Asset->FrameList->AddFrame(frame);
        TNewXalXFile_Dico::Global()->AddAsset("disc", Asset);
        return part;
    }
    // The group list names only a new group in which the disc alone fills another bitmap.
    void MoveTheDiscToANewGroup() {
        const std::string folder = Root + "Data/IMTexture/NewGT_RMTexture/Choix_0/";
        fs::copy_file(folder + "Groupe0.tga", folder + "Groupe1.tga");
        platform::WriteWholeFile(folder + "InfoTextureGrouper/Groups.qdl",
                                 "object Groups : TNewStringList\n  ContentList = STRINGLIST['Groupe1']\nend\n");
        platform::WriteWholeFile(folder + "Groupe1.QDL",
                                 "object Groupe1_Bitmap : TTextureSmallContainer\n"
                                 "  BitmapFile = 'Data\\IMTexture\\NewGT_RMTexture\\Choix_0\\Groupe1.tga'\n"
                                 "  Width = 64\n  Height = 64\nend\n"
                                 "object Groupe1_Pastille : TTextureSmall\n"
                                 "  BitmapFile = 'Data\\RMTexture2\\Pastille.tga'\n"
                                 "  Container = Groupe1_Bitmap\n"
                                 "  minU = 0.0\n  minV = 0.0\n  maxU = 1.0\n  maxV = 1.0\n"
                                 "  WidthPixel = 64.0\n  HeightPixel = 64.0\nend\n");
    }

    TTempFolder Tmp;
    std::string Root;
    platform::TScopedDialogs Dialogs;
    TDirectoryManager* Dm = nullptr;
    TQDLDatabase* Db = nullptr;
    TQDLParser* Parser = nullptr;
    TTextureGrouperManager* Manager = nullptr;
    TCompTextureGrouperHandler* Handler = nullptr;
    TDXSurfaceForTextureImDico* Dico = nullptr;
    TNewXalXFile* Asset = nullptr;
};

TEST_F(TextureGroupReloadTest, AMovedTextureIsDrawnFromItsNewGroupAndTheOldBitmapGoesOnce) {
    ZIDMeshForXFile* part = MakeMeshOfTheDisc();
    TDXSurfaceForTextureIm* old = part->GetTexture();
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->BitmapFile(), kGroup0);
    // A decal keeps the holder it was given.
    TTSEncaps* kept = Handler->FindTextureSmall(kDisc);
    ASSERT_NE(kept, nullptr);

    MoveTheDiscToANewGroup();
    TTextureGrouperAllReLoader* reloader = TTextureGrouperAllReLoader::Global();
    EXPECT_EQ(TTextureGrouperAllReLoader::Global(), reloader);
    reloader->ReloadAll();
    for (const auto& d : Dialogs.Headless.Shown()) ADD_FAILURE() << d.Text;

    TTSEncaps* now = Handler->FindTextureSmall(kDisc);
    ASSERT_NE(now, nullptr);
    ASSERT_NE(now->GetTextureSmall()->Container, nullptr);
    EXPECT_EQ(now->GetTextureSmall()->Container->BitmapFile, kGroup1);
    EXPECT_EQ(Handler->FindTextureSmall("Data\\RMTexture2\\Grille.tga"), nullptr);
    EXPECT_FLOAT_EQ(kept->GetTextureSmall()->minU, 0.625f);

    EXPECT_EQ(reloader->MeshesRefreshed, 1);
    ASSERT_NE(part->GetTexture(), nullptr);
    EXPECT_EQ(TDXSurfaceForTextureImDico::Key(part->GetTexture()->BitmapFile()), TDXSurfaceForTextureImDico::Key(kGroup1));
    EXPECT_EQ(part->Published_TextureName, kGroup1);
    EXPECT_EQ(part->GetSourceTextureName(), kDisc);
    EXPECT_EQ(Asset->FrameList->GetFrame(0)->GetMesh(1)->GetTexture(), nullptr);

    // Nothing but the dictionary and the group holders holds the old bitmap now.
    Dico->XalFreeAllTextureWithRefCountZero();
    EXPECT_EQ(Dico->Find(kGroup0), nullptr);
    EXPECT_EQ(Dico->Find(kGroup1), part->GetTexture());

    // A second reload changes nothing and frees nothing twice.
    reloader->ReloadAll();
    EXPECT_EQ(Dico->Find(kGroup1), part->GetTexture());
    EXPECT_FLOAT_EQ(kept->GetTextureSmall()->minU, 0.625f);
}

TEST_F(TextureGroupReloadTest, WithoutAGroupHandlerOnlyTexturesAndMeshesAreVisited) {
    MakeMeshOfTheDisc();
    XalFreeAndNil(Handler);
    TTextureGrouperAllReLoader* reloader = TTextureGrouperAllReLoader::Global();
    reloader->ReloadAll();
    EXPECT_EQ(reloader->TexturesReloaded, 0);
    EXPECT_EQ(reloader->MeshesRefreshed, 1);
}

}  // namespace
