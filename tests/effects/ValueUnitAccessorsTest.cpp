// The accessors that read units (hit points, protection, properties, command), a condition's
// answer, the effects that write QDL values, and the three-colour ramp.
#include <gtest/gtest.h>

#include <string>

#include "LaunchFixture.h"
#include "effects/EffectsContext.h"
#include "effects/values/ColorModificatorComplexe.h"
#include "effects/values/ValueServices.h"
#include "effects/values/XalValueAccesseurUnitClasses.h"
#include "effects/values/XalValueEffets.h"
#include "qdl/model/XALBObjects.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

namespace {

// Fight rules for one unit: 750 of 1000 hit points, damage received halved by a spell.
class TValueTestServices : public IIValueServices {
public:
    // Answers for the one chosen unit and hands every other unit to the base class, which lets a
    // test compare a unit with fight rules to one without them.
    bool GetHitPoints(TunitBalise* unit, float& current, float& maximum) override {
        if (unit != Unit) return IIValueServices::GetHitPoints(unit, current, maximum);
        current = Current, maximum = Maximum;
        return true;
    }
    float ApplyDamageReceivedModificators(TunitBalise* unit, float damage) override {
        return unit == Unit ? damage * Factor : damage;
    }
    TunitBalise* Unit = nullptr;
    float Current = 750, Maximum = 1000, Factor = 0.5f;
};

// Puts the test's fight rules behind the global import while a test runs. The pointer is set after
// the base fixture is up and cleared before it goes down, because Services lives inside the
// fixture and dies with it.
class ValueUnitAccessors : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        EffectsImports().ValueServices = &Services;
    }
    void TearDown() override {
        EffectsImports().ValueServices = nullptr;
        LaunchFixture::TearDown();
    }
    TValueTestServices Services;
};

}  // namespace

TEST_F(ValueUnitAccessors, HitPointsAndProtectionOfTheContextUnit) {
    Load("object PV : TXalValueAccesseurPV end\n"
         "object PVRatio : TXalValueAccesseurPV Entre0Et1 = True end\n"
         "object PVTexte : TXalValueAccesseurPVAsString end\n"
         "object Protection : TXalValueAccesseurProtectionAsString end\n");
    TunitBalise* u = NewUnit();
    TunitBalise* other = NewUnit({2000, 1000, 0});
    // Only u gets fight rules; other exists to show the neutral answers.
    Services.Unit = u;
    auto* pv = Find<TXalValueAccesseur>("PV");
    auto* ratio = Find<TXalValueAccesseur>("PVRatio");
    auto* text = Find<TXalValueAccesseur>("PVTexte");
    auto* protection = Find<TXalValueAccesseur>("Protection");
    EXPECT_EQ(pv->GetInteger(u), 750);
    EXPECT_FLOAT_EQ(ratio->GetSingle(u), 0.75f);
    // The text counts in hundreds: 750 of 1000 becomes 7.5 of 10 before rounding.
    EXPECT_EQ(text->GetString(u), "8/10");  // 7.5 rounds to even in fixed format
    EXPECT_EQ(protection->GetString(u), "+50%");
    // A unit without fight rules, or no unit: the neutral answers.
    EXPECT_EQ(pv->GetInteger(other), 0);
    EXPECT_EQ(text->GetString(other), "");
    // The services return this unit's damage unchanged, which is a factor of 1 and so no
    // protection.
    EXPECT_EQ(protection->GetString(other), "0");
    EXPECT_EQ(pv->GetInteger(nullptr), 0);
    // A maximum of 0 reads as empty, not as a division by 0.
    Services.Maximum = 0;
    EXPECT_FLOAT_EQ(ratio->GetSingle(u), 0);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ValueUnitAccessors, SumsAndTextsOverASelection) {
    // Both accessors pair a selector, which turns the support into targets, with an inner accessor
    // that is read on each target. The first adds the numbers, the second joins the texts.
    Load("object Somme : TXalValueAccesseurWithCibleParamSomme\n"
         "  CibleParam = object : TSameUnit_CibleSelectionneur UseMobilePosition = True end\n"
         "  CibleAccesseur = object : TXalValueAccesseurPV end end\n"
         "object Textes : TXalValueAccesseurWithCibleParamConcat UseConversion = True\n"
         "  CibleParam = object : TSameUnit_CibleSelectionneur UseMobilePosition = True end\n"
         "  CibleAccesseur = object : TXalValueAccesseurPVAsString end end\n");
    TunitBalise* u = NewUnit();
    Services.Unit = u;
    auto* sum = Find<TXalValueAccesseur>("Somme");
    auto* texts = Find<TXalValueAccesseur>("Textes");
    // With the unit's position as support, the unit itself is the one target.
    EXPECT_EQ(double(sum->GetExtended(u->GetMobilePosition())), 750);
    EXPECT_EQ(double(sum->GetExtended(nullptr)), 0) << "no support, no target";
    // The texts select without support: nothing; and only text or extended values are answered.
    EXPECT_EQ(texts->GetString(u->GetMobilePosition()), "");
    EXPECT_EQ(texts->GetValueAs(u->GetMobilePosition(), TXALBInteger::StaticClass()), nullptr);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ValueUnitAccessors, ProtectionTexts) {
    struct {
        float Factor;
        const char* Text;
    } cases[] = {{1, "0"}, {0.5f, "+50%"}, {0.996f, "0"}, {0.75f, "+25%"}, {1.5f, "+-50%"}};
    // The percentage is the part of the damage taken away: a factor of 0.75 leaves 25. Rounding
    // comes before the test for zero, so 0.996, which is 0.4 percent, shows a plain 0 without sign
    // or percent mark.
    for (const auto& c : cases) EXPECT_EQ(TXalValueAccesseurProtectionAsString::Text(c.Factor), c.Text) << c.Factor;
    EXPECT_EQ(TXalValueAccesseurPVAsString::Text(12000, 20000), "120/200");
}

TEST_F(ValueUnitAccessors, CommandOfTheUnitFollowsTheCampAndTheDeveloperSwitch) {
    Load("object Controle : TXalValueAccesseurIsAuJoueurOrCanControl end\n");
    auto* control = Find<TXalValueAccesseur>("Controle");
    TunitBalise* u = NewUnit();
    EXPECT_EQ(control->GetInteger(u), 0) << "no local player";
    // The switch gives command of the unit even though there is no local player. It sits in shared
    // flags, so it is set back below to keep it from leaking into other tests.
    CFFlags()->FUltraControl = true;
    EXPECT_EQ(control->GetInteger(u), 1);
    CFFlags()->FUltraControl = false;
}

TEST_F(ValueUnitAccessors, AConditionsAnswerAsAnIntegerOrABoolean) {
    // A missing condition is accepted only when AcceptConditionNil says so, and the answer is then
    // ValueIfConditionNil. Without that flag it is a load error, as for Refus.
    Load("object Vrai : TXalValueAccesseurFromCondition Condition = object : TConditionTrue end end\n"
         "object SansCondition : TXalValueAccesseurFromCondition AcceptConditionNil = True ValueIfConditionNil = True end\n"
         "object Refus : TXalValueAccesseurFromCondition end\n");
    EXPECT_EQ(Find<TXalValueAccesseur>("Vrai")->GetInteger(nullptr), 1);
    EXPECT_TRUE(Find<TXalValueAccesseur>("Vrai")->GetBoolean(nullptr));
    EXPECT_TRUE(Find<TXalValueAccesseur>("SansCondition")->GetBoolean(nullptr));
    const std::vector<std::string> expected = {
        "Erreur dans l'accesseur [Refus] de type [TXalValueAccesseurFromCondition]\r\n"
        "Condition = nil and AcceptConditionNil = false"};
    EXPECT_EQ(Shown(), expected);
}

TEST_F(ValueUnitAccessors, ValueEffectsWriteTheirValues) {
    Load("object Score : TXALBExtended Value = 1 end\n"
         "object Nom : TXALBString Value = 'avant' end\n"
         "object Sept : TXALBExtended Value = 7 end\n"
         "object Ecrire : TEffetXALBModificator\n"
         "  Modificator = object : TXALBStringModificator ObjectToModify = Nom NewValue = 'apres' end end\n"
         "object Lire : TEffetInitializeXalValueWithXalValueAccesseur\n"
         "  Accesseur = object : TXalValueAccesseurFromXalValue XalValue = Sept end XalValueToInitialize = Score end\n"
         "object Cible : TXALBExtended Value = 0 end\n"
         "object Base : TEffetQDLDatabaseModificator ObjectToModifyString = 'Cible' PropertyName = 'Value'\n"
         "  NewValue = object : TXALBExtended Value = 42 end end\n"
         "object Mauvais : TEffetQDLDatabaseModificator end\n");
    TunitBalise* u = NewUnit();
    // Loading an effect writes nothing; its value is written when it is launched on a unit. Ecrire
    // runs a value writer, and Lire reads Sept through its accessor and stores the 7 in Score.
    LaunchOnUnit(Find<TEffetDescriptor>("Ecrire"), u);
    LaunchOnUnit(Find<TEffetDescriptor>("Lire"), u);
    EXPECT_EQ(Find<TXALBString>("Nom")->GetAsString(), "apres");
    EXPECT_EQ(double(Find<TXALBExtended>("Score")->GetAsExtended()), 7);
    // This effect finds both its target and the property to write by name, where the two above
    // hold references to their objects.
    LaunchOnUnit(Find<TEffetDescriptor>("Base"), u);
    EXPECT_EQ(double(Find<TXALBExtended>("Cible")->GetAsExtended()), 42);
    const std::vector<std::string> shown = Shown();
    // All three messages come from Mauvais, one for each setting it lacks. The exact count also
    // shows that the other effects loaded and ran without a message.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0].find("ObjectToModifyString et ObjectToModify ne sont pas defini"), std::string::npos);
    EXPECT_NE(shown[1].find("PropertyName n'est pas defini"), std::string::npos);
    EXPECT_NE(shown[2].find("NewValue n'est pas defini"), std::string::npos);
}

TEST_F(ValueUnitAccessors, TheColourRampGoesThroughItsMiddleColour) {
    auto* ramp = XalNew<TColorModificatorComplexe>();
    // The channels not set here count as 0, so the first colour is pure red and the last pure
    // green.
    ramp->R0 = 255, ramp->A0 = 255;                   // red
    ramp->R1 = 255, ramp->G1 = 255, ramp->A1 = 255;  // yellow at 0.25
    ramp->G2 = 255, ramp->A2 = 255;                   // green
    ramp->PositionColor1 = 0.25f;
    // Each half is blended over its own length. At 0.125, halfway to the middle colour, green is
    // 127.5 and rounds to 0x80. At 0.625 the share of the second half is (0.625 - 0.25) / 0.75 =
    // 0.5, so red is down to 0x80. Positions below 0 or above 1 give the end colours.
    struct {
        float P;
        uint32_t Argb;
    } cases[] = {{0, 0xFFFF0000u},    {0.125f, 0xFFFF8000u}, {0.25f, 0xFFFFFF00u}, {0.625f, 0xFF80FF00u},
                 {1, 0xFF00FF00u},    {2, 0xFF00FF00u},      {-1, 0xFFFF0000u}};
    for (const auto& c : cases) EXPECT_EQ(ramp->ColorAt(c.P), c.Argb) << c.P;
    // With the middle at 1 the second half has no length, and blending over it would divide by 0.
    ramp->PositionColor1 = 1;  // no second half: the middle colour from its position on
    EXPECT_EQ(ramp->ColorAt(1), 0xFFFFFF00u);
    XalFree(ramp);
}
