#include "render/world/RenderWorldClasses.h"

#include "qdl/db/QDLBinHelper.h"

const std::vector<TXalClassRef>& RenderWorldClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& RenderWorldInternalClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterRenderWorldClasses() { RegisterClassArray(RenderWorldClassList()); }
