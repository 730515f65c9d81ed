/*
 * Implements a sparse quadtree whose leaves each stand for one cell and remember when it was last
 * marked. The head scales and checks the caller's coordinates, then containers halve the square
 * level by level, making children on the way down when marking and never when asking. The upper
 * levels are fixed nodes that stay allocated, which lets the head keep pointers to the lowest of
 * them and purge one per timer call. Purging frees expired leaves, then the containers they leave
 * empty. The iterator copies the marked cells around a point into its own array, so its walk no
 * longer touches the tree.
 */
#include "world/quadtree/QuadTree.h"

#include <algorithm>
#include <cmath>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "foundation/services/CFFlags.h"
#include "platform/Random.h"

XAL_IMPLEMENT_CLASS(TQuadTree)
XAL_IMPLEMENT_CLASS(TQuadTreeFinal)
XAL_IMPLEMENT_CLASS(TQuadTreeContainer)
XAL_IMPLEMENT_CLASS(TQuadTreeContainerIndestructible)
XAL_IMPLEMENT_CLASS(TQuadTreeEventHandler)
XAL_IMPLEMENT_CLASS(TQuadTreeHead)
XAL_IMPLEMENT_CLASS(TQuadTreeIteratorMarque)

namespace {
double QuadTreeGameTime() { return CFFlags() ? CFFlags()->FGameTime : 0.0; }
// The layer that spreads its tasks' load over turns.
constexpr const char* kPurgeLayer = "DARE Odr Pattern Timer [GC]";
}  // namespace

// ---- TQuadTreeFinal ----
TQuadTreeFinal::TQuadTreeFinal() : FLastMark(QuadTreeGameTime() - 1000) {}

// A leaf covers a single cell, so the coordinates carry no information by the time they arrive
// here.
void TQuadTreeFinal::MarkCell(int32_t, int32_t) { FLastMark = QuadTreeGameTime(); }

void TQuadTreeFinal::MarkCellNotify(int32_t, int32_t, int32_t, int32_t, TQuadTreeEventHandler*) {
    // The handler is left alone; the container above calls it, as only that one knows whether the
    // leaf is new.
    FLastMark = QuadTreeGameTime();
}

// Strictly later: a mark made exactly at the limit counts as expired.
bool TQuadTreeFinal::IsMarkedSince(int32_t, int32_t, double time) const { return FLastMark > time; }

void TQuadTreeFinal::MarkCellValue(int32_t, int32_t, int32_t value) {
    // Writing a value also renews the mark, so it keeps the cell from being purged.
    FLastMark = QuadTreeGameTime();
    FValue = value;
}

int32_t TQuadTreeFinal::GetCellValue(int32_t, int32_t) const { return FValue; }

void TQuadTreeFinal::MarkCellObject(int32_t, int32_t, TSuperXalObject* object) {
    FLastMark = QuadTreeGameTime();
    FObject = object;
}

void TQuadTreeFinal::CollectMarkedInRect(int32_t originX, int32_t originY, int32_t& count, int32_t capacity,
                                         TQuadTreeCellXY* cells, double time, const TQuadTreeRect&) const {
    // The container above has already tested this cell against the rectangle. Once the array is
    // full, further cells are dropped silently.
    if (FLastMark > time && count < capacity) cells[count++] = {originX, originY};
}

// ---- TQuadTreeContainer ----
int TQuadTreeContainer::ChildIndex(int32_t& x, int32_t& y) const {
    // Bit 0 is the high X half and bit 1 the high Y half. In a tree of size 8, (5, 2) takes child
    // 1 and becomes (1, 2), then child 2 and (1, 0), then child 1 and (0, 0).
    int i = 0;
    if (x >= FHalfSize) {
        x -= FHalfSize;
        i |= 1;
    }
    if (y >= FHalfSize) {
        y -= FHalfSize;
        i |= 2;
    }
    return i;
}

TQuadTree* TQuadTreeContainer::EnsureChild(int i, bool* created) {
    if (created) *created = false;
    if (FChild[i]) return FChild[i];
    if (FHalfSize <= 1) {
        FChild[i] = XalNew<TQuadTreeFinal>();
    } else {
        FChild[i] = XalNew<TQuadTreeContainer>();
        // The child halves this again, so size 8 gives half sizes 4, 2 and 1, then leaves. Sizes
        // should be powers of two: size 6 gives 3, then 1, and columns 1 and 2 would share a leaf.
        FChild[i]->CreateNode(FHalfSize);
    }
    if (created) *created = true;
    return FChild[i];
}

void TQuadTreeContainer::FreeChild(int i) {
    TQuadTree* c = FChild[i];
    // The slot is emptied first, so the tree never points to a node that is being freed.
    FChild[i] = nullptr;
    XalFree(c);
}

// Marking and asking go down the tree in a loop: below a container of half size above 1 there
// are only containers, below one of half size 1 only leaves (a scan marks and asks thousands of
// cells a turn, and a call per level was most of their cost).
void TQuadTreeContainer::MarkCell(int32_t x, int32_t y) {
    TQuadTreeContainer* node = this;
    for (;;) {
        TQuadTree* c = node->EnsureChild(node->ChildIndex(x, y));
        if (node->FHalfSize <= 1) return static_cast<TQuadTreeFinal*>(c)->TQuadTreeFinal::MarkCell(x, y);
        node = static_cast<TQuadTreeContainer*>(c);
    }
}

void TQuadTreeContainer::MarkCellNotify(int32_t x, int32_t y, int32_t originX, int32_t originY,
                                        TQuadTreeEventHandler* handler) {
    TQuadTreeContainer* node = this;
    for (;;) {
        const int i = node->ChildIndex(x, y);
        // ChildIndex has made x and y relative, so the absolute position is rebuilt here for the
        // handler. For (5, 2) in size 8 the origin goes (4, 0), (4, 2), (5, 2).
        originX += (i & 1) ? node->FHalfSize : 0;
        originY += (i & 2) ? node->FHalfSize : 0;
        bool created = false;
        TQuadTree* c = node->EnsureChild(i, &created);
        if (node->FHalfSize <= 1) {
            // Told once the cell holds its mark: a handler asking the tree about the cell (the fog
            // of war does) must find it marked, as the removal is told once the cell is gone.
            c->MarkCellNotify(x, y, originX, originY, handler);
            if (created && handler) handler->OnCellCreated(originX, originY);
            return;
        }
        node = static_cast<TQuadTreeContainer*>(c);
    }
}

bool TQuadTreeContainer::IsMarkedSince(int32_t x, int32_t y, double time) const {
    const TQuadTreeContainer* node = this;
    for (;;) {
        const TQuadTree* c = node->FChild[node->ChildIndex(x, y)];
        // A missing child means that no cell exists in its whole quarter; asking creates nothing.
        if (!c) return false;
        if (node->FHalfSize <= 1) return static_cast<const TQuadTreeFinal*>(c)->GetLastMark() > time;
        node = static_cast<const TQuadTreeContainer*>(c);
    }
}

void TQuadTreeContainer::MarkCellValue(int32_t x, int32_t y, int32_t value) {
    // ChildIndex rewrites x and y, so it has its own statement ahead of the call that passes them
    // on.
    const int i = ChildIndex(x, y);
    EnsureChild(i)->MarkCellValue(x, y, value);
}

int32_t TQuadTreeContainer::GetCellValue(int32_t x, int32_t y) const {
    const int i = ChildIndex(x, y);
    // Zero stands both for a cell that does not exist and for one marked without a value.
    return FChild[i] ? FChild[i]->GetCellValue(x, y) : 0;
}

TSuperXalObject* TQuadTreeContainer::GetCellObject(int32_t x, int32_t y) const {
    const int i = ChildIndex(x, y);
    return FChild[i] ? FChild[i]->GetCellObject(x, y) : nullptr;
}

void TQuadTreeContainer::MarkCellObject(int32_t x, int32_t y, TSuperXalObject* object) {
    const int i = ChildIndex(x, y);
    EnsureChild(i)->MarkCellObject(x, y, object);
}

void TQuadTreeContainer::RemoveCell(int32_t x, int32_t y) {
    const int i = ChildIndex(x, y);
    TQuadTree* c = FChild[i];
    // A cell that was never marked has nothing to remove.
    if (!c) return;
    if (FHalfSize > 1) {
        c->RemoveCell(x, y);
        // On the way back up, each container left without children is freed by its parent, while
        // fixed nodes stay even when empty.
        if (c->IsIndestructible() || static_cast<TQuadTreeContainer*>(c)->HasChild()) return;
    }
    FreeChild(i);
}

void TQuadTreeContainer::Clear() {
    for (int i = 0; i < 4; ++i) {
        if (!FChild[i]) continue;
        // Fixed children are emptied in place, which keeps the head's list of bottom blocks valid.
        if (FChild[i]->IsIndestructible()) FChild[i]->Clear();
        else FreeChild(i);
    }
}

void TQuadTreeContainer::CollectMarkedInRect(int32_t originX, int32_t originY, int32_t& count, int32_t capacity,
                                             TQuadTreeCellXY* cells, double time, const TQuadTreeRect& rect) const {
    for (int i = 0; i < 4; ++i) {
        if (!FChild[i]) continue;
        const int32_t ox = originX + ((i & 1) ? FHalfSize : 0), oy = originY + ((i & 2) ? FHalfSize : 0);
        const int32_t side = std::max(FHalfSize, 1);
        // Bounds are inclusive: with half size 4, the high X child of a node at 0 spans 4 to 7, so
        // X2 = 4 still reaches it and X1 = 8 does not. Skipping a child here spares its whole
        // subtree.
        if (ox > rect.X2 || oy > rect.Y2 || ox + side - 1 < rect.X1 || oy + side - 1 < rect.Y1) continue;
        FChild[i]->CollectMarkedInRect(ox, oy, count, capacity, cells, time, rect);
    }
}

void TQuadTreeContainer::PurgeExpired(TQuadTreeEventHandler* handler, int32_t originX, int32_t originY, double time) {
    for (int i = 0; i < 4; ++i) {
        TQuadTree* c = FChild[i];
        if (!c) continue;
        const int32_t ox = originX + ((i & 1) ? FHalfSize : 0), oy = originY + ((i & 2) ? FHalfSize : 0);
        if (FHalfSize <= 1) {
            // Leaves ignore the coordinates, so zeros will do.
            if (!c->IsMarkedSince(0, 0, time)) {
                FreeChild(i);
                if (handler) handler->OnCellRemoved(ox, oy);
            }
            continue;
        }
        auto* k = static_cast<TQuadTreeContainer*>(c);
        k->PurgeExpired(handler, ox, oy, time);
        // Tested after the purge below, so a chain of containers that became empty goes in a
        // single pass.
        if (!k->IsIndestructible() && !k->HasChild()) FreeChild(i);
    }
}

void TQuadTreeContainer::ReleaseResources() {
    // Unlike Clear and the purge, this frees fixed children too, because the node itself is going.
    for (int i = 0; i < 4; ++i) FreeChild(i);
    TQuadTree::ReleaseResources();
}

// ---- TQuadTreeContainerIndestructible ----
void TQuadTreeContainerIndestructible::CreateSkeleton(int32_t size, int32_t originY, int32_t originX, int32_t levels) {
    CreateNode(size);
    FOriginX = originX;
    FOriginY = originY;
    // Fixed children need room for children of their own.
    if (levels <= 0 || FHalfSize < 2) return;
    for (int i = 0; i < 4; ++i) {
        auto* c = XalNew<TQuadTreeContainerIndestructible>();
        // Y comes before X in these arguments, unlike in the rest of the class. Size 8 with one
        // level gives four fixed nodes of half size 2 at (0, 0), (4, 0), (0, 4) and (4, 4).
        c->CreateSkeleton(FHalfSize, originY + ((i & 2) ? FHalfSize : 0), originX + ((i & 1) ? FHalfSize : 0), levels - 1);
        FChild[i] = c;
    }
}

void TQuadTreeContainerIndestructible::CollectFixedAtDepth(int32_t levels, std::vector<TQuadTreeContainerIndestructible*>& out) {
    // Where the skeleton stopped early for lack of room, its deepest node is taken instead, so the
    // collected blocks still cover the tree. For size 2 that is the root alone.
    bool deeper = false;
    if (levels > 0)
        for (TQuadTree* c : FChild)
            if (c && c->IsIndestructible()) {
                static_cast<TQuadTreeContainerIndestructible*>(c)->CollectFixedAtDepth(levels - 1, out);
                deeper = true;
            }
    if (!deeper) out.push_back(this);
}

// ---- TQuadTreeHead ----
void TQuadTreeHead::Build(int32_t size, int32_t levels, int32_t scale) {
    FSize = size;
    // The scale is a divisor everywhere below, so it must be at least 1.
    FScale = scale > 0 ? scale : 1;
    CreateSkeleton(size, 0, 0, levels);
    // Two levels with enough room give 16 blocks, each purged in its own timer call.
    CollectFixedAtDepth(levels, FBottomBlocks);
    FIterator = XalNew<TQuadTreeIteratorMarque>(this);
}

void TQuadTreeHead::StartTimer(int32_t period, double delay) {
    // Set before the timer exists, as GetTimerWait and OnTimer read them.
    FPeriod = period;
    FDelay = delay;
    // Without a task controller (tools, tests) nothing purges on its own; OnTimer still works.
    TTaskControler* tc = TaskControler();
    TCalqueTask* layer = tc ? tc->FindLayer(kPurgeLayer) : nullptr;
    if (layer) {
        FTimer = TMicroTimer_IIOnTimer_IIGetTimerWait::Create(this, this, layer);
        FTimerSpy = std::make_unique<TXalReleaseSpy>(FTimer);
    }
}

TQuadTreeHead* TQuadTreeHead::CreateTimed(int32_t size, int32_t period, double delay, int32_t levels) {
    auto* h = XalNew<TQuadTreeHead>();
    h->Build(size, levels, 1);
    h->StartTimer(period, delay);
    return h;
}

TQuadTreeHead* TQuadTreeHead::CreateTimedScaled(int32_t size, int32_t period, double delay, int32_t levels, int32_t extent) {
    auto* h = XalNew<TQuadTreeHead>();
    // The division drops the remainder, so the extent should be a multiple of the size. 1024 over
    // 256 gives scale 4; 1000 over 256 gives 3, and caller cells from 768 up fall outside the
    // tree.
    h->Build(size, levels, size > 0 ? extent / size : 1);
    h->StartTimer(period, delay);
    return h;
}

TQuadTreeHead* TQuadTreeHead::CreatePlain(int32_t size) {
    auto* h = XalNew<TQuadTreeHead>();
    h->Build(size, 1, 1);
    return h;
}

void TQuadTreeHead::Mark(int32_t x, int32_t y) {
    x /= FScale;
    y /= FScale;
    if (!InTree(x, y)) return;
    // The slower descent that tracks origins is taken only when there is a handler to tell.
    if (FHandler) TQuadTreeContainer::MarkCellNotify(x, y, 0, 0, FHandler);
    else TQuadTreeContainer::MarkCell(x, y);
}

bool TQuadTreeHead::IsMarkedSince(int32_t x, int32_t y, double time) const {
    x /= FScale;
    y /= FScale;
    // The qualified name matters: a plain call would come back to this override and divide again
    // without end.
    return InTree(x, y) && TQuadTreeContainer::IsMarkedSince(x, y, time);
}

void TQuadTreeHead::MarkCellValue(int32_t x, int32_t y, int32_t value) {
    x /= FScale;
    y /= FScale;
    if (InTree(x, y)) TQuadTreeContainer::MarkCellValue(x, y, value);
}

int32_t TQuadTreeHead::GetCellValue(int32_t x, int32_t y) const {
    x /= FScale;
    y /= FScale;
    return InTree(x, y) ? TQuadTreeContainer::GetCellValue(x, y) : 0;
}

TSuperXalObject* TQuadTreeHead::GetCellObject(int32_t x, int32_t y) const {
    x /= FScale;
    y /= FScale;
    return InTree(x, y) ? TQuadTreeContainer::GetCellObject(x, y) : nullptr;
}

void TQuadTreeHead::MarkCellObject(int32_t x, int32_t y, TSuperXalObject* object) {
    x /= FScale;
    y /= FScale;
    if (InTree(x, y)) TQuadTreeContainer::MarkCellObject(x, y, object);
}

void TQuadTreeHead::CollectMarkedInRect(int32_t originX, int32_t originY, int32_t& count, int32_t capacity,
                                        TQuadTreeCellXY* cells, double time, const TQuadTreeRect& rect) const {
    // Only the rectangle is scaled; the cells found are returned in tree coordinates.
    const TQuadTreeRect r{rect.X1 / FScale, rect.Y1 / FScale, rect.X2 / FScale, rect.Y2 / FScale};
    TQuadTreeContainer::CollectMarkedInRect(originX, originY, count, capacity, cells, time, r);
}

void TQuadTreeHead::RemoveCell(int32_t x, int32_t y) {
    // Not scaled, so cells returned by a collect or by the iterator can be passed as they are.
    if (InTree(x, y)) TQuadTreeContainer::RemoveCell(x, y);
}

bool TQuadTreeHead::IsMarkedAround(int32_t x, int32_t y, double time) const {
    x /= FScale;
    y /= FScale;
    const int32_t last = 2 * FHalfSize - 1;
    // An unbuilt tree has no cells, and std::clamp needs a high bound that is not below the low
    // one.
    if (last < 0) return false;
    // At a border the clamped neighbours repeat, which only costs a second look at the same cell.
    // A point outside is pulled to the edge, where IsMarkedSince would answer false.
    for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t dy = -1; dy <= 1; ++dy)
            if (TQuadTreeContainer::IsMarkedSince(std::clamp(x + dx, 0, last), std::clamp(y + dy, 0, last), time))
                return true;
    return false;
}

void TQuadTreeHead::SetEventHandler(TQuadTreeEventHandler* handler) {
    // Setting the same handler again must not free it.
    if (handler == FHandler) return;
    XalFree(FHandler);
    FHandler = handler;
}

void TQuadTreeHead::OnTimer() {
    if (FBottomBlocks.empty()) return;
    // The blocks are visited in turn, so an expired cell remains until its own block is reached.
    // At time 500 with a delay of 30, leaves last marked at 470 or before go.
    if (FNextBlock >= FBottomBlocks.size()) FNextBlock = 0;
    TQuadTreeContainerIndestructible* b = FBottomBlocks[FNextBlock++];
    b->PurgeExpired(FHandler, b->GetOriginX(), b->GetOriginY(), QuadTreeGameTime() - FDelay);
}

int32_t TQuadTreeHead::GetTimerWait() {
    const double r = double(XalRandom(1000));
    // A period of 100 gives waits from 50 to 150, which keeps trees with equal periods from
    // purging in step.
    return int32_t(std::nearbyint(double(FPeriod) * (500.0 + r) / 1000.0));
}

void TQuadTreeHead::ReleaseResources() {
    // These pointers are not owned; the nodes are freed by the inherited release at the end.
    FBottomBlocks.clear();
    XalFreeAndNil(FIterator);
    // The timer is stopped before the handler and the nodes go, because OnTimer uses both.
    if (FTimer && !FTimerSpy->Released()) FTimer->Kill();
    FTimer = nullptr;
    FTimerSpy.reset();
    XalFreeAndNil(FHandler);
    TQuadTreeContainerIndestructible::ReleaseResources();
}

// ---- TQuadTreeIteratorMarque ----
TQuadTreeIteratorMarque::TQuadTreeIteratorMarque(const TQuadTreeHead* tree)
    : FTree(tree), FCells(size_t(2 * kMaxRadius + 1) * size_t(2 * kMaxRadius + 1)) {}

void TQuadTreeIteratorMarque::Start(int32_t x, int32_t y, int32_t time, int32_t radius) {
    // A tree has one iterator, so a new start overwrites the cells of a walk still under way.
    FCount = 0;
    FIndex = 0;
    FActive = true;
    FTimeLimit = time;
    if (!FTree) return;
    // Radius 20 gives at most 41 × 41 = 1681 cells, exactly the size of the array.
    const int32_t r = std::clamp(radius, 0, kMaxRadius);
    const int32_t last = 2 * FTree->GetHalfSize() - 1;
    // A centre farther outside than the radius gives crossed bounds, and nothing is found.
    const TQuadTreeRect rect{std::max(0, x - r), std::max(0, y - r), std::min(x + r, last), std::min(y + r, last)};
    // Tree coordinates: the head's own collect would divide them by the scale again.
    FTree->TQuadTreeContainer::CollectMarkedInRect(0, 0, FCount, int32_t(FCells.size()), FCells.data(), double(time), rect);
}

bool TQuadTreeIteratorMarque::IsDone() {
    if (FIndex >= FCount) {
        // Only reaching the end clears the flag; a walk left early stays active.
        FActive = false;
        return true;
    }
    return false;
}

void TQuadTreeIteratorMarque::GetCurrent(int32_t& x, int32_t& y) const {
    // Meaningful only after IsDone has returned false; past the end the index is held at the last
    // cell found.
    const TQuadTreeCellXY& c = FCells[size_t(std::clamp(FIndex, 0, std::max(FCount - 1, 0)))];
    x = c.X;
    y = c.Y;
}
