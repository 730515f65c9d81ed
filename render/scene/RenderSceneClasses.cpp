#include "render/scene/RenderSceneClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/mesh/ScaleXFile.h"
#include "render/scene/meshcache/ASEDescription.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/scene/meshcache/XalXFileBoundingBox.h"

const std::vector<TXalClassRef>& RenderSceneClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        // The mesh source model, cached as binary data under these names.
        l.insert(l.end(), MemASEClassList().begin(), MemASEClassList().end());
        // The scale table's pattern and mesh entries.
        l.push_back(TScaleXFileRegEx::StaticClass());
        l.push_back(TScaleXFile::StaticClass());
        // Mesh cache group: the side files of meshes and of their sources.
        l.push_back(TXalXFile_BoundingBox::StaticClass());
        l.push_back(TASEHelper::StaticClass());
        l.push_back(TXalASEDescription::StaticClass());
        l.push_back(TNewXalXFile::StaticClass());
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& RenderSceneInternalClassList() {
    static const std::vector<TXalClassRef> list = {TDicoScale::StaticClass()};
    return list;
}

void RegisterRenderSceneClasses() { RegisterClassArray(RenderSceneClassList()); }
