#pragma once
// What the units offer the libraries below through their import tables: the order blocks'
// questions about units, the objects killed with a unit, a unit's named values and its sentinel
// mode. The program installs them at start-up.

#include "effects/conditions/ConditionServices.h"
#include "render/world/minimap/MinimapLauncher.h"

// The unit's minimap look from its type's minimap description; false without one.
bool UnitMinimapLook(TunitBalise* unit, TMinimapUnitLook& out);

// The units' part of what conditions ask: counters, flight, reaction mode, camp units and the
// structural units. The selection and the input answer the rest in a class derived from it.
class TUnitsConditionServices : public IIConditionServices {
public:
    bool IsToujoursVolant(TunitBalise* unit) override;
    int32_t UncontrollableCount(TunitBalise* unit) override;
    int32_t LobotomyCount(TunitBalise* unit) override;
    // Lifts and camp units.
    bool IsStructuralUnit(TunitBalise* unit) override;
    bool IsModeSentinelle(TunitBalise* unit) override;
    TunitBalise* CampMarkerUnit(TCamp* camp) override;
};

void InstallUnitsImports();
// Empties the slots this filled (those still holding the units' answers).
void UninstallUnitsImports();
