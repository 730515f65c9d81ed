#pragma once
// A mobile's visibility proxy: its bounding volume hangs by one tentacle in every leaf of the
// box tree that the volume's sphere touches; the proxy combines the leaves' flags, tests its
// own volume when the tree cannot decide, and tells its listener whether it is in view.

#include <vector>

#include "render/scene/visibility/BoxTree.h"

class TBoundingVolume;
class TVirtualVisibleBoundingVolumeAndBoxTreeTentacles;

// A client attached to one node: it sits in one list of the node's container (chosen by a
// bounder kind) and starts with the container's flags.
class TBoxTreePointTracker : public TVirtualVisible {
    XAL_CLASS(TBoxTreePointTracker, TVirtualVisible)
public:
    void Attach(TBoxTreeNode* node, TXalTypeFunctionalBounder* bounder);
    // The node's container goes: out of its list, out of view.
    void DetachFromContainer() override;
    TBoxTreeNode* GetNode() const { return FNode; }

protected:
    TBoxTreeNode* FNode = nullptr;
};

class TVirtualVisibleBoxTreeTentacle : public TBoxTreePointTracker {
    XAL_CLASS(TVirtualVisibleBoxTreeTentacle, TBoxTreePointTracker)
public:
    TVirtualVisibleBoxTreeTentacle() = default;
    explicit TVirtualVisibleBoxTreeTentacle(TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* proxy)
        : FProxy(proxy) {}
    void SetVisibilityState(TSuperCameraNavigator* camera, bool visible, float margin, bool partial,
                            bool precise) override;

private:
    TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* FProxy = nullptr;
};

class TVirtualVisibleBoundingVolumeAndBoxTreeTentacles : public TVirtualVisibleMatrixDependent,
                                                         public virtual IIFinalize {
    XAL_CLASS(TVirtualVisibleBoundingVolumeAndBoxTreeTentacles, TVirtualVisibleMatrixDependent)
public:
    TVirtualVisibleBoundingVolumeAndBoxTreeTentacles() = default;
    // The volume is owned. A nil start node makes a proxy without a tree: out of view until
    // SetStartNode gives it one.
    TVirtualVisibleBoundingVolumeAndBoxTreeTentacles(TBoxTreeNode* startNode, TSuperCameraNavigator* camera,
                                                     TBoundingVolume* volume);
    static TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* Create(TBoxTreeNode* startNode,
                                                                    TSuperCameraNavigator* camera,
                                                                    TBoundingVolume* volume) {
        return XalNew<TVirtualVisibleBoundingVolumeAndBoxTreeTentacles>(startNode, camera, volume);
    }
    void AfterConstruction() override;
    void ReleaseResources() override;

    void SetMatrix(const TD3DMatrix& matrix) override;
    // Replaces the volume at the next visit (owned; a previous pending one is freed).
    void SetPendingVolume(TBoundingVolume* volume);
    void SetVisibilityState(TSuperCameraNavigator* camera, bool visible, float margin, bool partial,
                            bool precise) override;
    // Redeploy, before the visit.
    void Initialize() override;
    // RecomputeFromTentacles, after the visit.
    void Finalize() override;

    void Deploy();
    void Redeploy();
    void RecomputeFromTentacles();

    // Gives the proxy a tree (or another one); it deploys there at its next matrix.
    void SetStartNode(TBoxTreeNode* node);
    // Told by the head when the node it starts from goes while the tree lives on.
    void SetStartNodeOnly(TBoxTreeNode* node) { FStartNode = node; }
    // Told by the head when the tree goes: everything pointing into it is dropped.
    void ForgetTree();
    void SetCamera(TSuperCameraNavigator* camera) { FCamera = camera; }
    void SetFunctionalBounder(TXalTypeFunctionalBounder* bounder) { FBounder = bounder; }

    TBoxTreeNode* GetStartNode() const { return FStartNode; }
    TBoxTreeHead* GetHead() const { return FHead; }
    TBoundingVolume* GetVolume() const { return FVolume; }
    TBoundingVolume* GetPendingVolume() const { return FPendingVolume; }
    int GetTentacleCount() const { return int(FTentacles.size()); }
    TVirtualVisibleBoxTreeTentacle* GetTentacle(int i) const { return FTentacles[size_t(i)]; }
    double GetNextPreciseTestTime() const { return FNextPreciseTestTime; }
    double GetCreationTime() const { return FCreationTime; }
    TBoxTreeCallbackNode* GetInitializeCallback() const { return FInitializeCallback; }
    TBoxTreeCallbackNode* GetFinalizeCallback() const { return FFinalizeCallback; }
    bool NoPreciseTest = false;

private:
    void PreciseTest(float margin);
    bool TestDue();
    void JoinHead(TBoxTreeHead* head);
    void DropTentacles();

    std::vector<TVirtualVisibleBoxTreeTentacle*> FTentacles;
    TBoxTreeNode* FStartNode = nullptr;
    TBoxTreeHead* FHead = nullptr;
    TBoundingVolume* FVolume = nullptr;
    TBoundingVolume* FPendingVolume = nullptr;
    TSuperCameraNavigator* FCamera = nullptr;
    TXalTypeFunctionalBounder* FBounder = nullptr;
    TBoxTreeCallbackNode* FInitializeCallback = nullptr;
    TBoxTreeCallbackNode* FFinalizeCallback = nullptr;
    // Its place in the head's list of proxies.
    TXalListNode* FTreeLink = nullptr;
    double FNextPreciseTestTime = 0;
    double FCreationTime = 0;
};

// The non-pausable clock that visibility reads (0 before the global flags exist).
double VisibilityNow();
