#include "render/world/RenderWorldClasses.h"

#include "qdl/db/QDLBinHelper.h"
// decals
#include "render/world/decals/TextureAnimationDescriptor.h"

const std::vector<TXalClassRef>& RenderWorldClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        // decals: animated textures
        l.push_back(TTextureAnimationDescriptor::StaticClass());
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& RenderWorldInternalClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterRenderWorldClasses() { RegisterClassArray(RenderWorldClassList()); }
