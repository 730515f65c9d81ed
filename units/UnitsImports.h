#pragma once
// What the units offer the libraries below through their import tables: the order blocks'
// questions about units, the minimap's look of a unit, the conditions' questions. The program
// fills the tables with them at start-up (with the units' own functions: the objects killed with
// a unit, a unit's named values, its sentinel mode, its warp, its shots and enchantments).

#include "effects/conditions/ConditionServices.h"
#include "render/world/minimap/MinimapLauncher.h"

class IIOrderInterfaceParamServices;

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

// The units' answers to the order blocks (world), the minimap (render) and the conditions
// (effects). Each holds no state.
IIOrderInterfaceParamServices& UnitsOrderParamServices();
IIMinimapUnitInfo& UnitsMinimapUnitInfo();
TUnitsConditionServices& UnitsConditionServices();
