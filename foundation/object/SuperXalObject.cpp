#include "foundation/object/SuperXalObject.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/memory/ObjectMemory.h"
#include "foundation/object/ObjectPropertyExplorer.h"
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

// The spies of each watched object, and the spies whose object was released: released-ness
// belongs to a spy, not to an address, so two spies of one object and a new object at a freed
// one's address each keep their own answer.
// A set: a release of many watched objects (XalFreeEachOnce) asks and forgets one spy each, so a
// list made every answer a walk over all the others.
struct TSpyState {
    std::unordered_multimap<const TSuperXalObject*, const TXalReleaseSpy*> Watching;
    std::unordered_set<const TXalReleaseSpy*> Released;
};
TSpyState& Spies() {
    static TSpyState state;
    return state;
}
void SpyHook(TSuperXalObject* o) {
    TSpyState& s = Spies();
    auto [b, e] = s.Watching.equal_range(o);
    for (auto it = b; it != e; ++it) s.Released.insert(it->second);
    s.Watching.erase(b, e);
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
    Spies().Watching.emplace(o, this);
    XalWatchRelease(o, &SpyHook);
}

bool TXalReleaseSpy::Released() const {
    return Spies().Released.count(this) != 0;
}

TXalReleaseSpy::~TXalReleaseSpy() {
    TSpyState& s = Spies();
    if (s.Released.erase(this) != 0) return;
    auto [b, e] = s.Watching.equal_range(FObject);
    for (auto it = b; it != e; ++it)
        if (it->second == this) {
            s.Watching.erase(it);
            break;
        }
    // The last spy of a live object takes the hook away.
    if (FObject && s.Watching.count(FObject) == 0) XalUnwatchRelease(FObject, &SpyHook);
}

// ---- release of a set, each once ----
namespace {
// One release of many objects at once. Its members carry FLAG_IN_RELEASE_SET until they go, so a
// member released by another's release is found here by one lookup, and every other release
// tests one bit. The lookup table over the members' addresses is built only when something asks
// (a member released inside another's release, an object listed twice while an outer set runs):
// a load's release mostly asks nothing.
class TReleaseSet {
public:
    explicit TReleaseSet(TReleaseSet* outer, size_t expected) : FOuter(outer) {
        FMembers.reserve(expected);
        FGone.reserve(expected);
    }
    TReleaseSet(const TReleaseSet&) = delete;
    TReleaseSet& operator=(const TReleaseSet&) = delete;

    void Add(TSuperXalObject* o) {
        if (o->HasAnyFlag(TSuperXalObject::FLAG_IN_RELEASE_SET)) {
            // Without an outer set the bit is this set's own: listed twice.
            if (!FOuter || Find(o) >= 0) return;
        }
        o->SetFlags(TSuperXalObject::FLAG_IN_RELEASE_SET, true);
        FMembers.push_back(o);
        FGone.push_back(0);
        if (FSlots.empty()) return;
        if (FMembers.size() * 2 > FSlots.size()) Rebuild();
        else Place(o, uint32_t(FMembers.size() - 1));
    }
    size_t Size() const { return FMembers.size(); }
    // Member i unless it went meanwhile; it is then counted gone (the set releases it).
    TSuperXalObject* Take(size_t i) {
        if (FGone[i]) return nullptr;
        FGone[i] = 1;
        TSuperXalObject* o = FMembers[i];
        if (!FOuter || !FOuter->HasInChain(o)) o->SetFlags(TSuperXalObject::FLAG_IN_RELEASE_SET, false);
        return o;
    }
    // A member of this set or of an outer one is being released.
    void Released(const TSuperXalObject* o) {
        for (TReleaseSet* s = this; s; s = s->FOuter) {
            const long i = s->Find(o);
            if (i >= 0) s->FGone[size_t(i)] = 1;
        }
    }
    // The members still alive (a release threw) leave this set, and keep the bit only for an outer
    // set that has them.
    void Close() {
        for (size_t i = 0; i < FMembers.size(); ++i)
            if (!FGone[i] && !(FOuter && FOuter->HasInChain(FMembers[i])))
                FMembers[i]->SetFlags(TSuperXalObject::FLAG_IN_RELEASE_SET, false);
    }
    TReleaseSet* Outer() const { return FOuter; }

private:
    struct TSlot {
        const TSuperXalObject* Key = nullptr;
        uint32_t Index = 0;
    };
    static size_t Hash(const TSuperXalObject* o) { return size_t((uintptr_t(o) >> 4) * 0x9E3779B97F4A7C15ull >> 20); }

    bool HasInChain(const TSuperXalObject* o) {
        for (TReleaseSet* s = this; s; s = s->FOuter)
            if (s->Find(o) >= 0) return true;
        return false;
    }
    // The place of a member (gone or not), or -1.
    long Find(const TSuperXalObject* o) {
        if (FSlots.empty()) Rebuild();
        const size_t mask = FSlots.size() - 1;
        for (size_t k = Hash(o) & mask;; k = (k + 1) & mask) {
            if (FSlots[k].Key == o) return long(FSlots[k].Index);
            if (!FSlots[k].Key) return -1;
        }
    }
    void Place(const TSuperXalObject* o, uint32_t index) {
        const size_t mask = FSlots.size() - 1;
        size_t k = Hash(o) & mask;
        while (FSlots[k].Key) k = (k + 1) & mask;
        FSlots[k] = {o, index};
    }
    // A table at most half full, holding the members listed so far.
    void Rebuild() {
        size_t cap = 16;
        while (cap < FMembers.capacity() * 2) cap *= 2;
        FSlots.assign(cap, TSlot{});
        for (size_t i = 0; i < FMembers.size(); ++i) Place(FMembers[i], uint32_t(i));
    }

    TReleaseSet* FOuter;
    std::vector<TSuperXalObject*> FMembers;
    std::vector<uint8_t> FGone;
    std::vector<TSlot> FSlots;  // open addressing over the members' addresses, built on demand
};

// The innermost release of a set that runs.
TReleaseSet*& ActiveReleaseSet() {
    static TReleaseSet* active = nullptr;
    return active;
}

void NoteSetMemberReleased(TSuperXalObject* o) {
    o->SetFlags(TSuperXalObject::FLAG_IN_RELEASE_SET, false);
    if (TReleaseSet* s = ActiveReleaseSet()) s->Released(o);
}
}  // namespace

void XalFreeEachOnce(const std::vector<TSuperXalObject*>& objects) {
    TReleaseSet set(ActiveReleaseSet(), objects.size());
    for (TSuperXalObject* o : objects)
        if (o) set.Add(o);
    struct TActive {
        TReleaseSet& Set;
        explicit TActive(TReleaseSet& s) : Set(s) { ActiveReleaseSet() = &s; }
        ~TActive() {
            Set.Close();
            ActiveReleaseSet() = Set.Outer();
        }
    } active(set);
    for (size_t i = 0; i < set.Size(); ++i)
        if (TSuperXalObject* o = set.Take(i)) XalFree(o);
}

void TSuperXalObject::XalDestroy() {
    if (FFlags & (FLAG_RELEASE_WATCHED | FLAG_IN_RELEASE_SET)) {
        if (FFlags & FLAG_IN_RELEASE_SET) NoteSetMemberReleased(this);
        if (FFlags & FLAG_RELEASE_WATCHED) RunReleaseWatch(this);
    }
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
