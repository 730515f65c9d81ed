#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <string_view>
#include <vector>

#include "qdl/db/QDLDatabase.h"

namespace {
std::vector<bool> Repeats(const std::vector<std::string>& names) {
    const std::vector<std::string_view> views(names.begin(), names.end());
    return FindRepeatedNames(views);
}
}  // namespace

// Later copies of a name are repeats, whatever their case; the first stays, and empty names
// (anonymous objects) never repeat.
TEST(RepeatedNames, LaterCopiesWithoutRegardToCase) {
    struct TCase {
        std::vector<std::string> Names;
        std::vector<bool> Expected;
    } cases[] = {
        {{}, {}},
        {{"A"}, {false}},
        {{"A", "B", "a"}, {false, false, true}},
        {{"", "", "X", ""}, {false, false, false, false}},
        {{"Unit1", "unit1", "UNIT1", "Unit2"}, {false, true, true, false}},
        {{"A/B", "a/b", "A.B"}, {false, true, false}},
    };
    for (const TCase& c : cases) EXPECT_EQ(Repeats(c.Names), c.Expected);
}

// Many names, many copies of one name, and the copies far apart: the answer matches a plain
// walk with a set.
TEST(RepeatedNames, LargeListsMatchAWalk) {
    std::vector<std::string> names;
    for (int i = 0; i < 50000; ++i) names.push_back("O" + std::to_string(i % 20011));
    for (int i = 0; i < 3000; ++i) names.push_back(i % 2 ? "same" : "SAME");
    std::vector<bool> expected;
    {
        std::unordered_set<std::string> set;
        for (const std::string& n : names) {
            std::string u = n;
            for (char& ch : u) ch = char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
            expected.push_back(!set.insert(u).second);
        }
    }
    EXPECT_EQ(Repeats(names), expected);
}
