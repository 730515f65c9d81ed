/*
 * Checks the small helpers for text, numbers, dates, settings and files by comparing their results
 * with fixed values. Tests that touch the disk build their own tree in a temporary folder and
 * often look a file up in another letter case or with backslashes, since the helpers must find it
 * on a case-sensitive disk too. Several tests change state shared by the whole process, such as
 * the C locale, the clock and the flags object, and put it back or free it before they end. Lists
 * returned by the file helpers belong to the caller, so each is freed after its comparison.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <fstream>

#include "foundation/services/CFFlags.h"
#include "foundation/services/FileUtils.h"
#include "foundation/text/NewStringList.h"
#include "foundation/object/XalException.h"
#include "foundation/text/XalUtils.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"
#include "platform/TempFolder.h"

namespace {

void Touch(const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; }

// Copies the entries in list order, so one comparison checks count, order and letter case
// together.
std::vector<std::string> Strings(const TNewStringList* l) {
    std::vector<std::string> out;
    for (int i = 0; i < l->GetCount(); ++i) out.push_back(l->GetString(i));
    return out;
}

}  // namespace

TEST(XalUtils, CrcIsTheComplementOfTheUsualCrc32) {
    EXPECT_EQ(ComputeCRC("123456789", 9), 0x340BC6D9u);  // usual: 0xCBF43926
    EXPECT_EQ(ComputeCRC("abc", 3), 0xCADBBE3Du);
    // With no bytes the register keeps its all-ones start value, because no final inversion
    // follows. A null pointer gives the same result even with a length of 10, so it counts as no
    // data.
    EXPECT_EQ(ComputeCRC("", 0), 0xFFFFFFFFu);
    EXPECT_EQ(ComputeCRC(nullptr, 10), 0xFFFFFFFFu);
}

TEST(XalUtils, DosDateTimePackingRoundTrip) {
    struct TCase {
        platform::TLocalDateTime T;
        // High half: year - 1980 from bit 25, month from bit 21, day from bit 16. Low half: hour
        // from bit 11, minute from bit 5, seconds / 2. So 1980-01-01 00:00 is 1 << 21 | 1 << 16 =
        // 0x00210000, and 2107 is the last year that fits, as 127 fills the 7 bits.
        uint32_t Packed;
    } cases[] = {
        {{1980, 1, 1, 0, 0, 0, 0, 2}, 0x00210000u},
        {{2026, 12, 14, 8, 11, 58, 0, 1}, (uint32_t(46) << 25 | 12u << 21 | 14u << 16) | (8u << 11 | 11u << 5 | 29u)},
        {{2107, 12, 31, 23, 59, 58, 0, 6}, 0xFF9FBF7Du},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(PackDosDateTime(c.T), c.Packed);
        const platform::TLocalDateTime u = UnpackDosDateTime(c.Packed);
        EXPECT_EQ(u.Year, c.T.Year);
        EXPECT_EQ(u.Month, c.T.Month);
        EXPECT_EQ(u.Day, c.T.Day);
        EXPECT_EQ(u.Hour, c.T.Hour);
        EXPECT_EQ(u.Minute, c.T.Minute);
        EXPECT_EQ(u.Second, c.T.Second);
        // The weekday has no bits in the packed value, so unpacking must work it out from the
        // date.
        EXPECT_EQ(u.DayOfWeek, c.T.DayOfWeek);
    }
    // Odd seconds fall to the 2-second step below.
    EXPECT_EQ(PackDosDateTime({2000, 6, 15, 10, 30, 31, 0, 4}), PackDosDateTime({2000, 6, 15, 10, 30, 30, 0, 4}));

    TTempFolder t;
    const std::string f = t / "Dated.txt";
    Touch(f);
    ASSERT_TRUE(platform::SetModifiedTime(f, 1700000000));
    // The stamp is packed in local time, so the expected value goes through LocalTimeOf and holds
    // in whichever time zone the test runs.
    EXPECT_EQ(uint32_t(GetFileDate(t / "DATED.TXT")), PackDosDateTime(platform::LocalTimeOf(1700000000)));
    EXPECT_EQ(GetFileDate(t / "none.txt"), -1);
}

TEST(XalUtils, NumberTextsUseADotWhateverTheLocale) {
    // A locale with a decimal comma, when the machine has one.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the text setlocale returns may be overwritten by the next call.
    const std::string saved = old ? old : "C";
    // The second locale is tried only if the first is not installed. With neither, the locale
    // stays as it was and the checks still hold.
    std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(FormatFloat4Dot(2.5), "2.5");
    EXPECT_EQ(FormatFloat4Dot(3), "3");
    EXPECT_EQ(FormatFloat4Dot(1.23456), "1.2346");
    // Rounding to four decimals leaves zero, and the minus sign must go with it: "0", not "-0".
    EXPECT_EQ(FormatFloat4Dot(-0.00001), "0");
    EXPECT_EQ(FormatFloat4Dot(-12.5), "-12.5");
    EXPECT_EQ(FloatToStrDot(0.1), "0.1");
    EXPECT_EQ(FloatToStrDot(1e20), "1E20");
    EXPECT_EQ(FloatToStrDot(-2.5e-7), "-2.5E-7");
    EXPECT_EQ(StrToFloatDot(" 2.5 "), 2.5);
    EXPECT_EQ(StrToFloatDot("+1e3"), 1000.0);
    EXPECT_THROW(StrToFloatDot("2,5"), EXalError);
    EXPECT_THROW(StrToFloatDot(""), EXalError);
    EXPECT_THROW(StrToFloatDot("+-1"), EXalError);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(XalUtils, TextRoutines) {
    EXPECT_EQ(IntToStrZeroPad(7, 3), "007");
    EXPECT_EQ(IntToStrZeroPad(1234, 3), "1234");
    // The zeros go in front of the whole text, sign included: "-7" has 2 characters, so 2 zeros
    // come first.
    EXPECT_EQ(IntToStrZeroPad(-7, 4), "00-7");
    EXPECT_EQ(StrLeft("abcdef", 2), "ab");
    EXPECT_EQ(StrRight("abcdef", 2), "ef");
    EXPECT_EQ(StrRight("ab", 5), "ab");
    // Positions count from 1. StrMid takes a start and a length, StrMidRange a first and a last
    // position, both included, so (2, 3) and (2, 4) give the same "bcd".
    EXPECT_EQ(StrMid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(StrMidRange("abcdef", 2, 4), "bcd");
    EXPECT_EQ(StrFrom("abcdef", 5), "ef");
    EXPECT_EQ(StrTail("abcdef", 7u), "");
    EXPECT_EQ(RepeatChar('x', -1), "");
    // PosText ignores case and finds the first match at 3; LastPos respects case, hence 5 for "cd"
    // and 0, meaning not found, for "CD".
    EXPECT_EQ(PosText("CD", "abcdcd"), 3);
    EXPECT_EQ(LastPos("cd", "abcdcd"), 5);
    EXPECT_EQ(LastPos("CD", "abcdcd"), 0);
    EXPECT_EQ(MemPos("cd", 2, "abcd", 4), 2);
    // Replaced text is not searched again; otherwise a replacement that contains the searched text
    // would never end.
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    bool found;
    EXPECT_EQ(ReplaceAllTextFound("xAbyaB", "ab", "-", found), "x-y-");
    EXPECT_TRUE(found);
    EXPECT_EQ(QuoteStr("l'eau"), "'l''eau'");
    EXPECT_TRUE(IsNumericText("12:30 -5%"));
    EXPECT_FALSE(IsNumericText(""));
    EXPECT_FALSE(IsNumericText("1.5"));
    EXPECT_TRUE(StartsWithText("DATA", "data\\x"));
    EXPECT_FALSE(StartsWithText("datax", "data"));
    EXPECT_TRUE(TextInArray("abc", {"x", "ABC"}));
    const float zeros[3] = {0.0f, 0.0f, 0.0f}, negZero[3] = {0.0f, -0.0f, 0.0f};
    EXPECT_TRUE(IsZeroTriple(zeros));
    // -0.0f == 0.0f is true for floats, so this result needs a comparison that sees the sign bit.
    EXPECT_FALSE(IsZeroTriple(negZero));

    using V = std::vector<std::string>;
    EXPECT_EQ(SplitText("a;b;c", ";"), (V{"a", "b", "c"}));
    // A separator at the very end adds no empty entry, yet an empty text gives one empty entry and
    // an empty part in the middle is kept.
    EXPECT_EQ(SplitText("a;b;", ";"), (V{"a", "b"}));
    EXPECT_EQ(SplitText("", ";"), (V{""}));
    EXPECT_EQ(SplitText("a;;b", ";"), (V{"a", "", "b"}));
    TNewStringList* lines = XalNew<TNewStringList>();
    lines->Add("old");
    // The list form replaces what the list held: "old" is gone afterwards.
    SplitText("x|y", "|", lines);
    EXPECT_EQ(Strings(lines), (V{"x", "y"}));
    XalFree(lines);
}

TEST(XalUtils, NumbersAndBits) {
    EXPECT_EQ(PowerOfTwo(0), 1u);
    EXPECT_EQ(PowerOfTwo(31), 0x80000000u);
    // The exponent wraps at 32, so 32 acts as 0. A plain C++ shift by 32 on a 32-bit value is
    // undefined and could not be relied on for this.
    EXPECT_EQ(PowerOfTwo(32), 1u);
    // 200000000 itself is still counted on; the first number past it is returned, then the
    // count starts again from the negative side.
    SetSequenceNumber(199999999);
    for (const int32_t expected : {200000000, 200000001, -199999999, -199999998})
        EXPECT_EQ(NextSequenceNumber(), expected);
    CalibrateCycleCounter();
    // The conversions count one cycle per nanosecond: 2,500,000 cycles are 2.5 ms and 1.5
    // microseconds are 1500 cycles.
    EXPECT_FLOAT_EQ(CyclesToMs(2500000.0), 2.5f);
    EXPECT_EQ(CyclesToMsTrunc(2999999.0), 2);
    EXPECT_EQ(MicrosecondsToCycles(1.5), 1500);
    const double a = ReadCycleCounter();
    EXPECT_GE(ReadCycleCounter(), a);

    platform::TManualClock clock;
    clock.SetLocalNow({2026, 1, 2, 3, 4, 5, 678, 5});
    platform::SetClock(&clock);
    RandomizeFromClock();
    // The manual clock lives on this stack frame, so it must be unhooked before the test returns.
    // The seed, 678, is the millisecond part of its time.
    platform::SetClock(nullptr);
    EXPECT_EQ(XalRandomGenerator().GetSeed(), 678u);
}

TEST(XalUtils, UserSettingsAndTheProgramFolder) {
    TTempFolder t;
    // Sends the settings to the temporary folder, so the user's own configuration is neither read
    // nor changed.
    TScopedEnv cfg("XDG_CONFIG_HOME", t / "cfg");
    std::string v;
    EXPECT_FALSE(ReadUserSetting("Kardun", "ExeLocation", v));
    // A failed read still writes to the output: it receives the marker text.
    EXPECT_EQ(v, kUserSettingMarker);
    TCFFlags* flags = XalNew<TCFFlags>();
    flags->FUseRegistry = true;
    EXPECT_EQ(GetExeFolder(), GetExeDir());  // absent value: the program's own folder
    ASSERT_TRUE(WriteUserSetting("Kardun", "ExeLocation", "/opt/kardun/"));
    ASSERT_TRUE(ReadUserSetting("kardun", "exelocation", v));
    EXPECT_EQ(v, "/opt/kardun/");
    EXPECT_EQ(GetExeFolder(), "/opt/kardun/");
    flags->FUseRegistry = false;
    EXPECT_EQ(GetExeFolder(), GetExeDir());
    XalFree(flags);
    EXPECT_EQ(GetExeDir().back(), '/');
    EXPECT_FALSE(GetLoginName().empty());
}

TEST(FileUtils, ListsFilesByMaskInAMixedCaseTree) {
    TTempFolder t;
    platform::CreateFolders(t / "Data/Units/Sub");
    platform::CreateFolders(t / "Data/Units/Skip");
    platform::CreateFolders(t / "Data/C++ (1)");
    Touch(t / "Data/Units/Warrior.QDL");
    Touch(t / "Data/Units/archer.qdl");
    Touch(t / "Data/Units/notes.txt");
    Touch(t / "Data/Units/Sub/Mage.qdl");
    Touch(t / "Data/Units/Skip/Hidden.qdl");
    Touch(t / "Data/C++ (1)/x.qdl");
    using V = std::vector<std::string>;
    const std::string units = t / "Data/Units/";

    TNewStringList* l = ListFiles(t / "DATA\\units\\*.qdl", false);
    // Sorted without regard to case: by bytes "W" (87) would come before "a" (97). The paths carry
    // the names as they are on disk, not as the mask spelled them.
    EXPECT_EQ(Strings(l), (V{units + "archer.qdl", units + "Warrior.QDL"}));
    XalFree(l);

    TNewStringList* excluded = XalNew<TNewStringList>();
    excluded->Add(t / "data\\UNITS\\skip\\");
    // The excluded folder matches despite its other case, its backslashes and the trailing
    // separator, so Hidden.qdl is missing from the result.
    l = ListFilesExcept(t / "data\\units\\*.QDL", true, excluded);
    EXPECT_EQ(Strings(l), (V{units + "archer.qdl", units + "Sub/Mage.qdl", units + "Warrior.QDL"}));
    XalFree(l);

    // "+", "(" and ")" in a folder name must be taken literally, not as pattern characters.
    l = ListFiles(t / "data\\c++ (1)\\*.qdl", false);
    EXPECT_EQ(l->GetCount(), 1);
    XalFree(l);
    // A missing folder gives an empty list rather than null, and it still has to be freed.
    l = ListFiles(t / "missing\\*.qdl", true);
    EXPECT_EQ(l->GetCount(), 0);
    XalFree(l);

    l = XalNew<TNewStringList>();
    // Neither Gone nor Deeper exists, so the search climbs to Sub, the nearest folder that does,
    // and applies the mask there.
    AddFilesFromNearest(l, t / "Data/Units/Sub/Gone/Deeper/*.qdl", nullptr);
    EXPECT_EQ(Strings(l), (V{units + "Sub/Mage.qdl"}));
    l->Clear();
    FindFilesNamed(l, t / "data", "MAGE.QDL");
    EXPECT_EQ(Strings(l), (V{units + "Sub/Mage.qdl"}));
    l->Clear();
    l->Add("a/Skip/x");
    l->Add("b/keep");
    l->Add("c/SKIP/y");
    DeleteMatching(l, "skip");
    EXPECT_EQ(Strings(l), (V{"b/keep"}));
    XalFree(l);
    XalFree(excluded);

    // A read-only file inside must not stop the removal of the tree.
    platform::SetReadOnly(units + "Sub/Mage.qdl", true);
    DeleteFolderTree(t / "DATA/units");
    EXPECT_FALSE(platform::FolderExists(t / "Data/Units"));
    EXPECT_TRUE(platform::FolderExists(t / "Data/C++ (1)"));
}

TEST(FileUtils, FilesAndMarkers) {
    TTempFolder t;
    const std::string f = t / "Sub/Deep/Marker.txt";
    ForceFolderOf(f);
    EXPECT_TRUE(platform::FolderExists(t / "Sub/Deep"));
    TCFFlags* flags = XalNew<TCFFlags>();
    flags->FNoWritingOnDisk = true;
    WriteMarkerFile(f);
    EXPECT_FALSE(platform::FileExists(f));
    flags->FNoWritingOnDisk = false;
    WriteMarkerFile(f);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(f, text));
    EXPECT_EQ(text, f + "\r\n");
    // The file holds its own path plus CR LF, hence the 2 extra bytes.
    EXPECT_EQ(GetFileSizeByName(t / "sub/deep/MARKER.TXT"), int64_t(f.size() + 2));
    EXPECT_THROW(GetFileSizeByName(t / "none"), EXalReadError);
    platform::SetReadOnly(f, true);
    EXPECT_TRUE(IsFileReadOnly(f));
    EXPECT_TRUE(ForceDeleteFile(f));
    EXPECT_FALSE(platform::FileExists(f));
    XalFree(flags);

    // Only a dot in the last path part starts an extension; the one in the folder "a.b" is left
    // alone.
    EXPECT_EQ(RemoveFileExt("Data\\a.b\\file.qdl"), "Data\\a.b\\file");
    EXPECT_EQ(RemoveFileExt("Data\\a.b\\file"), "Data\\a.b\\file");
    // A drive colon ends the folder part just as either slash does.
    EXPECT_EQ(ExtractFileNameOnly("C:file.txt"), "file.txt");
    EXPECT_EQ(ExtractFileNameOnly("Data/x\\y.qdl"), "y.qdl");
}

TEST(FileUtils, SplitAndNormalizePaths) {
    TSplitPath s = SplitPathToList("C:\\Jeux\\Kardun\\Data.qdl");
    EXPECT_EQ(s.Drive, "C:\\");
    EXPECT_EQ(s.Folders, (std::vector<std::string>{"Jeux", "Kardun"}));
    EXPECT_EQ(s.FileName, "Data.qdl");
    std::string name, drive;
    // This form drops the extension from the name, whereas SplitPathToList keeps it, and it
    // accepts null for its third argument.
    SplitPath("Data\\Units\\Archer.qdl", name, nullptr, drive);
    EXPECT_EQ(name, "Archer");
    EXPECT_EQ(drive, "");

    EXPECT_EQ(NormalizePath("C:\\a\\b\\f.txt"), "C:\\a\\b\\f.txt");
    EXPECT_EQ(NormalizePath("C:\\a\\b\\..\\c\\f.txt"), "C:\\a\\c\\f.txt");
    // Each ".." removes the folder before it; the third finds none left and is dropped. A path
    // that begins with ".." is instead resolved against the current folder, as checked at the end.
    EXPECT_EQ(NormalizePath("Data\\..\\Units\\..\\..\\f.txt"), "f.txt");
    EXPECT_EQ(NormalizePath("/srv/a/../b/f.txt"), "/srv/b/f.txt");
    const std::string cwd = platform::CurrentFolder();
    const std::string parent = cwd.substr(0, cwd.rfind('/'));
    // When the current folder sits directly under the root, cutting at the last slash leaves
    // nothing, so the root itself is used.
    EXPECT_EQ(NormalizePath("..\\x\\f.txt"), (parent.empty() ? std::string("/") : parent + "/") + "x/f.txt");
}
