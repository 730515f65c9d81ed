#include "render/core/RenderCoreClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "render/core/D3DEngine_Option.h"

const std::vector<TXalClassRef>& RenderCoreClassList() {
    static const std::vector<TXalClassRef> list = {TD3DEngine_Option::StaticClass()};
    return list;
}

const std::vector<TXalClassRef>& RenderCoreInternalClassList() {
    static const std::vector<TXalClassRef> list = {};
    return list;
}

void RegisterRenderCoreClasses() { RegisterClassArray(RenderCoreClassList()); }
