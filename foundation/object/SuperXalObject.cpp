#include "foundation/object/SuperXalObject.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <set>
#include <unordered_map>
#include <vector>

#include "foundation/memory/MemoryPoison.h"
#include "foundation/memory/ObjectMemory.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/object/ReleaseSet.h"
#include "foundation/memory/PileAlloc.h"

namespace {
int gCreatingForLoad = 0;
int gCreatingForCopy = 0;


TImmediateFreeQuery gImmediateQuery = nullptr;
TDeferredReleaseHandler gDeferredHandler = nullptr;

TCloneFn gClone = nullptr;
TCloneDeepFn gCloneDeep = nullptr;
TMemMonitorFn gMemReg = nullptr;
TMemMonitorFn gMemUnreg = nullptr;

TSuperDemoFlaggerForRessourceGenerator* gRessourceFilter = nullptr;
TRessourceVisitFn gRessourceVisit = nullptr;
void* gRessourceVisitCtx = nullptr;

std::set<std::string>& TypeInfoRegistered() {
    static std::set<std::string> s;
    return s;
}
}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperXalObjectSingleton)
void TSuperXalObjectSingleton::BindProperties(TPropertyBinder<TSuperXalObjectSingleton>&) {}
XAL_IMPLEMENT_CLASS(TSuperXalObjectNoMemCount)
XAL_IMPLEMENT_CLASS(TSuperDemoFlaggerForRessourceGenerator)

TXalClassRef TSuperXalObject::StaticClass() {
    static const TXalClass klass(
        "TSuperXalObject", nullptr, sizeof(TSuperXalObject), xal_detail::FactoryPtr<TSuperXalObject>(),
        [](TXalClass& k) {
            TPropertyBinder<TSuperXalObject> b(k);
            TSuperXalObject::BindProperties(b);
        },
        &TSuperXalObject::RegisterQDLTypeInfo, xal_detail::OriginOf<TSuperXalObject, void>(__FILE__));
    return &klass;
}
[[maybe_unused]] static const TXalClassRef xal_enrol_TSuperXalObject = TSuperXalObject::StaticClass();
void TSuperXalObject::BindProperties(TPropertyBinder<TSuperXalObject>&) {}

void* TSuperXalObject::operator new(size_t size) { return XalRootAlloc(size); }
void TSuperXalObject::operator delete(void* p, size_t size) { XalRootFree(p, size); }

TSuperXalObject::TSuperXalObject() {
    // Bit 7 marks memory that really came from the pile: an overflowing pile serves from the
    // object arena instead, and such objects follow the ordinary release. The address test
    // comes first: it settles almost every object without the rest.
    TPileAlloc* pile = PileAllocIfAny();
    if (pile && pile->Contains(this) && pile->IsActive()) FFlags |= FLAG_FROM_PILE;
}

namespace {
using TWatchMap = std::unordered_map<const TSuperXalObject*, std::vector<TReleaseWatchHook>>;
TWatchMap* gReleaseWatch = nullptr;

void RunReleaseWatch(TSuperXalObject* o) {
    o->SetFlags(TSuperXalObject::FLAG_RELEASE_WATCHED, false);
    if (!gReleaseWatch) return;
    auto it = gReleaseWatch->find(o);
    if (it == gReleaseWatch->end()) return;
    const std::vector<TReleaseWatchHook> hooks = std::move(it->second);
    gReleaseWatch->erase(it);
    for (TReleaseWatchHook h : hooks) h(o);
}

// The spies of each watched object, by the place where each keeps its object. Released-ness
// belongs to a spy, not to an address, so two spies of one object and a new object at a freed
// one's address each keep their own answer: the release marks the pointer each spy holds (its
// low bit; objects are aligned), and the spy forgets it.
using TSpyMap = std::unordered_multimap<const TSuperXalObject*, TSuperXalObject**>;
TSpyMap& Spies() {
    static TSpyMap spies;
    return spies;
}
constexpr uintptr_t kSpyReleased = 1;
void SpyHook(TSuperXalObject* o) {
    TSpyMap& s = Spies();
    auto [b, e] = s.equal_range(o);
    for (auto it = b; it != e; ++it) *it->second = reinterpret_cast<TSuperXalObject*>(uintptr_t(o) | kSpyReleased);
    s.erase(b, e);
}
}  // namespace

void XalWatchRelease(TSuperXalObject* o, TReleaseWatchHook hook) {
    if (!o || !hook) return;
    if (!gReleaseWatch) gReleaseWatch = new TWatchMap();
    std::vector<TReleaseWatchHook>& hooks = (*gReleaseWatch)[o];
    if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
    o->SetFlags(TSuperXalObject::FLAG_RELEASE_WATCHED, true);
}

void XalUnwatchRelease(const TSuperXalObject* o, TReleaseWatchHook hook) {
    if (!gReleaseWatch) return;
    auto it = gReleaseWatch->find(o);
    if (it == gReleaseWatch->end()) return;
    std::vector<TReleaseWatchHook>& hooks = it->second;
    hooks.erase(std::remove(hooks.begin(), hooks.end(), hook), hooks.end());
    if (hooks.empty()) {
        gReleaseWatch->erase(it);
        const_cast<TSuperXalObject*>(o)->SetFlags(TSuperXalObject::FLAG_RELEASE_WATCHED, false);
    }
}

bool XalIsReleaseWatched(const TSuperXalObject* o) { return gReleaseWatch && gReleaseWatch->count(o) != 0; }

TXalReleaseSpy::TXalReleaseSpy(TSuperXalObject* o) : FObject(o) {
    if (!o) return;
    Spies().emplace(o, &FObject);
    XalWatchRelease(o, &SpyHook);
}

bool TXalReleaseSpy::Released() const { return (uintptr_t(FObject) & kSpyReleased) != 0; }

TXalReleaseSpy::~TXalReleaseSpy() {
    if (!FObject || Released()) return;
    TSpyMap& s = Spies();
    auto [b, e] = s.equal_range(FObject);
    for (auto it = b; it != e; ++it)
        if (it->second == &FObject) {
            s.erase(it);
            break;
        }
    // The last spy of a live object takes the hook away.
    if (s.count(FObject) == 0) XalUnwatchRelease(FObject, &SpyHook);
}

// ---- release of a set, each once ----
namespace {
// The addresses of the objects released while a set runs: one bit per 16 bytes, in blocks of
// 128 KB of address space found through a table at most a quarter full (a load's objects lie
// close together, in a few regions far apart). Nothing here reads an object. Its memory comes
// from the general arena: after a load's frees, the C library spent microseconds sorting its
// free chunks on each 1 KB request, more than the whole marking.
class TGoneAddresses {
public:
    TGoneAddresses() = default;
    TGoneAddresses(const TGoneAddresses&) = delete;
    TGoneAddresses& operator=(const TGoneAddresses&) = delete;
    ~TGoneAddresses() {
        for (size_t i = 0; i < FSlotCount; ++i)
            if (FSlots[i].Key) XalHeapFree(FSlots[i].Block, sizeof(TBlock));
        XalHeapFree(FSlots, FSlotCount * sizeof(TSlot));
    }

    // False when it was marked already.
    bool Mark(uintptr_t p) {
        TBlock* b = Cached(p >> kBlockShift);
        if (!b) b = Add(p >> kBlockShift);
        uint64_t& w = b->Bits[(p >> (kGrainShift + 6)) & (kWords - 1)];
        const uint64_t bit = uint64_t(1) << ((p >> kGrainShift) & 63);
        if (w & bit) return false;
        w |= bit;
        return true;
    }
    bool Contains(uintptr_t p) {
        const TBlock* b = Cached(p >> kBlockShift);
        return b && (b->Bits[(p >> (kGrainShift + 6)) & (kWords - 1)] >> ((p >> kGrainShift) & 63) & 1u);
    }

private:
    // One bit per 16 bytes: a root object takes at least 16 bytes, so two objects that lived at
    // the same time never share a bit, and a member (alive when the set began) is told apart
    // from every object released before it.
    static constexpr int kGrainShift = 4;
    static_assert(sizeof(TSuperXalObject) >= (size_t(1) << kGrainShift));
    static constexpr int kBlockShift = 17;
    static constexpr size_t kWords = (size_t(1) << kBlockShift) >> kGrainShift >> 6;
    struct TBlock {
        uint64_t Bits[kWords] = {};
    };
    struct TSlot {
        uintptr_t Key = 0;  // never 0 for a block of real objects
        TBlock* Block = nullptr;
    };
    static size_t Hash(uintptr_t key) { return size_t(key * 0x9E3779B97F4A7C15ull >> 40); }
    // The blocks met last, by the low bits of their keys: a set's walk, what its members own
    // and the entries a release drops elsewhere (the database's) each go through a region of
    // their own, so one cursor would change at almost every release.
    TBlock* Cached(uintptr_t key) {
        TRecent& r = FRecent[key & (kRecent - 1)];
        if (r.Key != key) r = {key, Find(key)};
        return r.Block;
    }
    TBlock* Find(uintptr_t key) const {
        if (!FSlotCount) return nullptr;
        const size_t mask = FSlotCount - 1;
        for (size_t k = Hash(key) & mask;; k = (k + 1) & mask) {
            if (FSlots[k].Key == key) return FSlots[k].Block;
            if (FSlots[k].Key == 0) return nullptr;
        }
    }
    TBlock* Add(uintptr_t key) {
        // One block each: a large one would be fresh pages, whose first touch costs more than
        // the marking itself.
        TBlock* b = new (XalHeapAlloc(sizeof(TBlock))) TBlock();
        if (++FBlockCount * 4 > FSlotCount) {
            TSlot* old = FSlots;
            const size_t oldCount = FSlotCount;
            FSlotCount = std::max<size_t>(64, oldCount * 2);
            FSlots = static_cast<TSlot*>(XalHeapAlloc(FSlotCount * sizeof(TSlot)));
            std::uninitialized_value_construct_n(FSlots, FSlotCount);
            for (size_t i = 0; i < oldCount; ++i)
                if (old[i].Key) Place(old[i]);
            XalHeapFree(old, oldCount * sizeof(TSlot));
        }
        Place({key, b});
        FRecent[key & (kRecent - 1)] = {key, b};
        return b;
    }
    void Place(const TSlot& slot) {
        const size_t mask = FSlotCount - 1;
        size_t k = Hash(slot.Key) & mask;
        while (FSlots[k].Key) k = (k + 1) & mask;
        FSlots[k] = slot;
    }
    TSlot* FSlots = nullptr;  // open addressing by block
    size_t FSlotCount = 0, FBlockCount = 0;
    static constexpr size_t kRecent = 16;
    struct TRecent {
        uintptr_t Key = 0;
        TBlock* Block = nullptr;
    };
    TRecent FRecent[kRecent];
};

// One release of many objects at once, over the caller's lists (a load's release lists tens of
// thousands: a copy of them was a fair part of its cost). The set does not list its members
// beforehand: it marks the address of every object released while it runs (its own members as
// it takes them, the rest in TSuperXalObject::XalDestroy) and skips a member whose address is
// marked. A member was alive when the set began, so no other object held its address before it
// went: a marked address is its own release, by another's or by an earlier listing.
class TReleaseSet {
public:
    TReleaseSet(TReleaseSet* outer, const std::vector<TSuperXalObject*>& first, const std::vector<TSuperXalObject*>& then,
                bool (*thenIf)(TSuperXalObject*))
        : FOuter(outer), FFirst(first), FThen(then), FThenIf(thenIf) {}
    TReleaseSet(const TReleaseSet&) = delete;
    TReleaseSet& operator=(const TReleaseSet&) = delete;

    void ReleaseAll() {
        for (size_t i = 0; i < FFirst.size(); ++i) Take(FFirst[i], false);
        // Every object of the first list is marked by now, so the test is asked only of the others
        // (asking reads the object), and only of those still there.
        for (size_t i = 0; i < FThen.size(); ++i) Take(FThen[i], true);
        FCurrent = nullptr;
    }
    // An object is being released: its address is marked in this set and every outer one (the
    // one this set releases itself is marked already).
    void NoteGone(const TSuperXalObject* o) {
        for (TReleaseSet* s = this; s; s = s->FOuter)
            if (o != s->FCurrent) s->FGone.Mark(uintptr_t(o));
    }
    TReleaseSet* Outer() const { return FOuter; }
    bool IsOnlyReleasing(const TSuperXalObject* o) const { return o == FCurrent && !FOuter; }
#if defined(XAL_ADDRESS_SANITIZER)
    // An object released unseen (XalFreeUnlisted) while this set and every outer one run: a
    // member at that address would be a live object the set frees or reads, which the arenas
    // hide. Sanitized builds keep the addresses and stop at such a member.
    void NoteUnlisted(const TSuperXalObject* o) {
        for (TReleaseSet* s = this; s; s = s->FOuter) s->FUnlisted.Mark(uintptr_t(o));
    }
#endif

private:
    void Take(TSuperXalObject* o, bool asked) {
        if (!o) return;
#if defined(XAL_ADDRESS_SANITIZER)
        if (!FGone.Contains(uintptr_t(o)) && FUnlisted.Contains(uintptr_t(o))) {
            std::fprintf(stderr, "A release set lists an object released unlisted (at %p): XalFreeUnlisted is only for "
                                 "objects no list holds\n", static_cast<const void*>(o));
            std::abort();
        }
#endif
        if (asked && FThenIf && (FGone.Contains(uintptr_t(o)) || !FThenIf(o))) return;
        if (!FGone.Mark(uintptr_t(o))) return;
        FCurrent = o;
        XalFree(o);
    }

    TReleaseSet* FOuter;
    const std::vector<TSuperXalObject*>& FFirst;
    const std::vector<TSuperXalObject*>& FThen;
    bool (*FThenIf)(TSuperXalObject*);
    TGoneAddresses FGone;
#if defined(XAL_ADDRESS_SANITIZER)
    TGoneAddresses FUnlisted;
#endif
    const TSuperXalObject* FCurrent = nullptr;  // the member this set is releasing
};

// The innermost release of a set that runs.
TReleaseSet*& ActiveReleaseSet() {
    static TReleaseSet* active = nullptr;
    return active;
}
}  // namespace

void XalFreeEachOnce(const std::vector<TSuperXalObject*>& first, const std::vector<TSuperXalObject*>& then,
                     bool (*thenIf)(TSuperXalObject* o)) {
    TReleaseSet set(ActiveReleaseSet(), first, then, thenIf);
    struct TActive {
        TReleaseSet& Set;
        explicit TActive(TReleaseSet& s) : Set(s) { ActiveReleaseSet() = &s; }
        ~TActive() { ActiveReleaseSet() = Set.Outer(); }
    } active(set);
    set.ReleaseAll();
}

void XalFreeUnlisted(TSuperXalObject* o) {
#if defined(XAL_ADDRESS_SANITIZER)
    if (TReleaseSet* set = ActiveReleaseSet(); set && o) set->NoteUnlisted(o);
#endif
    struct THidden {
        TReleaseSet* Sets = ActiveReleaseSet();
        THidden() { ActiveReleaseSet() = nullptr; }
        ~THidden() { ActiveReleaseSet() = Sets; }
    } hidden;
    XalFree(o);
}

void XalFreeEachOnce(const std::vector<TSuperXalObject*>& objects) {
    static const std::vector<TSuperXalObject*> none;
    XalFreeEachOnce(objects, none, nullptr);
}

void TSuperXalObject::XalDestroy() {
    // A release while sets run marks its address in them (the member a lone set takes it has
    // marked already).
    if (TReleaseSet* set = ActiveReleaseSet(); set && !set->IsOnlyReleasing(this)) set->NoteGone(this);
    if (FFlags & FLAG_RELEASE_WATCHED) RunReleaseWatch(this);
    if (FFlags & FLAG_IN_QDL_DATABASE) XalForgetFromDatabase(this);
    // Cheapest tests first: most releases happen with no collector installed.
    const bool immediate = !gDeferredHandler || (FFlags & FLAG_FROM_PILE) || XalIsImmediateFreeMode();
    ReleaseResources();
    // What the published properties declare they own goes with the object, whether or not
    // its class released it.
    XalReleaseAllOwnedProperties(this);
    if (immediate) {
        delete this;
    } else {
        gDeferredHandler(this);
    }
}

void TSuperXalObject::Free() { delete this; }

TColBlock* TSuperXalObject::SaveToQDL(const std::string& name) {
    const TSaveToQDLFn save = FoundationImports().SaveToQDLHook;
    if (!save) throw EXalClassError("no QDL text writer installed");
    return save(this, name);
}

int64_t TSuperXalObject::GetMemorySize() const { return GetClassMemorySize(); }
int64_t TSuperXalObject::GetTotalMemorySize() const { return GetClassMemorySize(); }
bool TSuperXalObject::RegisterInMemMonitor() { return gMemReg ? gMemReg(this) : true; }
bool TSuperXalObject::UnregisterFromMemMonitor() { return gMemUnreg ? gMemUnreg(this) : true; }

void TSuperXalObject::ReleaseRef() {
    if (GetRefCount() > 1) {
        SetRefCount(GetRefCount() - 1);
    } else {
        SetRefCount(GetRefCount() - 1);
        XalDestroy();
    }
}

TSuperXalObject* TSuperXalObject::Clone(TXalClassRef cls) const {
    if (!gClone) throw EXalClassError("no property copier installed");
    return gClone(this, cls ? cls : GetClassType());
}

TSuperXalObject* TSuperXalObject::CloneDeep(const std::vector<TSuperXalObject*>* toClone, bool cloneAll) const {
    if (!gCloneDeep) throw EXalClassError("no property copier installed");
    return gCloneDeep(this, toClone, cloneAll);
}

// ---- module-wide state ----
bool IsCreatingForLoad() { return gCreatingForLoad > 0; }
bool IsCreatingForCopy() { return gCreatingForCopy > 0; }
TCreatingForLoadScope::TCreatingForLoadScope() { ++gCreatingForLoad; }
TCreatingForLoadScope::~TCreatingForLoadScope() { --gCreatingForLoad; }

namespace xal_detail {
struct TCreatingForCopyScope {
    TCreatingForCopyScope() { ++gCreatingForCopy; }
    ~TCreatingForCopyScope() { --gCreatingForCopy; }
};
}  // namespace xal_detail

TSuperXalObject* TXalClass::Create() const {
    if (!FFactory) throw EXalClassError("class " + FName + " cannot be instantiated (abstract)");
    TSuperXalObject* o = FFactory();
    try {
        o->AfterConstruction();
    } catch (...) {
        o->Free();
        throw;
    }
    return o;
}

TSuperXalObject* TXalClass::CreateForLoad() const {
    TCreatingForLoadScope scope;
    return Create();
}

TSuperXalObject* TXalClass::CreateForCopy() const {
    xal_detail::TCreatingForCopyScope scope;
    return CreateForLoad();
}

TSuperXalObject* TXalClass::CreateInPile() const {
    XalBeginPile();
    try {
        TSuperXalObject* o = Create();
        XalEndPile();
        return o;
    } catch (...) {
        XalEndPile();
        throw;
    }
}

bool IsXalInstanceOf(const TSuperXalObject* o, TXalClassRef cls) {
    return o && cls && o->GetClassType()->InheritsFrom(cls);
}
int64_t XalGetMemorySize(const TSuperXalObject* o) { return o ? o->GetMemorySize() : 0; }
int64_t XalGetTotalMemorySize(const TSuperXalObject* o) { return o ? o->GetTotalMemorySize() : 0; }

void XalForgetFromDatabase(TSuperXalObject* o) {
    if (!o || !o->IsInQDLDatabase()) return;
    const TFoundationImports& i = FoundationImports();
    if (i.QDLForgetHook) i.QDLForgetHook(o, i.QDLForgetContext);
    o->SetInQDLDatabase(false);
}
std::string GetQDLName(const TSuperXalObject* o) {
    const TFoundationImports& i = FoundationImports();
    if (!o || !i.QDLNameHook) return {};
    return i.QDLNameHook(o, i.QDLNameContext);
}

void RegisterQDLTypeInfoOnce(TXalClassRef cls) {
    if (!cls) return;
    if (TypeInfoRegistered().insert(cls->ClassName()).second) cls->RegisterQDLTypeInfo();
}

void SetDeferredReleaseHooks(TImmediateFreeQuery query, TDeferredReleaseHandler handler) {
    gImmediateQuery = query;
    gDeferredHandler = handler;
}
bool XalIsImmediateFreeMode() { return !gImmediateQuery || gImmediateQuery(); }

void SetCloneHooks(TCloneFn clone, TCloneDeepFn cloneDeep) { gClone = clone; gCloneDeep = cloneDeep; }
void SetMemMonitorHooks(TMemMonitorFn reg, TMemMonitorFn unreg) { gMemReg = reg; gMemUnreg = unreg; }

void TSuperXalObjectSingleton::AfterConstruction() {
    RegisterVarGlobal();
    TSuperXalObject::AfterConstruction();
}

void SetRessourceFilter(TSuperDemoFlaggerForRessourceGenerator* filter) { gRessourceFilter = filter; }
TSuperDemoFlaggerForRessourceGenerator* GetRessourceFilter() { return gRessourceFilter; }
void SetRessourceVisitor(TRessourceVisitFn fn, void* ctx) { gRessourceVisit = fn; gRessourceVisitCtx = ctx; }

static bool RessourceOwnerPasses(TSuperXalObject* o) {
    if (!o) return false;
    if (gRessourceFilter && !gRessourceFilter->AcceptsRessourceOwner(o)) return false;
    if (gRessourceVisit && !gRessourceVisit(o, gRessourceVisitCtx)) return false;
    return true;
}

void EnumRessources(TSuperXalObject* o, TNewList* list) {
    if (!RessourceOwnerPasses(o)) return;
    auto* e = dynamic_cast<IIXalRessourceEnumerable*>(o);
    if (!e) throw EXalClassError("EnumRessources: " + o->ClassName() + " names no resources");
    e->EnumerateRessources(list);
}

void EnumRessourcesIfAny(TSuperXalObject* o, TNewList* list) {
    if (!RessourceOwnerPasses(o)) return;
    if (auto* e = dynamic_cast<IIXalRessourceEnumerable*>(o)) e->EnumerateRessources(list);
}
