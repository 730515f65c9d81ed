/*
 * Keeps the tree of running orders: attaching children, passing the run from one to the next, and
 * tearing a branch down. The child list doubles as the progress state: a finished child is killed,
 * its kill unlinks its node, and the head of the list is then the next child to run. Control goes
 * down through Launch, Start and Resume and comes back up through Finish and the parent's
 * OnFilsFinished. An attached order owns one node in its parent's list; the simultaneous brain may
 * hold extra nodes for children of other parents, which it must drop when such a child goes.
 */
#include "world/orders/ContainerOrder.h"

#include "foundation/containers/NewList.h"
#include "world/units/Unit.h"

XAL_IMPLEMENT_CLASS(TXalListNode_ForContainerOrder)
XAL_IMPLEMENT_CLASS(TXalListWithAdd_ForContainerOrder)
XAL_IMPLEMENT_CLASS(TKillableList_BorrowedOrders)
XAL_IMPLEMENT_CLASS(TOrderCerveauSimultane)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TContainerOrder)
void TContainerOrder::BindProperties(TPropertyBinder<TContainerOrder>& b) {
    b.prop("_Published_OrderList", &TContainerOrder::GetPublishedOrderList, &TContainerOrder::SetPublishedOrderList);
    b.prop("_Published_IsInRun", &TContainerOrder::GetPublishedIsInRun, &TContainerOrder::SetPublishedIsInRun);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderCerveau)
void TOrderCerveau::BindProperties(TPropertyBinder<TOrderCerveau>& b) {
    b.prop("_Published_UnitBalise", &TOrderCerveau::GetPublishedUnitBalise, &TOrderCerveau::SetPublishedUnitBalise);
}

namespace {
// The nodes of a child list carry untyped data; this cast relies on their being made for orders
// alone, as AttachToPere and AddFilsOf do.
TContainerOrder* OrderOfFilsNode(TXalListNode* node) { return static_cast<TContainerOrder*>(node->GetData()); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// TContainerOrder

void TContainerOrder::AfterConstruction() {
    TKillableXalObject::AfterConstruction();
    // The mark steers OnFilsFinished: a restored order resumes a next child that was already in
    // run instead of starting it over.
    if (IsCreatingForLoad()) SetBit3(true);
}

void TContainerOrder::ReleaseResources() {
    // Released without a kill (a load that failed, a free order): nothing may point here.
    if (FNode) {
        XalFree(FNode);
        FNode = nullptr;
    }
    if (FPere && FPere->FCurrentFils == this) FPere->FCurrentFils = nullptr;
    if (FFilsList) {
        // The children lose their parent; they are freed by whoever holds them.
        for (TXalListNode* n = FFilsList->Head(); n; n = n->GetNext()) {
            TContainerOrder* f = OrderOfFilsNode(n);
            // The test spares a child this list only borrowed: its own node sits in its real
            // parent's list, and it must keep that parent.
            if (f->FNode == n) {
                f->FNode = nullptr;
                f->FPere = nullptr;
            }
        }
        XalFreeAndNil(FFilsList);
    }
    XalFreeAndNil(FPublishedList);
    TKillableXalObject::ReleaseResources();
}

TContainerOrder* TContainerOrder::CreateWithPere(TXalClassRef cls, TContainerOrder* pere) {
    // The class is known only at run time, so it is tested here; without the test the static_cast
    // below could treat a foreign object as an order.
    if (!cls || !cls->InheritsFrom(TContainerOrder::StaticClass()))
        throw EXalClassError("CreateWithPere needs an order class");
    auto* o = static_cast<TContainerOrder*>(cls->Create());
    if (!o) throw EXalClassError("order class " + cls->ClassName() + " cannot be built");
    o->AttachToPere(pere);
    return o;
}

TXalListWithAdd_ForContainerOrder* TContainerOrder::EnsureFilsList() {
    if (!FFilsList) FFilsList = XalNew<TXalListWithAdd_ForContainerOrder>();
    return FFilsList;
}

// Also moves an order between parents, since its node is unlinked before it is appended. Unit and
// brain are copied at this moment and into this order alone, so children already below it keep
// what they had. A nil parent makes no node and leaves unit and brain as they were.
void TContainerOrder::AttachToPere(TContainerOrder* pere) {
    FPere = pere;
    if (!pere) return;
    if (!FNode) FNode = XalNew<TXalListNode_ForContainerOrder>(this);
    FNode->Unlink();
    pere->EnsureFilsList()->AddLast(FNode);
    FUnit = pere->FUnit;
    FCerveau = pere->FCerveau;
}

TContainerOrder* TContainerOrder::GetFirstFils() const {
    return (FFilsList && FFilsList->Head()) ? OrderOfFilsNode(FFilsList->Head()) : nullptr;
}

// Counts from 0 by walking the nodes: with three children, 2 gives the last one and 3 gives nil.
TContainerOrder* TContainerOrder::GetFils(int i) const {
    if (!FFilsList || i < 0) return nullptr;
    TXalListNode* n = FFilsList->Head();
    while (n && i-- > 0) n = n->GetNext();
    return n ? OrderOfFilsNode(n) : nullptr;
}

void TContainerOrder::OnFilsFinished(TContainerOrder* fils) {
    // The kill must come first: it takes the child's node off the list, so the tests below see
    // only what is left. With children A and B, the end of A starts B, and the end of B empties
    // the list and finishes this order.
    fils->Kill();
    if (HasNoFils()) Finish();
    else if (IsRestored()) ResumeFirstFils();
    else StartFirstFils();
}

void TContainerOrder::StartFirstFils() {
    FCurrentFils = GetFirstFils();
    if (FCurrentFils) StartOrder(FCurrentFils);
}

void TContainerOrder::ResumeFirstFils() {
    FCurrentFils = GetFirstFils();
    if (!FCurrentFils) return;
    // A child saved while running is resumed; one whose turn had not come yet gets a normal start.
    if (FCurrentFils->IsInRun()) ResumeOrder(FCurrentFils);
    else StartOrder(FCurrentFils);
}

void TContainerOrder::Finish() {
    OnFinish();
    // The parent answers by killing this order, so nothing that uses the order may follow this
    // call.
    if (FPere && !FPere->IsBeingKilled()) FPere->OnFilsFinished(this);
}

void TContainerOrder::GetDebugText(std::string& text) const {
    text += "\r----------------------\r";
    text += ClassName();
    text += "\r";
    for (const TContainerOrder* a = FPere; a; a = a->FPere) {
        text += "\r";
        text += "Son of ";
        text += a->ClassName();
    }
    if (FUnit) {
        text += "\r";
        text += "Of UnitBalise ";
        text += FUnit->ClassName();
    }
}

void TContainerOrder::Launch() {
    SetIsInRun(true);
    DoLaunch();
}

void TContainerOrder::LaunchOrRelaunch() {
    if (IsInRun()) Relaunch();
    else Launch();
}

void TContainerOrder::Stop() {
    if (FCurrentFils) {
        TContainerOrder* c = FCurrentFils;
        // Forgotten before its kill, so that nothing the kill sets off still finds a dying child
        // as the current one.
        FCurrentFils = nullptr;
        c->Kill();
    }
    KillAllFils();
    SetIsInRun(false);
}

void TContainerOrder::StartOrder(TContainerOrder* order) {
    // The flag is set before Start, because Start may finish the order, and so get it killed,
    // before it returns.
    order->SetIsInRun(true);
    order->Start();
}

void TContainerOrder::WalkAllFils(bool resume) {
    if (!FFilsList) return;
    // A bookmark, not the list's own cursor: a child's start may walk this list again (it
    // finishes, its parent goes on) or kill siblings.
    TXalListBookMark* mark = FFilsList->CreateBookmark();
    mark->First();
    while (!mark->IsDone()) {
        TContainerOrder* f = OrderOfFilsNode(mark->GetCurrent());
        if (!f->IsDying()) {
            // On a plain start the children already in run are left alone, so a second
            // StartAllFils starts only those added since the first.
            if (!f->IsInRun()) StartOrder(f);
            else if (resume) ResumeOrder(f);
        }
        // Once this order is killed, OnKill frees the child list, so the bookmark must not be
        // moved on.
        if (IsBeingKilled()) break;
        mark->Next();
    }
    XalFree(mark);
}

void TContainerOrder::StartAllFils() { WalkAllFils(false); }
void TContainerOrder::ResumeAllFils() { WalkAllFils(true); }

void TContainerOrder::StartAllOrFinish() {
    if (HasNoFils()) Finish();
    else StartAllFils();
}

void TContainerOrder::ResumeAllOrFinish() {
    if (HasNoFils()) Finish();
    else ResumeAllFils();
}

void TContainerOrder::OnFilsFinishedParallel(TContainerOrder* fils) {
    // The siblings are running already, so none is started here; the order finishes only when the
    // last child is gone.
    fils->Kill();
    if (HasNoFils()) Finish();
}

void TContainerOrder::KillAllFils() {
    if (!FFilsList) return;
    // The head is read afresh on each round, because the kill of one child may take siblings out
    // as well and a remembered next node could be gone.
    while (TXalListNode* n = FFilsList->Head()) {
        TContainerOrder* f = OrderOfFilsNode(n);
        if (n == f->FNode && !f->IsDying()) {
            f->Kill();  // its node leaves this list and is freed
        } else {
            // A node this order made for a child of another parent: it goes first, so the
            // child's removal hook finds nothing left to free.
            XalFree(n);
            f->Kill();
        }
    }
}

void TContainerOrder::Kill() {
    if (IsDying() || IsXalDead()) return;
    // Unlinked first, so the parent's list no longer counts this order while its own teardown
    // runs; the node itself is freed later, in OnKill.
    if (FNode) FNode->Unlink();
    TKillableXalObject::Kill();
}

void TContainerOrder::OnKill() {
    TKillableXalObject::OnKill();
    if (FFilsList) {
        // The children go while this order's fields are still in place, because each child's kill
        // reaches back to its FPere to clear the current child.
        KillAllFils();
        XalFreeAndNil(FFilsList);
    }
    FCurrentFils = nullptr;
    if (FNode) {
        XalFree(FNode);
        FNode = nullptr;
    }
    if (FPere && FPere->FCurrentFils == this) FPere->FCurrentFils = nullptr;
}

TNewList* TContainerOrder::GetPublishedOrderList() const {
    // The list is rebuilt on every read, so a pointer kept from an earlier read is dead after this
    // line.
    XalFreeAndNil(FPublishedList);
    if (!FFilsList) return nullptr;
    FPublishedList = XalNew<TNewList>();
    for (TXalListNode* n = FFilsList->Head(); n; n = n->GetNext()) FPublishedList->Add(OrderOfFilsNode(n));
    return FPublishedList;
}

void TContainerOrder::SetPublishedOrderList(TNewList* list) {
    if (!list) return;
    for (int i = 0; i < list->GetCount(); ++i) {
        TSuperXalObject* o = list->GetItem(i);
        // Other objects are skipped, and so is this order, which would otherwise become its own
        // child. Each attachment appends, so the order of the list becomes the order of running.
        if (auto* order = dynamic_cast<TContainerOrder*>(o); order && order != this) order->AttachToPere(this);
    }
}

// ---------------------------------------------------------------------------------------------
// TOrderCerveau

void TOrderCerveau::InitWithUnitBalise(TUnit* unit) {
    FUnit = unit;
    // A brain is its own brain, and AttachToPere hands that pointer to the children; a child
    // attached before this call copies the old values.
    FCerveau = this;
    FPere = nullptr;
}

void TOrderCerveau::OnFilsFinished(TContainerOrder* fils) {
    fils->Kill();
    if (!HasNoFils()) StartFirstFils();
}

namespace {
void SetBrainAndUnitBelow(TContainerOrder* o, TContainerOrder* brain, TUnit* unit) {
    TXalListWithAdd_ForContainerOrder* l = o->GetFilsList();
    if (!l) return;
    for (TXalListNode* n = l->Head(); n; n = n->GetNext()) {
        auto* f = static_cast<TContainerOrder*>(n->GetData());
        f->SetCerveau(brain);
        f->SetUnit(unit);
        SetBrainAndUnitBelow(f, brain, unit);
    }
}
}  // namespace

void TOrderCerveau::SetBrainAndUnit() {
    FCerveau = this;
    SetBrainAndUnitBelow(this, this, FUnit);
}

void TOrderCerveau::XalLoaded() {
    TContainerOrder::XalLoaded();
    // SetPublishedUnitBalise changes only the brain's own pointer, and attached children keep what
    // they copied, so the whole tree is stamped once loading is done.
    SetBrainAndUnit();
}

// ---------------------------------------------------------------------------------------------
// TOrderCerveauSimultane

void TOrderCerveauSimultane::OnFilsFinished(TContainerOrder* fils) {
    fils->Kill();
    // A borrowed child's own parent is told by the child itself; this brain's node goes with
    // the kill through the borrowed list.
}

void TKillableList_BorrowedOrders::OnRemove(TKillableXalObject* member) {
    if (Brain) Brain->ForgetBorrowed(static_cast<TContainerOrder*>(member));
}

void TOrderCerveauSimultane::ForgetBorrowed(TContainerOrder* fils) {
    if (!FFilsList) return;
    for (TXalListNode* n = FFilsList->Head(); n; n = n->GetNext()) {
        // Only the nodes this brain made: the child's own node belongs to the child.
        if (n->GetData() != fils || n == fils->GetNode()) continue;
        // One node goes per call, and the walk ends at once because the node it stands on no
        // longer exists.
        XalFree(n);
        return;
    }
}

void TOrderCerveauSimultane::AddFilsOf(TContainerOrder* order) {
    TXalListWithAdd_ForContainerOrder* l = order ? order->GetFilsList() : nullptr;
    // The brain itself is refused: appending to the very list being walked would never come to an
    // end.
    if (!l || order == this) return;
    if (!FBorrowed) {
        FBorrowed = XalNew<TKillableList_BorrowedOrders>();
        FBorrowed->Brain = this;
    }
    EnsureFilsList();
    // The child gets a second node here while its own node, parent, unit and brain stay unchanged,
    // and adding does not start it. From children A, B and C with B dying, this list gains A and
    // C.
    for (TXalListNode* n = l->Head(); n; n = n->GetNext()) {
        TContainerOrder* f = OrderOfFilsNode(n);
        if (f->IsDying()) continue;
        FFilsList->AddLast(XalNew<TXalListNode>(f));
        FBorrowed->AddLast(f);
    }
}

void TOrderCerveauSimultane::RemoveFilsOf(TContainerOrder* order) {
    TXalListWithAdd_ForContainerOrder* l = order ? order->GetFilsList() : nullptr;
    if (!l || !FBorrowed) return;
    for (TXalListNode* n = l->Head(); n; n = n->GetNext()) {
        TContainerOrder* f = OrderOfFilsNode(n);
        // The removal hook frees this brain's node.
        FBorrowed->Remove(f);
    }
}

void TOrderCerveauSimultane::ReleaseResources() {
    if (FBorrowed) {
        FBorrowed->Brain = nullptr;
        XalFreeAndNil(FBorrowed);
    }
    TOrderCerveau::ReleaseResources();
}

void TOrderCerveauSimultane::OnKill() {
    // The borrowed children die with the brain as its own do; the list must not call back
    // into a brain that is tearing its child list down.
    if (FBorrowed) {
        FBorrowed->Brain = nullptr;
        FBorrowed->Kill();
        // The kill disposes of the list, so the pointer is only dropped, and a later
        // ReleaseResources finds nothing to free.
        FBorrowed = nullptr;
    }
    TOrderCerveau::OnKill();
}
