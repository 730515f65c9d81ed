#include "render/scene/RenderSceneClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/camera/MatrixProjectionControler.h"
#include "render/scene/camera/MatrixViewControler.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/scene/frame/CalqueIMTerminal_Identity.h"
#include "render/scene/frame/SuperAviRecorder.h"
#include "render/scene/frame/XalGraphicScene_3D_Common.h"
#include "render/scene/mesh/ScaleXFile.h"
// visibility: the camera limiters that camera data name.
#include "render/scene/visibility/BoundingVolume.h"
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
// The arena scene and its services.
#include "render/scene/arena/ArenaClasses.h"
#include "render/scene/movers/MoversClasses.h"

const std::vector<TXalClassRef>& RenderSceneClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        // The mesh source model, cached as binary data under these names.
        l.insert(l.end(), MemASEClassList().begin(), MemASEClassList().end());
        // The scale table's pattern and mesh entries.
        l.push_back(TScaleXFileRegEx::StaticClass());
        l.push_back(TScaleXFile::StaticClass());
        // Scenes and cameras: viewports, the view and projection controllers, the navigator.
        for (TXalClassRef c :
             {TXalViewport::StaticClass(), TXalViewportFullScreen::StaticClass(), TMatrixViewControler::StaticClass(),
              TMatrixProjectionControler::StaticClass(), TMatrixProjectionControler_Perspective::StaticClass(),
              TMatrixProjectionControler_IsoMetrique::StaticClass(), TSuperCameraNavigator::StaticClass(),
              // The frame and its graphic scenes.
              TCalqueIMContainerCommon::StaticClass(), TCalqueIMContainer::StaticClass(), TXalGraphicScene::StaticClass(),
              TXalGraphicScene_3D::StaticClass(), TXalGraphicScene_3D_Common::StaticClass(), ZIDFog::StaticClass(),
              TCalqueIMTerminal_Identity::StaticClass(), TSuperAviRecorder::StaticClass()})
            l.push_back(c);
        // visibility: the point volumes that limit a camera.
        l.push_back(TPointBoundingVolume::StaticClass());
        l.push_back(TPointBoundingVolumeCylinder::StaticClass());
        l.push_back(TPointBoundingVolumeOmega::StaticClass());
        // Display mesh parts and meshes, Max files, statistics, plain meshes, tile correctors and
        // stripifier reports.
        for (TXalClassRef c : {ZIDMeshForXFile::StaticClass(), TXFileMaterial::StaticClass(),
                               TTextureInfo_MinUV::StaticClass(),
                               TMesh_VertexModificator_IIXalVertexModifior::StaticClass(),
                               TVIBModifior_ZIDMeshForXfile::StaticClass(),
                               TMesh_VertexModificator_ScaleVertex::StaticClass(),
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
        // The side files of meshes and of their sources.
        l.push_back(TXalXFile_BoundingBox::StaticClass());
        l.push_back(TASEHelper::StaticClass());
        l.push_back(TXalASEDescription::StaticClass());
        l.push_back(TNewXalXFile::StaticClass());
        // ASE meshes: the tile corrector of generated parts, animation frames as differences.
        for (TXalClassRef c : {ZIDMeshForXFile_TileCorrector_Brutal::StaticClass(), TSuperDifferenceByMesh::StaticClass(),
                               TDifferenceByMeshBits::StaticClass(), TDifferenceByMeshNoDiff::StaticClass(),
                               TDifferenceByMeshBitsPasDePerte::StaticClass(), TXalXFile_Difference::StaticClass()})
            l.push_back(c);
        // The arena scene and its services.
        l.insert(l.end(), ArenaClassList().begin(), ArenaClassList().end());
        // Cameras: their keys, input recorder, properties, movers and recorded animations.
        l.insert(l.end(), MoversClassList().begin(), MoversClassList().end());
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& RenderSceneInternalClassList() {
    static const std::vector<TXalClassRef> list = {TDicoScale::StaticClass()};
    return list;
}

void RegisterRenderSceneClasses() { RegisterClassArray(RenderSceneClassList()); }
