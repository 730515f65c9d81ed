#pragma once

#include "foundation/object/SuperXalObject.h"

// The inspector's entry point, registered in the object database as
// "@Profile/DICOPROFILE/dicoProfile".
class TDicoProfile : public TSuperXalObject {
    XAL_CLASS(TDicoProfile, TSuperXalObject)
public:
    void AfterConstruction() override;
    bool FFigeResultat = false;
};
