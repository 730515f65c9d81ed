/*
 * Implements page controls, which show one child at a time, and the rules that position or scale a
 * control against its parent. A page definition creates its page control and makes the first child
 * it manages to build the default page. Events on the definitions then look up the live control
 * and switch its page, with or without recording the old one in the history. Changes to the child
 * list pass through one repair step, which keeps the active and default pages among the present
 * children. The alignments are independent of the pages: most turn the desired position and the
 * two sizes into a left and a top, two set a scale, and a composite runs a list of others.
 */
#include "ui/frames/PagesAndAlignment.h"

#include <cmath>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "render/scene/XalScalable.h"
#include "world/mobiles/Mobile.h"

XAL_IMPLEMENT_CLASS(TXalWinPageControl)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TIFControlForPage)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TIFControlForPageSheet)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalWinControlAlignement_Standard)
XAL_IMPLEMENT_CLASS(TXalWinControlAlignement_HautGauche)
XAL_IMPLEMENT_CLASS(TXalWinControlAlignement_HautDroite)
XAL_IMPLEMENT_CLASS(TXalWinControlAlignement_BasGauche)
XAL_IMPLEMENT_CLASS(TXalWinControlAlignement_BasDroite)
XAL_IMPLEMENT_CLASS(TXalWinControlAlignement_CentreGauche)
XAL_IMPLEMENT_CLASS(TXalWinControlAlignement_CentreDroite)
XAL_IMPLEMENT_CLASS(TXalWinControlAlignement_CentreBas)
XAL_IMPLEMENT_CLASS(TXalWinControlAlignement_CentreHaut)
XAL_IMPLEMENT_CLASS(TXalWinControlAlignement_Centre)
XAL_IMPLEMENT_CLASS(TXalWinControlAlignement_StretchWidth)
XAL_IMPLEMENT_CLASS(TXalWinControlAlignement_StretchHeight)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalWinControlAlignement_Composite)

void TIFControlForPage::BindProperties(TPropertyBinder<TIFControlForPage>& b) {
    b.readonly("BackPage", &TIFControlForPage::GetBackPage);
    b.readonly("RootPage", &TIFControlForPage::GetRootPage);
}

void TIFControlForPageSheet::BindProperties(TPropertyBinder<TIFControlForPageSheet>& b) {
    b.readonly("ActivePage", &TIFControlForPageSheet::GetActivePageEvent);
    b.readonly("PushPageOnTop", &TIFControlForPageSheet::GetPushPageOnTop);
}

void TXalWinControlAlignement_Standard::BindProperties(TPropertyBinder<TXalWinControlAlignement_Standard>& b) {
    using C = TXalWinControlAlignement_Standard;
    b.prop("ForceInteger", &C::ForceInteger).def(false);
    b.prop("ForceXPair", &C::ForceXPair).def(false);
    b.prop("ForceYPair", &C::ForceYPair).def(false);
}

void TXalWinControlAlignement_Composite::BindProperties(TPropertyBinder<TXalWinControlAlignement_Composite>& b) {
    // The composite owns the list and the list owns its alignments, so an alignment listed here
    // belongs to this composite.
    b.prop("XalWinControlAlignementList", &TXalWinControlAlignement_Composite::XalWinControlAlignementList)
        .owned()
        .items(TXalItemOwnership::Owns);
}

// ---------------------------------------------------------------------------------------------
// TXalWinPageControl

void TXalWinPageControl::OnKill() {
    // The history and both page pointers are dropped before the base kill runs, so nothing reached
    // from there finds a page through this control.
    XalFreeAndNil(FHistory);
    FActivePage = FDefaultActivePage = nullptr;
    TXalWinControl::OnKill();
}

void TXalWinPageControl::ReleaseResources() {
    // Covers a control released without having been killed; after OnKill the history is already
    // null.
    XalFreeAndNil(FHistory);
    TXalWinControl::ReleaseResources();
}

bool TXalWinPageControl::IsChild(TXalWinControl* c) const {
    if (!c) return false;
    for (int i = 0; i < GetFilsCount(); ++i)
        if (GetFils(i) == c) return true;
    return false;
}

void TXalWinPageControl::ShowActivePage() {
    // The comparison is by pointer, so a null active page, or one that is not a child, leaves
    // every child hidden.
    for (int i = 0; i < GetFilsCount(); ++i)
        if (TXalWinControl* c = GetFils(i)) c->SetHidden(c != FActivePage);
}

void TXalWinPageControl::SetActivePage(TXalWinControl* page) {
    // The history is left alone here: PushPage records the old page before calling this, while a
    // direct call replaces the page without a way back to it.
    FActivePage = page;
    ShowActivePage();
}

void TXalWinPageControl::SetDefaultActivePage(TXalWinControl* page) {
    // The test must come before the default is overwritten. With A both default and active,
    // setting B makes B both; with C active and A default, only the default becomes B and C stays
    // shown. Both start null, so the first default set also becomes the active page.
    if (FActivePage == FDefaultActivePage) {
        FDefaultActivePage = page;
        SetActivePage(page);
    } else {
        FDefaultActivePage = page;
    }
}

void TXalWinPageControl::PushPage(TXalWinControl* page) {
    if (page == FActivePage) return;
    // A null or gone page is not recorded, so going back does not lead to it. The history list is
    // created on the first page worth recording.
    if (FActivePage && !FActivePage->IsGone()) {
        if (!FHistory) FHistory = XalNew<TKillableList>();
        FHistory->AddLast(FActivePage);
    }
    SetActivePage(page);
}

int TXalWinPageControl::GetHistoryCount() const { return FHistory ? FHistory->Count() : 0; }

TXalWinControl* TXalWinPageControl::GetHistoryPage(int index) {
    if (!FHistory || index < 0) return nullptr;
    int i = 0;
    // The walk uses the list's own cursor, so calling this inside another walk of the same history
    // would disturb that walk.
    for (FHistory->First(); !FHistory->IsDone(); FHistory->Next(), ++i)
        if (i == index) return static_cast<TXalWinControl*>(FHistory->GetCurrent());
    return nullptr;
}

void TXalWinPageControl::BackPage() {
    // An empty history asks for index -1, which gives null. The control then shows no page, not
    // the default one, until a page is set or OnFilsListChanged puts the default back.
    TXalWinControl* last = GetHistoryPage(GetHistoryCount() - 1);
    if (!last) {
        SetActivePage(nullptr);
        return;
    }
    FHistory->Remove(last);
    SetActivePage(last);
}

void TXalWinPageControl::RootPage() {
    // The history is emptied first, so a later BackPage cannot return to pages visited before the
    // jump to the default.
    if (FHistory) FHistory->Clear();
    SetActivePage(FDefaultActivePage);
}

void TXalWinPageControl::OnFilsListChanged() {
    if (IsGone()) return;
    // The default is checked before the active page, so the fallback below cannot pick a default
    // that has left. With A default and B active, losing B shows A, while losing A leaves B shown
    // with no default.
    if (FDefaultActivePage && !IsChild(FDefaultActivePage)) SetDefaultActivePage(nullptr);
    if (FActivePage && !IsChild(FActivePage)) FActivePage = FDefaultActivePage;
    if (!FActivePage) FActivePage = FDefaultActivePage;
    // Run even when neither page changed, so that a child which is not the active page gets
    // hidden.
    ShowActivePage();
}

// ---------------------------------------------------------------------------------------------
// Page definitions

void TIFControlForPage::AfterConstruction() {
    TIFControl::AfterConstruction();
    FBackPage = XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&TIFControlForPage::OnBackPage>(this));
    FRootPage = XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&TIFControlForPage::OnRootPage>(this));
}

void TIFControlForPage::ReleaseResources() {
    XalFreeAndNil(FBackPage);
    XalFreeAndNil(FRootPage);
    TIFControl::ReleaseResources();
}

TXalWinControl* TIFControlForPage::CreateWinControl(TXalWinControl* parent, TMobile* geometric, TMobile* look) {
    // The definition's own parameter object wins; without one the parent control's is used, and a
    // root without either gets null.
    TSuperXalObject* param = ParamObject ? ParamObject : (parent ? parent->GetParamObject() : nullptr);
    return TXalWinControl::New<TXalWinPageControl>(parent, param, geometric, look, UseClipper);
}

void TIFControlForPage::InstantiateChildren(TXalWinControl* control) {
    auto* pages = dynamic_cast<TXalWinPageControl*>(control);
    if (!IFControlList) return;
    bool first = true;
    // The loop stops as soon as the control is gone, since building a child may end it.
    for (int i = 0; i < IFControlList->GetCount() && !control->IsGone(); ++i) {
        auto* child = dynamic_cast<TIFControl*>(IFControlList->GetItem(i));
        TXalWinControl* c = child ? InstantiateChild(child, control) : nullptr;
        // An item that yields no control does not count as first: if item 0 gives none and item 1
        // gives a control, item 1 becomes the default page.
        if (c && first && pages) pages->SetDefaultActivePage(c);
        if (c) first = false;
    }
}

// Looked up at each event instead of being cached, so no pointer to a dead control is kept. Null
// when there is no control or it is not a page control, and the events then do nothing.
TXalWinPageControl* TIFControlForPage::PageControl() { return dynamic_cast<TXalWinPageControl*>(FindDatabaseControl()); }

void TIFControlForPage::OnBackPage(TSuperXalObject*, int32_t) {
    if (TXalWinPageControl* p = PageControl()) p->BackPage();
}

void TIFControlForPage::OnRootPage(TSuperXalObject*, int32_t) {
    if (TXalWinPageControl* p = PageControl()) p->RootPage();
}

void TIFControlForPageSheet::AfterConstruction() {
    TIFControl::AfterConstruction();
    FActivePage =
        XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&TIFControlForPageSheet::OnActivePage>(this));
    FPushPageOnTop =
        XalNew<TXalNotifyEventObject_WithEvent>(TXalNotifyEvent::Of<&TIFControlForPageSheet::OnPushPageOnTop>(this));
}

void TIFControlForPageSheet::ReleaseResources() {
    XalFreeAndNil(FActivePage);
    XalFreeAndNil(FPushPageOnTop);
    TIFControl::ReleaseResources();
}

void TIFControlForPageSheet::OnActivePage(TSuperXalObject*, int32_t) {
    TXalWinControl* sheet = FindDatabaseControl();
    // The sheet's direct parent must be a page control; a sheet nested deeper is left as it is.
    // This switch records no history, unlike OnPushPageOnTop.
    if (auto* pages = sheet ? dynamic_cast<TXalWinPageControl*>(sheet->GetPere()) : nullptr) pages->SetActivePage(sheet);
}

void TIFControlForPageSheet::OnPushPageOnTop(TSuperXalObject*, int32_t) {
    TXalWinControl* sheet = FindDatabaseControl();
    if (auto* pages = sheet ? dynamic_cast<TXalWinPageControl*>(sheet->GetPere()) : nullptr) pages->PushPage(sheet);
}

// ---------------------------------------------------------------------------------------------
// Alignment

namespace {
// The even flag counts only together with the integer flag; alone it leaves the value as it is.
// With both, halving, rounding and doubling gives an even number: 5 becomes 2.5, then 2, then 4,
// and 7 becomes 3.5, then 4, then 8.
float Force(float v, bool integer, bool even) {
    if (!integer) return v;
    // The current rounding mode rounds ties to even.
    return even ? 2 * std::nearbyint(v / 2) : std::nearbyint(v);
}
}  // namespace

void TXalWinControlAlignement_Standard::Place(TXalWinControl* control, float left, float top) const {
    control->SetLocal_Left(Force(left, ForceInteger, ForceXPair));
    control->SetLocal_Top(Force(top, ForceInteger, ForceYPair));
}

bool TXalWinControlAlignement_Standard::Read(TXalWinControl* c, float& x, float& y, float& w, float& h, float& pw,
                                             float& ph) {
    const TD3DVector d = c->GetDesiredPosition();
    // The outputs are filled even without a parent, whose sizes then read 0. Callers must test the
    // result, or a right or bottom alignment would be computed against a parent of size 0.
    x = d.x, y = d.y, w = c->GetLocal_Width(), h = c->GetLocal_Height();
    TXalWinControl* p = c->GetPere();
    pw = p ? p->GetLocal_Width() : 0;
    ph = p ? p->GetLocal_Height() : 0;
    return p != nullptr;
}

void TXalWinControlAlignement_HautGauche::Align(TXalWinControl* c) {
    // Needs no parent size, so unlike the other placements it also works on a control without a
    // parent.
    const TD3DVector d = c->GetDesiredPosition();
    Place(c, d.x, d.y);
}

// Set directly, without the forcing of the others.
void TXalWinControlAlignement_HautDroite::Align(TXalWinControl* c) {
    float x, y, w, h, pw, ph;
    if (!Read(c, x, y, w, h, pw, ph)) return;
    c->SetLocal_Top(y);
    // The desired x is an offset from the right-aligned place: a parent 800 wide, a control 100
    // wide and x = -10 give 690.
    c->SetLocal_Left(pw - w + x);
}

// LEFT and TOP are pasted in as expressions, so they can use the locals that Read fills; these
// names must match those used in the lines below.
#define XAL_PLACEMENT(NAME, LEFT, TOP)                  \
    void NAME::Align(TXalWinControl* c) {               \
        float x, y, w, h, pw, ph;                       \
        if (!Read(c, x, y, w, h, pw, ph)) return;       \
        Place(c, LEFT, TOP);                            \
    }
// Centring takes half the free space plus the offset: parent 800, control 200 and x = 10 give 310.
// A control larger than its parent gets a negative start, such as -50 for 200 in 100.
XAL_PLACEMENT(TXalWinControlAlignement_BasGauche, x, ph - h + y)
XAL_PLACEMENT(TXalWinControlAlignement_BasDroite, pw - w + x, ph - h + y)
XAL_PLACEMENT(TXalWinControlAlignement_CentreGauche, x, (ph - h) / 2 + y)
XAL_PLACEMENT(TXalWinControlAlignement_CentreDroite, pw - w + x, (ph - h) / 2 + y)
XAL_PLACEMENT(TXalWinControlAlignement_CentreHaut, (pw - w) / 2 + x, y)
XAL_PLACEMENT(TXalWinControlAlignement_CentreBas, (pw - w) / 2 + x, ph - h + y)
XAL_PLACEMENT(TXalWinControlAlignement_Centre, (pw - w) / 2 + x, (ph - h) / 2 + y)
#undef XAL_PLACEMENT

namespace {
// One axis of the geometric node's scale set to parent / own size; a size of 0 leaves it.
void Stretch(TXalWinControl* c, bool width) {
    TXalWinControl* p = c->GetPere();
    auto* scalable = dynamic_cast<IIXalScalable*>(c->GetMobileGeometric());
    const float own = width ? c->GetLocal_Width() : c->GetLocal_Height();
    if (!p || !scalable || own == 0) return;
    // The whole scale is read first so that the other axes keep their values. The chosen axis is
    // replaced, not multiplied: a parent of 800 over an own size of 200 sets 4.
    TD3DVector s = scalable->GetScale();
    (width ? s.x : s.y) = (width ? p->GetLocal_Width() : p->GetLocal_Height()) / own;
    scalable->SetScale(s);
}
}  // namespace

void TXalWinControlAlignement_StretchWidth::Align(TXalWinControl* c) { Stretch(c, true); }
void TXalWinControlAlignement_StretchHeight::Align(TXalWinControl* c) { Stretch(c, false); }

void TXalWinControlAlignement_Composite::XalLoaded() {
    TXalWinControlAlignement::XalLoaded();
    // An absent or empty list is only reported; Align then simply does nothing.
    if (!XalWinControlAlignementList || XalWinControlAlignementList->GetCount() == 0)
        platform::ShowMessage("L'objet [" + GetQDLName(this) + "] de type [" + ClassName() +
                      "] XalWinControlAlignementList n'est pas defini");
}

void TXalWinControlAlignement_Composite::Align(TXalWinControl* control) {
    if (!XalWinControlAlignementList) return;
    // The flag stays set during the whole walk, so a loop through another composite is caught as
    // well as a direct one. The skipped call returns without clearing it, leaving that to the
    // outer call.
    if (FAligning) {
        ShowDataError(this, "XalWinControlAlignementList contient l'alignement lui-meme : ignore");
        return;
    }
    FAligning = true;
    // Placements start from the desired position, not from the current one, so of several in the
    // list the last decides, while a stretch combines with them. The walk ends early if an
    // alignment leaves the control gone, and the flag is still cleared.
    for (int i = 0; i < XalWinControlAlignementList->GetCount() && !control->IsGone(); ++i)
        if (auto* a = dynamic_cast<TXalWinControlAlignement*>(XalWinControlAlignementList->GetItem(i))) a->Align(control);
    FAligning = false;
}
