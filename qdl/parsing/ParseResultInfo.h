#pragma once
// The outcome of one parse: success, the place and text of the error, the document.

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"

class TParseResultInfo : public TSuperXalObject {
    XAL_CLASS(TParseResultInfo, TSuperXalObject)
public:
    TParseResultInfo() = default;
    void ReleaseResources() override;

    bool Success = true;
    int32_t Line = 0;
    int32_t Offset = 0;
    // What the parse produced (not owned: it lives with the parse's nodes).
    TSuperXalObject* Document = nullptr;
    std::string Message;
};
