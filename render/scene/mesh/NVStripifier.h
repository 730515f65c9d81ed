#pragma once
// Reorders a triangle list for the graphics card's vertex cache: strips are grown over the
// mesh's adjacency by sampled experiments, the best kept, cut to the cache size, and strips and
// leftover triangles ordered by cache hits. The result is a triangle list in strip order (each
// triangle keeps its vertex order) and a renumbering of the vertices in order of first use.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct TNvEdgeInfo;

struct TNvFaceInfo {
    int32_t i0 = 0, i1 = 0, i2 = 0;
    int32_t StripId = -1;       // committed strip
    int32_t TestStripId = -1;   // strip of the running experiment
    int32_t ExperimentId = -1;
};

struct TNvEdgeInfo {
    int32_t i0 = 0, i1 = 0;
    TNvFaceInfo* Face0 = nullptr;
    TNvFaceInfo* Face1 = nullptr;
    TNvEdgeInfo* NextV0 = nullptr;  // next edge in i0's chain
    TNvEdgeInfo* NextV1 = nullptr;  // next edge in i1's chain
};

struct TNvStripStartInfo {
    TNvFaceInfo* StartFace = nullptr;
    TNvEdgeInfo* StartEdge = nullptr;
    bool ToV1 = false;
};

struct TNvStripInfo {
    TNvStripStartInfo Start;
    std::vector<TNvFaceInfo*> Faces;
    int32_t StripId = 0;
    int32_t ExperimentId = -1;  // -1 once committed
    int Published_NbFaces() const { return int(Faces.size()); }
};

using TNvStripInfoList = std::vector<TNvStripInfo*>;

class TNVVertexCache {
public:
    explicit TNVVertexCache(int size) : FEntries(size_t(size), -1) {}
    bool InCache(int32_t index) const;
    // Every entry moves one place towards the end (the last drops out); the index goes first.
    void AddEntry(int32_t index);

private:
    std::vector<int32_t> FEntries;
};

struct TIndiceSwap {
    int32_t OldIndex = 0;
    int32_t NewIndex = 0;
};

class TXalIndiceSwaper {
public:
    void Clear();
    // The new number of a vertex met for the first time is the next one (0, 1, 2...).
    void Record(int32_t oldIndex);
    // -1 for an index the run never met.
    int32_t GetNewIndex(int32_t oldIndex) const;
    std::vector<int32_t> MapList(const std::vector<int32_t>& indices) const;
    const std::vector<TIndiceSwap>& Swaps() const { return FSwaps; }

private:
    std::vector<TIndiceSwap> FSwaps;
    std::unordered_map<int32_t, int32_t> FTable;
};

class TNVStripifier {
public:
    enum TResult { kOk = 0, kNonManifold = 1, kDegenerate = 2, kIndexTooLarge = 3 };
    // The largest vertex index a run takes: the parts' index buffers hold 16 bits, and the edge
    // table is sized by the largest index.
    static constexpr int32_t kMaxIndex = 65535;

    // Cache size 16, minimum strip length 3. On kOk `indices` holds the reordered triangles and
    // `swaper` the renumbering; on a failure `indices` is unchanged. The strips stay valid
    // until ReleaseRun or the next run.
    int Stripify(std::vector<int32_t>& indices, TXalIndiceSwaper& swaper, int& leftoverCount,
                 TNvStripInfoList* strips = nullptr);
    // Releases every record of the last run (a run releases them itself when it fails).
    void ReleaseRun();

private:
    struct TFail {
        int Code;
    };
    TNvEdgeInfo* FindEdge(int32_t a, int32_t b) const;
    TNvFaceInfo* OtherFace(int32_t a, int32_t b, const TNvFaceInfo* face) const;
    int BoundaryEdges(const TNvFaceInfo* f) const;
    TNvFaceInfo* FindStartFace(const std::vector<TNvFaceInfo*>& picked);
    bool IsMarked(const TNvStripInfo& s, const TNvFaceInfo* f) const;
    bool IsInStrip(const TNvStripInfo& s, const TNvFaceInfo* f) const;
    void Mark(const TNvStripInfo& s, TNvFaceInfo* f) const;
    void Build(TNvStripInfo& s);
    bool FindTraversal(const TNvStripInfo& s, TNvStripStartInfo& next) const;
    TNvStripInfo* NewStrip(const TNvStripStartInfo& start, int32_t experiment);

    int FCacheSize = 16;
    int FMinStripLength = 3;
    float FMeshJump = 0;
    bool FFirstReset = true;
    int32_t FNextStripId = 0;
    int32_t FNextExperimentId = 0;
    std::vector<std::unique_ptr<TNvFaceInfo>> FFaces;
    std::vector<std::unique_ptr<TNvEdgeInfo>> FEdges;
    std::vector<std::unique_ptr<TNvStripInfo>> FStrips;
    std::vector<TNvEdgeInfo*> FEdgeTable;  // head of each vertex's chain
};
