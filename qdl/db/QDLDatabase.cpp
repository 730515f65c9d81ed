#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLPlainText.h"

#include <algorithm>
#include <locale>
#include <regex>
#include <unordered_set>

#include "foundation/memory/BlocMemManager.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "foundation/object/ReleaseSet.h"
#include "platform/Dialog.h"
#include "qdl/db/DependencyPacket.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/parsing/ClassCast.h"
#include "qdl/parsing/ParseResultInfo.h"
#include "qdl/parsing/QDLConstTable.h"
#include "qdl/parsing/QDLNesting.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/model/QDLPropertyAccess.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/QDLTables.h"

XAL_IMPLEMENT_CLASS(TDatabaseElement)
XAL_IMPLEMENT_CLASS(TMapObjToName)
XAL_IMPLEMENT_CLASS(TDatabaseContent)
XAL_IMPLEMENT_CLASS(TNameSpaceInfo)
XAL_IMPLEMENT_CLASS(THelpIterate)
XAL_IMPLEMENT_CLASS(TQDLDatabase)
XAL_IMPLEMENT_CLASS(TQDLDatabaseXalStringBuffer)

namespace {
TQDLDatabase* gDatabase = nullptr;
constinit TCellManagerSet gElementCells{TCellPages::Page64K, "TDatabaseElement"};


// The work buffers of the look-ups, made once: resolving a name allocates nothing once they
// have grown to the longest name seen. The look-ups are not re-entrant because of them.
enum TWorkBuffer { wbCurrent, wbJoin, wbNormal, wbUp, wbBase, wbFull, wbCount };
TXalStringBuffer& Work(TWorkBuffer which) {
    static TXalStringBuffer* buffers[wbCount] = {};
    if (!buffers[which]) buffers[which] = XalNew<TXalStringBuffer>();
    return *buffers[which];
}

// Splits "a/b/c.d.e" into the object path "a/b/c" and the members "d.e"; npos when no member.
size_t MemberDot(std::string_view text) {
    const size_t slash = text.rfind('/');
    return text.find('.', slash == std::string_view::npos ? 0 : slash + 1);
}

// Calls `f` with each piece of `text` between dots.
template <class F> void ForEachMember(std::string_view text, F&& f) {
    for (;;) {
        const size_t p = text.find('.');
        f(text.substr(0, p));
        if (p == std::string_view::npos) return;
        text.remove_prefix(p + 1);
    }
}

// Keeps the content's removed entries alive until the walk ends, even when it throws.
class TWalkGuard {
public:
    explicit TWalkGuard(TDatabaseContent* c) : FContent(c) { FContent->BeginWalk(); }
    ~TWalkGuard() { FContent->EndWalk(); }
    TWalkGuard(const TWalkGuard&) = delete;
    TWalkGuard& operator=(const TWalkGuard&) = delete;

private:
    TDatabaseContent* FContent;
};

const std::string kNoName;

// Names compared without regard to the case of a to z.
struct THashAZ {
    size_t operator()(std::string_view s) const {
        uint64_t h = 1469598103934665603ull;
        for (char c : s) h = (h ^ uint8_t(XalUpperAZ(c))) * 1099511628211ull;
        return size_t(h);
    }
};
struct TSameAZ {
    bool operator()(std::string_view a, std::string_view b) const { return XalSameTextAZ(a, b); }
};
using TSeenNames = std::unordered_set<std::string_view, THashAZ, TSameAZ>;
}  // namespace

void NormaliseQDLPathTo(std::string_view path, TXalStringBuffer& out) {
    out.Clear();
    int steps = 0;
    for (;;) {
        const size_t p = path.find('/');
        const std::string_view step = path.substr(0, p);
        if (step == "..") {
            if (steps == 1) {
                out.Clear();
            } else if (steps > 1) {
                // A step holds no "/", so the last one begins after the last "/".
                out.SetData(out.GetData(), int(out.View().rfind('/')));
            }
            if (steps > 0) --steps;
        } else {
            if (steps++ > 0) out.AppendChar('/');
            out.AppendText(step);
        }
        if (p == std::string_view::npos) break;
        path.remove_prefix(p + 1);
    }
}

void ShowMemoryPhaseError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::AbortIgnore, platform::kProgramTitle, text);
}

std::string MemoryPhasePlace(const std::string& file, int32_t line) {
    if (file.empty() && line <= 0) return {};
    return "Fichier [" + file + "]" + (line > 0 ? " ligne " + std::to_string(line) : std::string()) + " : ";
}

const std::string& TDatabaseElement::FullFileName() const { return FFile ? *FFile : kNoName; }

void TDatabaseElement::SetFullFileName(const std::string& file) {
    if (file.empty()) {
        FFile = nullptr;
        return;
    }
    // A load registers its objects one after another from the same file.
    static std::unordered_set<std::string> files;
    static const std::string* last = nullptr;
    if (!last || *last != file) last = &*files.insert(file).first;
    FFile = last;
}

void* TDatabaseElement::operator new(size_t size) { return gElementCells.Alloc(size); }
void TDatabaseElement::operator delete(void* p, size_t size) { gElementCells.Free(p, size); }

// ---- object to name ----
// Both indexes answer look-ups only (walks follow the entry dictionary), so they grow past
// their initial size rather than let a file of a million names make every look-up a long walk.
TMapObjToName::TMapObjToName(int expected) : FIndex(size_t(expected > 0 ? expected : 0)), FNames(XalNew<TNewStringList>()) {}

void TMapObjToName::ReleaseResources() {
    FIndex.Clear();
    XalFreeAndNil(FNames);
    TSuperXalObject::ReleaseResources();
}

void TMapObjToName::Add(const TSuperXalObject* o, const std::string& name) {
    int32_t newest = -1;
    if (!FIndex.Find(o, newest)) newest = -1;
    int32_t at;
    if (!FFreeSlots.empty()) {
        at = FFreeSlots.back();
        FFreeSlots.pop_back();
        FNames->PutString(int(at), name);
    } else {
        at = int32_t(FNames->Add(name));
        if (FOlder.size() <= size_t(at)) FOlder.resize(size_t(at) + 1, -1);
    }
    FOlder[size_t(at)] = newest;
    FIndex.Set(o, at);
}

const std::string& TMapObjToName::GetName(const TSuperXalObject* o) {
    int32_t i = 0;
    return FIndex.Find(o, i) ? FNames->GetString(int(i)) : kNoName;
}

void TMapObjToName::Unlink(const TSuperXalObject* o, int32_t at, int32_t newer) {
    const int32_t older = FOlder[size_t(at)];
    if (newer >= 0) FOlder[size_t(newer)] = older;
    else if (older >= 0) FIndex.Set(o, older);
    else FIndex.Erase(o);
    FOlder[size_t(at)] = -1;
    FNames->PutString(int(at), std::string());
    FFreeSlots.push_back(at);
}

void TMapObjToName::Remove(const TSuperXalObject* o) {
    int32_t i = 0;
    if (FIndex.Find(o, i)) Unlink(o, i, -1);
}

bool TMapObjToName::Contains(const TSuperXalObject* o) { return FIndex.Contains(o); }

bool TMapObjToName::RemoveEntry(const TSuperXalObject* o, std::string_view name) {
    int32_t i = 0;
    if (!FIndex.Find(o, i)) return false;
    // The newest of the object's names equal to `name` goes; the others keep their order.
    for (int32_t newer = -1; i >= 0; newer = i, i = FOlder[size_t(i)])
        if (FNames->GetString(int(i)) == name) {
            Unlink(o, i, newer);
            break;
        }
    return FIndex.Contains(o);
}

// ---- content ----
// The entry dictionary grows too: up to the expected count its buckets, and so the order of
// walks, are those of the fixed size; past it, look-ups stay short.
TDatabaseContent::TDatabaseContent(int expected)
    : FDico(XalNew<TXalDico>(DicoHashSizeFor(expected))), FObjects(size_t(expected > 0 ? expected : 0)) {
    FDico->SetGrowing(true);
}

void TDatabaseContent::ReleaseResources() {
    if (FDico) {
        FDico->ForEachNode([](TStDictNode* n) {
            auto* e = static_cast<TDatabaseElement*>(n->Data);
            if (e->Object) e->Object->SetInQDLDatabase(false);
            XalFree(e);
            return true;
        });
        FDico->Clear();
    }
    for (TDatabaseElement* e : FDeferred) XalFree(e);
    FDeferred.clear();
    XalFreeAndNil(FDico);
    FObjects.Clear();
    TSuperXalObject::ReleaseResources();
}

void TDatabaseContent::Add(TDatabaseElement* e, uint32_t hash) {
    FDico->AddNameData(e->Nom, hash, e);
    if (e->Object) e->OlderOfObject = static_cast<TDatabaseElement*>(FObjects.Replace(e->Object, e));
}

void TDatabaseContent::Reserve(size_t more) {
    FDico->Reserve(int64_t(more));
    FObjects.Reserve(more);
}

const std::string& TDatabaseContent::GetName(const TSuperXalObject* o) const {
    const TDatabaseElement* e = Newest(o);
    return e ? e->Nom : kNoName;
}

bool TDatabaseContent::Unlink(TDatabaseElement* e) {
    TDatabaseElement* newer = nullptr;
    TDatabaseElement* at = Newest(e->Object);
    while (at && at != e) {
        newer = at;
        at = at->OlderOfObject;
    }
    if (at) {
        if (newer) newer->OlderOfObject = e->OlderOfObject;
        else if (e->OlderOfObject) FObjects.Set(e->Object, e->OlderOfObject);
        else FObjects.Erase(e->Object);
        e->OlderOfObject = nullptr;
    }
    return FObjects.Contains(e->Object);
}

TDatabaseElement* TDatabaseContent::Find(std::string_view name, uint32_t hash) {
    void* e = nullptr;
    return FDico->FindNameData(name, hash, e) ? static_cast<TDatabaseElement*>(e) : nullptr;
}

void TDatabaseContent::Dispose(TDatabaseElement* e) {
    if (FWalkDepth > 0) {
        e->Dropped = true;
        FDeferred.push_back(e);
    } else {
        // An entry owns nothing and no list outside the content holds it.
        XalFreeUnlisted(e);
    }
}

void TDatabaseContent::EndWalk() {
    if (--FWalkDepth > 0) return;
    for (TDatabaseElement* e : FDeferred) XalFree(e);
    FDeferred.clear();
}

void TDatabaseContent::RemoveElement(TDatabaseElement* e) {
    if (!e || e->Dropped) return;
    FDico->RemoveByNameAndData(e->Nom, e);
    // Bit 0 stays while the object keeps another name.
    if (e->Object && !Unlink(e)) e->Object->SetInQDLDatabase(false);
    Dispose(e);
}

void TDatabaseContent::Remove(std::string_view name) { RemoveElement(Find(name)); }

void TDatabaseContent::RemoveObject(TSuperXalObject* o) {
    // The whole chain goes, newest first: the object's key leaves the index once.
    void* newest = nullptr;
    if (FObjects.Take(o, newest)) {
        for (auto* e = static_cast<TDatabaseElement*>(newest); e;) {
            TDatabaseElement* older = e->OlderOfObject;
            e->OlderOfObject = nullptr;
            FDico->RemoveByNameAndData(e->Nom, e);
            Dispose(e);
            e = older;
        }
    }
    o->SetInQDLDatabase(false);
}

void TDatabaseContent::CollectEntries(std::vector<TDatabaseElement*>& out) const {
    out.reserve(out.size() + size_t(FDico->GetCount()));
    FDico->ForEachNode([&](TStDictNode* n) {
        auto* e = static_cast<TDatabaseElement*>(n->Data);
        if (!e->Dropped) out.push_back(e);
        return true;
    });
}

// ---- namespace snapshot and walks ----
TNameSpaceInfo::TNameSpaceInfo() : NameStack(XalNew<TNewStringList>()) {}

void TNameSpaceInfo::ReleaseResources() {
    XalFreeAndNil(NameStack);
    TSuperXalObject::ReleaseResources();
}

void THelpIterate::ReleaseResources() {
    XalFreeAndNil(Result);
    TSuperXalObject::ReleaseResources();
}

TNewList* THelpIterate::TakeResult() {
    TNewList* r = Result;
    Result = nullptr;
    return r;
}

bool THelpIterate::Accepts(TDatabaseElement* e) {
    if (e->Dropped) return false;
    bool accept = true;
    if (Filter.Code) Filter.Code(Filter.Object, FilterData, e->Object, e->Nom, accept);
    return accept;
}

// ---- database ----
TQDLDatabase::TQDLDatabase() : FNameStack(XalNew<TNewStringList>()), FContent(XalNew<TDatabaseContent>()) {}

void TQDLDatabase::RegisterVarGlobal() {
    gDatabase = this;
}

void TQDLDatabase::ReleaseResources() {
    if (gDatabase == this) gDatabase = nullptr;
    XalFreeAndNil(FContent);
    XalFreeAndNil(FNameStack);
    TSuperXalObjectSingleton::ReleaseResources();
}

TQDLDatabase* TQDLDatabase::Global() { return gDatabase; }

// The answers go to whichever database lives when asked: tools and tests make and drop their
// own, and the program's comes up before its import tables are read.
std::string QDLDatabaseNameOf(const TSuperXalObject* o, void*) { return gDatabase ? gDatabase->GetObjectName(o) : std::string(); }
void QDLDatabaseForget(TSuperXalObject* o, void*) {
    if (gDatabase) gDatabase->ForgetObject(o);
}
void QDLDatabaseRegister(TSuperXalObject* o, const std::string& fullName, void*) {
    if (gDatabase) gDatabase->AddObject(fullName, o);
}

void TQDLDatabase::AddEntry(const std::string& fullName, TSuperXalObject* o, uint8_t flag, const std::string& file) {
    AddEntryView(fullName, o, flag, file);
}

void TQDLDatabase::AddEntryView(std::string_view fullName, uint32_t hash, TSuperXalObject* o, uint8_t flag,
                                const std::string& file) {
    auto* e = XalNew<TDatabaseElement>();
    e->Flag = flag;
    e->Object = o;
    e->Nom = fullName;
    e->SetFullFileName(file);
    FContent->Add(e, hash);
    if (o) o->SetInQDLDatabase(true);
}

void TQDLDatabase::AddObject(const std::string& fullName, TSuperXalObject* o, uint8_t flag) { AddEntry(fullName, o, flag, ""); }

void TQDLDatabase::AddObjectRelative(std::string_view name, TSuperXalObject* o, uint8_t flag) {
    TXalStringBuffer& full = Work(wbFull);
    CurrentNamespaceToBuffer(full);
    if (full.GetLength() > 0) full.AppendChar('/');
    full.AppendText(name);
    AddObject(full.ToString(), o, flag);
}

bool TQDLDatabase::AddObjectInCurrentNamespace(std::string_view name, TSuperXalObject* o, uint8_t flag, const std::string& file) {
    TXalStringBuffer& full = Work(wbFull);
    CurrentNamespaceToBuffer(full);
    if (full.GetLength() > 0) full.AppendChar('/');
    full.AppendText(name);
    // One hash for the look-up and the addition.
    const uint32_t hash = TStDictionary::NameHash(full.View());
    if (TDatabaseElement* there = FContent->Find(full.View(), hash)) {
        const std::string first = there->FullFileName();
        ShowMemoryPhaseError("[Phase mémoire]\r" + MemoryPhasePlace(file, 0) + "L'objet [" + full.ToString() +
                             "] est en double dans la BD" + (first.empty() ? std::string() : " (deja dans [" + first + "])"));
        return false;
    }
    AddEntryView(full.View(), hash, o, flag, file);
    return true;
}

void TQDLDatabase::ReserveNames(size_t count) { FContent->Reserve(count); }

uint32_t TQDLDatabase::NameHashHere(std::string_view name) const {
    TXalStringBuffer& ns = Work(wbCurrent);
    CurrentNamespaceToBuffer(ns);
    uint32_t h = TStDictionary::kHashSeed;
    if (ns.GetLength() > 0) h = TStDictionary::NameHash("/", TStDictionary::NameHash(ns.View(), h));
    return TStDictionary::NameHash(name, h);
}

void TQDLDatabase::PrefetchName(uint32_t hash, bool chain) const { FContent->GetDico()->Prefetch(hash, chain); }

void TQDLDatabase::RemoveName(std::string_view fullName) { FContent->Remove(fullName); }

void TQDLDatabase::ForgetObject(TSuperXalObject* o) {
    // Only o's own entries go: the newest registration of its name may be another object.
    if (o && o->IsInQDLDatabase()) FContent->RemoveObject(o);
}

bool TQDLDatabase::IsInNamespace(std::string_view fullName, std::string_view ns, bool recursive) {
    if (ns.empty()) return recursive || fullName.find('/') == std::string_view::npos;
    // Whole steps only: "UI" matches "UI/x", never "GUI/x" nor "UI2/x"; the namespace is a
    // plain text, so "." or "(" in it mean themselves.
    if (fullName.size() <= ns.size() || fullName[ns.size()] != '/') return false;
    if (!XalSameTextAZ(fullName.substr(0, ns.size()), ns)) return false;
    return recursive || fullName.find('/', ns.size() + 1) == std::string_view::npos;
}

void TQDLDatabase::RemoveNamespace(std::string_view ns) {
    // The names that begin with ns + "/": an empty namespace names none (it is no prefix of
    // everything, which would empty the database).
    if (ns.empty()) return;
    std::vector<TDatabaseElement*> doomed;
    FContent->CollectEntries(doomed);
    TWalkGuard guard(FContent);
    for (TDatabaseElement* e : doomed)
        if (!e->Dropped && IsInNamespace(e->Nom, ns, true)) FContent->RemoveElement(e);
}

void TQDLDatabase::KillNamespace(std::string_view ns) {
    TNewList* list = ListNamespace(ns, false);
    for (int i = 0; i < list->GetCount(); ++i) {
        // An object met twice (two names) or already released with an earlier one (its owner)
        // has left the database by then: release only what is still registered.
        TSuperXalObject* o = list->GetItem(i);
        if (!o || !IsRegistered(o)) continue;
        FContent->RemoveObject(o);  // first, so that no copy of the list can meet it registered
        XalFree(o);
    }
    XalFree(list);
}

namespace {
// Reads each member in turn from the value reached so far, releasing the temporary values on
// the way.
TBuiltObject ReadMembers(TSuperXalObject* start, std::string_view members) {
    TBuiltObject cur = TBuiltObject::Borrowed(start);
    ForEachMember(members, [&](std::string_view member) {
        if (cur) cur = GetPropertyAsValueEx(cur.Get(), member, false);
    });
    return cur;
}
}  // namespace

TBuiltObject TQDLDatabase::FindPath(std::string_view text) {
    const size_t dot = MemberDot(text);
    if (dot != std::string_view::npos) {
        if (TDatabaseElement* e = FContent->Find(text.substr(0, dot))) return ReadMembers(e->Object, text.substr(dot + 1));
    }
    TDatabaseElement* e = FContent->Find(text);
    return TBuiltObject::Borrowed(e ? e->Object : nullptr);
}

TSuperXalObject* SearchFromNamespace(std::string_view name, std::string_view ns, TQDLPathFinder find, void* ctx,
                                     bool bareAsked) {
    TXalStringBuffer& normal = Work(wbNormal);
    normal.Clear();
    TSuperXalObject* r = nullptr;
    if (!ns.empty()) {
        TXalStringBuffer& join = Work(wbJoin);
        join.SetTexts({ns, "/", name});
        // Only ".." steps change a path: most joined paths are their own normal form.
        if (join.View().find("..") == std::string_view::npos) normal.SetText(join.View());
        else NormaliseQDLPathTo(join.View(), normal);
        r = find(ctx, normal.View());
    }
    if (!r && !bareAsked && normal.View() != name) r = find(ctx, name);
    if (r || ns.empty()) return r;
    TXalStringBuffer& up = Work(wbUp);
    TXalStringBuffer& base = Work(wbBase);
    up.SetText(ns);
    while (!r) {
        up.AppendText("/..");
        NormaliseQDLPathTo(up.View(), base);
        if (base.GetLength() == 0) break;
        base.AppendChar('/');
        base.AppendText(name);
        r = find(ctx, base.View());
    }
    return r;
}

TBuiltObject TQDLDatabase::FindRelative(std::string_view name, std::string_view ns) {
    if (TDatabaseElement* e = FContent->Find(name)) return TBuiltObject::Borrowed(e->Object);
    // A name without a member's dot that is no entry finds nothing as a path either: a
    // reference not there yet (a forward one, or a path of another file) is hashed and probed
    // once less.
    const bool bareAsked = MemberDot(name) == std::string_view::npos;
    struct TCtx {
        TQDLDatabase* Db;
        TBuiltObject Found;
    } ctx{this, {}};
    SearchFromNamespace(
        name, ns, [](void* c, std::string_view path) {
            auto* x = static_cast<TCtx*>(c);
            x->Found = x->Db->FindPath(path);
            return x->Found.Get();
        },
        &ctx, bareAsked);
    return std::move(ctx.Found);
}

TSuperXalObject* TQDLDatabase::FindObject(std::string_view name) {
    TBuiltObject o = FindPath(name);
    return o.IsOwned() ? nullptr : o.Release();
}

TBuiltObject TQDLDatabase::FindValue(std::string_view name) { return FindPath(name); }
TSuperXalObject* TQDLDatabase::FindObjectInBuffer(const TXalStringBuffer& name) { return FindObject(name.View()); }
TBuiltObject TQDLDatabase::FindValueInBuffer(const TXalStringBuffer& name) { return FindPath(name.View()); }
TBuiltObject TQDLDatabase::ResolveObject(std::string_view name) { return FindRelative(name, ""); }
TBuiltObject TQDLDatabase::ResolveInCurrentNamespace(std::string_view name) {
    TXalStringBuffer& ns = Work(wbCurrent);
    CurrentNamespaceToBuffer(ns);
    return FindRelative(name, ns.View());
}
TBuiltObject TQDLDatabase::FindInNamespace(std::string_view name, std::string_view ns) { return FindRelative(name, ns); }

TXalVariant TQDLDatabase::GetPathValue(std::string_view dotted) {
    const size_t dot = MemberDot(dotted);
    if (dot == std::string_view::npos) return TXalVariant::FromInt(0);
    TDatabaseElement* e = FContent->Find(dotted.substr(0, dot));
    if (!e || !e->Object) return TXalVariant::FromInt(0);
    std::string_view members = dotted.substr(dot + 1);
    const size_t lastDot = members.rfind('.');
    const std::string_view last = lastDot == std::string_view::npos ? members : members.substr(lastDot + 1);
    const TBuiltObject cur = lastDot == std::string_view::npos ? TBuiltObject::Borrowed(e->Object)
                                                                : ReadMembers(e->Object, members.substr(0, lastDot));
    return cur ? GetPropertyAsVariant(cur.Get(), last) : TXalVariant::FromInt(0);
}

TSuperXalObject* TQDLDatabase::FindObjectByMask(const std::string& mask) { return FindFirstMatch(mask).Object; }

TQDLDatabase::TMatch TQDLDatabase::FindFirstMatch(const std::string& expression) {
    // Names are compared without regard to case everywhere, so the expression is too; the
    // classic locale keeps that folding to plain ASCII whatever the machine's setting.
    TMatch match;
    std::regex re;
    re.imbue(std::locale::classic());
    try {
        re.assign(expression, std::regex::ECMAScript | std::regex::icase);
    } catch (const std::regex_error& e) {
        match.Error = "Expression reguliere invalide [" + expression + "] : " + e.what();
        return match;
    }
    try {
        FContent->GetDico()->ForEachNode([&](TStDictNode* n) {
            auto* e = static_cast<TDatabaseElement*>(n->Data);
            if (e->Dropped || !std::regex_search(e->Nom, re)) return true;
            match.Object = e->Object;
            match.Name = e->Nom;
            return false;
        });
    } catch (const std::regex_error& e) {
        // A pattern that backtracks past the library's limit on some name.
        match = TMatch{};
        match.Error = "Expression reguliere trop complexe [" + expression + "] : " + e.what();
    }
    return match;
}

std::string TQDLDatabase::GetObjectName(const TSuperXalObject* o) const { return FContent->GetName(o); }

void TQDLDatabase::GetObjectNameToBuffer(const TSuperXalObject* o, TXalStringBuffer& out) const {
    out.SetText(FContent->GetName(o));
}

bool TQDLDatabase::IsRegistered(const TSuperXalObject* o) const { return FContent->Contains(o); }

TNewList* TQDLDatabase::ListAllObjects() { return ListNamespace("", true); }

TNewList* TQDLDatabase::ListObjectsOfClass(TXalClassRef cls) {
    TQDLFilterMethod filter;
    filter.Code = [](void*, void* data, TSuperXalObject* o, const std::string&, bool& accept) {
        accept = IsXalInstanceOf(o, static_cast<TXalClassRef>(data));
    };
    return ListNamespace("", true, filter, const_cast<void*>(static_cast<const void*>(cls)));
}

void TQDLDatabase::Select(THelpIterate& walk) {
    walk.Selected.clear();
    // On the nodes' upper-cased keys against an upper-cased prefix: the same test as
    // IsInNamespace, without reaching the entries that are not selected.
    const std::string prefix = XalUpperAZ(walk.Prefix);
    const std::string_view ns = std::string_view(prefix).substr(0, prefix.size() - 1);
    const bool recursive = walk.Recursive;
    FContent->GetDico()->ForEachNode([&](TStDictNode* n) {
        const std::string_view key = n->Key();
        size_t rest = 0;
        if (!ns.empty()) {
            if (key.size() <= prefix.size() - 1 || key.compare(0, prefix.size(), prefix) != 0) return true;
            rest = prefix.size();
        }
        if (!recursive && key.find('/', rest) != std::string_view::npos) return true;
        auto* e = static_cast<TDatabaseElement*>(n->Data);
        if (!e->Dropped) walk.Selected.push_back(e);
        return true;
    });
}

// One walk: the entries are chosen first (a routine that looks names up moves dictionary
// nodes, which would make a walk over the live chains skip some), then each chosen entry that
// is still registered and that the filter accepts is visited. The walk record goes whatever
// happens.
template <class F>
void TQDLDatabase::RunWalk(std::string_view ns, bool recursive, TQDLFilterMethod filter, void* data, F&& visit) {
    auto* walk = XalNew<THelpIterate>();
    walk->Namespace = ns;
    walk->Prefix = std::string(ns) + "/";
    walk->Recursive = recursive;
    walk->Filter = filter;
    walk->FilterData = data;
    try {
        Select(*walk);
        TWalkGuard guard(FContent);
        for (TDatabaseElement* e : walk->Selected)
            if (walk->Accepts(e)) visit(e);
    } catch (...) {
        XalFree(walk);
        throw;
    }
    XalFree(walk);
}

void TQDLDatabase::ForEachInNamespace(std::string_view ns, bool recursive, TQDLWalkRoutine routine, void* userData) {
    if (!routine) return;
    RunWalk(ns, recursive, {}, nullptr, [&](TDatabaseElement* e) { routine(userData, e->Object, e->Nom); });
}

TNewList* TQDLDatabase::ListNamespace(std::string_view ns, bool recursive, TQDLFilterMethod filter, void* data) {
    auto* result = XalNew<TNewList>();
    try {
        RunWalk(ns, recursive, filter, data, [&](TDatabaseElement* e) { result->Add(e->Object); });
    } catch (...) {
        XalFree(result);
        throw;
    }
    return result;
}

TNewStringList* TQDLDatabase::ListSubNamespaces(std::string_view ns, bool recursive, TQDLFilterMethod filter, void* data) {
    auto* subs = XalNew<TNewStringList>();
    try {
        RunWalk(ns, recursive, filter, data, [&](TDatabaseElement* e) {
            const std::string_view rest = std::string_view(e->Nom).substr(ns.empty() ? 0 : ns.size() + 1);
            const size_t p = rest.find('/');
            if (p == std::string_view::npos) return;
            const std::string_view sub = rest.substr(0, p);
            for (int i = 0; i < subs->GetCount(); ++i)
                if (XalSameTextAZ(subs->GetString(i), sub)) return;
            subs->Add(std::string(sub));
        });
    } catch (...) {
        XalFree(subs);
        throw;
    }
    return subs;
}

std::string TQDLDatabase::NameAfterNamespace(std::string_view fullName) {
    const size_t p = fullName.rfind('/');
    return std::string(p == std::string_view::npos ? fullName : fullName.substr(p + 1));
}

void TQDLDatabase::NameAfterNamespaceToBuffer(const TXalStringBuffer& fullName, TXalStringBuffer& out) {
    const std::string_view v = fullName.View();
    const size_t p = v.rfind('/');
    if (p == std::string_view::npos) {
        if (&out != &fullName) out.Assign(fullName);
        return;
    }
    // A move within the buffer when `out` is the source: shrinking never reallocates.
    out.SetData(v.data() + p + 1, int(v.size() - p - 1));
}

// ---- namespace context ----
std::string TQDLDatabase::PopNamespace() {
    if (FNameStack->GetCount() == 0) return {};
    std::string r = FNameStack->GetString(FNameStack->GetCount() - 1);
    FNameStack->DeleteLast();
    return r;
}

std::string TQDLDatabase::GetNameStackPath() const {
    std::string r;
    for (int i = 0; i < FNameStack->GetCount(); ++i) {
        if (i) r += '/';
        r += FNameStack->GetString(i);
    }
    return r;
}

void TQDLDatabase::CurrentNamespaceToBuffer(TXalStringBuffer& out) const {
    if (!FForcedNamespace.empty()) {
        out.SetText(FForcedNamespace);
        return;
    }
    out.Clear();
    int mark = -1;
    if (FNamespaceNode) {
        out.AppendText(FNamespaceNode->Name);
        mark = out.AppendChar('/');
    }
    for (int i = 0; i < FNameStack->GetCount(); ++i) {
        if (i > 0) out.AppendChar('/');
        out.AppendText(FNameStack->GetString(i));
    }
    // The node's name alone when the stack's path is empty.
    if (out.GetLength() == mark) out.SetData(out.GetData(), mark - 1);
}

std::string TQDLDatabase::GetCurrentNamespace() const {
    TXalStringBuffer& ns = Work(wbCurrent);
    CurrentNamespaceToBuffer(ns);
    return ns.ToString();
}

TNameSpaceInfo* TQDLDatabase::SaveNamespaceInfo() const {
    auto* info = XalNew<TNameSpaceInfo>();
    info->NamespaceNode = FNamespaceNode;
    info->NameStack->Assign(*FNameStack);
    return info;
}

void TQDLDatabase::RestoreNamespaceInfo(const TNameSpaceInfo* info) {
    if (!info) return;
    FNamespaceNode = info->NamespaceNode;
    FNameStack->Assign(*info->NameStack);
}

// ---- name buffers ----
void TQDLDatabaseXalStringBuffer::SetObjectName(const TSuperXalObject* o) {
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->GetObjectNameToBuffer(o, *this);
    else Clear();
}

void TQDLDatabaseXalStringBuffer::CutNamespace() { TQDLDatabase::NameAfterNamespaceToBuffer(*this, *this); }

// ---- building ----
void TQDLDatabase::FillInheritedObject(TSuperXalObject* clone, TMemQDLObject* node, TQDLLoadInstance* instance,
                                       TSuperXalObject* father) {
    const std::string& name = node->GetName();
    if (!name.empty()) {
        AddObjectRelative(name, clone, 1);
        if (instance) instance->AddNamedObject(clone);
    }
    TXalClassRef cls = node->GetClassRef() ? node->GetClassRef() : clone->GetClassType();
    PushNamespace(name);
    try {
        node->FillObject(clone, cls, name, father, instance);
    } catch (...) {
        PopNamespace();
        throw;
    }
    PopNamespace();
    if (instance) instance->AddLoadedObject(clone);
}

TSuperXalObject* TQDLDatabase::BuildNamed(const std::string& name, TQDLLoadInstance* instance, bool addAnonymous,
                                          TObjectBuilder build, void* context) {
    TQDLNestingGuard guard(instance ? instance->FileName : kNoName);
    PushNamespace(name);
    TSuperXalObject* o = nullptr;
    try {
        // What was built goes to the database and the load instance below.
        o = build(context).Release();
    } catch (...) {
        FNameStack->DeleteLast();
        throw;
    }
    FNameStack->DeleteLast();
    RegisterBuiltObject(name, o, addAnonymous, instance);
    return o;
}

namespace {
struct TNodeBuild {
    TMemQDLObject* Node;
    TQDLLoadInstance* Instance;
};
TBuiltObject BuildFromNode(void* context) {
    auto* c = static_cast<TNodeBuild*>(context);
    return c->Node->BuildObject(nullptr, c->Instance);
}
}  // namespace

TSuperXalObject* TQDLDatabase::BuildNamedObject(TMemQDLObject* node, TQDLLoadInstance* instance, bool addAnonymous) {
    TNodeBuild c{node, instance};
    return BuildNamed(node->GetName(), instance, addAnonymous, BuildFromNode, &c);
}

void TQDLDatabase::RegisterBuiltObject(const std::string& name, TSuperXalObject* o, bool addAnonymous,
                                       TQDLLoadInstance* instance) {
    if (!o) return;
    if (!name.empty()) {
        if (instance) instance->AddNamedObject(o);
        AddObjectInCurrentNamespace(name, o, 1, instance ? instance->FileName : kNoName);
    } else if (addAnonymous && instance) {
        instance->AddTopLevelObject(o);
    }
    if (instance) instance->AddLoadedObject(o);
}

namespace {
struct TNameKey {
    uint32_t Hash;
    uint32_t Index;
};

// Marks, within keys of one hash in text order, those whose name an earlier one gave.
void MarkRepeatsAmong(TNameKey* first, TNameKey* last, const std::vector<std::string_view>& names,
                      std::vector<bool>& repeated) {
    auto lessAZ = [&](const TNameKey& x, const TNameKey& y) {
        const std::string_view a = names[x.Index], b = names[y.Index];
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (XalUpperAZ(a[i]) != XalUpperAZ(b[i])) return XalUpperAZ(a[i]) < XalUpperAZ(b[i]);
        return a.size() < b.size();
    };
    // Many keys of one hash are many copies of a name, or a text made to collide: sorted by name
    // (stable, so the first given stays first), they cost no more than their number.
    std::stable_sort(first, last, lessAZ);
    for (TNameKey* k = first + 1; k < last; ++k)
        if (!names[k->Index].empty() && XalSameTextAZ(names[k->Index], names[(k - 1)->Index])) repeated[k->Index] = true;
}
}  // namespace

// Sorts the names' hashes rather than probing a table: a file of a million objects then reads
// memory in order instead of missing the cache once a name.
std::vector<bool> FindRepeatedNames(const std::vector<std::string_view>& names) {
    const size_t n = names.size();
    std::vector<bool> repeated(n, false);
    if (n < 2 || n > UINT32_MAX) return repeated;
    std::vector<TNameKey> keys(n), spare(n);
    for (size_t i = 0; i < n; ++i) keys[i] = {uint32_t(THashAZ{}(names[i])), uint32_t(i)};
    // Least significant byte first; each pass keeps the order of equal bytes, so equal hashes
    // end up in text order.
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t count[257] = {};
        for (const TNameKey& k : keys) ++count[((k.Hash >> shift) & 0xFF) + 1];
        for (int i = 0; i < 256; ++i) count[i + 1] += count[i];
        for (const TNameKey& k : keys) spare[count[(k.Hash >> shift) & 0xFF]++] = k;
        keys.swap(spare);
    }
    for (size_t s = 0; s < n;) {
        size_t e = s + 1;
        while (e < n && keys[e].Hash == keys[s].Hash) ++e;
        if (e - s > 1) MarkRepeatsAmong(keys.data() + s, keys.data() + e, names, repeated);
        s = e;
    }
    return repeated;
}

TQDLTopLevelObjects::TQDLTopLevelObjects(TQDLDatabase* db, TQDLLoadInstance* instance,
                                         const std::vector<std::string_view>& names)
    : FDb(db), FInstance(instance), FNames(names), FRepeated(FindRepeatedNames(names)) {
    // A large text registers its names into a database that may hold many more: each one's
    // bucket and chain is a cache miss unless asked for ahead, and every growth a rehash.
    db->ReserveNames(names.size());
    for (size_t i = 0; i < kAhead; ++i) Ahead(i);
}

void TQDLTopLevelObjects::Ahead(size_t b) {
    if (b >= FNames.size()) return;
    const uint32_t h = FAheadHash[b % kAhead] = FDb->NameHashHere(FNames[b]);
    FDb->PrefetchName(h, false);
    // Its named children register under its name.
    if (FChildStart && b < FChildStart->size()) {
        const size_t end = b + 1 < FChildStart->size() ? (*FChildStart)[b + 1] : FChildNames->size();
        const uint32_t below = TStDictionary::NameHash("/", h);
        for (size_t c = (*FChildStart)[b]; c < end && c < FChildNames->size(); ++c)
            FDb->PrefetchName(TStDictionary::NameHash((*FChildNames)[c], below), false);
    }
}

void TQDLTopLevelObjects::Prefetch(size_t at) {
    // The buckets kAhead names on, the first nodes of those half way.
    Ahead(at + kAhead);
    if (const size_t c = at + kAhead / 2; c < FNames.size()) FDb->PrefetchName(FAheadHash[c % kAhead], true);
}

void TQDLTopLevelObjects::BuildNext(TQDLDatabase::TObjectBuilder build, void* context) {
    const size_t at = FNext++;
    if (at >= FNames.size()) return;
    Prefetch(at);
    const std::string_view name = FNames[at];
    if (FRepeated[at]) {
        ShowMemoryPhaseError("[Phase mémoire]\r" + MemoryPhasePlace(FInstance ? FInstance->FileName : kNoName, 0) +
                             "L'objet : \"" + std::string(name) + "\" est défini plusieurs fois\"");
        return;
    }
    // A class that cannot be built stops that object only.
    try {
        const std::string n(name);
        TSuperXalObject* built = FDb->BuildNamed(n, FInstance, true, build, context);
        // The driver puts the named ones after the anonymous top-level objects.
        if (built && FInstance && !n.empty()) FInstance->NamedTopLevelObjects.push_back(built);
    } catch (const std::exception& e) {
        ShowMemoryPhaseError(std::string("[Phase mémoire]\r") + e.what());
    }
}

void TQDLDatabase::BuildDocument(TMemQDL* document, TQDLLoadInstance* instance) {
    if (!document) return;
    // The names are the nodes' own, which live as long as the document.
    TNewList* nodes = document->GetNodeList();
    std::vector<std::string_view> names;
    for (int i = 0; i < nodes->GetCount(); ++i) {
        TSuperXalObject* item = nodes->GetItem(i);
        if (XalClassCast<TMemQDLNamespace>(item) || XalClassCast<TMemQDLTemplate>(item)) continue;
        if (auto* obj = XalClassCast<TMemQDLObject>(item)) names.push_back(obj->GetName());
    }
    TQDLTopLevelObjects objects(this, instance, names);
    TSeenNames seenTemplates;
    for (int i = 0; i < nodes->GetCount(); ++i) {
        TSuperXalObject* item = nodes->GetItem(i);
        if (auto* ns = XalClassCast<TMemQDLNamespace>(item)) {
            // A namespace declaration puts the objects after it in that namespace.
            SetNamespaceNode(ns);
            continue;
        }
        if (auto* tmpl = XalClassCast<TMemQDLTemplate>(item)) {
            if (!tmpl->GetName().empty() && !seenTemplates.insert(tmpl->GetName()).second) {
                ShowMemoryPhaseError("[Phase mémoire]\rLe template : \"" + tmpl->GetName() + "\" est défini plusieurs fois\"");
                // Nobody holds the skipped template: it goes with the parse's other nodes.
                DropKeepAfterParse(tmpl);
                continue;
            }
            if (instance) instance->AddTopLevelObject(tmpl);
            TQDLTemplateTable::Ensure()->Add(tmpl->GetName(), tmpl);
            continue;
        }
        if (auto* obj = XalClassCast<TMemQDLObject>(item)) {
            TNodeBuild c{obj, instance};
            objects.BuildNext(BuildFromNode, &c);
        }
    }
    ResetCurrentNamespace();
}

// ---- the memory phase of one text ----
bool LoadQDLText(const std::string& text, TQDLLoadInstance* instance, std::string* message) {
    TQDLParseFailure failure;
    const bool ok = LoadQDLText(text, instance, failure);
    if (!ok && message)
        *message = "(" + std::to_string(failure.Line) + "," + std::to_string(failure.Offset) + ") " + failure.Message;
    return ok;
}

bool LoadQDLText(const std::string& text, TQDLLoadInstance* instance, TQDLParseFailure& failure) {
    if (PlainQDLReaderEnabled() && LoadPlainQDLText(text, instance) == TPlainTextLoad::Loaded) return true;
    TQDLParser* parser = TQDLParser::Global();
    if (!parser) parser = XalNew<TQDLParser>();
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) db = XalNew<TQDLDatabase>();
    auto* result = XalNew<TParseResultInfo>();
    BeginParseCleanup();
    bool ok = false;
    try {
        ok = parser->ParseQDLText(text, result, instance ? instance->GetDependencyPacket() : nullptr);
        if (ok) {
            db->BuildDocument(dynamic_cast<TMemQDL*>(result->Document), instance);
            // The file's semantic groups lead its top-level objects, in declaration order.
            if (TNewList* groups = parser->GetSemanticGroups(); groups && instance)
                for (int i = groups->GetCount() - 1; i >= 0; --i)
                    instance->TopLevelObjects.insert(instance->TopLevelObjects.begin(), groups->GetItem(i));
        } else {
            // The templates of a failed parse belong to no file: they go with its nodes.
            DiscardKeepAfterParse();
            failure.Line = result->Line;
            failure.Offset = result->Offset;
            failure.Message = result->Message;
        }
    } catch (...) {
        DiscardKeepAfterParse();
        EndParseCleanup();
        parser->FreeSemanticGroups();
        if (TQDLConstTable* c = TQDLConstTable::Global()) c->Clear();
        XalFree(result);
        throw;
    }
    FreeParseNodes(CurrentParseCleanup(), instance);
    EndParseCleanup();
    // Nor do its semantic groups; they go once the parse's nodes have.
    if (!ok) parser->FreeSemanticGroups();
    if (TQDLConstTable* c = TQDLConstTable::Global()) c->Clear();
    XalFree(result);
    return ok;
}
