#include "render/core/RenderCoreClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/images/BitmapResizer.h"
#include "render/core/images/DXTCompression.h"
#include "render/core/images/SuperDXSurface.h"
#include "render/core/textures/MipMapSystemTexture.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/TextureResources.h"
#include "render/core/textures/XalFileLoaderB16.h"

const std::vector<TXalClassRef>& RenderCoreClassList() {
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
    };
    return list;
}

const std::vector<TXalClassRef>& RenderCoreInternalClassList() {
    static const std::vector<TXalClassRef> list = {};
    return list;
}

void RegisterRenderCoreClasses() { RegisterClassArray(RenderCoreClassList()); }
