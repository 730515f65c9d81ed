/*
 * Checks the file layer: paths in any letter case and with either slash are resolved to the names
 * on disk, and walking, status calls and whole-file reads and writes accept such paths too. Other
 * tests cover joining names below a root, replacing files through a temporary one, and a lock
 * between two processes. Tests that touch the disk work in a temporary folder of their own.
 * FailWholeFileStepForTest stays armed until it is set to 0, so each use is followed by a reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/UserStore.h"
#include "platform/TempFolder.h"

using namespace platform;

namespace {

// Creates the file or replaces its content. The folder must exist already, since a stream that
// fails to open is not reported here.
void Touch(const std::string& path, const std::string& text = "x") {
    std::ofstream(path, std::ios::binary) << text;
}

// A small tree whose names mix cases, with folder names that look like patterns.
struct TTree {
    TTree() {
        // Makes the missing parents as well, Data and Units here. All folders come before the
        // files, because Touch does not create them.
        CreateFolders(T / "Data/Units/C++");
        CreateFolders(T / "Data/a[1]");
        CreateFolders(T / "Data/Units/Sub");
        Touch(T / "Data/Units/Warrior.QDL");
        Touch(T / "Data/Units/archer.qdl");
        Touch(T / "Data/Units/Sub/Mage.qdl");
        Touch(T / "Data/Units/C++/plus.qdl");
        Touch(T / "Data/a[1]/x.txt");
        Touch(T / "Data/a1.txt");
        Touch(T / "Data/readme.txt");
    }
    std::vector<std::string> Walk(const std::string& folder, const std::string& mask, bool recursive) {
        std::vector<std::string> out;
        // Cuts off the temporary folder and its slash, so results start with "Data/" and can be
        // compared with fixed texts.
        WalkFiles(folder, mask, recursive, [&](const std::string& p) { out.push_back(p.substr(T.Path.size() + 1)); });
        // Folders are listed in no fixed order, so the result is sorted by bytes. Capitals come
        // first: "Warrior.QDL" stands before "archer.qdl".
        std::sort(out.begin(), out.end());
        return out;
    }
    // Members are built before the constructor body runs, so the folder is there when the tree is
    // filled.
    TTempFolder T;
};

}  // namespace

TEST(FileSystem, ResolvesEachComponentWithoutRegardToCase) {
    TTree tree;
    const std::string root = tree.T.Path;
    EXPECT_EQ(ResolvePath(root + "\\DATA\\units\\WARRIOR.qdl"), root + "/Data/Units/Warrior.QDL");
    EXPECT_EQ(ResolvePath(root + "/data/UNITS/sub/mage.QDL"), root + "/Data/Units/Sub/Mage.qdl");
    // The missing tail is kept as given, so the path can be used to create it.
    EXPECT_EQ(ResolvePath(root + "\\data\\NewFolder\\New.txt"), root + "/Data/NewFolder/New.txt");
    EXPECT_TRUE(FileExists(root + "\\data\\units\\ARCHER.QDL"));
    // A folder is not a file, even though the path resolves.
    EXPECT_FALSE(FileExists(root + "\\data\\units"));
    EXPECT_TRUE(FolderExists(root + "\\data\\units\\"));

    // The cache notices a file created after the folder was listed.
    Touch(root + "/Data/Units/Late.qdl");
    EXPECT_EQ(ResolvePath(root + "/data/units/LATE.QDL"), root + "/Data/Units/Late.qdl");
    // A remembered answer that no longer exists is resolved again.
    DeleteFileAt(root + "/Data/Units/Late.qdl");
    // The same request gave "Late.qdl" a moment ago; now only "LATE.qdl" exists and must be found.
    Touch(root + "/Data/Units/LATE.qdl");
    EXPECT_EQ(ResolvePath(root + "/data/units/LATE.QDL"), root + "/Data/Units/LATE.qdl");
}

TEST(FileSystem, MasksAreGlobsAndEveryOtherCharacterIsLiteral) {
    // A mask must cover the whole name, without regard to case. "?" stands for exactly one
    // character, so "?.txt" refuses both ".txt" and "ab.txt"; "*" may stand for none. In "aXbYbZc"
    // the second "*" of "a*b*c" takes "YbZ", while "aXbYbZ" fails for want of a final c.
    struct TCase {
        const char* Mask;
        const char* Text;
        bool Match;
    } cases[] = {
        {"*.qdl", "Warrior.QDL", true},  {"*.qdl", "Warrior.qdlx", false}, {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},      {"?.txt", ".txt", false},         {"a[1]", "a[1]", true},
        {"a[1]", "a1", false},           {"C++", "C++", true},             {"C++", "CCC", false},
        {"a.b", "axb", false},           {"*", "", true},                  {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},      {"$x(1)", "$X(1)", true},         {"", "", true},
    };
    for (const TCase& c : cases) EXPECT_EQ(MatchMask(c.Mask, c.Text), c.Match) << c.Mask << " vs " << c.Text;
}

TEST(FileSystem, WalksFoldersWithMasks) {
    TTree tree;
    // Spelt in lower case on purpose: the results must still carry the "Data" found on disk.
    const std::string data = tree.T / "data";
    using V = std::vector<std::string>;
    EXPECT_EQ(tree.Walk(data + "/units", "*.qdl", false), (V{"Data/Units/Warrior.QDL", "Data/Units/archer.qdl"}));
    EXPECT_EQ(tree.Walk(data + "/units", "*.QDL", true),
              (V{"Data/Units/C++/plus.qdl", "Data/Units/Sub/Mage.qdl", "Data/Units/Warrior.QDL", "Data/Units/archer.qdl"}));
    // A folder named like a pattern is walked and matched as itself.
    EXPECT_EQ(tree.Walk(tree.T / "Data/A[1]", "*", false), (V{"Data/a[1]/x.txt"}));
    EXPECT_EQ(tree.Walk(data + "/Units/c++", "PLUS.*", false), (V{"Data/Units/C++/plus.qdl"}));
    EXPECT_EQ(tree.Walk(data, "a?.txt", false), (V{"Data/a1.txt"}));
    // A missing folder gives an empty result and not an error.
    EXPECT_TRUE(tree.Walk(data + "/missing", "*", true).empty());

    std::vector<std::string> seen;
    // The second callback is asked about folders, and answering false keeps the walk out of them.
    // Refusing paths with "Sub" must keep Mage.qdl from being reported.
    WalkFiles(data + "/units", "*", true, [&](const std::string& p) { seen.push_back(p); },
              [](const std::string& folder) { return folder.find("Sub") == std::string::npos; });
    for (const auto& p : seen) EXPECT_EQ(p.find("Mage"), std::string::npos);
}

TEST(FileSystem, ReadOnlyIsTheOwnersWriteBitAndTimesReadBack) {
    TTempFolder t;
    const std::string f = t / "File.txt";
    Touch(f, "hello");
    EXPECT_FALSE(IsReadOnly(t / "FILE.TXT"));
    ASSERT_TRUE(SetReadOnly(t / "file.txt", true));
    EXPECT_TRUE(IsReadOnly(f));
    ASSERT_TRUE(SetReadOnly(f, false));
    EXPECT_FALSE(IsReadOnly(f));
    ASSERT_TRUE(SetModifiedTime(f, 1000000000));
    EXPECT_EQ(GetFileStatus(f).ModifiedUnix, 1000000000);
    EXPECT_EQ(FileSize(t / "FILE.txt"), 5);
    // A missing file gives -1, which keeps it apart from an empty one.
    EXPECT_EQ(FileSize(t / "none"), -1);
    std::string bytes;
    // The length is given because a string built from the bare literal would end at the zero byte.
    ASSERT_TRUE(WriteWholeFile(t / "new.bin", std::string("a\0b", 3)));
    ASSERT_TRUE(ReadWholeFile(t / "NEW.BIN", bytes));
    EXPECT_EQ(bytes, std::string("a\0b", 3));
    EXPECT_TRUE(DeleteFileAt(t / "New.Bin"));
    EXPECT_FALSE(FileExists(t / "new.bin"));
}

TEST(FileSystem, NeverChangesTheCurrentFolder) {
    TTree tree;
    // The current folder belongs to the whole process; a walk that changed it would shift the
    // relative paths of all other code.
    const std::string before = CurrentFolder();
    tree.Walk(tree.T / "Data", "*", true);
    ResolvePath(tree.T / "DATA/UNITS/sub");
    EXPECT_EQ(CurrentFolder(), before);
}

TEST(FileSystem, DataNamesStayBelowTheirRoot) {
    // ".." may climb back to the root but not above it. "Data\Units\..\..\Top.qdl" goes two down
    // and two up and gives /r/Top.qdl, while "Data\..\..\x" goes up once more than down and is
    // refused. Leading and doubled separators and "." drop out, and a drive prefix is refused.
    const struct {
        const char* Name;
        const char* Joined;  // nullptr: refused
    } cases[] = {
        {"Data\\Units\\A.qdl", "/r/Data/Units/A.qdl"},
        {"\\Data//Units\\.\\A.qdl", "/r/Data/Units/A.qdl"},
        {"Data\\Units\\..\\..\\Top.qdl", "/r/Top.qdl"},
        {"Data\\", "/r/Data/"},
        {"", "/r/"},
        {"..\\x", nullptr},
        {"Data\\..\\..\\x", nullptr},
        {"/../etc/passwd", nullptr},
        {"C:\\Windows\\x", nullptr},
        {"c:x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A refused name must leave the output as it was.
        std::string out = "untouched";
        EXPECT_EQ(JoinBelowRoot("/r", c.Name, out), c.Joined != nullptr);
        EXPECT_EQ(out, c.Joined ? c.Joined : "untouched");
    }
    std::string out;
    // A zero byte is refused because system calls would end the path there and see a different
    // name.
    EXPECT_FALSE(JoinBelowRoot("/r", std::string_view("a\0b", 3), out));
}

TEST(FileSystem, PlainComponentsAreSingleSafeNames) {
    // Dots inside a name are fine; only the complete names "." and ".." are refused, along with
    // separators, drive prefixes and the empty name.
    for (const char* ok : {"Save1.sav", "Arène", "a..b", ".hidden"}) EXPECT_TRUE(IsPlainComponent(ok)) << ok;
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:x", "/abs"}) EXPECT_FALSE(IsPlainComponent(bad)) << bad;
    EXPECT_FALSE(IsPlainComponent(std::string_view("a\0b", 3)));
}

TEST(FileSystem, AWholeFileWriteFailingAtAnyStepKeepsTheOldFile) {
    TTempFolder t;
    const std::string f = t / "settings.bin";
    ASSERT_TRUE(WriteWholeFile(f, "old"));
    // Makes each step of the write fail in turn. Step 2 is the flush, which the test for generated
    // files relies on.
    for (int step : {1, 2, 3}) {
        SCOPED_TRACE(step);
        FailWholeFileStepForTest(step);
        const bool wrote = WriteWholeFile(f, "new bytes");
        // Disarmed before the assertions, since a failing ASSERT leaves the test at once and would
        // leave the switch on for later tests.
        FailWholeFileStepForTest(0);
        EXPECT_FALSE(wrote);
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(f, bytes));
        EXPECT_EQ(bytes, "old");
        // Nothing half-written is left beside it.
        EXPECT_EQ(ListFolder(t.Path).size(), 1u);
    }
    ASSERT_TRUE(WriteWholeFile(f, "new bytes"));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(f, bytes));
    EXPECT_EQ(bytes, "new bytes");
}

// Generated files are renamed into place without the flush (their readers check them and make
// them again); everything else is still flushed, so a failing flush still refuses it.
TEST(FileSystem, OnlyGeneratedFilesAreWrittenWithoutAFlush) {
    TTempFolder t;
    // Moves the cache into the temporary folder. This has to come before UserCacheFolder is asked
    // for its path.
    const TScopedEnv env("XDG_CACHE_HOME", t / "cache");
    const std::string cache = UserCacheFolder();
    const struct {
        std::string Path;
        // A file counts as generated when it lies in the cache or below a folder whose name starts
        // with zzGen in any case, such as "ZZGEN_2". "zzGen.txt" is a file and not a folder,
        // "zzGe" is too short, and a bare "zzGen" has nothing below it.
        bool Generated;
    } cases[] = {
        {t / "zzGen/bar.qdlBin", true},
        {t / "Data/ZZGEN_2/Lod.ogg", true},
        {t / "zzGenInter/x/y.bmp2", true},
        {cache + "Data/zz/bar.bin", true},
        {t / "Data/zzGen.txt", false},
        {t / "Data/zzGe/x", false},
        {t / "Saves/Save1.sav", false},
        {"zzGen", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(IsGeneratedFilePath(c.Path), c.Generated);
    }
    for (const char* name : {"zzGen/bar.qdlBin", "Data/Save1.sav"}) {
        SCOPED_TRACE(name);
        const std::string f = t / name;
        ASSERT_TRUE(CreateFolders(f.substr(0, f.find_last_of('/'))));
        // Makes the flush fail. A generated file skips that step, so its write succeeds, while the
        // saved game's write is refused.
        FailWholeFileStepForTest(2);
        const bool wrote = WriteWholeFile(f, "bytes");
        FailWholeFileStepForTest(0);
        EXPECT_EQ(wrote, IsGeneratedFilePath(f));
    }
}

// A link planted where a write puts its temporary file (or a stale file of an interrupted
// write) is removed, never written through: what it points at keeps its bytes.
TEST(FileSystem, TemporaryFilesNeverFollowAPlantedLink) {
    TTempFolder t;
    const std::string victim = t / "victim.txt";
    ASSERT_TRUE(WriteWholeFile(victim, "precious"));
    const std::string target = t / "settings.bin";
    // Must match the name WriteWholeFile gives its temporary file, the target plus ".tmp" and the
    // process id; otherwise the planted link would not be in its way.
    const std::string tmp = target + ".tmp" + std::to_string(::getpid());
    ASSERT_EQ(::symlink(victim.c_str(), tmp.c_str()), 0);
    ASSERT_TRUE(WriteWholeFile(target, "new bytes"));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(victim, bytes));
    EXPECT_EQ(bytes, "precious");
    ASSERT_TRUE(ReadWholeFile(target, bytes));
    EXPECT_EQ(bytes, "new bytes");

    // The helper itself: a link, a dangling link and a stale file all give way to a new,
    // empty file; a link in place of a file to reopen is refused.
    const std::string beside = t / "pack.dat.new";
    for (const char* planted : {"link", "dangling", "stale"}) {
        SCOPED_TRACE(planted);
        ::unlink(beside.c_str());
        // Held as a string so that == compares the text and not the pointers.
        const std::string kind = planted;
        if (kind == "link") {
            ASSERT_EQ(::symlink(victim.c_str(), beside.c_str()), 0);
        } else if (kind == "dangling") {
            ASSERT_EQ(::symlink((t / "nowhere").c_str(), beside.c_str()), 0);
        } else {
            ASSERT_TRUE(WriteWholeFile(beside, "old entries"));
        }
        const int fd = CreateTempFile(beside);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
        // Just "x" is left, so in the stale case the old entries are gone and were not merely
        // overwritten at the start.
        ASSERT_TRUE(ReadWholeFile(beside, bytes));
        EXPECT_EQ(bytes, "x");
        // Writing through the dangling link would have created this file.
        EXPECT_FALSE(FileExists(t / "nowhere"));
        ASSERT_TRUE(ReadWholeFile(victim, bytes));
        EXPECT_EQ(bytes, "precious");
    }
    ::unlink(beside.c_str());
    ASSERT_EQ(::symlink(victim.c_str(), beside.c_str()), 0);
    // Reopening does not clear the link away as creating does; it refuses with a negative
    // descriptor.
    EXPECT_LT(ReopenTempFile(beside), 0);
}

namespace {

// Whether the kernel lists a lock request of `pid` that waits ("->" in /proc/locks), polled
// until it does or about ten seconds have passed.
bool WaitsForALock(pid_t pid) {
    // The spaces on both sides keep process 12 from matching 123.
    const std::string who = " " + std::to_string(pid) + " ";
    for (int i = 0; i < 10000; ++i) {
        // Opened anew on each try, to read the current list of locks.
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);)
            if (line.find("->") != std::string::npos && line.find(who) != std::string::npos) return true;
        ::usleep(1000);
    }
    return false;
}

}  // namespace

TEST(FileSystem, AFileLockMakesOtherProcessesWait) {
    TTempFolder t;
    const std::string lockFile = t / "pack.lock", log = t / "order.txt";
    // The pipe only carries a signal: the child blocks on it until the parent has the lock and
    // writes one byte.
    int toChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which runs no destructors, so it cannot clean up the
    // temporary folder the parent still uses. Codes 2 and 3 tell which step failed.
    if (child == 0) {
        char c;
        // Wait until the parent holds the lock, then ask for it.
        if (::read(toChild[0], &c, 1) != 1) ::_exit(2);
        {
            // The inner block releases the lock by the destructor, which _exit would not run.
            TFileLock lock(lockFile);
            std::FILE* out = std::fopen(log.c_str(), "a");
            if (!out) ::_exit(3);
            std::fputs("child\n", out);
            std::fclose(out);
        }
        ::_exit(0);
    }
    {
        TFileLock lock(lockFile);
        ASSERT_TRUE(lock.Locked());
        ASSERT_EQ(::write(toChild[1], "x", 1), 1);
        // Writes its line only after the child is seen waiting, so the order in the log comes from
        // the lock and not from lucky timing.
        EXPECT_TRUE(WaitsForALock(child)) << "the other process never waited for the lock";
        std::FILE* out = std::fopen(log.c_str(), "a");
        ASSERT_NE(out, nullptr);
        std::fputs("parent\n", out);
        std::fclose(out);
    }
    int status = 0;
    // Has to come after the block above: the child needs the lock to finish, so waiting for it
    // while holding the lock would never end.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(toChild[0]);
    ::close(toChild[1]);
    std::string order;
    ASSERT_TRUE(ReadWholeFile(log, order));
    EXPECT_EQ(order, "parent\nchild\n");
}
