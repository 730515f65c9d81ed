/*
 * Checks how data names are turned into files: through the directory manager, the global list of
 * sources behind it, and the pile of current folders. Most tests run on the fixture's temp tree,
 * where a name goes to the RAM disk first and then to the disk, or to a data pack that takes the
 * disk's place. The manager, the source list, the command line and the task hook are shared by the
 * whole process, so a test that changes one of them puts it back or frees it before it ends.
 * Streams and lists handed out by the calls are freed by the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DataTreeFixture.h"
#include "foundation/memory/SystemDataBuffer.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/FileUtils.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/text/XalUtils.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "qdl/QDLImports.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DataFatComponent.h"
#include "qdl/files/DataFatComponent_RamDisk.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/DirectoryManagerData.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/files/PileCurrentDir.h"
#include "qdl/files/SuperMemoryStreamManagor.h"
#include "qdl/files/VirtualFileStream.h"

namespace {

// Sorts a copy, so expected lists need not follow the order in which folders are walked. The order
// is by bytes, capitals first: "BAK", "Beta", "Deep", "ZZGEN", "bak3". The list itself still
// belongs to the caller.
std::vector<std::string> Lines(TNewStringList* list) {
    std::vector<std::string> v;
    for (int i = 0; i < list->GetCount(); ++i) v.push_back(list->GetString(i));
    std::sort(v.begin(), v.end());
    return v;
}

// Stores the text under the key the RAM disk makes from the name, which lets any spelling find it.
// The stream is freed at once, yet the tests read the text back later, so the cached entry must
// not depend on it.
void CacheText(TDirectoryManager* dm, const std::string& name, const std::string& text) {
    TXalMemoryStream* s = new TXalMemoryStream();
    s->WriteBuffer(text.data(), text.size());
    dm->GetRamDisk()->GetCache()->AddStream(TDataFatComponent_RamDisk::CacheKey(name), *s);
    XalFree(s);
}

}  // namespace

using DirectoryManagerTest = DataTreeFixture;

TEST_F(DirectoryManagerTest, NamesResolveWithoutRegardToCaseOrSeparator) {
    const struct {
        const char* Name;
        const char* Text;
    } cases[] = {
        {"Data\\zzGen\\Alpha.qdl", "alpha"},
        {"DATA\\ZZGEN\\ALPHA.QDL", "alpha"},
        {"data/zzgen/alpha.qdl", "alpha"},
        {"\\Data\\Units\\Beta.qdl", "beta"},          // a leading separator is still relative
        {"Data\\\\Units\\Deep\\..\\Beta.QDL", "beta"},  // ".." that stays below the root
        {"./Data/Units/./Deep/GAMMA.QDL", "gamma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each file holds a different text, so the read proves that the right file was reached,
        // not just some file.
        EXPECT_TRUE(FDm->FileExists(c.Name));
        EXPECT_EQ(Read(c.Name), c.Text);
    }
}

// A source hands the file its look-up found to the open that follows, for that name only; a file
// gone since is not found, and sizes and statuses read the disk as spelt or in another case.
TEST_F(DirectoryManagerTest, AFileFoundIsOpenedFromWhereItWasFoundAndOnlyWhileItIsThere) {
    TNewMultiDat* sources = TNewMultiDat::Global();
    void* info = nullptr;
    // The name is spelt in lower case while the disk has "Beta.QDL"; `info` receives what the
    // look-up found, for use in the calls below.
    TSuperDataFatComponent* disk = sources->FindSource("data\\units\\beta.qdl", info);
    ASSERT_NE(disk, nullptr);
    // Another name with the entry found for Beta reads that other file.
    TXalMemoryStream* gamma = disk->OpenStream("Data\\Units\\Deep\\Gamma.qdl", info);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gamma->Memory()), size_t(gamma->GetSize())), "gamma");
    XalFree(gamma);
    // Beta holds 4 bytes and Gamma 5. With the same `info` passed for both, a size of 4 for Gamma
    // would mean the entry was used without checking its name.
    EXPECT_EQ(disk->FileSize("data\\units\\beta.qdl", info), 4);
    EXPECT_EQ(disk->FileSize("Data\\Units\\Deep\\Gamma.qdl", info), 5);
    for (const char* name : {"Data\\Units\\Beta.QDL", "DATA\\UNITS\\BETA.QDL"}) {
        SCOPED_TRACE(name);
        const TDataFileStatus st = sources->FileStatus(name);
        EXPECT_EQ(st.Size, 4);
        EXPECT_EQ(st.Age, FDm->FileAge("Data/Units/Beta.QDL"));
        EXPECT_NE(st.Age, -1);
    }

    // Looks Beta up again so that `info` is fresh when the file is removed; the open below must
    // then notice that the file has gone rather than rely on the entry.
    ASSERT_NE(sources->FindSource("Data\\Units\\Beta.QDL", info), nullptr);
    std::filesystem::remove(FRoot + "Data/Units/Beta.QDL");
    // XalFree takes the stream only if the open wrongly succeeds, so a failing test does not leak
    // it.
    EXPECT_THROW(XalFree(disk->OpenStream("Data\\Units\\Beta.QDL", info)), EDataFileNotFound);
    EXPECT_FALSE(FDm->FileExists("Data\\Units\\Beta.QDL"));
    EXPECT_EQ(sources->FileStatus("data\\units\\beta.qdl").Age, -1);
    // A folder is no file, spelt as on disk or not.
    EXPECT_FALSE(FDm->FileExists("Data\\Units\\Deep"));
    EXPECT_FALSE(FDm->FileExists("data\\units\\deep"));
}

TEST_F(DirectoryManagerTest, NamesThatLeaveTheRootOrNoSourceHasRaiseNotFound) {
    // The fixture did write secret.txt one level above the root, so these names would reach a real
    // file if the climb were allowed. "Data/Units/../../../secret.txt" goes down two steps and up
    // three, ending one above the root.
    const char* names[] = {
        "..\\secret.txt", "Data\\..\\..\\secret.txt", "Data/Units/../../../secret.txt",
        "C:\\secret.txt",  // a drive names another tree
        "Data\\Missing.qdl", "", "Data\\Units",  // a folder is not a file
    };
    for (const char* n : names) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(FDm->FileExists(n));
        EXPECT_EQ(FDm->FileAge(n), -1);
        try {
            // Reaching the next line means nothing was thrown; the stream is freed and the failure
            // recorded by hand, because the catch block needs the exception object.
            XalFree(FDm->OpenFile(n));
            ADD_FAILURE() << "opened";
        } catch (const EDataFileNotFound& e) {
            // The exception carries the name exactly as the caller spelt it, not a normalised
            // form.
            EXPECT_EQ(e.FileName(), n);
            EXPECT_NE(std::string(e.what()).find("not found"), std::string::npos);
        }
        EXPECT_THROW(XalFree(TNewMultiDat::Global()->OpenVirtualStream(n)), EDataFileNotFound);
    }
    // The length of 22 takes in the 20 characters of the name, the NUL and the "x". Without it the
    // string would stop at the NUL and name a file that exists.
    const std::string withNul("Data\\zzGen\\Alpha.qdl\0x", 22);
    EXPECT_FALSE(FDm->FileExists(withNul));
}

TEST_F(DirectoryManagerTest, OpeningWithNoSourceAtAllStillRaisesNotFound) {
    // Empties the global list while the manager is still alive, so a look-up has nothing to ask.
    // The outcome must be the same as for a missing file: the exception from an open, -1 from an
    // age.
    TNewMultiDat::Global()->ReleaseAllSources();
    EXPECT_THROW(XalFree(FDm->OpenFile("Data\\zzGen\\Alpha.qdl")), EDataFileNotFound);
    EXPECT_EQ(FDm->FileAge("Data\\zzGen\\Alpha.qdl"), -1);
}

TEST_F(DirectoryManagerTest, TheRamDiskAnswersBeforeTheDiskForEveryQuestion) {
    // The two sources are the RAM disk and the disk.
    ASSERT_EQ(TNewMultiDat::Global()->GetSourceCount(), 2);
    const std::string name = "Data\\Units\\Beta.QDL";
    // Taken before the name is cached, since afterwards the age comes from the RAM disk. It shows
    // that the disk knew the file too, so the cached copy really hides something.
    const int32_t diskAge = FDm->FileAge(name);
    CacheText(FDm, name, "from memory!");
    const TMemoryStreamInfo* info = FDm->GetRamDisk()->GetCache()->FindInfo(name);
    ASSERT_NE(info, nullptr);
    // Another spelling of the name finds the cached file too.
    EXPECT_EQ(Read("data/units/beta.qdl"), "from memory!");
    EXPECT_EQ(FDm->FileAge("DATA/UNITS/BETA.QDL"), info->XalFileAge);
    // "from memory!" is 12 bytes long, while the file on disk holds 4.
    EXPECT_EQ(TNewMultiDat::Global()->FileSize(name), 12);
    TSuperDataFatComponent* source = nullptr;
    ASSERT_TRUE(TNewMultiDat::Global()->FindSourceOf(name, source));
    EXPECT_EQ(source, FDm->GetRamDisk());
    EXPECT_NE(diskAge, -1);
    // Names the RAM disk lacks fall through to the disk.
    EXPECT_EQ(Read("Data\\zzGen\\Alpha.qdl"), "alpha");
}

TEST_F(DirectoryManagerTest, FileAgeIsTheDiskDateAsAPackedDosDateTime) {
    // A packed DOS time counts seconds in steps of two, so an odd second would be lost. Here the
    // seconds are 20, stored as 10.
    const int64_t when = 1700000000;  // an even second
    ASSERT_TRUE(platform::SetModifiedTime(FRoot + "Data/zzGen/Alpha.qdl", when));
    // The packed form holds local time, so the expected value is converted with the machine's own
    // zone instead of being written as a constant.
    const int32_t expected = int32_t(PackDosDateTime(platform::LocalTimeOf(when)));
    EXPECT_EQ(FDm->FileAge("DATA\\ZZGEN\\alpha.QDL"), expected);
}

TEST_F(DirectoryManagerTest, ListingsMatchMasksAndLeaveOutSkippedFolders) {
    // The mask differs in case from the disk, but the results carry the disk's spelling. The CVS
    // folder is left out, notes.txt fails the mask, and DataLight is a different folder from Data;
    // backup and generated folders are still listed.
    TNewStringList* all = FDm->ListFiles("data\\*.QDL", true);
    EXPECT_EQ(Lines(all), (std::vector<std::string>{
                              "Data\\Units\\BAK\\Old.qdl", "Data\\Units\\Beta.QDL", "Data\\Units\\Deep\\Gamma.qdl",
                              "Data\\Units\\ZZGEN\\Gen.qdl", "Data\\Units\\bak3\\Older.qdl", "Data\\zzGen\\Alpha.qdl"}));
    XalFree(all);

    // Without recursion only the files directly in Units are listed: neither Deep itself nor what
    // it holds.
    TNewStringList* flat = FDm->ListFiles("Data/Units/*", false);
    EXPECT_EQ(Lines(flat), (std::vector<std::string>{"Data\\Units\\Beta.QDL", "Data\\Units\\notes.txt"}));
    XalFree(flat);

    TNewStringList* loader = XalNew<TNewStringList>();
    // The loader's listing is stricter. Of the six names found above it drops four: those below
    // BAK, bak3, ZZGEN and zzGen.
    FDm->FindFilesForLoader(loader, "Data\\*.qdl", true);
    // "zzGen" is a folder step too, whatever its case.
    EXPECT_EQ(Lines(loader), (std::vector<std::string>{"Data\\Units\\Beta.QDL", "Data\\Units\\Deep\\Gamma.qdl"}));
    XalFree(loader);

    // The RAM disk's names come first, the disk's after them.
    CacheText(FDm, "Data\\Units\\Cached.qdl", "c");
    TNewStringList* both = FDm->ListFiles("Data\\Units\\*.qdl", false);
    // The order is what matters here, so the list is read unsorted; the count is asserted first
    // because the next line reads entry 0.
    ASSERT_EQ(both->GetCount(), 2);
    EXPECT_EQ(both->GetString(0), "Data\\Units\\Cached.qdl");
    XalFree(both);

    // A mask that climbs out of the root lists nothing.
    TNewStringList* out = FDm->ListFiles("..\\*", true);
    EXPECT_EQ(out->GetCount(), 0);
    XalFree(out);
}

TEST_F(DirectoryManagerTest, FindFilesByNameBelowAFolder) {
    // A second file of the same name, in another folder and another case: the search must return
    // both, each spelt as on disk.
    Write("Data/Other/beta.qdl", "other");
    TNewStringList* list = XalNew<TNewStringList>();
    TNewMultiDat::Global()->FindFiles(list, "DATA", "BETA.qdl");
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"Data\\Other\\beta.qdl", "Data\\Units\\Beta.QDL"}));
    XalFree(list);
}

TEST_F(DirectoryManagerTest, VirtualStreamsSeekFromTheEndAtSizePlusOffset) {
    CacheText(FDm, "Data\\Ram.bin", "0123456789");
    Write("Data/Disk.bin", "0123456789");
    for (const char* name : {"Data\\Ram.bin", "data/DISK.bin"}) {
        SCOPED_TRACE(name);
        // The same steps run on a cached file and on a disk file, so both kinds of stream must
        // agree on positions and sizes.
        TVirtualFileStream* v = TNewMultiDat::Global()->OpenVirtualStream(name);
        EXPECT_EQ(v->GetSize(), 10);
        // The offset is added to the size: 10 - 4 = 6, which leaves 4 bytes for a read that asks
        // for 8.
        EXPECT_EQ(v->Seek(-4, TSeekOrigin::End), 6);
        char buf[8] = {};
        EXPECT_EQ(v->Read(buf, 8), 4u);
        EXPECT_EQ(std::string(buf, 4), "6789");
        EXPECT_EQ(v->Seek(0, TSeekOrigin::End), 10);
        EXPECT_EQ(v->Seek(-3, TSeekOrigin::Current), 7);
        // Before the start: the position stays.
        EXPECT_EQ(v->Seek(-11, TSeekOrigin::End), 7);
        // The refused seek above aimed at 10 - 11 = -1 and returned the old position, 7, so
        // callers learn of the refusal from the position and not from an exception.
        EXPECT_EQ(v->Seek(2, TSeekOrigin::Beginning), 2);
        EXPECT_EQ(v->GetPosition(), 2);
        XalFree(v);
    }
}

TEST_F(DirectoryManagerTest, LayoutShortPathsAndRegistration) {
    TDirectoryManagerData* d = DirectoryManagerData();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetShortPath(), "");
    const struct {
        TDMPath* Node;
        const char* Short;
    } cases[] = {
        {d->FData, "Data\\"},
        {d->FGlobalParamSon, "DataLight\\GlobalParam\\Son\\"},
        {d->FXFiles3, "Data\\XFiles3\\"},
        {d->FTaskHistory->GetXalLog(), "TaskHistory\\XalLog\\"},
        {d->FRessourceList, "Data\\RessourceList\\"},
        {d->FCacheFrameX, "CacheFrameX\\"},
    };
    // Short paths are relative to the root, use backslashes and end with one; each node's path
    // includes the folders above it.
    for (const auto& c : cases) EXPECT_EQ(c.Node->GetShortPath(), c.Short);
    // The full path puts the root in front and uses "/" where the short path has backslashes.
    EXPECT_EQ(d->FGlobalParam->GetFullPath(), FRoot + "DataLight/GlobalParam/");
    EXPECT_EQ(GetStrProp(d->FSave, "ShortPath"), "Save\\");

    // RegisterInDatabase takes no argument, so the database has to exist before the call.
    TQDLDatabase* db = XalNew<TQDLDatabase>();
    d->RegisterInDatabase();
    EXPECT_EQ(db->FindObject("System/DirectoryManagerData"), d);
    XalFree(db);
}

TEST_F(DirectoryManagerTest, PathHelpers) {
    // A path outside the root comes back unchanged; one below it loses the root but keeps its "/"
    // separators. GetRelativePath, further down, also turns them into backslashes.
    EXPECT_EQ(FDm->CutRoot("/elsewhere/Data/x.qdl"), "/elsewhere/Data/x.qdl");
    EXPECT_EQ(FDm->CutRoot(FRoot + "Data/x.qdl"), "Data/x.qdl");
    EXPECT_TRUE(FDm->IsUnderRoot(FRoot + "Data"));
    EXPECT_EQ(FDm->MakeRelative(FRoot + "Data/x.qdl"), "Data/x.qdl");
    EXPECT_EQ(FDm->GetRelativePath(FRoot + "Data/Units/x.qdl"), "Data\\Units\\x.qdl");
    // The two paths share "/a", so the result climbs one step out of "x" and then goes down
    // through "b" and "c".
    EXPECT_EQ(TDirectoryManager::RelativePathFrom("/a/b/c/f.txt", "/a/x/"), "..\\b\\c\\f.txt");
    // Leading backslashes go, and each run inside the path shrinks to one.
    EXPECT_EQ(TDirectoryManager::CleanBackslashes("\\Data\\\\Units\\\\\\x"), "Data\\Units\\x");
    // Textures: the ".b16" form alone is enough.
    Write("Data/IMTexture/Wall.b16", "b16");
    EXPECT_TRUE(FDm->TextureExists("Data\\IMTexture\\Wall.tga"));
    EXPECT_FALSE(FDm->TargaExists("Data\\IMTexture\\Wall.bmp"));
}

TEST_F(DirectoryManagerTest, SetRootMovesFullPathsButNotLookups) {
    // Passed without a final "/", which the manager adds. The folder is never created: only the
    // reported paths change, while the sources go on reading the tree they were made for.
    FDm->SetRoot(FTemp.Path + "/Other");
    EXPECT_EQ(FDm->GetRoot(), FTemp.Path + "/Other/");
    EXPECT_EQ(DirectoryManagerData()->FData->GetFullPath(), FTemp.Path + "/Other/Data/");
    EXPECT_EQ(Read("Data\\zzGen\\Alpha.qdl"), "alpha");
}

TEST_F(DirectoryManagerTest, MissingFileFallsBackToTheDefaultWithAWarning) {
    std::string name = "Data\\IMTexture\\Missing.bmp";
    // `name` is passed in and out: the file is missing, so it is replaced by the default and one
    // dialog is shown, naming the missing file.
    FDm->CheckFileOrDefault(name, "Data\\zzGen\\Alpha.qdl");
    EXPECT_EQ(name, "Data\\zzGen\\Alpha.qdl");
    ASSERT_EQ(FDialogs.Headless.Shown().size(), 1u);
    EXPECT_NE(FDialogs.Headless.Last().Text.find("Missing.bmp"), std::string::npos);
    // `name` now holds a file that exists, so this second call must leave it alone and ignore the
    // default.
    FDm->CheckFileOrDefault(name, "unused");
    EXPECT_EQ(name, "Data\\zzGen\\Alpha.qdl");
}

TEST_F(DirectoryManagerTest, ANewManagerTakesOverTheLookupsAndEachReleasesOnlyItsOwn) {
    TTempFolder other;
    platform::CreateFolders(other.Path + "/Data");
    platform::WriteWholeFile(other.Path + "/Data/Only.qdl", "only");
    // Creating a manager makes it the global one and replaces the first one's sources. The count
    // therefore stays at 2 instead of growing to 4, and names from the first tree are no longer
    // found.
    TDirectoryManager* second = TDirectoryManager::CreateOnRoot(other.Path);
    EXPECT_EQ(DirectoryManager(), second);
    EXPECT_EQ(TNewMultiDat::Global()->GetSourceCount(), 2);
    EXPECT_TRUE(second->FileExists("data\\only.QDL"));
    EXPECT_FALSE(second->FileExists("Data\\zzGen\\Alpha.qdl"));
    // The first manager goes without touching the second's sources.
    XalFree(FDm);
    // TearDown frees FDm as well, so the pointer is cleared to keep the first manager from being
    // freed twice.
    FDm = nullptr;
    EXPECT_TRUE(second->FileExists("Data\\Only.qdl"));
    XalFree(second);
    // The second manager was the current one, so freeing it empties the source list and clears the
    // global pointer.
    EXPECT_EQ(TNewMultiDat::Global()->GetSourceCount(), 0);
    EXPECT_EQ(DirectoryManager(), nullptr);
}

TEST(PileCurrentDirTest, FoldersStackWithoutMovingTheProcess) {
    TTempFolder t;
    platform::CreateFolders(t.Path + "/Sub/Deeper");
    platform::WriteWholeFile(t.Path + "/Sub/File.TXT", "abc");
    const std::string cwd = platform::CurrentFolder();
    TPileCurrentDir* p = TPileCurrentDir::Global();
    // The pile is global and may already hold folders, so the test compares with the depth it
    // started from, not with zero.
    const int depth = p->GetDepth();
    p->PushDir(t.Path + "/SUB");
    // A relative folder is taken from the top of the pile, here Sub, and the stored path gets the
    // disk's spelling: "deeper" becomes "Deeper".
    p->PushDir("deeper");
    EXPECT_EQ(p->GetCurrentDir(), t.Path + "/Sub/Deeper");
    EXPECT_TRUE(p->FileExists("../file.txt"));
    EXPECT_EQ(p->FileSize("..\\FILE.txt"), 3);
    EXPECT_EQ(platform::CurrentFolder(), cwd);
    // Back in Sub, so the plain "file.txt" below resolves there; from Deeper it needed "..".
    p->PopDir();
    TXalMemoryStream* s = p->LoadToStream("file.txt");
    EXPECT_EQ(s->GetSize(), 3);
    XalFree(s);
    EXPECT_THROW(p->LoadToStream("none.txt"), EDataFileNotFound);
    // The Copy folder does not exist yet; the copy has to create it inside the pile's current
    // folder.
    EXPECT_TRUE(p->CopyFile("File.txt", "Copy/Made.txt"));
    EXPECT_TRUE(platform::FileExists(t.Path + "/Sub/Copy/Made.txt"));
    p->PopDir();
    EXPECT_EQ(p->GetDepth(), depth);
    EXPECT_EQ(platform::CurrentFolder(), cwd);
}

namespace {
// The task hook is a plain function without arguments, so the counter and the manager it uses have
// to be globals.
int gTaskRuns = 0;
TDirectoryManager* gOpener = nullptr;
// An ultra-rapid task that itself opens a file: it must not run again from inside.
void OpeningTask() {
    ++gTaskRuns;
    XalFree(gOpener->OpenFile("Data\\Units\\Beta.QDL"));
}
}  // namespace

TEST_F(DirectoryManagerTest, TasksRunAfterEachOpenNeverFromInsideThemselves) {
    gTaskRuns = 0;
    gOpener = FDm;
    // From here each open runs the task, which opens a file of its own. If that inner open ran the
    // task again, the calls would nest without end.
    QDLImports().UltraRapidTasks = &OpeningTask;
    EXPECT_EQ(Read("Data\\zzGen\\Alpha.qdl"), "alpha");
    EXPECT_EQ(Read("Data\\zzGen\\Alpha.qdl"), "alpha");
    // Unhooked before the check, so that no later test runs the task with a pointer to a manager
    // that has been freed.
    QDLImports().UltraRapidTasks = nullptr;
    // Two opens by the test give two runs; the opens made inside the task add none.
    EXPECT_EQ(gTaskRuns, 2);
}

TEST_F(DirectoryManagerTest, StartUpOptionsMoveTheRootAndKeepDiskFilesInTheRamDiskWhenAsked) {
    // Uses the process's command line object if there is one and creates it otherwise. It is not
    // freed here, which is why the options are reset at the end.
    TXalLigneCommande* cl = XalLigneCommande() ? XalLigneCommande() : XalNew<TXalLigneCommande>();
    cl->Declare({"-datapath", "-datapacker", "-UseRamDisk"});
    // "-datapath" is taken from the program's folder; reach the temp tree from there.
    const std::string rel = std::filesystem::relative(FTemp.Path + "/Moved", GetExeDir()).string();
    // The root is built as the "-datapath" folder plus "Kardun/", so the new tree needs that level
    // too.
    platform::CreateFolders(FTemp.Path + "/Moved/Kardun/Data");
    platform::WriteWholeFile(FTemp.Path + "/Moved/Kardun/Data/Here.qdl", "moved");
    cl->SetValue("-datapath", rel);
    cl->SetValue("-datapacker", "0");
    // Unlike SetRoot, this moves the look-ups as well: the new tree answers and the old one's
    // Alpha.qdl is no longer found.
    FDm->ApplyStartupOptions();
    EXPECT_EQ(FDm->GetRoot(), FTemp.Path + "/Moved/Kardun/");
    EXPECT_EQ(Read("data\\HERE.qdl"), "moved");
    EXPECT_FALSE(FDm->FileExists("Data\\zzGen\\Alpha.qdl"));

    // Kept in the RAM disk only with both the option and the manager's switch.
    cl->SetValue("-UseRamDisk", "1");
    // Read only for its side effect: the option is on but the manager's switch is still off, so
    // nothing may be cached. The same read is repeated once the switch is on.
    Read("Data\\Here.qdl");
    EXPECT_FALSE(FDm->GetRamDisk()->GetCache()->Contains("Data\\Here.qdl"));
    FDm->SetCacheToRamDisk(true);
    Read("Data/Here.qdl");
    EXPECT_TRUE(FDm->GetRamDisk()->GetCache()->Contains("Data\\Here.qdl"));

    // No data pack can be read yet: refused, and the disk keeps answering.
    cl->SetValue("-datapath", "");
    cl->SetValue("-datapacker", "1");
    EXPECT_THROW(FDm->ApplyStartupOptions(), EXalError);
    // The refusal must come before any source is replaced: the tree set up earlier in this test
    // still answers.
    EXPECT_EQ(Read("Data\\Here.qdl"), "moved");
    cl->SetValue("-datapacker", "0");
    cl->SetValue("-UseRamDisk", "0");
}

namespace {

// A pack's file table in miniature: names and their contents, found without regard to case.
class TTinyPack : public TSuperDataFatComponent {
    XAL_CLASS(TTinyPack, TSuperDataFatComponent)
public:
    // The list is created after the base class has finished its own construction and freed before
    // the base class releases its resources.
    void AfterConstruction() override {
        TSuperDataFatComponent::AfterConstruction();
        FNames = XalNew<TNewStringList>();
        for (const char* n : {"Data\\Units\\ZZGEN\\Beta.QDLBin", "Data\\Other\\ZZGEN\\ZZGEN\\Beta.aQDLBin",
                              "DataLight\\ModeDemo\\demo.demo", "Data\\Units\\ZZGEN\\Gamma.QDLBin"})
            FNames->Add(n);
    }
    void ReleaseResources() override {
        XalFreeAndNil(FNames);
        TSuperDataFatComponent::ReleaseResources();
    }
    bool IsDataPack() const override { return true; }
    bool FileExists(std::string_view name, void*& info) override {
        // Cleared on each call, since this pack finds its entries by name alone and has nothing to
        // hand to a later open.
        info = nullptr;
        for (int i = 0; i < FNames->GetCount(); ++i)
            if (XalSameTextAZ(FNames->GetString(i), name)) return true;
        return false;
    }
    // Both listings pass the pack's names to helpers that do the matching, so the tests below
    // check those shared rules rather than code written for this class.
    void FindFilesIn(TNewStringList* list, std::string_view folder, std::string_view fileName) override {
        AddNamesInFolder(list, *FNames, folder, fileName);
    }
    void FindFiles(TNewStringList* list, std::string_view mask, bool recursive) override {
        AddNamesMatchingMask(list, *FNames, mask, recursive);
    }
    TNewStringList* FNames = nullptr;
};

// Makes the opener throw, so one function serves for both an unreadable pack and a good one.
bool gPackFails = false;
TSuperDataFatComponent* OpenTinyPack(const std::string& path) {
    if (gPackFails) throw EXalError("cannot read " + path);
    return XalNew<TTinyPack>();
}

}  // namespace

XAL_IMPLEMENT_CLASS(TTinyPack)

TEST_F(DirectoryManagerTest, ADataPackReplacesTheDiskAndAnswersDataLanguageLookups) {
    // No reader: refused, the disk still answers.
    TDirectoryManager::SetDataPackOpener(nullptr);
    EXPECT_THROW(FDm->UseDataPack(), EXalError);
    // Now a reader is set but fails. In both cases the disk must stay in the list and pack mode
    // must stay off.
    gPackFails = true;
    TDirectoryManager::SetDataPackOpener(&OpenTinyPack);
    EXPECT_THROW(FDm->UseDataPack(), EXalError);
    EXPECT_EQ(Read("Data\\zzGen\\Alpha.qdl"), "alpha");
    EXPECT_FALSE(TNewMultiDat::Global()->IsDataPackMode());

    gPackFails = false;
    FDm->UseDataPack();
    // The opener belongs to the class, not to one manager, so it is cleared for later tests; the
    // pack already opened stays in use.
    TDirectoryManager::SetDataPackOpener(nullptr);
    TNewMultiDat* list = TNewMultiDat::Global();
    EXPECT_TRUE(list->IsDataPackMode());
    EXPECT_EQ(list->GetSourceCount(), 2);  // and the cache of what is generated from it
    EXPECT_TRUE(FDm->IsDemoMode());
    EXPECT_TRUE(list->IsInDataPack("data\\units\\zzgen\\beta.qdlbin"));
    // Alpha.qdl is still in the temp tree, so not finding it shows that the disk is no longer
    // asked.
    EXPECT_FALSE(FDm->FileExists("Data\\zzGen\\Alpha.qdl"));
    // A name the pack lacks is reported as missing, not handed to the pack.
    EXPECT_THROW(XalFree(FDm->OpenFile("Data\\zzGen\\Alpha.qdl")), EDataFileNotFound);

    // Data-language names come back as the text files the packed binaries stand for.
    TNewStringList* found = XalNew<TNewStringList>();
    list->FindFiles(found, "Data", "beta.QDL");
    // The packed entry is "Data\\Units\\ZZGEN\\Beta.QDLBin"; the ZZGEN step and the "Bin" ending
    // are dropped to give the text's name.
    EXPECT_EQ(Lines(found), (std::vector<std::string>{"Data\\Units\\Beta.QDL"}));
    found->Clear();
    // Those texts are generated themselves: only the binary's own "ZZGEN" step goes.
    list->FindFiles(found, "Data", "Beta.QDLNOZZGEN");
    // The entry "Data\\Other\\ZZGEN\\ZZGEN\\Beta.aQDLBin" has two such steps; one is removed and
    // the other stays as part of the text's own path.
    EXPECT_EQ(Lines(found), (std::vector<std::string>{"Data\\Other\\ZZGEN\\Beta.QDLNOZZGEN"}));
    found->Clear();
    // Without the loader's hook a pack lists its own entries, filtered as usual.
    list->FindFilesForLoader(found, "Data\\*", true);
    // The three entries below Data all have a ZZGEN step, which the loader's filter drops, and
    // demo.demo lies below DataLight, outside the mask.
    EXPECT_EQ(found->GetCount(), 0);
    XalFree(found);
}

TEST(DataRootTest, TheStartUpRootIsTheSourceTreesDataFolder) {
    // Needs a process without a manager, so tests that ran earlier must have freed theirs.
    ASSERT_EQ(DirectoryManager(), nullptr);
    CreateDataSourceSingletons();
    TDirectoryManager* dm = DirectoryManager();
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->GetRoot(), TDirectoryManager::BuildDataRoot());
    // The comparison with the source tree is made only when the variable is set; the other checks
    // do not depend on it.
    if (const char* src = std::getenv("XAL_TEST_SOURCE_DIR")) {
        EXPECT_EQ(std::filesystem::path(dm->GetRoot()), std::filesystem::path(std::string(src) + "/data/Kardun/"));
    }
    EXPECT_TRUE(dm->DirectoryExists("Data"));
    EXPECT_TRUE(dm->DirectoryExists("dataLIGHT"));
    // Frees the start-up manager so that a later test again begins with none.
    XalFree(dm);
}
