#include "render/scene/RenderSceneClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "render/scene/ase/MemASE.h"

const std::vector<TXalClassRef>& RenderSceneClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        // The mesh source model, cached as binary data under these names.
        l.insert(l.end(), MemASEClassList().begin(), MemASEClassList().end());
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& RenderSceneInternalClassList() {
    static const std::vector<TXalClassRef> list = {};
    return list;
}

void RegisterRenderSceneClasses() { RegisterClassArray(RenderSceneClassList()); }
