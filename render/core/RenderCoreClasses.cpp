#include "render/core/RenderCoreClasses.h"

#include "qdl/db/QDLBinHelper.h"

const std::vector<TXalClassRef>& RenderCoreClassList() {
    static const std::vector<TXalClassRef> list = {};
    return list;
}

const std::vector<TXalClassRef>& RenderCoreInternalClassList() {
    static const std::vector<TXalClassRef> list = {};
    return list;
}

void RegisterRenderCoreClasses() { RegisterClassArray(RenderCoreClassList()); }
