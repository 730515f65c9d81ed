#pragma once
// A mesh asset from the mesh cache: the animation frames of one mesh as compressed differences
// over shared index buffers and reference parts, rebuilt into a display mesh one frame at a
// time. Assets are shared through their dictionary by asset key and reference counted.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/math/D3DVector.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/scene/mesh/CleanUpMachines.h"

class TNamerXalXFile;
class TNewXalIndexBuffer;
class TScaleXFile;
class TXalXFile;

// The display meshes of the frames while an asset is generated (owned).
class TNewXalXFile_XalXFileList : public TNewList {
    XAL_CLASS(TNewXalXFile_XalXFileList, TNewList)
public:
    void ReleaseResources() override;
    // The list holds one reference on each frame.
    void AddFrame(TXalXFile* frame);
    TXalXFile* GetFrame(int i) const;
};

// What a reload after texture regrouping needs: the level's source name and scale entry.
class TNewXalXFile_ReloadPacket : public TSuperXalObject {
    XAL_CLASS(TNewXalXFile_ReloadPacket, TSuperXalObject)
public:
    std::string FileName;
    TScaleXFile* Scale = nullptr;  // the scale table's, not owned
};

// The frame index of a phase: phase clamped to 0 … 1, index rounded down to a multiple of the
// divisor (at least 1) and kept inside the frames; -1 when there is no frame.
int32_t FrameIndexAtPhase(float phase, int32_t frameCount, int32_t divisor, bool empty);

class TNewXalXFile : public TSuperXalObjectWithRefCounter, public IIMeshIndexBufferSet, public IIXalRessourceEnumerable {
    XAL_CLASS(TNewXalXFile, TSuperXalObjectWithRefCounter)
public:
    TNewXalXFile();
    static void RegisterQDLTypeInfo(TXalClassRef);
    void ReleaseResources() override;
    // A loaded asset takes one reference on each of its index buffers.
    void XalLoaded() override;

    int32_t GetFrameCount() const;
    // The textures of its parts.
    void EnumerateRessources(TNewList* list) override;
    // The display mesh of frame i (index clamped into the frames), kept by its difference; nil
    // when the asset has no frame.
    TXalXFile* GetFrameXFile(int32_t i);
    // The display mesh at a phase from 0 to 1 (clamped); nil when the asset has no frame.
    TXalXFile* GetXFileAtPhase(float phase);
    // A new list of the frame parts that use the buffer (the caller frees the list only).
    TNewList* GetMeshesUsingIndexBuffer(TNewXalIndexBuffer* indexBuffer) const;
    // Every part of every frame, built frames first, then the differences' reference parts.
    std::vector<ZIDMeshForXFile*> AllParts() const;
    // The frames built so far (and those still being generated) take their textures from the
    // texture dictionary again; the count of parts whose texture changed.
    int32_t RefreshTextureReferences();

    // ---- what the clean-up machines see ----
    int32_t GetIndexBufferCount() override;
    TNewXalIndexBuffer* GetIndexBuffer(int32_t index) override;
    void ReplaceIndexBuffer(int32_t index, TNewXalIndexBuffer* buffer) override;
    void GetMeshesUsingIndexBuffer(TNewXalIndexBuffer* buffer, std::vector<ZIDMeshForXFile*>& parts) override;

    // ---- generation, in the order the mesh cache calls them ----
    void BuildFromSource(const std::string& sourceName, bool& intermediateRegenerated);
    void ScaleFrames(float factor);
    void WriteQDLInfo(const std::string& fileName, float scale);
    void WriteStatistics(const std::string& fileName, float scale);
    void CleanUp(const std::string& generatedPath);
    void ComputeBoundsAndDifferences();
    void BuildMeshList();

    // Takes a copy of the namer (the previous one is freed).
    void SetNamer(const TNamerXalXFile* namer);
    TNamerXalXFile* GetNamer() const { return FNamer; }
    void SetScale(TScaleXFile* scale) { FScale = scale; }
    TScaleXFile* GetScale() const { return FScale; }

    bool Building = false;
    std::string GeneratedFileName;
    int32_t GeneratedFileDate = -1;
    TNewXalXFile_XalXFileList* FrameList = nullptr;  // owned; only while generated
    TNewList* Published_ImMeshForXFileList = nullptr;      // owned, with the reference parts
    TNewList* Published_IndexBufferList = nullptr;         // owned, one reference per buffer
    TNewList* Published_XalXFileDifferenceList = nullptr;  // owned, with the differences
    TD3DVector AmplitudeVector, OrigineVector, BoundingBoxMinPoint, BoundingBoxMaxPoint, BoundingUVMinPoint,
        BoundingUVMaxPoint;
    bool NewXalXFileVide = false;
    TNewXalXFile_ReloadPacket* ReloadPacket = nullptr;  // owned
    // Read from a file whose lists named an object twice or one of another class: rejected.
    bool Damaged = false;
    // A read asset whose load notification never came (another object of the stream refused
    // its own) took no reference on its buffers: its release gives none back.
    void ForgetBuffersUnlessNotified() {
        if (!FOwnsReferenceMeshes) FHoldsIndexBuffers = false;
    }
    // The key it was added under in the asset dictionary (empty when not in it).
    std::string AssetKey;

private:
    void ShareIndexBuffers();
    void BuildWithModifior();
    TNamerXalXFile* FNamer = nullptr;  // owned
    TScaleXFile* FScale = nullptr;     // not owned
    bool FOwnsReferenceMeshes = false;  // read from a file: the reference parts are the asset's
    // Whether the listed index buffers carry a reference of the asset's: a read whose load
    // notifications stopped before the asset's leaves them counted only by their parts.
    bool FHoldsIndexBuffers = true;
};

// Loaded assets by asset key (letters a to z without regard to case).
class TNewXalXFile_Dico : public TXalDico {
    XAL_CLASS(TNewXalXFile_Dico, TXalDico)
public:
    TNewXalXFile_Dico();
    static TNewXalXFile_Dico* Global();  // made on first use
    void ReleaseResources() override;

    // The asset of the namer, loaded from the mesh cache (generated first when stale) when it
    // is not in the dictionary. Not counted for the caller.
    TNewXalXFile* GetAsset(TNamerXalXFile* namer);
    // Adds a loaded asset under the key (the asset removes itself when released).
    void AddAsset(const std::string& key, TNewXalXFile* asset);
    void RemoveAsset(TNewXalXFile* asset);
    TNewXalXFile* FindAsset(const std::string& key) { return static_cast<TNewXalXFile*>(Find(key)); }
    int32_t AssetCount() const { return GetCount(); }
};

// The local matrix of the display mesh of frame 0 (identity without frames).
TD3DMatrix MeshAssetFirstMatrix(TNewXalXFile* asset);

// The data names of the textures the asset's parts use.
std::vector<std::string> MeshAssetTextureFiles(TNewXalXFile* asset);
// Prepares the frames of an asset that was just generated (name, parts, render states,
// textures), then its bounds and differences again.
void MeshAssetPrepareBuiltFrames(TNewXalXFile* asset);

// Every mesh of the asset dictionary and every loaded container's mesh (each once) refreshes
// its texture references; the count of meshes visited.
int32_t RefreshAllMeshTextureReferences();

// Loads the asset of a parsed namer through the mesh cache's loader kinds; the caller holds
// one reference.
TNewXalXFile* LoadMeshAsset(TNamerXalXFile* namer);
