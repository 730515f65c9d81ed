/*
 * Walks an object's property table and its extra properties and hands the stored values to typed
 * visitors; get and set by name, copying by name and the release of owned objects rest on the same
 * tables. A table of container classes, open to other layers, tells which visitor, item walk and
 * clone function a value gets. Explore only reads values, and a visitor decides whether to go
 * deeper, as the dependency analyser does through ExploreOnce. Which items a container owns is
 * kept in the container's own record, and the free, copy and hand-over functions work from that
 * record.
 */
#include "foundation/object/ObjectPropertyExplorer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/NewList_Class.h"
#include "foundation/text/NewStringList.h"
#include "foundation/containers/XalDico.h"

XAL_IMPLEMENT_CLASS(TObjectPropertyExplorer)
XAL_IMPLEMENT_CLASS(TObjectDependancyAnalysor)
XAL_IMPLEMENT_CLASS(TNonStreambleClassList)

// ---- container classes ----
namespace {
struct TContainerEntry {
    TXalContainerKind Kind;
    TXalClassRef Class;
    // May be nil: the item walk then does nothing, as for the integer, single, string and
    // formation lists registered below.
    TXalForEachItemFn ForEach;
    TXalContainerCloneFn Clone;
};
void RegisterFoundationContainers(std::vector<TContainerEntry>& list);

// Filled on first use, so a registration made early from another layer already finds the
// foundation's entries and adds to them or replaces them. The fill function works on the list it
// is given and must not call back here.
std::vector<TContainerEntry>& Containers() {
    static std::vector<TContainerEntry> list;
    static bool filled = false;
    if (!filled) {
        filled = true;
        RegisterFoundationContainers(list);
    }
    return list;
}

void ForEachListItem(TSuperXalObject* c, TXalItemVisitFn visit, void* ctx) {
    auto* l = static_cast<TSuperNewList_TSuperXalObject*>(c);
    // The count is read again on each pass, so items a visitor appends are visited too.
    for (int i = 0; i < l->GetCount(); ++i) visit(l->GetItem(i), ctx);
}
TSuperXalObject* CloneObjectList(const TSuperXalObject* c) {
    return static_cast<const TSuperNewList_TSuperXalObject*>(c)->Clone();
}
TSuperXalObject* CloneValueList(const TSuperXalObject* c) { return static_cast<const TSuperNewList*>(c)->Clone(); }
TSuperXalObject* CloneStringList(const TSuperXalObject* c) {
    return TNewStringList::CreateCopy(*static_cast<const TNewStringList*>(c));
}

// The map gives its objects as a temporary list, which has to be freed here even when a visitor
// throws. The visitor walks that list and not the map itself.
void ForEachDicoItem(TSuperXalObject* c, TXalItemVisitFn visit, void* ctx) {
    TNewList* l = static_cast<TXalDico*>(c)->GetObjectList();
    try {
        for (int i = 0; i < l->GetCount(); ++i) visit(l->GetItem(i), ctx);
    } catch (...) {
        XalFree(l);
        throw;
    }
    XalFree(l);
}
TSuperXalObject* CloneDico(const TSuperXalObject* c) {
    // Created through the source's own class, so a class derived from TXalDico copies to its own
    // type and not to a plain map.
    auto* d = static_cast<TXalDico*>(c->GetClassType()->CreateForCopy());
    d->Assign(*const_cast<TXalDico*>(static_cast<const TXalDico*>(c)));
    return d;
}

TSuperXalObject* CloneFormationList(const TSuperXalObject* c) {
    return const_cast<TFormationListBase*>(static_cast<const TFormationListBase*>(c))->ReversedCopy();
}

// The containers of this library.
void RegisterFoundationContainers(std::vector<TContainerEntry>& list) {
    list.push_back({TXalContainerKind::IntegerList, TIntegerList::StaticClass(), nullptr, &CloneValueList});
    list.push_back({TXalContainerKind::SingleList, TSingleList::StaticClass(), nullptr, &CloneValueList});
    list.push_back({TXalContainerKind::ObjectList, TNewList::StaticClass(), &ForEachListItem, &CloneObjectList});
    list.push_back({TXalContainerKind::FormationList, TFormationListBase::StaticClass(), nullptr, &CloneFormationList});
    list.push_back({TXalContainerKind::StringList, TNewStringList::StaticClass(), nullptr, &CloneStringList});
    list.push_back({TXalContainerKind::Dico, TXalDico::StaticClass(), &ForEachDicoItem, &CloneDico});
}
// Several entries can match one object, since a derived class also inherits from its base's entry.
// The lowest kind value wins, and among equal kinds the entry registered first. The pointer goes
// into the table's storage, so it must not be kept across a registration, which may move the
// entries.
const TContainerEntry* ContainerOf(const TSuperXalObject* o) {
    if (!o || Containers().empty()) return nullptr;
    TXalClassRef c = o->GetClassType();
    const TContainerEntry* best = nullptr;
    for (const TContainerEntry& e : Containers())
        if (c->InheritsFrom(e.Class) && (!best || e.Kind < best->Kind)) best = &e;
    return best;
}
}  // namespace

// A class registered twice keeps one entry, with the new kind and functions in the old place. This
// lets another layer replace a foundation container's functions. The match is on the exact class;
// a derived class gets an entry of its own.
void XalRegisterContainerClass(TXalContainerKind kind, TXalClassRef cls, TXalForEachItemFn forEach,
                               TXalContainerCloneFn clone) {
    for (TContainerEntry& e : Containers())
        if (e.Class == cls) {
            e = {kind, cls, forEach, clone};
            return;
        }
    Containers().push_back({kind, cls, forEach, clone});
}

// Leaves `kind` untouched when the answer is false, so read it only after a true.
bool XalContainerKindOf(const TSuperXalObject* o, TXalContainerKind& kind) {
    const TContainerEntry* e = ContainerOf(o);
    if (e) kind = e->Kind;
    return e != nullptr;
}

void XalForEachContainerItem(TSuperXalObject* container, TXalItemVisitFn visit, void* ctx) {
    const TContainerEntry* e = ContainerOf(container);
    if (e && e->ForEach) e->ForEach(container, visit, ctx);
}

TXalContainerCloneFn XalContainerCloneOf(const TSuperXalObject* o) {
    const TContainerEntry* e = ContainerOf(o);
    return e ? e->Clone : nullptr;
}

// ---- owned items ----
namespace {
// A snapshot of the item addresses. Lists are read directly, whatever their registered kind; other
// containers go through their registered walk, and one without a walk gives an empty result.
std::vector<TSuperXalObject*> HeldItems(TSuperXalObject* container) {
    std::vector<TSuperXalObject*> items;
    if (auto* list = dynamic_cast<TSuperNewList*>(container)) {
        items.reserve(size_t(list->GetCount()));
        for (int i = 0; i < list->GetCount(); ++i) items.push_back(static_cast<TSuperXalObject*>(list->GetItem(i)));
        return items;
    }
    XalForEachContainerItem(
        container, [](TSuperXalObject* item, void* ctx) { static_cast<std::vector<TSuperXalObject*>*>(ctx)->push_back(item); },
        &items);
    return items;
}
}  // namespace

void XalFreeOwnedItems(TSuperXalObject* container) {
    auto* c = dynamic_cast<TSuperXalContainer*>(container);
    if (!c || !c->HasOwnedItems()) return;
    // Only what the container still holds: an adopted item taken out since is someone else's.
    // Referred items are compared by address, never looked at. The record is short for most
    // lists: the items found move to its end, without a table of their own.
    std::vector<TSuperXalObject*> owned = c->TakeOwnedItems();
    // owned[0, live) is not yet found in the container, owned[live, end) is to be released. With
    // owned A, B, C and a list holding B and D, take(B) lowers live from 3 to 2 and swaps B with
    // C, giving A, C, B; D matches nothing, and only B is released. An item the list holds twice
    // is not found a second time, because the search stops at live.
    size_t live = owned.size();
    auto take = [&owned, &live](TSuperXalObject* item) {
        for (size_t k = 0; k < live; ++k)
            if (owned[k] == item) {
                std::swap(owned[k], owned[--live]);
                return;
            }
    };
    if (owned.size() <= 16) {
        if (auto* list = dynamic_cast<TSuperNewList*>(container)) {
            for (int i = 0; i < list->GetCount() && live > 0; ++i) take(static_cast<TSuperXalObject*>(list->GetItem(i)));
        } else {
            for (TSuperXalObject* item : HeldItems(container)) take(item);
        }
    } else {
        // Above 16 records the pairwise search gets slow, so both sides are sorted and
        // intersected. Duplicates have to go, or an item would be released twice: owned A, B, C
        // against held B, B, D leaves B once.
        std::sort(owned.begin(), owned.end());
        owned.erase(std::unique(owned.begin(), owned.end()), owned.end());
        std::vector<TSuperXalObject*> held = HeldItems(container);
        std::sort(held.begin(), held.end());
        std::vector<TSuperXalObject*> doomed;
        std::set_intersection(owned.begin(), owned.end(), held.begin(), held.end(), std::back_inserter(doomed));
        doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
        owned.swap(doomed);
        // The vector now holds only items to release, so the loop at the end must start at 0.
        live = 0;
    }
    // Emptied first: an item's release may look at the container.
    c->Clear();
    // A nested list or map goes with the items it owns in turn.
    for (size_t k = live; k < owned.size(); ++k) XalFree(owned[k]);
}

// Gives nil for nil, for an unregistered object and for value, string and formation lists, so the
// caller needs another way to copy those. A copy owns items only when Owns is asked for and the
// source has owned items; otherwise it shares them all and owns none.
TSuperXalObject* XalCopyContainer(const TSuperXalObject* container, TXalItemOwnership items) {
    TXalContainerKind kind;
    if (!container || !XalContainerKindOf(container, kind)) return nullptr;
    // Only the foundation's lists and maps: another registered container copies its own way.
    const auto* list = dynamic_cast<const TSuperNewList*>(container);
    const auto* map = dynamic_cast<const TXalDico*>(container);
    if (!(kind == TXalContainerKind::ObjectList && list) && !(kind == TXalContainerKind::Dico && map)) return nullptr;
    const auto* src = static_cast<const TSuperXalContainer*>(container);
    const bool owned = items == TXalItemOwnership::Owns && src->HasOwnedItems();
    // The source's own items are copied, the items it refers to are shared.
    auto copyItem = [src, owned](TSuperXalObject* item, TSuperXalContainer* into) -> TSuperXalObject* {
        if (!owned || !src->OwnsItem(item)) return item;
        // A nested list or map is copied by the same rule, down to its own items. What this
        // function does not handle comes back nil and is cloned as an ordinary object. Either way
        // the new container adopts the copy, so it is released with it.
        TSuperXalObject* c = XalCopyContainer(item, TXalItemOwnership::Owns);
        if (!c) c = item->Clone();
        into->AdoptItem(c);
        return c;
    };
    if (list) {
        // The plain list copy shares the items.
        TSuperNewList* copy = list->TSuperNewList::Clone();
        if (!owned) return copy;
        try {
            // The copy starts out sharing the source's items, and each place is then overwritten
            // in turn. On a throw the half-filled copy is freed.
            for (int i = 0; i < copy->GetCount(); ++i)
                copy->Put(i, copyItem(static_cast<TSuperXalObject*>(list->GetItem(i)), copy));
        } catch (...) {
            XalFree(copy);
            throw;
        }
        return copy;
    }
    auto* copy = static_cast<TXalDico*>(container->GetClassType()->CreateForCopy());
    auto* dico = const_cast<TXalDico*>(map);
    if (!owned) {
        copy->Assign(*dico);
        return copy;
    }
    try {
        dico->ForEachNode([&](TStDictNode* n) {
            copy->Add(n->Name, copyItem(static_cast<TSuperXalObject*>(n->Data), copy));
            return true;
        });
    } catch (...) {
        XalFree(copy);
        throw;
    }
    return copy;
}

// Moves the duty to release, not the items: neither container's content changes. If `from` owns A,
// B and C and `to` holds B, C and D, `to` adopts B and C, A goes back to `from`, and D is left as
// it was. Nothing happens when both are the same container.
void XalHandOverOwnedItems(TSuperXalObject* from, TSuperXalObject* to) {
    auto* f = dynamic_cast<TSuperXalContainer*>(from);
    auto* t = dynamic_cast<TSuperXalContainer*>(to);
    if (!f || !t || f == t || !f->HasOwnedItems()) return;
    std::vector<TSuperXalObject*> held = HeldItems(to);
    const std::unordered_set<TSuperXalObject*> kept(held.begin(), held.end());
    std::vector<TSuperXalObject*> owned = f->TakeOwnedItems();
    std::vector<TSuperXalObject*> rest;
    for (TSuperXalObject* item : owned) {
        if (kept.count(item)) t->AdoptItem(item);
        else rest.push_back(item);
    }
    // What `to` did not keep stays `from`'s, released with it.
    for (TSuperXalObject* item : rest) f->AdoptItem(item);
}

// Releases only the properties declared by `declaredBy`, so each class in a hierarchy can release
// its own part without touching those of its base or derived classes.
void XalReleaseOwnedProperties(TSuperXalObject* o, TXalClassRef declaredBy) {
    if (!o) return;
    TXalClassRef cls = o->GetClassType();
    const std::vector<const TXalPropInfo*>* owning = cls->OwningObjectProperties();
    // The short list of owning properties may be nil; the whole table is then walked, and the
    // tests below pick out the same kind of entries.
    for (const TXalPropInfo* p : owning ? *owning : cls->Properties()) {
        if (p->Owner != declaredBy || p->Kind != TXalPropKind::Object || !p->OwnsObject() || !p->Accessor) continue;
        TSuperXalObject* v = p->Accessor->GetObj(o);
        // Database objects belong to the database and stay in the property.
        if (!v || v->IsInQDLDatabase()) continue;
        // A setter that releases what it replaces releases the value itself.
        if (p->CanWrite()) p->Accessor->SetObj(o, nullptr);
        // A writable property is set to nil first, so it never points at a freed object. With
        // OwnsBySetter that call has already released the value and a second release must be
        // avoided; a read-only property had no setter call, so the value is freed here whatever
        // its ownership.
        if (p->Ownership != TXalOwnership::OwnsBySetter || !p->CanWrite()) XalFree(v);
    }
}

// The same release for the properties of all classes in the hierarchy at once, limited to the
// writable ones.
void XalReleaseAllOwnedProperties(TSuperXalObject* o) {
    if (!o) return;
    TXalClassRef cls = o->GetClassType();
    const std::vector<const TXalPropInfo*>& all = cls->Properties();
    const std::vector<const TXalPropInfo*>* owning = cls->OwningObjectProperties();
    for (const TXalPropInfo* p : owning ? *owning : all) {
        // A read-only property cannot be left nil: what its class released stays in it, so
        // its class keeps releasing it.
        if (p->Kind != TXalPropKind::Object || !p->OwnsObject() || !p->Accessor || !p->CanWrite()) continue;
        TSuperXalObject* v = p->Accessor->GetObj(o);
        if (!v || v->IsInQDLDatabase()) continue;
        p->Accessor->SetObj(o, nullptr);
        if (p->Ownership != TXalOwnership::OwnsBySetter) XalFree(v);
    }
}

// ---- explorer ----
void TObjectPropertyExplorer::ExploreOnce(O o) {
    // Marked as visited before its properties are read, so a cycle ends: with A and B referring to
    // each other, the second arrival at A returns at once. Explore does not mark its object, so a
    // root started with Explore can be walked once more when something refers back to it.
    if (!o || !FVisited.insert(o).second) return;
    Explore(o);
}

void TObjectPropertyExplorer::Explore(O o) {
    if (!o) return;
    // A copy: a visitor may build objects whose classes extend the table being walked.
    const std::vector<const TXalPropInfo*> props = o->GetClassType()->Properties();
    for (size_t i = 0; i < props.size(); ++i) {
        const TXalPropInfo* p = props[i];
        // Properties without an accessor, or that IsStored turns down, reach no visitor. The index
        // passed on is still the position in the full table, so gaps in the indexes are normal.
        if (!p->Accessor || !p->IsStored(o)) continue;
        const int idx = int(i);
        const TXalPropAccessor& a = *p->Accessor;
        switch (p->Kind) {
            case TXalPropKind::Integer: VisitInteger(o, idx, a.GetOrd(o), p); break;
            case TXalPropKind::Int64: VisitInt64(o, idx, a.GetOrd(o), p); break;
            case TXalPropKind::Char: VisitChar(o, idx, a.GetOrd(o), p); break;
            case TXalPropKind::Enumeration: VisitEnumeration(o, idx, a.GetOrd(o), p); break;
            case TXalPropKind::Boolean: VisitBoolean(o, idx, a.GetOrd(o) != 0, p); break;
            case TXalPropKind::Set: VisitSet(o, idx, a.GetOrd(o), p); break;
            case TXalPropKind::Single: VisitSingle(o, idx, float(a.GetFloat(o)), p); break;
            case TXalPropKind::Double: VisitDouble(o, idx, a.GetFloat(o), p); break;
            case TXalPropKind::String: VisitString(o, idx, a.GetStr(o), p); break;
            case TXalPropKind::Variant: VisitVariant(o, idx, a.GetVariant(o), p); break;
            case TXalPropKind::Object: {
                // Tested before the value is read: the visitor of a special property gets no value
                // and has to fetch it itself.
                if (p->Special) {
                    VisitSpecialObject(o, idx, p);
                    break;
                }
                O v = a.GetObj(o);
                TXalContainerKind k;
                // VisitObject also receives nil references, so each override must accept a nil
                // value.
                if (!v || !XalContainerKindOf(v, k)) {
                    VisitObject(o, idx, v, p);
                    break;
                }
                switch (k) {
                    case TXalContainerKind::IntegerList: VisitIntegerList(o, idx, v, p); break;
                    case TXalContainerKind::SingleList: VisitSingleList(o, idx, v, p); break;
                    case TXalContainerKind::ObjectList: VisitObjectList(o, idx, v, p); break;
                    case TXalContainerKind::FormationList: VisitFormationList(o, idx, v, p); break;
                    case TXalContainerKind::StringList: VisitStringList(o, idx, v, p); break;
                    case TXalContainerKind::Dico: VisitDico(o, idx, v, p); break;
                }
                break;
            }
        }
    }
    ExploreExtras(o);
}

void TObjectPropertyExplorer::ExploreExtras(O o) {
    const TXalTypeInfo* t = FindTypeInfo(o->GetClassType());
    if (!t) return;
    const std::vector<const TXalExtraPropInfo*> extras = t->Props();
    for (const TXalExtraPropInfo* x : extras) {
        // This index comes from the extra property and not from its position in the list, so do
        // not mix it with the indexes Explore passes.
        const int idx = x->Index;
        // A scratch buffer for one property, overwritten by the next: a visitor must copy what it
        // wants to keep. A new kind that is not an object has to fit in these 64 bytes.
        unsigned char raw[64];
        if (!XalExtraKindIsObject(x->Kind)) XalReadExtraProp(o, x, raw);
        switch (x->Kind) {
            case TXalExtraKind::Vector: VisitExtra1(o, idx, raw, x); break;
            case TXalExtraKind::ObjectList: VisitExtra2(o, idx, GetObjectExtraProp(o, x), x); break;
            case TXalExtraKind::Matrix: VisitExtra3(o, idx, raw, x); break;
            case TXalExtraKind::BytePacket:
            case TXalExtraKind::BytePacketCount: {
                // The getter made the packet for this visit only.
                O packet = GetObjectExtraProp(o, x);
                // The packet is freed right after the visit, also on a throw, so a visitor may
                // read it but not hold on to it.
                try {
                    if (x->Kind == TXalExtraKind::BytePacket) VisitExtra4(o, idx, packet, x);
                    else VisitExtra6(o, idx, packet, x);
                } catch (...) {
                    XalFree(packet);
                    throw;
                }
                XalFree(packet);
                break;
            }
            case TXalExtraKind::ClassRef: {
                TXalClassRef c;
                std::memcpy(&c, raw, sizeof c);
                VisitExtra5(o, idx, c, x);
                break;
            }
            case TXalExtraKind::TripleInt: VisitExtra7(o, idx, raw, x); break;
            case TXalExtraKind::StringList: VisitExtra8(o, idx, GetObjectExtraProp(o, x), x); break;
            case TXalExtraKind::RGB: VisitExtra9(o, idx, raw, x); break;
            case TXalExtraKind::RGBA: VisitExtra10(o, idx, raw, x); break;
            case TXalExtraKind::D3DColorNoAlpha:
            case TXalExtraKind::D3DColor: {
                uint32_t w;
                // Copied out because a byte buffer need not be aligned for a 32-bit read. Without
                // alpha the top byte is cleared: 0xFF102030 is passed as 0x00102030.
                std::memcpy(&w, raw, 4);
                if (x->Kind == TXalExtraKind::D3DColor) VisitExtra12(o, idx, w, x);
                else VisitExtra11(o, idx, w & 0xFFFFFFu, x);
                break;
            }
            case TXalExtraKind::Vertex: VisitExtraVertex(o, idx, raw, x); break;
        }
    }
}

// ---- get and set by name ----
namespace {
// Nil for a nil object, an unknown name or a property without an accessor. The getters below turn
// that into an empty string, 0, false or nil, so a caller cannot tell a missing property from one
// with that value; the setters do nothing.
const TXalPropInfo* Lookup(const TSuperXalObject* o, std::string_view name) {
    if (!o) return nullptr;
    const TXalPropInfo* p = o->GetClassType()->FindProperty(name);
    return (p && p->Accessor) ? p : nullptr;
}
// Booleans count as well. Int64 does not: GetOrdPropByName answers 0 for such a property, and
// SetInt64PropByName is the one that writes it.
bool IsIntOrEnum(const TXalPropInfo* p) {
    return p->Kind == TXalPropKind::Integer || p->Kind == TXalPropKind::Enumeration || p->Kind == TXalPropKind::Boolean;
}
}  // namespace

std::string GetStrPropByName(const TSuperXalObject* o, std::string_view name) {
    const TXalPropInfo* p = Lookup(o, name);
    return (p && p->Kind == TXalPropKind::String) ? p->Accessor->GetStr(o) : std::string();
}

int64_t GetOrdPropByName(const TSuperXalObject* o, std::string_view name) {
    const TXalPropInfo* p = Lookup(o, name);
    return (p && IsIntOrEnum(p)) ? p->Accessor->GetOrd(o) : 0;
}

double GetFloatPropByName(const TSuperXalObject* o, std::string_view name) {
    const TXalPropInfo* p = Lookup(o, name);
    return (p && p->IsFloat()) ? p->Accessor->GetFloat(o) : 0.0;
}

bool GetBoolPropByName(const TSuperXalObject* o, std::string_view name) {
    const TXalPropInfo* p = Lookup(o, name);
    return (p && p->Kind == TXalPropKind::Boolean) ? p->Accessor->GetOrd(o) != 0 : false;
}

TSuperXalObject* GetObjPropByName(const TSuperXalObject* o, std::string_view name) {
    const TXalPropInfo* p = Lookup(o, name);
    return (p && p->Kind == TXalPropKind::Object) ? p->Accessor->GetObj(o) : nullptr;
}

void SetStrPropByName(TSuperXalObject* o, std::string_view name, const std::string& v) {
    const TXalPropInfo* p = Lookup(o, name);
    if (p && p->Kind == TXalPropKind::String && p->CanWrite()) p->Accessor->SetStr(o, v);
}

void SetOrdPropByName(TSuperXalObject* o, std::string_view name, int64_t v) {
    const TXalPropInfo* p = Lookup(o, name);
    if (p && IsIntOrEnum(p) && p->CanWrite()) p->Accessor->SetOrd(o, v);
}

void SetInt64PropByName(TSuperXalObject* o, std::string_view name, int64_t v) {
    const TXalPropInfo* p = Lookup(o, name);
    if (p && p->Kind == TXalPropKind::Int64 && p->CanWrite()) p->Accessor->SetOrd(o, v);
}

void SetFloatPropByName(TSuperXalObject* o, std::string_view name, double v) {
    const TXalPropInfo* p = Lookup(o, name);
    if (p && p->IsFloat() && p->CanWrite()) p->Accessor->SetFloat(o, v);
}

// Only 0 and 1 are written. Another number, such as 2, leaves the property as it was instead of
// counting as true.
void SetBoolPropByName(TSuperXalObject* o, std::string_view name, int index) {
    const TXalPropInfo* p = Lookup(o, name);
    if (p && p->Kind == TXalPropKind::Boolean && p->CanWrite() && (index == 0 || index == 1))
        p->Accessor->SetOrd(o, index);
}

void SetObjPropByName(TSuperXalObject* o, std::string_view name, TSuperXalObject* v) {
    const TXalPropInfo* p = Lookup(o, name);
    if (!p || p->Kind != TXalPropKind::Object || !p->CanWrite()) return;
    // An object of the wrong class is refused without a word; nil passes, since it clears the
    // reference.
    if (v && p->ObjectClass && !v->GetClassType()->InheritsFrom(p->ObjectClass)) return;
    p->Accessor->SetObj(o, v);
}

// The value's tag picks the setter, and that setter checks the property's kind. Nothing is
// converted: the integer 3 given to a Single property, or a Bool given to an Integer one, changes
// nothing.
void SetVariantPropByName(TSuperXalObject* o, std::string_view name, const TXalVariant& v) {
    switch (v.Tag()) {
        case TXalVariant::TTag::Int: SetOrdPropByName(o, name, v.AsInt()); break;
        case TXalVariant::TTag::Float: SetFloatPropByName(o, name, v.AsFloat()); break;
        case TXalVariant::TTag::String: SetStrPropByName(o, name, v.AsString()); break;
        case TXalVariant::TTag::Bool: SetBoolPropByName(o, name, v.AsBool() ? 1 : 0); break;
        default: break;
    }
}

void AssignOrdProp(TSuperXalObject* o, const TXalPropInfo* p, int64_t v) {
    if (o && p && p->IsOrdinal() && p->CanWrite()) p->Accessor->SetOrd(o, v);
}

// ---- auto-assigner ----
void TXalAutoAssigner::Assign(TSuperXalObject* destination, TSuperXalObject* source) {
    // Set before the nil test and left in place afterwards, because AssignProperty works from
    // these two members.
    FDestination = destination;
    FSource = source;
    if (!destination || !source) return;
    std::vector<std::string> excluded;
    GetExcludedNames(excluded);
    for (const TXalPropInfo* p : source->GetClassType()->Properties()) {
        bool skip = false;
        for (const std::string& n : excluded)
            if (XalSameTextAZ(n, p->Name)) skip = true;
        if (!skip) AssignProperty(p);
    }
}

// The source's table leads and the destination is found by name, so the two classes may differ; a
// property the destination lacks, cannot write or holds in another kind is passed over. Object
// values are handed over as references, not cloned.
void TXalAutoAssigner::AssignProperty(const TXalPropInfo* p) {
    if (!p->Accessor) return;
    const TSuperXalObject* s = FSource;
    switch (p->Kind) {
        case TXalPropKind::Integer:
        case TXalPropKind::Enumeration:
        case TXalPropKind::Boolean: SetOrdPropByName(FDestination, p->Name, p->Accessor->GetOrd(s)); break;
        case TXalPropKind::Single:
        case TXalPropKind::Double: SetFloatPropByName(FDestination, p->Name, p->Accessor->GetFloat(s)); break;
        case TXalPropKind::String: SetStrPropByName(FDestination, p->Name, p->Accessor->GetStr(s)); break;
        case TXalPropKind::Object: SetObjPropByName(FDestination, p->Name, p->Accessor->GetObj(s)); break;
        default: break;
    }
    // Called for each property that has an accessor, also when its kind is not copied or the
    // destination took no value, so it does not prove that a write happened.
    if (FOnAssigned) FOnAssigned(p, FOnAssignedCtx);
}

TXalAutoAssigner& XalAutoAssigner() {
    // One shared object with its source and destination as state: an Assign started on it from
    // inside another would redirect the rest of the outer one.
    static TXalAutoAssigner one;
    return one;
}

// ---- non-streamable classes ----
namespace {
// Set through RegisterVarGlobal and cleared by the destructor, but only when it still points at
// the object being destroyed.
TNonStreambleClassList* gNonStreamble = nullptr;
}

TNonStreambleClassList::TNonStreambleClassList() : FClasses(XalNew<TNewList_Class>()) {}

TNonStreambleClassList::~TNonStreambleClassList() {
    TNonStreambleClassList::ReleaseResources();
    if (gNonStreamble == this) gNonStreamble = nullptr;
}

void TNonStreambleClassList::ReleaseResources() {
    // Set to nil as well as freed, because the destructor runs this again after an earlier
    // release. From then on Add answers -1 and Contains answers false.
    XalFreeAndNil(FClasses);
    TSuperXalObjectSingleton::ReleaseResources();
}

void TNonStreambleClassList::RegisterVarGlobal() { gNonStreamble = this; }

int TNonStreambleClassList::Add(TXalClassRef cls) { return FClasses ? FClasses->Add(cls) : -1; }

void TNonStreambleClassList::AddArray(const TXalClassRef* classes, int high) {
    if (FClasses) FClasses->AddArray(classes, high);
}

// Listing a class covers its descendants too.
bool TNonStreambleClassList::Contains(TXalClassRef cls) const {
    if (!cls || !FClasses) return false;
    for (int i = 0; i < FClasses->GetCount(); ++i)
        if (TXalClassRef c = FClasses->GetItem(i); c && cls->InheritsFrom(c)) return true;
    return false;
}

TNonStreambleClassList* NonStreambleClassList() { return gNonStreamble; }

// While no list exists, no object counts as non-streamable.
bool IsNonStreamable(const TSuperXalObject* o) {
    return o && gNonStreamble && gNonStreamble->Contains(o->GetClassType());
}

// ---- dependency analyser ----
bool TObjectDependancyAnalysor::Collect(O o) {
    // A refused object is neither recorded nor entered, so what can be reached only through it is
    // not found either.
    if (!o || o->IsInQDLDatabase() || IsNonStreamable(o)) return false;
    FFound.push_back(o);
    return true;
}

// An object is recorded before what it refers to, and once per reference, but explored only once.
// If A refers to B and C, and both refer to D, exploring A records B, D, C, D; A itself is not
// recorded.
void TObjectDependancyAnalysor::VisitObject(O, int, O v, P) {
    if (Collect(v)) ExploreOnce(v);
}

void TObjectDependancyAnalysor::VisitItems(O container) {
    // Items go through VisitObject like direct references, but with a nil owner, index 0 and a nil
    // property, so an override must not rely on those. The container itself is not recorded, and a
    // nil one has no items to visit.
    XalForEachContainerItem(
        container,
        [](TSuperXalObject* item, void* ctx) { static_cast<TObjectDependancyAnalysor*>(ctx)->VisitObject(nullptr, 0, item, nullptr); },
        this);
}

void TObjectDependancyAnalysor::VisitObjectList(O, int, O list, P) { VisitItems(list); }
void TObjectDependancyAnalysor::VisitExtra2(O, int, O list, X) { VisitItems(list); }
void TObjectDependancyAnalysor::VisitDico(O, int, O dico, P) { VisitItems(dico); }
