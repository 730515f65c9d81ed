#pragma once
// A mobile's visibility proxy: its bounding volume hangs by one tentacle in every leaf of the
// box tree that the volume's sphere touches; the proxy combines the leaves' flags, tests its
// own volume when the tree cannot decide, and tells its listener whether it is in view.

#include <vector>

#include "render/scene/visibility/BoundingVolume.h"
#include "render/scene/visibility/BoxTree.h"

class TVirtualVisibleBoundingVolumeAndBoxTreeTentacles;
class TVirtualVisibleBoxTreeTentacle;

// A proxy's tentacles: most hang in a few leaves (a dozen at most on the demo maps), and a
// projectile made at every shot gets its own; those few are kept in place, more go to the heap.
class TTentacleList {
public:
    TTentacleList() = default;
    TTentacleList(const TTentacleList&) = delete;
    TTentacleList& operator=(const TTentacleList&) = delete;
    size_t size() const { return FCount; }
    const size_t* CountAddress() const { return &FCount; }
    TVirtualVisibleBoxTreeTentacle* operator[](size_t i) const { return i < kInPlace ? FInPlace[i] : FMore[i - kInPlace]; }
    TVirtualVisibleBoxTreeTentacle* back() const { return (*this)[FCount - 1]; }
    void push_back(TVirtualVisibleBoxTreeTentacle* t) {
        if (FCount < kInPlace) FInPlace[FCount] = t;
        else FMore.push_back(t);
        ++FCount;
    }
    void pop_back() {
        if (FCount > kInPlace) FMore.pop_back();
        --FCount;
    }
    void clear() {
        FMore.clear();
        FCount = 0;
    }
    // Walks in order: for (TVirtualVisibleBoxTreeTentacle* t : list).
    class const_iterator {
    public:
        const_iterator(const TTentacleList* list, size_t i) : FList(list), FI(i) {}
        TVirtualVisibleBoxTreeTentacle* operator*() const { return (*FList)[FI]; }
        const_iterator& operator++() {
            ++FI;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return FI != o.FI; }

    private:
        const TTentacleList* FList;
        size_t FI;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, FCount}; }

private:
    static constexpr size_t kInPlace = 16;
    // First: a leaf's telling reads the count, next to the proxy's other hot fields.
    size_t FCount = 0;
    TVirtualVisibleBoxTreeTentacle* FInPlace[kInPlace] = {};
    std::vector<TVirtualVisibleBoxTreeTentacle*> FMore;
};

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
                            bool precise) final;
    // The proxy it belongs to (the lighting finder goes from a leaf's lights to their owners).
    TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* GetProxy() const { return FProxy; }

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
    void SetListener(IIXalSetInViewZone* listener) override;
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
    void SetCamera(TSuperCameraNavigator* camera) {
        FCamera = camera;
        FTestedViewStamp = 0;
        Unquiet();
    }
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
    // Starts fetching what a leaf's telling reads of the proxy: its flags and listener, then
    // its own fields.
    void PrefetchHot() const {
        __builtin_prefetch(this);
        __builtin_prefetch(&FNextPreciseTestTime);
        __builtin_prefetch(FTentacles.CountAddress());
    }
    // Then, once those have come, the volume when its own test will likely run: out of view,
    // or its test due. Most proxies a leaf tells are in view and not due.
    void PrefetchOwned(double now) const {
        if (FVisible && FNextPreciseTestTime != 0 && FNextPreciseTestTime >= now) return;
        if (FVolume) FVolume->PrefetchForVisibility();
    }
    // Just after its leaf told it (visible, partial) through that tentacle: until when telling
    // it the same would change nothing but count a skipped test (its one tentacle and itself
    // already hold those flags unchanged, its listener heard it in view, its test not due).
    double QuietUntil(const TVirtualVisibleBoxTreeTentacle* tentacle) const {
        const bool still = FTentacles.size() == 1 && tentacle->IsPartiallyVisible() && !tentacle->Changed() &&
                           IsPartiallyVisible() && !FChanged && (!FListener || FToldInView == 1) &&
                           FNextPreciseTestTime != 0;
        return still ? FNextPreciseTestTime : TVisibleClientList::kNotQuiet;
    }
    // Just after its leaf told it (visible, partial) through that tentacle and its own test
    // turned it down: whether telling it the same again would change nothing while the sphere
    // its test starts with lies beyond a side of the view (its one tentacle and itself hold
    // those flags, its listener heard it out of view, it tests with that camera); the sphere.
    bool QuietOutside(const TVirtualVisibleBoxTreeTentacle* tentacle, const TSuperCameraNavigator* camera,
                      TD3DVector& centre, float& radius) const {
        if (FTentacles.size() != 1 || !tentacle->IsPartiallyVisible() || tentacle->Changed() || FVisible ||
            !FPartial || (FListener && FToldInView != 0) || FNoPreciseTest || FCamera != camera || !FHasViewSphere)
            return false;
        centre = FViewCentre;
        radius = FViewRadius;
        return true;
    }
    // The view stamp its last own test ran under with that camera; 0 when it has moved,
    // changed volume or camera since, or tests with another camera.
    uint64_t TestedViewStamp(const TSuperCameraNavigator* camera) const {
        return FCamera == camera && !FNoPreciseTest ? FTestedViewStamp : 0;
    }
    // A leaf passed it by where its telling would have run its own test to the same answer:
    // the next test's time moves on as that test would have moved it, from the same draw of
    // the visual stream, so that what the other proxies draw, and when each is seen, stay the
    // same. Answers that time.
    double PassTest() {
        NextTestTime();
        return FNextPreciseTestTime;
    }
    // The skipped tests of the clients a leaf passed by.
    static void CountSkippedTests(int64_t n);
    // Without its own test, a proxy takes its leaves' answer.
    void SetNoPreciseTest(bool on) {
        FNoPreciseTest = on;
        FTestedViewStamp = 0;
        Unquiet();
    }
    bool GetNoPreciseTest() const { return FNoPreciseTest; }

private:
    // Anything but its leaf's telling changes the proxy: its leaf tells it in full again.
    void Unquiet();
    // Copies the volume's view sphere.
    void ReadViewSphere() { FHasViewSphere = FVolume && FVolume->GetViewSphere(FViewCentre, FViewRadius); }

    void PreciseTest(float margin);
    void NextTestTime();
    bool TestDue();
    void JoinHead(TBoxTreeHead* head);
    void DropTentacles();

    // What a leaf's telling reads comes first, together (the tentacle count leads the list);
    // the in-place tentacles and what only a move or a release reads follow.
    double FNextPreciseTestTime = 0;
    // The volume's view sphere (GetViewSphere), kept here when it has one: a test that the
    // sphere decides reads no more of the volume, which lies elsewhere.
    TD3DVector FViewCentre{};
    float FViewRadius = 0;
    bool FHasViewSphere = false;
    bool FTestedVisible = false, FTestedPartial = true;
    // The view stamp of its last own test, whose answer the two flags above keep (0: none that
    // stands).
    uint64_t FTestedViewStamp = 0;
    TBoxTreeHead* FHead = nullptr;
    TBoundingVolume* FVolume = nullptr;
    TSuperCameraNavigator* FCamera = nullptr;
    TBoxTreeCallbackNode* FFinalizeCallback = nullptr;
    TTentacleList FTentacles;
    TBoxTreeNode* FStartNode = nullptr;
    TBoundingVolume* FPendingVolume = nullptr;
    TXalTypeFunctionalBounder* FBounder = nullptr;
    TBoxTreeCallbackNode* FInitializeCallback = nullptr;
    // Its place in the head's list of proxies.
    TXalListNode* FTreeLink = nullptr;
    double FCreationTime = 0;
    bool FNoPreciseTest = false;
};

// The non-pausable clock that visibility reads (0 before the global flags exist).
double VisibilityNow();
