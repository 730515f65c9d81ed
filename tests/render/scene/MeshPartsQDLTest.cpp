#include <gtest/gtest.h>

#include <cstring>

#include "foundation/containers/NewList.h"
#include "foundation/memory/SystemDataBuffer.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/mesh/MeshForXFile.h"

namespace {

// A database with the vertex types in it, as the 3D base start-up leaves it.
class MeshPartsQDL : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterRenderCoreClasses();
            RegisterRenderSceneClasses();
            registered = true;
        }
        if (!TQDLParser::Global()) XalNew<TQDLParser>();
        Db = XalNew<TQDLDatabase>();
        Instance = XalNew<TQDLLoadInstance>();
        CreateVertexClassesAndTypes();
    }
    void TearDown() override {
        ReleaseLoadedText(Instance);
        XalFreeAndNil(Instance);
        ReleaseVertexClassesAndTypes();
        XalFreeAndNil(Db);
    }
    // The objects as text, under their database names (registered for the save only).
    std::string Save(const std::vector<std::pair<std::string, TSuperXalObject*>>& objects) {
        auto* saver = XalNew<TQDLDatabase_Save>();
        auto* list = XalNew<TNewList>();
        for (const auto& [name, o] : objects) {
            if (!name.empty()) Db->AddObject(name, o);
            list->Add(o);
        }
        std::string text;
        saver->ObjectsToText(list, nullptr, text);
        for (const auto& [name, o] : objects)
            if (!name.empty()) Db->ForgetObject(o);
        XalFree(list);
        XalFree(saver);
        return text;
    }

    // The memory phase, the references, then every object's load hook, as the loader runs them.
    bool Load(const std::string& text, std::string& message) {
        if (!LoadQDLText(text, Instance, &message)) return false;
        Instance->ResolveCorrectors();
        Instance->SendLoadNotifications();
        return true;
    }

    platform::TScopedDialogs Dialogs;
    TQDLDatabase* Db = nullptr;
    TQDLLoadInstance* Instance = nullptr;
};

// The index buffers travel in the binary cache only (their system copy is a byte packet of
// the binary form); the part's own values are checked here.
TEST_F(MeshPartsQDL, APartTravelsWithItsShapeAndMaterial) {
    TXalTypeVertex* type = TypeVertex(TVertexTypeKind::Vertex);
    auto* part = XalNew<ZIDMeshForXFile>(4, type, 0);
    part->ReleaseBuffers();
    part->Published_XalVertexBuffer_NBVertex = 4;
    part->Published_TextureName = "Data\\IMTexture\\Wood.tga";
    part->SemiTransparent = true;
    part->Material.Diffuse = {0.25f, 0.5f, 0.75f, 1};
    part->Material.Power = 12;
    const std::string text = Save({{"XalSPXal/MRef1", part}});
    std::string message;
    ASSERT_TRUE(Load(text, message)) << message << "\n" << text;
    auto* back = dynamic_cast<ZIDMeshForXFile*>(Db->FindObject("XalSPXal/MRef1"));
    ASSERT_NE(back, nullptr) << text;
    EXPECT_EQ(back->GetVertexCount(), 4) << "an empty buffer of the saved shape\n" << text;
    EXPECT_EQ(back->GetTypeVertex(), type);
    EXPECT_TRUE(back->GetClipAble());
    EXPECT_TRUE(back->SemiTransparent);
    EXPECT_FLOAT_EQ(back->Material.Diffuse.B, 0.75f);
    EXPECT_FLOAT_EQ(back->Material.Power, 12);
    EXPECT_EQ(back->Published_TextureName, "Data\\IMTexture\\Wood.tga");
    XalFree(part);
}

// An index buffer saved as text comes back with its count; its system copy is the buffer's, so
// releasing the load frees it once. The indices themselves travel in the binary form only: read
// from a text, they are reported missing, never read from nothing.
TEST_F(MeshPartsQDL, AnIndexBufferLoadedFromTextOwnsItsSystemCopy) {
    auto* ib = XalNew<TNewXalIndexBuffer>(6);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    ib->Published_System->SetData(indices, sizeof indices);
    const std::string text = Save({{"XalSPXal/IB1", ib}});
    std::string message;
    ASSERT_TRUE(Load(text, message)) << message << "\n" << text;
    auto* back = dynamic_cast<TNewXalIndexBuffer*>(Db->FindObject("XalSPXal/IB1"));
    ASSERT_NE(back, nullptr) << text;
    ASSERT_NE(back->Published_System, nullptr);
    EXPECT_EQ(back->Published_System->GetSizeInBytes(), int64_t(sizeof indices)) << text;
    uint16_t got[6] = {};
    EXPECT_THROW(back->Published_System->CopyTo(got), EXalDataBufferError);
    XalFree(ib);
}

TEST_F(MeshPartsQDL, ASavedShapeThatDoesNotHoldFailsTheLoad) {
    auto* part = XalNew<ZIDMeshForXFile>();
    part->Published_XalVertexBuffer_NBVertex = 70000;  // as a damaged file would say
    part->Published_XalVertexBuffer_XalTypeVertex = TypeVertex(TVertexTypeKind::Vertex);
    const std::string text = Save({{"XalSPXal/MRef1", part}});
    std::string message;
    bool loaded = false;
    try {
        loaded = Load(text, message);
    } catch (const EMeshForXFileLoadError& e) {
        message = e.what();
    }
    EXPECT_FALSE(loaded);
    EXPECT_NE(message.find("70000"), std::string::npos) << message;
    XalFree(part);
}

}  // namespace

#include <filesystem>
#include <fstream>

#include "platform/TempFolder.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"

// The used rectangles load once from the texture-grouping data; a damaged file leaves the
// dictionary empty, reported, and look-ups answer none.
TEST(TextureMinUV, TheDictionaryLoadsOnceByFileName) {
    RegisterDataLanguageClasses();
    RegisterRenderSceneClasses();
    for (const int kind : {0, 1, 2}) {
        const bool damaged = kind == 1, missing = kind == 2;
        TTempFolder tmp;
        const std::string root = tmp.Path + "/Kardun/";
        const std::string folder = root + "Data/IMTexture/NewGT_RMTexture/XalTextureGrouperData/";
        std::filesystem::create_directories(folder);
        if (!missing)
            std::ofstream(folder + "TextureMinUV.qdl")
            << (damaged ? "object A: TTextureInfo_MinUV\n  minU = \n"
                        : "object A: TTextureInfo_MinUV\n  FileName = 'Data\\RMTexture2\\Grille.tga'\n  minU = 0.25\n"
                          "  maxU = 0.75\n  maxV = 1\nend\n"
                          "object B: TTextureInfo_MinUV\n  FileName = 'Data\\RMTexture2\\Pastille.tga'\nend\n");
        platform::TScopedDialogs dialogs;
        dialogs.Headless.SetQuiet(true);
        TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(root);
        auto* db = XalNew<TQDLDatabase>();
        TQDLParser* parser = TQDLParser::Global() ? nullptr : XalNew<TQDLParser>();
        TTextureInfo_MinUV* e = TTextureInfo_MinUV::GetByDico("Data\\RMTexture2\\Grille.tga");
        if (damaged || missing) {
            EXPECT_EQ(e, nullptr);
        } else {
            ASSERT_NE(e, nullptr);
            EXPECT_FLOAT_EQ(e->maxU, 0.75f);
            EXPECT_EQ(e->NewWidth(256), 128);
            EXPECT_NE(TTextureInfo_MinUV::GetByDico("Data\\RMTexture2\\Pastille.tga"), nullptr);
            EXPECT_EQ(TTextureInfo_MinUV::GetByDico("Data\\RMTexture2\\Absent.tga"), nullptr);
            EXPECT_EQ(db->FindObject("A"), nullptr) << "found by file name only";
        }
        TTextureInfo_MinUV::FreeDico();
        XalFree(TQDLDatabase_Load::Global());
        XalFree(parser);
        XalFree(db);
        XalFree(dm);
    }
}
