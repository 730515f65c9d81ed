#pragma once
// A mesh modifier that gives every part of a mesh one render-state preset (the reflection's sky
// drawn without depth, culling or alpha). Its name carries the preset's class, so that the mesh
// cache keeps the modified mesh apart from the plain one.

#include <string>

#include "foundation/object/SuperXalObject.h"
#include "render/scene/meshcache/NamerXalXFile.h"

class ZIDGroupRenderState;

class TXalXFileModifior_ChangeRenderState : public TSuperXalObject, public IIXalXFileModifior {
    XAL_CLASS(TXalXFileModifior_ChangeRenderState, TSuperXalObject)
public:
    TXalXFileModifior_ChangeRenderState() = default;
    explicit TXalXFileModifior_ChangeRenderState(ZIDGroupRenderState* preset) : Preset(preset) {}
    // "CRS" + the preset's class name.
    std::string GetModifiorName() const override;
    void ModifyFrame(TXalXFile* mesh, const std::string& fileNameWithLod, int frameCount, int frame,
                     const std::string& geomObjectName, const std::string& groupName) override;

    ZIDGroupRenderState* Preset = nullptr;  // a shared preset, not owned
};
