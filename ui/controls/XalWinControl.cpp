/*
 * Keeps a tree of interface controls in step with the display nodes they are attached to. Create
 * ties a control to its nodes and joins it to its parent; then each UpdateTree call settles hidden
 * state, enabled state and machine before going down to the children. Position setters write to
 * the geometric node, while size setters realign the control and tell its children. For the mouse,
 * FindControlAt picks a control through the inverse world matrix, and Click hands over to the
 * machine or to the click events. Handlers may kill the control they run in, so the walks that
 * call them test IsGone between steps.
 */
#include "ui/controls/XalWinControl.h"

#include "effects/transform/EffetModificatorClasses.h"
#include "effects/values/XalValueAccesseur.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "render/scene/XalScalable.h"
#include "render/world/decals/TriangleExportFilterClipper.h"
#include "ui/controls/XalWinControlStateMachine.h"
#include "world/mobiles/Mobile.h"

XAL_IMPLEMENT_CLASS(TXalListBookMarkForXalWinControl)
XAL_IMPLEMENT_CLASS(TXalWinControlAlignement)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalWinControl)

void TXalWinControl::BindProperties(TPropertyBinder<TXalWinControl>& b) {
    using C = TXalWinControl;
    // Writable properties go through the ordinary setters, so a write made by name has the same
    // effects as one from code: a new Local_Width realigns the control and its children.
    b.readonly("Pere", &C::GetPere);
    b.readonly("Mobile", &C::GetMobile);
    b.readonly("MobileGeometric", &C::GetMobileGeometric);
    b.readonly("StateMachine", &C::GetStateMachine);
    b.readonly("FilsCount", &C::GetFilsCount);
    b.prop("Local_Top", &C::GetLocal_Top, &C::SetLocal_Top);
    b.prop("Local_Left", &C::GetLocal_Left, &C::SetLocal_Left);
    b.prop("Local_Width", &C::GetLocal_Width, &C::SetLocal_Width);
    b.prop("Local_Height", &C::GetLocal_Height, &C::SetLocal_Height);
    b.prop("Local_PropCentreX", &C::GetLocal_PropCentreX, &C::SetLocal_PropCentreX);
    b.prop("Local_PropCentreY", &C::GetLocal_PropCentreY, &C::SetLocal_PropCentreY);
    b.prop("OnClickList", &C::GetOnClickList, &C::SetOnClickList);
    b.prop("Hidden", &C::GetHidden, &C::SetHidden);
    b.prop("HiddenAccesseur", &C::GetHiddenAccesseur, &C::SetHiddenAccesseur);
    b.prop("Disable", &C::GetDisable, &C::SetDisable);
    b.prop("EnableAccesseur", &C::GetEnableAccesseur, &C::SetEnableAccesseur);
    b.prop("Alignement", &C::GetAlignement, &C::SetAlignement);
    b.prop("ParamObject", &C::GetParamObject, &C::SetParamObject);
    b.prop("ParamInteger", &C::GetParamInteger, &C::SetParamInteger);
    b.readonly("Published_FilsList", &C::GetFilsList);
}

// ---------------------------------------------------------------------------------------------
// Life

void TXalWinControl::Create(TXalWinControl* parent, TSuperXalObject* param, TMobile* geometric, TMobile* mobile,
                            bool useClipper) {
    FPere = parent;
    FParamObject = param;
    FMobileGeometric = geometric;
    FMobile = mobile;
    FUseClipper = useClipper;
    // Either cast gives null when the node lacks that interface or there is no node; ApplyPosition
    // then leaves out that half of the placement.
    FTranslatable = dynamic_cast<IIXalTranslatable*>(geometric);
    FPostTranslatable = dynamic_cast<IIXalPostTranslatable*>(geometric);
    FFilsList = XalNew<TXalListWithAdd>();
    FFilsBookmark = static_cast<TXalListBookMarkForXalWinControl*>(
        FFilsList->CreateBookmark(TXalListBookMarkForXalWinControl::StaticClass()));
    // Must exist before the parent is joined: AddFils ignores a child that has no node.
    FOwnNode = TXalListNode::CreateFor(this);
    // A machine made later enters its first state only when the control is shown: the first
    // update must not count the control as newly shown.
    FLastVisible = IsVisible();
    // Comes last because the parent's OnFilsListChanged runs inside this call and may look at the
    // new child, which is complete by now.
    if (parent) parent->AddFils(this);
}

// Only links the child's node at the end of the list; the child's FPere is set by its own Create,
// not here.
void TXalWinControl::AddFils(TXalWinControl* child) {
    if (!FFilsList || !child || !child->FOwnNode) return;
    FFilsList->AddLast(child->FOwnNode);
    OnFilsListChanged();
}

void TXalWinControl::OnKill() {
    inherited::OnKill();
    // Both point into the geometric node killed below; once they are null, a late ApplyPosition
    // does nothing.
    FTranslatable = nullptr;
    FPostTranslatable = nullptr;
    if (FFilsList) {
        // A child's kill takes its node out of the list; the bookmark steps over it.
        TXalListBookMark* mark = FFilsList->CreateBookmark();
        mark->First();
        while (!mark->IsDone()) {
            auto* child = static_cast<TXalWinControl*>(mark->GetCurrentData());
            // Moves on before the kill, since the kill frees the node the cursor would otherwise
            // still stand on.
            mark->Next();
            child->Kill();
        }
        XalFree(mark);
    }
    XalFreeAndNil(FFilsBookmark);
    XalFreeAndNil(FFilsList);
    TMobile* mobile = FMobile;
    TMobile* geometric = FMobileGeometric;
    // The fields are emptied before the nodes are killed, so code reached from those kills sees a
    // control without nodes, for which IsVisible is false.
    FMobile = nullptr;
    FMobileGeometric = nullptr;
    if (mobile && !mobile->IsDying()) mobile->Kill();
    // One node may serve as both, in which case it has already been killed as the mobile.
    if (geometric && geometric != mobile && !geometric->IsDying()) geometric->Kill();
    if (FStateMachine) {
        TXalWinControlStateMachine* machine = FStateMachine;
        FStateMachine = nullptr;
        machine->Kill();
    }
    XalFreeAndNil(FOwnNode);
    // Told after the node is gone, so that the parent counts its children without this one. A
    // parent that is itself dying is not told.
    if (FPere && !FPere->IsGone()) FPere->OnFilsListChanged();
}

void TXalWinControl::ReleaseResources() {
    // Only a control that was never killed still holds these (a registry check, a test).
    XalFreeAndNil(FFilsBookmark);
    // The nodes belong to the children, which free them themselves, so they are detached before
    // the list goes.
    if (FFilsList) FFilsList->UnlinkAll();
    XalFreeAndNil(FFilsList);
    XalFreeAndNil(FOwnNode);
    inherited::ReleaseResources();
}

// Null is accepted and leaves the control without a machine. The new machine is stored before the
// old one is killed, so calls arriving during that kill reach the new one.
void TXalWinControl::SetStateMachine(TXalWinControlStateMachine* machine) {
    if (machine == FStateMachine) return;
    TXalWinControlStateMachine* old = FStateMachine;
    FStateMachine = machine;
    if (old) old->Kill();
}

// ---------------------------------------------------------------------------------------------
// Per snapshot

void TXalWinControl::UpdateTree() {
    // A control is usable once Create made its children list.
    if (IsGone() || !FFilsBookmark) return;
    // Read ahead of the visibility test, otherwise a control hidden by its accessor could not show
    // itself again. It is asked about the control, whereas the enable accessor is asked about
    // ParamObject.
    if (FHiddenAccesseur) {
        SetHidden(FHiddenAccesseur->GetBoolean(this));
        if (IsGone()) return;
    }
    // Catches changes that did not pass through SetHidden, such as an ancestor's display node
    // being hidden.
    RefreshVisibility();
    if (IsGone() || !IsVisible()) return;
    if (FEnableAccesseur) {
        SetDisable(!FEnableAccesseur->GetBoolean(FParamObject));
        if (IsGone() || !IsVisible()) return;
    }
    if (FStateMachine) {
        FStateMachine->Update();
        if (IsGone() || !IsVisible()) return;
    }
    Update();
    if (IsGone() || !IsVisible()) return;
    // FirstFils and NextFils move this same cursor, so calling them on this control from a child's
    // update changes where this walk goes on.
    FFilsBookmark->First();
    while (!FFilsBookmark->IsDone()) {
        static_cast<TXalWinControl*>(FFilsBookmark->GetCurrentData())->UpdateTree();
        if (IsGone() || !IsVisible()) return;
        FFilsBookmark->Next();
    }
}

// A branch stops at the first control whose effective visibility did not change: a child hidden by
// itself stays invisible when its parent is shown, so it hears nothing.
void TXalWinControl::RefreshVisibility() {
    const bool visible = IsVisible();
    if (visible == FLastVisible) return;
    OnHiddenChanged();
    if (IsGone()) return;
    FLastVisible = visible;
    if (!FFilsList) return;
    // A bookmark of its own: this may run inside the update walk of these same children.
    TXalListBookMark* mark = FFilsList->CreateBookmark();
    mark->First();
    while (!mark->IsDone()) {
        static_cast<TXalWinControl*>(mark->GetCurrentData())->RefreshVisibility();
        if (IsGone()) break;
        mark->Next();
    }
    XalFree(mark);
}

// Children are asked before the control's own rectangle is tested, so a child sticking out of its
// parent is still found. Among overlapping siblings the earliest in the list wins.
TXalWinControl* TXalWinControl::FindControlAt(const TD3DVector& screenPoint) {
    if (IsGone() || !IsVisible()) return nullptr;
    for (TXalListNode* n = FFilsList ? FFilsList->Head() : nullptr; n; n = n->GetNext())
        if (TXalWinControl* found = static_cast<TXalWinControl*>(n->GetData())->FindControlAt(screenPoint))
            return found;
    // A control without a machine does not answer for itself, but its children above had their
    // chance.
    if (!FStateMachine) return nullptr;
    const TD3DVector local = ScreenToLocal(screenPoint);
    return FStateMachine->IsInteractiveAt(local) && ContainsLocalPoint(local) ? this : nullptr;
}

void TXalWinControl::Click() {
    if (FStateMachine) FStateMachine->Click();
    else LaunchOnClickList();
}

// Entries that are not notify events are skipped. ParamObject is read again for each event, so one
// that changes it affects those after it.
void TXalWinControl::LaunchOnClickList() {
    if (!FOnClickList) return;
    // The list is shared with the definition: read its count at each step.
    for (int i = 0; i < FOnClickList->GetCount() && !IsGone(); ++i)
        if (auto* event = dynamic_cast<TXalNotifyEventObject*>(FOnClickList->GetItem(i)))
            event->Notify(FParamObject, 0);
}

void TXalWinControl::OnHiddenChanged() {
    if (FStateMachine) FStateMachine->OnHiddenChanged();
}

void TXalWinControl::OnDisableChanged() {
    if (FStateMachine) FStateMachine->OnDisableChanged();
}

// ---------------------------------------------------------------------------------------------
// Placement

void TXalWinControl::OnSizeChanged() {
    Realign();
    // A clipping control keeps what is written below it inside its rectangle.
    if (FUseClipper)
        if (auto* clipper = dynamic_cast<TMobileSonTriangleExportFilterClipper*>(FMobileGeometric))
            clipper->SetClipBox({0, 0, -1}, {FLocalWidth, FLocalHeight, 1}, false);
}

void TXalWinControl::OnParentSizeChanged() { Realign(); }

// Only x and y are used by Realign; z is merely kept for GetDesiredPosition.
void TXalWinControl::SetDesiredPosition(float x, float y, float z) {
    FPositionDesiree = {x, y, z};
    Realign();
}

// An alignment replaces the desired position altogether. Without one, a value set through
// SetLocal_Left lasts until the next realign: with a desired x of 10, a left set to 50 returns to
// 10 when the width changes.
void TXalWinControl::Realign() {
    if (FAlignement) FAlignement->Align(this);
    else SetLeftTop(FPositionDesiree.x, FPositionDesiree.y);
}

void TXalWinControl::SetLeftTop(float left, float top) {
    if (left == FLocalLeft && top == FLocalTop) return;
    FLocalLeft = left;
    FLocalTop = top;
    ApplyPosition();
}

// The two offsets cancel at the corner. With left 100, width 40 and PropCentreX 0.5, the position
// is 120 and the post-translation -20, so local x 0 lands on 100 while the pivot is at 120.
void TXalWinControl::ApplyPosition() {
    if (FTranslatable)
        FTranslatable->SetXalPosition({FLocalLeft + FLocalWidth * FLocalPropCentreX,
                                       FLocalTop + FLocalHeight * FLocalPropCentreY, 1.0f});
    if (FPostTranslatable)
        FPostTranslatable->SetXalPostTranslation({-(FLocalPropCentreX * FLocalWidth),
                                                  -(FLocalPropCentreY * FLocalHeight), 0.0f});
}

void TXalWinControl::SizeChanged() {
    OnSizeChanged();
    if (IsGone() || !FFilsList) return;
    TXalListBookMark* mark = FFilsList->CreateBookmark();
    mark->First();
    while (!mark->IsDone()) {
        static_cast<TXalWinControl*>(mark->GetCurrentData())->OnParentSizeChanged();
        if (IsGone()) break;
        mark->Next();
    }
    XalFree(mark);
}

void TXalWinControl::SetLocal_Top(float v) {
    if (v == FLocalTop) return;
    FLocalTop = v;
    ApplyPosition();
}
void TXalWinControl::SetLocal_Left(float v) {
    if (v == FLocalLeft) return;
    FLocalLeft = v;
    ApplyPosition();
}
// The field is stored before SizeChanged runs, so an alignment that sets the same width again
// returns at once instead of recursing.
void TXalWinControl::SetLocal_Width(float v) {
    if (v == FLocalWidth) return;
    FLocalWidth = v;
    SizeChanged();
}
void TXalWinControl::SetLocal_Height(float v) {
    if (v == FLocalHeight) return;
    FLocalHeight = v;
    SizeChanged();
}
void TXalWinControl::SetLocal_PropCentreX(float v) {
    if (v == FLocalPropCentreX) return;
    FLocalPropCentreX = v;
    ApplyPosition();
}
void TXalWinControl::SetLocal_PropCentreY(float v) {
    if (v == FLocalPropCentreY) return;
    FLocalPropCentreY = v;
    ApplyPosition();
}

// Passing null puts the control back at its desired position.
void TXalWinControl::SetAlignement(TXalWinControlAlignement* alignement) {
    if (alignement == FAlignement) return;
    FAlignement = alignement;
    Realign();
}

// ---------------------------------------------------------------------------------------------
// Visibility and state

bool TXalWinControl::IsVisible() const { return FMobileGeometric && FMobileGeometric->IsVisible(); }

// Not the opposite of IsVisible: without a geometric node both are false.
bool TXalWinControl::GetHidden() const { return FMobileGeometric && FMobileGeometric->IsHidden(); }

// Refreshes even when the flag already had this value, but handlers run only if the effective
// visibility changed; hiding a control under a hidden parent notifies nobody.
void TXalWinControl::SetHidden(bool hidden) {
    if (!FMobileGeometric) return;
    if (FMobileGeometric->IsHidden() != hidden) FMobileGeometric->SetHidden(hidden);
    RefreshVisibility();
}

// Concerns this control alone: unlike visibility, the change is not passed on to the children.
void TXalWinControl::SetDisable(bool disable) {
    if (disable == FDisable) return;
    FDisable = disable;
    OnDisableChanged();
}

// ---------------------------------------------------------------------------------------------
// Mouse tests

TD3DVector TXalWinControl::ScreenToLocal(const TD3DVector& screenPoint) {
    if (!FMobileGeometric) return screenPoint;
    // Fetched before the count, so that a recompute made by this call would already be included in
    // the stamp.
    const TD3DMatrix& world = FMobileGeometric->GetMatrixRef();
    // The recompute count moves whenever the world matrix is computed again (this node moved,
    // or an ancestor did: a scrolled parent).
    const uint32_t stamp = FMobileGeometric->GetRecomputeCount();
    // The valid flag covers the first call, when the initial stamp of 0 could equal the node's
    // real count.
    if (!FInverseValid || stamp != FInverseStamp) {
        MatrixInverse(world, FInverseWorld);
        FInverseStamp = stamp;
        FInverseValid = true;
    }
    TD3DVector local;
    VecTransformPoint(screenPoint, FInverseWorld, local);
    return local;
}

// ---------------------------------------------------------------------------------------------
// Children

TXalWinControl* TXalWinControl::GetFils(int i) const {
    TXalListNode* n = FFilsList ? FFilsList->GetNode(i) : nullptr;
    return n ? static_cast<TXalWinControl*>(n->GetData()) : nullptr;
}

void TXalWinControl::FirstFils() {
    if (FFilsBookmark) FFilsBookmark->First();
}
void TXalWinControl::NextFils() {
    if (FFilsBookmark) FFilsBookmark->Next();
}
// Without a bookmark, before Create or after the kill, the walk counts as finished, so a loop over
// the children ends at once.
bool TXalWinControl::IsDoneFils() const { return !FFilsBookmark || FFilsBookmark->IsDone(); }
TXalWinControl* TXalWinControl::CurrentFils() const {
    return FFilsBookmark ? static_cast<TXalWinControl*>(FFilsBookmark->GetCurrentData()) : nullptr;
}
