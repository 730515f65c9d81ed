#pragma once
// The star of world cases around a unit that its vision pass walks outward: every offset within
// the half-sizes is a node whose father lies one ring nearer the centre, on the side of its
// angle, so that a walk can stop a whole ray where the relief hides the ground.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TNewList;
class TScannerTreeRoot;

class TScannerTree : public TSuperXalObject {
    XAL_CLASS(TScannerTree, TSuperXalObject)
public:
    void ReleaseResources() override;

    // The offset, its ring, length and angle (degrees, -180 to 180; 0 for the centre).
    void CreateAt(int32_t x, int32_t y);
    int32_t GetCaseX() const { return FCaseX; }
    int32_t GetCaseY() const { return FCaseY; }
    // Read from a file: the ring, length and angle follow the offset.
    void SetCaseX(int32_t x) { FCaseX = x; Refresh(); }
    void SetCaseY(int32_t y) { FCaseY = y; Refresh(); }
    int32_t GetDistanceAuCentre() const { return FDistanceAuCentre; }
    float GetAngle() const { return FAngle; }
    // Written for readers of the file; what is read is the offset's, not the file's.
    void SetDistanceAuCentre(int32_t) {}
    void SetAngle(float) {}
    float GetLength() const { return FLength; }
    TScannerTree* GetFather() const { return FFather; }
    int SonCount() const;
    TScannerTree* GetSon(int i) const;
    // The i-th son as a file gave it, not yet known to be a node.
    TSuperXalObject* GetSonObject(int i) const;
    // Lets go of the sons without releasing them (a refused file's nodes).
    void ForgetSons();

    // Depth first from this node, skipping sub-trees on the other side of either axis.
    TScannerTree* FindNode(int32_t x, int32_t y);
    // Every offset within the half-sizes, x outer from -halfWidth, y inner.
    static void BuildTree(TScannerTreeRoot* root, int32_t halfWidth, int32_t halfHeight);
    static void EnsureNode(TScannerTreeRoot* root, int32_t x, int32_t y);
    // The two offsets one ring nearer the centre that may be the father (equal on diagonals).
    static void GetParentCandidates(int32_t x, int32_t y, int32_t& ax, int32_t& ay, int32_t& bx, int32_t& by);
    // The ring at which the two nodes' ancestors first coincide, from the smaller ring down.
    static int32_t GetCommonLevel(TScannerTree* a, TScannerTree* b);
    TScannerTree* AncestorAtRing(int32_t ring);

    // Walk state: the son index reached (-1 idle), and the highest elevation seen on the way.
    int32_t Cursor = -1;
    float Horizon = 0;

protected:
    static void AddNode(TScannerTreeRoot* root, int32_t x, int32_t y);
    void Refresh();

    int32_t FCaseX = 0, FCaseY = 0;
    TScannerTree* FFather = nullptr;
    TNewList* FSonList = nullptr;  // owned nodes
    int32_t FDistanceAuCentre = 0;
    float FAngle = 0;
    float FLength = 0;
};

class TScannerTreeRoot : public TScannerTree {
    XAL_CLASS(TScannerTreeRoot, TScannerTree)
public:
    // The centre node, registered as the global root.
    void AfterConstruction() override;
    void ReleaseResources() override;
    static TScannerTreeRoot* Global();
    // The (2 hw + 1) × (2 hh + 1) grid of nodes by offset.
    void FillGrid(int32_t halfWidth, int32_t halfHeight);
    // Nil outside the grid.
    TScannerTree* GetNode(int32_t x, int32_t y) const;
    // The building's index: an empty grid of those half-sizes holding the root, a node filed in
    // it, a node found through it (or the tree beyond it).
    void PrepareGrid(int32_t halfWidth, int32_t halfHeight);
    void Store(TScannerTree* node);
    TScannerTree* Lookup(int32_t x, int32_t y);
    int32_t GetHalfWidth() const { return FHalfWidth; }
    int32_t GetHalfHeight() const { return FHalfHeight; }

    // ---- the cache file (QDL text) ----
    // The root read from the file when it holds the whole tree of those half-sizes, its grid
    // filled; nil, and the reason in `error`, for a file that is missing, unreadable or holds
    // anything else (what the reading made is released).
    static TScannerTreeRoot* LoadFromFile(const std::string& path, int32_t halfWidth, int32_t halfHeight,
                                          std::string& error);
    // The same for a file of the data tree (the generated-data folder's included), read as any
    // data file is: from the binary the loader keeps of it once it has read the text.
    static TScannerTreeRoot* LoadFromDataFile(const std::string& name, int32_t halfWidth, int32_t halfHeight,
                                              std::string& error);
    // Writes the tree; false when the file could not be written.
    bool SaveToFile(const std::string& path);
    // The cache file's name below the generated-data folder.
    static constexpr const char* kCacheFile = "DataLight/GlobalParam/zzGen/ScannerTreeRoot.qdl";

private:
    int32_t FHalfWidth = 0, FHalfHeight = 0;
    std::vector<TScannerTree*> FGrid;
};

// A depth-first walk of the tree.
class TScannerTreeIterator : public TSuperXalObject {
    XAL_CLASS(TScannerTreeIterator, TSuperXalObject)
public:
    TScannerTreeIterator() = default;
    explicit TScannerTreeIterator(TScannerTree* root) : FRoot(root) {}
    void Start();
    // Into the next son not yet visited, else up and on from the father.
    void Next();
    // Leaves the current node's sons unvisited.
    void SkipSons();
    bool IsDone() const { return FCurrent == nullptr; }
    TScannerTree* GetCurrent() const { return FCurrent; }

private:
    void AdvanceFrom(TScannerTree* node);
    TScannerTree* FRoot = nullptr;
    TScannerTree* FCurrent = nullptr;
};
