#include "foundation/object/PublishedPropertyCopier.h"

#include <algorithm>
#include <unordered_map>

#include "foundation/containers/NewList.h"
#include "foundation/text/NewStringList.h"

XAL_IMPLEMENT_CLASS(TPublishedPropertyCopier)
XAL_IMPLEMENT_CLASS(TPublishedPropertyCopier_WithCloning)

namespace {
// Sources whose clone is being filled, with that clone. An unnamed object that refers back to
// one of them (directly or through others) gets the clone in progress instead of starting the
// same copy again without end.
std::unordered_map<const TSuperXalObject*, TSuperXalObject*>& ClonesInProgress() {
    static std::unordered_map<const TSuperXalObject*, TSuperXalObject*> m;
    return m;
}

struct TInProgress {
    const TSuperXalObject* Src;
    TInProgress(const TSuperXalObject* s, TSuperXalObject* d) : Src(s) { ClonesInProgress()[s] = d; }
    ~TInProgress() { ClonesInProgress().erase(Src); }
};

TSuperXalObject* CloneInProgress(const TSuperXalObject* v) {
    auto it = ClonesInProgress().find(v);
    return it == ClonesInProgress().end() ? nullptr : it->second;
}

void RunAfterCopy(const TSuperXalObject* src, TSuperXalObject* dst) {
    if (auto fn = dst->GetClassType()->FindAfterCopy()) fn(src, dst);
}

TSuperXalObject* CopierClone(const TSuperXalObject* src, TXalClassRef cls) {
    // A container copies its items its own way; its content property is not a reference.
    if (cls == src->GetClassType())
        if (TXalContainerCloneFn clone = XalContainerCloneOf(src)) return clone(src);
    TSuperXalObject* dst = cls->CreateForCopy();
    try {
        TInProgress guard(src, dst);
        AssignPublished(src, dst);
        if (src->GetClassType()->InheritsFrom(cls) || cls->InheritsFrom(src->GetClassType())) RunAfterCopy(src, dst);
    } catch (...) {
        XalFree(dst);
        throw;
    }
    return dst;
}

TSuperXalObject* CopierCloneDeep(const TSuperXalObject* src, const std::vector<TSuperXalObject*>* toClone, bool cloneAll) {
    TSuperXalObject* dst = src->GetClassType()->Create();
    try {
        TInProgress guard(src, dst);
        AssignPublishedWithCloning(src, dst, toClone, cloneAll);
        RunAfterCopy(src, dst);
    } catch (...) {
        XalFree(dst);
        throw;
    }
    return dst;
}

// Copiers live for one copy; they come from the pile when one is active.
template <class TCopier> struct TCopierHolder {
    TCopier* C;
    TCopierHolder() : C(static_cast<TCopier*>(TCopier::StaticClass()->CreateInPile())) {}
    ~TCopierHolder() { XalFree(C); }
};
}  // namespace

TSuperXalObject* TPublishedPropertyCopier::PlainCopy(TSuperXalObject* v) {
    if (!v || v->IsInQDLDatabase()) return v;
    if (TSuperXalObject* inProgress = CloneInProgress(v)) return inProgress;
    if (TXalContainerCloneFn clone = XalContainerCloneOf(v)) return clone(v);
    return v->Clone(nullptr);
}

TSuperXalObject* TPublishedPropertyCopier_WithCloning::CopyReference(TSuperXalObject* v) {
    if (v && (FCloneAll || !FToClone || std::find(FToClone->begin(), FToClone->end(), v) != FToClone->end())) {
        if (TSuperXalObject* inProgress = CloneInProgress(v)) return inProgress;
        return v->CloneDeep(FToClone, false);
    }
    return PlainCopy(v);
}

void TPublishedPropertyCopier::VisitString(O, int, const std::string& v, P p) { SetStrPropByName(FDestination, p->Name, v); }

void TPublishedPropertyCopier::SetOrdinal(int64_t v, P p) {
    // Same kind on both sides: chars and sets too, which the by-name ordinal setter refuses.
    const TXalPropInfo* d = FDestination ? FDestination->GetClassType()->FindProperty(p->Name) : nullptr;
    if (d && d->Kind == p->Kind) AssignOrdProp(FDestination, d, v);
}

void TPublishedPropertyCopier::VisitVariant(O, int, const TXalVariant& v, P p) {
    const TXalPropInfo* d = FDestination ? FDestination->GetClassType()->FindProperty(p->Name) : nullptr;
    if (d && d->Kind == TXalPropKind::Variant && d->CanWrite()) d->Accessor->SetVariant(FDestination, v);
    else SetVariantPropByName(FDestination, p->Name, v);
}

void TPublishedPropertyCopier::VisitSingle(O, int, float v, P p) { SetFloatPropByName(FDestination, p->Name, v); }
void TPublishedPropertyCopier::VisitDouble(O, int, double v, P p) { SetFloatPropByName(FDestination, p->Name, v); }

void TPublishedPropertyCopier::SetObject(TSuperXalObject* v, TRule rule, P p) {
    const TXalPropInfo* d = FDestination ? FDestination->GetClassType()->FindProperty(p->Name) : nullptr;
    if (!d) return;
    TSuperXalObject* const inProgress = v ? CloneInProgress(v) : nullptr;
    if (!d->OwnsObject()) {
        XalStoreObjectProp(FDestination, d, inProgress ? inProgress : v);
        return;
    }
    // A list or map whose items the property owns gets copies of the items it owns, for the
    // copy to own; the named objects it refers to are shared.
    TSuperXalObject* copy = v && d->OwnsItems() && !v->IsInQDLDatabase() && !inProgress
                                ? XalCopyContainer(v, TXalItemOwnership::Owns)
                                : nullptr;
    if (!copy) copy = rule == TRule::Reference ? CopyReference(v) : rule == TRule::Plain ? PlainCopy(v) : v;
    if (copy && copy == v) {
        TXalContainerCloneFn clone = XalContainerCloneOf(v);
        copy = clone ? clone(v) : v->Clone(nullptr);
    }
    // A copy made here that the property refuses has no other owner.
    if (!XalStoreObjectProp(FDestination, d, copy) && copy != inProgress) XalFree(copy);
}

const TXalExtraPropInfo* TPublishedPropertyCopier::DestExtra(X x) const {
    const TXalExtraPropInfo* d = FindExtraProperty(FDestination, x->Name);
    return (d && d->Kind == x->Kind) ? d : nullptr;
}

void TPublishedPropertyCopier::SetRaw(const void* v, X x) {
    if (const TXalExtraPropInfo* d = DestExtra(x)) XalWriteExtraProp(FDestination, d, v);
}

void TPublishedPropertyCopier::CopyContent(O source, TSuperXalObject* v, X x) {
    // A list's content property answers the list itself, and its setter copies the content:
    // hand over the source, never a clone that nobody would release.
    SetExtraObject(v == source ? v : PlainCopy(v), x);
}

void TPublishedPropertyCopier::SetExtraObject(TSuperXalObject* v, X x) {
    if (const TXalExtraPropInfo* d = DestExtra(x)) SetObjectExtraProp(FDestination, d, v);
}

void TPublishedPropertyCopier::SetPacket(TSuperXalObject* v, X x) {
    // The setter copies what it keeps: the packet is released after the visit.
    if (const TXalExtraPropInfo* d = DestExtra(x)) SetObjectExtraProp(FDestination, d, v);
}

void AssignPublished(const TSuperXalObject* source, TSuperXalObject* destination) {
    if (!source || !destination) return;
    TCopierHolder<TPublishedPropertyCopier> h;
    h.C->SetDestination(destination);
    h.C->Explore(const_cast<TSuperXalObject*>(source));
}

void AssignPublishedWithCloning(const TSuperXalObject* source, TSuperXalObject* destination,
                                const std::vector<TSuperXalObject*>* toClone, bool cloneAll) {
    if (!source || !destination) return;
    TCopierHolder<TPublishedPropertyCopier_WithCloning> h;
    h.C->SetDestination(destination);
    h.C->SetCloning(toClone, cloneAll);
    h.C->Explore(const_cast<TSuperXalObject*>(source));
}

namespace {
// "ContentList" of the lists: reads the list itself, writes by copying the content.
class TListContentAccessor final : public TXalExtraAccessor {
public:
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return true; }
    TSuperXalObject* GetObj(const TSuperXalObject* o) const override { return const_cast<TSuperXalObject*>(o); }
    void SetObj(TSuperXalObject* o, TSuperXalObject* v) const override {
        auto* src = dynamic_cast<TSuperNewList*>(v);
        if (src) static_cast<TSuperNewList*>(o)->SetContentList(src);
    }
};
class TStringListContentAccessor final : public TXalExtraAccessor {
public:
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return true; }
    TSuperXalObject* GetObj(const TSuperXalObject* o) const override { return const_cast<TSuperXalObject*>(o); }
    void SetObj(TSuperXalObject* o, TSuperXalObject* v) const override {
        auto* src = dynamic_cast<TNewStringList*>(v);
        if (src) static_cast<TNewStringList*>(o)->SetContentList(*src);
    }
};

void DeclareContent(TXalClassRef cls, TXalExtraKind kind, std::shared_ptr<TXalExtraAccessor> acc) {
    if (FindExtraPropertyOfClass(cls, "ContentList")) return;  // inherited from a list ancestor
    bool created = false;
    XalDeclareTypeInfo(cls, created).AddOwn("ContentList", kind, std::move(acc));
}

void DeclareListContent(TXalClassRef listClass) {
    DeclareContent(listClass, TXalExtraKind::ObjectList, std::make_shared<TListContentAccessor>());
}
}  // namespace

void InstallPropertyCopier() {
    SetCloneHooks(&CopierClone, &CopierCloneDeep);
    SetContentListTypeInfoHook(&DeclareListContent);
    DeclareListContent(TSuperNewList::StaticClass());
    DeclareContent(TNewStringList::StaticClass(), TXalExtraKind::StringList, std::make_shared<TStringListContentAccessor>());
}
