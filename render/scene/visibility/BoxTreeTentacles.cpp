/*
 * Keeps a proxy's visible and partial flags in step with the box tree its volume moves through. A
 * move or a new volume leads to Deploy, which hangs one tentacle in each leaf the volume meets. A
 * leaf's answer then comes through a tentacle into the proxy's SetVisibilityState, which acts at
 * once for a single tentacle and otherwise queues one combination for after the visit. Where the
 * leaves leave the matter open, PreciseTest asks the camera about the volume itself. The counters
 * and the scratch lists for deploying are shared through the scene context.
 */
#include "render/scene/visibility/BoxTreeTentacles.h"

#include "foundation/services/CFFlags.h"
#include "foundation/services/SimpleCounter.h"
#include "platform/Random.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/visibility/BoundingVolume.h"
#include "render/scene/visibility/CameraBoundingBoxTesteur.h"

XAL_IMPLEMENT_CLASS(TBoxTreePointTracker)
XAL_MARK_INTERNAL(TBoxTreePointTracker)
XAL_IMPLEMENT_CLASS(TVirtualVisibleBoxTreeTentacle)
XAL_MARK_INTERNAL(TVirtualVisibleBoxTreeTentacle)
XAL_IMPLEMENT_CLASS(TVirtualVisibleBoundingVolumeAndBoxTreeTentacles)
XAL_MARK_INTERNAL(TVirtualVisibleBoundingVolumeAndBoxTreeTentacles)

namespace {
TVisibilityState& State() { return RenderScene().Visibility; }

void CreateCounters() {
    TVisibilityState& s = State();
    // This counter stands for the whole set: once it exists the others do too, so each proxy may
    // call here and only the first creates them.
    if (s.BoxTreeBounderCounter) return;
    auto make = [](const char* name) {
        auto* c = XalNew<TSimpleCounterWithFrameDate>();
        c->Register(std::string("M3D/BOUNDER/") + name);
        return c;
    };
    s.FrustumTestCounter = make("FrustumTestCounter");
    s.FrustumPassCounter = make("FrustumPassCounter");
    s.FrustumSkipCounter = make("FrustumSkipCounter");
    s.BoxTreeDeployCounter = make("BoxTreeDeployCounter");
    s.BoxTreeBounderCounter = XalNew<TSimpleCounterObjectCounter>();
    s.BoxTreeBounderCounter->Register("M3D/BOUNDER/BoxTreeBounderCounter");
}

void Count(TSimpleCounter* c, int64_t n = 1) {
    if (c) c->Add(n);
}
}  // namespace

double VisibilityNow() {
    const TCFFlags* f = CFFlags();
    return f ? f->FNonPausableTime : 0;
}

// ---- tracker and tentacle ----

void TBoxTreePointTracker::Attach(TBoxTreeNode* node, TXalTypeFunctionalBounder* bounder) {
    TXalList* list = node->GetContainer()->GetContainer()->GetListFor(bounder);
    // Moving to a leaf served by the same list keeps the tracker's place there; only a different
    // list needs the unlink, which must come before the insertion.
    if (GetOwner() != list) {
        Unlink();
        list->AddFirst(this);
    }
    FNode = node;
    // The new container's flags are taken now, or the tracker would carry those of its former leaf
    // until the next telling.
    UpdateVisibilityFlags(node->GetContainer()->IsVisible(), node->GetContainer()->IsPartial());
}

void TBoxTreePointTracker::DetachFromContainer() {
    Unlink();
    FNode = nullptr;
    UpdateVisibilityFlags(false, true);
}

void TVirtualVisibleBoxTreeTentacle::SetVisibilityState(TSuperCameraNavigator* camera, bool visible, float margin,
                                                        bool partial, bool precise) {
    // The tentacle stores its own flags before passing them on, because a proxy with several
    // tentacles reads them back later to combine them.
    UpdateVisibilityFlags(visible, partial);
    if (FProxy) FProxy->SetVisibilityState(camera, visible, margin, partial, precise);
}

// ---- proxy ----

TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::TVirtualVisibleBoundingVolumeAndBoxTreeTentacles(
    TBoxTreeNode* startNode, TSuperCameraNavigator* camera, TBoundingVolume* volume)
    : FVolume(volume), FCamera(camera), FStartNode(startNode) {}

void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::AfterConstruction() {
    inherited::AfterConstruction();
    CreateCounters();
    FInitializeCallback = XalNew<TBoxTreeCallbackNode>(static_cast<IIFinalize*>(this));
    FFinalizeCallback = XalNew<TBoxTreeCallbackNode>(static_cast<IIFinalize*>(this));
    FTreeLink = XalNew<TXalListNode>(static_cast<TSuperXalObject*>(this));
    // Remembered so that SetMatrix can tell a proxy placed in the same clock tick from one that
    // moves later.
    FCreationTime = VisibilityNow();
    ReadViewSphere();
    if (FStartNode) JoinHead(FStartNode->FindHead());
    State().BoxTreeBounderCounter->Increment();
}

void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::ReleaseResources() {
    if (TSimpleCounterObjectCounter* c = State().BoxTreeBounderCounter) c->Decrement();
    DropTentacles();
    XalFreeAndNil(FTreeLink);
    XalFreeAndNil(FInitializeCallback);
    XalFreeAndNil(FFinalizeCallback);
    XalFreeAndNil(FVolume);
    XalFreeAndNil(FPendingVolume);
    FStartNode = nullptr;
    FHead = nullptr;
    inherited::ReleaseResources();
}

// FHead and the link in the head's list change together, so a proxy without a head is in no list
// of proxies.
void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::JoinHead(TBoxTreeHead* head) {
    FHead = head;
    if (head) head->AddProxy(FTreeLink);
    else FTreeLink->Unlink();
}

void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::DropTentacles() {
    for (TVirtualVisibleBoxTreeTentacle* t : FTentacles) XalFree(t);
    FTentacles.clear();
}

void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::SetStartNode(TBoxTreeNode* node) {
    if (node == FStartNode) return;
    DropTentacles();
    // Both callbacks may still be queued for the old tree, so they are taken out before the proxy
    // joins another head.
    FInitializeCallback->Unlink();
    FFinalizeCallback->Unlink();
    FStartNode = node;
    JoinHead(node ? node->FindHead() : nullptr);
    if (FStartNode && FHead) FHead->ScheduleInitialize(FInitializeCallback);
}

// The volume and camera are kept, so SetStartNode can hang the proxy in another tree afterwards.
void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::ForgetTree() {
    DropTentacles();
    FInitializeCallback->Unlink();
    FFinalizeCallback->Unlink();
    FTreeLink->Unlink();
    FStartNode = nullptr;
    FHead = nullptr;
    UpdateVisibilityFlags(false, true);
    TellListener();
}

void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::SetMatrix(const TD3DMatrix& matrix) {
    inherited::SetMatrix(matrix);
    if (FVolume) FVolume->SetMatrix(matrix);
    // Read only after the volume has taken the matrix, since the copied sphere must lie where the
    // volume now is.
    ReadViewSphere();
    FTestedViewStamp = 0;
    if (!FStartNode) {
        // No tree to be seen in.
        UpdateVisibilityFlags(false, true);
        TellListener();
        return;
    }
    // A proxy made at clock 12.0 and placed at 12.0 deploys at once, so it has flags straight
    // away; moved at 12.02 it is queued and deploys before the next visit. Without a head there is
    // no queue, and it deploys here.
    if (FCreationTime != VisibilityNow() && FHead) {
        FHead->ScheduleInitialize(FInitializeCallback);
        return;
    }
    Deploy();
    RecomputeFromTentacles();
}

void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::SetListener(IIXalSetInViewZone* listener) {
    inherited::SetListener(listener);
    Unquiet();
}

void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Unquiet() {
    // Only a proxy with one tentacle is ever quiet.
    if (FTentacles.size() != 1) return;
    // The cast yields null for a tentacle that hangs in no list or in another kind of list;
    // nothing is quiet there.
    if (auto* list = dynamic_cast<TVisibleClientList*>(FTentacles[0]->GetOwner())) list->Unquiet(FTentacles[0]);
}

void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::CountSkippedTests(int64_t n) {
    Count(State().FrustumSkipCounter, n);
}

void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::SetPendingVolume(TBoundingVolume* volume) {
    // Handing over the volume that is already pending must not free it. The current volume stays
    // in use until Redeploy swaps the two.
    if (FPendingVolume != volume) XalFree(FPendingVolume);
    FPendingVolume = volume;
    if (FHead) FHead->ScheduleInitialize(FInitializeCallback);
}

void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Initialize() { Redeploy(); }
void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Finalize() { RecomputeFromTentacles(); }

void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Redeploy() {
    if (FPendingVolume) {
        XalFree(FVolume);
        FVolume = FPendingVolume;
        FPendingVolume = nullptr;
        // The new volume has not followed earlier moves: it needs the proxy's matrix before its
        // sphere is copied and before it is deployed.
        FVolume->SetMatrix(FMatrix);
        ReadViewSphere();
    }
    Deploy();
    RecomputeFromTentacles();
}

// Climbs from the start node to one that holds the whole volume, then collects the leaves below it
// that the volume meets. The proxy's own flags are left alone, so callers follow with
// RecomputeFromTentacles.
void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Deploy() {
    if (!FStartNode || !FVolume) return;
    Unquiet();
    // Its volume may have moved or changed: its last test no longer answers for it.
    FTestedViewStamp = 0;
    bool intersects = false, sticksOut = true;
    TBoxTreeNode* n = FStartNode;
    // An empty node leaves sticksOut true and the climb goes on. It ends at the root at the
    // latest, even for a volume that sticks out of the whole tree.
    for (;;) {
        intersects = false;
        sticksOut = true;
        if (!n->IsEmpty()) FVolume->TestAgainstBox(n->GetMinimum(), n->GetMaximum(), intersects, sticksOut);
        if (!sticksOut || !n->GetParent()) break;
        n = n->GetParent();
    }
    // Leaves in tree order, descending only into nodes the sphere meets. An explicit stack:
    // the tree's depth is the data's.
    TRenderSceneContext& context = RenderScene();
    std::vector<TBoxTreeNode*> ownLeaves, ownStack;
    // The scene's vectors save an allocation per deployment, but a deployment begun inside another
    // would clear the lists still being read, so it uses its own.
    const bool shared = !context.Deploying;
    std::vector<TBoxTreeNode*>& leaves = shared ? context.DeployLeaves : ownLeaves;
    std::vector<TBoxTreeNode*>& stack = shared ? context.DeployStack : ownStack;
    // Puts the flag back on every way out. A nested deployment restores true, so the outer one
    // keeps its claim on the shared vectors.
    struct TDeploying {
        bool& Flag;
        const bool Was;
        explicit TDeploying(bool& flag) : Flag(flag), Was(flag) { flag = true; }
        ~TDeploying() { Flag = Was; }
    } deploying(context.Deploying);
    leaves.clear();
    stack.assign(1, n);
    while (!stack.empty()) {
        TBoxTreeNode* m = stack.back();
        stack.pop_back();
        if (m->IsEmpty()) continue;
        intersects = false;
        sticksOut = true;
        FVolume->TestAgainstBox(m->GetMinimum(), m->GetMaximum(), intersects, sticksOut);
        if (!intersects) continue;
        if (m->IsLeaf()) {
            leaves.push_back(m);
            continue;
        }
        // Pushed last to first because the stack pops the newest: children 0, 1, 2 go in as 2, 1,
        // 0 and come out as 0, 1, 2.
        for (int i = m->GetChildCount() - 1; i >= 0; --i) stack.push_back(m->GetChild(i));
    }
    // When no leaf is met, the tentacles and the start node stay where they were.
    if (!leaves.empty()) {
        // Tentacles are reused: going from five leaves to three frees the last two and attaches
        // the first three anew.
        while (FTentacles.size() > leaves.size()) {
            XalFree(FTentacles.back());
            FTentacles.pop_back();
        }
        while (FTentacles.size() < leaves.size())
            FTentacles.push_back(XalNew<TVirtualVisibleBoxTreeTentacle>(this));
        TXalTypeFunctionalBounder* bounder = FBounder ? FBounder : FunctionalBounderGeneral();
        for (size_t i = 0; i < leaves.size(); ++i) FTentacles[i]->Attach(leaves[i], bounder);
        // The next climb starts from here, which keeps it short when the volume has moved little.
        FStartNode = leaves.front();
    }
    Count(State().BoxTreeDeployCounter);
}

void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::SetVisibilityState(TSuperCameraNavigator* camera,
                                                                          bool visible, float margin,
                                                                          bool partial, bool precise) {
    // Read before the flags change: a proxy that was out of view is tested at once, while one in
    // view waits until its test is due.
    const bool old = FVisible;
    if (FTentacles.size() == 1) {
        UpdateVisibilityFlags(visible, partial);
        if (precise && IsPartiallyVisible() && (!old || TestDue())) PreciseTest(margin);
        TellListener();
        return;
    }
    if (old && visible && !TestDue()) {
        TellListener();
        return;
    }
    // Several leaves speak: combine them once, after the visit.
    if (!FFinalizeCallback->GetOwner() && FHead) FHead->ScheduleFinalize(FFinalizeCallback);
    (void)camera;
}

void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::RecomputeFromTentacles() {
    if (!FStartNode) {
        UpdateVisibilityFlags(false, true);
        TellListener();
        return;
    }
    Unquiet();
    bool anyVisible = false, anyPartial = false, inside = false;
    for (const TVirtualVisibleBoxTreeTentacle* t : FTentacles) {
        anyVisible |= t->IsVisible();
        anyPartial |= t->IsPartial();
        // One leaf wholly in view settles it: leaves answering (visible, whole) and (hidden,
        // partial) combine to visible and partial, yet the own test is not run.
        inside |= t->IsVisible() && !t->IsPartial();
    }
    const bool old = FVisible;
    // Named by its class to bypass this proxy's override, which would queue another Finalize
    // instead of storing the combined flags.
    TVirtualVisible::SetVisibilityState(FCamera, anyVisible, 0, anyPartial, true);
    // With no tentacles both combined flags are false; no leaf has answered then, so the volume's
    // own test decides.
    if ((IsPartiallyVisible() || (!FVisible && !FPartial)) && !inside && (!old || TestDue())) PreciseTest(0);
    TellListener();
}

void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::PreciseTest(float margin) {
    (void)margin;  // the volume's own test runs with none
    if (!FNoPreciseTest && FCamera && FVolume) {
        // The same volume under the same view answers as it did: a still camera retests
        // nothing (a mobile across a leaf's edge is combined from its leaves every turn).
        TCameraBoundingBoxTesteur* tester = CameraBoxTesterOf(FCamera);
        const uint64_t stamp = tester ? tester->ViewStamp() : 0;
        if (stamp != 0 && stamp == FTestedViewStamp) {
            UpdateVisibilityFlags(FTestedVisible, FTestedPartial);
        } else {
            // PrepareSides must succeed before either sphere check, as it brings the view's sides
            // up to date. A sphere beyond one side is hidden, one within them all is wholly
            // visible, and whatever lies between goes to the volume's full test.
            bool visible = FVisible, partial = FPartial;
            // What the volume's own test starts with, from the copy of its sphere.
            if (FHasViewSphere && tester && tester->PrepareSides(0) &&
                tester->SphereBeyondSides(FViewCentre, FViewRadius)) {
                visible = false;
                partial = true;
            } else if (FHasViewSphere && tester && tester->PrepareSides(0) &&
                       tester->SphereWithinSides(FViewCentre, FViewRadius)) {
                visible = true;
                partial = false;
            } else {
                FVolume->TestVisibility(FCamera, visible, partial);
            }
            UpdateVisibilityFlags(visible, partial);
            // Only a volume with a view sphere answers whatever flags it is given.
            FTestedViewStamp = stamp != 0 && FHasViewSphere ? stamp : 0;
            FTestedVisible = visible;
            FTestedPartial = partial;
            // Counts only answers worked out afresh, not remembered ones; the pass counter below
            // takes both.
            Count(State().FrustumTestCounter);
        }
        if (FVisible) Count(State().FrustumPassCounter);
    }
    // The time moves on even when no test could run.
    NextTestTime();
}

void TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::NextTestTime() {
    // Spread over 0.6 to 1 s so that proxies entering together do not retest together.
    FNextPreciseTestTime = VisibilityNow() + 0.6 + 0.4 * (double(XalVisualRandom(1000000)) / 1000000.0);
}

bool TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::TestDue() {
    // Zero means no test has been timed yet. A time equal to the clock is not due.
    if (FNextPreciseTestTime == 0 || FNextPreciseTestTime < VisibilityNow()) return true;
    // A refusal is counted here, so callers ask this last in their conditions, once only the time
    // can hold the test back.
    Count(State().FrustumSkipCounter);
    return false;
}
