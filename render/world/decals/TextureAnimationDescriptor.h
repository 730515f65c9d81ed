#pragma once
// The data's description of animated textures, and the objects to render that decal quads
// are written into.

#include <string>

#include "render/core/layers/ObjetARendreCache.h"

class TNewList;
class TTextureAnimationContainer;
class ZIDGroupRenderState;

// TextureList: one string list per animation, each string a texture path, one per frame.
class TTextureAnimationDescriptor : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TTextureAnimationDescriptor, TSuperXalObject)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    // Every texture path, as a texture resource.
    void EnumerateRessources(TNewList* list) override;

    // One animation per list of paths; each path's frame is the object to render of its texture
    // (in `layer` under `renderState`, of the class `make` builds) with its small texture. The
    // caller owns the container.
    TTextureAnimationContainer* BuildContainer(TXalClassRef objectClass, TObjetARendreCacheDico::TFactory make,
                                               TCalqueIMTerminal* layer, ZIDGroupRenderState* renderState) const;

    TNewList* TextureList = nullptr;  // owned, with the string lists written in it
};

// World-space decal quads (position, colours, texture coordinates), made again every frame.
class TObjetARendreWithoutRepere_Small_L_Vertex : public TObjetARendreWithoutRepere {
    XAL_CLASS(TObjetARendreWithoutRepere_Small_L_Vertex, TObjetARendreWithoutRepere)
public:
    TXalTypeVertex* GetTypeVertex() override;
    static TObjetARendreCache* Make() { return XalNew<TObjetARendreWithoutRepere_Small_L_Vertex>(); }
};

// Screen-space decal quads (pre-transformed vertices), made again every frame.
class TObjetARendreWithoutRepere_T_L_Vertex : public TObjetARendreWithoutRepere {
    XAL_CLASS(TObjetARendreWithoutRepere_T_L_Vertex, TObjetARendreWithoutRepere)
public:
    TXalTypeVertex* GetTypeVertex() override;
    static TObjetARendreCache* Make() { return XalNew<TObjetARendreWithoutRepere_T_L_Vertex>(); }
};
