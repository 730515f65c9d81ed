// Gauges scale a control's look by a ratio read from the unit its parameter stands for; the
// minimap control stands, for the pick, for the land under it.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "effects/EffectsImports.h"
#include "effects/properties/AdditionalProperty.h"
#include "qdl/model/XALBObjects.h"
#include "tests/world/grid/FlatWorld.h"
#include "ui/UiClasses.h"
#include "ui/controls/ControlFixture.h"
#include "ui/frames/IFControl.h"
#include "ui/gauges/InterfaceGauges.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/MapInfo.h"
#include "world/units/SelectionForUnit.h"

// A unit whose hit points the test sets, which keeps its additional properties.
class TGaugeTestUnit : public TUnitBaliseMinimal3D_Orientation3D {
    XAL_CLASS(TGaugeTestUnit, TUnitBaliseMinimal3D_Orientation3D)
public:
    // The unit owns its property list. Contents go first, then the list, then what the base class
    // holds. Most test units never get a list, hence the null check.
    void ReleaseResources() override {
        if (Properties) Properties->ClearAndFree();
        XalFreeAndNil(Properties);
        TUnitBaliseMinimal3D_Orientation3D::ReleaseResources();
    }
    // Both start at 0 and nothing keeps MaxPV above 0, so a test can produce the divisions by zero
    // that the gauges must cope with.
    float PV = 0, MaxPV = 0;
    TNewList* Properties = nullptr;
};
XAL_IMPLEMENT_CLASS(TGaugeTestUnit)

// A look that keeps the scale it is given.
class TGaugeTestLook : public TTestPanelMobile, public IIXalScalable {
    XAL_CLASS(TGaugeTestLook, TTestPanelMobile)
public:
    void SetScale(const TD3DVector& s) override { Scale = s; }
    TD3DVector GetScale() override { return Scale; }
    using TTestPanelMobile::GetScale;
    // No gauge here scales to -1, so an expected 0 proves that the scale was really written and
    // not merely left at its default.
    TD3DVector Scale{-1, -1, -1};
};
XAL_IMPLEMENT_CLASS(TGaugeTestLook)

namespace {

// Fixture that replaces two process-wide hooks of the effects layer, so that the gauges read the
// test unit's plain fields. The hooks must be put back in TearDown, or later tests would run
// against these lambdas.
class Gauges : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        SavedRatio = EffectsImports().UnitHitPointsRatio;
        // The combat library's answer, over the test unit's own hit points.
        EffectsImports().UnitHitPointsRatio = [](TunitBalise* u) {
            // A unit of another class, or a null one, fails the cast and counts as a ratio of 0.
            auto* t = dynamic_cast<TGaugeTestUnit*>(u);
            // The division is deliberately left raw: 30 / 0 gives infinity and 0 / 0 gives NaN,
            // and both reach the modificator as they are.
            return t ? t->PV / t->MaxPV : 0.0f;
        };
        SavedPropertyList = EffectsImports().AdditionalPropertyList;
        EffectsImports().AdditionalPropertyList = [](TunitBalise* u, bool create) -> TNewList* {
            auto* t = dynamic_cast<TGaugeTestUnit*>(u);
            // The list is made on demand, and only for a caller that passes create. A mere lookup
            // on a fresh unit gets null, which is the case of a unit without properties.
            if (t && !t->Properties && create) t->Properties = XalNew<TNewList>();
            return t ? t->Properties : nullptr;
        };
        Bar = XalNew<TScaleFromPVModificator_XalWinControl>();
        // Only x differs between the two ends, so a ratio r gives x = 200 * r while y stays 10 and
        // z stays 1 whatever the ratio.
        Bar->ScaleMin_X = 0, Bar->ScaleMin_Y = 10, Bar->ScaleMin_Z = 1;
        Bar->ScaleMax_X = 200, Bar->ScaleMax_Y = 10, Bar->ScaleMax_Z = 1;
        Owner = XalNew<TFormationList_OneUnitBalise>();
    }
    void TearDown() override {
        XalFreeAndNil(Owner);
        ControlFixture::TearDown();
        // The effect descriptors outlive the base teardown, and the hooks are restored last, so
        // anything that still asks for a ratio or a property list during the teardown gets the
        // test's answer.
        XalFreeAndNil(Bar);
        XalFreeAndNil(PropertyBar);
        XalFreeAndNil(PropertyName);
        EffectsImports().UnitHitPointsRatio = SavedRatio;
        EffectsImports().AdditionalPropertyList = SavedPropertyList;
    }
    // A root control on a scalable look whose parameter is the one-unit list, with a machine to
    // launch effects.
    TXalWinControl* GaugeControl() {
        // The look is the object the tests read back: it is passed to the control below and kept
        // in Look, so a scale applied through the control shows up in Look->Scale.
        auto* look = Unit->GetMobilePosition()->CreateSon<TGaugeTestLook>();
        look->Root = true;
        // Owner goes in as the parameter object. The control is built once, and the tests change
        // the unit inside Owner instead of changing the parameter.
        TXalWinControl* c = TXalWinControl::New(nullptr, Owner, look, look);
        Roots->Add(c);
        Look = look;
        Machine = XalNew<TXalWinControlStateMachineGeneric>();
        Machine->CreateWithKey(c, nullptr);
        return c;
    }
    TGaugeTestUnit* GaugeUnit(float pv, float maxPv) {
        auto* u = TUnitBaliseMinimal3D::CreateOriented<TGaugeTestUnit>({1000, 1000, 0}, nullptr, {1, 0, 0});
        // Hit points are set after creation, so a unit must be fully made here before it is handed
        // to Owner or selected.
        u->PV = pv, u->MaxPV = maxPv;
        return u;
    }

    float (*SavedRatio)(TunitBalise*) = nullptr;
    TNewList* (*SavedPropertyList)(TunitBalise*, bool) = nullptr;
    TScaleFromPVModificator_XalWinControl* Bar = nullptr;
    TScaleFromAdditionalPropertyModificator_XalWinControl* PropertyBar = nullptr;
    TXALBString* PropertyName = nullptr;
    TFormationList_OneUnitBalise* Owner = nullptr;
    // Look and Machine stay null until GaugeControl has run, so each test calls it before
    // launching an effect.
    TGaugeTestLook* Look = nullptr;
    TXalWinControlStateMachineGeneric* Machine = nullptr;
};

TEST_F(Gauges, HitPointsScaleTheLookBetweenItsStartAndEnd) {
    TXalWinControl* c = GaugeControl();
    struct TCase {
        float PV, MaxPV, ScaleX;
    } cases[] = {
        {30, 120, 50},  // a quarter of the way
        {120, 120, 200},
        {0, 120, 0},
        {30, 0, 0},  // a maximum of 0: empty, not an infinite bar
        {0, 0, 0},   // nor one that is not a number
    };
    // All cases share one control and one machine, so each launch must overwrite the scale left by
    // the one before. The first case is 30 / 120 = 0.25, and 0.25 * 200 = 50.
    for (const TCase& k : cases) {
        TGaugeTestUnit* u = GaugeUnit(k.PV, k.MaxPV);
        Owner->SetUnitBalise(u);
        // The scale is checked without a Turn in between: launching the effect already applies it
        // once.
        Machine->LaunchEffetDirect(Bar, c->GetParamObject());
        EXPECT_FLOAT_EQ(Look->Scale.x, k.ScaleX) << k.PV << " / " << k.MaxPV;
        // The y scale has equal ends, so it must remain 10 even when the raw ratio is infinite or
        // NaN.
        EXPECT_FLOAT_EQ(Look->Scale.y, 10);
    }

    // The gauge keeps following its unit, and scales to its start once the unit died.
    TGaugeTestUnit* u = GaugeUnit(30, 120);
    Owner->SetUnitBalise(u);
    Machine->LaunchEffetDirect(Bar, c->GetParamObject());
    // Changing the field alone does nothing until the next turn, when the ratio is read again: 60
    // / 120 = 0.5 gives 100.
    u->PV = 60;
    Turn();
    EXPECT_FLOAT_EQ(Look->Scale.x, 100);
    u->Kill();
    Turn();
    EXPECT_FLOAT_EQ(Look->Scale.x, 0);
}

TEST_F(Gauges, AdditionalPropertyRatioOfTheControlsUnit) {
    TXalWinControl* c = GaugeControl();
    PropertyName = TXALBString::CreateValue("Mana");
    PropertyBar = XalNew<TScaleFromAdditionalPropertyModificator_XalWinControl>();
    PropertyBar->PropertyName = PropertyName;
    // Only the far end of x is set, so the expected values of 0 and 75 also rely on the near end
    // being 0 by default.
    PropertyBar->ScaleMax_X = 100;
    // Hit points of 0 / 0 make sure that the later 75 can only come from the property.
    TGaugeTestUnit* u = GaugeUnit(0, 0);
    Owner->SetUnitBalise(u);
    // The bar is launched before the unit has any property list. It must give 0 now and still pick
    // up the property once one is added.
    Machine->LaunchEffetDirect(PropertyBar, c->GetParamObject());
    EXPECT_FLOAT_EQ(Look->Scale.x, 0) << "no such property";

    auto* mana = XalNew<TAdditionalPropertySingle>();
    // The bar and the property share the same string object as their name, which is how the bar
    // finds this property on the unit.
    mana->PropertyName = PropertyName;
    // 3 / 4 = 0.75, and 0.75 of the maximum scale 100 gives 75.
    mana->Value = 3, mana->MaxValue = 4;
    AddAdditionalProperty(u, mana);
    Turn();
    EXPECT_FLOAT_EQ(Look->Scale.x, 75);
    mana->MaxValue = 0;
    Turn();
    EXPECT_FLOAT_EQ(Look->Scale.x, 0) << "a maximum of 0";
}

TEST_F(Gauges, AControlThatIsItsOwnParameterStandsForTheFirstSelectedUnit) {
    // The match frame's panel gauge: no unit list around it, the selection's first unit instead.
    TXalWinControl* c = GaugeControl();
    // From here on Owner plays no part: the launch below passes the control itself, so the unit
    // has to come from the selection.
    c->SetParamObject(c);
    auto* selection = TSelectionForUnitHandler::Create();
    Machine->LaunchEffetDirect(Bar, c);
    EXPECT_FLOAT_EQ(Look->Scale.x, 0) << "nothing selected";
    TGaugeTestUnit* first = GaugeUnit(30, 120);
    TGaugeTestUnit* second = GaugeUnit(120, 120);
    first->SetSelectionState(false);  // false: selected
    second->SetSelectionState(false);
    // Both units must be selected before the ratios mean anything, because the last step relies on
    // the second one taking over.
    ASSERT_EQ(selection->Count(), 2);
    Turn();
    // The first unit is at 30 / 120, which gives 50. The second is full and would give 200, so the
    // two values tell which unit was used.
    EXPECT_FLOAT_EQ(Look->Scale.x, 50);
    first->Kill();
    Turn();
    EXPECT_FLOAT_EQ(Look->Scale.x, 200) << "the next selected one once the first died";
    selection->DeselectAll();
    Turn();
    EXPECT_FLOAT_EQ(Look->Scale.x, 0);
    XalFree(selection);
}

// ---- the minimap ----

class MinimapLand : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        // The flag is static because the registration lasts for the whole process while SetUp runs
        // again for each test of the fixture.
        static bool registered = false;
        if (!registered) {
            RegisterUiClasses();
            registered = true;
        }
        World = CreateFlatTestWorld(Map);
        // The minimap covers x from 100 to 228 and y from 50 to 178. The land is 64 cases of 8
        // units, 512 across, shown on 128 pixels, so one pixel stands for 4 units.
        Load("object Minimap : TIFControl\n"
             "  X = 100\n  Y = 50\n  Width = 128\n  Height = 128\n  AddInDatabase = true\n"
             "end\n"
             "object MinimapLand : TDynamicLandPositionMinimap\n"
             "  IFControlMinimap = Minimap\n  TailleMinimap = 128\n"
             "  GameWorldNombreCasesX = 64\n  GameWorldCaseSize = 8.0\n"
             "end\n");
        // The parent of the control sits at the origin, so the control's X and Y can be read
        // directly as screen coordinates in the test.
        Screen = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {0, 0, 0});
        Screen->UpdateVisibility();
    }
    void TearDown() override {
        // Control is null if the test stopped before creating it or has already killed it, and a
        // control that is gone must not be killed twice.
        if (Control && !Control->IsGone()) Control->Kill();
        Screen->Kill();
        ControlFixture::TearDown();
        XalFree(World);
        XalFree(Map);
    }
    TMapInfo* Map = nullptr;
    TGameWorld* World = nullptr;
    TMobilePosition* Screen = nullptr;
    TXalWinControl* Control = nullptr;
};

TEST_F(MinimapLand, TheMouseOverTheMinimapGivesTheLandUnderIt) {
    auto* land = Find<TDynamicLandPositionMinimap>("MinimapLand");
    ASSERT_NE(land, nullptr);
    SetInputAt(164, 114, false, false);  // the centre of the minimap
    EXPECT_FALSE(land->IsUnderMouse()) << "no control yet";
    // Starting from 1 shows that GetLandPosition writes 0 when there is no control, instead of
    // leaving the argument untouched.
    TD3DVector p{1, 1, 1};
    land->GetLandPosition(p);
    EXPECT_EQ(p.x, 0);

    Control = Find<TIFControl>("Minimap")->Instantiate(nullptr, Screen);
    ASSERT_NE(Control, nullptr);
    EXPECT_TRUE(land->IsUnderMouse());
    // The mouse is 64 pixels from the left and top edges, and 64 * 4 = 256 on both axes. The
    // height is then the ground's own at that point.
    land->GetLandPosition(p);
    EXPECT_FLOAT_EQ(p.x, 256);
    EXPECT_FLOAT_EQ(p.y, 256);
    EXPECT_FLOAT_EQ(p.z, World->GetAltitudeXY(256, 256));
    // 132 - 100 = 32 pixels gives 128 units, and 98 - 50 = 48 pixels gives 192. The unequal
    // offsets would reveal swapped axes.
    SetInputAt(132, 98, false, false);  // a quarter across, three eighths down
    land->GetLandPosition(p);
    EXPECT_FLOAT_EQ(p.x, 128);
    EXPECT_FLOAT_EQ(p.y, 192);
    EXPECT_EQ(land->GetPlancher(), static_cast<TPlancher*>(World->GetPlancher()));

    // Its edges: the right and bottom ones are outside.
    for (const auto& [x, y, under] : {std::tuple{100.f, 50.f, true}, std::tuple{227.f, 177.f, true},
                                      std::tuple{228.f, 100.f, false}, std::tuple{150.f, 178.f, false},
                                      std::tuple{99.f, 100.f, false}}) {
        // The range is half open: 100 + 128 = 228 is already outside while 227 is inside, and
        // likewise 178 against 177 for y. The left and top edges themselves, 100 and 50, are
        // inside.
        SetInputAt(x, y, false, false);
        EXPECT_EQ(land->IsUnderMouse(), under) << x << ", " << y;
    }
    // Hidden, then killed: no land from it.
    SetInputAt(164, 114, false, false);
    Control->SetHidden(true);
    EXPECT_FALSE(land->IsUnderMouse());
    Control->Kill();
    // Cleared before Collect, since TearDown would otherwise query a control that may no longer
    // exist.
    Control = nullptr;
    Collect();
    EXPECT_FALSE(land->IsUnderMouse());
}

}  // namespace
