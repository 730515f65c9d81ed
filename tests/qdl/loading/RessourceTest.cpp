// Resources and their lists, the bitmap kind's cache, the handlers of later subsystems and the
// pre-loading of the demo data's resource list.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "foundation/containers/XalFastBitmap.h"
#include "foundation/object/XalException.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/QDLLoadFixture.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "foundation/containers/NewList.h"
#include "qdl/loading/LoadingContext.h"
#include "qdl/loading/RessourceListFile.h"
#include "qdl/loading/XalFileLoaderBMP.h"
#include "qdl/loading/XalRessource.h"

namespace {

// Writes small bitmaps and resource files into a temp tree and checks how they are loaded, cached
// and listed. Bitmap sources are dated kOld, because the cache is judged by the source's date: the
// same date keeps it, kOld + 60 makes it stale. To tell a cached answer from a fresh one, the
// tests swap the source for another picture and look at which one comes back. Handlers for
// textures are set in QDLImports(), which is global, so TearDown clears them.
constexpr int64_t kOld = 1700000000;

// The colour depends on the position, so shifted or swapped rows and columns show up: pixel (4, 2)
// is {120, 100, 0}. Beyond 9 by 6 pixels the byte values wrap. The caller frees the bitmap.
TXalFastBitmap* Checker(int w, int h) {
    auto* b = XalNew<TXalFastBitmap>();
    b->Image().SetSize(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->SetPixel(x, y, {uint8_t(30 * x), uint8_t(50 * y), uint8_t((x + y) % 2 ? 255 : 0)});
    return b;
}

// Sizes are compared first, so no pixel is asked for outside either image.
bool SamePixels(const TXalFastBitmap& a, const TXalFastBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (!(a.GetPixel(x, y) == b.GetPixel(x, y))) return false;
    return true;
}

class RessourceTest : public QDLLoadFixture {
public:
    void SetUp() override {
        SetUpLoad(TXalRessourceBitmap::StaticClass());
        FRoot = FTemp.Path + "/Kardun/";
        platform::CreateFolders(FRoot + "Data");
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
        FKind = TXalFileLoaderBMP::Global();
    }
    void TearDown() override {
        // The handlers refer to local variables of the test that set them, so they must go before
        // anything else can call them.
        QDLImports().TextureRessource = {};
        for (TSuperXalObject* o : FLoaded) XalFree(o);
        TNewList* all = FDb->ListAllObjects();
        std::set<TSuperXalObject*> rest;
        for (int i = 0; i < all->GetCount(); ++i) rest.insert(all->GetItem(i));
        XalFree(all);
        // Compares addresses only, so that an object freed through FLoaded above is not freed
        // again.
        for (TSuperXalObject* o : rest)
            if (!std::count(FLoaded.begin(), FLoaded.end(), o)) XalFree(o);
        XalFree(FKind);
        XalFree(FDm);
        TearDownLoad();
    }
    // The date is set after saving, since writing the file would change it, and the folder cache
    // is dropped last so that the loader sees the new date.
    void WriteBitmap(const std::string& rel, const TXalFastBitmap& b, int64_t time) {
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        b.SaveToFile(p);
        ASSERT_TRUE(platform::SetModifiedTime(p, time));
        platform::ClearFolderCache();
    }
    std::string Read(const std::string& rel) const {
        std::string bytes;
        platform::ReadWholeFile(platform::ResolvePath(FRoot + rel), bytes);
        return bytes;
    }
    // Does not create folders: the caller must have made them.
    void Write(const std::string& rel, const std::string& bytes) {
        ASSERT_TRUE(platform::WriteWholeFile(platform::ResolvePath(FRoot + rel), bytes));
        platform::ClearFolderCache();
    }

    TTempFolder FTemp;
    std::string FRoot;
    TDirectoryManager* FDm = nullptr;
    TXalFileLoaderBMP* FKind = nullptr;
    std::vector<TSuperXalObject*> FLoaded;
};

TEST_F(RessourceTest, TheBitmapKindCachesTheImageAndRebuildsAStaleOrDamagedCache) {
    const std::string name = "Data\\Images\\damier.bmp";
    TXalFastBitmap* original = Checker(5, 3);  // rows of 15 bytes: the file form pads them
    WriteBitmap("Data/Images/damier.bmp", *original, kOld);
    const int32_t sourceSize = int32_t(Read("Data/Images/damier.bmp").size());

    // There is no cache yet, so the first LoadBitmap has to decode the source and write one.
    EXPECT_FALSE(FKind->IsUpToDate(name));
    TXalFastBitmap* first = FKind->LoadBitmap(name);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(SamePixels(*first, *original));
    XalFree(first);
    const std::string cache = Read("Data/Images/zzGen/damier.bmp2");
    TGeneratedHeader h;
    ASSERT_TRUE(ReadGeneratedHeader(cache.data(), cache.size(), h));
    EXPECT_EQ(h.VersionTag, "3 QMR");
    // For this kind the header's loader value holds the size of the source file in bytes.
    EXPECT_EQ(h.LoaderValue, sourceSize);
    EXPECT_EQ(h.HeaderSize, 48);
    EXPECT_EQ(h.SourceDate, TNewMultiDat::Global()->FileAge(name));
    // The decoded copy beside the cache.
    TXalFastBitmap copy(platform::ResolvePath(FRoot + "Data/Images/zzGen/damier.bmp"));
    EXPECT_TRUE(SamePixels(copy, *original));
    EXPECT_TRUE(FKind->IsUpToDate(name));

    // Spoil changes the files once a good cache exists. Rebuilt says which picture the next load
    // must give: the other one if the source is decoded again, the original if the cache answers.
    struct TCase {
        const char* Name;
        std::function<void()> Spoil;
        bool Rebuilt;
    };
    // Differs from the original in size as well, so the two cannot be confused.
    TXalFastBitmap* other = Checker(2, 2);
    const TCase cases[] = {
        {"cache current", [] {}, false},
        // Only the cache can answer: the source under its old date holds another picture.
        {"source replaced under its old date", [&] { WriteBitmap("Data/Images/damier.bmp", *other, kOld); }, false},
        {"source touched", [&] { WriteBitmap("Data/Images/damier.bmp", *other, kOld + 60); }, true},
        {"compressed data damaged",
         [&] {
             // The source keeps its old date, so the date gives no reason to rebuild; getting the
             // other picture proves that the damage itself was noticed.
             WriteBitmap("Data/Images/damier.bmp", *other, kOld);
             std::string c = Read("Data/Images/zzGen/damier.bmp2");
             c.resize(c.size() - 4);
             // Overwriting starts after the 48 bytes of the header, which stays valid, so only the
             // data can give the damage away.
             std::memset(c.data() + 48, 0xEE, c.size() - 48);
             Write("Data/Images/zzGen/damier.bmp2", c);
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteBitmap("Data/Images/damier.bmp", *original, kOld);
        // Brings the cache back to the original before each case. After "source touched" it
        // carries kOld + 60, so the restored date kOld no longer matches and this load rebuilds
        // it.
        XalFree(FKind->LoadBitmap(name));
        c.Spoil();
        TXalFastBitmap* b = FKind->LoadBitmap(name);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(SamePixels(*b, c.Rebuilt ? *other : *original));
        XalFree(b);
        // Holds for every case: a load that had to rebuild also leaves a current cache behind.
        EXPECT_TRUE(FKind->IsUpToDate(name));
    }
    XalFree(other);
    XalFree(original);
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}

TEST_F(RessourceTest, ABitmapThatIsNoBitmapIsAnErrorNotACrash) {
    platform::CreateFolders(FRoot + "Data/Images");
    // Starts with the BM signature of a bitmap, so the failure has to come from what follows it.
    Write("Data/Images/faux.bmp", "BM not really");
    EXPECT_THROW(FKind->LoadBitmap("Data\\Images\\faux.bmp"), EBitmapError);
    // A failed decode leaves no cache that a later load could take for a good one.
    EXPECT_FALSE(platform::FileExists(platform::ResolvePath(FRoot + "Data/Images/zzGen/faux.bmp2")));
}

TEST_F(RessourceTest, ListsDropDuplicatesAndLoadThroughTheRegisteredHandlers) {
    auto* list = XalNew<TRessourceList>();
    auto* second = XalNew<TRessourceList>();
    EXPECT_NE(list->SequenceNumber(), second->SequenceNumber());
    XalFree(second);
    // Three of the four strings become entries: the empty one is skipped, and the last still
    // counts as a separate entry although it names the first file in other case. The leading
    // backslash of the first is removed.
    AddResourcesFromStrings(TXalRessourceTexture::StaticClass(), list,
                            {"\\Data\\T\\A.tga", "Data\\T\\B.tga", "", "data\\t\\a.TGA"});
    // Same path as the first entry but another class, so RemoveDuplicates must keep it.
    TXalRessource::AddToList(TXalRessourceBitmap::StaticClass(), list, "Data\\T\\A.tga");
    EXPECT_THROW(TXalRessource::AddToList(TRessourceList::StaticClass(), list, "x"), EXalError);
    ASSERT_EQ(list->GetCount(), 4);
    EXPECT_EQ(list->Ressource(0)->GetPath(), "Data\\T\\A.tga");
    list->RemoveDuplicates();  // the owned duplicate goes (the leak checker sees it freed)
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->Ressource(1)->GetPath(), "Data\\T\\B.tga");
    // The earlier of two equal entries stays and the rest moves up: A.tga, B.tga, then the bitmap.
    EXPECT_EQ(list->Ressource(2)->GetClassType(), TXalRessourceBitmap::StaticClass());
    list->Delete(2);  // the bitmap has no file here
    XalFree(list->GetItem(2));

    // Without a handler a texture reads its file; with one, the handler does the work.
    platform::CreateFolders(FRoot + "Data/T");
    // Ten bytes, found again as FoundSize. B.tga is never written, and LoadAll passes over it
    // without an error.
    Write("Data/T/A.tga", "0123456789");
    list->LoadAll();
    auto* a = dynamic_cast<TXalRessourceHooked*>(list->Ressource(0));
    auto* b = dynamic_cast<TXalRessourceHooked*>(list->Ressource(1));
    EXPECT_TRUE(a->Found());
    EXPECT_EQ(a->FoundSize(), 10);
    EXPECT_FALSE(b->Found());
    std::vector<std::string> loads, preloads;
    // The first function serves LoadAll, the second PreLoadAll.
    QDLImports().TextureRessource = {[&](TXalRessource& r) { loads.push_back(r.GetPath()); },
                                     [&](TXalRessource& r) { preloads.push_back(r.GetPath()); }};
    list->LoadAll();
    list->PreLoadAll();
    EXPECT_EQ(loads, (std::vector<std::string>{"Data\\T\\A.tga", "Data\\T\\B.tga"}));
    EXPECT_EQ(preloads, loads);
    XalFree(list);
}

TEST_F(RessourceTest, TheDemoDataPreloadsItsResourceList) {
    // A copy of the demo data's files, so that the caches are written in the temp tree.
    for (const char* rel : {"Data/RessourceList/RessourceDemo.qdl", "Data/Textures/Damier.tga", "Data/Textures/Palette.bmp"}) {
        const std::string to = FRoot + rel;
        platform::CreateFolders(to.substr(0, to.rfind('/')));
        std::filesystem::copy_file(TDirectoryManager::BuildDataRoot() + rel, to);
        // Dated as a data tree is, before its caches: a source dated in the two seconds its
        // cache was written in is taken as possibly changed.
        ASSERT_TRUE(platform::SetModifiedTime(to, 1700000000));
    }
    platform::ClearFolderCache();
    const std::string targa = Read("Data/Textures/Damier.tga");
    ASSERT_GE(targa.size(), 18u);
    EXPECT_EQ(targa[2], 2);  // uncompressed true colour
    // A TGA header of 18 bytes plus 4 by 4 pixels of 3 bytes gives 66, so nothing else is in the
    // file.
    EXPECT_EQ(targa.size(), 18u + 4 * 4 * 3);

    std::vector<std::string> textures;
    // Only the load function is set, and pre-loading the list still reaches it for the texture.
    QDLImports().TextureRessource = {[&](TXalRessource& r) { textures.push_back(r.GetPath()); }, {}};
    // A list that does not exist gives -1, which keeps it apart from the number of resources
    // returned for one that does.
    EXPECT_EQ(PreloadResourceList("Absent"), -1);
    // The short name Demo stands for Data/RessourceList/RessourceDemo.qdl. The loaded objects are
    // collected in FLoaded, which TearDown frees.
    EXPECT_EQ(PreloadResourceList("Demo", &FLoaded), 2);
    EXPECT_EQ(textures, std::vector<std::string>{"Data\\Textures\\Damier.tga"});
    // The bitmap entry went through the bitmap kind, which left a current cache in the temp tree.
    EXPECT_TRUE(FKind->IsUpToDate("Data\\Textures\\Palette.bmp"));
    auto* list = dynamic_cast<TRessourceList*>(FDb->FindObject("RessourceDemo"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Ressource(1)->CanPreLod);
    EXPECT_EQ(list->Ressource(1)->GetPath(), "Data\\Textures\\Palette.bmp");
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}


// Terrain characteristic objects add themselves to one list made at engine start; the list
// only refers to them.
TEST(CaracRegistry, OneListMadeOnceThatOwnsNothing) {
    EXPECT_EQ(CaracRegistry(), nullptr);
    TNewList* list = CreateCaracRegistry();
    // A second call gives back the same list, so the order in which callers ask for it does not
    // matter.
    EXPECT_EQ(CreateCaracRegistry(), list);
    EXPECT_EQ(CaracRegistry(), list);
    auto* carac = XalNew<TXalRessource>("Data\\Terrain\\dalle.qdl");
    list->Add(carac);
    ReleaseCaracRegistry();
    EXPECT_EQ(CaracRegistry(), nullptr);
    // Reading the path after the release shows that the object outlived the list; the test frees
    // it itself.
    EXPECT_EQ(carac->GetPath(), "Data\\Terrain\\dalle.qdl");
    XalFree(carac);
}

}  // namespace
