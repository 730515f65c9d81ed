#include <gtest/gtest.h>

#include "foundation/object/XalEnum.h"

namespace {
XAL_ENUM(TWeather, Sun,Rain ,  Snow)
XAL_ENUM(TAlone, Only)
}  // namespace

// The names come from the enumerators themselves, however the list is spaced.
TEST(XalEnum, NamesAreTheEnumerators) {
    const TXalEnumInfo& w = XalEnumInfo<TWeather>();
    EXPECT_EQ(w.TypeName, "TWeather");
    EXPECT_EQ(w.Names, (std::vector<std::string>{"Sun", "Rain", "Snow"}));
    EXPECT_EQ(&w, &XalEnumInfo<TWeather>());  // one table per enumeration
    EXPECT_EQ(w.NameOf(int64_t(TWeather::Snow)), "Snow");
    int64_t v = -1;
    ASSERT_TRUE(w.ValueOf("rain", v));
    EXPECT_EQ(v, int64_t(TWeather::Rain));
    EXPECT_EQ(XalEnumInfo<TAlone>().Names, std::vector<std::string>{"Only"});
}
