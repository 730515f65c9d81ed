#include "render/scene/RenderSceneClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/mesh/ScaleXFile.h"
// Display mesh parts, meshes, Max files, statistics, plain meshes and clean-up reports.
#include "render/scene/mesh/CleanUpMachines.h"
#include "render/scene/mesh/MaxFile.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/MeshStatistics.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/meshcache/ASEDescription.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/scene/meshcache/XalXFileBoundingBox.h"
// ASE meshes: the tile corrector of generated parts, animation frames as differences.
#include "render/scene/ase/ASEMeshParts.h"
#include "render/scene/mesh/XalXFileDifference.h"

const std::vector<TXalClassRef>& RenderSceneClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        // The mesh source model, cached as binary data under these names.
        l.insert(l.end(), MemASEClassList().begin(), MemASEClassList().end());
        // The scale table's pattern and mesh entries.
        l.push_back(TScaleXFileRegEx::StaticClass());
        l.push_back(TScaleXFile::StaticClass());
        // Display mesh parts and meshes, Max files, statistics, plain meshes, tile correctors and
        // stripifier reports.
        for (TXalClassRef c : {ZIDMeshForXFile::StaticClass(), TXFileMaterial::StaticClass(),
                               TTextureInfo_MinUV::StaticClass(), TMesh_VertexModificator_IIXalVertexModifior::StaticClass(),
                               TVIBModifior_ZIDMeshForXfile::StaticClass(), TMesh_VertexModificator_ScaleVertex::StaticClass(),
                               TXalXFile::StaticClass(), TMesh2::StaticClass(), TMaxFMesh::StaticClass(),
                               TMaxFMaterial::StaticClass(), TMaxFMesh_And_Material::StaticClass(),
                               TMaxFCleAnim::StaticClass(), TMaxFile::StaticClass(),
                               TSurfaceTextureSurfaceTriangleObj::StaticClass(),
                               TSurfaceTextureSurfaceTriangleObjList::StaticClass(), TXalRapportSurfaces::StaticClass(),
                               TXalXFileQDLInfoMeshList::StaticClass(), TXalXFileQDLInfo::StaticClass(),
                               ZIDMeshForXFile_TileCorrector::StaticClass(), TMesh2_TileCorrector::StaticClass(),
                               TMesh2_TileCorrector_Brutal::StaticClass(), TXalStripifyStrip::StaticClass(),
                               TXalStripifyInfo::StaticClass()})
            l.push_back(c);
        // Mesh cache group: the side files of meshes and of their sources.
        l.push_back(TXalXFile_BoundingBox::StaticClass());
        l.push_back(TASEHelper::StaticClass());
        l.push_back(TXalASEDescription::StaticClass());
        l.push_back(TNewXalXFile::StaticClass());
        // ASE meshes: the tile corrector of generated parts, animation frames as differences.
        for (TXalClassRef c : {ZIDMeshForXFile_TileCorrector_Brutal::StaticClass(), TSuperDifferenceByMesh::StaticClass(),
                               TDifferenceByMeshBits::StaticClass(), TDifferenceByMeshNoDiff::StaticClass(),
                               TDifferenceByMeshBitsPasDePerte::StaticClass(), TXalXFile_Difference::StaticClass()})
            l.push_back(c);
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& RenderSceneInternalClassList() {
    static const std::vector<TXalClassRef> list = {TDicoScale::StaticClass()};
    return list;
}

void RegisterRenderSceneClasses() { RegisterClassArray(RenderSceneClassList()); }
