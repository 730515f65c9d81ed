#pragma once
// The machines that clean a generated mesh asset in place, index buffer by index buffer, while
// keeping the sharing of index buffers across animation frames: removal of degenerate
// triangles, removal of vertices that are duplicates in every frame, and vertex reordering after
// triangle stripification. Each machine is a singleton made on first use.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/SuperXalObject.h"

class ZIDMeshForXFile;
class TNewXalIndexBuffer;
class TNewXalVertexBuffer;
class TVertexAndIndexBuffer;
class TXalIndiceSwaper;

// What the machines need of a mesh asset: its index buffers, and the parts of every frame
// that use one.
class IIMeshIndexBufferSet {
public:
    virtual ~IIMeshIndexBufferSet() = default;
    virtual int32_t GetIndexBufferCount() = 0;
    virtual TNewXalIndexBuffer* GetIndexBuffer(int32_t index) = 0;
    // `buffer` takes the position with one reference; the list's reference on the old one goes.
    virtual void ReplaceIndexBuffer(int32_t index, TNewXalIndexBuffer* buffer) = 0;
    virtual void GetMeshesUsingIndexBuffer(TNewXalIndexBuffer* buffer, std::vector<ZIDMeshForXFile*>& parts) = 0;
};

// Writes a file whose only line is its own path (a marker a developer finds by name).
bool WriteSelfNamedMarker(const std::string& path);

// A buffer's parts can be rewritten together: every part has a vertex buffer of one count and
// vertex type, and every index lies below that count. `why` says what is wrong otherwise.
bool IndexBufferPartsAgree(TNewXalIndexBuffer* buffer, const std::vector<ZIDMeshForXFile*>& parts, std::string& why);

// Converts between an index buffer and an integer list.
class TVertexAndIndexBuffer_AsIntegerList : public TSuperXalObject {
    XAL_CLASS(TVertexAndIndexBuffer_AsIntegerList, TSuperXalObject)
public:
    // A new list of the used indices (the caller's).
    static TIntegerList* ToIntegerList(TNewXalIndexBuffer* buffer);
    static TIntegerList* ToIntegerList(const TVertexAndIndexBuffer* buffer);
    // Used index count := the list's count, indices := its values (the buffer grows as needed).
    static void FromIntegerList(TVertexAndIndexBuffer* buffer, const TIntegerList* list);
};

class TNewXalXFileRemoveDegenerateTrianglesMachine : public TSuperXalObjectSingleton {
    XAL_CLASS(TNewXalXFileRemoveDegenerateTrianglesMachine, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TNewXalXFileRemoveDegenerateTrianglesMachine* Global();

    void Run(IIMeshIndexBufferSet* asset);
    static bool IsTripletDegenerate(int32_t a, int32_t b, int32_t c) { return a == b || b == c || a == c; }
    // Whole triangles only: odd trailing indices are not counted.
    static int32_t CountUniqueTriangles(TNewXalIndexBuffer* buffer);
    static void CopyUniqueTriangles(TNewXalIndexBuffer* source, TNewXalIndexBuffer* target);
    static void AssignIndexBufferToIMMeshes(TNewXalIndexBuffer* buffer, const std::vector<ZIDMeshForXFile*>& parts);
};

class TNewXalXFileRemoveDuplicateVerticesMachine : public TSuperXalObjectSingleton {
    XAL_CLASS(TNewXalXFileRemoveDuplicateVerticesMachine, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TNewXalXFileRemoveDuplicateVerticesMachine* Global();

    void Run(IIMeshIndexBufferSet* asset);
    // The representative of every vertex over all parts (R[j] = the smallest k ≤ j whose vertex
    // is the same as j's in every part).
    static std::vector<int32_t> Representatives(const std::vector<ZIDMeshForXFile*>& parts);
    // The same answer by the plain quadratic walk (for comparison).
    static std::vector<int32_t> RepresentativesBruteForce(const std::vector<ZIDMeshForXFile*>& parts);
};

class TNewXalXFileStripifierMachine : public TSuperXalObjectSingleton {
    XAL_CLASS(TNewXalXFileStripifierMachine, TSuperXalObjectSingleton)
public:
    static constexpr int32_t kStripifyLimit = 7500;
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TNewXalXFileStripifierMachine* Global();

    // Reports and markers go beside the source, under `DataRoot` (the directory manager's root
    // when empty).
    void Run(IIMeshIndexBufferSet* asset, const std::string& sourceName);
    // Where no strip is asked: each index buffer's triangles in vertex cache order (Forsyth's
    // method) and its vertices renumbered in order of first use, every triangle kept as it faces.
    void RunVertexCacheOrder(IIMeshIndexBufferSet* asset);
    static void SwapVertices(ZIDMeshForXFile* part, const TXalIndiceSwaper& swaper);
    static void SwapBufferVertices(TVertexAndIndexBuffer* vertexBuffer, TVertexAndIndexBuffer* indexBuffer,
                                   const TXalIndiceSwaper& swaper);
    // The file names of buffer p's report and failure marker.
    std::string ReportPath(const std::string& sourceName, int32_t p, const char* extension) const;

    std::string DataRoot;
};

// The report of one stripified index buffer.
class TXalStripifyStrip : public TSuperXalObject {
    XAL_CLASS(TXalStripifyStrip, TSuperXalObject)
public:
    int32_t NbFaces = 0;
};

class TXalStripifyInfo : public TSuperXalObject {
    XAL_CLASS(TXalStripifyInfo, TSuperXalObject)
public:
    TXalStripifyInfo();
    void ReleaseResources() override;
    int32_t NbTriangleTotal = 0;
    TNewList* StripInfoList = nullptr;  // owned
    int32_t NbTriangleSeul = 0;
};
