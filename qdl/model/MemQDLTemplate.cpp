/*
 * Turns a template and an instance's arguments into a built object. BuildObject looks the template
 * up in the global table and calls its CreateInstance, which makes an object of the template's
 * class and runs ExpandArguments on the instance's own element list; FillObject then applies that
 * list to the object. ExpandArguments is virtual: the prototype form first copies published
 * properties onto the object, and the derived form expands its own body, then hands the same list
 * to its base. File-level containers hold the shared state: list views with their templates,
 * derived expansions in progress, and instances being built.
 */
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/parsing/ClassCast.h"

#include <algorithm>
#include <unordered_map>

#include "foundation/object/PublishedPropertyCopier.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/DependencyPacket.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLNesting.h"
#include "qdl/parsing/QDLNode.h"
#include "qdl/model/QDLTables.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemQDLTemplate)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemQDLTemplateWithPrototype)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemQDLTemplateWithTemplate)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemQDLObjectWithTemplate)

namespace {
// The list views handed out by the templates, with the template that holds each. A view given
// back to a template is not released by it; a view released by someone else is forgotten by
// its template.
std::unordered_map<const TSuperXalObject*, TMemQDLTemplate*> gViews;

// Nil stands for a missing table as well as for a name with no template behind it.
TMemQDLTemplate* FindTemplateByName(const std::string& name) {
    TQDLTemplateTable* t = TQDLTemplateTable::Global();
    return t ? XalClassCast<TMemQDLTemplate>(t->Find(name)) : nullptr;
}

std::string MissingTemplateMessage(const std::string& name) {
    return "[Phase mémoire]\rLe template [" + name + "] est introuvable ";
}

// The templates whose derived expansion is running: a chain that comes back on itself stops.
std::vector<const TMemQDLTemplate*> gExpanding;
// The templates whose instances are being built, outermost first: an instance nested in its
// own template's body would be built again without end.
std::vector<const TMemQDLTemplate*> gInstantiating;
}  // namespace

// Returned by value, so the caller may keep the list after the builds it describes have ended.
std::vector<const TMemQDLTemplate*> TemplatesBeingInstantiated() { return gInstantiating; }

// The chain goes after the entries already there, so templates being built outside this scope keep
// their guard too.
TTemplateInstantiationScope::TTemplateInstantiationScope(const std::vector<const TMemQDLTemplate*>& chain)
    : FSaved(gInstantiating) {
    gInstantiating.insert(gInstantiating.end(), chain.begin(), chain.end());
}

// Puts the whole saved list back rather than removing a number of entries, so nested scopes have
// to end in the reverse order of their creation.
TTemplateInstantiationScope::~TTemplateInstantiationScope() { gInstantiating = std::move(FSaved); }

void AddTemplateDependency(TMemQDLTemplate* tmpl, TQDLLoadInstance* instance) {
    if (tmpl && instance) instance->GetDependencyPacket()->AddTemplate(tmpl, tmpl->GetFullFileName());
}

// ---- TMemQDLTemplate ----
void TMemQDLTemplate::BindProperties(TPropertyBinder<TMemQDLTemplate>& b) {
    b.prop("FullFileName", &TMemQDLTemplate::GetFullFileName, &TMemQDLTemplate::SetFullFileName);
    b.prop("NameListWithOptValue", &TMemQDLTemplate::NameListWithOptValue).owned();
    // The setter takes the given list over (and releases it once read); the values the list
    // owned become the template's.
    b.prop("SpecialNameListWithOptValue_ObjectList", &TMemQDLTemplate::GetSpecialNameListWithOptValue_ObjectList,
           &TMemQDLTemplate::SetSpecialNameListWithOptValue_ObjectList)
        .owned(TXalOwnership::OwnsBySetter)
        .items(TXalItemOwnership::Owns);
}

TMemQDLTemplate::TMemQDLTemplate()
    : NameListWithOptValue(XalNew<TNewStringList>()), FNameStack(XalNew<TNewStringList>()) {}

void TMemQDLTemplate::AfterConstruction() {
    TMemQDLObject::AfterConstruction();
    // The whole tree must survive the parse's release pass, which marks what is pending.
    if (!IsCreatingForLoad()) KeepAfterParse(this);
}

void TMemQDLTemplate::ReleaseResources() {
    SendDebugMessage("XalFree TMemQDLTemplate " + FKey);
    // Only this template's entry leaves: a newer template of the same key stays.
    if (TQDLTemplateTable* t = TQDLTemplateTable::Global(); t && t->GetDico()) t->GetDico()->RemoveByObject(this);
    // The counterpart of the KeepAfterParse call in AfterConstruction.
    DropKeepAfterParse(this);
    XalFreeAndNil(NameListWithOptValue);
    // Goes after the name list, which may hold pointers to these same values.
    for (TSuperXalObject* v : FOwnedDefaults) XalFree(v);
    FOwnedDefaults.clear();
    // The watch set when the view was made leads to ViewReleased, which takes the view's entry out
    // of gViews.
    XalFreeAndNil(FScratchList);
    XalFreeAndNil(FNameStack);
    // The counterpart and its default elements were made on no free list: they are ours.
    if (auto* c = XalClassCast<TQDLObjectContentNodeForTemplate>(FCounterpart)) {
        for (int i = 0; i < c->List->GetCount(); ++i) XalFree(c->List->GetItem(i));
        XalFree(c);
    }
    // Must be nil before the base class releases its own part: the node it pointed to is gone.
    FCounterpart = nullptr;
    // The tree goes after the body that points into it.
    std::shared_ptr<TQDLDesallocList_MemQDLObj> tree = std::move(FTreeNodes);
    TMemQDLObject::ReleaseResources();
    // The nodes are released here only if no other template of the same parse still shares the
    // list.
    tree.reset();
}

// The shared pointer takes the raw list over, with ReleaseAdoptedNodes as its deleter. Items that
// are not templates are passed over, so with no template among them the local pointer is the sole
// holder and the list goes on return.
void ShareTemplateNodes(const std::vector<TSuperXalObject*>& templates, TQDLDesallocList_MemQDLObj* nodes) {
    std::shared_ptr<TQDLDesallocList_MemQDLObj> shared(nodes, &ReleaseAdoptedNodes);
    for (TSuperXalObject* o : templates)
        if (auto* t = XalClassCast<TMemQDLTemplate>(o)) t->FTreeNodes = shared;
}

void TMemQDLTemplate::RegisterFlaged() {
    if (TSuperXalObjectFlaged::IsKept(this)) return;
    // Called for its effect: the counterpart has to exist before the base class marks what belongs
    // to this object.
    GetValue();
    TMemQDLObject::RegisterFlaged();
    if (NameListWithOptValue)
        for (int i = 0; i < NameListWithOptValue->GetCount(); ++i) MarkKept(NameListWithOptValue->GetObject(i));
}

// Builds one element per parameter that has a default, pointing at the default itself and not at a
// copy. A parameter without a default gets no element, so the second pass of ExpandArguments has
// nothing to put in its place.
TSuperXalObject* TMemQDLTemplate::CreateValue() {
    // Made on no parse free list: the template releases them with itself.
    TQDLDesallocList_MemQDLObj* list = CurrentParseCleanup();
    // The earlier state is put back at the end instead of a plain resume, because a caller may
    // already have suspended the cleanup.
    const uint8_t wasSuspended = list ? list->Suspended : 0;
    SuspendParseCleanup(true);
    auto* c = XalNew<TQDLObjectContentNodeForTemplate>();
    for (int i = 0; NameListWithOptValue && i < NameListWithOptValue->GetCount(); ++i) {
        TSuperXalObject* def = NameListWithOptValue->GetObject(i);
        if (!def) continue;
        auto* e = XalNew<TMemQDLElementForTemplate>();
        e->Name = NameListWithOptValue->GetString(i);
        e->Value = def;
        c->List->Add(e);
    }
    if (list) list->Suspended = wasSuspended;
    return c;
}

// The list belongs to the counterpart, so a pointer to it must not be kept across a call to
// SetSpecialNameListWithOptValue_ObjectList, which drops that counterpart.
TNewList* TMemQDLTemplate::GetDefaults() {
    auto* c = XalClassCast<TQDLObjectContentNodeForTemplate>(GetValue());
    return c ? c->List : nullptr;
}

bool TMemQDLTemplate::IsParameter(const std::string& name) const {
    if (!NameListWithOptValue) return false;
    for (int i = 0; i < NameListWithOptValue->GetCount(); ++i)
        if (XalSameTextAZ(NameListWithOptValue->GetString(i), name)) return true;
    return false;
}

TXalClassRef TMemQDLTemplate::GetClassRef() const { return FClassRef; }

std::string TMemQDLTemplate::WhyNoClass() const {
    if (FClassRef) return {};
    const std::string why = WhyNotCreatable(NameOfClass);
    return "[Phase mémoire]\rLe template [" + Name + "] : " + (why.empty() ? "classe inconnue" : why);
}

void TMemQDLTemplate::PushInstanceName(const std::string& name) { FNameStack->Add(name); }
void TMemQDLTemplate::PopInstanceName() {
    if (FNameStack->GetCount() > 0) FNameStack->DeleteLast();
}
// Joins the names from the outermost in: after pushing A and then B the path is A/B, and with
// nothing pushed it is empty.
std::string TMemQDLTemplate::GetInstancePath() const {
    std::string r;
    for (int i = 0; i < FNameStack->GetCount(); ++i) r += (i ? "/" : "") + FNameStack->GetString(i);
    return r;
}

// Runs when a watched view is released, by the template or by another holder. FScratchList is
// cleared only if it still points at that view.
void TMemQDLTemplate::ViewReleased(TSuperXalObject* view) {
    auto at = gViews.find(view);
    if (at == gViews.end()) return;
    if (at->second->FScratchList == view) at->second->FScratchList = nullptr;
    gViews.erase(at);
}

// A caller must not hold one view across a second read, since that read releases it. The entry in
// gViews is how the setter later tells a view from a list made elsewhere.
TNewList* TMemQDLTemplate::GetSpecialNameListWithOptValue_ObjectList() const {
    XalFreeAndNil(FScratchList);
    FScratchList = NameListWithOptValue ? NameListWithOptValue->GetObjectList() : XalNew<TNewList>();
    gViews[FScratchList] = const_cast<TMemQDLTemplate*>(this);
    // A caller that stores the view somewhere may release it (a property store releases the
    // list it replaces).
    XalWatchRelease(FScratchList, &TMemQDLTemplate::ViewReleased);
    return FScratchList;
}

// Pairs items and parameters by index up to the shorter of the two: with three parameters and a
// list of two, the third default stays. Items past the last parameter are not stored as defaults,
// though owned ones are still taken over.
void TMemQDLTemplate::SetSpecialNameListWithOptValue_ObjectList(TNewList* list) {
    if (!list) return;
    for (int i = 0; NameListWithOptValue && i < list->GetCount() && i < NameListWithOptValue->GetCount(); ++i)
        NameListWithOptValue->PutObject(i, list->GetItem(i));
    // Defaults the list owned stay with the template as long as it lives.
    for (TSuperXalObject* v : list->TakeOwnedItems()) FOwnedDefaults.push_back(v);
    // Drop the cached defaults: they are made again from the new values.
    if (auto* c = XalClassCast<TQDLObjectContentNodeForTemplate>(FCounterpart)) {
        for (int i = 0; i < c->List->GetCount(); ++i) XalFree(c->List->GetItem(i));
        XalFree(c);
        FCounterpart = nullptr;
    }
    // A view stays with the template that made it; another list ends here. This has to follow
    // TakeOwnedItems, or the owned values would go with the list.
    if (!gViews.count(list)) XalFree(list);
}

// Rewrites `arguments` in place. Take a body of Width = w and Color = c, parameters w and c, a
// default of red for c, and the arguments w = 5 and Left = 3. The first copy of the body gives
// Width = 5, the second gives Color = red. The argument w is then removed, and the list ends as
// Width = 5, Color = red, Left = 3, so the instance's own assignments come last.
void TMemQDLTemplate::ExpandArguments(TSuperXalObject*, TNewList* arguments, TQDLLoadInstance*, const std::string&) {
    if (!arguments) return;
    // A copy of the defaults: what the copies take out of their list must not leave the template.
    auto* defaults = XalNew<TNewList>();
    if (TNewList* d = GetDefaults()) defaults->AddList(d);
    std::vector<TSuperXalObject*> kept;
    if (ObjectContent) {
        for (int i = 0; i < ObjectContent->ElementList->GetCount(); ++i) {
            auto* member = XalClassCast<TMemQDLBase>(ObjectContent->ElementList->GetItem(i));
            if (!member) continue;
            TMemQDLBase* first = member->CloneForTemplate(arguments, this);
            // The first pass has already replaced the parameters that have an argument, so a
            // default only reaches the names still left. That is what lets an argument win over a
            // default.
            TMemQDLBase* second = first ? first->CloneForTemplate(defaults, this) : nullptr;
            if (second) kept.push_back(second);
        }
    }
    XalFree(defaults);
    // The arguments are used up by now, and what remains is the instance's own assignments.
    // Walking from the end keeps the lower indices valid after each deletion.
    for (int i = arguments->GetCount() - 1; i >= 0; --i)
        if (auto* e = XalClassCast<TMemQDLElement>(arguments->GetItem(i)); e && IsParameter(e->Name)) arguments->Delete(i);
    // Inserting at the front from last to first keeps the body's order: with A and B kept and X in
    // the list, B goes in, then A, giving A, B, X.
    for (size_t i = kept.size(); i-- > 0;) arguments->Insert(0, kept[i]);
}

// The object comes back before the expanded list has been applied to it: the caller does that
// afterwards, from the same `arguments`, which this call changes.
TSuperXalObject* TMemQDLTemplate::CreateInstance(TNewList* arguments, const std::string& callerName,
                                                 TQDLLoadInstance* instance) {
    TXalClassRef cls = GetClassRef();
    if (!cls) {
        std::string why = WhyNoClass();
        // WhyNoClass may have nothing to say, and the message still has to name the template.
        if (why.empty()) why = "[Phase mémoire]\rLe template [" + Name + "] n'a pas de classe";
        if (!callerName.empty()) why += "\rL'objet [" + callerName + "] n'est pas construit";
        ShowMemoryPhaseError(why);
        return nullptr;
    }
    TSuperXalObject* o = cls->CreateForCopy();
    MarkKept(o);
    ExpandArguments(o, arguments, instance, callerName);
    return o;
}

// ---- TMemQDLTemplateWithPrototype ----
void TMemQDLTemplateWithPrototype::BindProperties(TPropertyBinder<TMemQDLTemplateWithPrototype>& b) {
    b.prop("NameOfPrototype", &TMemQDLTemplateWithPrototype::NameOfPrototype);
}

// Resolved again at each call in the current namespace, so the answer depends on when it is asked.
TXalClassRef TMemQDLTemplateWithPrototype::GetClassRef() const {
    TQDLDatabase* db = TQDLDatabase::Global();
    const TBuiltObject proto = db ? db->ResolveInCurrentNamespace(NameOfPrototype) : TBuiltObject();
    return proto ? proto->GetClassType() : nullptr;
}

std::string TMemQDLTemplateWithPrototype::WhyNoClass() const {
    if (GetClassRef()) return {};
    return "[Phase mémoire]\rL'objet prototype [" + NameOfPrototype + "] est introuvable dans la BD";
}

void TMemQDLTemplateWithPrototype::ExpandArguments(TSuperXalObject* object, TNewList* arguments,
                                                   TQDLLoadInstance* instance, const std::string& callerName) {
    if (TQDLDatabase* db = TQDLDatabase::Global(); db && object) {
        if (const TBuiltObject proto = db->ResolveInCurrentNamespace(NameOfPrototype)) {
            // Must come before the expanded list is applied, so that the template's body and the
            // instance's assignments overwrite what the prototype supplied.
            AssignPublished(proto.Get(), object);
            // An object the handle itself owns goes with the handle, so only one held elsewhere is
            // recorded as a dependency.
            if (instance && !proto.IsOwned()) instance->AddDatabaseDependency(proto.Get());
        }
    }
    TMemQDLTemplate::ExpandArguments(object, arguments, instance, callerName);
}

// ---- TMemQDLTemplateWithTemplate ----
void TMemQDLTemplateWithTemplate::BindProperties(TPropertyBinder<TMemQDLTemplateWithTemplate>& b) {
    b.prop("NameOfTemplate", &TMemQDLTemplateWithTemplate::NameOfTemplate);
}

// Follows NameOfTemplate from base to base, keeping the templates already met. Each step adds a
// new one or ends the walk, so it terminates. If A derives from B and B from A, a call on A fills
// `loop` with A -> B -> A. Both output pointers may be nil.
const TMemQDLTemplate* TMemQDLTemplateWithTemplate::FindRootTemplate(std::string* missing, std::string* loop) const {
    std::vector<const TMemQDLTemplate*> chain{this};
    const TMemQDLTemplate* cur = this;
    while (auto* derived = XalClassCast<TMemQDLTemplateWithTemplate>(cur)) {
        const TMemQDLTemplate* base = FindTemplateByName(derived->NameOfTemplate);
        if (!base) {
            if (missing) *missing = derived->NameOfTemplate;
            return nullptr;
        }
        if (std::find(chain.begin(), chain.end(), base) != chain.end()) {
            if (loop) {
                loop->clear();
                for (const TMemQDLTemplate* t : chain) *loop += t->GetName() + " -> ";
                *loop += base->GetName();
            }
            return nullptr;
        }
        chain.push_back(base);
        cur = base;
    }
    return cur;
}

// Nil covers both a missing base and a loop; WhyNoClass tells them apart.
TXalClassRef TMemQDLTemplateWithTemplate::GetClassRef() const {
    const TMemQDLTemplate* root = FindRootTemplate(nullptr, nullptr);
    return root ? root->GetClassRef() : nullptr;
}

std::string TMemQDLTemplateWithTemplate::WhyNoClass() const {
    std::string missing, loop;
    const TMemQDLTemplate* root = FindRootTemplate(&missing, &loop);
    // The loop is tested first: the root is nil in that case too, and `missing` would be empty.
    if (!loop.empty()) return "[Phase mémoire]\rLe template [" + Name + "] dérive de lui-même : " + loop;
    if (!root) return MissingTemplateMessage(missing);
    return root->WhyNoClass();
}

// The derived body is expanded first, and its assignments then serve as arguments to the base. Say
// this template has parameter w and the body size = w, and its base has parameter size and the
// body Width = size. With w = 5 the list becomes size = 5, then Width = 5. Base assignments land
// in front, so the derived ones are applied after them.
void TMemQDLTemplateWithTemplate::ExpandArguments(TSuperXalObject* object, TNewList* arguments,
                                                  TQDLLoadInstance* instance, const std::string& callerName) {
    if (std::find(gExpanding.begin(), gExpanding.end(), this) != gExpanding.end()) {
        ShowMemoryPhaseError("[Phase mémoire]\rLe template [" + Name + "] dérive de lui-même (" + callerName + ")");
        return;
    }
    // Each base is one more level of this walk: a chain past the bound stops like a loop.
    if (gExpanding.size() >= size_t(kQDLMaxNesting)) {
        ShowMemoryPhaseError("[Phase mémoire]\rLe template [" + Name + "] : " +
                             QDLNestingMessage(instance ? instance->FileName : std::string(), 0) + " (" + callerName + ")");
        return;
    }
    gExpanding.push_back(this);
    // The destructor takes the entry off on each way out below, including the early return for a
    // missing base.
    struct TPop {
        ~TPop() { gExpanding.pop_back(); }
    } pop;
    TMemQDLTemplate::ExpandArguments(object, arguments, instance, callerName);
    TMemQDLTemplate* base = FindTemplateByName(NameOfTemplate);
    if (!base) return;
    // Done at each level, so the packet gathers the bases along the chain; BuildObject adds the
    // template that the object itself names.
    if (instance) AddTemplateDependency(base, instance);
    base->ExpandArguments(object, arguments, instance, Name);
}

// ---- TMemQDLObjectWithTemplate ----
void TMemQDLObjectWithTemplate::BindProperties(TPropertyBinder<TMemQDLObjectWithTemplate>& b) {
    b.prop("NameOfTemplate", &TMemQDLObjectWithTemplate::NameOfTemplate);
}

std::string TMemQDLObjectWithTemplate::HeaderLine() const {
    return "object " + Name + " :" + "Template(" + NameOfTemplate + ")";
}

TSuperXalObject* TMemQDLObjectWithTemplate::CreateValue() {
    auto* n = XalNew<TQDLObjectWithTemplateNode>();
    n->ObjectName = Name;
    n->TemplateName = NameOfTemplate;
    if (ObjectContent) n->Body->ElementList->AddList(ObjectContent->ElementList);
    return n;
}

TMemQDLTemplate* TMemQDLObjectWithTemplate::FindTemplate() const { return FindTemplateByName(NameOfTemplate); }

std::string TMemQDLObjectWithTemplate::GetClassName() const {
    TXalClassRef cls = GetClassRef();
    return cls ? cls->ClassName() : std::string();
}

TXalClassRef TMemQDLObjectWithTemplate::GetClassRef() const {
    TMemQDLTemplate* t = FindTemplate();
    return t ? t->GetClassRef() : nullptr;
}

TMemQDLObject* TMemQDLObjectWithTemplate::CreateCopy(bool rename) const {
    // The cast relies on the base class making the copy with this object's own class.
    auto* copy = static_cast<TMemQDLObjectWithTemplate*>(TMemQDLObject::CreateCopy(rename));
    copy->NameOfTemplate = NameOfTemplate;
    return copy;
}

TBuiltObject TMemQDLObjectWithTemplate::BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance) {
    TMemQDLTemplate* t = FindTemplate();
    if (!t) {
        SendDebugMessage("Template " + NameOfTemplate + " devrait exister !! (QMR)");
        ShowMemoryPhaseError("[Phase mémoire]\r" + MemoryPhasePlace(instance ? instance->FileName : std::string(), Line) +
                             "Le template [" + NameOfTemplate + "] est introuvable ");
        return {};
    }
    AddTemplateDependency(t, instance);
    TQDLDatabase* db = TQDLDatabase::Global();
    if (db) {
        // The top entry is replaced by this object's name, so the namespace stack keeps its depth.
        // It comes before the instance is made because a prototype is resolved in the current
        // namespace.
        db->PopNamespace();
        db->PushNamespace(Name);
    }
    // The message shows the loop alone, from the template's first appearance: while A, T and B are
    // being built, asking for T again gives T -> B -> T.
    if (auto at = std::find(gInstantiating.begin(), gInstantiating.end(), t); at != gInstantiating.end()) {
        std::string chain;
        for (; at != gInstantiating.end(); ++at) chain += (*at)->GetName() + " -> ";
        ShowMemoryPhaseError("[Phase mémoire]\rLe template [" + t->GetName() + "] se contient lui-même : " + chain +
                             t->GetName() + "\rL'objet [" + Name + "] n'est pas construit");
        return {};
    }
    // An instance without arguments still needs a list for the expansion to go into.
    if (!ObjectContent) SetObjectContent(XalNew<TMemQDLObjectContent>());
    // Stays in the list through FillObject as well, since that call works through the expanded
    // body, where a nested instance of the same template would turn up.
    gInstantiating.push_back(t);
    struct TPop {
        ~TPop() { gInstantiating.pop_back(); }
    } pop;
    // The expansion is made in the node's own body, which keeps the expanded form. Its copies
    // live as long as the node itself: with the parse's nodes.
    TBuiltObject o;
    {
        TAdoptIntoParseCleanup adopt;
        o = TBuiltObject::Owned(t->CreateInstance(ObjectContent->ElementList, Name, instance));
    }
    if (!o) return {};
    FillObject(o.Get(), o->GetClassType(), Name, father, instance);
    return o;
}
