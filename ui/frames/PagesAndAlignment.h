#pragma once
// Page controls (one child shown at a time, with a history to go back through) and the
// alignment rules that place a control in its parent's rectangle or stretch it; alignments
// run again whenever the control or its parent changes size.

#include "foundation/object/XalNotifyEventObject.h"
#include "ui/controls/XalWinControl.h"
#include "ui/frames/IFControl.h"

class TKillableList;

class TXalWinPageControl : public TXalWinControl {
    XAL_CLASS(TXalWinPageControl, TXalWinControl)
public:
    void OnKill() override;
    void ReleaseResources() override;
    // A page that left (killed, removed) falls back to the default page; the default page
    // that left is forgotten.
    void OnFilsListChanged() override;

    // Every child hidden but the active page; nil hides them all.
    void SetActivePage(TXalWinControl* page);
    // The active page follows when it was the default one.
    void SetDefaultActivePage(TXalWinControl* page);
    // The active page goes to the history unless the page is the active one already.
    void PushPage(TXalWinControl* page);
    // The last page of the history (killed pages leave it), or none when it is empty.
    void BackPage();
    void RootPage();
    // Oldest first; nil out of range.
    TXalWinControl* GetHistoryPage(int index);
    int GetHistoryCount() const;

    TXalWinControl* GetActivePage() const { return FActivePage; }
    TXalWinControl* GetDefaultActivePage() const { return FDefaultActivePage; }

private:
    void ShowActivePage();
    bool IsChild(TXalWinControl* c) const;

    // Killable: a killed page leaves the history on its own.
    TKillableList* FHistory = nullptr;
    TXalWinControl* FDefaultActivePage = nullptr;
    TXalWinControl* FActivePage = nullptr;
};

class TIFControlForPage : public TIFControl {
    XAL_CLASS(TIFControlForPage, TIFControl)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    TXalWinControl* CreateWinControl(TXalWinControl* parent, TMobile* geometric, TMobile* look) override;
    // The children in order; the first is the default page.
    void InstantiateChildren(TXalWinControl* control) override;

    TXalNotifyEventObject_WithEvent* GetBackPage() const { return FBackPage; }
    TXalNotifyEventObject_WithEvent* GetRootPage() const { return FRootPage; }

private:
    TXalWinPageControl* PageControl();
    void OnBackPage(TSuperXalObject*, int32_t);
    void OnRootPage(TSuperXalObject*, int32_t);
    TXalNotifyEventObject_WithEvent* FBackPage = nullptr;
    TXalNotifyEventObject_WithEvent* FRootPage = nullptr;
};

class TIFControlForPageSheet : public TIFControl {
    XAL_CLASS(TIFControlForPageSheet, TIFControl)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;

    TXalNotifyEventObject_WithEvent* GetActivePageEvent() const { return FActivePage; }
    TXalNotifyEventObject_WithEvent* GetPushPageOnTop() const { return FPushPageOnTop; }

private:
    void OnActivePage(TSuperXalObject*, int32_t);
    void OnPushPageOnTop(TSuperXalObject*, int32_t);
    TXalNotifyEventObject_WithEvent* FActivePage = nullptr;
    TXalNotifyEventObject_WithEvent* FPushPageOnTop = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Alignment, with (x, y) the desired position, W × H the control's size, PW × PH its parent's.

class TXalWinControlAlignement_Standard : public TXalWinControlAlignement {
    XAL_CLASS(TXalWinControlAlignement_Standard, TXalWinControlAlignement)
public:
    // Rounded (ties to even) when ForceInteger, to even numbers with ForceXPair / ForceYPair.
    void Place(TXalWinControl* control, float left, float top) const;

    bool ForceInteger = false;
    bool ForceXPair = false;
    bool ForceYPair = false;

protected:
    // The desired position and both sizes; false without a parent.
    static bool Read(TXalWinControl* c, float& x, float& y, float& w, float& h, float& pw, float& ph);
};

#define XAL_DECLARE_ALIGNEMENT(NAME)                                                 \
    class NAME : public TXalWinControlAlignement_Standard {                          \
        XAL_CLASS(NAME, TXalWinControlAlignement_Standard)                           \
    public:                                                                          \
        void Align(TXalWinControl* control) override;                                \
    };
XAL_DECLARE_ALIGNEMENT(TXalWinControlAlignement_HautGauche)
XAL_DECLARE_ALIGNEMENT(TXalWinControlAlignement_HautDroite)
XAL_DECLARE_ALIGNEMENT(TXalWinControlAlignement_BasGauche)
XAL_DECLARE_ALIGNEMENT(TXalWinControlAlignement_BasDroite)
XAL_DECLARE_ALIGNEMENT(TXalWinControlAlignement_CentreGauche)
XAL_DECLARE_ALIGNEMENT(TXalWinControlAlignement_CentreDroite)
XAL_DECLARE_ALIGNEMENT(TXalWinControlAlignement_CentreBas)
XAL_DECLARE_ALIGNEMENT(TXalWinControlAlignement_CentreHaut)
XAL_DECLARE_ALIGNEMENT(TXalWinControlAlignement_Centre)
#undef XAL_DECLARE_ALIGNEMENT

// The geometric node's x scale becomes PW / W (a width of 0 leaves it).
class TXalWinControlAlignement_StretchWidth : public TXalWinControlAlignement {
    XAL_CLASS(TXalWinControlAlignement_StretchWidth, TXalWinControlAlignement)
public:
    void Align(TXalWinControl* control) override;
};
class TXalWinControlAlignement_StretchHeight : public TXalWinControlAlignement {
    XAL_CLASS(TXalWinControlAlignement_StretchHeight, TXalWinControlAlignement)
public:
    void Align(TXalWinControl* control) override;
};

// Each alignment of the list in order. Data can put a composite in its own list: met again
// while it runs, it is reported and skipped.
class TXalWinControlAlignement_Composite : public TXalWinControlAlignement {
    XAL_CLASS(TXalWinControlAlignement_Composite, TXalWinControlAlignement)
public:
    void XalLoaded() override;
    void Align(TXalWinControl* control) override;

    TNewList* XalWinControlAlignementList = nullptr;

private:
    bool FAligning = false;
};
