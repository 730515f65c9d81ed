#pragma once
// Data descriptions of an object to render (a texture or two in a layer, under a render state).
// The decal variants name the quad object and their render state; nothing asks them for more.

#include <string>

#include "foundation/object/SuperXalObject.h"
#include "qdl/loading/XalRessource.h"
#include "render/core/geometry/VideoManagors.h"

class TCalqueIMTerminal;
class TMultiCalqueIMArray;
class TXalD3DRenderStateUseSubMode;
class TXalGraphicScene_3D;

class TObjetARendreFactoryCarac : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TObjetARendreFactoryCarac, TSuperXalObject)
public:
    virtual TXalD3DRenderStateUseSubMode* GetRenderState() { return nullptr; }
    virtual TSuperXalObject* GetSecondObject() { return nullptr; }
    virtual TXalClassRef GetObjetARendreClass() { return nullptr; }
    // Texture, then Texture2 when set.
    void EnumerateRessources(TNewList* list) override;
    // Releases the two counted objects it may hold.
    void ReleaseResources() override;

    std::string Texture;
    std::string Texture2;
    TXalGraphicScene_3D* Scene3D = nullptr;
    TCalqueIMTerminal* CalqueIM = nullptr;
    TMultiCalqueIMArray* MultiCalqueIM = nullptr;
    int32_t CalqueLevel = 0;
    bool UseVertexBuffer = false;

protected:
    TSuperXalObjectWithRefCounter* FObject1 = nullptr;
    TSuperXalObjectWithRefCounter* FObject2 = nullptr;
};

class TObjetARendreFactoryCarac_Decal : public TObjetARendreFactoryCarac {
    XAL_CLASS(TObjetARendreFactoryCarac_Decal, TObjetARendreFactoryCarac)
public:
    TXalClassRef GetObjetARendreClass() override;
};

class TObjetARendreFactoryCarac_Decal_Blend : public TObjetARendreFactoryCarac_Decal {
    XAL_CLASS(TObjetARendreFactoryCarac_Decal_Blend, TObjetARendreFactoryCarac_Decal)
public:
    TXalD3DRenderStateUseSubMode* GetRenderState() override;
};
class TObjetARendreFactoryCarac_Decal_Alpha : public TObjetARendreFactoryCarac_Decal {
    XAL_CLASS(TObjetARendreFactoryCarac_Decal_Alpha, TObjetARendreFactoryCarac_Decal)
public:
    TXalD3DRenderStateUseSubMode* GetRenderState() override;
};
class TObjetARendreFactoryCarac_Decal_AlphaDetail : public TObjetARendreFactoryCarac_Decal {
    XAL_CLASS(TObjetARendreFactoryCarac_Decal_AlphaDetail, TObjetARendreFactoryCarac_Decal)
public:
    TXalD3DRenderStateUseSubMode* GetRenderState() override;
};
class TObjetARendreFactoryCarac_Decal_Ombre : public TObjetARendreFactoryCarac_Decal {
    XAL_CLASS(TObjetARendreFactoryCarac_Decal_Ombre, TObjetARendreFactoryCarac_Decal)
public:
    TXalD3DRenderStateUseSubMode* GetRenderState() override;
};
