/*
 * Keeps named objects in a dictionary keyed by full namespace path, with one global table for
 * templates and another for semantic groups. Adding an object builds its key from the database's
 * current namespace, and a look-up starts from the namespace current at that moment, so the same
 * short name can give different objects over time. A semantic group enters itself in its table
 * when it is built or given a value, and takes itself out when released. It also owns its value
 * and the parse nodes kept for that value, so the order of its release steps matters.
 */
#include "qdl/model/QDLTables.h"
#include "qdl/parsing/ClassCast.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/text/NewStringList.h"
#include "qdl/db/DependencyPacket.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"

XAL_IMPLEMENT_CLASS(TQDLCommonTable)
XAL_IMPLEMENT_CLASS(TQDLTemplateTable)
XAL_IMPLEMENT_CLASS(TQDLGroupeSemantiqueTable)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGroupeSemantique)

namespace {
TQDLTemplateTable* gTemplateTable = nullptr;
TQDLGroupeSemantiqueTable* gGroupTable = nullptr;
}  // namespace

// ---- common table ----
void TQDLCommonTable::AfterConstruction() {
    // The dictionary exists from here until ReleaseResources. Outside that span the accessors test
    // FDico and answer nil, 0 or an empty list, or do nothing.
    FDico = XalNew<TXalDico>(FCapacity);
    TSuperXalObjectSingleton::AfterConstruction();
}

void TQDLCommonTable::ReleaseResources() {
    XalFreeAndNil(FDico);
    TSuperXalObjectSingleton::ReleaseResources();
}

// Not the mirror of Add: the name goes to the dictionary without the namespace prefix. To remove
// what Add("Tree") stored under the namespace "Env", pass "Env/Tree".
void TQDLCommonTable::Remove(const std::string& name) { RemoveKey(name); }
void TQDLCommonTable::Add(const std::string& name, TSuperXalObject* o) { AddKey(MakeFullName(name), o); }
TSuperXalObject* TQDLCommonTable::Find(const std::string& name) {
    TQDLDatabase* db = TQDLDatabase::Global();
    return FindFrom(name, db ? db->GetCurrentNamespace() : std::string());
}

void TQDLCommonTable::RemoveKey(const std::string& key) {
    if (FDico && FDico->ContainsName(key)) FDico->DeleteByName(key);
}
void TQDLCommonTable::AddKey(const std::string& key, TSuperXalObject* o) {
    if (FDico) FDico->Add(key, o);
}
TSuperXalObject* TQDLCommonTable::FindKey(const std::string& key) { return FDico ? FDico->Find(key) : nullptr; }

std::string TQDLCommonTable::MakeFullName(const std::string& name) {
    TQDLDatabase* db = TQDLDatabase::Global();
    const std::string ns = db ? db->GetCurrentNamespace() : std::string();
    return ns.empty() ? name : ns + "/" + name;
}

TSuperXalObject* TQDLCommonTable::FindFrom(const std::string& name, const std::string& ns) {
    // The callback asks FindKey for one exact path. Calling Find there would start a whole new
    // namespace search for each path tried. With the name "X" and the namespace "A/B" the paths
    // are "A/B/X", then "X", then "A/X".
    return SearchFromNamespace(
        name, ns, [](void* t, std::string_view path) { return static_cast<TQDLCommonTable*>(t)->FindKey(std::string(path)); },
        this);
}

void TQDLCommonTable::RemoveNamespace(const std::string& ns) {
    if (!FDico) return;
    // Keys are copied out first and removed after the walk, so the dictionary does not change
    // while its nodes are being visited.
    std::vector<std::string> doomed;
    FDico->ForEachNode([&](TStDictNode* n) {
        if (TQDLDatabase::IsInNamespace(n->Key(), ns, true)) doomed.emplace_back(n->Key());
        return true;
    });
    for (const std::string& k : doomed) Remove(k);
}

std::vector<TSuperXalObject*> TQDLCommonTable::TakeNamespace(const std::string& ns) {
    std::vector<TSuperXalObject*> taken;
    if (!FDico) return taken;
    std::vector<std::string> doomed;
    FDico->ForEachNode([&](TStDictNode* n) {
        if (TQDLDatabase::IsInNamespace(n->Key(), ns, true)) doomed.emplace_back(n->Key());
        return true;
    });
    for (const std::string& k : doomed) {
        // The object has to be read before its key is removed. The search in the list keeps an
        // object stored under two keys from being handed over, and so released, twice.
        if (TSuperXalObject* o = FindKey(k); o && std::find(taken.begin(), taken.end(), o) == taken.end())
            taken.push_back(o);
        Remove(k);
    }
    return taken;
}

int TQDLCommonTable::GetCount() const { return FDico ? FDico->GetCount() : 0; }

TNewStringList* TQDLCommonTable::GetKeys() {
    // The caller owns the list; without a dictionary it is simply empty.
    auto* list = XalNew<TNewStringList>();
    if (FDico) FDico->FillStringList(list);
    return list;
}

// ---- template table ----
void TQDLTemplateTable::RegisterVarGlobal() { gTemplateTable = this; }
void TQDLTemplateTable::ReleaseResources() {
    if (gTemplateTable == this) gTemplateTable = nullptr;
    TQDLCommonTable::ReleaseResources();
}
TQDLTemplateTable* TQDLTemplateTable::Global() { return gTemplateTable; }
TQDLTemplateTable* TQDLTemplateTable::Ensure() {
    // The new table is not stored here: the function relies on RegisterVarGlobal running during
    // the creation to fill the global that is returned next.
    if (!gTemplateTable) XalNew<TQDLTemplateTable>();
    return gTemplateTable;
}

void TQDLTemplateTable::Add(const std::string& name, TSuperXalObject* o) {
    // The key is computed once, so the one stored in the template and the one in the dictionary
    // agree even if the namespace changes later. An object that is not a template is added without
    // being told its key.
    const std::string key = MakeFullName(name);
    if (auto* t = XalClassCast<TMemQDLTemplate>(o)) t->SetKey(key);
    AddKey(key, o);
}

void TQDLTemplateTable::Dump(TNewStringList* lines) {
    TXalDico* d = GetDico();
    if (!d || !lines) return;
    d->ForEachNode([&](TStDictNode* n) {
        TSuperXalObject* o = static_cast<TSuperXalObject*>(n->Data);
        const std::string key(n->Key());
        lines->Add("Template FullFilename : " + key);
        // An in-memory node writes its own text after the "key= " line, while a typed value
        // follows the key directly. An object of neither kind leaves just its heading line.
        if (auto* node = XalClassCast<TMemQDLBase>(o)) {
            lines->Add(key + "= ");
            node->WriteText(lines);
        } else if (auto* v = XalClassCast<TXALBBase>(o)) {
            lines->Add(key + "= " + v->GetAsQDLText());
        }
        return true;
    });
}

// ---- semantic-group table ----
void TQDLGroupeSemantiqueTable::RegisterVarGlobal() { gGroupTable = this; }
void TQDLGroupeSemantiqueTable::ReleaseResources() {
    if (gGroupTable == this) gGroupTable = nullptr;
    TQDLCommonTable::ReleaseResources();
}
TQDLGroupeSemantiqueTable* TQDLGroupeSemantiqueTable::Global() { return gGroupTable; }
TQDLGroupeSemantiqueTable* TQDLGroupeSemantiqueTable::Ensure() {
    if (!gGroupTable) XalNew<TQDLGroupeSemantiqueTable>();
    return gGroupTable;
}

TSuperXalObject* TQDLGroupeSemantiqueTable::Find(const std::string& name) {
    // The look-ups go to the base class's Find, which does not follow aliases; the loop does that
    // itself so that it can remember the groups visited. If A names B and B names C, which holds a
    // colour, asking for A gives C. If A names B and B names A, asking for A gives B.
    auto* g = XalClassCast<TGroupeSemantique>(TQDLCommonTable::Find(name));
    // An alias chain that comes back on itself stops at the last group not yet visited.
    std::vector<TGroupeSemantique*> seen;
    while (g) {
        seen.push_back(g);
        auto* alias = XalClassCast<TMemQDLName>(g->GetData());
        if (!alias) break;
        // The alias is resolved from the database's current namespace, not from that of the group
        // holding it. A name that finds no group ends the chain, and the alias group itself is the
        // answer.
        auto* next = XalClassCast<TGroupeSemantique>(TQDLCommonTable::Find(alias->Name));
        if (!next || std::find(seen.begin(), seen.end(), next) != seen.end()) break;
        g = next;
    }
    return g;
}

void TQDLGroupeSemantiqueTable::Dump(TNewStringList* lines) {
    lines->Add("GROUPE_SEMANTIQUE ");
    if (TXalDico* d = GetDico()) {
        d->ForEachNode([&](TStDictNode* n) {
            // The cast is unchecked, so nothing but groups may be added to this table. Data is
            // read directly, so an alias shows the name it holds rather than the value it leads
            // to.
            auto* g = static_cast<TGroupeSemantique*>(n->Data);
            TSuperXalObject* data = g ? g->GetData() : nullptr;
            const std::string key(n->Key());
            if (auto* node = XalClassCast<TMemQDLBase>(data)) {
                lines->Add(key + "= ");
                node->WriteText(lines);
            } else if (auto* v = XalClassCast<TXALBBase>(data)) {
                lines->Add(key + "= " + v->GetAsQDLText());
            }
            return true;
        });
    }
    lines->Add("end");
}

// ---- semantic group ----
void TGroupeSemantique::BindProperties(TPropertyBinder<TGroupeSemantique>& b) {
    b.prop("FullFileName", &TGroupeSemantique::FullFileName);
    b.prop("GSName", &TGroupeSemantique::GSName);
    // The setter registers the group under GSName as it stands at that moment, so GSName has to be
    // set before Data.
    b.prop("Data", &TGroupeSemantique::GetData, &TGroupeSemantique::SetData).owned(TXalOwnership::OwnsBySetter);
}

TGroupeSemantique::TGroupeSemantique(TSuperXalObject* data, const std::string& fileName, const std::string& groupName)
    : FullFileName(fileName), GSName(groupName), Data(data) {
    // During a parse the group takes what its value newly keeps: nothing else owns the parts of
    // an object value (its elements and their values) once the parse's list lets them go.
    const bool fromParse = CurrentParseCleanup() != nullptr;
    if (fromParse) MarkKeptCollecting(Data, FTakenNodes);
    else MarkKept(Data);
    Register();
    // The value's parse counterpart is what folded expressions use; it must outlive the parse,
    // and it goes with the group.
    if (auto* src = dynamic_cast<IIXalParseNodeSource*>(Data)) {
        FDataCounterpart = src->GetParseNode();
        // Within a parse the counterpart joins the same list as the value, and ReleaseValue then
        // frees both in one go. Outside a parse the list stays empty and ReleaseResources frees
        // the counterpart.
        if (fromParse) MarkKeptCollecting(FDataCounterpart, FTakenNodes);
        else MarkKept(FDataCounterpart);
    }
}

// Data is set to nil before anything is freed. With an empty list the value alone is released;
// otherwise the taken nodes go together, and the value is freed separately just when it was not
// among them.
void TGroupeSemantique::ReleaseValue() {
    TSuperXalObject* d = std::exchange(Data, nullptr);
    if (FTakenNodes.empty()) {
        FreeOwnedNode(d);
        return;
    }
    auto taken = [this](TSuperXalObject* o) { return o && std::find(FTakenNodes.begin(), FTakenNodes.end(), o) != FTakenNodes.end(); };
    // Has to be asked before the list is released. The same goes for the counterpart: when the
    // list holds it, its pointer is cleared so that ReleaseResources does not free it a second
    // time.
    const bool dataTaken = taken(d);
    if (taken(FDataCounterpart)) FDataCounterpart = nullptr;
    ReleaseTakenNodes(FTakenNodes);
    if (!dataTaken) FreeOwnedNode(d);
}

// Passing the value already held frees nothing and merely marks and registers it again. Another
// value, nil included, replaces the old one, which is released first.
void TGroupeSemantique::SetData(TSuperXalObject* value) {
    // The group owns its value: the one replaced goes.
    if (value != Data) {
        TSuperXalObject* keep = value;
        ReleaseValue();
        Data = keep;
    }
    MarkKept(Data);
    Register();
}

void TGroupeSemantique::Register() {
    TQDLGroupeSemantiqueTable* t = TQDLGroupeSemantiqueTable::Ensure();
    // The old entry is removed by object, not by name, because GSName or the current namespace may
    // have changed since. Without this the group would stay reachable under its former key as
    // well.
    if (FRegistered && t->GetDico()) t->GetDico()->RemoveByObject(this);
    t->Add(GSName, this);
    FRegistered = true;
}

void TGroupeSemantique::ReleaseResources() {
    // Only this group's entry leaves: another file may hold a group of the same name.
    if (FRegistered)
        if (TQDLGroupeSemantiqueTable* t = TQDLGroupeSemantiqueTable::Global(); t && t->GetDico())
            t->GetDico()->RemoveByObject(this);
    FRegistered = false;
    // The value is the group's own: every use takes a copy of it.
    ReleaseValue();
    // Has to follow ReleaseValue, which clears this pointer when the counterpart was among the
    // taken nodes.
    XalFree(std::exchange(FDataCounterpart, nullptr));
    TSuperXalObjectFlaged::ReleaseResources();
}

void RecordGroupDependency(TGroupeSemantique* group, TQDLLoadInstance* instance) {
    if (!group) return;
    TDependencyPacket* packet = instance ? instance->GetDependencyPacket() : nullptr;
    // The running parse's packet also serves when there is an instance but it has no packet. With
    // neither, the use goes unrecorded.
    if (!packet)
        if (TQDLParser* parser = TQDLParser::Global()) packet = XalClassCast<TDependencyPacket>(parser->GetDependencyPacket());
    if (packet) packet->AddSemanticGroup(group, group->FullFileName);
}

TGroupeSemantique* FindSemanticGroup(const std::string& name) {
    TQDLGroupeSemantiqueTable* t = TQDLGroupeSemantiqueTable::Global();
    // Asked of every name a text's values use; most loads know no group at all, and the
    // search from the namespace would copy each path it tries.
    if (!t || t->GetCount() == 0) return nullptr;
    // Find is the group table's own, so an alias comes back as the group it stands for.
    return XalClassCast<TGroupeSemantique>(t->Find(name));
}
