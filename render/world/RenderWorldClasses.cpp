#include "render/world/RenderWorldClasses.h"

#include "qdl/db/QDLBinHelper.h"
// terrain group: the terrain description maps name.
#include "render/world/terrain/GameWorld_NewDalle3DCarac.h"
// decals
#include "render/world/decals/TextureAnimationDescriptor.h"

const std::vector<TXalClassRef>& RenderWorldClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        // terrain group: the terrain description maps name.
        l.push_back(TSuperGameWorld_NewDalle3DCarac::StaticClass());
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
