#pragma once
// Per-turn information: flags set during a turn and read by those who update only on change
// (the camera sets "moved"; the sound update reads and clears it).

#include "foundation/object/SuperXalObject.h"

class TTourInfo : public TSuperXalObject {
    XAL_CLASS(TTourInfo, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    static TTourInfo* Global();
    bool CameraMoved = true;
    bool NextFlag = false;
};
