#include "qdl/db/QDLLoadInstance.h"

#include <algorithm>
#include <exception>

#include "foundation/containers/XalDico.h"
#include "qdl/db/DependencyPacket.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/MemQDLObject.h"

XAL_IMPLEMENT_CLASS(TQDLLoadInstance)

namespace {
TQDLDatabase* Db() { return TQDLDatabase::Global(); }
std::vector<TQDLLoadInstance*> gLiveInstances;
}  // namespace

void TQDLLoadInstance::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    gLiveInstances.push_back(this);
}

void TQDLLoadInstance::TargetReleased(TSuperXalObject* o) {
    for (TQDLLoadInstance* inst : gLiveInstances)
        for (TCorrector& c : inst->FCorrectors)
            if (c.Target == o) c.Target = nullptr;
}

void TQDLLoadInstance::Queue(TCorrector c) {
    if (!c.Target) return;
    XalWatchRelease(c.Target, &TargetReleased);
    // The node is built again after the parse's nodes are freed: it stays with the instance.
    if (c.Node && c.Node->IsInParseList()) FNodesToAdopt.push_back(c.Node);
    FCorrectors.push_back(std::move(c));
}

TQDLLoadInstance::TCorrector TQDLLoadInstance::MakeCorrector(TCorrectorKind kind, const std::string& ns, const std::string& name,
                                                            const std::string& propName, TSuperXalObject* target, int position,
                                                            TMemQDLBase* node, TSuperXalObject* father) {
    TCorrector c;
    c.Kind = kind;
    c.Namespace = ns;
    c.Name = name;
    c.PropName = propName;
    c.Target = target;
    c.Position = position;
    c.Node = node;
    c.Father = father;
    return c;
}

void TQDLLoadInstance::AddNameCorrector(const std::string& ns, const std::string& name, const std::string& propName,
                                        TSuperXalObject* target, const std::string& objectName, int32_t line) {
    TCorrector c = MakeCorrector(TCorrectorKind::Name, ns, name, propName, target);
    c.ObjectName = objectName;
    c.Line = line;
    Queue(std::move(c));
}

void TQDLLoadInstance::AddListCorrector(TNewList* list, int position, const std::string& ns, const std::string& name) {
    Queue(MakeCorrector(TCorrectorKind::List, ns, name, "", list, position));
}

void TQDLLoadInstance::AddAdvancedListCorrector(TNewList* list, int position, const std::string& ns, TMemQDLBase* node,
                                                TSuperXalObject* father) {
    auto* named = dynamic_cast<TMemQDLObject*>(node);
    Queue(MakeCorrector(TCorrectorKind::AdvancedList, ns, named ? named->GetName() : std::string(), "", list, position,
                        node, father));
}

void TQDLLoadInstance::AddDicoCorrector(TXalDico* dico, const std::string& key, const std::string& ns, const std::string& name) {
    Queue(MakeCorrector(TCorrectorKind::Dico, ns, name, key, dico));
}

std::vector<std::string> TQDLLoadInstance::ResolveCorrectors() {
    std::vector<std::string> missing;
    TQDLDatabase* db = Db();
    // Correcting may queue nothing new, but take the list first all the same.
    std::vector<TCorrector> queue;
    queue.swap(FCorrectors);
    for (const TCorrector& c : queue) {
        if (!c.Target) continue;  // what it would have written into is gone
        if (c.Kind == TCorrectorKind::AdvancedList) {
            auto* list = static_cast<TNewList*>(c.Target);
            TSuperXalObject* o = nullptr;
            if (db) {
                db->SetForcedNamespace(c.Namespace);
                // An object node finds its own name on top of the stack, as when first built.
                const bool isObject = dynamic_cast<TMemQDLObject*>(c.Node) != nullptr;
                if (isObject) db->PushNamespace(c.Name);
                try {
                    // The load holds what the corrector builds.
                    o = c.Node->BuildObject(c.Father, this).Release();
                } catch (...) {
                    if (isObject) db->PopNamespace();
                    db->ClearForcedNamespace();
                    throw;
                }
                if (isObject) db->PopNamespace();
                // Named relative to the namespace the item was first met in.
                if (o && !c.Name.empty()) {
                    db->AddObjectRelative(c.Name, o, 1);
                    AddNamedObject(o);
                }
                db->ClearForcedNamespace();
            }
            if (!o) {
                missing.push_back(c.Name);
                continue;
            }
            if (c.Position < list->GetCount()) list->SetItem(c.Position, o);
            AddLoadedObject(o);
            continue;
        }
        TBuiltObject o = db ? db->FindInNamespace(c.Name, c.Namespace) : TBuiltObject();
        if (!o) {
            missing.push_back(c.Name);
            continue;
        }
        switch (c.Kind) {
            case TCorrectorKind::Name: {
                const TQDLAssignment a{c.Target, nullptr, c.PropName, c.ObjectName, nullptr, this, c.Line};
                try {
                    SetFromNamedValue(a, std::move(o), c.Name);
                } catch (const std::exception& x) {
                    ShowAssignmentError(a, x.what());
                }
                break;
            }
            // Lists and maps hold their items without owning them.
            case TCorrectorKind::List: {
                auto* list = static_cast<TNewList*>(c.Target);
                if (c.Position < list->GetCount()) list->SetItem(c.Position, o.Release());
                break;
            }
            case TCorrectorKind::Dico: static_cast<TXalDico*>(c.Target)->AddOrReplace(c.PropName, o.Release()); break;
            default: break;
        }
    }
    return missing;
}

TDependencyPacket* TQDLLoadInstance::GetDependencyPacket() {
    if (!FPacket) FPacket = XalNew<TDependencyPacket>();
    return FPacket;
}

void TQDLLoadInstance::AddDatabaseDependency(TSuperXalObject* registered) {
    TQDLDatabase* db = Db();
    if (!db || !registered) return;
    const std::string name = db->GetObjectName(registered);
    if (name.empty()) return;
    if (TDatabaseElement* e = db->FindEntry(name)) GetDependencyPacket()->AddDatabaseEntry(e, e->FullFileName);
}

void TQDLLoadInstance::AddNameDependency(const std::string& name, TSuperXalObject* found, bool memberValue) {
    if (!memberValue) {
        AddDatabaseDependency(found);
        return;
    }
    // A member value depends on the object that holds it: the name up to its first member.
    const size_t slash = name.rfind('/');
    const size_t dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
    TQDLDatabase* db = Db();
    if (dot == std::string::npos || !db) return;
    const TBuiltObject holder = db->ResolveInCurrentNamespace(name.substr(0, dot));
    if (!holder.IsOwned()) AddDatabaseDependency(holder.Get());
}

TSuperXalObject* TQDLLoadInstance::CopyValueForBuiltList(TSuperXalObject* v) {
    // The copy must not join a parse's free list, which would release it under the list.
    TQDLDesallocList_MemQDLObj* parse = CurrentParseCleanup();
    const uint8_t suspended = parse ? parse->Suspended : 0;
    SuspendParseCleanup(true);
    TSuperXalObject* copy = nullptr;
    try {
        copy = v->Clone();
    } catch (...) {
        if (parse) parse->Suspended = suspended;
        throw;
    }
    if (parse) parse->Suspended = suspended;
    FHeldValues.push_back(copy);
    return copy;
}

std::vector<TMemQDLBase*> TQDLLoadInstance::TakeNodesToAdopt() {
    std::vector<TMemQDLBase*> r;
    r.swap(FNodesToAdopt);
    return r;
}

TQDLDesallocList_MemQDLObj* TQDLLoadInstance::GetAdoptedNodes() {
    if (!FAdopted) FAdopted = XalNew<TQDLDesallocList_MemQDLObj>();
    return FAdopted;
}

void TQDLLoadInstance::ReleaseResources() {
    gLiveInstances.erase(std::remove(gLiveInstances.begin(), gLiveInstances.end(), this), gLiveInstances.end());
    FCorrectors.clear();
    FNodesToAdopt.clear();
    for (TSuperXalObject* v : FHeldValues) XalFree(v);
    FHeldValues.clear();
    ReleaseAdoptedNodes(FAdopted);
    FAdopted = nullptr;
    XalFreeAndNil(FPacket);
    TSuperXalObject::ReleaseResources();
}
