#include "world/movement/ScannerTree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/containers/NewList.h"
#include "world/WorldContext.h"

XAL_IMPLEMENT_CLASS(TScannerTree)
XAL_IMPLEMENT_CLASS(TScannerTreeRoot)
XAL_IMPLEMENT_CLASS(TScannerTreeIterator)
XAL_MARK_INTERNAL(TScannerTree)
XAL_MARK_INTERNAL(TScannerTreeRoot)
XAL_MARK_INTERNAL(TScannerTreeIterator)

namespace {
int32_t ScannerSign(int32_t v) { return (v > 0) - (v < 0); }

float ScannerAngleGap(float a, float b) {
    float d = std::fabs(a - b);
    return d > 180 ? 360 - d : d;
}
}  // namespace

void TScannerTree::ReleaseResources() {
    if (FSonList) {
        for (int i = 0; i < FSonList->GetCount(); ++i) XalFree(FSonList->GetItem(i));
        XalFreeAndNil(FSonList);
    }
    inherited::ReleaseResources();
}

void TScannerTree::CreateAt(int32_t x, int32_t y) {
    FCaseX = x;
    FCaseY = y;
    FDistanceAuCentre = std::max(std::abs(x), std::abs(y));
    FLength = std::sqrt(float(x * x + y * y));
    FAngle = (x == 0 && y == 0) ? 0.0f : float(std::atan2(double(y), double(x)) * 180.0 / M_PI);
}

int TScannerTree::SonCount() const { return FSonList ? FSonList->GetCount() : 0; }

TScannerTree* TScannerTree::GetSon(int i) const { return static_cast<TScannerTree*>(FSonList->GetItem(i)); }

TScannerTree* TScannerTree::FindNode(int32_t x, int32_t y) {
    if (FCaseX == x && FCaseY == y) return this;
    for (int i = 0; i < SonCount(); ++i) {
        TScannerTree* s = GetSon(i);
        if (s->FCaseX * x < 0 || s->FCaseY * y < 0) continue;
        if (TScannerTree* found = s->FindNode(x, y)) return found;
    }
    return nullptr;
}

void TScannerTree::GetParentCandidates(int32_t x, int32_t y, int32_t& ax, int32_t& ay, int32_t& bx, int32_t& by) {
    const int32_t sx = ScannerSign(x), sy = ScannerSign(y);
    bx = x - sx;
    by = y - sy;
    if (std::abs(y) < std::abs(x)) {
        ax = x - sx;
        ay = y;
    } else if (std::abs(x) < std::abs(y)) {
        ax = x;
        ay = y - sy;
    } else {
        ax = bx;
        ay = by;
    }
}

TScannerTree* TScannerTree::AncestorAtRing(int32_t ring) {
    TScannerTree* n = this;
    while (n && n->FDistanceAuCentre > ring) n = n->FFather;
    return n;
}

int32_t TScannerTree::GetCommonLevel(TScannerTree* a, TScannerTree* b) {
    for (int32_t ring = std::min(a->FDistanceAuCentre, b->FDistanceAuCentre); ring > 0; --ring)
        if (a->AncestorAtRing(ring) == b->AncestorAtRing(ring)) return ring;
    return 0;
}

void TScannerTree::EnsureNode(TScannerTreeRoot* root, int32_t x, int32_t y) {
    if (!root->Lookup(x, y)) AddNode(root, x, y);
}

void TScannerTree::AddNode(TScannerTreeRoot* root, int32_t x, int32_t y) {
    int32_t ax, ay, bx, by;
    GetParentCandidates(x, y, ax, ay, bx, by);
    EnsureNode(root, ax, ay);
    EnsureNode(root, bx, by);
    TScannerTree* a = root->Lookup(ax, ay);
    TScannerTree* b = root->Lookup(bx, by);
    auto* node = XalNew<TScannerTree>();
    node->CreateAt(x, y);
    TScannerTree* father = a;
    if (a != b) {
        const int32_t level = GetCommonLevel(a, b);
        TScannerTree* branchA = a->AncestorAtRing(level + 1);
        TScannerTree* branchB = b->AncestorAtRing(level + 1);
        if (ScannerAngleGap(branchB->FAngle, node->FAngle) < ScannerAngleGap(branchA->FAngle, node->FAngle)) father = b;
    }
    node->FFather = father;
    if (!father->FSonList) father->FSonList = XalNew<TNewList>();
    father->FSonList->Add(node);
    root->Store(node);
}

void TScannerTree::BuildTree(TScannerTreeRoot* root, int32_t halfWidth, int32_t halfHeight) {
    // The grid indexes the nodes as they are made, so that each offset is looked up at once.
    root->PrepareGrid(halfWidth, halfHeight);
    for (int32_t x = -halfWidth; x <= halfWidth; ++x)
        for (int32_t y = -halfHeight; y <= halfHeight; ++y) EnsureNode(root, x, y);
    root->FillGrid(halfWidth, halfHeight);
}

// ---- root ----

void TScannerTreeRoot::AfterConstruction() {
    inherited::AfterConstruction();
    CreateAt(0, 0);
    WorldContext().Movement.ScannerTreeRoot = this;
}

void TScannerTreeRoot::ReleaseResources() {
    if (WorldContext().Movement.ScannerTreeRoot == this) WorldContext().Movement.ScannerTreeRoot = nullptr;
    inherited::ReleaseResources();
}

TScannerTreeRoot* TScannerTreeRoot::Global() { return WorldContext().Movement.ScannerTreeRoot; }

void TScannerTreeRoot::PrepareGrid(int32_t halfWidth, int32_t halfHeight) {
    FHalfWidth = halfWidth;
    FHalfHeight = halfHeight;
    FGrid.assign(size_t(2 * halfWidth + 1) * size_t(2 * halfHeight + 1), nullptr);
    Store(this);
}

void TScannerTreeRoot::Store(TScannerTree* node) {
    if (std::abs(node->GetCaseX()) <= FHalfWidth && std::abs(node->GetCaseY()) <= FHalfHeight && !FGrid.empty())
        FGrid[size_t(node->GetCaseX() + FHalfWidth) * size_t(2 * FHalfHeight + 1) + size_t(node->GetCaseY() + FHalfHeight)] =
            node;
}

TScannerTree* TScannerTreeRoot::Lookup(int32_t x, int32_t y) {
    TScannerTree* n = GetNode(x, y);
    return n ? n : FindNode(x, y);
}

void TScannerTreeRoot::FillGrid(int32_t halfWidth, int32_t halfHeight) {
    if (halfWidth == FHalfWidth && halfHeight == FHalfHeight && !FGrid.empty() &&
        std::find(FGrid.begin(), FGrid.end(), nullptr) == FGrid.end())
        return;
    FHalfWidth = halfWidth;
    FHalfHeight = halfHeight;
    FGrid.assign(size_t(2 * halfWidth + 1) * size_t(2 * halfHeight + 1), nullptr);
    for (int32_t x = -halfWidth; x <= halfWidth; ++x)
        for (int32_t y = -halfHeight; y <= halfHeight; ++y)
            FGrid[size_t(x + halfWidth) * size_t(2 * halfHeight + 1) + size_t(y + halfHeight)] = FindNode(x, y);
}

TScannerTree* TScannerTreeRoot::GetNode(int32_t x, int32_t y) const {
    if (std::abs(x) > FHalfWidth || std::abs(y) > FHalfHeight || FGrid.empty()) return nullptr;
    return FGrid[size_t(x + FHalfWidth) * size_t(2 * FHalfHeight + 1) + size_t(y + FHalfHeight)];
}

// ---- walk ----

void TScannerTreeIterator::Start() {
    FCurrent = FRoot;
    if (FCurrent) FCurrent->Cursor = -1;
}

void TScannerTreeIterator::AdvanceFrom(TScannerTree* n) {
    while (n) {
        ++n->Cursor;
        if (n->Cursor < n->SonCount()) {
            FCurrent = n->GetSon(n->Cursor);
            FCurrent->Cursor = -1;
            return;
        }
        n->Cursor = -1;
        if (n == FRoot) break;
        n = n->GetFather();
    }
    FCurrent = nullptr;
}

void TScannerTreeIterator::Next() {
    if (FCurrent) AdvanceFrom(FCurrent);
}

void TScannerTreeIterator::SkipSons() {
    if (!FCurrent) return;
    FCurrent->Cursor = -1;
    if (FCurrent == FRoot) {
        FCurrent = nullptr;
        return;
    }
    AdvanceFrom(FCurrent->GetFather());
}
