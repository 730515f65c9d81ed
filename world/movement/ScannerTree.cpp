/*
 * Builds, stores, reloads and walks a tree of grid offsets around a centre cell. BuildTree asks
 * EnsureNode for each offset within the half-sizes, and AddNode first makes the nearer offsets,
 * then hangs the new node under one of them. The root keeps a flat grid from offset to node, which
 * PrepareGrid sizes before Store files anything in it. A tree read back from a file is adopted
 * once ScannerTreeIsWhole accepts its shape. The iterator goes depth first and keeps its place in
 * the nodes' Cursor fields, so two walks over one tree must not overlap.
 */
#include "world/movement/ScannerTree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <unordered_set>

#include "foundation/containers/NewList.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "qdl/binary/SavedObjectListManager.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "world/WorldContext.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TScannerTree)
void TScannerTree::BindProperties(TPropertyBinder<TScannerTree>& b) {
    b.prop("CaseX", &TScannerTree::GetCaseX, &TScannerTree::SetCaseX);
    b.prop("CaseY", &TScannerTree::GetCaseY, &TScannerTree::SetCaseY);
    // The father is only referred to: a file names it.
    b.prop("Father", &TScannerTree::FFather);
    b.prop("SonList", &TScannerTree::FSonList).owned().items(TXalItemOwnership::Owns);
    b.prop("DistanceAuCentre", &TScannerTree::GetDistanceAuCentre, &TScannerTree::SetDistanceAuCentre);
    b.prop("Angle", &TScannerTree::GetAngle, &TScannerTree::SetAngle);
}
XAL_IMPLEMENT_CLASS(TScannerTreeRoot)
XAL_IMPLEMENT_CLASS(TScannerTreeIterator)
XAL_MARK_INTERNAL(TScannerTreeIterator)

namespace {
int32_t ScannerSign(int32_t v) { return (v > 0) - (v < 0); }

// Angles run from -180 to 180, so the plain difference can go the long way round: 170 and -170
// differ by 340, which becomes the real gap of 20.
float ScannerAngleGap(float a, float b) {
    float d = std::fabs(a - b);
    return d > 180 ? 360 - d : d;
}
}  // namespace

// Freeing a son frees that son's own sons in turn. The loop must come before the list is released,
// since it reads the sons from it.
void TScannerTree::ReleaseResources() {
    if (FSonList) {
        // The sons a load made are the list's own; those the tree's building added are this
        // node's to free.
        for (int i = 0; i < FSonList->GetCount(); ++i)
            if (!FSonList->OwnsItem(FSonList->GetItem(i))) XalFree(FSonList->GetItem(i));
    }
    XalReleaseOwnedProperties(this, StaticClass());
    XalFreeAndNil(FSonList);
    inherited::ReleaseResources();
}

void TScannerTree::CreateAt(int32_t x, int32_t y) {
    FCaseX = x;
    FCaseY = y;
    Refresh();
}

// Must run after each change of FCaseX or FCaseY. Rings are square, not round: offset 3, 1 lies on
// ring 3, with length 3.16 and angle 18.4.
void TScannerTree::Refresh() {
    FDistanceAuCentre = std::max(std::abs(FCaseX), std::abs(FCaseY));
    FLength = std::sqrt(float(FCaseX) * float(FCaseX) + float(FCaseY) * float(FCaseY));
    FAngle = (FCaseX == 0 && FCaseY == 0) ? 0.0f : float(std::atan2(double(FCaseY), double(FCaseX)) * 180.0 / M_PI);
}

int TScannerTree::SonCount() const { return FSonList ? FSonList->GetCount() : 0; }

TScannerTree* TScannerTree::GetSon(int i) const { return static_cast<TScannerTree*>(FSonList->GetItem(i)); }

// In a built tree a coordinate keeps its sign or becomes 0 on the way to the centre, so a son with
// the opposite sign on either axis cannot lead to the target. A son on an axis gives a product of
// 0 and is still searched.
TScannerTree* TScannerTree::FindNode(int32_t x, int32_t y) {
    if (FCaseX == x && FCaseY == y) return this;
    for (int i = 0; i < SonCount(); ++i) {
        TScannerTree* s = GetSon(i);
        if (s->FCaseX * x < 0 || s->FCaseY * y < 0) continue;
        if (TScannerTree* found = s->FindNode(x, y)) return found;
    }
    return nullptr;
}

// Candidate b steps towards the centre on both axes, a only on the longer one, and both land on
// the next ring inside. For 3, 1 they are 2, 0 and 2, 1; for 2, 2 both are 1, 1. The sign of 0 is
// 0, so 3, 0 gives 2, 0 twice.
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

// Makes both candidates before the node itself, through EnsureNode. Each call is one ring nearer,
// and the recursion ends at the centre, which Lookup finds in the root.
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
        // The branches are compared where they part, not at the candidates. For 3, 1 the
        // candidates 2, 1 and 2, 0 share only the centre, so their ring 1 ancestors count: 1, 1 at
        // 45 degrees and 1, 0 at 0. The node's 18.4 is nearer to 0, so 2, 0 becomes the father.
        // Equal gaps keep a.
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
    // Nearer offsets are made on demand, so this order need not run from the centre outward, but
    // it does settle the order of the sons.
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

// With half-sizes 2 and 1 the grid has 5 * 3 slots, and offset 1, 0 goes to (1 + 2) * 3 + (0 + 1)
// = 10. A node outside the half-sizes is left out, and a later node at the same offset replaces
// the earlier one.
void TScannerTreeRoot::Store(TScannerTree* node) {
    if (std::abs(node->GetCaseX()) <= FHalfWidth && std::abs(node->GetCaseY()) <= FHalfHeight && !FGrid.empty())
        FGrid[size_t(node->GetCaseX() + FHalfWidth) * size_t(2 * FHalfHeight + 1) + size_t(node->GetCaseY() + FHalfHeight)] =
            node;
}

// An empty slot does not prove that the node is absent, as the offset may lie beyond the
// half-sizes, so the tree is searched too.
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
    const size_t cells = size_t(2 * halfWidth + 1) * size_t(2 * halfHeight + 1);
    FGrid.assign(cells, nullptr);
    // One walk in the order FindNode searches (depth first, sons in order): each offset keeps the
    // first node found there. Bounded, with a stack of its own: a file's shape never drives it.
    std::vector<TScannerTree*> stack{this};
    // The bound ends the walk even if sons link back to an ancestor: 15 slots allow 240 visits.
    for (size_t visits = 0; !stack.empty() && visits < 16 * cells; ++visits) {
        TScannerTree* n = stack.back();
        stack.pop_back();
        if (std::abs(n->GetCaseX()) <= halfWidth && std::abs(n->GetCaseY()) <= halfHeight) {
            TScannerTree*& slot =
                FGrid[size_t(n->GetCaseX() + halfWidth) * size_t(2 * halfHeight + 1) + size_t(n->GetCaseY() + halfHeight)];
            if (!slot) slot = n;
        }
        for (int i = n->SonCount() - 1; i >= 0; --i)
            if (TScannerTree* son = n->GetSon(i)) stack.push_back(son);
    }
}

TScannerTree* TScannerTreeRoot::GetNode(int32_t x, int32_t y) const {
    // The empty test covers a root whose grid was not sized yet: with half-sizes of 0, offset 0, 0
    // would pass the range test.
    if (std::abs(x) > FHalfWidth || std::abs(y) > FHalfHeight || FGrid.empty()) return nullptr;
    return FGrid[size_t(x + FHalfWidth) * size_t(2 * FHalfHeight + 1) + size_t(y + FHalfHeight)];
}

// ---- the cache file ----

namespace {
// The whole tree of those half-sizes under the root: every offset once, each son one ring
// farther than its father and naming it. Walked with a stack of its own: a file's shape never
// drives the recursion.
bool ScannerTreeIsWhole(TScannerTreeRoot* root, int32_t halfWidth, int32_t halfHeight, std::string& error) {
    const size_t expected = size_t(2 * halfWidth + 1) * size_t(2 * halfHeight + 1);
    std::unordered_set<TScannerTree*> seen;
    std::vector<bool> offsets(expected, false);
    std::vector<TScannerTree*> stack{root};
    while (!stack.empty()) {
        TScannerTree* n = stack.back();
        stack.pop_back();
        const int32_t x = n->GetCaseX(), y = n->GetCaseY();
        if (std::abs(x) > halfWidth || std::abs(y) > halfHeight) {
            error = "offset " + std::to_string(x) + " " + std::to_string(y) + " outside the tree";
            return false;
        }
        const size_t slot = size_t(x + halfWidth) * size_t(2 * halfHeight + 1) + size_t(y + halfHeight);
        // Refuses both a node linked twice and two nodes at one offset. This also ends a loop of
        // sons, as no node is followed a second time.
        if (!seen.insert(n).second || offsets[slot]) {
            error = "offset " + std::to_string(x) + " " + std::to_string(y) + " met twice";
            return false;
        }
        offsets[slot] = true;
        for (int i = 0; i < n->SonCount(); ++i) {
            // The list may hold whatever the file named, so a son is checked as a plain object
            // first. GetSon's unchecked cast, the iterator's way back up and AncestorAtRing rely
            // on what is tested here.
            auto* son = dynamic_cast<TScannerTree*>(static_cast<TSuperXalObject*>(n->GetSonObject(i)));
            if (!son || dynamic_cast<TScannerTreeRoot*>(son) || son->GetFather() != n ||
                son->GetDistanceAuCentre() != n->GetDistanceAuCentre() + 1) {
                error = "a son of " + std::to_string(x) + " " + std::to_string(y) + " is not one ring farther";
                return false;
            }
            stack.push_back(son);
        }
    }
    // The offsets seen are distinct and in range, so an equal count means that none is missing. It
    // also puts the root at the centre: sons lie on ring 1 or beyond, so only the root can hold 0,
    // 0.
    if (seen.size() != expected) {
        error = std::to_string(seen.size()) + " node(s) of " + std::to_string(expected);
        return false;
    }
    return true;
}

// What a refused file made goes, each object once: the nodes first let go of their sons, so that
// no release follows what the file linked.
void ReleaseRefusedTree(const std::vector<TSuperXalObject*>& loaded) {
    TQDLDatabase* db = TQDLDatabase::Global();
    std::vector<TSuperXalObject*> nodes;
    for (TSuperXalObject* o : loaded) {
        // Taken out of the database before it is freed, so that no registered name points at a
        // released node.
        if (db && o && db->IsRegistered(o)) db->ForgetObject(o);
        if (auto* n = dynamic_cast<TScannerTree*>(o)) {
            n->ForgetSons();
            nodes.push_back(n);
        }
    }
    for (TSuperXalObject* n : nodes) XalFree(n);
}
}  // namespace

void TScannerTree::ForgetSons() {
    if (!FSonList) return;
    FSonList->TakeOwnedItems();
    FSonList->Clear();
}

TSuperXalObject* TScannerTree::GetSonObject(int i) const { return FSonList->GetItem(i); }

namespace {
// The root a reading made when it holds the whole tree of those half-sizes, its grid filled and
// made the global root; else nil with the reason, what the reading made released.
TScannerTreeRoot* AdoptLoadedTree(const std::vector<TSuperXalObject*>& loaded, TSuperXalObject* first,
                                  int32_t halfWidth, int32_t halfHeight, std::string& error) {
    auto* root = dynamic_cast<TScannerTreeRoot*>(first);
    if (!root) error = "no scanner-tree root first";
    if (!root || !ScannerTreeIsWhole(root, halfWidth, halfHeight, error)) {
        ReleaseRefusedTree(loaded);
        return nullptr;
    }
    // The names the file gave its shared nodes were the writing's only.
    if (TQDLDatabase* db = TQDLDatabase::Global())
        for (TSuperXalObject* o : loaded)
            if (o && db->IsRegistered(o)) db->ForgetObject(o);
    root->FillGrid(halfWidth, halfHeight);
    WorldContext().Movement.ScannerTreeRoot = root;
    return root;
}
}  // namespace

TScannerTreeRoot* TScannerTreeRoot::LoadFromFile(const std::string& path, int32_t halfWidth, int32_t halfHeight,
                                                 std::string& error) {
    std::string text;
    if (!platform::ReadWholeFile(path, text)) {
        error = "not readable";
        return nullptr;
    }
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    if (!loader) {
        error = "no loader";
        return nullptr;
    }
    std::vector<TSuperXalObject*> loaded;
    TSuperXalObject* first = nullptr;
    try {
        TQDLLoadInstance* instance = loader->LoadText(text);
        // The objects are noted before the instance is freed, because the tree goes on being used
        // after it.
        instance->AppendLoadedObjects(loaded);
        first = instance->GetFirstObject();
        XalFree(instance);
    } catch (const std::exception& e) {
        error = e.what();
        ReleaseRefusedTree(loaded);
        return nullptr;
    }
    return AdoptLoadedTree(loaded, first, halfWidth, halfHeight, error);
}

TScannerTreeRoot* TScannerTreeRoot::LoadFromDataFile(const std::string& name, int32_t halfWidth, int32_t halfHeight,
                                                     std::string& error) {
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    if (!loader) {
        error = "no loader";
        return nullptr;
    }
    std::vector<TSuperXalObject*> loaded;
    // A damaged cache is built again: no player is asked about a file he never wrote, and the
    // run reports no error for it.
    platform::TScopedDialogs quiet;
    // Counted before the read, so that only this read's error dialogs are forgotten, on success as
    // on failure.
    const uint64_t errorsBefore = platform::ErrorDialogsShown();
    try {
        TNewXalFileLoaderQDL* job = nullptr;
        loaded = loader->LoadFileObjectsWithJob(name, false, job);
        XalFree(job);
    } catch (const std::exception& e) {
        error = e.what();
        ReleaseRefusedTree(loaded);
        platform::ForgetErrorDialogsSince(errorsBefore);
        return nullptr;
    }
    platform::ForgetErrorDialogsSince(errorsBefore);
    return AdoptLoadedTree(loaded, loaded.empty() ? nullptr : loaded.front(), halfWidth, halfHeight, error);
}

bool TScannerTreeRoot::SaveToFile(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) platform::CreateFolders(path.substr(0, slash));
    // Nodes with sons are named for the writing: each is written once, at the top level, and the
    // sons name their father.
    // The root too, which its sons name as their father: the writer names only what the saved
    // object reaches.
    TQDLDatabase* db = TQDLDatabase::Global();
    // True only when the root gets its name for this writing, so a name it already had is not
    // dropped at the end.
    const bool namedRoot = db && !IsInQDLDatabase();
    if (namedRoot) db->AddObject(kSavedObjectsNamespace + std::string("/ScannerTreeRoot"), this);
    const bool wasNaming = IsAutoNaming();
    SetAutoNaming(true);
    const bool saved = TQDLDatabase_Save::SaveObjectWithAnySaver(path, this);
    SetAutoNaming(wasNaming);
    if (namedRoot) db->ForgetObject(this);
    return saved;
}

// ---- walk ----

void TScannerTreeIterator::Start() {
    FCurrent = FRoot;
    if (FCurrent) FCurrent->Cursor = -1;
}

// Enters the next son of n, or, when none is left, resets the cursor and tries the father. The
// father's cursor still holds the son just finished, so adding 1 reaches the next one. The walk
// ends at FRoot even if that node has a father of its own.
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

// Goes on from the father, which drops the whole sub-tree. If A and B are sons of one node and A
// has a son, Next from A enters that son, while SkipSons from A goes to B.
void TScannerTreeIterator::SkipSons() {
    if (!FCurrent) return;
    FCurrent->Cursor = -1;
    if (FCurrent == FRoot) {
        FCurrent = nullptr;
        return;
    }
    AdvanceFrom(FCurrent->GetFather());
}
