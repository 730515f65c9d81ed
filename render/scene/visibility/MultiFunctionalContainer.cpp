#include "render/scene/visibility/MultiFunctionalContainer.h"

#include <algorithm>

#include "render/scene/RenderSceneContext.h"
#include "render/scene/visibility/BoxTreeTentacles.h"
#include "render/scene/visibility/CameraBoundingBoxTesteur.h"

XAL_IMPLEMENT_CLASS(TXalTypeFunctionalBounder)
XAL_MARK_INTERNAL(TXalTypeFunctionalBounder)
XAL_IMPLEMENT_CLASS(TXalTypeFunctionalBounderGeneral)
XAL_MARK_INTERNAL(TXalTypeFunctionalBounderGeneral)
XAL_IMPLEMENT_CLASS(TXalTypeFunctionalBounderLightVolume)
XAL_MARK_INTERNAL(TXalTypeFunctionalBounderLightVolume)
XAL_IMPLEMENT_CLASS(TXalTypeFunctionalBounderShadowVolume)
XAL_MARK_INTERNAL(TXalTypeFunctionalBounderShadowVolume)
XAL_IMPLEMENT_CLASS(TVisibleClientList)
XAL_MARK_INTERNAL(TVisibleClientList)
XAL_IMPLEMENT_CLASS(TLightVolumeList)
XAL_MARK_INTERNAL(TLightVolumeList)
XAL_IMPLEMENT_CLASS(TMultiFunctionalContainer)
XAL_MARK_INTERNAL(TMultiFunctionalContainer)
XAL_IMPLEMENT_CLASS(TVirtualVisibleMultiFunctionalContainer)
XAL_MARK_INTERNAL(TVirtualVisibleMultiFunctionalContainer)
XAL_IMPLEMENT_CLASS(TVirtualVisiblePairServiceGridsAndVirtualVisibleFactory)
XAL_MARK_INTERNAL(TVirtualVisiblePairServiceGridsAndVirtualVisibleFactory)

namespace {
TVisibilityState& State() { return RenderScene().Visibility; }
void CreateBounders() {
    TVisibilityState& s = State();
    if (s.BounderGeneral) return;
    s.BounderGeneral = XalNew<TXalTypeFunctionalBounderGeneral>();
    s.BounderLightVolume = XalNew<TXalTypeFunctionalBounderLightVolume>();
    s.BounderShadowVolume = XalNew<TXalTypeFunctionalBounderShadowVolume>();
}
}  // namespace

TXalTypeFunctionalBounder* FunctionalBounderGeneral() {
    CreateBounders();
    return State().BounderGeneral;
}
TXalTypeFunctionalBounder* FunctionalBounderLightVolume() {
    CreateBounders();
    return State().BounderLightVolume;
}
TXalTypeFunctionalBounder* FunctionalBounderShadowVolume() {
    CreateBounders();
    return State().BounderShadowVolume;
}

TXalList* TXalTypeFunctionalBounderGeneral::SelectList(TMultiFunctionalContainer* c) {
    return c->GetList(TMultiFunctionalContainer::General);
}
TXalList* TXalTypeFunctionalBounderLightVolume::SelectList(TMultiFunctionalContainer* c) {
    return c->GetList(TMultiFunctionalContainer::LightVolume);
}
TXalList* TXalTypeFunctionalBounderShadowVolume::SelectList(TMultiFunctionalContainer* c) {
    return c->GetList(TMultiFunctionalContainer::ShadowVolume);
}

TXalList* TMultiFunctionalContainer::GetList(TKind kind) {
    if (!FLists[kind])
        FLists[kind] = kind == LightVolume ? XalNew<TLightVolumeList>() : XalNew<TVisibleClientList>();
    return FLists[kind];
}

// ---- client lists ----

namespace {
TVisibleClientList::TClient ClientOf(TXalListNode* node) {
    auto* tentacle = dynamic_cast<TVirtualVisibleBoxTreeTentacle*>(node);
    return {node, tentacle ? tentacle->GetProxy() : nullptr};
}
}  // namespace

void TVisibleClientList::AddFirst(TXalListNode* node) {
    TXalList::AddFirst(node);
    FClients.push_back(ClientOf(node));
}

void TVisibleClientList::InsertAfter(TXalListNode* node, TXalListNode* after) {
    TXalList::InsertAfter(node, after);
    // From the tail, the node comes just before the one it follows.
    auto at = std::find_if(FClients.begin(), FClients.end(), [after](const TClient& c) { return c.Node == after; });
    FClients.insert(at, ClientOf(node));
}

void TVisibleClientList::Unquiet(const TXalListNode* node) {
    for (TClient& c : FClients)
        if (c.Node == node) {
            c.QuietUntil = kNotQuiet;
            c.OutRadius = -1;
            c.ViewStamp = 0;
            return;
        }
}

void TVisibleClientList::UnquietAll() {
    for (TClient& c : FClients) {
        c.QuietUntil = kNotQuiet;
        c.OutRadius = -1;
        c.ViewStamp = 0;
    }
}

void TVisibleClientList::Remove(TXalListNode* node) {
    TXalList::Remove(node);
    auto at = std::find_if(FClients.begin(), FClients.end(), [node](const TClient& c) { return c.Node == node; });
    if (at != FClients.end()) FClients.erase(at);
}

void TLightVolumeList::AddFirst(TXalListNode* node) {
    ++RenderScene().LightVolumeChanges;
    inherited::AddFirst(node);
}

void TLightVolumeList::InsertAfter(TXalListNode* node, TXalListNode* after) {
    ++RenderScene().LightVolumeChanges;
    inherited::InsertAfter(node, after);
}

void TLightVolumeList::Remove(TXalListNode* node) {
    ++RenderScene().LightVolumeChanges;
    inherited::Remove(node);
}

void TMultiFunctionalContainer::ReleaseResources() {
    // A list releases its nodes, and the clients are the nodes: tentacles of live proxies and
    // terrain tiles would be freed under their owners. They are only detached.
    for (TXalList*& list : FLists) {
        if (!list) continue;
        while (TXalListNode* n = list->Head()) {
            if (auto* v = dynamic_cast<TVirtualVisible*>(n)) v->DetachFromContainer();
            if (n->GetOwner() == list) n->Unlink();
        }
        XalFreeAndNil(list);
    }
    inherited::ReleaseResources();
}

void TVirtualVisibleMultiFunctionalContainer::AfterConstruction() {
    inherited::AfterConstruction();
    FContainer = XalNew<TMultiFunctionalContainer>();
}

void TVirtualVisibleMultiFunctionalContainer::ReleaseResources() {
    XalFreeAndNil(FContainer);
    inherited::ReleaseResources();
}

void TVirtualVisibleMultiFunctionalContainer::SetVisibilityState(TSuperCameraNavigator* camera, bool visible,
                                                                 float margin, bool partial, bool precise) {
    UpdateVisibilityFlags(visible, partial);
    if (!FChanged && !(IsPartiallyVisible() && precise)) return;
    if (camera != FQuietCamera) {
        for (int k = 0; k < TMultiFunctionalContainer::KindCount; ++k)
            if (TXalList* list = FContainer->PeekList(TMultiFunctionalContainer::TKind(k)))
                static_cast<TVisibleClientList*>(list)->UnquietAll();
        FQuietCamera = camera;
    }
    for (int k = 0; k < TMultiFunctionalContainer::KindCount; ++k) {
        TXalList* list = FContainer->PeekList(TMultiFunctionalContainer::TKind(k));
        if (!list) continue;
        // Only visibility clients join these lists, all made by GetList. Told in list order, from
        // the array; the clients a few places ahead are fetched meanwhile, then their proxies.
        std::vector<TVisibleClientList::TClient>& clients =
            static_cast<TVisibleClientList*>(list)->ClientsFromTail();
        constexpr size_t kAhead = 8;
        const double now = VisibilityNow();
        // Only this telling can be passed by for a quiet client (see TClient).
        const bool quietable = visible && partial && precise;
        // (Only those quiet by time are surely passed by without reading their proxy.)
        auto quiet = [&](size_t k) { return quietable && now <= clients[k].QuietUntil; };
        int64_t passed = 0;
        // The sides of the view that quiet clients out of view are judged against, made ready
        // at the first such client, and again after any client told in full (a listener told
        // could move the camera).
        TCameraBoundingBoxTesteur* tester = quietable ? CameraBoxTesterOf(camera) : nullptr;
        bool sidesReady = false;
        uint64_t stamp = 0;
        for (size_t i = clients.size(); i > 0;) {
            --i;
            if (i >= kAhead && !quiet(i - kAhead)) __builtin_prefetch(clients[i - kAhead].Node);
            if (i >= kAhead / 2 && !quiet(i - kAhead / 2))
                if (const auto* proxy = clients[i - kAhead / 2].Proxy) proxy->PrefetchHot();
            if (i >= kAhead / 4 && !quiet(i - kAhead / 4))
                if (const auto* proxy = clients[i - kAhead / 4].Proxy) proxy->PrefetchOwned(now);
            if (quietable && clients[i].Quiet(now)) {
                TVisibleClientList::TClient& c = clients[i];
                if (now <= c.QuietUntil) {
                    ++passed;
                    continue;
                }
                // Otherwise its telling would run its own test, to the answer it holds: the
                // view has not changed since its last one, or it stays out of view by its
                // sphere. Only the next test's time moves on, as the test would have moved it.
                bool same = false;
                if (c.ViewStamp != 0 && tester) {
                    if (stamp == 0) stamp = tester->ViewStamp();
                    same = c.ViewStamp == stamp;
                }
                if (!same && c.OutRadius >= 0) {
                    if (!sidesReady) sidesReady = tester && tester->PrepareSides(0);
                    same = sidesReady && tester->SphereBeyondSides(c.OutCentre, c.OutRadius);
                }
                if (same && c.Proxy) {
                    const double next = c.Proxy->PassTest();
                    if (c.OutRadius < 0) c.QuietUntil = next;
                    continue;
                }
            }
            TXalListNode* n = clients[i].Node;
            const size_t count = clients.size();
            double quietUntil = TVisibleClientList::kNotQuiet;
            TD3DVector outCentre{};
            float outRadius = -1;
            uint64_t viewStamp = 0;
            if (auto* proxy = clients[i].Proxy) {
                // A tentacle: its flags, then its proxy (known from the array, not read from it).
                auto* tentacle = static_cast<TVirtualVisibleBoxTreeTentacle*>(n);
                tentacle->UpdateVisibilityFlags(visible, partial);
                proxy->SetVisibilityState(camera, visible, margin, partial, precise);
                if (quietable) {
                    quietUntil = proxy->QuietUntil(tentacle);
                    if (quietUntil == TVisibleClientList::kNotQuiet && tester)
                        proxy->QuietOutside(tentacle, camera, outCentre, outRadius);
                    if ((quietUntil != TVisibleClientList::kNotQuiet || outRadius >= 0) && tester)
                        viewStamp = proxy->TestedViewStamp(camera);
                }
            } else {
                static_cast<TVirtualVisible*>(n)->SetVisibilityState(camera, visible, margin, partial, precise);
            }
            sidesReady = false;
            stamp = 0;
            if (i < clients.size() && clients[i].Node == n) {
                clients[i].QuietUntil = quietUntil;
                clients[i].OutCentre = outCentre;
                clients[i].OutRadius = outRadius;
                clients[i].ViewStamp = viewStamp;
            }
            // A client may leave the list when told, or make another one join or leave: go on
            // from where the told one now stands (or stood).
            if (clients.size() != count || (i < clients.size() && clients[i].Node != n)) {
                const auto at = std::find_if(clients.begin(), clients.end(),
                                             [n](const TVisibleClientList::TClient& c) { return c.Node == n; });
                if (at != clients.end()) i = size_t(at - clients.begin());
                else i = std::min(i, clients.size());
            }
        }
        // Each client passed by would have counted its skipped test.
        if (passed) TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::CountSkippedTests(passed);
    }
}
