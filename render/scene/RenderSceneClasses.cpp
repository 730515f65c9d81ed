#include "render/scene/RenderSceneClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/mesh/ScaleXFile.h"
// visibility: the camera limiters that camera data name.
#include "render/scene/visibility/BoundingVolume.h"

const std::vector<TXalClassRef>& RenderSceneClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        // The mesh source model, cached as binary data under these names.
        l.insert(l.end(), MemASEClassList().begin(), MemASEClassList().end());
        // The scale table's pattern and mesh entries.
        l.push_back(TScaleXFileRegEx::StaticClass());
        l.push_back(TScaleXFile::StaticClass());
        // visibility: the point volumes that limit a camera.
        l.push_back(TPointBoundingVolume::StaticClass());
        l.push_back(TPointBoundingVolumeCylinder::StaticClass());
        l.push_back(TPointBoundingVolumeOmega::StaticClass());
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& RenderSceneInternalClassList() {
    static const std::vector<TXalClassRef> list = {TDicoScale::StaticClass()};
    return list;
}

void RegisterRenderSceneClasses() { RegisterClassArray(RenderSceneClassList()); }
