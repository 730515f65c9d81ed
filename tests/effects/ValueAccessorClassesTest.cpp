/*
 * Checks the concrete accessors, modificators, comparators and value writers against exact
 * results. Where the objects come from QDL text, a test calls Load, compares the messages in Shown
 * with the expected ones, fetches objects by name with Find and then reads or applies them. The
 * other tests build their objects with XalNew or CreateValue and free them by hand. Objects with a
 * faulty description are also used after their message, which pins what they fall back to. Two
 * tests need a dictionary in the program-wide slot and put it there before they load.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EffectsQDLFixture.h"
#include "effects/values/XALBModificator.h"
#include "effects/values/XalValueAccesseurClasses.h"
#include "effects/values/XalValueModificatorClasses.h"
#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/containers/XalDico.h"
#include "qdl/loading/DicoEtrangerLoader.h"
#include "qdl/model/XALBObjects.h"
#include "platform/DebugOutput.h"
#include "foundation/services/FoundationImports.h"

namespace {

using ValueAccessorClasses = EffectsQDL;

// The fields are hours, minutes, seconds and hundredths: 3725.5 is 3600 + 2 * 60 + 5.5, hence
// 01:02:05:50. Hundredths are cut and not rounded, so 59.999 stays at 59:99 and does not carry
// into the minute. Negative and NaN input both give the zero clock.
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
    // The missing accessor is reported while loading, yet the object stays usable: the last check
    // of this test reads it and gets the zero clock.
    const std::vector<std::string> expected = {
        "Erreur dans l'accesseur [SansSecondes] de type [TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes]\r\n"
        "Accesseur_Secondes = nil"};
    EXPECT_EQ(Shown(), expected);
    auto* chrono = Find<TXalValueAccesseur>("Chrono");
    auto* duree = Find<TXALBExtended>("Duree");
    ASSERT_TRUE(chrono && duree);
    EXPECT_EQ(chrono->GetString(nullptr), "01:02:05:50");
    TSuperXalObject* first = chrono->GetValue(nullptr, nullptr);
    // The clock holds a link to Duree through its inner accessor and not a copy, so a change made
    // after loading shows at the next read: 61 seconds become one minute and one second.
    duree->FValue = 61;
    EXPECT_EQ(chrono->GetString(nullptr), "00:01:01:00");
    // Because the result object is reused, its content changes with a later read. A caller that
    // needs the old text must copy it before reading again.
    EXPECT_EQ(chrono->GetValue(nullptr, nullptr), first) << "one result object, reused";
    if (auto* none = Find<TXalValueAccesseur>("SansSecondes")) EXPECT_EQ(none->GetString(nullptr), "00:00:00:00");
}

TEST(InvertModificator, GivesTheOpposite) {
    auto* m = XalNew<TXalValueModificatorInvert>();
    EXPECT_EQ(m->ApplyInteger(5, nullptr), -5);
    // The opposite of INT32_MIN does not fit in 32 bits, so the result stops at INT32_MAX instead
    // of overflowing.
    EXPECT_EQ(m->ApplyInteger(INT32_MIN, nullptr), INT32_MAX);
    EXPECT_FLOAT_EQ(m->ApplySingle(nullptr, 2.5f), -2.5f);
    EXPECT_FALSE(m->ApplyBoolean(true, nullptr));
    // A text has no opposite and comes back unchanged.
    EXPECT_EQ(m->ApplyString("abc", nullptr), "abc");
    const TD3DVector v = m->ApplyVector({1, -2, 3}, nullptr);
    EXPECT_EQ(v.x, -1);
    EXPECT_EQ(v.y, 2);
    EXPECT_EQ(v.z, -3);
    TD3DMatrix t = kIdentityMatrix, inverse;
    // For a matrix the opposite is the inverse. This one maps x to 2x + 10, so the inverse maps x
    // to 0.5x - 5, which gives the two elements checked below.
    t.m[3][0] = 10, t.m[0][0] = 2;
    m->ModifyMatrix(t, inverse);
    EXPECT_FLOAT_EQ(inverse.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(inverse.m[3][0], -5);
    XalFree(m);
}

TEST(ValueComparators, CompareTheObjectValueWithTheTestValue) {
    TXALBExtended* two = TXALBExtended::CreateValue(2);
    TXALBExtended* three = TXALBExtended::CreateValue(3);
    // A second object with the same value: the TwoTwo column would not tell a comparison of values
    // from one of pointers if the same object stood on both sides.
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
        // A missing object fails every comparison, even the "different from" one. That comparator
        // is therefore not simply the negation of the equality one when an operand is null.
        EXPECT_FALSE(c.C->Compare(nullptr, two)) << c.C->ClassName();
        XalFree(c.C);
    }
    XalFree(two);
    XalFree(three);
    XalFree(otherTwo);
}

}  // namespace

namespace {

// A dictionary of the test's own, the program's while the test runs.
class Translations {
public:
    Translations() {
        FoundationImports().TranslationText = &TranslationTextOfValue;
        FDico = XalNew<TNewDicoEtranger>();
        // The second key contains a marker: a caption is looked up with its %1 still in place,
        // before any parameter is put in.
        auto* map = XalNew<TXalDico>(16);
        // The map owns its values, as one read for the property does.
        for (auto [key, text] : {std::pair{"Vie", "Life"}, std::pair{"Temps %1", "Time %1"}}) {
            auto* value = TXALBString::CreateValue(text);
            map->Add(key, value);
            map->AdoptItem(value);
        }
        FDico->SetDicoTraduction(map);
        SetDicoEtranger(FDico);
    }
    ~Translations() {
        // The program-wide pointer is cleared before the dictionary is freed, so that nothing can
        // reach a freed dictionary through it.
        SetDicoEtranger(nullptr);
        XalFree(FDico);
    }

private:
    TNewDicoEtranger* FDico;
};

TEST_F(ValueAccessorClasses, OperandsArePreparedAtLoad) {
    // Declared before Load so that the dictionary is already installed when the operands are
    // prepared. The destructor removes it when the test ends, also when an assertion leaves early.
    Translations translations;
    Load("object Zero : TXalValueModificatorMultiply end\n"
         "object DeuxEtDemi : TXalValueModificatorMultiply NumericValue = 2.5 end\n"
         "object Trois : TXalValueModificatorAdd NumericValue = 3.0004 end\n"
         "object Grand : TXalValueModificatorAdd NumericValue = 123456.7 end\n"
         "object Texte : TXalValueModificatorAdd StringValue = 'Vie' end\n"
         "object Brut : TXalValueModificatorAdd StringValue = 'Vie' NoTraduction = True end\n"
         "object Nombre : TXalValueModificatorAdd StringValue = '+12 %' end\n");
    // One operand has an integer form and a text form. The integer is rounded, a tie going to the
    // even number: 2.5 gives 2 but 123456.7 gives 123457. The text has two decimals for 2.5, none
    // for the nearly whole 3.0004, and an exponent for the large number. A StringValue leaves the
    // integer at 0, even when it holds digits as in '+12 %', and is translated unless NoTraduction
    // is set.
    struct {
        const char* Name;
        int32_t Integer;
        const char* Text;
    } cases[] = {{"Zero", 0, ""},      {"DeuxEtDemi", 2, "2.50"}, {"Trois", 3, "3"},      {"Grand", 123457, "1.2346E+05"},
                 {"Texte", 0, "Life"}, {"Brut", 0, "Vie"},        {"Nombre", 0, "+12 %"}};
    for (const auto& c : cases)
        if (auto* m = Find<TXalValueModificatorBinaryOperation>(c.Name)) {
            EXPECT_EQ(m->GetIntegerOperand(), c.Integer) << c.Name;
            EXPECT_EQ(m->GetTextOperand(), c.Text) << c.Name;
        }
    // With no operand given the number is 0 and not a neutral 1, so the multiplication wipes the
    // value out.
    if (auto* zero = Find<TXalValueModificator>("Zero")) EXPECT_EQ(zero->ApplyInteger(17, nullptr), 0);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ValueAccessorClasses, OperationsUseTheOperandOfTheirType) {
    Load("object Deux : TXalValueModificatorDivide NumericValue = 2 end\n"
         "object ParZero : TXalValueModificatorDivide end\n"
         "object PlusTrois : TXalValueModificatorAdd NumericValue = 3 end\n"
         "object Avant : TXalValueModificatorAdd StringValue = '> ' AddBefore = True end\n"
         "object Oui : TXALBBoolean Value = True end\n"
         "object EtOui : TXalValueModificatorMultiply\n"
         "  XalValueAccesseur = object : TXalValueAccesseurFromXalValue XalValue = Oui end end\n"
         "object FoisLeVecteur : TXalValueModificatorMultiply NumericValue = 2 end\n");
    auto* half = Find<TXalValueModificator>("Deux");
    auto* byZero = Find<TXalValueModificator>("ParZero");
    auto* plus = Find<TXalValueModificator>("PlusTrois");
    auto* before = Find<TXalValueModificator>("Avant");
    auto* andYes = Find<TXalValueModificator>("EtOui");
    auto* twice = Find<TXalValueModificator>("FoisLeVecteur");
    ASSERT_TRUE(half && byZero && plus && before && andYes && twice);
    // A text that reads as a whole number is computed in integers: 7 / 2 gives 3 and the remainder
    // is dropped, while the single below keeps 3.5.
    EXPECT_EQ(half->ApplyString("7", nullptr), "3");
    EXPECT_FLOAT_EQ(half->ApplySingle(nullptr, 7), 3.5f);
    EXPECT_EQ(half->ApplyInteger(7, nullptr), 7) << "integers are not divided";
    // A text that is no number cannot be divided and passes through as it is.
    EXPECT_EQ(half->ApplyString("sept", nullptr), "sept");
    EXPECT_EQ(byZero->ApplyString("7", nullptr), "7") << "no division by zero";
    {
        // Every form of a division by 0 keeps its value and says so.
        std::vector<std::string> said;
        const bool wasOn = platform::DebugOutputOn();
        platform::SetDebugOutputOn(true);
        // The sink receives the address of a local vector as its context. It must be unset before
        // that vector goes out of scope, or later debug output would write into a dead object.
        platform::SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<std::vector<std::string>*>(ctx)->emplace_back(text);
            },
            &said);
        EXPECT_FLOAT_EQ(byZero->ApplySingle(nullptr, 7), 7);
        const TD3DVector kept = byZero->ApplyVector({1, -2, 3}, nullptr);
        EXPECT_TRUE(kept.x == 1 && kept.y == -2 && kept.z == 3);
        // This goes straight to ModifyExtended, so the guard against 0 is checked in the operation
        // itself and not only behind the Apply calls.
        EXPECT_EQ(double(byZero->ModifyExtended(7.5L)), 7.5);
        platform::SetDebugSink(nullptr, nullptr);
        platform::SetDebugOutputOn(wasOn);
        // Asserted only after the sink and the switch are restored, since a failing ASSERT returns
        // from the test at once. Three messages are expected, one for each of the three operations
        // above.
        ASSERT_EQ(said.size(), 3u);
        EXPECT_NE(said[0].find("[ParZero]"), std::string::npos) << said[0];
    }
    // INT32_MAX + 3 would overflow, so the sum is held at the top of the range.
    EXPECT_EQ(plus->ApplyInteger(INT32_MAX, nullptr), INT32_MAX);
    // When the text is not a number, adding means joining: the operand's text form goes after it,
    // or in front of it when AddBefore is set.
    EXPECT_EQ(plus->ApplyString("x", nullptr), "x3");
    EXPECT_EQ(before->ApplyString("x", nullptr), "> x");
    // On booleans the multiplication acts as a logical and. The operand here is read from Oui
    // through an accessor and is true, so the result follows the input.
    EXPECT_TRUE(andYes->ApplyBoolean(true, nullptr));
    EXPECT_FALSE(andYes->ApplyBoolean(false, nullptr));
    const TD3DVector v = twice->ApplyVector({1, 2, 3}, nullptr);
    EXPECT_EQ(v.z, 6);
}

TEST_F(ValueAccessorClasses, FormatReplacesItsNumberedMarkers) {
    Translations translations;
    Load("object Score : TXALBInteger Value = 42 end\n"
         "object Deux : TXalValueAccesseurFormat Caption = 'Score %1 sur %2' NoTraduction = True\n"
         "  ParameterList = [object : TXalValueAccesseurFromXalValue XalValue = Score end, 'cent'] end\n"
         "object Traduit : TXalValueAccesseurFormat Caption = 'Temps %1' ParameterList = ['%1'] end\n"
         "object Dix : TXalValueAccesseurFormat Caption = '%10|%1' NoTraduction = True\n"
         "  ParameterList = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'] end\n"
         "object Ambigu : TXalValueAccesseurFormat Caption = 'x' CaptionAccesseur = Deux end\n"
         "object Fichier : TXalValueAccesseurFormat CaptionFileName = 'Texte.txt' Caption = 'y' end\n");
    struct {
        const char* Name;
        const char* Text;
    } cases[] = {{"Deux", "Score 42 sur cent"}, {"Traduit", "Time %1"}, {"Dix", "a0|a"}, {"Ambigu", "Score 42 sur cent"}};
    for (const auto& c : cases)
        if (auto* a = Find<TXalValueAccesseur>(c.Name)) EXPECT_EQ(a->GetString(nullptr), c.Text) << c.Name;
    const std::string prefix = "Erreur dans l'accesseur [";
    const std::vector<std::string> expected = {
        prefix + "Ambigu] de type [TXalValueAccesseurFormat]\r\nParamêtre ambigu : Caption[x] et Accesseur s'exluent mutuellement",
        prefix + "Fichier] de type [TXalValueAccesseurFormat]\r\nSi CaptionFileName[Texte.txt] est defini  NoTraduction doit etre egale a true ",
        prefix + "Fichier] de type [TXalValueAccesseurFormat]\r\nParamêtre ambigu : CaptionFileName[Texte.txt]  et Caption[y] s'exluent mutuellement",
    };
    std::vector<std::string> shown = Shown();
    // Loading may show more messages than these, so only the first three are compared. The size is
    // asserted first because resize would otherwise pad a short list with empty strings.
    ASSERT_GE(shown.size(), expected.size());
    shown.resize(expected.size());
    EXPECT_EQ(shown, expected);
}

}  // namespace

namespace {

TEST_F(ValueAccessorClasses, ValueWritersSetTheirTargetWhenApplied) {
    Load("object Drapeau : TXALBBoolean Value = False end\n"
         "object Nom : TXALBString Value = 'avant' end\n"
         "object Autre : TXALBString Value = 'copie' end\n"
         "object Nombre : TXALBExtended Value = 1 end\n"
         "object LeveDrapeau : TXALBBooleanModificator ObjectToModify = Drapeau NewValue = True end\n"
         "object Renomme : TXALBStringModificator ObjectToModify = Nom NewValue = 'apres' end\n"
         "object Copie : TXALBStringModificator ObjectToModify = Nom XalBString = Autre end\n"
         "object Compte : TXALBExtendedModificator ObjectToModify = Nombre NewValue = 2.5 end\n"
         "object MauvaisType : TXALBStringModificator ObjectToModify = Nombre NewValue = 'x' end\n"
         "object SansCible : TXALBStringModificator XalBString = Autre NewValue = 'y' end\n");
    const std::string prefix = "Erreur dans la Condition [";
    // The messages come in the order of the objects in the text, and one object can raise several:
    // SansCible lacks a target and also names two sources for its value.
    const std::vector<std::string> expected = {
        prefix + "MauvaisType] de type [TXALBStringModificator]\r\nObjectToModify pas du bon type [TXALBExtended] TXalBString attendu",
        prefix + "SansCible] de type [TXALBStringModificator]\r\nObjectToModify= nil",
        prefix + "SansCible] de type [TXALBStringModificator]\r\nParamêtre ambigu : XalBString  et NewValue s'exluent mutuellement",
    };
    EXPECT_EQ(Shown(), expected);
    // Copie is left out because it writes to the same target as Renomme and would hide that
    // result. The two writers reported above are applied on purpose: they must do nothing, and
    // MauvaisType runs after Compte so that any damage to Nombre would show.
    for (const char* name : {"LeveDrapeau", "Renomme", "Compte", "MauvaisType", "SansCible"})
        if (auto* m = Find<TXALBModificator>(name)) m->Apply();
    auto* flag = Find<TXALBBoolean>("Drapeau");
    auto* nom = Find<TXALBString>("Nom");
    auto* nombre = Find<TXALBExtended>("Nombre");
    ASSERT_TRUE(flag && nom && nombre);
    EXPECT_TRUE(flag->FValue);
    EXPECT_EQ(nom->FValue, "apres");
    EXPECT_EQ(double(nombre->FValue), 2.5) << "a writer of another kind leaves it";
    // Now the source is another object: Nom takes the value of Autre instead of a constant from
    // the description.
    if (auto* copy = Find<TXALBModificator>("Copie")) copy->Apply();
    EXPECT_EQ(nom->FValue, "copie");
}

}  // namespace
