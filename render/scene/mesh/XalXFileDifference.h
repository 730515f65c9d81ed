#pragma once
// An animated mesh's frames as differences: each part of a frame is kept either as a key part
// (its own texture coordinates) or, when an earlier frame has a part of the same material,
// index buffer and vertex type, as a compact part that borrows that part's texture coordinates
// and topology. Positions are quantised against the asset's box, normals to three bytes; a
// frame's display mesh is rebuilt from its packets on first use.

#include <cstdint>

#include "foundation/containers/NewList.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TNewXalVertexBuffer;
class TXALBBytePacket;
class TXalTypeVertex;
class TXalXFile;
class ZIDMeshForXFile;
class TDifferenceByMeshNoDiff;

// One mesh part of one frame.
class TSuperDifferenceByMesh : public TSuperXalObject {
    XAL_CLASS(TSuperDifferenceByMesh, TSuperXalObject)
public:
    void ReleaseResources() override;
    // Decodes the part into `target`, a buffer of the reference's vertex type and count.
    virtual void ApplyToBuffer(TNewXalVertexBuffer* target, const TD3DVector& extent, const TD3DVector& centre);
    // Drops the encoded bytes.
    virtual void ReleasePacket() {}
    // Bytes for `count` vertices of `type`; -1 when the part cannot hold that type.
    virtual int32_t GetPacketSize(int32_t count, TXalTypeVertex* type) const;

    // The part whose index buffer, vertex type, texture, material and flags the decoded part
    // takes over. A reference, shared by the parts of later frames: the key part that made it
    // at generation owns it (OwnsReference); a loaded one belongs to the asset's saved list.
    ZIDMeshForXFile* MeshReference = nullptr;
    bool OwnsReference = false;  // not stored
};

// A part with its encoded bytes.
class TDifferenceByMeshBits : public TSuperDifferenceByMesh {
    XAL_CLASS(TDifferenceByMeshBits, TSuperDifferenceByMesh)
public:
    static void RegisterQDLTypeInfo(TXalClassRef self);
    void ReleaseResources() override;
    void ReleasePacket() override;
    int32_t GetPacketSize(int32_t count, TXalTypeVertex* type) const override;
    void ApplyToBuffer(TNewXalVertexBuffer* target, const TD3DVector& extent, const TD3DVector& centre) override;

    virtual bool IsKeyPart() const { return false; }
    const TXALBBytePacket* Packet() const { return FPacket; }
    int32_t PacketSize() const;
    // A packet of a copy of the bytes (nil data: none); its size counts in the mesh memory.
    void SetPacketBytes(const uint8_t* data, int32_t size);
    // Checks the loaded packet against the reference: EDifferencePacketError (a load error: the
    // cache is regenerated) when it is not count × record size for the reference's vertex type,
    // or when a compact part's key holds another mesh or vertex type.
    void CheckShape() const;

protected:
    // Writes one record per vertex of `source`.
    void Encode(TNewXalVertexBuffer* source, const TD3DVector& centre, const TD3DVector& extent);
    // The key part whose texture coordinates serve this part (itself for a key part).
    virtual TDifferenceByMeshNoDiff* KeyPart() { return nullptr; }

private:
    TXALBBytePacket* FPacket = nullptr;
};

// A key part: its texture coordinates with every vertex.
class TDifferenceByMeshNoDiff : public TDifferenceByMeshBits {
    XAL_CLASS(TDifferenceByMeshNoDiff, TDifferenceByMeshBits)
public:
    // Encodes `mesh`'s vertices; the mesh becomes its own reference and belongs to the part.
    static TDifferenceByMeshNoDiff* CreateFromMesh(ZIDMeshForXFile* mesh, const TD3DVector& centre, const TD3DVector& extent);
    bool IsKeyPart() const override { return true; }
    // Writes the packet's texture coordinates into the reference mesh, once.
    void RestoreTexCoords();
    bool TexCoordsRestored() const { return FRestored; }

protected:
    TDifferenceByMeshNoDiff* KeyPart() override { return this; }

private:
    bool FRestored = false;  // not stored
};

// A compact part: positions and normals (or colours); the rest comes from its key part's mesh.
class TDifferenceByMeshBitsPasDePerte : public TDifferenceByMeshBits {
    XAL_CLASS(TDifferenceByMeshBitsPasDePerte, TDifferenceByMeshBits)
public:
    static TDifferenceByMeshBitsPasDePerte* CreateFromMesh(TNewXalVertexBuffer* source, const TD3DVector& centre,
                                                           const TD3DVector& extent, TDifferenceByMeshNoDiff* key);
    TDifferenceByMeshNoDiff* DifferenceByMeshReference = nullptr;  // not owned

protected:
    TDifferenceByMeshNoDiff* KeyPart() override { return DifferenceByMeshReference; }
};

// One frame.
class TXalXFile_Difference : public TSuperXalObject {
    XAL_CLASS(TXalXFile_Difference, TSuperXalObject)
public:
    TXalXFile_Difference();
    static void RegisterQDLTypeInfo(TXalClassRef self);
    void ReleaseResources() override;

    // The frame's display mesh: built on the first call (`created` true), the same afterwards.
    // The texture-coordinate box is handed down and not used. Without `keepPackets` the parts'
    // packets are dropped once the frame is built. A loaded part that does not fit its
    // reference raises EDifferencePacketError.
    TXalXFile* GetXFile(const TD3DVector& extent, const TD3DVector& centre, const TD3DVector& uvMin, const TD3DVector& uvMax,
                        bool keepPackets, bool& created);
    TXalXFile* BuiltXFile() const { return FBuilt; }
    // Appends each part's reference mesh to `meshes` unless it holds it already.
    static void CollectReferenceMeshes(const TXalXFile_Difference* difference, TNewList* meshes);

    TNewList* DifferenceByMeshList = nullptr;  // owns its parts
    TD3DVector Published_BoundingBoxMinPoint, Published_BoundingBoxMaxPoint;
    TD3DMatrix Published_RepereLocal = kIdentityMatrix;

private:
    TXalXFile* FBuilt = nullptr;
};

class TXalXFile_DifferenceMaker : public TSuperXalObjectSingleton {
    XAL_CLASS(TXalXFile_DifferenceMaker, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalXFile_DifferenceMaker* Global();  // nil until the 3D start-up makes it

    // Consumes the frames (each released once its difference is made; the list is left empty)
    // and replaces `differences`' content by one TXalXFile_Difference per frame, in order.
    void MakeDifferences(TNewList* frames, TNewList* differences, const TD3DVector& centre, const TD3DVector& extent);
};

// Packet bytes now held by frame differences (part of the mesh memory), and display bytes
// decoded from them.
int64_t DifferencePacketBytes();
int64_t DecompressedMeshBytes();
