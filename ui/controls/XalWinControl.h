#pragma once
// The run-time interface control: a node of the control tree, attached to a 2D display node,
// with its rectangle in its parent's frame, its visibility and enabled state, an alignment rule,
// the events it runs on click and the state machine that turns input into states and effects.
// Controls are instantiated from interface definitions, never loaded.
//
// Controls are killed, never released directly: a kill takes the children, the display nodes
// and the machine with it. Any event may kill the control that runs it (closing a frame,
// removing a list entry), so every walk that runs events checks the dead flag after each step.

#include <cstdint>

#include "foundation/containers/XalList.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/KillableXalObject.h"

class TMobile;
class TNewList;
class TXalValueAccesseur;
class TXalWinControlStateMachine;
class IIXalTranslatable;
class IIXalPostTranslatable;
class TXalWinControl;

// The cursor by which a control walks its children while an update may remove them.
class TXalListBookMarkForXalWinControl : public TXalListBookMark {
    XAL_CLASS(TXalListBookMarkForXalWinControl, TXalListBookMark)
public:
    using TXalListBookMark::TXalListBookMark;
};

// How a control places itself in its parent; this base leaves it where it is.
class TXalWinControlAlignement : public TSuperXalObject {
    XAL_CLASS(TXalWinControlAlignement, TSuperXalObject)
public:
    virtual void Align(TXalWinControl* control) { (void)control; }
};

class TXalWinControl : public TKillableXalObject {
    XAL_CLASS(TXalWinControl, TKillableXalObject)
public:
    // Built by the class, then Create; `T` a TXalWinControl class.
    template <class T = TXalWinControl>
    static T* New(TXalWinControl* parent, TSuperXalObject* param, TMobile* geometric, TMobile* mobile,
                  bool useClipper = false) {
        T* c = XalNew<T>();
        c->Create(parent, param, geometric, mobile, useClipper);
        return c;
    }

    // ---- virtual operations ----
    // A child was added or removed.
    virtual void OnFilsListChanged() {}
    // The control's own work for each input snapshot.
    virtual void Update() {}
    // The effective visibility changed: the machine hears of it.
    virtual void OnHiddenChanged();
    virtual void OnDisableChanged();
    // Realigns; a clipping control's clip box follows its size.
    virtual void OnSizeChanged();
    virtual void OnParentSizeChanged();
    // Keeps the arguments, finds the display node's placement interfaces, makes the children
    // list and joins the parent's list (whose OnFilsListChanged runs).
    virtual void Create(TXalWinControl* parent, TSuperXalObject* param, TMobile* geometric, TMobile* mobile,
                        bool useClipper);
    void OnKill() override;
    void ReleaseResources() override;

    // ---- per snapshot ----
    // Accessors, visibility, enabled state, machine, own update, then each child; stops as soon
    // as the control dies, and below step 2 as soon as it is hidden.
    void UpdateTree();
    // The deepest visible control under the screen point whose machine takes it; nil when none.
    // Hidden controls answer nothing: a hidden page does not cover the land.
    TXalWinControl* FindControlAt(const TD3DVector& screenPoint);
    // The machine's click, else the click events.
    void Click();
    // Each click event with ParamObject as sender, until the control dies.
    void LaunchOnClickList();
    // When the effective visibility changed: OnHiddenChanged, then the children.
    void RefreshVisibility();

    // ---- placement ----
    void SetDesiredPosition(float x, float y, float z);
    TD3DVector GetDesiredPosition() const { return FPositionDesiree; }
    void Realign();
    void SetLeftTop(float left, float top);
    // Local (0, 0) of the geometric node is the top-left corner; rotation and scale pivot about
    // the proportional centre.
    void ApplyPosition();
    // Own OnSizeChanged, then each child's OnParentSizeChanged.
    void SizeChanged();

    // ---- mouse tests ----
    // Through the inverse of the geometric node's world matrix, kept until that matrix changes.
    TD3DVector ScreenToLocal(const TD3DVector& screenPoint);
    bool ContainsLocalPoint(const TD3DVector& p) const {
        return p.x >= 0 && p.x < FLocalWidth && p.y >= 0 && p.y < FLocalHeight;
    }
    bool ContainsScreenPoint(const TD3DVector& screenPoint) { return ContainsLocalPoint(ScreenToLocal(screenPoint)); }
    // The geometric node's effective visibility (false when it or an ancestor is hidden).
    bool IsVisible() const;
    // Dying or dead: every walk stops on it.
    bool IsGone() const { return HasAnyFlag(FLAG_DEAD | FLAG_DYING); }

    void UseSelfAsParamObject() { FParamObject = this; }

    // ---- children, in creation order ----
    void AddFils(TXalWinControl* child);
    TXalListWithAdd* GetFilsList() const { return FFilsList; }
    int GetFilsCount() const { return FFilsList ? FFilsList->GetCount() : 0; }
    TXalWinControl* GetFils(int i) const;
    // The walk of the children bookmark (the per-snapshot update uses it).
    void FirstFils();
    void NextFils();
    bool IsDoneFils() const;
    TXalWinControl* CurrentFils() const;

    // ---- properties ----
    TXalWinControl* GetPere() const { return FPere; }
    TMobile* GetMobile() const { return FMobile; }
    TMobile* GetMobileGeometric() const { return FMobileGeometric; }
    TXalWinControlStateMachine* GetStateMachine() const { return FStateMachine; }
    // The machine made for this control; the previous one is killed.
    void SetStateMachine(TXalWinControlStateMachine* machine);
    float GetLocal_Top() const { return FLocalTop; }
    float GetLocal_Left() const { return FLocalLeft; }
    float GetLocal_Width() const { return FLocalWidth; }
    float GetLocal_Height() const { return FLocalHeight; }
    float GetLocal_PropCentreX() const { return FLocalPropCentreX; }
    float GetLocal_PropCentreY() const { return FLocalPropCentreY; }
    void SetLocal_Top(float v);
    void SetLocal_Left(float v);
    void SetLocal_Width(float v);
    void SetLocal_Height(float v);
    void SetLocal_PropCentreX(float v);
    void SetLocal_PropCentreY(float v);
    TNewList* GetOnClickList() const { return FOnClickList; }
    void SetOnClickList(TNewList* list) { FOnClickList = list; }
    bool GetHidden() const;
    void SetHidden(bool hidden);
    TXalValueAccesseur* GetHiddenAccesseur() const { return FHiddenAccesseur; }
    void SetHiddenAccesseur(TXalValueAccesseur* a) { FHiddenAccesseur = a; }
    bool GetDisable() const { return FDisable; }
    void SetDisable(bool disable);
    TXalValueAccesseur* GetEnableAccesseur() const { return FEnableAccesseur; }
    void SetEnableAccesseur(TXalValueAccesseur* a) { FEnableAccesseur = a; }
    TXalWinControlAlignement* GetAlignement() const { return FAlignement; }
    void SetAlignement(TXalWinControlAlignement* alignement);
    TSuperXalObject* GetParamObject() const { return FParamObject; }
    void SetParamObject(TSuperXalObject* o) { FParamObject = o; }
    int32_t GetParamInteger() const { return FParamInteger; }
    void SetParamInteger(int32_t v) { FParamInteger = v; }
    bool GetUseClipper() const { return FUseClipper; }
    IIXalTranslatable* GetTranslatable() const { return FTranslatable; }
    IIXalPostTranslatable* GetPostTranslatable() const { return FPostTranslatable; }

private:
    TXalListNode* FOwnNode = nullptr;
    TXalListWithAdd* FFilsList = nullptr;
    TXalListBookMarkForXalWinControl* FFilsBookmark = nullptr;
    TXalWinControl* FPere = nullptr;
    float FLocalTop = 0, FLocalLeft = 0, FLocalWidth = 0, FLocalHeight = 0;
    float FLocalPropCentreX = 0, FLocalPropCentreY = 0;
    TD3DVector FPositionDesiree{0, 0, 0};
    TMobile* FMobile = nullptr;
    TMobile* FMobileGeometric = nullptr;
    IIXalTranslatable* FTranslatable = nullptr;
    IIXalPostTranslatable* FPostTranslatable = nullptr;
    TD3DMatrix FInverseWorld{};
    uint32_t FInverseStamp = 0;
    bool FInverseValid = false;
    bool FLastVisible = false;
    bool FDisable = false;
    TXalValueAccesseur* FEnableAccesseur = nullptr;
    TXalValueAccesseur* FHiddenAccesseur = nullptr;
    bool FUseClipper = false;
    TXalWinControlStateMachine* FStateMachine = nullptr;
    TXalWinControlAlignement* FAlignement = nullptr;
    TNewList* FOnClickList = nullptr;
    TSuperXalObject* FParamObject = nullptr;
    int32_t FParamInteger = 0;
};
