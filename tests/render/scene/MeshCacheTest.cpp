// The mesh cache: ASE models for generation, the KVO2 written and read back, its faults, and the
// level-of-detail containers with their manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "platform/DebugOutput.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Save.h"
#include "qdl/binary/SavedObjectListManager.h"
#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/loading/XalFileLoader_Utils.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/mesh/ScaleXFile.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/meshcache/NamerXalXFile.h"
#include "render/scene/meshcache/QDLDatabaseContexte.h"
#include "tests/render/scene/MeshCacheFixture.h"

namespace {

class MeshCacheTest : public MeshCacheFixture {
protected:
    void SetUp() override {
        MeshCacheFixture::SetUp();
        platform::SetDebugOutputOn(true);
        platform::SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<MeshCacheTest*>(ctx)->FDebug.emplace_back(text);
            },
            this);
    }
    void TearDown() override {
        platform::SetDebugSink(nullptr, nullptr);
        platform::SetDebugOutputOn(false);
        MeshCacheFixture::TearDown();
    }
    int Generations() const {
        int n = 0;
        for (const std::string& s : FDebug) n += s.rfind("Generation : [", 0) == 0;
        return n;
    }
    // An asset of the empty placeholder mesh, loaded the way containers load it.
    TNewXalXFile* LoadRien() {
        auto* namer = XalNew<TNamerXalXFile>("Data\\XFiles3\\Util\\Rien", 0, nullptr, nullptr);
        namer->Parse();
        TNewXalXFile* a = nullptr;
        try {
            a = LoadMeshAsset(namer);
        } catch (...) {
            XalFree(namer);
            throw;
        }
        XalFree(namer);
        return a;
    }
    static constexpr const char* kRienKvo2 = "Data/XFiles3/Util/ZZGen_0/RienLOD0$\xC2\xA3.Kvo2";
    std::vector<std::string> FDebug;
};

// An asset holding `indices` 16-bit indices, as a loaded one holds its buffers.
TNewXalXFile* AssetWithBytes(int indices) {
    auto* a = XalNew<TNewXalXFile>();
    auto* ib = XalNew<TNewXalIndexBuffer>(indices);
    ib->AddRef();
    a->Published_IndexBufferList->Add(ib);
    a->BoundingBoxMinPoint = {-1, -2, -3};
    a->BoundingBoxMaxPoint = {1, 2, 3};
    return a;
}

}  // namespace

TEST_F(MeshCacheTest, ModelsLoadFromTheParseCacheAfterTheFirstParse) {
    CopyDemo("Data/XFiles3/Demo/FigurineLOD0.ASE", 1700000000);
    TXalXFileData3DS* data = TXalXFileData3DS::Global();
    bool regenerated = false;
    TMemASE* m = data->LoadASE("Data\\XFiles3\\Demo\\FigurineLOD0.ASE", "", "", regenerated);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(regenerated);
    EXPECT_GT(data->FrameCount, 1);
    EXPECT_EQ(data->ScaleFactor, 1.0f);
    XalFree(m);
    EXPECT_TRUE(Exists("Data/XFiles3/Demo/zzGenInter/FigurineLOD0.@qdlbin"));
    EXPECT_TRUE(Exists("Data/XFiles3/Demo/zzGenInter/FigurineLOD0_AseDesc.qdl"));
    m = data->LoadASE("Data\\XFiles3\\Demo\\FigurineLOD0.ASE", "", "", regenerated);
    EXPECT_FALSE(regenerated);
    ASSERT_NE(m, nullptr);
    // The namespace state of the caller is back, and no model name stayed behind.
    EXPECT_EQ(FDb->GetCurrentNamespace(), "");
    XalFree(m);
}

TEST_F(MeshCacheTest, PreParsedModelsReplaceTheParseAndMustBeModels) {
    auto* model = XalNew<TMemASE>();
    model->scene = XalNew<TMemASEScene>();
    TXalMemoryStream* s = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global()->SaveToStream({model});
    Write("Data/P/BoxLOD0.ASE2qdlbin", std::string(reinterpret_cast<const char*>(s->Memory()), size_t(s->GetSize())));
    XalFree(s);
    XalFree(model);
    bool regenerated = true;
    TMemASE* m = TXalXFileData3DS::Global()->LoadASE("Data\\P\\BoxLOD0.ASE", "", "", regenerated);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(regenerated);
    EXPECT_FALSE(Exists("Data/P/zzGenInter/BoxLOD0.@qdlbin"));
    XalFree(m);
    // Another class in its place is a load error, never a model.
    auto* other = XalNew<TMemASEScene>();
    s = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global()->SaveToStream({other});
    Write("Data/P/BoxLOD0.ASE2qdlbin", std::string(reinterpret_cast<const char*>(s->Memory()), size_t(s->GetSize())));
    XalFree(s);
    XalFree(other);
    EXPECT_THROW(TXalXFileData3DS::Global()->LoadASE("Data\\P\\BoxLOD0.ASE", "", "", regenerated), EXalError);
}

TEST_F(MeshCacheTest, Kvo2IsWrittenOnceThenReadWithoutItsNames) {
    CopyDemo("Data/XFiles3/Util/RienLOD0.ASE", 1700000000);
    SetAutoNaming(false);
    TNewXalXFile* a = LoadRien();
    EXPECT_EQ(Generations(), 1);
    ASSERT_TRUE(Exists(kRienKvo2));
    EXPECT_TRUE(a->NewXalXFileVide);
    EXPECT_EQ(a->GetFrameCount(), 1);
    EXPECT_EQ(a->BoundingBoxMinPoint.x, -500);
    EXPECT_EQ(a->GeneratedFileName, "Data\\XFiles3\\Util\\ZZGen_0\\RienLOD0$\xC2\xA3.Kvo2");
    ASSERT_NE(a->ReloadPacket, nullptr);
    EXPECT_EQ(a->ReloadPacket->FileName, "Data\\XFiles3\\Util\\RienLOD0");
    a->ReleaseRef();
    EXPECT_FALSE(IsAutoNaming());
    EXPECT_EQ(FDb->FindObject("XalSPXal/IB1"), nullptr);
    EXPECT_TRUE(Exists("Data/XFiles3/Util/zzGen_0/RienLOD0.exist"));
    // The second load reads the file.
    a = LoadRien();
    EXPECT_EQ(Generations(), 1);
    a->ReleaseRef();
    // An edited source makes it again.
    CopyDemo("Data/XFiles3/Util/RienLOD0.ASE", 1700000100);
    LoadRien()->ReleaseRef();
    EXPECT_EQ(Generations(), 2);
}

TEST_F(MeshCacheTest, DamagedKvo2IsRegeneratedOnce) {
    CopyDemo("Data/XFiles3/Util/RienLOD0.ASE", 1700000000);
    LoadRien()->ReleaseRef();
    std::string bytes = Read(kRienKvo2);
    ASSERT_GT(bytes.size(), 60u);
    // Same stamp, damaged body: the reader rejects it, the source makes it again.
    for (size_t i = 48; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ 0x5A);
    Write(kRienKvo2, bytes);
    TNewXalXFile* a = LoadRien();
    EXPECT_EQ(Generations(), 2);
    EXPECT_TRUE(a->NewXalXFileVide);
    a->ReleaseRef();
    EXPECT_NE(Read(kRienKvo2), bytes);
}

TEST_F(MeshCacheTest, UnwritableTreeGeneratesOnceAndUsesTheBuiltAsset) {
    CopyDemo("Data/XFiles3/Util/RienLOD0.ASE", 1700000000);
    // A file where the cache folder should be: nothing can be written there.
    Write("Data/XFiles3/Util/ZZGen_0", "not a folder");
    FDb->PushNamespace("Units");
    TNewXalXFile* a = LoadRien();
    EXPECT_EQ(Generations(), 1);
    EXPECT_TRUE(a->NewXalXFileVide);
    EXPECT_EQ(FDb->GetCurrentNamespace(), "Units");
    a->ReleaseRef();
}

TEST_F(MeshCacheTest, PhasesClampAndSnapToTheDivisor) {
    const struct {
        float phase;
        int frames, divisor;
        bool empty;
        int index;
    } rows[] = {
        {0.5f, 10, 4, false, 4}, {1.0f, 10, 4, false, 8},  {0.99f, 10, 1, false, 8}, {-1.0f, 10, 4, false, 0},
        {2.0f, 10, 4, false, 8}, {0.5f, 1, 4, false, 0},   {0.5f, 0, 4, false, -1},  {0.5f, 10, 0, false, 4},
        {0.5f, 10, 4, true, 4},  {1.0f, 10, 4, true, 8},   {std::nanf(""), 10, 4, false, 0},
        // Frames off the divisor's multiples: 6.29 -> 4, 3.78 -> 0 (not rounded up to 4),
        // 7.19 -> 6 by 3, 14.24 -> 12 of twenty frames; an empty mesh's frame is not snapped.
        {0.7f, 10, 4, false, 4}, {0.42f, 10, 4, false, 0}, {0.8f, 10, 3, false, 6}, {0.75f, 20, 4, false, 12},
        {0.7f, 10, 4, true, 6},
    };
    for (const auto& r : rows)
        EXPECT_EQ(FrameIndexAtPhase(r.phase, r.frames, r.divisor, r.empty), r.index)
            << r.phase << " " << r.frames << " " << r.divisor;
}

// ---- containers ----

class MeshContainersTest : public MeshCacheTest {
protected:
    void SetUp() override {
        MeshCacheTest::SetUp();
        for (const char* n : {"A", "B", "C"}) Write(std::string("Data/M/") + n + "LOD0.ASE", "x", 1700000000);
    }
    // The container of Data\M\<name>, its asset `indices` indices big, put where a load finds it.
    TNewXalXFile_LodContainer* Container(const char* name, int indices) {
        const std::string source = std::string("Data\\M\\") + name;
        TNewXalXFile* a = AssetWithBytes(indices);
        TNewXalXFile_Dico::Global()->AddAsset(source + "LOD0", a);
        return TNewXalXFile_LodContainer_Dico::Global()->GetContainerForLod(source, 0, nullptr);
    }
    TNewXalXFile_LodContainer_Managor* M() { return TNewXalXFile_LodContainer_Managor::Global(); }
    static TNewXalXFile_LodContainer* At(TXalListWithAdd* l, int i) {
        TXalListNode* n = l->GetNode(i);
        return n ? static_cast<TNewXalXFile_LodContainer*>(n->GetData()) : nullptr;
    }
};

TEST_F(MeshContainersTest, ListMovesFollowReferencesAndDisplay) {
    TNewXalXFile_LodContainer* a = Container("A", 100);
    // Building the box loaded the asset: loaded, only the dictionary holds it.
    EXPECT_FALSE(a->IsUnloaded());
    EXPECT_EQ(a->GetNode()->GetOwner(), M()->UnreferencedList);
    a->AddRef();
    EXPECT_EQ(a->GetNode()->GetOwner(), M()->ReferencedList);
    a->AddDisplayRef();
    EXPECT_EQ(a->GetNode()->GetOwner(), M()->DisplayedList);
    // A displayed mesh stays displayed when its references change.
    a->ReleaseRef();
    EXPECT_EQ(a->GetNode()->GetOwner(), M()->DisplayedList);
    a->ReleaseDisplayRef();
    EXPECT_EQ(a->GetNode()->GetOwner(), M()->UnreferencedList);
    a->Unload();
    EXPECT_EQ(a->GetNode()->GetOwner(), M()->UnloadedList);
    // Unloaded: one frame, and asking does not load.
    EXPECT_EQ(a->GetFrameCount(), 1);
    EXPECT_TRUE(a->IsUnloaded());
    EXPECT_FALSE(a->GetEstVide());
    EXPECT_EQ(a->GetBoundingBoxMax().y, 2);
    // The same name answers the same container.
    EXPECT_EQ(TNewXalXFile_LodContainer_Dico::Global()->GetContainerForLod("\\Data\\M\\A", 0, nullptr), a);
}

TEST_F(MeshContainersTest, BudgetUnloadsOldestNotDisplayedFirst) {
    TNewXalXFile_LodContainer* a = Container("A", 1000);
    TNewXalXFile_LodContainer* b = Container("B", 1000);
    TNewXalXFile_LodContainer* c = Container("C", 1000);
    c->AddDisplayRef();
    b->AddRef();  // referenced: after the unreferenced ones
    const int64_t base = MeshSystemBytesInUse() - 6000;
    auto* config = XalNew<TOptionGraphic_General>();
    SetCurrentGraphicConfig(config);
    config->OptionGraphic_Divers->SizeCacheVertexAndIndex = int32_t(base + 4500);
    M()->OnTourInfo();
    EXPECT_TRUE(a->IsUnloaded());
    EXPECT_FALSE(b->IsUnloaded());
    config->OptionGraphic_Divers->SizeCacheVertexAndIndex = int32_t(base);
    M()->OnTourInfo();
    EXPECT_TRUE(b->IsUnloaded());
    // Only displayed meshes left: nothing goes, the turn ends.
    EXPECT_FALSE(c->IsUnloaded());
    M()->OnTourInfo();
    EXPECT_FALSE(c->IsUnloaded());
    SetCurrentGraphicConfig(nullptr);
    XalFree(config);
    c->ReleaseDisplayRef();
    b->ReleaseRef();
}

TEST_F(MeshContainersTest, FreeAllUnreferencedKeepsWhatOthersHold) {
    TNewXalXFile_LodContainer* a = Container("A", 10);
    TNewXalXFile_LodContainer* b = Container("B", 10);
    TNewXalXFile_LodContainer* c = Container("C", 10);
    b->AddRef();
    c->Unload();
    M()->FreeAllUnreferenced();
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    EXPECT_EQ(dico->Count(), 1);
    EXPECT_EQ(dico->Find("Data\\M\\Blod0"), b);
    EXPECT_EQ(TNewXalXFile_Dico::Global()->AssetCount(), 1);
    (void)a;
    b->ReleaseRef();
}

// Names already answered are answered again without the key being built; a container that
// leaves takes its answers with it.
TEST_F(MeshContainersTest, AnsweredNamesFollowTheContainersThatLeave) {
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    TNewXalXFile_LodContainer* a = Container("A", 10);
    TNewXalXFile_LodContainer* b = Container("B", 10);
    b->AddRef();
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(dico->GetContainerForLod("Data\\M\\A", 0, nullptr), a);
        EXPECT_EQ(dico->GetContainerForLod("\\data\\m\\a", 0, nullptr), a);
        EXPECT_EQ(dico->GetContainer("Data\\M\\B"), b);
    }
    M()->FreeAllUnreferenced();
    EXPECT_EQ(dico->Find("Data\\M\\Alod0"), nullptr);
    TNewXalXFile_LodContainer* again = Container("A", 10);
    EXPECT_EQ(dico->Find("Data\\M\\Alod0"), again);
    EXPECT_EQ(dico->GetContainerForLod("\\data\\m\\a", 0, nullptr), again);
    EXPECT_EQ(dico->GetContainer("Data\\M\\B"), b);
    b->ReleaseRef();
    // The asset put for the second container, which nothing loaded, is the test's own.
    if (TNewXalXFile* left = TNewXalXFile_Dico::Global()->FindAsset("Data\\M\\ALOD0")) {
        TNewXalXFile_Dico::Global()->RemoveAsset(left);
        XalFree(left);
    }
}

TEST_F(MeshContainersTest, MissingMeshesGiveThePlaceholderOrStop) {
    CopyDemo("Data/XFiles3/Util/RienLOD0.ASE", 1700000000);
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    FDialogs.Headless.Script({platform::TDialogAnswer::Ignore});
    TNewXalXFile_LodContainer* c = dico->GetContainer("Data\\M\\Absent");
    EXPECT_EQ(c, dico->GetEmptyXFileContainer());
    EXPECT_TRUE(c->GetEstVide());
    EXPECT_EQ(FDialogs.Headless.Last().Text, "Le fichier : Data\\M\\Absent n'existe pas.");
    FDialogs.Headless.Script({platform::TDialogAnswer::Abort});
    EXPECT_THROW(dico->GetContainer("Data\\M\\Absent"), EXalError);
    CFFlags()->FNoWarningDialog = true;
    const size_t shown = FDialogs.Headless.Shown().size();
    EXPECT_EQ(dico->GetContainer("Data\\M\\Absent"), c);
    EXPECT_EQ(FDialogs.Headless.Shown().size(), shown);
    // Without a user, Retry cannot bring the file: it is Abort.
    FDialogs.Headless.Script({platform::TDialogAnswer::Retry, platform::TDialogAnswer::Retry});
    EXPECT_THROW(dico->GetContainerChecked("Data\\M\\Absent", nullptr), EXalError);
    EXPECT_EQ(FDialogs.Headless.Last().Text, "Le fichier : Data\\M\\AbsentLOD0.ASE n'existe pas.");
    EXPECT_EQ(dico->GetLodFileCount("Data\\M\\A$Grp"), 1);
}

TEST_F(MeshCacheTest, Kvo2HoldsIndexBuffersByNameThenTheAssetAndTheNamesGo) {
    CopyDemo("Data/XFiles3/Util/RienLOD0.ASE", 1700000000);
    auto* namer = XalNew<TNamerXalXFile>("Data\\XFiles3\\Util\\Rien", 0, nullptr, nullptr);
    namer->Parse();
    TXalFileLoaderXFile* kind = TXalFileLoaderXFile::Global();
    auto* job = XalNew<TNewXalFileLoaderXFile>(namer);
    kind->Load(namer->FileName_WithLod, job);
    // Whole triangles, none degenerate: the clean-up machines leave them as they are.
    auto indexed = [](int n) {
        auto* ib = XalNew<TNewXalIndexBuffer>(n);
        for (int i = 0; i < n; ++i) ib->GetIndices()[i] = uint16_t(i);
        return ib;
    };
    auto* asset = XalNew<TNewXalXFile>();
    auto* first = indexed(6);
    first->AddRef();
    asset->Published_IndexBufferList->Add(first);
    auto* second = indexed(9);
    second->AddRef();
    asset->Published_IndexBufferList->Add(second);
    asset->AddRef();
    kind->SaveGenerated(asset, job, false);
    asset->ReleaseRef();
    kind->ReleaseJob(job);
    XalFree(job);
    XalFree(namer);
    EXPECT_FALSE(IsAutoNaming());
    EXPECT_EQ(FDb->FindObject("XalSPXal/IB1"), nullptr);
    EXPECT_EQ(FDb->FindObject("XalSPXal/IB2"), nullptr);
    const std::string image = Read(kRienKvo2);
    TXalMemoryStream* plain = TXalFileLoader_Utils::UnpackGenerated(image.data(), image.size());
    ASSERT_NE(plain, nullptr);
    const std::string body(reinterpret_cast<const char*>(plain->Memory()), size_t(plain->GetSize()));
    XalFree(plain);
    const size_t ib1 = body.find("XalSPXal/IB1"), ib2 = body.find("XalSPXal/IB2");
    ASSERT_NE(ib1, std::string::npos);
    ASSERT_NE(ib2, std::string::npos);
    EXPECT_LT(ib1, ib2);
    // Read back: both buffers, in order, held by the asset alone; no name left behind.
    TNewXalXFile* back = LoadRien();
    EXPECT_EQ(Generations(), 0);
    ASSERT_EQ(back->Published_IndexBufferList->GetCount(), 2);
    auto* a = static_cast<TNewXalIndexBuffer*>(back->Published_IndexBufferList->GetItem(0));
    auto* b = static_cast<TNewXalIndexBuffer*>(back->Published_IndexBufferList->GetItem(1));
    EXPECT_EQ(a->GetCount(), 6);
    EXPECT_EQ(b->GetCount(), 9);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_FALSE(back->NewXalXFileVide);
    EXPECT_EQ(FDb->FindObject("XalSPXal/IB1"), nullptr);
    back->ReleaseRef();
}

TEST_F(MeshCacheTest, VersionTagsOfTheKinds) {
    EXPECT_EQ(TXalFileLoaderXFile::Global()->VersionTag(), "35 QMR47 orvane");
    EXPECT_EQ(TXalFileLoader_AseToQDL::Global()->VersionTag(), "35 QMR8 QMR");
    EXPECT_EQ(TXalFileLoaderXFile_BoundingBox::Global()->VersionTag(), "7 QMR");
    EXPECT_EQ(TXalFileLoaderXFile::Global()->GetGeneratedFolderName(), "zzGen_0");
    EXPECT_EQ(TXalFileLoaderXFilePlugIn::Global()->GetSourceExtension(), "ASE2qdlbin");
}

TEST_F(MeshCacheTest, GeneratedCrateGivesItsBoxWithoutBeingDisplayed) {
    CreateVertexClassesAndTypes();
    CopyDemo("Data/XFiles3/Demo/CaisseLOD0.ASE", 1700000000);
    CopyDemo("Data/XFiles3/Demo/Caisse.tga", 1700000000);
    CopyDemo("Data/XFiles3/Demo/Grille.tga", 1700000000);
    TNewXalXFile_LodContainer* c = TNewXalXFile_LodContainer_Dico::Global()->GetContainer("Data\\XFiles3\\Demo\\Caisse");
    EXPECT_EQ(Generations(), 1);
    EXPECT_FALSE(c->GetEstVide());
    EXPECT_FLOAT_EQ(c->GetBoundingBoxMax().z, 2);
    EXPECT_FLOAT_EQ(c->GetBoundingBoxMin().x, -1);
    TNewXalXFile* a = c->GetXFile();
    EXPECT_EQ(a->GetFrameCount(), 1);
    ASSERT_NE(a->GetXFileAtPhase(0.7f), nullptr);
    EXPECT_GE(a->GetXFileAtPhase(0.7f)->GetMeshCount(), 1);
    EXPECT_GT(MeshSystemBytesInUse(), 0);
    // The side files of the source are there for the tools.
    EXPECT_TRUE(Exists("Data/XFiles3/Demo/zzGenInter/CaisseLOD0_AseDesc.qdl"));
    EXPECT_TRUE(Exists("Data/XFiles3/Demo/ZZGen_0/CaisseLOD0$\xC2\xA3_info.QDL"));
    XalFree(MeshCache().ContainerDico);
    XalFree(MeshCache().AssetDico);
    XalFree(MeshCache().ContainerManagor);
    ReleaseVertexClassesAndTypes();
}

TEST_F(MeshCacheTest, Kvo2WithoutAnAssetIsRejectedAndRebuilt) {
    CopyDemo("Data/XFiles3/Util/RienLOD0.ASE", 1700000000);
    // A first load writes the file and its dependency list; the file is then replaced.
    LoadRien()->ReleaseRef();
    auto* namer = XalNew<TNamerXalXFile>("Data\\XFiles3\\Util\\Rien", 0, nullptr, nullptr);
    namer->Parse();
    TXalFileLoaderXFile* kind = TXalFileLoaderXFile::Global();
    auto* job = XalNew<TNewXalFileLoaderXFile>(namer);
    kind->Load(namer->FileName_WithLod, job);
    // A current stamp over a stream that holds no asset.
    auto* other = XalNew<TXalXFile_BoundingBox>();
    TXalMemoryStream* s = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global()->SaveToStream({other});
    static_cast<TXalFileLoader*>(kind)->SaveGenerated(job, MakeSealedGeneratedHeader().data(), int32_t(s->GetSize()),
                                                       s->Memory(), kGeneratedHeaderWithCrcSize);
    XalFree(s);
    XalFree(other);
    kind->ReleaseJob(job);
    XalFree(job);
    XalFree(namer);
    ASSERT_TRUE(Exists(kRienKvo2));
    TNewXalXFile* a = LoadRien();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Generations(), 2);
    a->ReleaseRef();
}

namespace {
// Doubles every frame it is given.
class TBig : public IIXalXFileModifior {
public:
    std::string GetModifiorName() const override { return "Big"; }
    void ModifyFrame(TXalXFile* mesh, const std::string& fileNameWithLod, int frameCount, int frame,
                     const std::string&, const std::string&) override {
        Calls.push_back(fileNameWithLod + " " + std::to_string(frame) + "/" + std::to_string(frameCount));
        mesh->Scale(2);
    }
    std::vector<std::string> Calls;
};
}  // namespace

TEST_F(MeshCacheTest, ModifiedMeshesAreCopiesOfThePlainOne) {
    CreateVertexClassesAndTypes();
    CopyDemo("Data/XFiles3/Demo/CaisseLOD0.ASE", 1700000000);
    CopyDemo("Data/XFiles3/Demo/Caisse.tga", 1700000000);
    CopyDemo("Data/XFiles3/Demo/Grille.tga", 1700000000);
    TBig big;
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    TNewXalXFile_LodContainer* modified = dico->GetContainerWithData("Data\\XFiles3\\Demo\\Caisse", &big);
    TNewXalXFile_LodContainer* plain = dico->GetContainer("Data\\XFiles3\\Demo\\Caisse");
    ASSERT_NE(modified, plain);
    EXPECT_EQ(dico->Find("Data\\XFiles3\\Demo\\Caisselod0;Big"), modified);
    EXPECT_EQ(modified->GetNamer()->Kvo2FileName, "Data\\XFiles3\\Demo\\ZZGen_0\\CaisseLOD0\xC2\xA7" "Big$\xC2\xA3.Kvo2");
    ASSERT_EQ(big.Calls.size(), 1u);
    EXPECT_EQ(big.Calls[0], "Data\\XFiles3\\Demo\\CaisseLOD0 0/1");
    EXPECT_FLOAT_EQ(plain->GetBoundingBoxMax().z, 2);
    EXPECT_FLOAT_EQ(modified->GetBoundingBoxMax().z, 4);
    // A modified asset has no reload record: it is made from the plain one, never read alone.
    EXPECT_EQ(modified->GetXFile()->ReloadPacket, nullptr);
    EXPECT_NE(plain->GetXFile()->ReloadPacket, nullptr);
    XalFree(MeshCache().ContainerDico);
    XalFree(MeshCache().AssetDico);
    XalFree(MeshCache().ContainerManagor);
    ReleaseVertexClassesAndTypes();
}

TEST_F(MeshCacheTest, AnEditedScaleTableRebuildsTheMeshesItScales) {
    CopyDemo("Data/XFiles3/Util/RienLOD0.ASE", 1700000000);
    const std::string table = "DataLight/GlobalParam/XFiles/NePasEditer/ScaleXFile.qdl";
    Write(table, "// table\n", 1700000000);
    auto* scale = XalNew<TScaleXFile>();
    scale->Scale = 2;
    auto load = [&] {
        auto* namer = XalNew<TNamerXalXFile>("Data\\XFiles3\\Util\\Rien", 0, nullptr, scale);
        namer->Parse();
        TNewXalXFile* a = LoadMeshAsset(namer);
        XalFree(namer);
        a->ReleaseRef();
    };
    load();
    load();
    EXPECT_EQ(Generations(), 1);
    Write(table, "// table, edited\n", 1700000100);
    load();
    EXPECT_EQ(Generations(), 2);
    XalFree(scale);
}

TEST_F(MeshCacheTest, ASourceThatCannotBeMadeAsksAbortOrThePlaceholder) {
    CopyDemo("Data/XFiles3/Util/RienLOD0.ASE", 1700000000);
    Write("Data/M/BadLOD0.ASE", "*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n *NODE_NAME \"x\"\n *MESH { *MESH_NUMVERTEX oops\n");
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    FDialogs.Headless.Script({platform::TDialogAnswer::Ignore});
    EXPECT_EQ(dico->GetContainer("Data\\M\\Bad"), dico->GetEmptyXFileContainer());
    EXPECT_EQ(dico->Find("Data\\M\\Badlod0"), nullptr);
    FDialogs.Headless.Script({platform::TDialogAnswer::Abort});
    EXPECT_THROW(dico->GetContainer("Data\\M\\Bad"), EQuitGame);
}

TEST_F(MeshCacheTest, Kvo2ThatListsAPartTwiceIsRejectedAndRebuilt) {
    CopyDemo("Data/XFiles3/Util/RienLOD0.ASE", 1700000000);
    // A first load writes the file and its dependency list; the file is then replaced.
    LoadRien()->ReleaseRef();
    auto* namer = XalNew<TNamerXalXFile>("Data\\XFiles3\\Util\\Rien", 0, nullptr, nullptr);
    namer->Parse();
    TXalFileLoaderXFile* kind = TXalFileLoaderXFile::Global();
    auto* job = XalNew<TNewXalFileLoaderXFile>(namer);
    kind->Load(namer->FileName_WithLod, job);
    // The asset lists one reference part twice, as a damaged or hostile file could: released
    // with the asset, it would go twice.
    CreateVertexClassesAndTypes();
    auto* asset = XalNew<TNewXalXFile>();
    auto* part = XalNew<ZIDMeshForXFile>(3, TypeVertex(TVertexTypeKind::Vertex), 3);
    TNewXalIndexBuffer* ib = part->GetIndexBuffer();
    for (int i = 0; i < 3; ++i) ib->GetIndices()[i] = uint16_t(i);
    ib->AddRef();
    asset->Published_IndexBufferList->Add(ib);
    asset->Published_ImMeshForXFileList->Add(part);
    asset->Published_ImMeshForXFileList->Add(part);
    FDb->AddObject("XalSPXal/IB1", ib);
    FDb->AddObject("XalSPXal/MRef1", part);
    TXalMemoryStream* s = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global()->SaveToStream({ib, part, asset});
    FDb->ForgetObject(part);
    FDb->ForgetObject(ib);
    static_cast<TXalFileLoader*>(kind)->SaveGenerated(job, MakeSealedGeneratedHeader().data(), int32_t(s->GetSize()),
                                                       s->Memory(), kGeneratedHeaderWithCrcSize);
    XalFree(s);
    asset->Published_ImMeshForXFileList->Clear();
    XalFree(asset);
    XalFree(part);
    kind->ReleaseJob(job);
    XalFree(job);
    XalFree(namer);
    TNewXalXFile* a = LoadRien();
    EXPECT_EQ(Generations(), 2);
    EXPECT_EQ(a->Published_ImMeshForXFileList->GetCount(), 0);
    a->ReleaseRef();
    ReleaseVertexClassesAndTypes();
}

TEST_F(MeshContainersTest, ReloadReadsTheAssetAgainAndTheListHoldsEveryContainer) {
    TNewXalXFile_LodContainer* a = Container("A", 10);
    Container("B", 10);
    TNewList* all = TNewXalXFile_LodContainer_Dico::Global()->GetContainerList();
    EXPECT_EQ(all->GetCount(), 2);
    XalFree(all);
    // An asset that came from no cache file is kept as it is.
    TNewXalXFile* before = a->GetXFile();
    a->Reload();
    EXPECT_EQ(a->GetXFile(), before);
    EXPECT_TRUE(TNewXalXFile_LodContainer_Dico::Global()->HasLodFiles("Data\\M\\A"));
    EXPECT_FALSE(TNewXalXFile_LodContainer_Dico::Global()->HasLodFiles("Data\\M\\Z"));
}

// Textures taken anew: every mesh once, the one a reload took out of the asset dictionary
// through the container that still holds it.
TEST_F(MeshContainersTest, TextureRefreshVisitsEveryHeldMeshOnce) {
    TNewXalXFile_LodContainer* a = Container("A", 10);
    Container("B", 10);
    EXPECT_EQ(RefreshAllMeshTextureReferences(), 2);
    TNewXalXFile_Dico::Global()->RemoveAsset(a->GetLoadedXFile());
    EXPECT_EQ(TNewXalXFile_Dico::Global()->AssetCount(), 1);
    EXPECT_EQ(RefreshAllMeshTextureReferences(), 2);
    a->Unload();
    EXPECT_EQ(RefreshAllMeshTextureReferences(), 1);
}

TEST_F(MeshContainersTest, OverBudgetTheOldestTransitionGoesFirst) {
    TNewXalXFile_LodContainer* a = Container("A", 1000);
    TNewXalXFile_LodContainer* b = Container("B", 1000);
    // A is displayed for a while: when it leaves the displayed list it is the newest.
    a->AddDisplayRef();
    a->ReleaseDisplayRef();
    auto* config = XalNew<TOptionGraphic_General>();
    SetCurrentGraphicConfig(config);
    config->OptionGraphic_Divers->SizeCacheVertexAndIndex = int32_t(MeshSystemBytesInUse() - 1000);
    M()->OnTourInfo();
    EXPECT_TRUE(b->IsUnloaded());
    EXPECT_FALSE(a->IsUnloaded());
    SetCurrentGraphicConfig(nullptr);
    XalFree(config);
}

TEST_F(MeshCacheTest, AnimatedFigureIsReadBackFromItsKvo2FrameByFrame) {
    CreateVertexClassesAndTypes();
    CopyDemo("Data/XFiles3/Demo/FigurineLOD0.ASE", 1700000000);
    // Dated well before the cache, so the dependency list takes it as unchanged.
    CopyDemo("Data/XFiles3/Demo/Figurine.tga", 1700000000);
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    TNewXalXFile_LodContainer* c = dico->GetContainer("Data\\XFiles3\\Demo\\Figurine");
    EXPECT_EQ(Generations(), 1);
    TNewXalXFile* built = c->GetXFile();
    ASSERT_EQ(built->GetFrameCount(), 4);
    const TD3DVector builtMax = built->GetFrameXFile(2)->Published_BoundingBoxMaxPoint;
    // The KVO2: shared buffers, then reference parts, then the asset; no name stays behind.
    const std::string image = Read("Data/XFiles3/Demo/ZZGen_0/FigurineLOD0$\xC2\xA3.Kvo2");
    TXalMemoryStream* plain = TXalFileLoader_Utils::UnpackGenerated(image.data(), image.size());
    ASSERT_NE(plain, nullptr);
    const std::string body(reinterpret_cast<const char*>(plain->Memory()), size_t(plain->GetSize()));
    XalFree(plain);
    const size_t ib = body.find("XalSPXal/IB1"), mref = body.find("XalSPXal/MRef1");
    ASSERT_NE(ib, std::string::npos);
    ASSERT_NE(mref, std::string::npos);
    EXPECT_LT(ib, mref);
    EXPECT_EQ(FDb->FindObject("XalSPXal/IB1"), nullptr);
    EXPECT_EQ(FDb->FindObject("XalSPXal/MRef1"), nullptr);
    // A new run: the dictionaries are empty, the file is read, nothing is generated.
    XalFree(MeshCache().ContainerDico);
    XalFree(MeshCache().AssetDico);
    c = nullptr;
    dico = nullptr;
    TNewXalXFile_LodContainer* again = TNewXalXFile_LodContainer_Dico::Global()->GetContainer("Data\\XFiles3\\Demo\\Figurine");
    EXPECT_EQ(again->GetFrameCount(), 1) << "unloaded until used";
    TNewXalXFile* read = again->GetXFile();
    EXPECT_EQ(Generations(), 1);
    ASSERT_EQ(read->GetFrameCount(), 4);
    EXPECT_EQ(read->Published_ImMeshForXFileList->GetCount(), 1);
    TXalXFile* frame = read->GetXFileAtPhase(0.7f);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame, read->GetFrameXFile(2)) << "phase 0.7 of 4 frames is frame 2";
    EXPECT_EQ(frame->GetMeshCount(), 1);
    // Positions come back within the quantisation step of the box.
    EXPECT_NEAR(frame->Published_BoundingBoxMaxPoint.z, builtMax.z, read->AmplitudeVector.z / 8000);
    XalFree(MeshCache().ContainerDico);
    XalFree(MeshCache().AssetDico);
    XalFree(MeshCache().ContainerManagor);
    ReleaseVertexClassesAndTypes();
}

namespace {
// The image of `plain` under the header of `image` (stamp, loader value), sealed again: damage
// inside the seal, as only a hostile file or a bug can bring.
std::string Resealed(const std::string& image, const std::string& plain) {
    TXalLoaderStamp stamp{};
    std::memcpy(stamp.data(), image.data(), stamp.size());
    const std::vector<uint8_t> header = MakeSealedGeneratedHeader();
    TXalMemoryStream* s = TXalFileLoader_Utils::Global()->BuildGeneratedStream(
        stamp, header.data(), 0, int32_t(plain.size()), plain.data(), int32_t(header.size()));
    std::string r(reinterpret_cast<const char*>(s->Memory()), size_t(s->GetSize()));
    XalFree(s);
    return r;
}
}  // namespace

// A cache of the older format, or damaged by a single flipped bit, is rebuilt with one message,
// and the fuzz target's seeds read back as the cache reads them.
TEST_F(MeshCacheTest, ADamagedKvo2IsRebuiltWithOneMessage) {
    CreateVertexClassesAndTypes();
    CopyDemo("Data/XFiles3/Demo/ArbreLOD0.ASE", 1700000000);
    CopyDemo("Data/XFiles3/Demo/Ecorce.tga", 1700000000);
    CopyDemo("Data/XFiles3/Demo/Feuillage.tga", 1700000000);
    const std::string path = "Data/XFiles3/Demo/ZZGen_0/ArbreLOD0$\xC2\xA3.Kvo2";
    auto load = [&] {
        auto* namer = XalNew<TNamerXalXFile>("Data\\XFiles3\\Demo\\Arbre", 0, nullptr, nullptr);
        namer->Parse();
        TNewXalXFile* a = LoadMeshAsset(namer);
        XalFree(namer);
        a->ReleaseRef();
    };
    load();
    const std::string image = Read(path);
    ASSERT_TRUE(GeneratedSealHolds(image.data(), image.size()));
    TXalMemoryStream* unpacked = TXalFileLoader_Utils::UnpackGenerated(image.data(), image.size());
    ASSERT_NE(unpacked, nullptr);
    const std::string plain(reinterpret_cast<const char*>(unpacked->Memory()), size_t(unpacked->GetSize()));
    XalFree(unpacked);

    // One flipped bit, in the header or the packed bytes, and the older unsealed format.
    std::string unsealed = image;
    unsealed[48] = 0;
    for (const std::string& bad : {[&] { std::string b = image; b[300 % b.size()] ^= 16; return b; }(),
                                   [&] { std::string b = image; b[b.size() - 1] ^= 1; return b; }(), unsealed}) {
        Write(path, bad);
        FDebug.clear();
        load();
        EXPECT_EQ(Generations(), 1);
        int said = 0;
        for (const std::string& m : FDebug) said += m.find("KVO2 endommage") != std::string::npos;
        EXPECT_EQ(said, 1);
        EXPECT_TRUE(GeneratedSealHolds(Read(path).data(), Read(path).size()));
    }

    // XAL_WRITE_CACHE_SEEDS=1 writes the stream into the fuzz target's corpus.
    if (std::getenv("XAL_WRITE_CACHE_SEEDS"))
        ASSERT_TRUE(platform::WriteWholeFile(std::string(SourceDir()) + "/fuzz/corpus/kvo2/arbre", plain));

    // The fuzz corpus, resealed, read as the cache reads it.
    TQDLDatabaseContexteScope context(TQDLDatabase::Global());
    auto readSealed = [&](const std::string& sealed) {
        auto* s = new TXalMemoryStream(int64_t(sealed.size()));
        std::memcpy(s->Memory(), sealed.data(), sealed.size());
        TNewXalXFile* a = ReadKvo2Image(s, path);
        XalFree(s);
        if (a) XalFree(a);
        return a != nullptr;
    };
    const std::filesystem::path corpus = std::filesystem::path(SourceDir()) / "fuzz/corpus/kvo2";
    // The demo's stream reads as a mesh; the damaged ones the fuzzer found read as nothing,
    // each object they made released once.
    int seeds = 0;
    for (const auto& e : std::filesystem::directory_iterator(corpus)) {
        std::string bytes;
        ASSERT_TRUE(platform::ReadWholeFile(e.path().string(), bytes));
        const bool read = readSealed(Resealed(image, bytes));
        if (e.path().filename() == "arbre") EXPECT_TRUE(read);
        EXPECT_EQ(FDb->FindObject("XalSPXal/IB1"), nullptr);
        ++seeds;
    }
    EXPECT_GE(seeds, 2);
    ReleaseVertexClassesAndTypes();
}
