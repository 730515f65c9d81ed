// Every file the program writes goes through one writer: a temporary file, flushed, renamed
// over the target. A link planted at the name is replaced, never written through; a process
// killed before its rename leaves the old file and a temporary one the next write removes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/Bitmap.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "TempFolder.h"

namespace {

std::string Slurp(const std::string& path) {
    std::string bytes;
    platform::ReadWholeFile(path, bytes);
    return bytes;
}

bool IsLink(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_symlink(path, ec);
}

}  // namespace

TEST(AtomicWrite, APlantedLinkIsReplacedNotWrittenThrough) {
    TTempFolder t;
    ASSERT_TRUE(platform::WriteWholeFile(t / "outside", "keep"));
    const struct {
        const char* name;
        std::function<void(const std::string&)> write;
    } writers[] = {
        {"WriteWholeFile", [](const std::string& p) { ASSERT_TRUE(platform::WriteWholeFile(p, "new")); }},
        {"TMemoryStream::SaveToFile",
         [](const std::string& p) {
             TMemoryStream m;
             m.WriteBuffer("new", 3);
             m.SaveToFile(p);
         }},
        {"TBitmapImage::SaveToFile",
         [](const std::string& p) {
             TBitmapImage b;
             b.SetSize(2, 2, 24);
             b.SaveToFile(p);
         }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string target = t / (std::string(w.name).substr(0, 5) + ".out");
        std::filesystem::create_symlink(t / "outside", target);
        w.write(target);
        EXPECT_EQ(Slurp(t / "outside"), "keep");
        EXPECT_FALSE(IsLink(target));
        EXPECT_FALSE(Slurp(target).empty());
    }
}

TEST(AtomicWrite, AKillBeforeTheRenameKeepsTheOldFileAndTheNextWriteCleansUp) {
    TTempFolder t;
    const std::string target = t / "Palette.bmp";
    ASSERT_TRUE(platform::WriteWholeFile(target, "old"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("XAL_TEST_KILL_BEFORE_RENAME", "/Palette.bmp", 1);
        platform::WriteWholeFile(target, "new bytes");
        ::_exit(0);  // not reached: the hook kills the process first
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(Slurp(target), "old") << "the target is the old file, whole";
    const std::string stale = target + ".tmp" + std::to_string(child);
    EXPECT_EQ(Slurp(stale), "new bytes") << "the killed write's temporary file, flushed";

    // A temporary file of a process still alive (this one's parent) is not another's to remove.
    const std::string alive = target + ".tmp" + std::to_string(::getppid());
    ASSERT_TRUE(platform::WriteWholeFile(alive, "busy"));
    ASSERT_TRUE(platform::WriteWholeFile(target, "next"));
    EXPECT_EQ(Slurp(target), "next");
    EXPECT_FALSE(platform::FileExists(stale)) << "the dead process's temporary file is removed";
    EXPECT_TRUE(platform::FileExists(alive));
}
