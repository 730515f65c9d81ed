#include "render/scene/RenderSceneClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/mesh/ScaleXFile.h"
// The arena scene and its services.
#include "render/scene/arena/ArenaClasses.h"

const std::vector<TXalClassRef>& RenderSceneClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        // The mesh source model, cached as binary data under these names.
        l.insert(l.end(), MemASEClassList().begin(), MemASEClassList().end());
        // The scale table's pattern and mesh entries.
        l.push_back(TScaleXFileRegEx::StaticClass());
        l.push_back(TScaleXFile::StaticClass());
        // The arena scene and its services.
        l.insert(l.end(), ArenaClassList().begin(), ArenaClassList().end());
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& RenderSceneInternalClassList() {
    static const std::vector<TXalClassRef> list = {TDicoScale::StaticClass()};
    return list;
}

void RegisterRenderSceneClasses() { RegisterClassArray(RenderSceneClassList()); }
