/*
 * Keeps a registry of named objects and fills it from parsed QDL text. LoadQDLText parses, then
 * hands the document to BuildDocument, which builds objects through BuildNamedObject and registers
 * them under the current namespace. The content indexes the same entries twice, by upper-cased
 * name and by object, so adding and dropping must go through Add and Drop to keep both in step.
 * Path look-ups may return a temporary object read from a property; the created flag then makes
 * the caller responsible for freeing it. Entries do not own their objects.
 */
#include "qdl/QDLDatabase.h"

#include <algorithm>

#include "platform/Dialog.h"
#include "qdl/DependencyPacket.h"
#include "qdl/MemQDLObject.h"
#include "qdl/ParseResultInfo.h"
#include "qdl/QDLConstTable.h"
#include "qdl/QDLParser.h"
#include "qdl/QDLPropertyAccess.h"
#include "qdl/MemQDLTemplate.h"
#include "qdl/QDLTables.h"

XAL_IMPLEMENT_CLASS(TDatabaseElement)
XAL_IMPLEMENT_CLASS(TDatabaseContent)
XAL_IMPLEMENT_CLASS(TQDLDatabase)

namespace {
TQDLDatabase* gDatabase = nullptr;

std::string NameHook(const TSuperXalObject* o, void* ctx) { return static_cast<TQDLDatabase*>(ctx)->GetObjectName(o); }
void ForgetHook(TSuperXalObject* o, void* ctx) { static_cast<TQDLDatabase*>(ctx)->ForgetObject(o); }

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t p = s.find(sep, start);
        // A text without the separator gives one part, and an empty text gives one empty part, so
        // the result is never empty and GetPathValue can call back() on it.
        parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return parts;
}
}  // namespace

std::string NormaliseQDLPath(const std::string& path) {
    std::vector<std::string> out;
    for (std::string& part : Split(path, '/')) {
        if (part == "..") {
            // A step up at the root is ignored: "../Font" becomes "Font", while "UI/Menu/../Font"
            // becomes "UI/Font". "UI/.." gives an empty text, which FindRelative takes as the end
            // of its climb.
            if (!out.empty()) out.pop_back();
        } else {
            out.push_back(std::move(part));
        }
    }
    std::string r;
    for (size_t i = 0; i < out.size(); ++i) r += (i ? "/" : "") + out[i];
    return r;
}

void ShowMemoryPhaseError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::AbortIgnore, "", text);
}

// ---- content ----
void TDatabaseContent::ReleaseResources() {
    for (auto& [name, entries] : FByName)
        for (TDatabaseElement* e : entries) {
            // Only the entry is freed, not the object, which loses its registered mark. The
            // pointer is followed here, so an object must be alive or already taken out through
            // ForgetObject.
            if (e->Object) e->Object->SetInQDLDatabase(false);
            XalFree(e);
        }
    FByName.clear();
    FByObject.clear();
    FOrder.clear();
    TSuperXalObject::ReleaseResources();
}

void TDatabaseContent::Add(TDatabaseElement* e) {
    const std::string key = XalUpperAZ(e->Nom);
    auto& entries = FByName[key];
    // A name enters the order list with its first entry only, so registering it again keeps its
    // place. Once its last entry is dropped, a new registration goes to the end.
    if (entries.empty()) FOrder.push_back(key);
    entries.push_back(e);
    // An entry without an object is reachable by name only.
    if (e->Object) FByObject[e->Object].push_back(e);
}

TDatabaseElement* TDatabaseContent::Find(std::string_view name) const {
    auto it = FByName.find(XalUpperAZ(name));
    return it == FByName.end() || it->second.empty() ? nullptr : it->second.back();
}

void TDatabaseContent::Drop(TDatabaseElement* e) {
    const std::string key = XalUpperAZ(e->Nom);
    if (auto it = FByName.find(key); it != FByName.end()) {
        auto& v = it->second;
        // The entry is searched by pointer because RemoveObject may drop an older one that lies
        // below the newest of its name.
        v.erase(std::find(v.begin(), v.end(), e));
        if (v.empty()) {
            // No empty vector may stay behind: Entries() takes back() for each key in FOrder, so
            // the map and the order list must lose the key together.
            FByName.erase(it);
            FOrder.erase(std::find(FOrder.begin(), FOrder.end(), key));
        }
    }
    if (e->Object) {
        auto it = FByObject.find(e->Object);
        if (it != FByObject.end()) {
            auto& v = it->second;
            v.erase(std::find(v.begin(), v.end(), e));
            if (v.empty()) {
                FByObject.erase(it);
                // One object may be registered under several names, so its mark goes only with the
                // last of them. ForgetObject relies on this mark to skip unregistered objects.
                e->Object->SetInQDLDatabase(false);
            }
        }
    }
    XalFree(e);
}

void TDatabaseContent::Remove(std::string_view name) {
    if (TDatabaseElement* e = Find(name)) Drop(e);
}

void TDatabaseContent::RemoveObject(TSuperXalObject* o) {
    auto it = FByObject.find(o);
    if (it == FByObject.end()) return;
    // A copy is needed because Drop erases from this very vector and, with the last entry, removes
    // it from the map.
    const std::vector<TDatabaseElement*> entries = it->second;
    for (TDatabaseElement* e : entries) Drop(e);
}

std::string TDatabaseContent::GetName(const TSuperXalObject* o) const {
    auto it = FByObject.find(o);
    return it == FByObject.end() || it->second.empty() ? std::string() : it->second.back()->Nom;
}

std::vector<TDatabaseElement*> TDatabaseContent::Entries() const {
    std::vector<TDatabaseElement*> r;
    r.reserve(FOrder.size());
    for (const std::string& k : FOrder) r.push_back(FByName.at(k).back());
    return r;
}

// ---- database ----
TQDLDatabase::TQDLDatabase() : FContent(XalNew<TDatabaseContent>()) {}

void TQDLDatabase::RegisterVarGlobal() {
    // The database registered last takes over, and both hooks receive it as their context, so they
    // reach the same instance as Global().
    gDatabase = this;
    SetQDLNameHook(&NameHook, this);
    SetQDLForgetHook(&ForgetHook, this);
}

void TQDLDatabase::ReleaseResources() {
    // Only the instance in the global place gives it up, so releasing an older database leaves a
    // newer one and its hooks in force. The hooks go before the content is freed because both work
    // through FContent.
    if (gDatabase == this) {
        gDatabase = nullptr;
        SetQDLNameHook(nullptr, nullptr);
        SetQDLForgetHook(nullptr, nullptr);
    }
    XalFreeAndNil(FContent);
    TSuperXalObjectSingleton::ReleaseResources();
}

TQDLDatabase* TQDLDatabase::Global() { return gDatabase; }

// Does not check for duplicates: a second entry hides the first until it is removed. A null object
// is accepted; the name then exists, but looking it up yields null.
void TQDLDatabase::AddEntry(const std::string& fullName, TSuperXalObject* o, uint8_t flag, const std::string& file) {
    auto* e = XalNew<TDatabaseElement>();
    e->Flag = flag;
    e->Object = o;
    e->Nom = fullName;
    e->FullFileName = file;
    FContent->Add(e);
    if (o) o->SetInQDLDatabase(true);
}

void TQDLDatabase::AddObject(const std::string& fullName, TSuperXalObject* o, uint8_t flag) { AddEntry(fullName, o, flag, ""); }

void TQDLDatabase::AddObjectRelative(const std::string& name, TSuperXalObject* o, uint8_t flag) {
    const std::string ns = GetCurrentNamespace();
    AddObject(ns.empty() ? name : ns + "/" + name, o, flag);
}

bool TQDLDatabase::AddObjectInCurrentNamespace(const std::string& name, TSuperXalObject* o, uint8_t flag, const std::string& file) {
    const std::string ns = GetCurrentNamespace();
    const std::string full = ns.empty() ? name : ns + "/" + name;
    // The whole path is compared, so "UI/Main" and "Game/Main" can both exist. A refused object is
    // neither registered nor freed here.
    if (FContent->Find(full)) {
        ShowMemoryPhaseError("[Phase mémoire]\rL'objet [" + full + "] est en double dans la BD");
        return false;
    }
    AddEntry(full, o, flag, file);
    return true;
}

void TQDLDatabase::RemoveName(const std::string& fullName) { FContent->Remove(fullName); }

void TQDLDatabase::ForgetObject(TSuperXalObject* o) {
    // Only o's own entries go: the newest registration of its name may be another object.
    if (o && o->IsInQDLDatabase()) FContent->RemoveObject(o);
}

bool TQDLDatabase::IsInNamespace(std::string_view fullName, std::string_view ns, bool recursive) {
    // The empty namespace is the root: recursively it holds every name, otherwise only names
    // without a slash.
    if (ns.empty()) return recursive || fullName.find('/') == std::string_view::npos;
    // Whole steps only: "UI" matches "UI/x", never "GUI/x" nor "UI2/x"; the namespace is a
    // plain text, so "." or "(" in it mean themselves.
    if (fullName.size() <= ns.size() || fullName[ns.size()] != '/') return false;
    if (!XalSameTextAZ(fullName.substr(0, ns.size()), ns)) return false;
    // The search starts past the joining slash. For "UI", the name "UI/Main" is direct, while
    // "UI/Menu/Item" has another slash at index 7 and is accepted only when recursive.
    return recursive || fullName.find('/', ns.size() + 1) == std::string_view::npos;
}

void TQDLDatabase::RemoveNamespace(const std::string& ns) {
    for (TDatabaseElement* e : FContent->Entries())
        if (IsInNamespace(e->Nom, ns, true)) {
            // The name is copied because Remove frees the entry it comes from. The snapshot has
            // one entry per name, so the inner loop also clears the older ones; it touches no
            // other name, which keeps the remaining snapshot pointers valid.
            const std::string name = e->Nom;
            while (TDatabaseElement* cur = FContent->Find(name)) {
                (void)cur;
                FContent->Remove(name);
            }
        }
}

void TQDLDatabase::KillNamespace(const std::string& ns) {
    // The list is separate from the registry, so entries that disappear during the walk do not
    // disturb it. For "UI", the object "UI/Main" is freed but "UI/Menu/Item" is left alone.
    TNewList* list = ListNamespace(ns, false);
    for (int i = 0; i < list->GetCount(); ++i) XalFree(list->GetItem(i));
    XalFree(list);
}

TSuperXalObject* TQDLDatabase::FindPath(const std::string& text, bool& created) {
    created = false;
    const size_t slash = text.rfind('/');
    // Dots before the last slash belong to namespace steps. In "UI/Main.Font.Size" the slash is at
    // 2 and the dot at 7, so "UI/Main" is looked up, then Font and Size are read in turn.
    const size_t dot = text.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (dot != std::string::npos) {
        if (TDatabaseElement* e = FContent->Find(std::string_view(text).substr(0, dot))) {
            TSuperXalObject* cur = e->Object;
            bool curCreated = false;
            for (const std::string& member : Split(text.substr(dot + 1), '.')) {
                if (!cur) break;
                bool made = false;
                TSuperXalObject* next = GetPropertyAsValueEx(cur, member, false, made);
                // A temporary parent is freed only after the next member has been read from it.
                // Once the object before the dot is found, a missing member ends in null with no
                // further attempt.
                if (curCreated) XalFree(cur);
                cur = next;
                curCreated = made;
            }
            created = curCreated;
            return cur;
        }
    }
    // Also reached when nothing is registered under the part before the dot, so a name that itself
    // contains dots can still be found.
    TDatabaseElement* e = FContent->Find(text);
    return e ? e->Object : nullptr;
}

TSuperXalObject* TQDLDatabase::FindRelative(const std::string& name, const std::string& ns, bool& created) {
    created = false;
    // An exact registered name wins over anything relative to the namespace, so a root object
    // "Font" is found before "UI/Font" even when ns is "UI".
    if (TDatabaseElement* e = FContent->Find(name)) return e->Object;
    std::string normal;
    TSuperXalObject* r = nullptr;
    if (!ns.empty()) {
        normal = NormaliseQDLPath(ns + "/" + name);
        r = FindPath(normal, created);
    }
    // With a namespace, the name is next tried from the root as a path with members; this is
    // skipped if normalising gave the same text, which has just failed.
    if (!r && normal != name) r = FindPath(name, created);
    std::string up = ns;
    // Climbs one step per round. For ns "A/B/C" and name "X" it tries "A/B/X", then "A/X"; the
    // third step up leaves an empty base, which ends the loop.
    while (!r && !ns.empty()) {
        up += "/..";
        const std::string base = NormaliseQDLPath(up);
        if (base.empty()) break;
        r = FindPath(base + "/" + name, created);
    }
    return r;
}

TSuperXalObject* TQDLDatabase::FindObject(const std::string& name) {
    bool created = false;
    TSuperXalObject* o = FindPath(name, created);
    // This overload cannot tell the caller to free a temporary, so it frees it and answers null.
    // Use the overload with the flag to receive such objects.
    if (created) {
        XalFree(o);
        return nullptr;
    }
    return o;
}

TSuperXalObject* TQDLDatabase::FindObject(const std::string& name, bool& created) { return FindPath(name, created); }
TSuperXalObject* TQDLDatabase::ResolveObject(const std::string& name, bool& created) { return FindRelative(name, "", created); }
TSuperXalObject* TQDLDatabase::ResolveInCurrentNamespace(const std::string& name, bool& created) {
    return FindRelative(name, GetCurrentNamespace(), created);
}
TSuperXalObject* TQDLDatabase::FindInNamespace(const std::string& name, const std::string& ns, bool& created) {
    return FindRelative(name, ns, created);
}

TXalVariant TQDLDatabase::GetPathValue(const std::string& dotted) {
    const size_t slash = dotted.rfind('/');
    const size_t dot = dotted.find('.', slash == std::string::npos ? 0 : slash + 1);
    // A path without a member, an unknown object or a break in the chain gives the integer 0, so
    // the result alone does not tell a failure from a real zero.
    if (dot == std::string::npos) return TXalVariant::FromInt(0);
    TDatabaseElement* e = FContent->Find(std::string_view(dotted).substr(0, dot));
    if (!e || !e->Object) return TXalVariant::FromInt(0);
    std::vector<std::string> members = Split(dotted.substr(dot + 1), '.');
    TSuperXalObject* cur = e->Object;
    bool curCreated = false;
    // Stops before the last member, which is read as a variant and not followed as an object: for
    // "UI/Main.Font.Size", Font is followed and Size is read.
    for (size_t i = 0; i + 1 < members.size() && cur; ++i) {
        bool made = false;
        TSuperXalObject* next = GetPropertyAsValueEx(cur, members[i], false, made);
        if (curCreated) XalFree(cur);
        cur = next;
        curCreated = made;
    }
    // The value must be read before a temporary owner is freed.
    TXalVariant r = cur ? GetPropertyAsVariant(cur, members.back()) : TXalVariant::FromInt(0);
    if (curCreated) XalFree(cur);
    return r;
}

std::string TQDLDatabase::GetObjectName(const TSuperXalObject* o) const { return FContent->GetName(o); }
bool TQDLDatabase::IsRegistered(const TSuperXalObject* o) const { return FContent->Contains(o); }

// Like the other listing methods, makes a new list at each call, which the caller must free as
// KillNamespace does. Hidden older registrations are left out, and an object with several visible
// names appears once for each.
TNewList* TQDLDatabase::ListAllObjects() {
    auto* l = XalNew<TNewList>();
    for (TDatabaseElement* e : FContent->Entries()) l->Add(e->Object);
    return l;
}

TNewList* TQDLDatabase::ListObjectsOfClass(TXalClassRef cls) {
    auto* l = XalNew<TNewList>();
    for (TDatabaseElement* e : FContent->Entries())
        if (IsXalInstanceOf(e->Object, cls)) l->Add(e->Object);
    return l;
}

TNewList* TQDLDatabase::ListNamespace(const std::string& ns, bool recursive, TFilter filter, void* data) {
    auto* l = XalNew<TNewList>();
    // The filter runs only for names inside the namespace and receives the data pointer unchanged.
    for (TDatabaseElement* e : FContent->Entries())
        if (IsInNamespace(e->Nom, ns, recursive) && (!filter || filter(data, e->Object, e->Nom))) l->Add(e->Object);
    return l;
}

TNewStringList* TQDLDatabase::ListSubNamespaces(const std::string& ns, bool recursive) {
    auto* l = XalNew<TNewStringList>();
    for (TDatabaseElement* e : FContent->Entries()) {
        if (!IsInNamespace(e->Nom, ns, recursive)) continue;
        // Cuts the namespace and its slash: for "UI" and a recursive listing, "UI/Menu/Item"
        // leaves "Menu/Item", from which "Menu" is added once however many objects it holds.
        const std::string rest = ns.empty() ? e->Nom : e->Nom.substr(ns.size() + 1);
        const size_t p = rest.find('/');
        if (p == std::string::npos) continue;
        const std::string sub = rest.substr(0, p);
        if (l->IndexOf(sub) < 0) l->Add(sub);
    }
    return l;
}

std::string TQDLDatabase::NameAfterNamespace(const std::string& fullName) {
    const size_t p = fullName.rfind('/');
    return p == std::string::npos ? fullName : fullName.substr(p + 1);
}

std::string TQDLDatabase::PopNamespace() {
    if (FNameStack.empty()) return {};
    std::string r = FNameStack.back();
    FNameStack.pop_back();
    return r;
}

std::string TQDLDatabase::GetNameStackPath() const {
    std::string r;
    for (size_t i = 0; i < FNameStack.size(); ++i) r += (i ? "/" : "") + FNameStack[i];
    return r;
}

std::string TQDLDatabase::GetCurrentNamespace() const {
    // A forced namespace replaces the whole context. Otherwise the declared node leads the stack:
    // node "UI" with "Main" and "Font" pushed gives "UI/Main/Font".
    if (!FForcedNamespace.empty()) return FForcedNamespace;
    const std::string path = GetNameStackPath();
    if (FNamespaceNode) return path.empty() ? FNamespaceNode->Name : FNamespaceNode->Name + "/" + path;
    return path;
}

// ---- building ----
TSuperXalObject* TQDLDatabase::BuildNamedObject(TMemQDLObject* node, TQDLLoadInstance* instance, bool addAnonymous) {
    // While the node is built, its own name is part of the current namespace, so objects
    // registered by nested builds land beneath it.
    PushNamespace(node->GetName());
    bool created = false;
    TSuperXalObject* o = nullptr;
    try {
        o = node->BuildObject(nullptr, instance, created);
    } catch (...) {
        // The stack must be balanced even on failure, because BuildDocument catches standard
        // exceptions and goes on with the next object.
        PopNamespace();
        throw;
    }
    // The pop must precede registration: in namespace "UI", object "Main" has to become "UI/Main",
    // not "UI/Main/Main".
    PopNamespace();
    RegisterBuiltObject(node, o, addAnonymous, instance);
    return o;
}

void TQDLDatabase::RegisterBuiltObject(TMemQDLObject* node, TSuperXalObject* o, bool addAnonymous, TQDLLoadInstance* instance) {
    if (!o) return;
    if (!node->GetName().empty()) {
        if (instance) instance->AddNamedObject(o);
        // The result is not used, so an object refused as a duplicate still stays in the
        // instance's named and loaded lists.
        AddObjectInCurrentNamespace(node->GetName(), o, 1, instance ? instance->FileName : std::string());
    } else if (addAnonymous && instance) {
        instance->AddTopLevelObject(o);
    }
    if (instance) instance->AddLoadedObject(o);
}

void TQDLDatabase::BuildDocument(TMemQDL* document, TQDLLoadInstance* instance) {
    if (!document) return;
    std::vector<std::string> seen, seenTemplates;
    // Tells whether a name was met before and records it if not, ignoring the case of a to z.
    // Empty names never count as repeated, so anonymous objects all get built.
    auto noted = [](std::vector<std::string>& list, const std::string& name) {
        if (name.empty()) return false;
        const std::string key = XalUpperAZ(name);
        if (std::find(list.begin(), list.end(), key) != list.end()) return true;
        list.push_back(key);
        return false;
    };
    auto already = [&](const std::string& name) { return noted(seen, name); };
    TNewList* nodes = document->GetNodeList();
    for (int i = 0; i < nodes->GetCount(); ++i) {
        TSuperXalObject* item = nodes->GetItem(i);
        // A later declaration replaces the earlier one and does not nest in it: after "UI" then
        // "Game", object "Main" becomes "Game/Main".
        if (auto* ns = dynamic_cast<TMemQDLNamespace*>(item)) {
            // A namespace declaration puts the objects after it in that namespace.
            SetNamespaceNode(ns);
            continue;
        }
        if (auto* tmpl = dynamic_cast<TMemQDLTemplate*>(item)) {
            // Templates have their own list, so a template and an object may share a name.
            if (noted(seenTemplates, tmpl->GetName())) {
                ShowMemoryPhaseError("[Phase mémoire]\rLe template : \"" + tmpl->GetName() + "\" est défini plusieurs fois\"");
                // Nobody holds the skipped template: it goes with the parse's other nodes.
                DropKeepAfterParse(tmpl);
                continue;
            }
            if (instance) instance->AddTopLevelObject(tmpl);
            TQDLTemplateTable::Ensure()->Add(tmpl->GetName(), tmpl);
            continue;
        }
        auto* obj = dynamic_cast<TMemQDLObject*>(item);
        if (!obj) continue;
        // The first definition wins; the repeated node is not built at all.
        if (already(obj->GetName())) {
            ShowMemoryPhaseError("[Phase mémoire]\rL'objet : \"" + obj->GetName() + "\" est défini plusieurs fois\"");
            continue;
        }
        // A class that cannot be built stops that object only.
        try {
            BuildNamedObject(obj, instance, true);
        } catch (const std::exception& e) {
            ShowMemoryPhaseError(std::string("[Phase mémoire]\r") + e.what());
        }
    }
    // The database only borrows the namespace node from the parsed document, so it must let go of
    // it before the nodes are freed.
    ResetCurrentNamespace();
}

// ---- the memory phase of one text ----
bool LoadQDLText(const std::string& text, TQDLLoadInstance* instance, std::string* message) {
    TQDLParser* parser = TQDLParser::Global();
    if (!parser) parser = XalNew<TQDLParser>();
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) db = XalNew<TQDLDatabase>();
    auto* result = XalNew<TParseResultInfo>();
    // Opened before parsing so that nodes made by the parse can be tracked; both the normal and
    // the exception path close it.
    BeginParseCleanup();
    bool ok = false;
    try {
        ok = parser->ParseQDLText(text, result, instance ? instance->GetDependencyPacket() : nullptr);
        // Objects are built first, then the groups are inserted at the front from last to first:
        // with X already there, G2 gives G2, X and then G1 gives G1, G2, X. Success means the
        // parse succeeded; an object that failed to build does not change it.
        if (ok) {
            db->BuildDocument(dynamic_cast<TMemQDL*>(result->Document), instance);
            // The file's semantic groups lead its top-level objects, in declaration order.
            if (TNewList* groups = parser->GetSemanticGroups(); groups && instance)
                for (int i = groups->GetCount() - 1; i >= 0; --i)
                    instance->TopLevelObjects.insert(instance->TopLevelObjects.begin(), groups->GetItem(i));
        } else if (message) {
            *message = "(" + std::to_string(result->Line) + "," + std::to_string(result->Offset) + ") " + result->Message;
        }
    } catch (...) {
        EndParseCleanup();
        if (TQDLConstTable* c = TQDLConstTable::Global()) c->Clear();
        XalFree(result);
        throw;
    }
    // Runs after a failed parse too, and only once building is over, since BuildDocument reads the
    // nodes. It needs the current cleanup record, so it must come before EndParseCleanup.
    FreeParseNodes(CurrentParseCleanup(), instance);
    EndParseCleanup();
    // Constants last for one text only; clearing them here keeps them out of the next load.
    if (TQDLConstTable* c = TQDLConstTable::Global()) c->Clear();
    XalFree(result);
    return ok;
}
