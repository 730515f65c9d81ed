/*
 * Gathers the class references of the arena scene, its bitmap loaders, lights, layer choosers and
 * box models into one vector. The vector is built on the first call and shared by every later one.
 * RenderSceneClassList copies the entries into its own list, ahead of the camera movers' classes,
 * and RegisterRenderSceneClasses hands that joined list to RegisterClassArray; nothing is
 * registered here.
 */
#include "render/scene/arena/ArenaClasses.h"

#include "render/scene/arena/BoundingBoxCarac.h"
#include "render/scene/arena/CalqueIMChooser.h"
#include "render/scene/arena/ObjetARendreCacheMultiCalque.h"
#include "render/scene/arena/QDLObjet3D.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/scene/arena/XalFileLoaderB16NonCarre.h"
#include "render/scene/arena/XalGraphicSceneCarac.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/arena/ZIDLight.h"

const std::vector<TXalClassRef>& ArenaClassList() {
    // The joined list keeps the order of these entries, so a class's place here decides when it
    // registers. As a function-local static, the list calls StaticClass() on first use, not at
    // some unspecified point of static initialisation.
    static const std::vector<TXalClassRef> list = {
        TQDLObjet3D::StaticClass(),
        TQDLObjet3D_TestDecors::StaticClass(),
        TQDLObjet3DList::StaticClass(),
        TXalFileLoaderBMPCarrelage::StaticClass(),
        TMipMapDXSurfaceContainerNonCarre::StaticClass(),
        TNewXalFileLoaderB16NonCarre::StaticClass(),
        TXalFileLoaderB16NonCarre::StaticClass(),
        TObjetARendreCacheMultiCalqueDico::StaticClass(),
        TCalqueIMChooser::StaticClass(),
        TCalqueIMChooser_SkullRing::StaticClass(),
        TXalD3DRenderState_BoundingBox::StaticClass(),
        TVirtualDrawer_IIXalDrawable::StaticClass(),
        TMesh_Vertex_MatrixTransformer::StaticClass(),
        TObjetARendreBoundingBoxLines::StaticClass(),
        TModeleBoundingBox::StaticClass(),
        TModeleBoundingBoxSimple::StaticClass(),
        TSupportGraphicBoundingBox::StaticClass(),
        TDefaultSupportGraphicBoundingBox::StaticClass(),
        ZIDLight::StaticClass(),
        ZIDLightDirectional::StaticClass(),
        ZIDLightWithPosition::StaticClass(),
        ZIDLightPoint::StaticClass(),
        ZIDSunLight::StaticClass(),
        TXalGraphicSceneCarac::StaticClass(),
        TXalGraphicScene_3DCarac::StaticClass(),
        TXalGraphicScene_3D_PrincipaleTournament_Carac::StaticClass(),
        TXalGraphicScene_3D_PrincipaleTournament::StaticClass(),
        // The box models' shapes and the descriptions that build them.
        TModeleBoundingBoxGeneric::StaticClass(),
        TModeleBoundingBoxCorne::StaticClass(),
        TModeleBoundingBoxCadrePlatXY::StaticClass(),
        TModeleBoundingBox_CadreInterface::StaticClass(),
        TModeleBoundingBox_Carac::StaticClass(),
        TModeleBoundingBoxSimple_Carac::StaticClass(),
        TModeleBoundingBoxCorne_Carac::StaticClass(),
        TModeleBoundingBoxCadrePlatXY_Carac::StaticClass(),
        TModeleBoundingBox_CadreInterface_Carac::StaticClass(),
    };
    // Must stay a reference: RenderSceneClassList calls this once for begin() and again for end(),
    // and the two iterators form a range only because both calls give the same vector.
    return list;
}
