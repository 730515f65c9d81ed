#pragma once
// Objects to render for land and decal geometry: each names its vertex type and its primitive
// (4 triangle list, 2 line list). The quad one shares one index table for all its containers.
// The world-space lit one that keeps its geometry between frames is the decals'.

#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/ObjetARendreCache.h"

#define XAL_LAND_OBJET_A_RENDRE(Cls, Base, Kind, Primitive)                             \
    class Cls : public Base {                                                          \
        XAL_CLASS(Cls, Base)                                                           \
    public:                                                                            \
        TXalTypeVertex* GetTypeVertex() override { return TypeVertex(TVertexTypeKind::Kind); } \
        uint32_t GetPrimitiveType() override { return Primitive; }                     \
    };

XAL_LAND_OBJET_A_RENDRE(TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex, TObjetARendreWithoutRepere_MAJToutLesTour,
                        T_L_Vertex, 4)
XAL_LAND_OBJET_A_RENDRE(TObjetARendreWithoutRepere_MAJToutLesTour_TLVertexLineList_LineList,
                        TObjetARendreWithoutRepere_MAJToutLesTour, T_L_LineList_Vertex, 2)
XAL_LAND_OBJET_A_RENDRE(TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex,
                        TObjetARendreWithoutRepere_MAJToutLesTour, Small_L_Vertex, 4)
XAL_LAND_OBJET_A_RENDRE(TObjetARendreWithoutRepere_MAJToutLesTour_Small_LVertex_LineList,
                        TObjetARendreWithoutRepere_MAJToutLesTour, Small_L_Vertex, 2)
XAL_LAND_OBJET_A_RENDRE(TObjetARendreWithoutRepere_Tex2_Vertex, TObjetARendreWithoutRepere, Tex2_Vertex, 4)
XAL_LAND_OBJET_A_RENDRE(TObjetARendreWithoutRepere_T_Tex2_Vertex, TObjetARendreWithoutRepere, T_Tex2_Vertex, 4)
#undef XAL_LAND_OBJET_A_RENDRE

// Quads written as four vertices each: quad k of the shared table is 4k, 4k+1, 4k+3, 4k,
// 4k+3, 4k+2.
class TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex_ForCarre : public TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex {
    XAL_CLASS(TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex_ForCarre, TObjetARendreWithoutRepere_MAJToutLesTour_TLVertex)
public:
    void InitSharedIndices(int32_t maxIndices) override;
};
