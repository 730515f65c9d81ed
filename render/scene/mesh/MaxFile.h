#pragma once
// The Max-file objects: a second in-memory form of a mesh, loaded from data files. Animation
// keys hold plain meshes with their materials; the meshes share index buffers, and the file
// corrects, groups, merges and stripifies them in stages.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/containers/NewList.h"
#include "foundation/math/D3DVector.h"
#include "render/scene/mesh/Mesh2.h"

class TXFileMaterial;

class TMaxFMesh : public TMesh2 {
    XAL_CLASS(TMaxFMesh, TMesh2)
public:
    // Its vertex buffer is its own; its index buffer is one of the file's shared buffers.
    void ReleaseResources() override;
    std::string TextureName;
};

class TMaxFMaterial : public TSuperXalObject {
    XAL_CLASS(TMaxFMaterial, TSuperXalObject)
public:
    TMaxFMaterial();
    void ReleaseResources() override;
    TXFileMaterial* XFileMaterial = nullptr;  // owned
    bool SemiTransparent = false;
};

class TMaxFMesh_And_Material : public TSuperXalObject {
    XAL_CLASS(TMaxFMesh_And_Material, TSuperXalObject)
public:
    void ReleaseResources() override;
    TMaxFMesh* MaxFMesh = nullptr;          // owned
    TMaxFMaterial* MaxFMaterial = nullptr;  // owned
};

class TMaxFCleAnim : public TSuperXalObject {
    XAL_CLASS(TMaxFCleAnim, TSuperXalObject)
public:
    TMaxFCleAnim();
    void ReleaseResources() override;
    static void RegisterQDLTypeInfo(TXalClassRef self);
    TMaxFMesh_And_Material* GetEntry(int i) const { return static_cast<TMaxFMesh_And_Material*>(MeshList->GetItem(i)); }

    int32_t No = 0;
    TNewList* MeshList = nullptr;  // owned, with its entries
    TD3DMatrix RepereLocal = kIdentityMatrix;
};

class TMaxFile : public TSuperXalObject {
    XAL_CLASS(TMaxFile, TSuperXalObject)
public:
    static constexpr int32_t kStripifyLimit = 7500;
    static constexpr const char* kIndexBufferPrefix = "MAXFile/IB";

    TMaxFile();
    // The shared buffers' names go first: they belong to no other file.
    void ReleaseResources() override;
    // A loaded file forgets the names through which its keys found the shared buffers, then
    // shares equal buffers.
    void XalLoaded() override;
    TMaxFCleAnim* GetKey(int i) const { return static_cast<TMaxFCleAnim*>(CleAnimList->GetItem(i)); }
    TVertexAndIndexBuffer* GetShared(int i) const {
        return static_cast<TVertexAndIndexBuffer*>(SharedIndexBufferList->GetItem(i));
    }

    // ---- the stages ----
    bool ShareIndexBufferOf(TMaxFMesh* mesh, TNewList* shared, TNewList* replaced);
    // The shared list rebuilt from the meshes; the replaced buffers no mesh uses any more go.
    void RebuildSharedIndexBuffers(TNewList* replaced);
    void ShareEqualIndexBuffers();
    void CorrectTiles();
    void PrepareAll();
    void Stripify();

    // ---- names, only while a save or a load resolves them ----
    void NameSharedIndexBuffers();
    void ForgetSharedIndexBufferNames();
    // Runs `action` (a save) with the shared buffers named; the names go on every exit.
    void WithSharedIndexBufferNames(const std::function<void()>& action);

    TNewList* SharedIndexBufferList = nullptr;  // owned
    TNewList* CleAnimList = nullptr;            // owned

private:
    template <class F> void ForEachMesh(F f) const;
};
