// Mesh names and the small files of the mesh cache: levels, selectors and keys, the KVO2 name,
// existence markers, the excluded folders, the ASE description, the frame numbers and the
// bounding-box side file.
#include <gtest/gtest.h>

#include <string>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/text/NewStringList.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/meshcache/ASEDescription.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/NamerXalXFile.h"
#include "render/scene/meshcache/QDLDatabaseContexte.h"
#include "render/scene/meshcache/TextureGrouperExcluder.h"
#include "render/scene/meshcache/XalFileLoaderXFile.h"
#include "render/scene/meshcache/XalXFileBoundingBox.h"
#include "tests/platform/TempFolder.h"
#include "tests/render/scene/MeshCacheFixture.h"

namespace {

// A modifier that leaves every frame alone. Only its name matters to these tests: it shows up as
// "§Wind" in the cache file name and in the asset key, and as ";Wind" in the container key.
class TWind : public IIXalXFileModifior {
public:
    std::string GetModifiorName() const override { return "Wind"; }
    void ModifyFrame(TXalXFile*, const std::string&, int, int, const std::string&, const std::string&) override {}
};

using MeshCacheFilesTest = MeshCacheFixture;

// Parses on entry and frees the namer on leaving the scope. If Parse threw, the constructor would
// not complete and the destructor would not run, so names that are expected to fail are built and
// freed by hand instead.
struct TNamerScope {
    explicit TNamerScope(TNamerXalXFile* n) : N(n) { N->Parse(); }
    ~TNamerScope() { XalFree(N); }
    TNamerXalXFile* N;
};

}  // namespace

// Level 3 is asked for, but only levels 0 and 1 have a source, so the namer settles on 1. The file
// names then carry the level found, while both keys keep the level asked for.
TEST_F(MeshCacheFilesTest, TreeWithGroupUsesTheHighestLevelThatExists) {
    Write("Data/Foo/TreeLOD0.ASE", "x");
    Write("Data/Foo/TreeLOD1.ASE", "x");
    TNamerScope s(XalNew<TNamerXalXFile>("Data\\Foo\\Tree$Leaves", 3, nullptr, nullptr));
    TNamerXalXFile& n = *s.N;
    EXPECT_EQ(n.GetLodCount(), 2);
    EXPECT_EQ(n.Lod, 1);
    EXPECT_EQ(n.FileName_WithLod, "Data\\Foo\\TreeLOD1$Leaves");
    EXPECT_EQ(n.FileName_WithLOD_NoGroup, "Data\\Foo\\TreeLOD1");
    EXPECT_EQ(n.GroupName, "Leaves");
    EXPECT_EQ(n.GeomObjectName, "");
    // The two keys place the level differently: here "lod3" goes in lower case after the group,
    // while the asset key puts "LOD3" between the file name and the "$".
    EXPECT_EQ(n.GetContainerKey(), "Data\\Foo\\Tree$Leaveslod3");
    EXPECT_EQ(n.GetAssetKey(), "Data\\Foo\\TreeLOD3$Leaves");
    // The cache name always writes both selectors, so an absent object leaves a bare "£" before
    // the extension. The bytes C2 A3 are "£" in UTF-8.
    EXPECT_EQ(n.Kvo2FileName, "Data\\Foo\\ZZGen_0\\TreeLOD1$Leaves\xC2\xA3.Kvo2");
}

// One row per form of name, all but the last on the same TreeLOD0 source. In new rows, a hex
// escape must not be followed by a letter from A to F or a digit, since the compiler would read it
// as part of the escape.
TEST_F(MeshCacheFilesTest, NameTable) {
    Write("Data/Foo/TreeLOD0.ASE", "x");
    TWind wind;
    const struct {
        const char* name;
        int lod;
        bool modified;
        const char* withLod;
        const char* group;
        const char* object;
        const char* kvo2;
        const char* containerKey;
        const char* assetKey;
    } rows[] = {
        // A leading "\" is ignored everywhere.
        {"\\Data\\Foo\\Tree", 0, false, "Data\\Foo\\TreeLOD0", "", "", "Data\\Foo\\ZZGen_0\\TreeLOD0$\xC2\xA3.Kvo2",
         "Data\\Foo\\Treelod0", "Data\\Foo\\TreeLOD0"},
        {"Data\\Foo\\Tree\xC2\xA3Tronc", 0, false, "Data\\Foo\\TreeLOD0\xC2\xA3Tronc", "", "Tronc",
         "Data\\Foo\\ZZGen_0\\TreeLOD0$\xC2\xA3Tronc.Kvo2", "Data\\Foo\\Tree\xC2\xA3Tronclod0",
         "Data\\Foo\\TreeLOD0\xC2\xA3Tronc"},
        // "$" wins over "£": the object selector is then part of the name before it.
        {"Data\\Foo\\Tree\xC2\xA3Tronc$Leaves", 0, false, "Data\\Foo\\Tree\xC2\xA3TroncLOD0$Leaves", "Leaves", "",
         "Data\\Foo\\ZZGen_0\\TreeLOD0$Leaves\xC2\xA3.Kvo2", "Data\\Foo\\Tree\xC2\xA3Tronc$Leaveslod0",
         "Data\\Foo\\Tree\xC2\xA3TroncLOD0$Leaves"},
        {"Data\\Foo\\Tree$Leaves", 0, true, "Data\\Foo\\TreeLOD0$Leaves", "Leaves", "",
         "Data\\Foo\\ZZGen_0\\TreeLOD0\xC2\xA7Wind$Leaves\xC2\xA3.Kvo2", "Data\\Foo\\Tree$Leaveslod0;Wind",
         "Data\\Foo\\TreeLOD0$Leaves;\xC2\xA7Wind"},
        // A "$" in first place is part of the file name.
        {"$Coin", 0, false, "$CoinLOD0", "", "", "ZZGen_0\\$CoinLOD0$\xC2\xA3.Kvo2", "$Coinlod0", "$CoinLOD0"},
    };
    // The last row has no folder, so its source must lie at the root. Without this file the name
    // would have no level, and its cache name would be empty, as for the absent mesh below.
    Write("$CoinLOD0.ASE", "x");
    for (const auto& r : rows) {
        // Only the row marked as modified gets the modifier, and its three names are the only ones
        // here that carry "Wind".
        TNamerScope s(XalNew<TNamerXalXFile>(r.name, r.lod, r.modified ? &wind : nullptr, nullptr));
        EXPECT_EQ(s.N->FileName_WithLod, r.withLod) << r.name;
        EXPECT_EQ(s.N->GroupName, r.group) << r.name;
        EXPECT_EQ(s.N->GeomObjectName, r.object) << r.name;
        EXPECT_EQ(s.N->Kvo2FileName, r.kvo2) << r.name;
        EXPECT_EQ(s.N->GetContainerKey(), r.containerKey) << r.name;
        EXPECT_EQ(s.N->GetAssetKey(), r.assetKey) << r.name;
    }
    // No level file: no level, no cache name.
    TNamerScope none(XalNew<TNamerXalXFile>("Data\\Foo\\Absent", 0, nullptr, nullptr));
    // A mesh without any source is not an error while parsing: the count is 0, the level is -1 and
    // the cache name is empty. Callers have to test for this themselves.
    EXPECT_EQ(none.N->GetLodCount(), 0);
    EXPECT_EQ(none.N->Lod, -1);
    EXPECT_EQ(none.N->Kvo2FileName, "");
}

// The cache folder is named after the texture grouping in force, so that meshes made under one
// choice are not read under another. Choice 3 gives ZZGen_3, and mode B adds a "b" to it.
TEST_F(MeshCacheFilesTest, ModeBAndOtherChoicesHaveFoldersOfTheirOwn) {
    Write("Data/Foo/TreeLOD0.ASE", "x");
    TTextureGrouperManager::Global()->ChoiceNumber = 3;
    {
        TNamerScope a(XalNew<TNamerXalXFile>("Data\\Foo\\Tree", 0, nullptr, nullptr));
        EXPECT_EQ(a.N->Kvo2FileName, "Data\\Foo\\ZZGen_3\\TreeLOD0$\xC2\xA3.Kvo2");
    }
    // The choice number is still 3 here, so only the suffix can tell the two folders apart. A new
    // namer is needed because the name is worked out in Parse.
    TTextureGrouperManager::Global()->ModeB = true;
    TNamerScope b(XalNew<TNamerXalXFile>("Data\\Foo\\Tree", 0, nullptr, nullptr));
    EXPECT_EQ(b.N->Kvo2FileName, "Data\\Foo\\ZZGen_3b\\TreeLOD0$\xC2\xA3.Kvo2");
}

// Selectors become part of the cache file name, so a path separator in one would move the file to
// another folder. Both kinds of slash are refused, with or without "..", and in the group as well
// as in the object.
TEST_F(MeshCacheFilesTest, SelectorsThatLeaveTheFolderAreDataErrors) {
    Write("Data/Foo/TreeLOD0.ASE", "x");
    for (const char* name : {"Data\\Foo\\Tree$..\\..\\x", "Data\\Foo\\Tree\xC2\xA3/etc", "Data\\Foo\\Tree$a\\b"}) {
        // Parse is called by hand so that the namer can still be freed after the throw.
        auto* n = XalNew<TNamerXalXFile>(name, 0, nullptr, nullptr);
        EXPECT_THROW(n->Parse(), EXalError) << name;
        XalFree(n);
    }
}

// A level counts when it has either the model itself or its pre-parsed form: LOD0 has the one and
// LOD1 the other, which makes two levels. The request for 5 is then brought down to 1.
TEST_F(MeshCacheFilesTest, LevelsFromPreParsedModelsAndStaleMarkers) {
    Write("Data/Foo/BoxLOD0.ASE", "x");
    Write("Data/Foo/BoxLOD1.ASE2qdlbin", "x");
    // A marker whose level source is gone goes away, read-only or not.
    Write("Data/Foo/zzGen_0/BoxLOD2.exist", "\xE7\x03\x00\x00");
    // An ordinary delete can fail on a read-only file, so the clean-up has to cope with the
    // attribute as well.
    platform::SetReadOnly(FRoot + "Data/Foo/zzGen_0/BoxLOD2.exist", true);
    TNamerScope s(XalNew<TNamerXalXFile>("Data\\Foo\\Box", 5, nullptr, nullptr));
    EXPECT_EQ(s.N->GetLodCount(), 2);
    EXPECT_EQ(s.N->Lod, 1);
    EXPECT_FALSE(Exists("Data/Foo/zzGen_0/BoxLOD2.exist"));
    // The clone without modifier keeps the names of an unmodified mesh.
    TNamerXalXFile* c = s.N->CloneWithoutModifior();
    // This namer had no modifier to begin with, so its clone must agree with it name for name.
    EXPECT_EQ(c->Kvo2FileName, s.N->Kvo2FileName);
    EXPECT_EQ(c->GetAssetKey(), s.N->GetAssetKey());
    XalFree(c);
}

// A marker normally goes into the folder of the current choice, here zzGen_4. For a file in a
// listed folder, 999 takes the place of the choice number, whatever the choice is.
TEST_F(MeshCacheFilesTest, ExcludedFoldersKeepTheirMarkersInTheUngroupedFolder) {
    TXalFileLoaderXFile* kind = TXalFileLoaderXFile::Global();
    TTextureGrouperManager::Global()->ChoiceNumber = 4;
    // Off: the list is never read.
    EXPECT_EQ(kind->GetExistMarkerName("Data\\XFiles3\\Util\\RienLOD0.ASE"), "Data\\XFiles3\\Util\\zzGen_4\\RienLOD0.exist");
    // The excluder is made on first need only. With the flag off, asking for a marker name must
    // not create it.
    EXPECT_EQ(MeshCache().Excluder, nullptr);
    Write("TextureGrouperConfiguration/TextureGrouperExcluder.qdl",
          "object L : TNewStringList\n  ContentList = STRINGLIST['data\\xfiles3\\UTIL', 'Data\\Z']\nend\n");
    // The flag is raised only after the list is written, because the next marker name asked for is
    // what loads it.
    CFFlags()->FUseTextureGrouperExcluder = true;
    // The list spells this folder "data\xfiles3\UTIL", so the match ignores case.
    EXPECT_EQ(kind->GetExistMarkerName("Data\\XFiles3\\Util\\RienLOD0.ASE"), "Data\\XFiles3\\Util\\zzGen_999\\RienLOD0.exist");
    EXPECT_EQ(kind->GetExistMarkerName("Data\\XFiles3\\Demo\\ArbreLOD0.ASE"), "Data\\XFiles3\\Demo\\zzGen_4\\ArbreLOD0.exist");
    EXPECT_TRUE(TTextureGrouperExcluder::Global()->IsExcluded("\\Data\\Z\\a.ase"));
    // Only files directly in a listed folder are excluded. Its subfolders need entries of their
    // own, while a leading "\" in the path makes no difference.
    EXPECT_FALSE(TTextureGrouperExcluder::Global()->IsExcluded("Data\\Z\\Sub\\a.ase"));
    // The list leaves no name behind in the database.
    EXPECT_EQ(FDb->FindObject("L"), nullptr);
}

// Loading a mesh works from the root namespace and must hand the caller's namespace back, even
// when it fails halfway.
TEST_F(MeshCacheFilesTest, DatabaseStateComesBackOnEveryExit) {
    FDb->PushNamespace("Units");
    FDb->PushNamespace("Orc");
    const std::string before = FDb->GetCurrentNamespace();
    try {
        // Two namespaces are open at this point. The scope sets them aside, and the throw below
        // leaves it by unwinding, so the destructor has to do the restoring.
        TQDLDatabaseContexteScope scope(FDb);
        EXPECT_EQ(FDb->GetCurrentNamespace(), "");
        throw EXalError("load failed");
    } catch (const EXalError&) {
    }
    EXPECT_EQ(FDb->GetCurrentNamespace(), before);
    auto* c = XalNew<TQDLDatabaseContexte>(FDb);
    // The same without a scope: Restore goes back to the state at construction, so a namespace
    // pushed since then is dropped.
    FDb->PushNamespace("Other");
    c->Restore();
    EXPECT_EQ(FDb->GetCurrentNamespace(), before);
}

// The key is the whole number after the ";". No ";", nothing after it, a character that is not a
// digit or a number too large for 32 bits all give -1, so a badly named helper counts as one
// without a key.
TEST(ASEDescription, HelpersGroupsAndKeys) {
    EXPECT_EQ(ASEHelperAnimationKey("@XalHelper@Tete;3"), 3);
    EXPECT_EQ(ASEHelperAnimationKey("@XalHelper@Tete"), -1);
    EXPECT_EQ(ASEHelperAnimationKey("@XalHelper@Tete;"), -1);
    EXPECT_EQ(ASEHelperAnimationKey("@XalHelper@Tete;x3"), -1);
    EXPECT_EQ(ASEHelperAnimationKey("@XalHelper@Tete;99999999999"), -1);
    auto* m = XalNew<TMemASE>();
    auto helper = [](const char* name) {
        auto* h = XalNew<TMemASEHelperObject>();
        h->NodeName = name;
        return h;
    };
    ASEAddOwned(m->HelperObjectList, helper("@XalHelper@Tete;3"));
    ASEAddOwned(m->HelperObjectList, helper("@XalHelpe@Main;1"));  // not the whole prefix
    ASEAddOwned(m->HelperObjectList, helper("@XalHelperMain;1"));  // nor without its last "@"
    auto* g = XalNew<TMemASEGroup>();
    g->name = "Corps";
    ASEAddOwned(g->HelperObjectList, helper("@XalHelper@Pied"));
    ASEAddOwned(m->groupList, g);
    // Four helpers go in and two come out: the two with a broken prefix are skipped, and the one
    // inside the group follows the one at the top level.
    TXalASEDescription* d = BuildASEDescription(m);
    ASSERT_EQ(d->GroupNameList->GetCount(), 1);
    EXPECT_EQ(d->GroupNameList->GetString(0), "Corps");
    ASSERT_EQ(d->ASEHelperList->GetCount(), 2);
    EXPECT_EQ(static_cast<TASEHelper*>(d->ASEHelperList->GetItem(0))->AnimationKey, 3);
    EXPECT_EQ(static_cast<TASEHelper*>(d->ASEHelperList->GetItem(1))->AnimationKey, -1);
    XalFree(d);
    XalFree(m);
    // The description lies in a zzGenInter folder beside the model, and the leading "\" is dropped
    // as in mesh names.
    EXPECT_EQ(ASEDescriptionFileName("\\Data\\X\\FigurineLOD0.ASE"), "Data\\X\\zzGenInter\\FigurineLOD0_AseDesc.qdl");
}

// The count runs from the first frame to the last, both included, but only if something in the
// objects asked for is animated.
TEST(ASEFrames, SceneAnimationAndLimits) {
    auto* m = XalNew<TMemASE>();
    // No scene block: one frame.
    EXPECT_EQ(ASEFrameNumbers(m, "", "f").FrameCount, 1);
    m->scene = XalNew<TMemASEScene>();
    m->scene->FirstFrame = 0;
    m->scene->LastFrame = 9;
    m->scene->TicksPerFrame = 160;
    auto* geo = XalNew<TMemASEGeomObject>();
    ASEAddOwned(m->GeomObjectList, geo);
    // A scene of ten frames where nothing moves: one frame.
    EXPECT_EQ(ASEFrameNumbers(m, "", "f").FrameCount, 1);
    EXPECT_EQ(ASEFrameNumbers(m, "", "f").TicksPerFrame, 160);
    geo->TMAnimation = XalNew<TMemASETMAnimation>();  // its sample lists present, even empty
    // Frames 0 to 9 make 10. The mere presence of the animation object is enough, even without
    // samples in it.
    EXPECT_EQ(ASEFrameNumbers(m, "", "f").FrameCount, 10);
    // Only the group's objects count when a group is asked for.
    EXPECT_EQ(ASEFrameNumbers(m, "Absent", "f").FrameCount, 1);
    // A last frame before the first would give -5 - 0 + 1 = -4 frames, and the result is held at
    // 1.
    m->scene->LastFrame = -5;
    EXPECT_EQ(ASEFrameNumbers(m, "", "f").FrameCount, 1);
    // Counted from 0, this makes kMaxASEFrames + 1 frames, which is refused with an error rather
    // than cut short.
    m->scene->LastFrame = kMaxASEFrames;
    EXPECT_THROW(ASEFrameNumbers(m, "", "f"), EXalError);
    XalFree(m);
}

// The box is costly to work out, so it is kept in a file beside the cache and the builder runs
// only when that file cannot be used. Each step below checks the number of builds so far.
TEST_F(MeshCacheFilesTest, BoundingBoxSideFileIsBuiltOnceAndRebuiltWhenTheSourceChanges) {
    Write("Data/Foo/TreeLOD0.ASE", "x", 1700000000);
    TNamerScope s(XalNew<TNamerXalXFile>("Data\\Foo\\Tree", 0, nullptr, nullptr));
    int builds = 0;
    // The values differ from a fresh box's, so reading them back later shows that they came from
    // the file and not from defaults.
    auto build = [&] {
        ++builds;
        auto* b = XalNew<TXalXFile_BoundingBox>();
        b->EstVide = true;
        b->BoundingBoxMinPoint = {-500, -500, -500};
        b->BoundingBoxMaxPoint = {500, 500, 500};
        b->Matrix.m[3][0] = 7;
        return b;
    };
    TXalFileLoaderXFile_BoundingBox* kind = TXalFileLoaderXFile_BoundingBox::Global();
    EXPECT_EQ(kind->SideFileName(*s.N), "Data\\Foo\\ZZGen_0\\ZZGEN\\TreeLOD0$\xC2\xA3.Kvo2.BB.info.qdl");
    // The returned box belongs to the caller, even when only its side effects are wanted.
    XalFree(kind->GetBoxInfo(*s.N, build));
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(Exists("Data/Foo/ZZGen_0/ZZGEN/TreeLOD0$\xC2\xA3.Kvo2.BB.info.qdl"));
    EXPECT_TRUE(Exists("Data/Foo/ZZGen_0/ZZGEN/TreeLOD0$\xC2\xA3.Kvo2.BB.info.Sentinelle"));
    // The source has not changed since the first call, so this box is read from the file and the
    // count stays at 1.
    TXalXFile_BoundingBox* b = kind->GetBoxInfo(*s.N, build);
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(b->EstVide);
    EXPECT_EQ(b->BoundingBoxMinPoint.x, -500);
    EXPECT_EQ(b->BoundingBoxMaxPoint.z, 500);
    EXPECT_EQ(b->Matrix.m[3][0], 7);
    XalFree(b);
    // The source gets other content and a later time, which makes the stored box out of date.
    Write("Data/Foo/TreeLOD0.ASE", "y", 1700000100);
    XalFree(kind->GetBoxInfo(*s.N, build));
    EXPECT_EQ(builds, 2);
    // A side file that does not read is built again.
    Write("Data/Foo/ZZGen_0/ZZGEN/TreeLOD0$\xC2\xA3.Kvo2.BB.info.qdl", "object broken : \n");
    XalFree(kind->GetBoxInfo(*s.N, build));
    EXPECT_EQ(builds, 3);
}
