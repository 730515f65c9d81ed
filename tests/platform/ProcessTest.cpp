// Running another program: arguments reach it as given, in the working folder asked for, and
// every way it can end comes back as such.

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/process/Process.h"
#include "tests/platform/TempFolder.h"

namespace {

TEST(Process, ArgumentsReachTheProgramAsGivenInItsWorkingFolder) {
    TTempFolder temp;
    // A shell would split the name and run what follows the semicolon.
    const std::string odd = "a b;touch pwned 'q'";
    platform::TProcessOptions options;
    options.WorkingFolder = temp.Path;
    const platform::TProcessResult r = platform::RunProcess({"touch", odd}, options);
    EXPECT_TRUE(r.Succeeded()) << r.Error;
    EXPECT_TRUE(platform::FileExists(temp / odd));
    EXPECT_FALSE(platform::FileExists(temp / "pwned"));
}

TEST(Process, EveryEndingIsReported) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Argv;
        bool Started, Exited;
        int Status;
    };
    const TCase cases[] = {
        {"success", {"true"}, true, true, 0},
        {"exit code", {"sh", "-c", "exit 3"}, true, true, 3},
        {"signal", {"sh", "-c", "kill -9 $$"}, true, false, 9},
        {"missing program", {"/nonexistent/oggenc"}, false, false, -1},
        {"missing in PATH", {"no-such-program-xal"}, false, false, -1},
        {"empty vector", {}, false, false, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const platform::TProcessResult r = platform::RunProcess(c.Argv);
        EXPECT_EQ(r.Started, c.Started);
        EXPECT_EQ(r.Exited, c.Exited);
        EXPECT_EQ(r.ExitStatus, c.Status);
        EXPECT_EQ(r.Succeeded(), c.Status == 0 && c.Started);
        EXPECT_EQ(r.Error.empty(), r.Succeeded());
    }
    // A working folder that does not exist keeps the program from starting.
    platform::TProcessOptions nowhere;
    nowhere.WorkingFolder = "/nonexistent/folder";
    EXPECT_FALSE(platform::RunProcess({"true"}, nowhere).Succeeded());
}

TEST(Process, ProgramsAreFoundInThePath) {
    EXPECT_TRUE(platform::ProgramExists("sh"));
    EXPECT_TRUE(platform::ProgramExists("/bin/sh"));
    EXPECT_FALSE(platform::ProgramExists("no-such-program-xal"));
    EXPECT_FALSE(platform::ProgramExists("/nonexistent/sh"));
    EXPECT_FALSE(platform::ProgramExists(""));
}

}  // namespace
