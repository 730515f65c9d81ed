#pragma once
// What a box tree node holds: its visibility clients, in three lists by purpose (ordinary
// mobiles, light volumes, shadow volumes), so the light finder reads only the lights.

#include <limits>
#include <vector>

#include "render/scene/visibility/VirtualVisible.h"

class TMultiFunctionalContainer;

// Selects one of a container's lists; one instance of each kind serves everyone.
class TXalTypeFunctionalBounder : public TSuperXalObject {
    XAL_CLASS(TXalTypeFunctionalBounder, TSuperXalObject)
public:
    virtual TXalList* SelectList(TMultiFunctionalContainer* container) { (void)container; return nullptr; }
};
class TXalTypeFunctionalBounderGeneral : public TXalTypeFunctionalBounder {
    XAL_CLASS(TXalTypeFunctionalBounderGeneral, TXalTypeFunctionalBounder)
public:
    TXalList* SelectList(TMultiFunctionalContainer* container) override;
};
class TXalTypeFunctionalBounderLightVolume : public TXalTypeFunctionalBounder {
    XAL_CLASS(TXalTypeFunctionalBounderLightVolume, TXalTypeFunctionalBounder)
public:
    TXalList* SelectList(TMultiFunctionalContainer* container) override;
};
class TXalTypeFunctionalBounderShadowVolume : public TXalTypeFunctionalBounder {
    XAL_CLASS(TXalTypeFunctionalBounderShadowVolume, TXalTypeFunctionalBounder)
public:
    TXalList* SelectList(TMultiFunctionalContainer* container) override;
};
// The one instance of each kind (created together on first use).
TXalTypeFunctionalBounder* FunctionalBounderGeneral();
TXalTypeFunctionalBounder* FunctionalBounderLightVolume();
TXalTypeFunctionalBounder* FunctionalBounderShadowVolume();

class TVirtualVisibleBoundingVolumeAndBoxTreeTentacles;

// A node's list of visibility clients. Beside its links it keeps its clients in one array with
// the proxy each belongs to: a node tells its clients from contiguous memory, fetching the ones
// ahead while it tells one, instead of following links to clients made all over the heap.
class TVisibleClientList : public TXalList {
    XAL_CLASS(TVisibleClientList, TXalList)
public:
    static constexpr double kNotQuiet = -std::numeric_limits<double>::infinity();
    struct TClient {
        TXalListNode* Node;
        TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* Proxy;  // nil for a client of no proxy
        // Until this time (its proxy's next own test), telling the client that it is visible
        // and partial changes nothing but the count of skipped tests: the node passes it by.
        // Set by the node after a telling that changed nothing; any other change to the
        // client or its proxy clears it.
        double QuietUntil = kNotQuiet;
        // Out of view after a telling that changed nothing, its own test not yet due or not:
        // while the proxy's sphere stays beyond a side of the view, telling it (visible,
        // partial) again would only repeat the test that turns it down. Kept from the proxy's
        // volume; a negative radius: none. Cleared with QuietUntil.
        TD3DVector OutCentre{};
        float OutRadius = -1;
        // The camera's view stamp (TCameraBoundingBoxTesteur::ViewStamp) of the proxy's last
        // own test, when quiet (0: none): while the view is the same, its test would answer the
        // same, due or not. Cleared with QuietUntil.
        uint64_t ViewStamp = 0;
        bool Quiet(double now) const { return now <= QuietUntil || OutRadius >= 0 || ViewStamp != 0; }
    };
    void InsertAfter(TXalListNode* node, TXalListNode* after) override;
    void AddFirst(TXalListNode* node) override;
    void Remove(TXalListNode* node) override;
    // The clients from the list's last node to its head (a new head is an append).
    const std::vector<TClient>& ClientsFromTail() const { return FClients; }
    std::vector<TClient>& ClientsFromTail() { return FClients; }
    // The node's client must be told again in full.
    void Unquiet(const TXalListNode* node);
    // Every client told in full again.
    void UnquietAll();

private:
    std::vector<TClient> FClients;
};

// The light-volume list of a node: the light finder reads a leaf's lights from the array, and
// learns from the scene's count of changes when to look again.
class TLightVolumeList : public TVisibleClientList {
    XAL_CLASS(TLightVolumeList, TVisibleClientList)
public:
    void InsertAfter(TXalListNode* node, TXalListNode* after) override;
    void AddFirst(TXalListNode* node) override;
    void Remove(TXalListNode* node) override;
};

class TMultiFunctionalContainer : public TSuperXalObject {
    XAL_CLASS(TMultiFunctionalContainer, TSuperXalObject)
public:
    enum TKind : int { General = 0, LightVolume = 1, ShadowVolume = 2, KindCount = 3 };
    // Clients are not owned: they leave the lists (told through DetachFromContainer), and live on.
    void ReleaseResources() override;
    // The list of that kind, created on first use.
    TXalList* GetList(TKind kind);
    // Nil until a client joined one.
    TXalList* PeekList(TKind kind) const { return FLists[kind]; }
    const TLightVolumeList* PeekLightVolumes() const { return static_cast<const TLightVolumeList*>(FLists[LightVolume]); }
    TXalList* GetListFor(TXalTypeFunctionalBounder* bounder) {
        return bounder ? bounder->SelectList(this) : GetList(General);
    }

private:
    TXalList* FLists[KindCount] = {};
};

// One per tree node: the node's flags, passed on to every client of its lists.
class TVirtualVisibleMultiFunctionalContainer : public TVirtualVisible {
    XAL_CLASS(TVirtualVisibleMultiFunctionalContainer, TVirtualVisible)
    XAL_CELL_ALLOCATED(TVirtualVisibleMultiFunctionalContainer, TCellPages::Page64K)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    void SetVisibilityState(TSuperCameraNavigator* camera, bool visible, float margin, bool partial,
                            bool precise) override;
    TMultiFunctionalContainer* GetContainer() const { return FContainer; }
    // The camera its clients' quiet marks were made for: a proxy's own test is judged by its
    // camera, so a telling with another one first forgets them.
    TSuperCameraNavigator* GetQuietCamera() const { return FQuietCamera; }

private:
    TMultiFunctionalContainer* FContainer = nullptr;
    TSuperCameraNavigator* FQuietCamera = nullptr;
};

// Makes the nodes' containers.
class TVirtualVisiblePairServiceGridsAndVirtualVisibleFactory : public TVirtualVisibleFactory {
    XAL_CLASS(TVirtualVisiblePairServiceGridsAndVirtualVisibleFactory, TVirtualVisibleFactory)
public:
    TVirtualVisible* CreateVisible() override { return XalNew<TVirtualVisibleMultiFunctionalContainer>(); }
};
