/*
 * Carries the state of one load: the objects built, the references still to fill in, the names
 * behind dotted references and the files depended on. While text is built, correctors are queued;
 * ResolveReferences runs them and then the binary fix-ups, and SendLoadNotifications is meant to
 * follow, when the objects are complete. Objects owned by a list or map are marked apart, because
 * notifications may release them and the final release must leave them to their owner. Releasing
 * the instance frees its bookkeeping, not the loaded objects; ReleaseLoadedText does that
 * separately.
 */
#include "qdl/db/QDLLoadInstance.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "qdl/db/Corrector.h"
#include "qdl/db/DependencyPacket.h"
#include "qdl/db/NotationPointee.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/QDLTables.h"
#include "qdl/model/XALBBase.h"
#include "qdl/parsing/ClassCast.h"
#include "foundation/object/XalTypeInfo.h"
#include "qdl/model/MemQDLObject.h"

XAL_IMPLEMENT_CLASS(TQDLLoadInstance)

namespace {
TQDLDatabase* Db() { return TQDLDatabase::Global(); }
constexpr int REFERENCE_SLOTS = 73;
}  // namespace

void TQDLLoadInstance::AfterConstruction() { TSuperXalObject::AfterConstruction(); }

// Takes over the corrector: it is either freed here or queued, so the caller must not use it after
// the call.
void TQDLLoadInstance::AddCorrector(TCorrector_With_QDLLoadInstance* c) {
    if (!c) return;
    // Nothing to write into: the corrector would do nothing.
    if (!c->GetTarget()) {
        XalFree(c);
        return;
    }
    c->LoadInstance = this;
    // The node is built again after the parse's nodes are freed: it stays with the instance.
    if (auto* adv = dynamic_cast<TAdvancedListCorrector*>(c); adv && adv->Node && adv->Node->IsInParseList())
        FNodesToAdopt.push_back(adv->Node);
    FCorrectors.push_back(c);
}

void TQDLLoadInstance::AddNameCorrector(const std::string& ns, const std::string& name, const std::string& propName,
                                        TSuperXalObject* target, const std::string& objectName, int32_t line) {
    auto* c = XalNew<TNameCorrector>(target, propName, name, ns);
    // The fields are filled in before AddCorrector, which frees the corrector straight away when
    // it has no target. The other helpers below keep the same order for that reason.
    c->ObjectName = objectName;
    c->Line = line;
    AddCorrector(c);
}

void TQDLLoadInstance::AddListCorrector(TNewList* list, int position, const std::string& ns, const std::string& name,
                                         bool ownsItems) {
    auto* c = XalNew<TListCorrector>(list, name, ns, position);
    c->OwnsItems = ownsItems;
    AddCorrector(c);
}

void TQDLLoadInstance::AddAdvancedListCorrector(TNewList* list, int position, const std::string& ns, TMemQDLBase* node,
                                                TSuperXalObject* father, bool ownsItems) {
    auto* c = XalNew<TAdvancedListCorrector>(list, ns, position, node, father);
    c->OwnsItems = ownsItems;
    AddCorrector(c);
}

void TQDLLoadInstance::AddDicoCorrector(TXalDico* dico, const std::string& key, const std::string& ns, const std::string& name,
                                        bool ownsItems) {
    auto* c = XalNew<TDicoCorrector>(dico, key, name, ns);
    c->OwnsItems = ownsItems;
    AddCorrector(c);
}

void TQDLLoadInstance::AddBinaryFixUp(TNotationPointee_LoadQDLBin_Common* f) {
    if (!f) return;
    // The instance becomes the owner: the fix-up is freed after it has run, or with the instance
    // if it never does.
    f->LoadInstance = this;
    FFixUps.push_back(f);
}

void TQDLLoadInstance::ResolveReferences() {
    // A corrector may queue others (a node built again holds a list of its own): they run in
    // the same pass, after those queued before them.
    struct TFreeRest {
        std::vector<TCorrector_With_QDLLoadInstance*>& List;
        // Index of the first corrector not yet handed out. With three queued and the second one
        // throwing, Next is 2: the catch below frees the second and this destructor the third.
        size_t Next = 0;
        ~TFreeRest() {
            // Abort leaves through here: the correctors not run yet go too.
            for (size_t i = Next; i < List.size(); ++i) XalFree(List[i]);
            List.clear();
        }
    } rest{FCorrectors};
    while (rest.Next < FCorrectors.size()) {
        // Next moves on before Correct runs, so a corrector that throws is not freed twice. The
        // pointer is copied out because Correct may append to the vector and move its storage; the
        // loop reads the size again on each turn for the same reason.
        TCorrector_With_QDLLoadInstance* c = FCorrectors[rest.Next++];
        try {
            c->Correct();
        } catch (...) {
            XalFree(c);
            throw;
        }
        // One failure marks the whole instance, and the correctors after it still run.
        if (c->Failed) Failed = 1;
        XalFree(c);
    }
    // Runs after the correctors, and not at all when one of them throws; the fix-ups then stay
    // queued until the instance is released.
    RunBinaryFixUps();
}

void TQDLLoadInstance::RunBinaryFixUps() {
    std::vector<TNotationPointee_LoadQDLBin_Common*> fixUps;
    // Swapped out first, so a fix-up queued by another lands in FFixUps and does not grow the
    // vector being walked.
    fixUps.swap(FFixUps);
    size_t next = 0;
    try {
        for (; next < fixUps.size(); ++next) {
            fixUps[next]->Correct();
            XalFree(fixUps[next]);
        }
    } catch (...) {
        // next still points at the fix-up that threw, so this loop frees that one along with those
        // not run.
        for (; next < fixUps.size(); ++next) XalFree(fixUps[next]);
        throw;
    }
}

std::vector<std::string> TQDLLoadInstance::ResolveCorrectors() {
    // The collector has to be in place before the correctors run, and its names are read before it
    // goes out of scope.
    TCorrectorErrorCollector collect;
    ResolveReferences();
    return collect.Names;
}

void TQDLLoadInstance::SendLoadNotifications(const TQDLLoadCallback& callback) {
    // A holder's notification may release an object its list owns (a preset list drops what
    // does not belong there): those objects are watched, and one released is notified no more.
    std::unordered_map<TSuperXalObject*, std::unique_ptr<TXalReleaseSpy>> spies;
    // The spies are made before the first notification, while the watched objects are still alive.
    for (TSuperXalObject* o : FOwnedByContainers) spies.emplace(o, std::make_unique<TXalReleaseSpy>(o));
    auto alive = [&spies](TSuperXalObject* o) {
        auto it = spies.find(o);
        // An object without a spy counts as alive. That covers objects no container owns and those
        // added to the instance while notifications run.
        return it == spies.end() || !it->second->Released();
    };
    // By index: a notification may build and load more objects into this instance.
    for (size_t i = 0; i < LoadedObjects.size(); ++i)
        if (alive(LoadedObjects[i])) LoadedObjects[i]->XalLoaded();
    // Three separate passes: no object gets this second call until the XalLoaded pass is over, and
    // the caller's callback comes after both.
    for (size_t i = 0; i < LoadedObjects.size(); ++i)
        if (alive(LoadedObjects[i])) LoadedObjects[i]->ReservedHook29();
    if (callback)
        for (size_t i = 0; i < LoadedObjects.size(); ++i)
            if (alive(LoadedObjects[i])) callback(LoadedObjects[i]);
}

std::vector<TSuperXalObject*> TQDLLoadInstance::TakeObjectList() {
    std::vector<TSuperXalObject*> r;
    // The list is moved out, so a second call returns an empty one. LoadedObjects keeps its own
    // pointers to the same objects.
    r.swap(TopLevelObjects);
    return r;
}

void TQDLLoadInstance::AppendLoadedObjects(std::vector<TSuperXalObject*>& out) const {
    out.insert(out.end(), LoadedObjects.begin(), LoadedObjects.end());
}

void TQDLLoadInstance::AppendLoadedObjects(TNewList* out) const {
    if (!out) return;
    for (TSuperXalObject* o : LoadedObjects) out->Add(o);
}

// ---- reference records ----
void TQDLLoadInstance::AddReference(const std::string& key, TSuperXalObject* record) {
    // Made with the first record, so a load without dotted references has no table, and
    // FindReference answers false at once.
    if (!FReferences) FReferences = XalNew<TXalDico>(REFERENCE_SLOTS);
    FReferences->Add(key, record);
}

bool TQDLLoadInstance::FindReference(const std::string& key, std::string& name) {
    if (!FReferences) return false;
    // A null result fails all three casts and so ends in false, leaving the caller's name
    // untouched.
    TSuperXalObject* r = FReferences->Find(key);
    if (auto* p = dynamic_cast<TNotationPointeeInfo*>(r)) name = p->ReferenceName;
    else if (auto* l = dynamic_cast<TNotationPointeeListInfo*>(r)) name = l->ReferenceName;
    else if (auto* d = dynamic_cast<TNotationPointeeDicoInfo*>(r)) name = d->ReferenceName;
    else return false;
    return true;
}

void TQDLLoadInstance::RecordPropertyReference(TSuperXalObject* o, const std::string& name, const TXalExtraPropInfo* extra,
                                               const TXalPropInfo* prop) {
    auto* r = XalNew<TNotationPointeeInfo>();
    r->Object = o;
    r->ReferenceName = name;
    r->Prop = prop;
    r->ExtraProp = extra;
    // A normal property decides the key when there is one, otherwise the extra property does;
    // look-ups must build the key the same way to find the record.
    AddReference(prop ? PropertyReferenceKey(o, prop) : ExtraPropertyReferenceKey(o, extra), r);
}

void TQDLLoadInstance::RecordListReference(TNewList* list, const std::string& name, int position) {
    auto* r = XalNew<TNotationPointeeListInfo>();
    r->List = list;
    r->ReferenceName = name;
    r->Position = position;
    // The key is made of the list and the position, so the record speaks of that place in the list
    // and not of the object standing there.
    AddReference(ListReferenceKey(list, position), r);
}

void TQDLLoadInstance::RecordDicoReference(TXalDico* dico, const std::string& name, const std::string& key) {
    auto* r = XalNew<TNotationPointeeDicoInfo>();
    r->Dico = dico;
    r->ReferenceName = name;
    r->Key = key;
    AddReference(DicoReferenceKey(dico, key), r);
}

bool TQDLLoadInstance::FindPropertyReference(const TSuperXalObject* o, const TXalPropInfo* prop, std::string& name) {
    return FindReference(PropertyReferenceKey(o, prop), name);
}
bool TQDLLoadInstance::FindExtraPropertyReference(const TSuperXalObject* o, const TXalExtraPropInfo* extra, std::string& name) {
    return FindReference(ExtraPropertyReferenceKey(o, extra), name);
}
bool TQDLLoadInstance::FindListReference(const TNewList* list, int position, std::string& name) {
    return FindReference(ListReferenceKey(list, position), name);
}
bool TQDLLoadInstance::FindDicoReference(const TXalDico* dico, const std::string& key, std::string& name) {
    return FindReference(DicoReferenceKey(dico, key), name);
}
// For callers that hold only the base type: an object that is not a list, or a null one, simply
// has no reference.
bool TQDLLoadInstance::FindListReference(const TSuperXalObject* list, int position, std::string& name) {
    const auto* l = dynamic_cast<const TNewList*>(list);
    return l && FindListReference(l, position, name);
}
bool TQDLLoadInstance::FindDicoReference(const TSuperXalObject* dico, const std::string& key, std::string& name) {
    const auto* d = dynamic_cast<const TXalDico*>(dico);
    return d && FindDicoReference(d, key, name);
}

namespace {
std::string CurrentNamespace() {
    TQDLDatabase* db = Db();
    return db ? db->GetCurrentNamespace() : std::string();
}
}  // namespace

// "A.B" is recorded, a plain "A" is not. The extra properties are searched only when the class has
// no property of that name, and with neither nothing is recorded or registered.
void TQDLLoadInstance::NoteDottedProperty(TSuperXalObject* o, const std::string& propName, const std::string& name) {
    if (!o || !TQDLDatabase_Load::IsDottedName(name)) return;
    const TXalPropInfo* prop = o->GetClassType()->FindProperty(propName);
    const TXalExtraPropInfo* extra = prop ? nullptr : FindExtraProperty(o, propName);
    if (!prop && !extra) return;
    RecordPropertyReference(o, name, extra, prop);
    // The namespace is the one current at this moment, so the note has to be taken while the
    // namespace in which the name was written is still pushed.
    TQDLDatabase_Load::RegisterDottedName(name, CurrentNamespace(), this);
}

void TQDLLoadInstance::NoteDottedListItem(TNewList* list, int position, const std::string& name) {
    if (!list || !TQDLDatabase_Load::IsDottedName(name)) return;
    RecordListReference(list, name, position);
    TQDLDatabase_Load::RegisterDottedName(name, CurrentNamespace(), this);
}

void TQDLLoadInstance::NoteDottedDicoValue(TXalDico* dico, const std::string& key, const std::string& name) {
    if (!dico || !TQDLDatabase_Load::IsDottedName(name)) return;
    RecordDicoReference(dico, name, key);
    TQDLDatabase_Load::RegisterDottedName(name, CurrentNamespace(), this);
}

TDependencyPacket* TQDLLoadInstance::GetDependencyPacket() {
    if (!FPacket) FPacket = XalNew<TDependencyPacket>();
    return FPacket;
}

void TQDLLoadInstance::SetDependencyPacket(TDependencyPacket* packet) {
    // Setting the packet already held must do nothing: going on would free it and then keep the
    // dead pointer. Any other packet replaces the old one, which is freed, and belongs to the
    // instance from then on.
    if (packet == FPacket) return;
    XalFree(FPacket);
    FPacket = packet;
}

void TQDLLoadInstance::AddDatabaseDependency(TSuperXalObject* registered) {
    TQDLDatabase* db = Db();
    if (!db || !registered) return;
    // The content's own string, no copy: the look-up below changes no name.
    const std::string& name = db->GetContent()->GetName(registered);
    // An object without a name in the database has no entry, so there is no file to depend on.
    if (name.empty()) return;
    if (TDatabaseElement* e = db->FindEntry(name)) GetDependencyPacket()->AddDatabaseEntry(e, e->FullFileName());
}

void TQDLLoadInstance::AddNameDependency(const std::string& name, TSuperXalObject* found, bool memberValue) {
    if (!memberValue) {
        AddDatabaseDependency(found);
        return;
    }
    // A member value depends on the object that holds it: the name up to its first member.
    const size_t slash = name.rfind('/');
    // The search starts after the last slash so that the dots of ".." are not taken for a member:
    // "../A.B" gives the holder "../A". A name without a member dot adds no dependency here.
    const size_t dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
    TQDLDatabase* db = Db();
    if (dot == std::string::npos || !db) return;
    const TBuiltObject holder = db->ResolveInCurrentNamespace(name.substr(0, dot));
    // A holder made just for the look-up is owned by the result and goes with it, so only one that
    // lives elsewhere is noted.
    if (!holder.IsOwned()) AddDatabaseDependency(holder.Get());
}

void TQDLLoadInstance::TakeBackObjects(TSuperXalObject* container) {
    auto* c = dynamic_cast<TSuperXalContainer*>(container);
    if (!c) return;
    // Takes every owned item away from the container, then settles each one. A TXALBBase goes back
    // to the container. An item marked as container-owned only loses its mark, so that
    // ReleaseLoadedText no longer leaves it to the container. An item that had no mark is added to
    // the loaded objects.
    for (TSuperXalObject* item : c->TakeOwnedItems()) {
        if (XalClassCast<TXALBBase>(item)) {
            c->AdoptItem(item);
        } else if (!FOwnedByContainers.erase(item)) {
            // A nested list or map made for it: it keeps the values it owns.
            AddLoadedObject(item);
        }
    }
}

void TQDLLoadInstance::ForgetObjectsOf(TSuperXalObject* container) {
    // All that the container owns, directly or through nested containers, but not the container
    // itself.
    std::unordered_set<TSuperXalObject*> gone;
    std::vector<TSuperXalContainer*> todo;
    if (auto* c = dynamic_cast<TSuperXalContainer*>(container)) todo.push_back(c);
    while (!todo.empty()) {
        TSuperXalContainer* c = todo.back();
        todo.pop_back();
        for (TSuperXalObject* item : c->TakeOwnedItems()) {
            c->AdoptItem(item);  // the record stays as it was: only read here
            // An item met before is not followed again, so the walk ends even if containers share
            // items.
            if (!gone.insert(item).second) continue;
            if (auto* inner = dynamic_cast<TSuperXalContainer*>(item)) todo.push_back(inner);
        }
    }
    if (gone.empty()) return;
    const auto isGone = [&gone](TSuperXalObject* o) { return gone.count(o) != 0; };
    // The four lists can hold the same object, so each is swept; the order of what remains is
    // unchanged.
    for (std::vector<TSuperXalObject*>* v : {&LoadedObjects, &NamedObjects, &TopLevelObjects, &NamedTopLevelObjects})
        v->erase(std::remove_if(v->begin(), v->end(), isGone), v->end());
    // The marks must go as well: SendLoadNotifications puts a spy on each marked object, and these
    // may be gone by then.
    for (TSuperXalObject* o : gone) FOwnedByContainers.erase(o);
}

std::vector<TMemQDLBase*> TQDLLoadInstance::TakeNodesToAdopt() {
    std::vector<TMemQDLBase*> r;
    // Hands over the nodes noted by AddCorrector and forgets them, so each batch is given out
    // once.
    r.swap(FNodesToAdopt);
    return r;
}

TQDLDesallocList_MemQDLObj* TQDLLoadInstance::GetAdoptedNodes() {
    if (!FAdopted) FAdopted = XalNew<TQDLDesallocList_MemQDLObj>();
    return FAdopted;
}

void TQDLLoadInstance::ReleaseResources() {
    // Correctors still queued here are freed without being run. They go before the adopted nodes
    // further down, since an advanced list corrector points at such a node.
    for (TCorrector_With_QDLLoadInstance* c : FCorrectors) XalFree(c);
    FCorrectors.clear();
    for (TNotationPointee_LoadQDLBin_Common* f : FFixUps) XalFree(f);
    FFixUps.clear();
    // The records are freed first, then the table that held them.
    if (FReferences) FReferences->ClearAndFree();
    XalFreeAndNil(FReferences);
    // Only the pointers are dropped: this vector does not own the nodes it lists.
    FNodesToAdopt.clear();
    FOwnedByContainers.clear();
    ReleaseAdoptedNodes(FAdopted);
    FAdopted = nullptr;
    XalFreeAndNil(FPacket);
    TSuperXalObject::ReleaseResources();
}

// Frees the objects but not the instance, whose lists still hold the old pointers afterwards; the
// caller should let the instance go without using them.
void ReleaseLoadedText(TQDLLoadInstance* instance) {
    // One set: a definition that is also a built object (or that a list owns) goes once. The
    // class descriptors answer "group or template" without a cast over virtual bases, and only
    // for a top-level object that was not built.
    const auto isDefinition = [](TSuperXalObject* o) {
        const TXalClassRef cls = o->GetClassType();
        return cls->InheritsFrom(TGroupeSemantique::StaticClass()) || cls->InheritsFrom(TMemQDLTemplate::StaticClass());
    };
    // With no container-owned objects the loaded list can be used as it is, without a filtered
    // copy.
    if (!instance->HasObjectsOwnedByContainers()) {
        XalFreeEachOnce(instance->LoadedObjects, instance->TopLevelObjects, isDefinition);
        return;
    }
    std::vector<TSuperXalObject*> loaded;
    // With L, X and Y loaded and X owned by the list L, only L and Y are passed on; X goes when L
    // is freed, and freeing it here too would free it twice.
    for (TSuperXalObject* o : instance->LoadedObjects)
        if (!instance->IsOwnedByContainer(o)) loaded.push_back(o);
    XalFreeEachOnce(loaded, instance->TopLevelObjects, isDefinition);
}
