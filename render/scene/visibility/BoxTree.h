#pragma once
// The box tree: axis-aligned boxes, at most four children per node, built over the terrain's
// tiles. Once per turn the camera visits it; each node keeps a visible and a partial flag and
// passes them to its children and to the clients hanging in its container. It also holds the
// pickable objects that rays look for.

#include "foundation/containers/XalList.h"
#include "foundation/math/D3DVector.h"
#include "foundation/memory/BlocMemManager.h"
#include "render/scene/visibility/MultiFunctionalContainer.h"

class TBoxTreeHead;
class TBoxTreePickableObject;
class TMachineBoundingBoxRayIntersection;
class TRay;
class TVirtualVisibleBoundingVolumeAndBoxTreeTentacles;

// Whether a leaf's owner (a terrain tile) has a box, and the box.
class IIBoxTreeBoxProvider : public virtual IIXalUnknown {
public:
    virtual bool HasBox() = 0;
    virtual void GetBox(TD3DVector& minimum, TD3DVector& maximum) = 0;
};

// Work deferred to the head's visit: before it (Initialize) or after it (Finalize).
class IIFinalize : public virtual IIXalUnknown {
public:
    virtual void Initialize() = 0;
    virtual void Finalize() = 0;
};

// A node of a head's callback lists; it is in one of them or in none.
class TBoxTreeCallbackNode : public TXalListNode_AllocNormal {
    XAL_CLASS(TBoxTreeCallbackNode, TXalListNode_AllocNormal)
public:
    TBoxTreeCallbackNode() = default;
    explicit TBoxTreeCallbackNode(IIFinalize* target) : FTarget(target) {}
    IIFinalize* GetTarget() const { return FTarget; }

private:
    IIFinalize* FTarget = nullptr;
};

// A node's pickable objects.
class TXalList_BoxTreeNode : public TXalList {
    XAL_CLASS(TXalList_BoxTreeNode, TXalList)
};

class TBoxTreeNode : public TXalListNode_AllocNormal {
    XAL_CLASS(TBoxTreeNode, TXalListNode_AllocNormal)
    XAL_CELL_ALLOCATED(TBoxTreeNode, TCellPages::Page64K)
public:
    static constexpr int kMaxChildren = 4;
    // Colours of the debug box by state (ARGB).
    static constexpr uint32_t kDebugPartial = 0x00FF00FFu;
    static constexpr uint32_t kDebugInside = 0xFF0000FFu;
    static constexpr uint32_t kDebugOutside = 0x00000080u;

    TBoxTreeNode() = default;
    // The node's container comes from the factory.
    explicit TBoxTreeNode(TVirtualVisibleFactory* factory);
    static TBoxTreeNode* CreateWithFactory(TVirtualVisibleFactory* factory) {
        return XalNew<TBoxTreeNode>(factory);
    }
    // Leaves the parent, detaches every client and pickable (their owners keep them), frees the
    // children and the container.
    void ReleaseResources() override;

    // ---- building ----
    // False when the node already has four children.
    bool AddChild(TBoxTreeNode* child);
    // Keeps the other children in their order; nothing while this node is being released.
    void RemoveChild(TBoxTreeNode* child);
    // Appended to the parent's children; nil takes the node out of its parent.
    bool AttachToParent(TBoxTreeNode* parent);
    TBoxTreeNode* GetChild(int i) const { return i >= 0 && i < FChildCount ? FChildren[i] : nullptr; }
    int GetChildCount() const { return FChildCount; }
    TBoxTreeNode* GetParent() const { return FParent; }
    TBoxTreeHead* GetHead() const { return FHead; }
    // The head of this node's tree: the one given by PropagateHead, else the root when it is one.
    TBoxTreeHead* FindHead();
    void SetBoxProvider(IIBoxTreeBoxProvider* provider) { FBoxProvider = provider; }
    // Bottom-up: a node's box is its provider's, widened over its children's.
    void ComputeBox();
    // Every node of the tree is given the root as its head.
    void PropagateHead();

    // ---- visiting ----
    virtual void Visit(TSuperCameraNavigator* camera, bool visible, float margin, bool partial);
    bool IsVisible() const { return FVisible; }
    bool IsPartial() const { return FPartial; }
    bool IsEmpty() const { return FEmpty; }
    bool IsLeaf() const { return FChildCount == 0; }
    bool IsReleasing() const { return FReleasing; }
    const TD3DVector& GetMinimum() const { return FMinimum; }
    const TD3DVector& GetMaximum() const { return FMaximum; }
    // Inclusive on every axis.
    bool ContainsBox(const TD3DVector& minimum, const TD3DVector& maximum) const;
    TVirtualVisibleMultiFunctionalContainer* GetContainer() const { return FContainer; }
    TSuperCameraNavigator* GetLastCamera() const { return FLastCamera; }

    // ---- picking ----
    // The nearest hit among the pickables of this node and the nodes below it.
    bool PickRay(const TRay& ray, TD3DVector& point, TBoxTreePickableObject*& object, float& distance);
    TXalList_BoxTreeNode* GetPickables() const { return FPickables; }
    TXalList_BoxTreeNode* EnsurePickables();

    // ---- debug display ----
    void SetShowDebugBox(bool show);
    void SetShowDebugBoxRecursive(bool show);
    bool IsDebugBoxShown() const { return FShowDebugBox; }
    uint32_t GetDebugColour() const { return FDebugColour; }
    // The node's pickables and those of its direct children.
    void HidePickableDebugBoxes();

protected:
    bool PickRayWith(const TRay& ray, TMachineBoundingBoxRayIntersection& nodeTester,
                     TMachineBoundingBoxRayIntersection& pickTester, TD3DVector& point,
                     TBoxTreePickableObject*& object, float& distance);
    void ReleaseChildrenAndClients();

    bool FVisiting = false;
    bool FReleasing = false;
    bool FEmpty = true;
    bool FVisible = false;
    bool FPartial = true;
    bool FShowDebugBox = false;
    TD3DVector FMinimum{}, FMaximum{};
    TBoxTreeNode* FChildren[kMaxChildren] = {};
    int FChildCount = 0;
    TBoxTreeNode* FParent = nullptr;
    TBoxTreeHead* FHead = nullptr;
    IIBoxTreeBoxProvider* FBoxProvider = nullptr;
    TXalList_BoxTreeNode* FPickables = nullptr;
    TVirtualVisibleMultiFunctionalContainer* FContainer = nullptr;
    uint32_t FDebugColour = kDebugOutside;
    TSuperCameraNavigator* FLastCamera = nullptr;
};

// The root: the visit's entry, the deferred-work lists, the counters of visible leaves, and
// the proxies that took this tree, told when it goes.
class TBoxTreeHead : public TBoxTreeNode {
    XAL_CLASS(TBoxTreeHead, TBoxTreeNode)
public:
    TBoxTreeHead() { FHead = this; }
    explicit TBoxTreeHead(TVirtualVisibleFactory* factory) : TBoxTreeNode(factory) { FHead = this; }
    static TBoxTreeHead* CreateWithFactory(TVirtualVisibleFactory* factory) {
        return XalNew<TBoxTreeHead>(factory);
    }
    void ReleaseResources() override;

    void Visit(TSuperCameraNavigator* camera, bool visible, float margin, bool partial) override;
    // At the head of the list, out of any list the node was in.
    void ScheduleInitialize(TBoxTreeCallbackNode* callback);
    void ScheduleFinalize(TBoxTreeCallbackNode* callback);

    // A proxy that uses this tree, and one that no longer does.
    void AddProxy(TXalListNode* link);
    // Told by a node released while the tree lives on: proxies starting there start at the head.
    void NodeReleased(TBoxTreeNode* node);
    void CountLeafVisibility(bool strictPartial, int visibleDelta) {
        if (strictPartial) ++FStrictPartiallyVisibleLeaves;
        FPartiallyVisibleLeaves += visibleDelta;
    }

    bool UsePreciseVisibilityRecompute = true;
    bool GetUsePreciseVisibilityRecompute() const { return UsePreciseVisibilityRecompute; }
    void SetUsePreciseVisibilityRecompute(bool v) { UsePreciseVisibilityRecompute = v; }
    bool GetForceVisibilityComputeOfAll() const { return FForceVisibilityComputeOfAll; }
    void SetForceVisibilityComputeOfAll(bool v) { FForceVisibilityComputeOfAll = v; }
    int32_t GetPartiallyVisibleLeaves() const { return FPartiallyVisibleLeaves; }
    int32_t GetStrictPartiallyVisibleLeaves() const { return FStrictPartiallyVisibleLeaves; }
    int32_t GetToInitializeListCount() const { return FToInitializeListCount; }
    int32_t GetToFinalizeListCount() const { return FToFinalizeListCount; }
    TXalList* GetToInitializeList() const { return FToInitialize; }
    TXalList* GetToFinalizeList() const { return FToFinalize; }

private:
    // Runs every callback of the list once; callbacks scheduled meanwhile wait for the next visit.
    static void RunCallbacks(TXalList* list, bool initialize);

    bool FForceVisibilityComputeOfAll = false;
    int32_t FPartiallyVisibleLeaves = 0;
    int32_t FStrictPartiallyVisibleLeaves = 0;
    int32_t FToInitializeListCount = 0;
    int32_t FToFinalizeListCount = 0;
    TXalList* FToInitialize = nullptr;
    TXalList* FToFinalize = nullptr;
    TXalList* FProxies = nullptr;
};

// Something a ray can hit, kept in the deepest node whose box holds its own.
class TBoxTreePickableObject : public TXalListNode_AllocNormal {
    XAL_CLASS(TBoxTreePickableObject, TXalListNode_AllocNormal)
public:
    TBoxTreePickableObject() = default;
    TBoxTreePickableObject(TBoxTreeNode* node, TSuperXalObject* ownerData);
    static TBoxTreePickableObject* Create(TBoxTreeNode* node, TSuperXalObject* ownerData) {
        return XalNew<TBoxTreePickableObject>(node, ownerData);
    }
    // Stores the box and puts the object in its node.
    void SetBoundingBox(const TD3DVector& minimum, const TD3DVector& maximum);
    // The hit point and its distance in the object's own measure. Nothing in the base.
    virtual bool PickRay(const TRay& ray, TD3DVector& point, float& distance);
    // Told by its node when the node goes: the object waits for a tree again.
    void DetachFromNode();

    void ShowDebugBox(uint32_t colour) {
        FDebugShown = true;
        FDebugColour = colour;
    }
    void HideDebugBox() { FDebugShown = false; }
    bool IsDebugBoxShown() const { return FDebugShown; }
    uint32_t GetDebugColour() const { return FDebugColour; }

    TSuperXalObject* GetOwnerData() const { return GetData(); }
    TBoxTreeNode* GetNode() const { return FNode; }
    TBoxTreeNode* GetRoot() const { return FRoot; }
    const TD3DVector& GetMinimum() const { return FMinimum; }
    const TD3DVector& GetMaximum() const { return FMaximum; }
    bool NeedsInsertion() const { return FNeedsInsertion; }

private:
    void Insert();

    TBoxTreeNode* FNode = nullptr;
    TBoxTreeNode* FRoot = nullptr;
    TD3DVector FMinimum{}, FMaximum{};
    bool FNeedsInsertion = true;
    bool FDebugShown = false;
    uint32_t FDebugColour = 0;
};

// The shared ray testers of the box trees.
TMachineBoundingBoxRayIntersection& BoxTreeNodeRayTester();
TMachineBoundingBoxRayIntersection& BoxTreePickableRayTester();
