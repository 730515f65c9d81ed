#pragma once
// Sparse square grids of marked cells: a cell exists once marked and remembers the game time of
// its last mark, an integer value and, for the trees that file objects, one object. The camps'
// perception trees forget cells that are not marked again; the floor-cell tree keeps them.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/memory/BlocMemManager.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/services/MicroTimer.h"

class TQuadTreeEventHandler;
class TQuadTreeIteratorMarque;

// A cell of the tree in tree coordinates.
struct TQuadTreeCellXY {
    int32_t X = 0;
    int32_t Y = 0;
};

// Bounds inclusive, in tree coordinates.
struct TQuadTreeRect {
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// Node base. Coordinates are relative to the node.
class TQuadTree : public TSuperXalObject {
    XAL_CLASS(TQuadTree, TSuperXalObject)
public:
    virtual void CreateNode(int32_t size) { (void)size; }
    virtual int32_t GetHalfSize() const { return -1; }
    virtual bool IsIndestructible() const { return false; }
    virtual void MarkCell(int32_t x, int32_t y) { (void)x, (void)y; }
    virtual void MarkCellNotify(int32_t x, int32_t y, int32_t originX, int32_t originY, TQuadTreeEventHandler* handler) {
        (void)x, (void)y, (void)originX, (void)originY, (void)handler;
    }
    virtual bool IsMarkedSince(int32_t x, int32_t y, double time) const {
        (void)x, (void)y, (void)time;
        return false;
    }
    virtual void MarkCellValue(int32_t x, int32_t y, int32_t value) { (void)x, (void)y, (void)value; }
    virtual int32_t GetCellValue(int32_t x, int32_t y) const {
        (void)x, (void)y;
        return 0;
    }
    virtual void RemoveCell(int32_t x, int32_t y) { (void)x, (void)y; }
    virtual void Clear() {}
    // Appends to `cells` (at `count`, which grows) the absolute coordinates of every existing cell
    // inside `rect` last marked after `time`; never past `capacity`.
    virtual void CollectMarkedInRect(int32_t originX, int32_t originY, int32_t& count, int32_t capacity,
                                     TQuadTreeCellXY* cells, double time, const TQuadTreeRect& rect) const {
        (void)originX, (void)originY, (void)count, (void)capacity, (void)cells, (void)time, (void)rect;
    }
    // The object filed in a cell (not owned), for the trees that file objects; nil when none.
    virtual TSuperXalObject* GetCellObject(int32_t x, int32_t y) const {
        (void)x, (void)y;
        return nullptr;
    }
    // Marks the cell and files the object in it.
    virtual void MarkCellObject(int32_t x, int32_t y, TSuperXalObject* object) { (void)x, (void)y, (void)object; }
};

// One cell. A fresh leaf's last mark lies 1000 s in the past, so it is not recent.
class TQuadTreeFinal : public TQuadTree {
    XAL_CLASS(TQuadTreeFinal, TQuadTree)
    XAL_CELL_ALLOCATED_EXACT(TQuadTreeFinal, TCellPages::Page4K)
public:
    TQuadTreeFinal();
    int32_t GetHalfSize() const override { return 0; }
    void MarkCell(int32_t x, int32_t y) override;
    void MarkCellNotify(int32_t x, int32_t y, int32_t originX, int32_t originY, TQuadTreeEventHandler* handler) override;
    bool IsMarkedSince(int32_t x, int32_t y, double time) const override;
    void MarkCellValue(int32_t x, int32_t y, int32_t value) override;
    int32_t GetCellValue(int32_t x, int32_t y) const override;
    void CollectMarkedInRect(int32_t originX, int32_t originY, int32_t& count, int32_t capacity,
                             TQuadTreeCellXY* cells, double time, const TQuadTreeRect& rect) const override;
    TSuperXalObject* GetCellObject(int32_t, int32_t) const override { return FObject; }
    void MarkCellObject(int32_t x, int32_t y, TSuperXalObject* object) override;

    double GetLastMark() const { return FLastMark; }

private:
    double FLastMark;
    int32_t FValue = 0;
    TSuperXalObject* FObject = nullptr;
};

// Four optional children: low X low Y, high X low Y, low X high Y, high X high Y. A child is
// made when a cell under it is marked.
class TQuadTreeContainer : public TQuadTree {
    XAL_CLASS(TQuadTreeContainer, TQuadTree)
    XAL_CELL_ALLOCATED_EXACT(TQuadTreeContainer, TCellPages::Page4K)
public:
    void CreateNode(int32_t size) override { FHalfSize = size / 2; }
    int32_t GetHalfSize() const override { return FHalfSize; }
    void MarkCell(int32_t x, int32_t y) override;
    void MarkCellNotify(int32_t x, int32_t y, int32_t originX, int32_t originY, TQuadTreeEventHandler* handler) override;
    bool IsMarkedSince(int32_t x, int32_t y, double time) const override;
    void MarkCellValue(int32_t x, int32_t y, int32_t value) override;
    int32_t GetCellValue(int32_t x, int32_t y) const override;
    void RemoveCell(int32_t x, int32_t y) override;
    void Clear() override;
    void CollectMarkedInRect(int32_t originX, int32_t originY, int32_t& count, int32_t capacity,
                             TQuadTreeCellXY* cells, double time, const TQuadTreeRect& rect) const override;
    TSuperXalObject* GetCellObject(int32_t x, int32_t y) const override;
    void MarkCellObject(int32_t x, int32_t y, TSuperXalObject* object) override;
    // Frees the leaves below not marked after `time` (telling the handler) and the containers
    // they leave empty.
    virtual void PurgeExpired(TQuadTreeEventHandler* handler, int32_t originX, int32_t originY, double time);

    bool HasChild() const { return FChild[0] || FChild[1] || FChild[2] || FChild[3]; }
    TQuadTree* GetChild(int i) const { return FChild[i]; }
    void ReleaseResources() override;

protected:
    // The child index of (x, y), which becomes relative to that child.
    int ChildIndex(int32_t& x, int32_t& y) const;
    // The child, made when missing (a leaf under half size 1); `created` tells whether it was.
    TQuadTree* EnsureChild(int i, bool* created = nullptr);
    void FreeChild(int i);

    int32_t FHalfSize = 0;
    TQuadTree* FChild[4] = {nullptr, nullptr, nullptr, nullptr};
};

// A fixed node: never freed by the tree, built as a skeleton of fixed levels.
class TQuadTreeContainerIndestructible : public TQuadTreeContainer {
    XAL_CLASS(TQuadTreeContainerIndestructible, TQuadTreeContainer)
    XAL_ROOT_ALLOCATED()
public:
    bool IsIndestructible() const override { return true; }
    // Half size := size / 2; with levels > 0, four fixed children of the half size at the
    // matching origins, each with one level less.
    virtual void CreateSkeleton(int32_t size, int32_t originY, int32_t originX, int32_t levels);

    int32_t GetOriginX() const { return FOriginX; }
    int32_t GetOriginY() const { return FOriginY; }
    // The fixed nodes `levels` levels below this one (this one for 0), in child order.
    void CollectFixedAtDepth(int32_t levels, std::vector<TQuadTreeContainerIndestructible*>& out);

protected:
    int32_t FOriginX = 0;
    int32_t FOriginY = 0;
};

// Told when a cell appears or goes (the fog of war listens); empty here.
class TQuadTreeEventHandler : public TSuperXalObject {
    XAL_CLASS(TQuadTreeEventHandler, TSuperXalObject)
public:
    virtual void OnCellCreated(int32_t x, int32_t y) { (void)x, (void)y; }
    virtual void OnCellRemoved(int32_t x, int32_t y) { (void)x, (void)y; }
};

// The tree as its users see it. Caller coordinates are divided by the scale, except for
// RemoveCell, which takes tree coordinates. Cells outside the tree are neither marked nor found.
class TQuadTreeHead : public TQuadTreeContainerIndestructible, public virtual IIOnTimer, public virtual IIGetTimerWait {
    XAL_CLASS(TQuadTreeHead, TQuadTreeContainerIndestructible)
public:
    // A skeleton of size cells per side with that many fixed levels, whose purge forgets every
    // `delay` seconds the cells not marked again, one bottom block every period (turns, jittered).
    static TQuadTreeHead* CreateTimed(int32_t size, int32_t period, double delay, int32_t levels);
    // The same over `extent` caller cells per side.
    static TQuadTreeHead* CreateTimedScaled(int32_t size, int32_t period, double delay, int32_t levels, int32_t extent);
    // One fixed level, no timer: cells stay until removed.
    static TQuadTreeHead* CreatePlain(int32_t size);

    void Mark(int32_t x, int32_t y);
    bool IsMarkedSince(int32_t x, int32_t y, double time) const override;
    void MarkCellValue(int32_t x, int32_t y, int32_t value) override;
    int32_t GetCellValue(int32_t x, int32_t y) const override;
    TSuperXalObject* GetCellObject(int32_t x, int32_t y) const override;
    void MarkCellObject(int32_t x, int32_t y, TSuperXalObject* object) override;
    void CollectMarkedInRect(int32_t originX, int32_t originY, int32_t& count, int32_t capacity,
                             TQuadTreeCellXY* cells, double time, const TQuadTreeRect& rect) const override;
    void RemoveCell(int32_t x, int32_t y) override;
    // One of the 3 × 3 cells around (x, y), clamped into the tree, was marked after `time`.
    bool IsMarkedAround(int32_t x, int32_t y, double time) const;
    TQuadTreeIteratorMarque* GetIterator() const { return FIterator; }

    // Owned; replaces (and frees) the previous one.
    void SetEventHandler(TQuadTreeEventHandler* handler);
    TQuadTreeEventHandler* GetEventHandler() const { return FHandler; }
    int32_t GetScale() const { return FScale; }
    int32_t GetSize() const { return FSize; }
    const std::vector<TQuadTreeContainerIndestructible*>& GetBottomBlocks() const { return FBottomBlocks; }
    TMicroTimer_IIOnTimer* GetTimer() const { return FTimer; }

    // The purge of the next bottom block (the timer's work).
    void OnTimer() override;
    // round(period × (500 + r) / 1000), r uniform in 0 .. 999.
    int32_t GetTimerWait() override;

    void ReleaseResources() override;

private:
    void Build(int32_t size, int32_t levels, int32_t scale);
    void StartTimer(int32_t period, double delay);
    bool InTree(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < 2 * FHalfSize && y < 2 * FHalfSize; }

    TQuadTreeIteratorMarque* FIterator = nullptr;
    TMicroTimer_IIOnTimer* FTimer = nullptr;
    // The timer belongs to its task layer, which may go first (a program run ends while a camp
    // loaded for it stays): killed only while it lives.
    std::unique_ptr<TXalReleaseSpy> FTimerSpy;
    int32_t FScale = 1;
    TQuadTreeEventHandler* FHandler = nullptr;
    int32_t FSize = 0;
    std::vector<TQuadTreeContainerIndestructible*> FBottomBlocks;
    size_t FNextBlock = 0;
    double FDelay = 0;
    int32_t FPeriod = 1;
};

// Walks the cells marked after a time within a radius of a cell, from one preallocated array.
class TQuadTreeIteratorMarque : public TSuperXalObject {
    XAL_CLASS(TQuadTreeIteratorMarque, TSuperXalObject)
public:
    static constexpr int32_t kMaxRadius = 20;
    TQuadTreeIteratorMarque() = default;
    explicit TQuadTreeIteratorMarque(const TQuadTreeHead* tree);

    // Radius at most 20 (larger ones are cut to 20, so the array always holds the rectangle).
    void Start(int32_t x, int32_t y, int32_t time, int32_t radius);
    bool IsDone();
    void GetCurrent(int32_t& x, int32_t& y) const;
    void Next() { ++FIndex; }
    int32_t GetCount() const { return FCount; }
    bool IsActive() const { return FActive; }

private:
    const TQuadTreeHead* FTree = nullptr;
    std::vector<TQuadTreeCellXY> FCells;
    int32_t FCount = 0;
    int32_t FIndex = 0;
    bool FActive = false;
    int32_t FTimeLimit = 0;
};
