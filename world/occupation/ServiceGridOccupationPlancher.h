#pragma once
// The occupation mark of a unit that stands on the ground: one mark on the path cell under its
// position, refiled whenever the position moves into another cell. Flyers keep no mark.

#include <cstdint>

#include "world/mobiles/MobilePosition.h"
#include "world/path/PathControlerCase.h"

class TServiceGridOccupationPlancher : public TServiceGrid, public IIOnPathControleurCaseDetruite {
    XAL_CLASS(TServiceGridOccupationPlancher, TServiceGrid)
public:
    // Keeps the four values, then registers with the position and files the mark at once.
    static TServiceGridOccupationPlancher* CreateWithOccupation(TMobilePosition* position, int32_t occupation,
                                                                float cost, float visionBlockHeight,
                                                                bool transparentWhenNear);
    // Refiles the mark when the cell under the position changed (or the unit took off/landed).
    void Update() override;
    // The mark's cell is going: a new mark is filed on whatever cell now lies under the unit.
    void OnPathControleurCaseDetruite(TPathControlerCaseModificator* mark) override;
    // The mark leaves its cell and goes.
    void ReleaseResources() override;

    TPathControlerCase* GetCurrentCase() const { return FCase; }
    TPathControlerCaseModificator* GetMark() const { return FMark; }
    int32_t GetOccupation() const { return FOccupation; }

private:
    // Takes the mark off its cell and frees it; forgets both.
    void DropMark();
    // The cell being destroyed, or one dying: no mark may go there.
    bool IsCaseGoing(TPathControlerCase* cell) const;

    TPathControlerCase* FCase = nullptr;           // not owned
    TPathControlerCaseModificator* FMark = nullptr;  // owned
    TPathControlerCase* FGoneCase = nullptr;         // only while its destruction is told
    int32_t FOccupation = 0;
    float FCout = 0;
    float FVisionBlockHeight = 0;
    bool FTransparentWhenNear = false;
};
