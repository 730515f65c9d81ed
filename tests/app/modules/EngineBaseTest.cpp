/*
 * Checks how a start turns arguments, program name, configuration file and per-user store into
 * options and flags, and how a failed assertion passes through its handlers. The option tests call
 * Resolve, which rebuilds the global option table, then read the result through Value, the shared
 * Flags object or process-wide switches. Because those switches outlive a test, TearDown and some
 * tests put them back by hand. The assertion tests drive the handler chain with scripted dialog
 * answers and collect the debug output through a sink, so the order of reports and boxes can be
 * compared.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/memory/XalGC.h"
#include "foundation/services/FoundationImports.h"
#include "app/AppClassList.h"
#include "app/modules/XalCluster_XalvorBase.h"
#include "app/settings/GraphicSettingsStore.h"
#include "app/settings/XalAssertHandler.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/CommandLineOptions.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "platform/TempFolder.h"
#include "platform/UserStore.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/loading/SuperVargantsRessourcePreCharger.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/parsing/QDLParser.h"

namespace {

// A fresh option table and flags, the per-user folders in a temp folder, scripted dialogs.
class EngineOptions : public ::testing::Test {
protected:
    // Flags and the database must exist before Resolve runs, because the tests read its outcome
    // from Flags and it may load a configuration object.
    void SetUp() override {
        // What the engine's singletons set up before the options are read.
        static bool registered = false;
        // The static flag limits class registration to the first test of the process; later tests
        // reuse the registered classes.
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterAppClasses();
        }
        registered = true;
        Flags = XalNew<TCFFlags>();
        // TearDown does not free the parser, so the one made here serves the following tests too.
        if (!TQDLParser::Global()) XalNew<TQDLParser>();
        // Db stays null when a database already exists, which keeps TearDown from freeing one that
        // this test did not make.
        if (!TQDLDatabase::Global()) Db = XalNew<TQDLDatabase>();
    }
    // The option table goes before Flags, and then each process-wide switch a test may have moved
    // returns to its resting state: debug messages, break hook, network session and the source of
    // the video presets.
    void TearDown() override {
        XalFreeAndNil(Db);
        if (TXalLigneCommande* o = XalLigneCommande()) XalFree(o);
        XalFreeAndNil(Flags);
        SetDebugMessagesOn(false);
        FoundationImports().AssertBreakHook = nullptr;
        SetNetworkSessionOpen(false);
        SetVideoSettingsModSource({});
    }
    // Drops the former option table and builds a new one, so one test can resolve several starts
    // in a row. Flags is not remade: it shows the outcome of the latest call, and a flag left on
    // by an earlier start has to be cleared by the next one.
    void Resolve(std::vector<std::string> args, int variant = 0, const std::string& program = "vargants") {
        if (TXalLigneCommande* o = XalLigneCommande()) XalFree(o);
        // The program name takes the place of argument 0, where the options can read a map number
        // from it, as in "vargants(Map=12)". The vector is a copy, so the caller's arguments stay
        // as they were.
        args.insert(args.begin(), program);
        SetCommandLineDefaults(variant, args, "Vargants Arena");
    }
    // Needs a Resolve before it, since the table is used without a null check. The result of
    // GetValue is ignored: an option it does not fill in reads as an empty string.
    static std::string Value(const char* name) {
        std::string v;
        XalLigneCommande()->GetValue(name, v);
        return v;
    }
    // Wraps the pairs in a complete object text: a body of ('-Editor', 1) becomes MAP[('-Editor',
    // 1)]. The stream is a temporary that closes at the end of its statement, so the file is
    // complete before its path is returned.
    std::string WriteConfig(const std::string& body) {
        const std::string path = Home / "config.qdl";
        std::ofstream(path) << "object Config : TXalLigneCommandeQDL Dico = MAP[" << body << "] end\n";
        return path;
    }

    // Declared before the two environment overrides because their initialisers use it; being
    // destroyed in reverse order, they also end before the folder does.
    TTempFolder Home;
    TScopedEnv Config{"XDG_CONFIG_HOME", Home / "config"};
    TScopedEnv Data{"XDG_DATA_HOME", Home / "data"};
    platform::TScopedDialogs Dialogs;
    TCFFlags* Flags = nullptr;
    TQDLDatabase* Db = nullptr;  // the database, when this test made it
};

// The cases run in order against one Flags object, so they also show that flags are switched off
// again: one case turns FNeverCleanGC on, and the next, with "-directx=1" alone, expects it off.
TEST_F(EngineOptions, CommandLinesResolveAsTheStartRulesSay) {
    // Args excludes the program name, which Resolve adds. Check runs after Resolve and can
    // therefore use both the flags and Value.
    struct TCase {
        std::vector<std::string> Args;
        std::function<void(const TCFFlags&)> Check;
        int Variant = 0;
        const char* Program = "vargants";
    };
    const std::vector<TCase> cases = {
        // A plain start does not trust stray arguments.
        {{"-UseWindow=0", "-son=0"}, [](const TCFFlags& f) {
             EXPECT_EQ(Value("-UseWindow"), "1");
             EXPECT_EQ(Value("-UseClipper"), "1");
             EXPECT_TRUE(f.IsSoundOn());
             // Without "-directx=1" writing on disk is off as well; the next case passes it and
             // expects writing to be allowed.
             EXPECT_TRUE(f.FNoWritingOnDisk);
         }},
        {{"-directx=1", "-UseWindow=0", "-son=0"}, [](const TCFFlags& f) {
             EXPECT_EQ(Value("-UseWindow"), "0");
             // "-UseClipper" is not among the arguments: it follows "-UseWindow", reading "1" in
             // the case above and "0" here.
             EXPECT_EQ(Value("-UseClipper"), "0");
             EXPECT_FALSE(f.IsSoundOn());
             EXPECT_FALSE(f.FNoWritingOnDisk);
         }},
        {{"-directx=1", "-Res", "-Res=", "-map"}, [](const TCFFlags&) {
             // An option given without a value, with or without the equals sign, falls back to a
             // number instead of an empty string: "1024" for "-Res" and "15" for "-map".
             EXPECT_EQ(Value("-Res"), "1024");
             EXPECT_EQ(Value("-map"), "15");
         }},
        {{}, [](const TCFFlags&) { EXPECT_EQ(Value("-map"), "12"); }, 0, "/opt/game/vargants(Map=12)"},
        {{}, [](const TCFFlags&) { EXPECT_EQ(Value("-map"), "7"); }, 0, "VARGANTS(MAP7).exe"},
        {{"-directx=1", "-map=3"}, [](const TCFFlags&) { EXPECT_EQ(Value("-map"), "3"); }, 0, "vargants(Map=12)"},
        {{"-directx=1", "-configform=1", "-CompileScript=0"}, [](const TCFFlags& f) {
             // With "-configform=1" the start window option reads "0" and the compile option reads
             // "1" in spite of the "-CompileScript=0" passed. The next case leaves both arguments
             // out and reads "1" for the start window.
             EXPECT_EQ(Value(kStartWindowOption), "0");
             EXPECT_EQ(Value(kCompileScriptOption), "1");
             EXPECT_TRUE(f.FCompileScript);
         }},
        {{"-directx=1"}, [](const TCFFlags&) { EXPECT_EQ(Value(kStartWindowOption), "1"); }},
        {{"-directx=1", "-ModeDesalloc=gcafterLOADING"}, [](const TCFFlags& f) {
             // Case does not matter in the value, nor in the option's name, which the next case
             // spells "-modedesalloc". Choosing one mode leaves the other's flag off.
             EXPECT_TRUE(f.FGCAfterLoading);
             EXPECT_FALSE(f.FNeverCleanGC);
         }},
        {{"-directx=1", "-modedesalloc=NeverCleanGC"}, [](const TCFFlags& f) { EXPECT_TRUE(f.FNeverCleanGC); }},
        {{"-directx=1"}, [](const TCFFlags& f) {
             // "realfree" is what the option reads when it is not passed, and it sets none of the
             // three collector flags.
             EXPECT_EQ(Value("-modeDesalloc"), "realfree");
             EXPECT_FALSE(f.FGCAfterLoading || f.FNeverCleanGC || f.FGCLite);
         }},
        {{"-directx=1", "-assertmode=3", "-CodecReseau=5"}, [](const TCFFlags& f) {
             // The assertion level lands in a global, not in Flags, which is why the loop below
             // resets it. The codec stays text: "5", not a number.
             EXPECT_EQ(gXalAssertLevel, 3);
             EXPECT_EQ(f.FCodecReseau, "5");
         }},
        // The tools' variant keeps its arguments without "-directx" and has its own defaults.
        {{"-son=0"}, [](const TCFFlags& f) {
             EXPECT_FALSE(f.IsSoundOn());
             // The defaults differ by variant: here, with variant 1, "-datapacker" reads "0",
             // "-Res" reads "200" and "-modeDesalloc" reads "-gclite", against "1", "1024" and
             // "realfree" with variant 0.
             EXPECT_EQ(Value("-datapacker"), "0");
             EXPECT_EQ(Value("-Res"), "200");
             EXPECT_EQ(Value("-modeDesalloc"), "-gclite");
         }, 1},
        {{}, [](const TCFFlags&) {
             // Variant is left at 0 in this case, so these are the defaults of the game's own
             // start, for contrast with the case above.
             EXPECT_EQ(Value("-datapacker"), "1");
             EXPECT_EQ(Value("-fullscreen"), "1");
         }},
        // The video presets follow the option, and only when the arguments are trusted.
        {{"-directx=1", "-VideoSettingsMod=1"}, [](const TCFFlags&) { EXPECT_TRUE(VideoSettingsModOn()); }},
        {{"-VideoSettingsMod=1"}, [](const TCFFlags&) { EXPECT_FALSE(VideoSettingsModOn()); }},
        {{"-directx=1"}, [](const TCFFlags&) { EXPECT_FALSE(VideoSettingsModOn()); }},
    };
    for (const TCase& c : cases) {
        // The trace shows the program and the last argument; the empty test is needed because
        // back() on an empty vector is undefined.
        SCOPED_TRACE(std::string(c.Program) + (c.Args.empty() ? "" : " " + c.Args.back()));
        Resolve(c.Args, c.Variant, c.Program);
        c.Check(*Flags);
        // Otherwise the 3 set by "-assertmode=3" would remain for the following cases and tests.
        gXalAssertLevel = 999;
    }
}

// -ModeDesalloc reaches the collectors through the flags; "gclite" only while they defer.
TEST_F(EngineOptions, ModeDesallocSetsTheCollectorsMode) {
    // StartMode is the collector mode chosen before the options are read, Value is what
    // "-ModeDesalloc" carries, and the three booleans are the switches expected afterwards. For
    // instance "gclite" turns Transactions on after "deferred" but not after "NoGC", while
    // "gcafterloading" takes effect after "NoGC" as well.
    struct TCase {
        const char* StartMode;
        const char* Value;
        bool Transactions, NeverFree, AfterLoading;
    };
    const TCase cases[] = {
        {"deferred", "gclite", true, false, false},
        {"NoGC", "GCLite", false, false, false},
        {"GCImmediate", "gclite", false, false, false},
        {"deferred", "NeverCleanGC", false, true, false},
        {"NoGC", "gcafterloading", false, false, true},
        {"deferred", "realfree", false, false, false},
    };
    // A copy, since XalGCModes() hands out the live switches that each case overwrites; the last
    // line of the test puts them back.
    const TXalGCModes saved = XalGCModes();
    // The flags ask the release hooks whether objects are freed at once, as the collectors answer.
    SetDeferredReleaseHooks([] { return XalGCModes().ImmediateFree; }, nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.StartMode) + " " + c.Value);
        XalGCModes() = TXalGCModes{};
        // Starting with both switches on gives the false expectations a meaning: the run has to
        // turn them off, not just leave them alone.
        XalGCModes().NeverFree = XalGCModes().CollectAfterLoading = true;  // an earlier run's switches go
        // Has to come before Resolve, because what "gclite" does depends on the mode already in
        // force.
        SelectXalGCMode(c.StartMode);
        Resolve({"-directx=1", std::string("-ModeDesalloc=") + c.Value});
        EXPECT_EQ(XalGCModes().TransactionsOnLoad, c.Transactions);
        EXPECT_EQ(XalGCModes().NeverFree, c.NeverFree);
        EXPECT_EQ(XalGCModes().CollectAfterLoading, c.AfterLoading);
    }
    // The hooks are process-wide, so they are removed before the saved modes return. The checks in
    // the loop are EXPECT, which do not leave the function, so a failed one does not skip this.
    SetDeferredReleaseHooks(nullptr, nullptr);
    XalGCModes() = saved;
}

// Covers both orders of creation: loader and recorder made before the options exist must pick them
// up later, and a loader made afterwards must start with the right value. Each pass begins without
// an option table.
TEST_F(EngineOptions, TheDataSingletonsMadeBeforeTheOptionsFollowThemOnceRead) {
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        // Made among the singletons, before the options exist.
        if (TXalLigneCommande* o = XalLigneCommande()) XalFree(o);
        // Global() makes the loader when there is none; the recorder's Global() can return null,
        // and then the test makes one.
        TModuleFonctionnelQDL* loader = TModuleFonctionnelQDL::Global();
        TSuperVargantsRessourcePreCharger* recorder = TSuperVargantsRessourcePreCharger::Global();
        // Remembers who made the recorder: one made here is freed at the end, one found is only
        // told to stop recording.
        const bool ownRecorder = !recorder;
        if (ownRecorder) recorder = XalNew<TSuperVargantsRessourcePreCharger>();
        EXPECT_FALSE(loader->IsDirty());
        EXPECT_FALSE(recorder->IsRecording());
        const std::string value = asked ? "1" : "0";
        Resolve({"-directx=1", "-moduleFonctionnelQDLDirty=" + value, "-enregistrePreCharger=" + value});
        // The existing loader is given its option by this explicit call. The recorder has no such
        // call here, so resolving the options must be enough for it.
        ApplyFunctionalModuleDirtyOption();
        EXPECT_EQ(loader->IsDirty(), asked);
        EXPECT_EQ(recorder->IsRecording(), asked);
        // Freed so that the Global() call below has to build a new loader, this time with the
        // options already read.
        XalFree(loader);
        if (ownRecorder) XalFree(recorder);
        else recorder->SetRecording(false);
        // Made once the options are read, the loader takes the option's value, not its presence.
        loader = TModuleFonctionnelQDL::Global();
        EXPECT_EQ(loader->IsDirty(), asked);
        XalFree(loader);
    }
}

// Only "-initfile" itself has to be accepted from the command line here; the values come from the
// file's map, which takes numbers and quoted strings alike.
TEST_F(EngineOptions, AConfigurationFileSuppliesOptionsWithoutDirectX) {
    Resolve({"-initfile=" + WriteConfig("('-Editor', 1), ('-langue', 'FR'), ('-son', 0)"), "-UseWindow=0"});
    EXPECT_TRUE(Flags->FEditor);
    // The file does not mention this option, so the plain start's ban on writing still holds.
    EXPECT_TRUE(Flags->FNoWritingOnDisk);
    EXPECT_EQ(Flags->FLanguage, "FR");
    EXPECT_FALSE(Flags->IsSoundOn());
    // With a configuration file the command line is kept as well.
    EXPECT_EQ(Value("-UseWindow"), "0");
    // Last() runs only when the check fails, and then there is a dialog to quote.
    EXPECT_TRUE(Dialogs.Headless.Shown().empty()) << Dialogs.Headless.Last().Text;
}

// "-Editor" is 1 in the file and 0 on the command line, and ends at 0. "-NoWritingOnDisk" stands
// only in the file, whose 0 lifts the ban a plain start would have.
TEST_F(EngineOptions, TheCommandLineWinsOverTheConfigurationFile) {
    Resolve({"-initfile=" + WriteConfig("('-Editor', 1), ('-NoWritingOnDisk', 0)"), "-Editor=0"});
    EXPECT_FALSE(Flags->FEditor);
    EXPECT_FALSE(Flags->FNoWritingOnDisk);
}

TEST_F(EngineOptions, TheUserStoreNamesTheConfigurationFileOfAPlainStart) {
    const std::string file = WriteConfig("('-Editor', 1)");
    // The last part of the key must equal the product name that Resolve passes on, or the stored
    // file name would not be found.
    ASSERT_TRUE(platform::WriteUserValue("Software\\Xalvor Systems\\Vargants Arena", "InitFile", file));
    Resolve({});
    EXPECT_TRUE(Flags->FEditor);
    // The tools' variant never reads it.
    Resolve({}, 1);
    // Flags still held the editor flag from the first Resolve, so this also shows that the second
    // one cleared it.
    EXPECT_FALSE(Flags->FEditor);
}

TEST_F(EngineOptions, AMissingOrBrokenConfigurationFileIsReportedAndTheDefaultsStand) {
    // The slash binds tighter than the plus, so the path is built first and then appended to the
    // option.
    Resolve({"-initfile=" + Home / "absent.qdl"});
    // An ASSERT, because Last() below needs a dialog to exist.
    ASSERT_EQ(Dialogs.Headless.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Headless.Last().Text, "Fichier Config Ini non trouvé (" + Home / "absent.qdl" + ")");
    EXPECT_FALSE(Flags->FEditor);
    EXPECT_TRUE(Flags->IsSoundOn());

    const std::string broken = Home / "broken.qdl";
    // The text stops in the middle of a pair, so the file can be opened but not parsed.
    std::ofstream(broken) << "object Config : TXalLigneCommandeQDL Dico = MAP[('-Editor', ";
    Resolve({"-initfile=" + broken});
    EXPECT_FALSE(Flags->FEditor);
    // The list of dialogs was not cleared after the absent file, so two means that the broken file
    // added at least one. Its wording is left open.
    EXPECT_GE(Dialogs.Headless.Shown().size(), 2u);
}

// A name from the command line or the store may be a device, a pipe or a huge file: each is
// refused at once with its reason, never read until memory runs out or a writer comes.
TEST_F(EngineOptions, AConfigurationFileIsReadOnlyWhenARegularFileOfAtMostOneMegabyte) {
    const std::string fifo = Home / "fifo.qdl";
    // Nobody ever writes to this pipe, so an ordinary blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = Home / "big.qdl";
    std::string text = "object Config : TXalLigneCommandeQDL Dico = MAP[('-Editor', 1)] end\n";
    // One byte over the limit: 1048577 with the limit of 1048576 that the message names. The
    // padding is spaces after "end", so size alone decides whether the file is read.
    text.resize(kConfigIniMaxBytes + 1, ' ');
    std::ofstream(big) << text;
    const std::string edge = Home / "edge.qdl";
    // Cuts one space off, which gives exactly the largest size still accepted.
    text.resize(kConfigIniMaxBytes);
    std::ofstream(edge) << text;
    // Why is the reason expected after the colon in the message. It also decides the outcome: an
    // empty text means that the editor flag is set and no dialog appears.
    struct TCase {
        std::string File;
        const char* Why;  // empty: read
    };
    for (const TCase& c : {TCase{"/dev/zero", "not a regular file"}, TCase{fifo, "not a regular file"},
                           TCase{big, "larger than 1048576 bytes"}, TCase{edge, ""}}) {
        SCOPED_TRACE(c.File);
        // Lets each file be checked for exactly one dialog of its own.
        Dialogs.Headless.ClearShown();
        Resolve({"-initfile=" + c.File});
        EXPECT_EQ(Flags->FEditor, !*c.Why);
        if (*c.Why) {
            ASSERT_EQ(Dialogs.Headless.Shown().size(), 1u);
            EXPECT_EQ(Dialogs.Headless.Last().Text, "Fichier Config Ini illisible (" + c.File + ") : " + c.Why);
        } else {
            EXPECT_TRUE(Dialogs.Headless.Shown().empty());
        }
    }
    // The stored setting is read the same way.
    ASSERT_TRUE(platform::WriteUserValue("Software\\Xalvor Systems\\Vargants Arena", "InitFile", "/dev/zero"));
    Dialogs.Headless.ClearShown();
    Resolve({});
    EXPECT_FALSE(Flags->FEditor);
    EXPECT_EQ(Dialogs.Headless.Shown().size(), 1u);
}

// Either option is enough to allow the commands, but an open network session overrides both.
TEST_F(EngineOptions, DeveloperCommandsNeedDevModeOrDebugAndNoNetworkSession) {
    Resolve({"-directx=1"});
    EXPECT_FALSE(DeveloperCommandsAllowed());
    for (const char* option : {"-devmode=1", "-debug=1"}) {
        SCOPED_TRACE(option);
        Resolve({"-directx=1", option});
        EXPECT_TRUE(DeveloperCommandsAllowed());
        SetNetworkSessionOpen(true);
        EXPECT_FALSE(DeveloperCommandsAllowed());
        // Closed again so that the second option is also tested first without a session.
        SetNetworkSessionOpen(false);
    }
    // Asked for without "-directx=1": cleared like any other argument.
    Resolve({"-devmode=1"});
    EXPECT_FALSE(DeveloperCommandsAllowed());
}

// ---- the assertion chain ----

class AssertChain : public ::testing::Test {
protected:
    // The sink takes a plain function and a context pointer, so the lambda captures nothing and
    // gets the fixture through ctx. Each text is copied into Messages, because the view need not
    // outlast the call.
    void SetUp() override {
        platform::SetDebugOutputOn(true);
        platform::SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<AssertChain*>(ctx)->Messages.emplace_back(text);
            },
            this);
    }
    // The sink holds a pointer to this fixture and must be gone before the fixture is destroyed.
    void TearDown() override {
        FreeAssertHandlers();
        platform::SetDebugSink(nullptr, nullptr);
        platform::SetDebugOutputOn(false);
    }
    platform::TScopedDialogs Dialogs;
    std::vector<std::string> Messages;
};

// Records its calls and answers what it is told.
class TRecordingHandler : public TXalAssertHandler {
    XAL_CLASS(TRecordingHandler, TXalAssertHandler)
public:
    TRecordingHandler() = default;
    TRecordingHandler(std::string name, bool answer, std::vector<std::string>* log)
        : Name(std::move(name)), Answer(answer), Log(log) {}
    // Notes its name before answering, so the log also holds handlers that answered false. Log
    // must be set: the default constructor leaves it null.
    bool HandleAssert(bool, const std::string&) override {
        Log->push_back(Name);
        return Answer;
    }
    std::string Name;
    bool Answer = false;
    // Points to the test's own vector; the handler neither owns nor frees it.
    std::vector<std::string>* Log = nullptr;
};

TEST_F(AssertChain, TheNewestHandlerIsAskedFirstUntilOneAnswersTrue) {
    // With no handler registered the condition itself is the answer: false stays false and true
    // stays true.
    EXPECT_FALSE(RunAssertHandlers(false, "no chain"));
    EXPECT_TRUE(RunAssertHandlers(true, "no chain"));
    std::vector<std::string> log;
    RegisterAssertHandler(XalNew<TRecordingHandler>("a", false, &log));
    RegisterAssertHandler(XalNew<TRecordingHandler>("b", true, &log));
    RegisterAssertHandler(XalNew<TRecordingHandler>("c", false, &log));
    EXPECT_TRUE(RunAssertHandlers(false, "x"));
    // "c" is asked first and answers false, "b" answers true and ends the search, so "a" is not
    // reached.
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b"}));
    log.clear();
    // A condition that holds returns true without asking the handlers, hence the empty log.
    EXPECT_TRUE(RunAssertHandlers(true, "x"));
    EXPECT_TRUE(log.empty());
}

TEST_F(AssertChain, TheProgramsChainReportsThenAsksWithIgnoreAllRemembered) {
    InstallAssertHandlers();
    std::vector<std::string> order;
    // The list is walked from its head, the order in which handlers are asked: call stack, debug
    // report, then the message box.
    for (TXalListNode* n = AssertHandlerList()->Head(); n; n = n->GetNext())
        order.push_back(static_cast<TXalListNodeXalAssert*>(n)->Handler()->ClassName());
    EXPECT_EQ(order, (std::vector<std::string>{"TXalAssertHandlerXalDebugCallStack", "TXalAssertHandlerXalDebug",
                                               "TXalAssertHandlerMessageBox"}));

    // One answer for each of the first three failures: Abort makes the chain return false, Ignore
    // returns true for that failure alone, and All returns true and is remembered.
    Dialogs.Headless.Script({platform::TDialogAnswer::Abort, platform::TDialogAnswer::Ignore,
                             platform::TDialogAnswer::All});
    EXPECT_FALSE(RunAssertHandlers(false, "first"));
    EXPECT_TRUE(RunAssertHandlers(false, "second"));
    EXPECT_TRUE(RunAssertHandlers(false, "third"));
    ASSERT_EQ(Dialogs.Headless.Shown().size(), 3u);
    EXPECT_EQ(Dialogs.Headless.Last().Buttons, platform::TDialogButtons::AbortIgnoreAll);
    EXPECT_EQ(Dialogs.Headless.Last().Text, "third");
    // After All, no box any more; the reports still come.
    EXPECT_TRUE(RunAssertHandlers(false, "fourth"));
    // Still three boxes after four failures.
    EXPECT_EQ(Dialogs.Headless.Shown().size(), 3u);
    EXPECT_EQ(Messages.back(), "XalAssert - fourth");
    // The call stack came first: its lines, then an empty message, then the report.
    const auto report = std::find(Messages.begin(), Messages.end(), "XalAssert - first");
    ASSERT_NE(report, Messages.end());
    // Guards the step back below: at least one stack line and the empty message have to precede
    // the report.
    ASSERT_GE(report - Messages.begin(), 2);
    EXPECT_EQ(*(report - 1), "");
    EXPECT_EQ(Messages.front().rfind("#0 ", 0), 0u) << Messages.front();
}

TEST_F(AssertChain, AFailedAssertionGoesOnWhenTheChainLetsItThrough) {
    InstallAssertHandlers();
    // As the program fills the foundation's import.
    FoundationImports().AssertHook = &RunAssertHandlers;
    Dialogs.Headless.Script({platform::TDialogAnswer::Ignore});
    // Travels through the hook into the chain and on to the box; the scripted Ignore makes the
    // chain return true, so the call returns here.
    AssertFailed(false, "kept going");
    ASSERT_EQ(Dialogs.Headless.Shown().size(), 1u);
    EXPECT_NE(Dialogs.Headless.Last().Text.find("kept going"), std::string::npos);
    FreeAssertHandlers();
    // Without handlers the chain lets nothing through.
    EXPECT_FALSE(RunAssertHandlers(false, "after"));
    // The fixture's TearDown does not reset this import, so the test has to.
    FoundationImports().AssertHook = nullptr;
}

}  // namespace

XAL_IMPLEMENT_CLASS(TRecordingHandler)
