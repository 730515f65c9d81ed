/*
 * Tests the way from program arguments to game flags. TXalLigneCommande stores the text of
 * declared options, defaults fill what was not given, and CopyOptionsToFlags turns the result into
 * the fields of TCFFlags. The order is declare, parse, apply defaults, copy. Both objects also
 * occupy a global slot while they live, so the tests free what they make and switch debug messages
 * off again. The tables kFlagRows and kCommandLineOptions are walked row by row, which brings a
 * new row under test without further code; the last tests cover value checks, the data path and
 * the usage text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <functional>
#include <set>

#include "foundation/services/CFFlags.h"
#include "foundation/services/CommandLineOptions.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/TextCase.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

namespace {

// An option table with four declared names, freed at the end of the scope so that its global slot
// is released as well.
struct TOptions {
    TOptions() {
        Cmd = XalNew<TXalLigneCommande>();
        Cmd->Declare({"-devmode", "-langue", "-map", "-Res"});
    }
    ~TOptions() { XalFree(Cmd); }
    // The program name goes in front, as in the argument list main receives, so the test rows hold
    // only what a user would type.
    void Parse(std::vector<std::string> args) {
        args.insert(args.begin(), "vargants");
        Cmd->ParseArguments(args);
    }
    // The starting text tells two cases apart: an undeclared option leaves it as it is, while a
    // declared option without a value replaces it with an empty string.
    std::string Value(const char* name) {
        std::string v = "<unchanged>";
        Cmd->GetValue(name, v);
        return v;
    }
    TXalLigneCommande* Cmd;
};

}  // namespace

// Each row gives the arguments, the option to ask for and the text expected back. Several rows ask
// in another letter case than the one declared, since names match without regard to case.
TEST(XalLigneCommande, ArgumentsFillDeclaredOptions) {
    struct TCase {
        std::vector<std::string> Args;
        const char* Name;
        const char* Value;
    } cases[] = {
        {{"-DevMode=1"}, "-devmode", "1"},
        {{"-LANGUE=Fr"}, "-langue", "Fr"},                           // the value keeps its case
        {{"-devmode=0", "-DEVMODE=1"}, "-DevMode", "1"},             // the later one wins
        {{"-devmode=1", "-devmode"}, "-devmode", "1"},               // no "=": ignored
        {{"devmode=1"}, "-devmode", ""},                              // no "-": ignored
        {{"-devmode="}, "-devmode", ""},                              // empty: the default will apply
        {{"-map=\"Mon Dossier\""}, "-map", "Mon Dossier"},            // quotes removed
        {{"-map=a=b"}, "-map", "a=b"},                                // the first "=" cuts
        {{"-unknown=5", "-Res=800"}, "-res", "800"},
        {{"-unknown=5"}, "-unknown", "<unchanged>"},                  // undeclared: not stored
        {{"", "\"\"", "-map=1"}, "-map", "1"},
    };
    for (const TCase& c : cases) {
        // A new table for each row, so a value stored by one row cannot answer for the next.
        TOptions o;
        o.Parse(c.Args);
        EXPECT_EQ(o.Value(c.Name), c.Value) << c.Args.front();
    }
}

// The readings are lenient: leading digits count and the rest is dropped, so "12abc" gives 12 and
// "true" gives 0. "$", "0x" and "x" introduce hexadecimal, so "$10" is 16, and "$FFFFFFFF" fills
// all 32 bits and reads as -1. A decimal text that is too long does not wrap: eleven nines give
// 999999999. The boolean is true just where the integer is 1, so "2" is false.
TEST(XalLigneCommande, IntegerAndBooleanReadings) {
    TOptions o;
    struct TCase {
        const char* Text;
        int32_t Int;
        bool Bool;
    } cases[] = {
        {"1", 1, true},     {"+1", 1, true},   {"$1", 1, true},   {"0x1", 1, true},  {"01", 1, true},
        {"1abc", 1, true},  {"2", 2, false},   {"true", 0, false}, {"yes", 0, false}, {"", 0, false},
        {"12abc", 12, false}, {"$10", 16, false}, {" -7", -7, false}, {"x1F", 31, false},
        {"$FFFFFFFF", -1, false}, {"99999999999", 999999999, false},
    };
    for (const TCase& c : cases) {
        // Set and read back under different letter case; each row overwrites the value of the row
        // before.
        o.Cmd->SetValue("-res", c.Text);
        EXPECT_EQ(o.Cmd->GetInt("-Res"), c.Int) << c.Text;
        EXPECT_EQ(o.Cmd->GetBool("-Res"), c.Bool) << c.Text;
    }
    // Asking for an undeclared option is no error: it reads as 0 and false.
    EXPECT_EQ(o.Cmd->GetInt("-undeclared"), 0);
    EXPECT_FALSE(o.Cmd->GetBool("-undeclared"));
}

TEST(XalLigneCommande, DefaultsSettersAndTheGlobalSlot) {
    TOptions o;
    // Constructing the table is enough to make it the global one; no separate registration is
    // needed.
    EXPECT_EQ(XalLigneCommande(), o.Cmd);
    o.Parse({"-map=7"});
    EXPECT_EQ(o.Cmd->GetIntDefault("-map", 15), 7);          // given: the default does not apply
    EXPECT_EQ(o.Cmd->GetIntDefault("-res", 1024), 1024);
    std::string v;
    o.Cmd->GetValueDefault("-langue", "UK", v);
    EXPECT_EQ(v, "UK");
    // Setting a value must not declare the name as a side effect, or a misspelt option would
    // quietly come into being.
    o.Cmd->SetValue("-nothing", "x");
    EXPECT_FALSE(o.Cmd->IsDeclared("-nothing"));
    o.Cmd->SetBool("-devmode", true);
    EXPECT_EQ(o.Value("-devmode"), "1");
    o.Cmd->SetInt("-devmode", -3);
    EXPECT_EQ(o.Value("-devmode"), "-3");
    // Declaring again in another letter case neither adds a fifth name nor wipes the value -3
    // stored just before.
    o.Cmd->Declare({"-DEVMODE"});                               // declared once only
    EXPECT_EQ(o.Cmd->DeclaredNames().size(), 4u);
    EXPECT_EQ(o.Value("-devmode"), "-3");
    // Clearing empties the values but keeps the declarations, so the table can be parsed into
    // again.
    o.Cmd->ClearValues();
    EXPECT_EQ(o.Value("-map"), "");
    EXPECT_TRUE(o.Cmd->IsDeclared("-MAP"));
}

// Each row runs the whole start-up sequence and then checks the flags it is about. The first row,
// without arguments, fixes the state a plain start gives.
TEST(CFFlags, CommandLinesGiveTheseFlags) {
    struct TCase {
        std::vector<std::string> Args;
        std::function<void(const TCFFlags&)> Check;
    } cases[] = {
        {{}, [](const TCFFlags& f) {
             EXPECT_FALSE(f.FDevMode);
             EXPECT_TRUE(f.IsSoundOn());
             EXPECT_TRUE(f.FArene);
             EXPECT_TRUE(f.FTextureLazy);
             EXPECT_TRUE(f.FUse32Bits);
             EXPECT_TRUE(f.FFogOfWarOption);
             EXPECT_EQ(f.FLanguage, "UK");
             EXPECT_EQ(f.FCodecReseau, "2");
             EXPECT_TRUE(f.FCompileScript);
             EXPECT_TRUE(f.FNoCacheRuleOff);
             EXPECT_FALSE(f.FGCLite || f.FNeverCleanGC || f.FGCAfterLoading);
             EXPECT_FALSE(DebugMessagesOn());
         }},
        {{"-DevMode=1", "-SON=0"}, [](const TCFFlags& f) {
             EXPECT_TRUE(f.FDevMode);
             // The flag is the reverse of the option: -son=0 sets the sound-off flag, and
             // IsSoundOn turns it round again.
             EXPECT_TRUE(f.FSoundOffOption);
             EXPECT_FALSE(f.IsSoundOn());
         }},
        {{"-devmode=1", "-devmode=0"}, [](const TCFFlags& f) { EXPECT_FALSE(f.FDevMode); }},
        {{"-devmode"}, [](const TCFFlags& f) { EXPECT_FALSE(f.FDevMode); }},
        {{"-ModeDesalloc=gcafterloading"}, [](const TCFFlags& f) { EXPECT_TRUE(f.FGCAfterLoading); }},
        {{"-modedesalloc=NeverCleanGC"}, [](const TCFFlags& f) { EXPECT_TRUE(f.FNeverCleanGC); }},
        {{"-langue=FR", "-CodecReseau=$10"}, [](const TCFFlags& f) {
             EXPECT_EQ(f.FLanguage, "FR");
             // The option is read as a number and stored as decimal text, so "$10" arrives as
             // "16".
             EXPECT_EQ(f.FCodecReseau, "16");
         }},
        {{"-useregistry=1", "-fow=0", "-NoWarningDialog=yes", "-arene=2", "-bogus=1"}, [](const TCFFlags& f) {
             EXPECT_TRUE(f.FUseRegistry);
             EXPECT_FALSE(f.FFogOfWarOption);
             // "yes" reads as 0, so the flag stays off. In the same way -arene=2 switches off a
             // flag that is on by default, because only 1 counts as true.
             EXPECT_FALSE(f.FNoWarningDialog);
             EXPECT_FALSE(f.FArene);
         }},
        {{"-noxaldebug=0"}, [](const TCFFlags&) { EXPECT_TRUE(DebugMessagesOn()); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.empty() ? std::string("(none)") : c.Args.front());
        TXalLigneCommande* o = XalNew<TXalLigneCommande>();
        TCFFlags* f = XalNew<TCFFlags>();
        // Declaring must come before parsing, which drops names it does not know. Copying comes
        // last, since it reads the table once defaults have filled the gaps.
        DeclareCommandLineOptions(*o);
        std::vector<std::string> args{"vargants"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        o->ParseArguments(args);
        ApplyCommandLineDefaults(*o, 0, "vargants");
        CopyOptionsToFlags(*o, *f);
        EXPECT_EQ(CFFlags(), f);
        c.Check(*f);
        XalFree(f);
        XalFree(o);
        // This switch is global and outlives both objects. Without the reset, the row with
        // -noxaldebug=0 would leave messages on for the tests that follow.
        SetDebugMessagesOn(false);
    }
    EXPECT_EQ(CFFlags(), nullptr);
    EXPECT_EQ(XalLigneCommande(), nullptr);
}

// Flags made while others hold the slot (a walk that builds every class by name) give it back
// when released, in either order, and leave no flags unreachable.
TEST(CFFlags, FlagsMadeInPassingGiveTheSlotBack) {
    // Whatever held the slot earlier, possibly nothing, must be back at the end, so the test does
    // not assume an empty start.
    TCFFlags* const before = CFFlags();
    TCFFlags* a = XalNew<TCFFlags>();
    TCFFlags* b = XalNew<TCFFlags>();
    EXPECT_EQ(CFFlags(), b);
    XalFree(b);
    EXPECT_EQ(CFFlags(), a);
    b = XalNew<TCFFlags>();
    TCFFlags* c = XalNew<TCFFlags>();
    XalFree(b);  // out of order: c hands the slot to a
    EXPECT_EQ(CFFlags(), c);
    // The second half of the out-of-order case: c was made while b held the slot, but b is gone,
    // so the slot must pass to a and not to a freed object.
    XalFree(c);
    EXPECT_EQ(CFFlags(), a);
    XalFree(a);
    EXPECT_EQ(CFFlags(), before);
}

TEST(CFFlags, FieldsArePublishedWithTheirDefaults) {
    TCFFlags* f = XalNew<TCFFlags>();
    const auto& props = TCFFlags::StaticClass()->Properties();
    // Publishing or removing a flag changes this count, which must then be changed here too.
    EXPECT_EQ(props.size(), 48u);
    for (const TXalPropInfo* p : props) {
        // Only ordinal properties with a declared default are compared; text and floating-point
        // ones have no OrdDefault to hold against the field.
        if (p->HasDefault && p->IsOrdinal()) {
            EXPECT_EQ(GetOrdProp(f, p->Name), p->OrdDefault) << p->Name;
        }
    }
    SetOrdProp(f, "devmode", 1);
    EXPECT_TRUE(f->FDevMode);
    SetStrProp(f, "Language", "DE");
    EXPECT_EQ(f->FLanguage, "DE");
    // 2.5 has an exact binary form, so the plain equality below is sound.
    SetFloatProp(f, "GameTime", 2.5);
    EXPECT_EQ(f->FGameTime, 2.5);
    XalFree(f);
}

namespace {

// A fresh option table and flags object; Copy parses the arguments and runs the start-up copy.
struct TFlagsFixture {
    TFlagsFixture() {
        Options = XalNew<TXalLigneCommande>();
        Flags = XalNew<TCFFlags>();
    }
    // Also restores the global debug switch, which a copied option may have turned on.
    ~TFlagsFixture() {
        XalFree(Flags);
        XalFree(Options);
        SetDebugMessagesOn(false);
    }
    void Copy(std::vector<std::string> args) {
        DeclareCommandLineOptions(*Options);
        args.insert(args.begin(), "vargants");
        Options->ParseArguments(args);
        ApplyCommandLineDefaults(*Options, 0, "vargants");
        CopyOptionsToFlags(*Options, *Flags);
    }
    // Reads a flag by its published name and as text, so flags of different types can be compared
    // in one loop.
    std::string Text(const char* flag) const { return GetPropValue(Flags, flag).AsString(); }
    TXalLigneCommande* Options;
    TCFFlags* Flags;
};

}  // namespace

// With no argument, the copy changes only the flags whose option default differs from the
// field's on purpose; any other difference is a default written twice that drifted.
TEST(CFFlags, OnlyTheRowsThatSaySoStartDifferentlyFromTheirOptions) {
    TFlagsFixture t;
    std::vector<std::string> before;
    // Taken before the copy and in table order, so before[i] belongs to kFlagRows[i] in the loop
    // below.
    for (const TFlagRow& r : kFlagRows) before.push_back(t.Text(r.Name));
    t.Copy({});
    std::set<std::string> changed;
    for (size_t i = 0; i < std::size(kFlagRows); ++i)
        if (t.Text(kFlagRows[i].Name) != before[i]) changed.insert(kFlagRows[i].Name);
    // Comparing whole sets fails both ways: when an unlisted flag changes and when a listed one no
    // longer does.
    EXPECT_EQ(changed, (std::set<std::string>{"Arene", "TextureLazy", "CodecReseau", "CompileScript", "NoCacheRuleOff",
                                              "NoWritingOnDisk"}));
}

// Each option reaches its own flag; no option is declared twice; a flag's option default is
// the game's default in the option table.
TEST(CFFlags, EveryOptionFillsItsOwnFlag) {
    std::set<std::string> names;
    // Names are folded to upper case first, because two options that differ only in case would be
    // the same option to the parser.
    for (const TCommandLineOption& opt : kCommandLineOptions)
        EXPECT_TRUE(names.insert(XalUpperAZ(opt.Name)).second) << opt.Name;
    for (const TFlagRow& r : kFlagRows) {
        // A row without an option is not filled from the command line by name, so it has no
        // default to compare.
        if (!r.Option) continue;
        const TCommandLineOption* opt = FindCommandLineOption(r.Option);
        ASSERT_NE(opt, nullptr) << r.Option;
        // The default is written in both tables; this keeps the two texts identical.
        EXPECT_STREQ(opt->Default0, r.OptionDefault) << r.Option;
    }
    for (const TFlagRow& r : kFlagRows) {
        if (r.Copy != TFlagCopy::Bool && r.Copy != TFlagCopy::NotBool) continue;
        for (const char* value : {"0", "1"}) {
            // A new fixture for each value, so the result for "1" cannot be left over from "0".
            TFlagsFixture t;
            t.Copy({std::string(r.Option) + "=" + value});
            // The comparison acts as an exclusive or. For a NotBool row, "1" gives true != true,
            // so the flag must be 0, and "0" gives false != true, so it must be 1. A Bool row
            // keeps the value as it is.
            const bool on = (value[0] == '1') != (r.Copy == TFlagCopy::NotBool);
            EXPECT_EQ(GetOrdProp(t.Flags, r.Name), on ? 1 : 0) << r.Option << "=" << value;
        }
    }
}

TEST(CFFlags, TheCollectorModeWordSetsTheFlagOfItsName) {
    for (const TFlagRow& r : kFlagRows) {
        if (r.Copy != TFlagCopy::ModeWord && r.Copy != TFlagCopy::ModeWordDeferred) continue;
        TFlagsFixture t;
        // The mode word is the flag's own name, sent in upper case to show that case does not
        // matter here either.
        t.Copy({std::string(kModeDesallocOption) + "=" + XalUpperAZ(r.Name)});
        for (const TFlagRow& other : kFlagRows) {
            if (other.Copy != TFlagCopy::ModeWord && other.Copy != TFlagCopy::ModeWordDeferred) continue;
            // One word may set one flag, so the other mode flags must stay 0. A deferred mode is
            // further expected to stay 0 when the program runs in immediate-free mode.
            const bool expected = &other == &r && (r.Copy == TFlagCopy::ModeWord || !XalIsImmediateFreeMode());
            EXPECT_EQ(GetOrdProp(t.Flags, other.Name), expected ? 1 : 0) << r.Name << " -> " << other.Name;
        }
    }
}

// What the option table refuses before a start, and what it lets through.
TEST(CommandLineOptions, ValuesAnOptionCannotHoldAreRefusedNamingIt) {
    TTempFolder temp;
    // The folder that lets -datapath=Here be accepted below, while "nonexistent" has nothing to
    // find.
    platform::CreateFolders(temp.Path + "/Here/Kardun");
    const std::string exeDir = temp.Path + "/";
    // The number rows sit on the edges of 32 bits: 2147483647 passes and 2147483648 is refused.
    // The check is stricter than GetInt, which would read "1x" as 1. Unknown options and words
    // without a dash pass.
    struct TCase {
        const char* Argument;
        const char* Problem;  // empty: accepted
    } cases[] = {
        {"-codecreseau=abc", "-CodecReseau takes a whole number"},
        {"-CodecReseau=99999999999999999999", "-CodecReseau is out of range"},
        {"-codecreseau=2147483648", "-CodecReseau is out of range"},
        {"-son=", "-son takes a whole number"},
        {"-son=1x", "-son takes a whole number"},
        {"-datapath=nonexistent", "no data tree " },
        {"-codecreseau=2147483647", ""},
        {"-codecreseau=-2147483648", ""},
        {"-assertmode=$FFFFFFFF", ""},
        {"-son=0", ""},
        {"-datapath=Here", ""},
        {"-langue=XX", ""},      // a text option: the language module names a missing one
        {"-bogus=abc", ""},      // an option old shortcuts may carry
        {"-modeDesalloc=gclite", ""},
        {"notanoption", ""},
    };
    for (const TCase& c : cases) {
        const std::vector<std::string> problems = CheckCommandLineValues({"vargants", c.Argument}, exeDir);
        if (!*c.Problem) {
            EXPECT_TRUE(problems.empty()) << c.Argument << ": " << (problems.empty() ? "" : problems[0]);
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << c.Argument;
        // A search that must match at position 0, so the message has to open with the argument
        // exactly as typed, followed by a colon.
        EXPECT_EQ(problems[0].rfind(std::string(c.Argument) + ": ", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find(c.Problem), std::string::npos) << problems[0];
    }
}

// "-datapath" as a Linux user means it: an absolute folder as given, a relative one from the
// working folder, and, for the runs that keep a copy beside the program, from the program's folder.
TEST(CommandLineOptions, TheDataPathIsAbsoluteOrFromTheWorkingFolderElseBesideTheProgram) {
    TTempFolder temp;
    // The program's folder ends in a slash and the working folder does not, which is why the paths
    // below are joined differently.
    const std::string exe = temp.Path + "/bin/", work = temp.Path + "/work";
    for (const std::string& f : {work + "/Here/Kardun", exe + "There/Kardun", work + "/Both/Kardun",
                                 exe + "Both/Kardun", temp.Path + "/abs/Kardun"})
        platform::CreateFolders(f);
    // "Both" exists in the two places and shows that the working folder wins; "There" exists only
    // beside the program and shows the second choice.
    struct TCase {
        std::string Value;
        std::string Root;  // empty: refused
    } cases[] = {
        {temp.Path + "/abs", temp.Path + "/abs/Kardun/"},
        {"Here", work + "/Here/Kardun/"},
        {"There", exe + "There/Kardun/"},
        {"Both", work + "/Both/Kardun/"},
        {"../work/Here", exe + "../work/Here/Kardun/"},
        {"Nowhere", ""},
        {temp.Path + "/Nowhere", ""},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> tried;
        const std::string root = ResolveDataPath(c.Value, exe, work, &tried);
        if (c.Root.empty()) {
            EXPECT_EQ(root, "") << c.Value;
            const std::vector<std::string> problems = CheckCommandLineValues({"vargants", "-datapath=" + c.Value}, exe, work);
            ASSERT_EQ(problems.size(), 1u) << c.Value;
            // The message names every folder looked at.
            for (const std::string& t : tried) EXPECT_NE(problems[0].find(t), std::string::npos) << problems[0];
            // An absolute path is looked up in one place; a relative one in two, the working
            // folder and the program's folder.
            EXPECT_EQ(tried.size(), c.Value[0] == '/' ? 1u : 2u) << c.Value;
            continue;
        }
        // Both sides are normalised because "../work/Here" leads to the same folder from either
        // starting point, by differently spelt paths.
        EXPECT_EQ(std::filesystem::path(root).lexically_normal(), std::filesystem::path(c.Root).lexically_normal())
            << c.Value;
        // A path that resolves must also pass the check made before a start, so the two cannot
        // disagree.
        EXPECT_TRUE(CheckCommandLineValues({"vargants", "-datapath=" + c.Value}, exe, work).empty()) << c.Value;
    }
}

TEST(CommandLineOptions, TheUsageListsEveryOptionWithItsDefault) {
    // The request for help is recognised in upper case, with one dash or two, and after other
    // arguments.
    EXPECT_TRUE(AsksForCommandLineUsage({"vargants", "-HELP"}));
    EXPECT_TRUE(AsksForCommandLineUsage({"vargants", "-son=0", "--help"}));
    EXPECT_FALSE(AsksForCommandLineUsage({"vargants", "-son=0"}));
    const std::string usage = CommandLineUsage("vargants");
    // The two spaces in front and the one behind pin down the whole name, so an option cannot pass
    // because a longer name contains it.
    for (const TCommandLineOption& o : kCommandLineOptions) EXPECT_NE(usage.find(std::string("  ") + o.Name + " "), std::string::npos) << o.Name;
    EXPECT_NE(usage.find("-CodecReseau"), std::string::npos);
    EXPECT_NE(usage.find("-son=0 starts without sound"), std::string::npos);
}
