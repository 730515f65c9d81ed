/*
 * Checks what the program reports when something goes wrong: the log file, the assertion box, the
 * exceptions, the data error dialog, debug messages and the warning object. The tests put a manual
 * clock, scripted dialogs, a message sink and temporary folders in place of the real ones, so the
 * output can be compared as exact text. The logger and the warning occupy a global slot from
 * creation until they are freed, so tests must free them, and the hooks they set are process-wide
 * and have to be reset.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "foundation/services/FoundationImports.h"
#include "foundation/services/CFFlags.h"
#include "foundation/containers/ColBlock.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/XalUtils.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "platform/UserStore.h"

namespace {

// Adds nothing to its base; the tests need an object with a known class name, which appears in the
// data error text.
class TDataObject : public TSuperXalObject {
    XAL_CLASS(TDataObject, TSuperXalObject)
};

}  // namespace

XAL_IMPLEMENT_CLASS(TDataObject)

TEST(XalLogger, LogErrorEntriesInTheirExactForm) {
    TTempFolder t;
    // Must be set before the logger is created, because the log is looked for under this folder.
    TScopedEnv data("XDG_DATA_HOME", t.Path);
    const std::string file = t / "VargantsArena/LogError.txt";
    // A read-only log of an earlier run is deleted at start-up.
    platform::CreateFolders(t / "VargantsArena");
    std::ofstream(file) << "old";
    platform::SetReadOnly(file, true);

    platform::TManualClock clock;
    // The last field is the weekday with Sunday as 0: 1 goes with "lundi" here, and 0 with
    // "dimanche" in the second entry. The 42 seconds do not appear in the log.
    clock.SetLocalNow({2026, 12, 14, 8, 5, 42, 0, 1});
    platform::SetClock(&clock);
    TCFFlags* flags = XalNew<TCFFlags>();
    TXalLogger* logger = XalNew<TXalLogger>();
    EXPECT_EQ(XalLogger(), logger);
    // Creating the logger removes the old file but does not start a new one.
    EXPECT_FALSE(platform::FileExists(file));

    logger->Log("W : ignored while developer mode is off");
    EXPECT_FALSE(platform::FileExists(file));

    flags->FDevMode = true;
    logger->Log("W : premier");
    clock.SetLocalNow({2027, 2, 7, 17, 30, 0, 0, 0});
    logger->Log("W : second");
    // The clock is a local variable, so the platform must stop pointing at it before the test
    // ends.
    platform::SetClock(nullptr);

    const std::string banner = "// *****************************************************************";
    const std::string par = "//       par " + GetComputerNameText();
    // Hours and minutes are padded to two digits, the day is not: 8:05 gives "08:05", but the 7th
    // gives "7".
    const std::string expected = banner + "\r\n" + "//       lundi 14 décembre 2026 à 08:05\r\n" + par + "\r\n" + banner +
                                 "\r\n" + "-> W : premier\r\n" + banner + "\r\n" +
                                 "//       dimanche 7 février 2027 à 17:30\r\n" + par + "\r\n" + banner + "\r\n" +
                                 "-> W : second\r\n";
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(file, text));
    EXPECT_EQ(text, expected);
    // Two entries of five lines each: a rule, the date, the computer, a rule and the message.
    EXPECT_EQ(logger->Block()->GetCount(), 10);
    EXPECT_EQ(banner.size(), 3u + 65u);
    XalFree(logger);
    XalFree(flags);
    EXPECT_EQ(XalLogger(), nullptr);
}

TEST(Assertions, TrueConditionShowsNothing) {
    platform::TScopedDialogs d;
    AssertFailed(true, "never");
    EXPECT_TRUE(d.Headless.Shown().empty());
}

TEST(AssertionsDeathTest, FalseConditionShowsTheBoxAndStops) {
    // In this style the child process runs the test binary afresh instead of continuing from a
    // bare fork, so threads already running cannot upset it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dialog service is replaced inside the lambda, which runs in the child process, so the
    // parent keeps its own.
    auto fail = [](const char* text) {
        platform::THeadlessDialogs h;
        platform::SetDialogService(&h);
        AssertFailed(false, text);
    };
    // The pattern is matched against the child's error output. An empty text leaves the title
    // without parentheses; the next check has the text inside them.
    EXPECT_DEATH(fail(""), "\\[dialog\\] Assert Failed\n\nat location [0-9A-F]{8}\n.*LoggerTest\\.cpp:[0-9]+");
    EXPECT_DEATH(fail("EReadError sur flux"), "\\[dialog\\] Assert Failed \\(EReadError sur flux\\)\n");
}

TEST(Assertions, LocationLineHasEightUpperCaseHexDigits) {
    const std::string line = AssertLocationLine(reinterpret_cast<void*>(&AssertLocationLine));
    // One line break, the 12 characters of "at location " and 8 digits make 21, however wide a
    // pointer is.
    ASSERT_EQ(line.size(), 1u + 12u + 8u);
    EXPECT_EQ(line.substr(0, 13), "\nat location ");
    for (char c : line.substr(13)) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << line;
}

TEST(Errors, BadOutsideDataIsRecoverableAndQuitIsNot) {
    // A failed read of outside data is caught where the caller can go on.
    bool recovered = false;
    try {
        XalRaiseReadError("EReadError sur flux");
    } catch (const EXalError& e) {
        recovered = true;
        EXPECT_STREQ(e.what(), "EReadError sur flux");
    }
    EXPECT_TRUE(recovered);
    // A handler of recoverable errors never swallows a quit.
    auto quitThroughHandler = [] {
        // If EQuitGame derived from EXalError, this handler would catch it and the EXPECT_THROW
        // below would fail.
        try {
            throw EQuitGame("Exit to windows", 0);
        } catch (const EXalError&) {
        }
    };
    EXPECT_THROW(quitThroughHandler(), EQuitGame);
    try {
        throw EQuitGame("x", 1);
    } catch (const EQuitGame& e) {
        EXPECT_EQ(e.Code(), 1);
    }
}

TEST(Errors, DataErrorDialogTextAndAnswers) {
    platform::TScopedDialogs d;
    TDataObject* o = XalNew<TDataObject>();
    // The hook supplies the name in the first brackets of the text; the class name fills the
    // second.
    FoundationImports().QDLNameHook = [](const TSuperXalObject*, void*) { return std::string("Units/Archer"); };
    o->SetInQDLDatabase(true);
    const std::string text = "Erreur dans L'objet [Units/Archer] de type [TDataObject]\r\nDuree negative";

    // The answers are used in order: Ignore lets the first call return, Abort makes the second one
    // throw.
    d.Headless.Script({platform::TDialogAnswer::Ignore, platform::TDialogAnswer::Abort});
    ShowDataError(o, "Duree negative");
    ASSERT_EQ(d.Headless.Shown().size(), 1u);
    EXPECT_EQ(d.Headless.Last().Text, text);
    EXPECT_EQ(d.Headless.Last().Buttons, platform::TDialogButtons::AbortIgnore);
    EXPECT_EQ(d.Headless.Last().Icon, platform::TDialogIcon::Error);
    try {
        // The third argument comes back as the exit code of the exception.
        ShowDataError(o, "Duree negative", 1);
        FAIL() << "Abort must raise EQuitGame";
    } catch (const EQuitGame& e) {
        EXPECT_EQ(std::string(e.what()), text + " : Abort");
        EXPECT_EQ(e.Code(), 1);
    }
    o->SetInQDLDatabase(false);
    FoundationImports().QDLNameHook = nullptr;
    XalFree(o);
}

TEST(DebugMessages, OffByDefaultAndNeverStartAViewerFromTheSettings) {
    TTempFolder t;
    TScopedEnv cfg("XDG_CONFIG_HOME", t / "cfg");
    // A settings file that names a viewer program: it must never run.
    const std::string script = t / "viewer.sh";
    // If it ever ran, the script would create the file "started", whose absence is checked at the
    // end. The temporary stream closes with this statement, so the script is complete before it is
    // made executable.
    std::ofstream(script) << "#!/bin/sh\ntouch " << (t / "started") << "\n";
    ::chmod(script.c_str(), 0755);
    for (const char* name : {"DebugViewer", "DbgView", "DebugViewerPath"})
        ASSERT_TRUE(WriteUserSetting("Kardun", name, script));

    std::vector<std::string> got;
    // The lambda captures nothing and reaches the list through the context pointer, so the sink
    // has to be removed before the list goes out of scope.
    platform::SetDebugSink([](std::string_view kind, std::string_view text, void* ctx) {
        static_cast<std::vector<std::string>*>(ctx)->push_back(std::string(kind) + "|" + std::string(text));
    }, &got);
    TCFFlags* flags = XalNew<TCFFlags>();
    flags->FTurnNumber = 42;
    EXPECT_FALSE(DebugMessagesOn());
    SendDebugMessage("hidden");
    SetDebugMessagesOn(true);
    SendDebugMessage("Device reset");
    SendDebugMessageWithTurn("tick");
    SetDebugMessagesOn(false);
    platform::SetDebugSink(nullptr, nullptr);
    XalFree(flags);
    EXPECT_EQ(got, (std::vector<std::string>{"information|Device reset", "information|42 tick"}));
    EXPECT_FALSE(platform::FileExists(t / "started"));
}

TEST(XalWarning, OwnsItsObjectAndTheSlot) {
    TXalWarning* w = XalNew<TXalWarning>();
    EXPECT_EQ(XalWarning(), w);
    // The warning takes over this object and releases it, so the test must not free it as well.
    w->FObject = XalNew<TDataObject>();
    XalFree(w);
    EXPECT_EQ(XalWarning(), nullptr);
    TNTComputerName* c = XalNew<TNTComputerName>();
    // Writing the property has no effect: reading it back still gives the computer name.
    SetStrProp(c, "UserName", "ignored");
    EXPECT_EQ(GetStrProp(c, "UserName"), GetComputerNameText());
    XalFree(c);
}
