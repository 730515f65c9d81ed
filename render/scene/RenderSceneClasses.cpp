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
