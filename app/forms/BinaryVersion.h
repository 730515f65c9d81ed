#pragma once
// The build's version numbers, created first by the root module and reachable through a global.

#include "foundation/object/SuperXalObject.h"

class TBinaryVersion : public TSuperXalObject {
    XAL_CLASS(TBinaryVersion, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    static TBinaryVersion* Global();
    int32_t Major = 1;
    int32_t Minor = 4;
    int32_t Release = 0;
};
