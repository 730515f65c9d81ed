#pragma once
// Visibility clients: anything that receives a visible and a partial flag from the box tree.
// (visible, not partial) is wholly in view, (visible, partial) across its edge or holding the
// camera, (not visible, partial) out of view, the state every client starts in.

#include "foundation/containers/XalList.h"
#include "foundation/math/D3DVector.h"

class TSuperCameraNavigator;

// Told whether its mobile is in the camera's view (the visibility manager).
class IIXalSetInViewZone : public virtual IIXalUnknown {
public:
    virtual void SetInViewZone(bool inView) = 0;
};

class TVirtualVisible : public TXalListNode_AllocNormal {
    XAL_CLASS(TVirtualVisible, TXalListNode_AllocNormal)
public:
    virtual void SetVisibilityState(TSuperCameraNavigator* camera, bool visible, float margin, bool partial,
                                    bool precise);
    // Stores both flags and notes which of them changed.
    void UpdateVisibilityFlags(bool visible, bool partial) {
        FVisibleChanged = visible != FVisible;
        FPartialChanged = partial != FPartial;
        FChanged = FVisibleChanged || FPartialChanged;
        FVisible = visible;
        FPartial = partial;
    }
    // Told by a container that goes while the client sits in one of its lists: leave it.
    virtual void DetachFromContainer() { Unlink(); }
    bool IsVisible() const { return FVisible; }
    bool IsPartial() const { return FPartial; }
    bool IsPartiallyVisible() const { return FVisible && FPartial; }
    bool VisibleChanged() const { return FVisibleChanged; }
    bool PartialChanged() const { return FPartialChanged; }
    bool Changed() const { return FChanged; }

protected:
    bool FVisible = false;
    bool FPartial = true;
    bool FVisibleChanged = false;
    bool FPartialChanged = false;
    bool FChanged = false;
};

class TVirtualVisibleFactory : public TSuperXalObject {
    XAL_CLASS(TVirtualVisibleFactory, TSuperXalObject)
public:
    virtual TVirtualVisible* CreateVisible() { return nullptr; }
};

// A client that follows a mobile's world matrix and tells a listener whether it is in view.
class TVirtualVisibleMatrixDependent : public TVirtualVisible {
    XAL_CLASS(TVirtualVisibleMatrixDependent, TVirtualVisible)
public:
    virtual void SetOwner(TSuperXalObject* owner) { FOwner = owner; }
    virtual void SetMatrix(const TD3DMatrix& matrix) { FMatrix = matrix; }
    // The mobile's matrix, reduced first as the options say (its translation alone, or none).
    void UpdateFromMatrix(const TD3DMatrix& m);

    virtual void SetListener(IIXalSetInViewZone* listener) {
        FListener = listener;
        FToldInView = kNotTold;
    }
    IIXalSetInViewZone* GetListener() const { return FListener; }
    TSuperXalObject* GetOwner() const { return FOwner; }
    const TD3DMatrix& GetMatrix() const { return FMatrix; }
    bool TranslationOnly = false;
    bool IgnoreMatrix = false;

protected:
    // A listener acts only on a change (the visibility manager keeps its answer), so it hears
    // each answer once: a leaf across the view's edge retells its clients every turn, and
    // fetching each one's listener only to repeat it was a cache miss per mobile.
    void TellListener() {
        if (!FListener) return;
        const int8_t inView = FVisible ? 1 : 0;
        if (FToldInView == inView) return;
        FToldInView = inView;
        FListener->SetInViewZone(FVisible);
    }
    static constexpr int8_t kNotTold = -1;

    // What telling reads sits beside the flags, ahead of the matrix (read only on a move).
    int8_t FToldInView = kNotTold;
    IIXalSetInViewZone* FListener = nullptr;
    TSuperXalObject* FOwner = nullptr;
    TD3DMatrix FMatrix = kIdentityMatrix;
};
