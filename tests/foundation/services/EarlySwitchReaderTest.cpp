/*
 * Checks how command-line switches are looked up, how numbers and short texts are handled, and how
 * the switches set the heap and collector modes. Where a test needs arguments, a TArgs object
 * installs them as the reader's list, the lookups run against that list, and its destructor clears
 * it again. The last test changes process-wide state, so it saves that state first and puts it
 * back at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/services/EarlySwitchReader.h"
#include "foundation/services/StartupSwitches.h"
#include "foundation/memory/HeapArena.h"
#include "foundation/memory/XalGC.h"

namespace {

// Holds an argument vector for the reader for the length of a test.
class TArgs {
public:
    // Slot 0 takes a program name, so args[0] becomes argument 1. The pointers are gathered after
    // the insert because inserting moves the strings, and FArgs must not change afterwards or the
    // pointers would dangle.
    explicit TArgs(std::vector<std::string> args) : FArgs(std::move(args)) {
        FArgs.insert(FArgs.begin(), "vargants");
        for (const std::string& a : FArgs) FPtrs.push_back(a.c_str());
        SetEarlyArguments(int(FPtrs.size()), FPtrs.data());
    }
    // Runs before the members are destroyed, so the reader lets go of the pointers while the
    // strings still exist.
    ~TArgs() { SetEarlyArguments(0, nullptr); }

private:
    std::vector<std::string> FArgs;
    std::vector<const char*> FPtrs;
};

}  // namespace

TEST(EarlySwitchReader, FindsTheLastMatchingSwitchAndSkipsWhatDoesNotFit) {
    const std::string longArg = "-Long=" + std::string(995, 'x');   // 1001 characters
    const std::string longValue = "-Val=" + std::string(50, 'v');   // value of 50 characters
    const std::string longNamePart = "-" + std::string(49, 'N');    // name part of 50
    const std::string longName = longNamePart + "=1";
    TArgs args({"-Mode=first", "plain", "-NoEquals", "", "Mode=stray", "-MODE=Second", "-Val=kept", longValue,
                "-Long=short", longArg, "-Quoted=\"a b\"", "-One=\"", "-Half=\"abc", "-Empty=", longName,
                "-Flag=1abc", "-Two=2"});
    EXPECT_EQ(CommandLineArgCount(), 16);  // the empty argument is not one
    char buf[kEarlyArgSize];
    EXPECT_TRUE(CommandLineArg(2, buf, sizeof buf));
    EXPECT_STREQ(buf, "plain");
    // Index 4 is the fifth string passed: the empty one takes no index, so those after it move
    // down by one.
    EXPECT_TRUE(CommandLineArg(4, buf, sizeof buf));
    EXPECT_STREQ(buf, "Mode=stray");
    EXPECT_FALSE(CommandLineArg(99, buf, sizeof buf));
    EXPECT_TRUE(CommandLineArg(0, buf, sizeof buf));
    EXPECT_NE(buf[0], 0);

    struct {
        const char* name;
        const char* def;
        const char* want;
    } cases[] = {
        {"-mode", "d", "Second"},     // later wins, name without regard to case, value keeps it
        {"-Val", "d", "kept"},        // the 50-character value is skipped, not cut
        {"-Long", "d", "short"},      // the 1001-character argument is skipped
        {"-Quoted", "d", "a b"},
        {"-One", "d", "\""},          // a lone quote is not a quoted value
        {"-Half", "d", "\"abc"},
        {"-Empty", "d", ""},
        {"-NoEquals", "d", "d"},
        {"-Absent", "dflt", "dflt"},
        {longNamePart.c_str(), "d", "d"},
    };
    for (const auto& c : cases) EXPECT_STREQ(FindSwitchValue(c.name, c.def), c.want) << c.name;
    // The stored value is "Second", so the value is compared without regard to case as well as the
    // name.
    EXPECT_TRUE(SwitchValueEquals("-MODE", "x", "SECOND"));
    // "1abc" counts as true although the number ends at a letter, while 2 does not. Both defaults
    // are the opposite of the expected result, so falling back to them would fail.
    EXPECT_TRUE(ReadSwitchBool("-Flag", false));
    EXPECT_FALSE(ReadSwitchBool("-Two", true));
    EXPECT_TRUE(ReadSwitchBool("-Empty", true));   // empty value: the default
    EXPECT_FALSE(ReadSwitchBool("-Absent", false));
}

TEST(EarlySwitchReader, IntegerTextAndTextHelpers) {
    // stop is 0 when the whole text is a number, otherwise the 1-based position where parsing
    // ended: "1abc" stops at 2. The 20-digit text overflows at its last digit, so the value stays
    // at INT64_MAX and stop is 20.
    struct {
        const char* text;
        int64_t value;
        int stop;
    } cases[] = {
        {"1", 1, 0},          {"+1", 1, 0},     {"$1", 1, 0},    {"0x1F", 31, 0},
        {"01", 1, 0},         {"1abc", 1, 2},   {"  -42", -42, 0}, {"true", 0, 1},
        {"", 0, 1},           {"-$10", -16, 0}, {"9223372036854775807", INT64_MAX, 0},
        {"92233720368547758070", INT64_MAX, 20},
    };
    for (const auto& c : cases) {
        // No case expects -1, so a call that leaves stop unset is noticed.
        int stop = -1;
        EXPECT_EQ(ParseInt64Text(c.text, &stop), c.value) << c.text;
        EXPECT_EQ(stop, c.stop) << c.text;
    }
    EXPECT_EQ(CStrCompareCI("abcZ", "ABCz"), 0);
    EXPECT_NE(CStrCompareCI("abc", "abd"), 0);
    // These two bytes differ by 0x20, just as ASCII upper and lower case do, so folding by that
    // bit alone would make them equal.
    EXPECT_EQ(CStrCompareCI("\xE9", "\xC9") != 0, true);  // only a to z fold
    EXPECT_EQ(CStrCompareN("abcdef", "abcxyz", 3), 0);
    EXPECT_NE(CStrCompareN("abcdef", "abcxyz", 4), 0);
    EXPECT_EQ(CStrFind("=", "-a=b"), 2);
    EXPECT_EQ(CStrFind("?", "-a=b"), -1);
    char small[4];
    EXPECT_TRUE(CStrCopyPart("abcdef", 1, 3, small, sizeof small));
    EXPECT_STREQ(small, "bcd");
    // Four characters need five bytes with the terminator. The copy is refused and the buffer left
    // empty, not filled with a cut text.
    EXPECT_FALSE(CStrCopyPart("abcdef", 0, 4, small, sizeof small));
    EXPECT_STREQ(small, "");
    EXPECT_TRUE(CStrCopyFrom("abcdef", 4, small, sizeof small));
    EXPECT_STREQ(small, "ef");
}

// Without -XalModeGC both NoRing and ImmediateFree are on; "gcimmediate" leaves only
// ImmediateFree, and "Deferred" clears both.
TEST(StartupSwitches, SwitchesChooseHeapPileAndCollectorMode) {
    EXPECT_STREQ(StartupSwitchName(0), "-XalPile");
    EXPECT_STREQ(StartupSwitchName(1), "-XalTas");
    EXPECT_STREQ(StartupSwitchName(2), "-XalModeGC");
    const TXalStartupState saved = XalStartupState();
    const TXalGCModes savedModes = XalGCModes();
    {
        TArgs none({});
        ReadStartupSwitches();
        EXPECT_TRUE(XalStartupState().PileEnabled);
        EXPECT_TRUE(XalStartupState().OwnHeap);
        EXPECT_TRUE(XalGCModes().NoRing);
        EXPECT_TRUE(XalGCModes().ImmediateFree);
    }
    {
        TArgs args({"-xalpile=0", "-XALTAS=0", "-XalModeGC=gcimmediate"});
        ReadStartupSwitches();
        EXPECT_FALSE(XalStartupState().PileEnabled);
        EXPECT_FALSE(XalStartupState().OwnHeap);
        EXPECT_FALSE(XalGCModes().NoRing);
        EXPECT_TRUE(XalGCModes().ImmediateFree);
        EXPECT_STREQ(XalStartupState().CollectorMode, "gcimmediate");
    }
    {
        // An empty -XalPile= acts like a missing switch, so the pile is on again after the block
        // above turned it off.
        TArgs args({"-XalTas=1", "-XalPile=", "-XalModeGC=Deferred"});
        ReadStartupSwitches();
        EXPECT_TRUE(XalStartupState().PileEnabled);
        EXPECT_TRUE(XalStartupState().OwnHeap);
        EXPECT_FALSE(XalGCModes().NoRing);
        EXPECT_FALSE(XalGCModes().ImmediateFree);
    }
    XalStartupState() = saved;
    XalGCModes() = savedModes;
    // The arenas already serve blocks here: the choice can no longer change them. (The
    // sanitizer mode keeps the system allocator, so there the own heap is refused.)
    EXPECT_EQ(InstallHeapManager(), !XalSystemAllocMode());
}
