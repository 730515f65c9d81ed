/*
 * Keeps a tree of axis-aligned boxes, works out which of them a camera sees, and finds what a ray
 * hits among the objects filed in them. A tree is linked with AddChild, then ComputeBox fills the
 * boxes bottom-up and PropagateHead gives the nodes their head; visits and pickable insertion rely
 * on both. A visit starts at the head, runs the initialize callbacks, passes the visible and
 * partial flags down to children and containers, then runs the finalize callbacks. The flags stay
 * in the nodes between visits, and comparing them with the new answer lets unchanged subtrees be
 * skipped.
 */
#include "render/scene/visibility/BoxTree.h"

#include <algorithm>
#include <vector>

#include "render/scene/RenderSceneContext.h"
#include "render/scene/visibility/BoxTreeTentacles.h"
#include "render/scene/visibility/CameraBoundingBoxTesteur.h"
#include "render/scene/visibility/Ray.h"

XAL_IMPLEMENT_CLASS(TBoxTreeCallbackNode)
XAL_MARK_INTERNAL(TBoxTreeCallbackNode)
XAL_IMPLEMENT_CLASS(TXalList_BoxTreeNode)
XAL_MARK_INTERNAL(TXalList_BoxTreeNode)
XAL_IMPLEMENT_CLASS(TBoxTreeNode)
XAL_MARK_INTERNAL(TBoxTreeNode)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TBoxTreeHead)
void TBoxTreeHead::BindProperties(TPropertyBinder<TBoxTreeHead>& b) {
    using C = TBoxTreeHead;
    b.prop("UsePreciseVisibilityRecompute", &C::GetUsePreciseVisibilityRecompute, &C::SetUsePreciseVisibilityRecompute)
        .def(true);
    // Has a setter in the class but is bound read-only, so it cannot be switched through this
    // property.
    b.readonly("ForceVisibilityComputeOfAll", &C::GetForceVisibilityComputeOfAll);
    b.readonly("PartiallyVisibleLeaves", &C::GetPartiallyVisibleLeaves);
    b.readonly("StrictPartiallyVisibleLeaves", &C::GetStrictPartiallyVisibleLeaves);
    b.readonly("ToInitializeListCount", &C::GetToInitializeListCount);
    b.readonly("ToFinalizeListCount", &C::GetToFinalizeListCount);
}
XAL_MARK_INTERNAL(TBoxTreeHead)
XAL_IMPLEMENT_CLASS(TBoxTreePickableObject)
XAL_MARK_INTERNAL(TBoxTreePickableObject)

TMachineBoundingBoxRayIntersection& BoxTreeNodeRayTester() {
    TVisibilityState& s = RenderScene().Visibility;
    // Made on first request and kept in the scene's state, so every tree works with the same
    // tester and the ray last set in it.
    if (!s.NodeRayTester) s.NodeRayTester = XalNew<TMachineBoundingBoxRayIntersection>();
    return *s.NodeRayTester;
}

TMachineBoundingBoxRayIntersection& BoxTreePickableRayTester() {
    TVisibilityState& s = RenderScene().Visibility;
    if (!s.PickableRayTester) s.PickableRayTester = XalNew<TMachineBoundingBoxRayIntersection>();
    return *s.PickableRayTester;
}

// ---- node ----

TBoxTreeNode::TBoxTreeNode(TVirtualVisibleFactory* factory) {
    TVirtualVisible* v = factory ? factory->CreateVisible() : nullptr;
    FContainer = dynamic_cast<TVirtualVisibleMultiFunctionalContainer*>(v);
    // A product of the factory that is not a multifunctional container is freed and replaced by a
    // plain one. Either way the node ends up with a container, which Visit uses without a null
    // check.
    if (!FContainer) {
        XalFree(v);
        FContainer = XalNew<TVirtualVisibleMultiFunctionalContainer>();
    }
    BoxTreeNodeRayTester();
}

void TBoxTreeNode::ReleaseResources() {
    // Set before anything is freed: from here on RemoveChild ignores calls on this node, so its
    // child array cannot shift during the teardown.
    FReleasing = true;
    Unlink();
    FBoxProvider = nullptr;
    // Proxies starting here are moved to the head while this node is still whole. A head being
    // released has already dealt with its proxies, so it is not told.
    if (FHead && FHead != this && !FHead->IsReleasing()) FHead->NodeReleased(this);
    AttachToParent(nullptr);
    ReleaseChildrenAndClients();
    inherited::ReleaseResources();
}

void TBoxTreeNode::ReleaseChildrenAndClients() {
    for (int i = FChildCount - 1; i >= 0; --i) {
        TBoxTreeNode* c = FChildren[i];
        FChildren[i] = nullptr;
        // With the parent cleared first, the child's own AttachToParent(nullptr) returns at once
        // instead of calling back into this node.
        c->FParent = nullptr;
        XalFree(c);
    }
    FChildCount = 0;
    if (FPickables) {
        // Each pass must take the first entry out, or the loop would not end. DetachFromNode does
        // it for pickables, the owner test below for an entry of another type. Entries are
        // unlinked, not freed.
        while (TXalListNode* n = FPickables->Head()) {
            if (auto* p = dynamic_cast<TBoxTreePickableObject*>(n)) p->DetachFromNode();
            if (n->GetOwner() == FPickables) n->Unlink();
        }
        XalFreeAndNil(FPickables);
    }
    // The container detaches its clients (tentacles of live proxies, terrain tiles).
    XalFreeAndNil(FContainer);
}

bool TBoxTreeNode::AddChild(TBoxTreeNode* child) { return child && child->AttachToParent(this); }

bool TBoxTreeNode::AttachToParent(TBoxTreeNode* parent) {
    if (parent == FParent) return true;
    // A full parent is refused before the old one is left, so a failed call changes nothing.
    // Success changes only the links: boxes and FHead stay as they were until ComputeBox and
    // PropagateHead run again.
    if (parent && parent->FChildCount >= kMaxChildren) return false;
    if (FParent) FParent->RemoveChild(this);
    FParent = nullptr;
    if (!parent) return true;
    parent->FChildren[parent->FChildCount++] = this;
    FParent = parent;
    return true;
}

void TBoxTreeNode::RemoveChild(TBoxTreeNode* child) {
    if (FReleasing) return;
    for (int i = 0; i < FChildCount; ++i) {
        if (FChildren[i] != child) continue;
        // Closes the gap in order: removing B from A, B, C, D leaves A, C, D and a null fourth
        // slot. The order matters because Insert takes the first child that fits, and picking
        // keeps the first of equal hits.
        for (int j = i; j + 1 < FChildCount; ++j) FChildren[j] = FChildren[j + 1];
        FChildren[--FChildCount] = nullptr;
        child->FParent = nullptr;
        return;
    }
}

TBoxTreeHead* TBoxTreeNode::FindHead() {
    if (FHead) return FHead;
    TBoxTreeNode* n = this;
    while (n->FParent) n = n->FParent;
    return dynamic_cast<TBoxTreeHead*>(n);
}

void TBoxTreeNode::ComputeBox() {
    // Starts afresh so that a provider or child that has gone no longer counts. If nothing
    // supplies a box, the old bounds remain in the fields, so FEmpty must be tested before they
    // are read.
    FEmpty = true;
    if (FBoxProvider && FBoxProvider->HasBox()) {
        FBoxProvider->GetBox(FMinimum, FMaximum);
        FEmpty = false;
    }
    for (int i = 0; i < FChildCount; ++i) {
        TBoxTreeNode* c = FChildren[i];
        c->ComputeBox();
        if (c->FEmpty) continue;
        // The first box found is copied, not merged, since the stored bounds mean nothing yet.
        // Merging a child spanning 5 to 9 into zeroed bounds would give 0 to 9.
        if (FEmpty) {
            FMinimum = c->FMinimum;
            FMaximum = c->FMaximum;
            FEmpty = false;
            continue;
        }
        FMinimum.x = std::min(FMinimum.x, c->FMinimum.x);
        FMinimum.y = std::min(FMinimum.y, c->FMinimum.y);
        FMinimum.z = std::min(FMinimum.z, c->FMinimum.z);
        FMaximum.x = std::max(FMaximum.x, c->FMaximum.x);
        FMaximum.y = std::max(FMaximum.y, c->FMaximum.y);
        FMaximum.z = std::max(FMaximum.z, c->FMaximum.z);
    }
}

void TBoxTreeNode::PropagateHead() {
    TBoxTreeNode* root = this;
    while (root->FParent) root = root->FParent;
    // Null when the root is an ordinary node; the whole tree then gets a null head, which also
    // clears heads left from an earlier tree.
    TBoxTreeHead* head = dynamic_cast<TBoxTreeHead*>(root);
    // Depth-first with an explicit stack: the tree's depth is the data's.
    std::vector<TBoxTreeNode*> stack{root};
    while (!stack.empty()) {
        TBoxTreeNode* n = stack.back();
        stack.pop_back();
        n->FHead = head;
        for (int i = 0; i < n->FChildCount; ++i) stack.push_back(n->FChildren[i]);
    }
}

bool TBoxTreeNode::ContainsBox(const TD3DVector& minimum, const TD3DVector& maximum) const {
    return !FEmpty && FMinimum.x <= minimum.x && FMinimum.y <= minimum.y && FMinimum.z <= minimum.z &&
           maximum.x <= FMaximum.x && maximum.y <= FMaximum.y && maximum.z <= FMaximum.z;
}

void TBoxTreeNode::Visit(TSuperCameraNavigator* camera, bool visible, float margin, bool partial) {
    FLastCamera = camera;
    if (FEmpty) return;
    // Kept because the test below writes straight into the members. A node inside the view on both
    // visits (visible, not partial) stops here; one going from partial to inside goes on once
    // more, so that its children drop their partial flag too.
    const bool oldVisible = FVisible, oldPartial = FPartial;
    TBoxTreeHead* head = FHead;
    if (head && head->GetForceVisibilityComputeOfAll()) {
        // Visible and partial together always pass the change test below, so the walk reaches
        // every node that has a box and whose ancestors have one.
        FVisible = true;
        FPartial = true;
    } else if (visible && partial) {
        // Only a parent that straddles the view's edge leaves the question open; one wholly inside
        // or outside settles it for its children. Without a tester the parent's answer is taken
        // over.
        if (TCameraBoundingBoxTesteur* tester = CameraBoxTesterOf(camera)) {
            tester->TestBox(FMinimum, FMaximum, margin, FVisible, FPartial);
        } else {
            FVisible = visible;
            FPartial = partial;
        }
    } else {
        FVisible = visible;
        FPartial = partial;
    }
    // Nothing below a node whose answer stands can have changed.
    if (!(FVisible != oldVisible || (oldPartial && !FPartial && FVisible) || (FVisible && FPartial))) return;
    FVisiting = true;
    for (int i = 0; i < FChildCount; ++i) FChildren[i]->Visit(camera, FVisible, margin, FPartial);
    FContainer->SetVisibilityState(camera, FVisible, margin, FPartial,
                                   head ? head->UsePreciseVisibilityRecompute : true);
    FVisiting = false;
    if (FShowDebugBox) FDebugColour = FVisible ? (FPartial ? kDebugPartial : kDebugInside) : kDebugOutside;
    // The strict count is rebuilt each visit, and a partial leaf always gets this far. The other
    // count is a running total of visible leaves, partial or not, fed by changes: hidden to
    // partial adds 1, partial to inside adds 0, inside to hidden takes 1 away.
    if (FChildCount == 0 && head)
        head->CountLeafVisibility(FVisible && FPartial, FVisible == oldVisible ? 0 : (FVisible ? 1 : -1));
}

TXalList_BoxTreeNode* TBoxTreeNode::EnsurePickables() {
    if (!FPickables) FPickables = XalNew<TXalList_BoxTreeNode>();
    return FPickables;
}

void TBoxTreeNode::SetShowDebugBox(bool show) {
    // A node without a box has nothing to show, so this takes effect only after ComputeBox has
    // found one.
    FShowDebugBox = show && !FEmpty;
    if (FShowDebugBox) FDebugColour = FVisible ? (FPartial ? kDebugPartial : kDebugInside) : kDebugOutside;
}

void TBoxTreeNode::SetShowDebugBoxRecursive(bool show) {
    SetShowDebugBox(show);
    for (int i = 0; i < FChildCount; ++i) FChildren[i]->SetShowDebugBoxRecursive(show);
}

void TBoxTreeNode::HidePickableDebugBoxes() {
    auto hide = [](TXalList* list) {
        if (!list) return;
        for (TXalListNode* n = list->Head(); n; n = n->GetNext()) static_cast<TBoxTreePickableObject*>(n)->HideDebugBox();
    };
    hide(FPickables);
    for (int i = 0; i < FChildCount; ++i) hide(FChildren[i]->FPickables);
}

// ---- picking ----

bool TBoxTreeNode::PickRay(const TRay& ray, TD3DVector& point, TBoxTreePickableObject*& object, float& distance) {
    TMachineBoundingBoxRayIntersection& nodeTester = BoxTreeNodeRayTester();
    TMachineBoundingBoxRayIntersection& pickTester = BoxTreePickableRayTester();
    // Both testers are loaded once and serve the whole descent, so an object's own PickRay must
    // not start another tree pick. On a miss object is null, while point and distance keep the
    // caller's values.
    nodeTester.SetRay(ray);
    pickTester.SetRay(ray);
    object = nullptr;
    return PickRayWith(ray, nodeTester, pickTester, point, object, distance);
}

bool TBoxTreeNode::PickRayWith(const TRay& ray, TMachineBoundingBoxRayIntersection& nodeTester,
                               TMachineBoundingBoxRayIntersection& pickTester, TD3DVector& point,
                               TBoxTreePickableObject*& object, float& distance) {
    bool found = false;
    TD3DVector entry;
    if (FPickables) {
        for (TXalListNode* n = FPickables->Head(); n; n = n->GetNext()) {
            auto* p = static_cast<TBoxTreePickableObject*>(n);
            // The box only filters. The distance that decides comes from the object's PickRay, not
            // from the entry point into its box.
            if (!pickTester.Intersect(p->GetMinimum(), p->GetMaximum(), entry)) continue;
            TD3DVector hit;
            float d = 0;
            const bool hitIt = p->PickRay(ray, hit, d);
            if (FShowDebugBox) p->ShowDebugBox(hitIt ? 0xFF00FF00u : 0xFFFF0000u);
            if (!hitIt) continue;
            // Ties keep the first hit found.
            if (!found || d < distance) {
                found = true;
                point = hit;
                object = p;
                distance = d;
            }
        }
    }
    // Every child the ray meets is searched, with no early stop, because sibling boxes may
    // overlap: a hit at 7 in the first child gives way to one at 3 in the second. This node's own
    // box is not tested.
    for (int i = 0; i < FChildCount; ++i) {
        TBoxTreeNode* c = FChildren[i];
        if (c->FEmpty || !nodeTester.Intersect(c->FMinimum, c->FMaximum, entry)) continue;
        TD3DVector hit;
        TBoxTreePickableObject* o = nullptr;
        float d = 0;
        if (c->PickRayWith(ray, nodeTester, pickTester, hit, o, d)) {
            if (!found || d < distance) {
                found = true;
                point = hit;
                object = o;
                distance = d;
            }
        } else if (FShowDebugBox) {
            HidePickableDebugBoxes();
        }
    }
    return found;
}

// ---- head ----

void TBoxTreeHead::ReleaseResources() {
    FReleasing = true;
    // The proxies that took this tree forget it first: their tentacles and callbacks point
    // into it. They report not in view until given a tree again.
    if (FProxies) {
        while (TXalListNode* link = FProxies->Head()) {
            // Unlinked here, before the proxy is called, so the loop advances whatever the link
            // carries.
            link->Unlink();
            if (auto* proxy = dynamic_cast<TVirtualVisibleBoundingVolumeAndBoxTreeTentacles*>(link->GetData()))
                proxy->ForgetTree();
        }
        XalFreeAndNil(FProxies);
    }
    // The callback nodes belong to their proxies.
    for (TXalList** list : {&FToInitialize, &FToFinalize}) {
        if (!*list) continue;
        (*list)->UnlinkAll();
        XalFreeAndNil(*list);
    }
    inherited::ReleaseResources();
}

void TBoxTreeHead::AddProxy(TXalListNode* link) {
    if (!FProxies) FProxies = XalNew<TXalList>();
    // A link already in this list stays where it is, so adding it twice does no harm; one held by
    // another list is moved over.
    if (link->GetOwner() != FProxies) {
        link->Unlink();
        FProxies->AddFirst(link);
    }
}

void TBoxTreeHead::NodeReleased(TBoxTreeNode* node) {
    if (!FProxies) return;
    // The next link is read after the proxy has been changed, so SetStartNodeOnly must leave the
    // link in this list.
    for (TXalListNode* link = FProxies->Head(); link; link = link->GetNext())
        if (auto* proxy = static_cast<TVirtualVisibleBoundingVolumeAndBoxTreeTentacles*>(link->GetData()))
            if (proxy->GetStartNode() == node) proxy->SetStartNodeOnly(this);
}

void TBoxTreeHead::ScheduleInitialize(TBoxTreeCallbackNode* callback) {
    if (!FToInitialize) FToInitialize = XalNew<TXalList>();
    // Scheduling twice leaves a single entry, moved to the front. Callbacks therefore run latest
    // first: A then B scheduled gives B, then A.
    callback->Unlink();
    FToInitialize->AddFirst(callback);
}

void TBoxTreeHead::ScheduleFinalize(TBoxTreeCallbackNode* callback) {
    if (!FToFinalize) FToFinalize = XalNew<TXalList>();
    // Also takes the callback off the initialize list if it was still waiting there, since a node
    // can hang in one list only.
    callback->Unlink();
    FToFinalize->AddFirst(callback);
}

void TBoxTreeHead::RunCallbacks(TXalList* list, bool initialize) {
    if (!list) return;
    // The walk takes each callback out before running it, so one that schedules itself again
    // (at the list's head, behind the walk) runs at the next visit; one that frees another
    // callback's proxy takes that node out of the list first.
    list->First();
    while (!list->IsDone()) {
        auto* cb = static_cast<TBoxTreeCallbackNode*>(list->Cursor());
        // The cursor moves on before this callback is unlinked; otherwise the walk would lose its
        // place.
        list->Next();
        // The nodes were made all over the heap: fetch the one after next, and the next one's
        // target, while this one runs.
        if (TXalListNode* ahead = list->NextOfCursor()) __builtin_prefetch(ahead);
        if (auto* next = static_cast<TBoxTreeCallbackNode*>(list->Cursor()))
            if (IIFinalize* target = next->GetTarget()) __builtin_prefetch(target);
        cb->Unlink();
        // The callback is not touched once its target has been called, so the target may free it.
        if (IIFinalize* target = cb->GetTarget()) {
            if (initialize) target->Initialize();
            else target->Finalize();
        }
    }
}

void TBoxTreeHead::Visit(TSuperCameraNavigator* camera, bool visible, float margin, bool partial) {
    // Reset even when visits are frozen, so the strict count then reads zero while the running
    // total stands. Scheduled callbacks keep waiting through the freeze.
    FStrictPartiallyVisibleLeaves = 0;
    if (RenderScene().Visibility.Freeze) return;
    // Counted beforehand, because running the callbacks empties the list.
    FToInitializeListCount = FToInitialize ? FToInitialize->GetCount() : 0;
    RunCallbacks(FToInitialize, true);
    inherited::Visit(camera, visible, margin, partial);
    // The list is read only now, so work scheduled for finalizing by an Initialize call or during
    // the walk still runs in this visit. An Initialize scheduled during the walk waits for the
    // next one.
    FToFinalizeListCount = FToFinalize ? FToFinalize->GetCount() : 0;
    RunCallbacks(FToFinalize, false);
}

// ---- pickables ----

TBoxTreePickableObject::TBoxTreePickableObject(TBoxTreeNode* node, TSuperXalObject* ownerData)
    : TXalListNode_AllocNormal(ownerData), FNode(node) {
    BoxTreePickableRayTester();
    // Only the node and root are noted here; the object joins a node's list when SetBoundingBox
    // gives it a box.
    if (node) {
        FRoot = node;
        while (FRoot->GetParent()) FRoot = FRoot->GetParent();
    }
}

void TBoxTreePickableObject::SetBoundingBox(const TD3DVector& minimum, const TD3DVector& maximum) {
    FMinimum = minimum;
    FMaximum = maximum;
    FNeedsInsertion = true;
    Insert();
}

void TBoxTreePickableObject::Insert() {
    // Without a node the box is merely stored, and FNeedsInsertion stays true.
    if (!FNode) return;
    // Climbs from the present node until a box holds the object, then goes down as far as one
    // child holds it whole. A box spanning 4 to 6 over children 0 to 5 and 5 to 10 fits neither
    // and stays in their parent.
    TBoxTreeNode* n = FNode;
    while (!n->ContainsBox(FMinimum, FMaximum) && n->GetParent()) n = n->GetParent();
    if (!n->ContainsBox(FMinimum, FMaximum)) {
        // An object that fits nowhere goes to the root, where a pick started there still finds it,
        // as the starting node's box is not tested.
        n = FNode;
        while (n->GetParent()) n = n->GetParent();
    } else {
        for (bool descended = true; descended;) {
            descended = false;
            for (int i = 0; i < n->GetChildCount(); ++i) {
                if (!n->GetChild(i)->ContainsBox(FMinimum, FMaximum)) continue;
                n = n->GetChild(i);
                descended = true;
                break;
            }
        }
    }
    Unlink();
    // Added at the front, so among equally distant hits in one node the object inserted last wins.
    n->EnsurePickables()->AddFirst(this);
    FNode = n;
    FNeedsInsertion = false;
}

bool TBoxTreePickableObject::PickRay(const TRay& ray, TD3DVector& point, float& distance) {
    (void)ray, (void)point, (void)distance;
    return false;
}

void TBoxTreePickableObject::DetachFromNode() {
    Unlink();
    // With both pointers cleared, a later SetBoundingBox does not walk nodes that have been freed.
    FNode = nullptr;
    FRoot = nullptr;
    FNeedsInsertion = true;
}
