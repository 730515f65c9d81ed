#pragma once
// Texel-density statistics of display mesh parts: per triangle, how much 3D surface one unit of
// texture surface covers, summed up per part for the statistics files of generated meshes.

#include <cstdint>
#include <string>

#include "foundation/containers/NewList.h"
#include "foundation/object/SuperXalObject.h"

class ZIDMeshForXFile;

class TSurfaceTextureSurfaceTriangleObj : public TSuperXalObject {
    XAL_CLASS(TSurfaceTextureSurfaceTriangleObj, TSuperXalObject)
public:
    TSurfaceTextureSurfaceTriangleObj() = default;
    TSurfaceTextureSurfaceTriangleObj(double textureSurface, double surface) : T(textureSurface), S(surface) {}
    double Ratio() const { return T != 0 ? S / T : 0; }
    double T = 0, S = 0;
};

class TSurfaceTextureSurfaceTriangleObjList : public TNewList {
    XAL_CLASS(TSurfaceTextureSurfaceTriangleObjList, TNewList)
public:
    TSurfaceTextureSurfaceTriangleObj* Get(int i) const { return static_cast<TSurfaceTextureSurfaceTriangleObj*>(GetItem(i)); }
    // Releases every entry, then empties the list.
    void FreeEntries();
};

class TXalRapportSurfaces : public TSuperXalObject {
    XAL_CLASS(TXalRapportSurfaces, TSuperXalObject)
public:
    TXalRapportSurfaces() = default;
    // The report of the list's ratios.
    explicit TXalRapportSurfaces(const TSurfaceTextureSurfaceTriangleObjList* list);
    void Scale(double factor);

    double Moyenne = 0, Min = 0, Max = 0, EcartType = 0, EcartTypePourcent = 0, TotalSurfaceTriangles = 0;
};

class TXalXFileQDLInfoMeshList : public TSuperXalObject {
    XAL_CLASS(TXalXFileQDLInfoMeshList, TSuperXalObject)
public:
    TXalXFileQDLInfoMeshList();
    // The entry of a part.
    explicit TXalXFileQDLInfoMeshList(ZIDMeshForXFile* part);
    void ReleaseResources() override;
    void Scale(double factor);

    int32_t NbVertex = 0, NbTriangle = 0, NbIndex = 0;
    std::string Texture;
    bool SemiTransparent = false, SelfIllum = false, OpaqueSelfIllum = false, IsSpecular = false, NoCulling = false,
         XalIgnoreMaterial = false;
    float minU = 0, minV = 0, maxU = 0, maxV = 0;
    TXalRapportSurfaces* XalRapportSurfaces = nullptr;
    TXalRapportSurfaces* XalRapportSurfacesFiltre1 = nullptr;
    TXalRapportSurfaces* XalRapportSurfacesFiltre2 = nullptr;
};

class TXalXFileQDLInfo : public TSuperXalObject {
    XAL_CLASS(TXalXFileQDLInfo, TSuperXalObject)
public:
    TXalXFileQDLInfo();
    void ReleaseResources() override;
    void Scale(double factor);
    TXalXFileQDLInfoMeshList* Get(int i) const { return static_cast<TXalXFileQDLInfoMeshList*>(MeshList->GetItem(i)); }
    TNewList* MeshList = nullptr;
};

class ZIDMeshForXFile_StatisticMaker : public TSuperXalObjectSingleton {
    XAL_CLASS(ZIDMeshForXFile_StatisticMaker, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static ZIDMeshForXFile_StatisticMaker* Global();  // made on first use

    // The caller owns the list and its entries.
    TSurfaceTextureSurfaceTriangleObjList* MakeTriangleList(ZIDMeshForXFile* part);
    TSurfaceTextureSurfaceTriangleObjList* CopyTriangleList(const TSurfaceTextureSurfaceTriangleObjList* list);
    // Sorts by ascending ratio, then releases the last Trunc(percent × n / 100) entries.
    void RemoveHighestRatios(TSurfaceTextureSurfaceTriangleObjList* list, double percent);
};
