#pragma once
// What the interface would answer the units' tests: the selection and what lies under the mouse.

#include <vector>

#include "effects/conditions/ConditionServices.h"
#include "foundation/containers/NewList.h"
#include "foundation/math/D3DVector.h"

class TPickedSelectionServices : public IIConditionServices {
public:
    explicit TPickedSelectionServices(const TD3DVector& point) : Point(point) {}
    void GetSelectedUnits(TNewList* out) override {
        for (TunitBalise* u : Selected) out->Add(u);
    }
    TunitBalise* PickedTargetUnit() override { return Target; }
    TPlancher* PickedFloor() override { return Floor; }
    bool PickedPoint(TD3DVector& out) override {
        out = Point;
        return true;
    }
    std::vector<TunitBalise*> Selected;
    TunitBalise* Target = nullptr;
    TPlancher* Floor = nullptr;
    TD3DVector Point;
};
