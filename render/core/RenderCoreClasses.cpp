/*
 * Builds the table of class references that the 3D engine core hands to the object system, and
 * registers it. The entries come from each class's StaticClass(), running from the engine options
 * and bitmap resizers through surfaces, vertex kinds, buffers, textures and layers to the
 * render-state sub modes. The table is a function-local static, filled on the first request and
 * shared by later callers. RegisterRenderCoreClasses passes it whole to RegisterClassArray, so the
 * order of the elements is the order in which the classes are handed over. A second, empty list
 * has the same shape and is not part of that registration.
 */
#include "render/core/RenderCoreClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/images/BitmapResizer.h"
#include "render/core/images/DXTCompression.h"
#include "render/core/images/SuperDXSurface.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/MipMapSystemTexture.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/renderstate/SubMode.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/TextureResources.h"
#include "render/core/textures/XalFileLoaderB16.h"

// Nothing here runs until a caller asks for the list, so the StaticClass() calls do not depend on
// the order in which the units' static initialisers run. C++ also guarantees that two threads
// making the first call together build the vector once.
const std::vector<TXalClassRef>& RenderCoreClassList() {
    // The place of an entry matters: an insertion in the middle shifts the registration of what
    // follows it. A braced list is evaluated from left to right, so the StaticClass() calls also
    // run in the written order. TXalBitmapResizer, for example, comes before its seven filters. A
    // class left out still compiles and is simply not registered from here.
    static const std::vector<TXalClassRef> list = {
        TD3DEngine_Option::StaticClass(),
        TXalBitmapResizer::StaticClass(),
        TXalBitmapResizer_Box::StaticClass(),
        TXalBitmapResizer_Triangle::StaticClass(),
        TXalBitmapResizer_Hermite::StaticClass(),
        TXalBitmapResizer_Bell::StaticClass(),
        TXalBitmapResizer_BSpline::StaticClass(),
        TXalBitmapResizer_Lanczos3::StaticClass(),
        TXalBitmapResizer_Mitchell::StaticClass(),
        TSuperDXSurface::StaticClass(),
        TDXSurface::StaticClass(),
        TDXTCTextureMipMapLevel::StaticClass(),
        TMacVirtualRecord::StaticClass(),
        TSuperMacNewXalD3DVertex::StaticClass(),
        TMacNewXalD3DVertexCommun::StaticClass(),
        TMacNewXalD3DVertex::StaticClass(),
        TMacNewXalLVertex::StaticClass(),
        TMacNewXalTLVertex::StaticClass(),
        TMacNewXalVertexTerrain::StaticClass(),
        TMacNewXalVertex_T_Tex2::StaticClass(),
        TMacNewXalVertex_Small_L::StaticClass(),
        TMacNewXalVertex_D3DVector::StaticClass(),
        TMacNewXalVertex_D3DRWHVector::StaticClass(),
        TXalTypeVertex::StaticClass(),
        TXalTypeVertex_Vertex_SameSizeD3DVertex::StaticClass(),
        TXalTypeVertex_D3DRWHVector::StaticClass(),
        TXalTypeVertex_D3DVector::StaticClass(),
        TXalTypeVertex_T_L_Vertex::StaticClass(),
        TXalTypeVertex_T_L_LineList_Vertex::StaticClass(),
        TXalTypeVertex_T_Tex2_Vertex::StaticClass(),
        TXalTypeVertex_Vertex::StaticClass(),
        TXalTypeVertex_L_Vertex::StaticClass(),
        TXalTypeVertex_Tex2_Vertex::StaticClass(),
        TXalTypeVertex_Small_L_Vertex::StaticClass(),
        TSuperXalObjectWithEntierForAlgorithme::StaticClass(),
        TVertexAndIndexBuffer::StaticClass(),
        TMachineBoundingBox::StaticClass(),
        TMesh_Manipulator::StaticClass(),
        TMesh_VertexConvertor::StaticClass(),
        TMesh_VertexModificator::StaticClass(),
        TMesh_TriangleModificator::StaticClass(),
        TXalVBSystem::StaticClass(),
        TXalIBSystem::StaticClass(),
        TSuperXalObjectWithRefCounter::StaticClass(),
        TNewXalVertexBuffer::StaticClass(),
        TNewXalIndexBuffer::StaticClass(),
        TMipMapSystemTexture::StaticClass(),
        TMipMapDXSurfaceContainer::StaticClass(),
        TMipMappedDXTCTexture::StaticClass(),
        TNewXalFileLoaderB16::StaticClass(),
        TXalFileLoaderB16::StaticClass(),
        TXalFileLoaderB16NoAlpha::StaticClass(),
        TXalFileLoaderB16For2D::StaticClass(),
        TXalFileLoaderB16ForMouseCursor::StaticClass(),
        TXalFileLoader_BumpB16::StaticClass(),
        TXalDirect3DTexture::StaticClass(),
        TXalDirect3DTextureVideo::StaticClass(),
        TFacadeMipMapSystemTexture::StaticClass(),
        TDXSurfaceForTextureIm::StaticClass(),
        TDXSurfaceForTextureImNoAlpha::StaticClass(),
        TDXSurfaceForTextureImFor2D::StaticClass(),
        TDXSurfaceForTextureImForMouseCursor::StaticClass(),
        TDXSurfaceForTextureIM_Bump::StaticClass(),
        TDXSurfaceForTextureIM_RenderTarget::StaticClass(),
        TDXSurfaceForTextureIM_RenderTargetWithZBuffer::StaticClass(),
        TTextureManagor::StaticClass(),
        TDXSurfaceForTextureImDico::StaticClass(),
        TTextureSmallContainer::StaticClass(),
        TTextureSmall::StaticClass(),
        TTSEncaps::StaticClass(),
        TTSEncapsWithPath::StaticClass(),
        TTexGrouperFilter::StaticClass(),
        TTextureGrouperManager::StaticClass(),
        TCompTextureGrouperHandler::StaticClass(),
        TNotTextureGroupedAnalysor::StaticClass(),
        TDisplayCritere::StaticClass(),
        TDisplayCritereDXSurfaceForTextureIM::StaticClass(),
        TDisplayCommand::StaticClass(),
        TDisplayCritereIMGroupRenderState::StaticClass(),
        TDisplayCritereIMMaterial::StaticClass(),
        ZIDGroupRenderState::StaticClass(),
        TObjetARendre::StaticClass(),
        TVirtualDrawer::StaticClass(),
        TVirtualDrawer_Handler::StaticClass(),
        TCalqueIM::StaticClass(),
        TCalqueIMTerminal::StaticClass(),
        TMultiCalqueIM::StaticClass(),
        TMultiCalqueIMArray::StaticClass(),
        TMultiCalqueIMInterface::StaticClass(),
        TPorteXalRepere::StaticClass(),
        ZIDRenderStateSubMode::StaticClass(),
        ZIDRenderStateSubModeHandler::StaticClass(),
        TSubModeMegaGrouper::StaticClass(),
        TCullingSubMode::StaticClass(),
        TCullingSubMode_Oui::StaticClass(),
        TCullingSubMode_Non::StaticClass(),
        ZIDRenderStateSubModeHandler_Culling::StaticClass(),
    };
    // The reference stays valid after the return because the vector is static; callers share this
    // one object and cannot change it.
    return list;
}

// A class added to this list stays out of RegisterRenderCoreClasses, which passes on the other
// list alone.
const std::vector<TXalClassRef>& RenderCoreInternalClassList() {
    static const std::vector<TXalClassRef> list = {};
    return list;
}

// When nobody has asked for the list before, this call also builds it, so the StaticClass()
// functions named above run at this moment.
void RegisterRenderCoreClasses() { RegisterClassArray(RenderCoreClassList()); }
