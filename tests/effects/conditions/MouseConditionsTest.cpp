// Conditions on the mouse, the picking and the player's selection, through the services the
// interface installs.

#include <gtest/gtest.h>

#include "ConditionFixture.h"
#include "effects/conditions/MouseConditions.h"
#include "world/floors/Plancher.h"

namespace {

// Adds a mouse to the selection services. The tests set the fields directly, and CanUtilise gives
// the same answer for any pair of units.
class TCondTestMouse : public TCondTestServices {
public:
    bool GetMousePosition(float& x, float& y) override {
        x = X;
        y = Y;
        return true;
    }
    // The fixed size turns proportions into round positions: 0.25 of the width is 200 and 0.5 of
    // the height is 300.
    bool GetScreenSize(float& w, float& h) override {
        w = 800;
        h = 600;
        return true;
    }
    TunitBalise* PickedUnit() override { return Unit; }
    TPlancher* PickedFloor() override { return Floor; }
    bool CanUtilise(TunitBalise*, TunitBalise*) override { return Usable; }
    float X = 0, Y = 0;
    TunitBalise* Unit = nullptr;
    TPlancher* Floor = nullptr;
    bool Usable = true;
};

class MouseConditions : public ConditionWorld {
protected:
    void SetUp() override {
        // The base must run first, since it installs its own Services; the next line then replaces
        // them with Mouse. Tests here therefore set Selected on Mouse. The base TearDown clears
        // the pointer again.
        ConditionWorld::SetUp();
        EffectsImports().ConditionServices = &Mouse;
        Floor = Own(XalNew<TPlancher>());
        Mouse.Floor = Floor;
    }
    TCondTestMouse Mouse;
    TPlancher* Floor = nullptr;
};

TEST_F(MouseConditions, PropRectangleIncludesItsBounds) {
    auto* area = Own(XalNew<TConditionMouseInMouseActivePropRectangle>());
    area->MinPropX = 0.25f;
    area->MaxPropX = 0.5f;
    area->MinPropY = 0.5f;
    area->MaxPropY = 1;
    // On the 800 by 600 screen the rectangle runs from 200 to 400 across and from 300 to 600 down.
    // The first two cases lie on opposite corners and count as inside; each of the others is one
    // unit past a single bound.
    const struct {
        float X, Y;
        bool Inside;
    } cases[] = {{200, 300, true}, {400, 600, true}, {199, 300, false}, {401, 450, false}, {300, 299, false}};
    for (const auto& c : cases) {
        Mouse.X = c.X;
        Mouse.Y = c.Y;
        EXPECT_EQ(area->Evaluate(nullptr), c.Inside) << c.X << "," << c.Y;
    }
    // An area with nothing set contains no position.
    EXPECT_FALSE(Own(XalNew<TConditionMouseInMouseActiveArea>())->Evaluate(nullptr));
    // Without a running map there is no terrain to classify.
    EXPECT_FALSE(Own(XalNew<TConditionMouseOnFlat>())->Evaluate(nullptr));
    EXPECT_FALSE(Own(XalNew<TConditionMouseUnderWater>())->Evaluate(nullptr));
}

TEST_F(MouseConditions, UnitUnderTheMouseAndTheSelection) {
    TunitBalise* a = NewUnit({1000, 1000, 0});
    TunitBalise* b = NewUnit({1200, 1000, 0});
    auto* onUnit = Own(XalNew<TConditionMouseOnUnitBalise>());
    auto* usable = Own(XalNew<TConditionMouseOnUnitUtilisable>());
    auto* twoSelected = Own(XalNew<TConditionMouseAtLeastNUnitsSelected>());
    twoSelected->N = 2;
    EXPECT_FALSE(onUnit->Evaluate(nullptr));
    Mouse.Unit = b;
    EXPECT_TRUE(onUnit->Evaluate(nullptr));
    Floor->Porteur = b;
    EXPECT_FALSE(onUnit->Evaluate(nullptr)) << "the carrier of the floor under the mouse does not count";
    // Cleared so that the carrier rule no longer applies and the checks below depend on the
    // selection alone.
    Floor->Porteur = nullptr;

    EXPECT_FALSE(usable->Evaluate(nullptr)) << "nothing selected";
    // Now a is selected and b is under the mouse, the pairing that CanUtilise is asked to judge.
    Mouse.Selected = {a};
    EXPECT_TRUE(usable->Evaluate(nullptr));
    EXPECT_FALSE(twoSelected->Evaluate(nullptr));
    Mouse.Selected = {a, b};
    EXPECT_TRUE(twoSelected->Evaluate(nullptr));
    EXPECT_FALSE(usable->Evaluate(nullptr)) << "the unit under the mouse is itself selected";
    // Goes back to the selection that gave true above, so the false answer can come only from
    // Usable.
    Mouse.Selected = {a};
    Mouse.Usable = false;
    EXPECT_FALSE(usable->Evaluate(nullptr));
}

}  // namespace
