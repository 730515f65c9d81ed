#pragma once
// A unit type's soldier characteristics: hit points, recovery, armour, build time, and the flags
// that detection, damage, display and selection read.

#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TArmureDescriptor;

class TSoldatCarac : public TSuperXalObject {
    XAL_CLASS(TSoldatCarac, TSuperXalObject)
public:
    // Checks the values; each fault shows an error box and loading goes on.
    void XalLoaded() override;
    void ReleaseResources() override;

    // The faults the load check reports, in order, without showing them.
    std::vector<std::string> CheckFaults() const;

    float PV = 0;
    float TempRecupSec = 0;
    TArmureDescriptor* ArmureDescriptor = nullptr;
    float TempsConstructionEnSeconde = 0;
    bool Detectable = false;
    bool Blessable = false;
    bool Visualisable = false;
    bool Selectionnable = false;
    bool ToujoursVisible = false;
    bool Partageable = false;
    bool NonSelectionnableEnGroupe = false;
};
