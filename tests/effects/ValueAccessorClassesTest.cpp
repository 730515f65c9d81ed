#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EffectsQDLFixture.h"
#include "effects/values/XalValueAccesseurClasses.h"
#include "qdl/model/XALBObjects.h"

namespace {

using ValueAccessorClasses = EffectsQDL;

TEST(SecondsClock, WritesTwoDigitsPerField) {
    struct {
        long double Seconds;
        const char* Text;
    } cases[] = {
        {3725.5L, "01:02:05:50"}, {0, "00:00:00:00"}, {59.999L, "00:00:59:99"},
        {3600 * 450.0L, "50:00:00:00"},  // 450 hours: the last two digits
        {-3, "00:00:00:00"},             {NAN, "00:00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes::ClockText(c.Seconds), c.Text)
            << double(c.Seconds);
}

TEST_F(ValueAccessorClasses, ClockReadsItsSecondsThroughAnotherAccessor) {
    Load("object Duree : TXALBExtended Value = 3725.5 end\n"
         "object Chrono : TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes\n"
         "  Accesseur_Secondes = object : TXalValueAccesseurFromXalValue XalValue = Duree end end\n"
         "object SansSecondes : TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes end\n");
    const std::vector<std::string> expected = {
        "Erreur dans l'accesseur [SansSecondes] de type [TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes]\r\n"
        "Accesseur_Secondes = nil"};
    EXPECT_EQ(Shown(), expected);
    auto* chrono = Find<TXalValueAccesseur>("Chrono");
    auto* duree = Find<TXALBExtended>("Duree");
    ASSERT_TRUE(chrono && duree);
    EXPECT_EQ(chrono->GetString(nullptr), "01:02:05:50");
    TSuperXalObject* first = chrono->GetValue(nullptr, nullptr);
    duree->FValue = 61;
    EXPECT_EQ(chrono->GetString(nullptr), "00:01:01:00");
    EXPECT_EQ(chrono->GetValue(nullptr, nullptr), first) << "one result object, reused";
    if (auto* none = Find<TXalValueAccesseur>("SansSecondes")) EXPECT_EQ(none->GetString(nullptr), "00:00:00:00");
}

TEST(InvertModificator, GivesTheOpposite) {
    auto* m = XalNew<TXalValueModificatorInvert>();
    EXPECT_EQ(m->ApplyInteger(5, nullptr), -5);
    EXPECT_EQ(m->ApplyInteger(INT32_MIN, nullptr), INT32_MAX);
    EXPECT_FLOAT_EQ(m->ApplySingle(nullptr, 2.5f), -2.5f);
    EXPECT_FALSE(m->ApplyBoolean(true, nullptr));
    EXPECT_EQ(m->ApplyString("abc", nullptr), "abc");
    const TD3DVector v = m->ApplyVector({1, -2, 3}, nullptr);
    EXPECT_EQ(v.x, -1);
    EXPECT_EQ(v.y, 2);
    EXPECT_EQ(v.z, -3);
    TD3DMatrix t = kIdentityMatrix, inverse;
    t.m[3][0] = 10, t.m[0][0] = 2;
    m->ModifyMatrix(t, inverse);
    EXPECT_FLOAT_EQ(inverse.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(inverse.m[3][0], -5);
    XalFree(m);
}

TEST(ValueComparators, CompareTheObjectValueWithTheTestValue) {
    TXALBExtended* two = TXALBExtended::CreateValue(2);
    TXALBExtended* three = TXALBExtended::CreateValue(3);
    TXALBExtended* otherTwo = TXALBExtended::CreateValue(2);
    struct {
        TXalValueComparator* C;
        bool TwoThree, ThreeTwo, TwoTwo;
    } cases[] = {
        {XalNew<TXalValueComparator_EgalA>(), false, false, true},
        {XalNew<TXalValueComparator_DifferenteDe>(), true, true, false},
        {XalNew<TXalValueComparator_PlusGrandQue>(), false, true, false},
        {XalNew<TXalValueComparator_MoinsGrandQue>(), true, false, false},
        {XalNew<TXalValueComparator_PlusGrandOuEgalQue>(), false, true, true},
        {XalNew<TXalValueComparator_MoinsGrandOuEgalQue>(), true, false, true},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.C->Compare(two, three), c.TwoThree) << c.C->ClassName();
        EXPECT_EQ(c.C->Compare(three, two), c.ThreeTwo) << c.C->ClassName();
        EXPECT_EQ(c.C->Compare(two, otherTwo), c.TwoTwo) << c.C->ClassName();
        EXPECT_FALSE(c.C->Compare(nullptr, two)) << c.C->ClassName();
        XalFree(c.C);
    }
    XalFree(two);
    XalFree(three);
    XalFree(otherTwo);
}

}  // namespace
