#pragma once
// Mobiles: anything placed in the 3D world. A unit owns one root mobile, its position; what is
// drawn or attached for it hangs below as sons. Each mobile caches its world matrix and
// recomputes it only when asked after a move; visibility is decided at the root and flows down
// the tree; mobiles that need work every frame while visible sit in one visible list.

#include <cstdint>
#include <vector>

#include "foundation/containers/XalList.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/KillableXalObject.h"
#include "render/scene/mesh/MeshDisplayCommand.h"
#include "render/scene/visibility/VirtualVisible.h"

class TNewList;
class TKillableList;
class TContainerOrder;
class TOrderCerveauSimultane;
class TunitBalise;
class TMobilePosition;
class TVisibilityManager;
class TXalTypeFunctionalBounder;
class TPathControlerCase;

class TMobile : public TKillableXalListNode, public IIMeshMatrixProvider, public IIMeshLightProvider {
    XAL_CLASS(TMobile, TKillableXalListNode)
public:
    // ---- construction ----
    // A son of class T under this mobile, fully set up (placed, visibility known).
    template <class T> T* CreateSon() { return static_cast<T*>(CreateSon(T::StaticClass())); }
    TMobile* CreateSon(TXalClassRef sonClass);
    // A son without the first invalidation and visibility update: the caller finishes it.
    template <class T> T* CreateSonQuiet() { return static_cast<T*>(CreateSonQuiet(T::StaticClass())); }
    TMobile* CreateSonQuiet(TXalClassRef sonClass);

    // ---- virtual operations ----
    virtual void SetVisibilityManager(TVisibilityManager* manager) { (void)manager; }
    virtual TNewList* GetLightList() { return nullptr; }
    // The translation row of the world matrix.
    virtual void GetPosition(TD3DVector& out);
    virtual TOrderCerveauSimultane* CreateOrderCerveau();
    virtual void OnHiddenChanged() { UpdateVisibility(); }
    virtual void OnVisibilityChanged();
    virtual void OnPlancherChanged() {}
    virtual void OnUnitBaliseKilled();
    virtual void OnMoved() {}
    virtual void NotifySons();
    virtual bool UsesVisibleList() const { return false; }
    virtual void UpdateWhenVisible() {}
    // Fills the world matrix and marks it up to date. Every concrete mobile supplies it.
    virtual void ComputeMatrix(TD3DMatrix& out) = 0;
    virtual void UpdateVisibility() {}
    virtual TD3DVector GetScale() const { return kVecOne; }
    virtual TXalTypeFunctionalBounder* GetFunctionalBounder() const;

    // ---- matrix ----
    void GetMatrix(TD3DMatrix& out) {
        EnsureMatrix();
        out = FMatrix;
    }
    const TD3DMatrix& GetMatrixRef() {
        EnsureMatrix();
        return FMatrix;
    }
    void CopyMatrix(float* buffer);
    void EnsureMatrix() {
        if (!FMatrixUpToDate) {
            ComputeMatrix(FMatrix);
            ++FRecomputeCount;
        }
    }
    void SetMatrixUpToDate(bool v) { FMatrixUpToDate = v; }
    void ClearMatrixUpToDate() { FMatrixUpToDate = false; }
    bool IsMatrixUpToDate() const { return FMatrixUpToDate; }
    // Out of date, then OnMoved.
    void Invalidate();
    // out := local × world (row vectors).
    void MultiplyMatrix(TD3DMatrix& out, const TD3DMatrix& local);
    void LocalToWorld(TD3DVector& out, const TD3DVector& point);
    void RotateVector(TD3DVector& out, const TD3DVector& v);
    uint32_t GetRecomputeCount() const { return FRecomputeCount; }
    TD3DMatrix GetMeshWorldMatrix() override { return GetMatrixRef(); }
    // The lights of GetLightList that a mesh part can set on the device.
    void GetMeshLights(std::vector<IIMeshDeviceLight*>& lights) override;

    // ---- visibility ----
    void SetHidden(bool hidden);
    bool IsHidden() const { return FHidden; }
    void SetVisible(bool visible);
    bool IsVisible() const { return FVisible; }
    void SetInVisibleList(bool in);
    bool IsInVisibleList() const;
    void FreeVisibleNode();

    // ---- parts made on first use ----
    TOrderCerveauSimultane* GetOrderCerveau();
    TOrderCerveauSimultane* PeekOrderCerveau() const { return FOrderCerveau; }
    // Kills the current effect brain, if any, and keeps the new one.
    void ReplaceOrderCerveau(TOrderCerveauSimultane* brain);
    TKillableXalObjectWithData* GetDataCompanion();
    // Adds the order at the head of the attached timed orders, told of visibility changes.
    void AttachTimedOrder(TContainerOrder* order);

    // ---- sons ----
    void AddSon(TMobile* son);
    void KillSons();
    void InvalidateSons();
    void UpdateSonsVisibility();
    void NotifyPlancherChanged();
    void NotifyHiddenChanged();
    void NotifySonsUnitBaliseKilled();
    void ForwardNotifySons();
    TXalList* GetSons() const { return FSons; }
    int CountSons() const { return FSons ? FSons->GetCount() : 0; }

    // The path cell under the root position, on that position's floor.
    TPathControlerCase* GetPathCase();

    TunitBalise* GetUnitBalise() const { return FUnit; }
    TMobilePosition* GetMobilePosition() const { return FPosition; }
    TMobile* GetFather() const { return FFather; }

    void OnKill() override;
    void ReleaseResources() override;

    // Runs UpdateWhenVisible on every mobile of the visible list (once per frame).
    static void UpdateVisibleMobiles();

protected:
    // The construction: keeps the unit, the father and the root position, takes a visible-list
    // node when the class uses the list, and sets the matrix's last column.
    void InitMobile(TunitBalise* unit, TMobile* father, TMobilePosition* position);
    void SetUnitBaliseField(TunitBalise* unit) { FUnit = unit; }

    bool FHidden = false;
    bool FVisible = false;
    bool FMatrixUpToDate = false;
    bool FUsesVisibleList = false;
    uint32_t FRecomputeCount = 0;
    TunitBalise* FUnit = nullptr;
    TKillableXalObjectWithData* FDataCompanion = nullptr;
    TD3DMatrix FMatrix{};
    TXalList* FSons = nullptr;
    TXalListNode* FVisibleNode = nullptr;
    TMobilePosition* FPosition = nullptr;
    TMobile* FFather = nullptr;
    TKillableList* FTimedOrders = nullptr;
    TOrderCerveauSimultane* FOrderCerveau = nullptr;
};

// A mobile hung under another one; by default it takes its father's matrix.
class TMobileSon : public TMobile {
    XAL_CLASS(TMobileSon, TMobile)
public:
    // Not hidden and the father visible.
    virtual bool ComputeVisible();
    virtual void InitSon() {}
    virtual void AfterInitSon() {}

    void ComputeMatrix(TD3DMatrix& out) override;
    void UpdateVisibility() override { SetVisible(ComputeVisible()); }
    // Drops the cached position and invalidates the sons.
    void OnMoved() override;
    TD3DVector GetScale() const override;
    // Cached until the next move.
    void GetPosition(TD3DVector& out) override;
    void ReadTranslation(TD3DVector& out);

    // The construction steps CreateSon runs: placed under `father`, InitSon, then (unless
    // quiet) Invalidate, AfterInitSon, UpdateVisibility; quiet runs AfterInitSon only.
    void CreateUnder(TMobile* father, bool quiet);

protected:
    TD3DVector FCachedPosition{};
    bool FCachedPositionValid = false;
};

// Decides whether a mobile is in view; a list node whose data is itself.
class TVisibilityManager : public TXalListNode_AllocNormal {
    XAL_CLASS(TVisibilityManager, TXalListNode_AllocNormal)
public:
    // Keeps the mobile and gives itself to it; then constructed, then Refresh.
    void CreateForMobile(TMobile* mobile);
    virtual void ComputeVisibility() { FAnswer = true; }
    void Refresh() {
        FAnswer = false;
        ComputeVisibility();
    }
    bool GetAnswer() const { return FAnswer; }
    bool GetVisibleState() const { return FVisibleState; }
    bool IsConstructed() const { return FConstructed; }
    TMobile* GetMobile() const { return FMobile; }

protected:
    bool FAnswer = false;
    TMobile* FMobile = nullptr;
    bool FVisibleState = false;
    bool FConstructed = false;
};

// The manager that a proxy in the scene's box tree tells whether its mobile is in view.
class TVisibilityManager_UseVirtualVisibleMatrixDependent : public TVisibilityManager, public IIXalSetInViewZone {
    XAL_CLASS(TVisibilityManager_UseVirtualVisibleMatrixDependent, TVisibilityManager)
public:
    // The proxy (owned) reports to this manager about `mobile`.
    void CreateWithProxy(TMobile* mobile, TVirtualVisibleMatrixDependent* proxy);
    // The base answer, then the proxy follows the mobile's world matrix.
    void ComputeVisibility() override;
    // In view: joins the list of visible managers; once constructed, the mobile updates.
    void SetVisible(bool visible);
    void SetInViewZone(bool inView) override { SetVisible(inView); }
    // Frees the proxy first.
    void ReleaseResources() override;
    TVirtualVisibleMatrixDependent* GetProxy() const { return FProxy; }

private:
    TVirtualVisibleMatrixDependent* FProxy = nullptr;
};

// The class of the global list of visible visibility managers.
class TVisibilityManagerXalList : public TXalList {
    XAL_CLASS(TVisibilityManagerXalList, TXalList)
};

// The global lists: the visible mobiles (their visible-list nodes) and the visible managers.
TXalList* GetVisibleMobileList();
TXalList* GetVisibilityManagerList();
// New empty lists (the start-up rows run them); nodes still in the old ones are let go.
void ResetVisibleMobileList();
void ResetVisibilityManagerList();
// The manager, mobile or unit under a list's cursor; nil when the cursor is on no manager.
TVisibilityManager* GetCurrentVisibilityManager(TXalList* list);
TMobile* GetCurrentVisibilityMobile(TXalList* list);
TunitBalise* GetCurrentVisibilityUnit(TXalList* list);
