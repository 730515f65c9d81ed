/*
 * Fills in references that could not be resolved while a load was being built. A corrector
 * remembers a target (list, property holder or map) and a name; Correct looks the name up in the
 * global database and writes the object found into the target. The waiting correctors are indexed
 * by target, so releasing a target turns its correctors into no-ops instead of leaving dangling
 * pointers. Failures go through ReportError, either to the current collector or to a dialog whose
 * Abort answer throws.
 */
#include "qdl/db/Corrector.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/object/XalException.h"
#include "foundation/object/XalTypeInfo.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/QDLPropertyAccess.h"

XAL_IMPLEMENT_CLASS(TCorrector)
XAL_IMPLEMENT_CLASS(TCorrectorError)
XAL_IMPLEMENT_CLASS(TCorrector_With_QDLLoadInstance)
XAL_IMPLEMENT_CLASS(TListCorrector)
XAL_IMPLEMENT_CLASS(TAdvancedListCorrector)
XAL_IMPLEMENT_CLASS(TNameCorrector)
XAL_IMPLEMENT_CLASS(TNameCorrector2)
XAL_IMPLEMENT_CLASS(TDicoCorrector)

namespace {
TQDLDatabase* Db() { return TQDLDatabase::Global(); }
// The correctors waiting to write, by target, so that a released target leaves every one
// that names it. Keyed by target: a file may queue many thousand correctors.
std::unordered_multimap<const TSuperXalObject*, TCorrector*> gWaiting;
TCorrectorError* gCorrectorError = nullptr;
TCorrectorErrorCollector* gCollector = nullptr;

// A name that goes through an object's property: the object found is registered under it.
void RegisterDotted(const std::string& name, const std::string& ns, TQDLLoadInstance* instance) {
    if (TQDLDatabase_Load::IsDottedName(name)) TQDLDatabase_Load::RegisterDottedName(name, ns, instance);
}
}  // namespace

std::string CorrectorNotFoundText(const std::string& name, const std::string& ns) {
    return "L'objet <" + name + "> dans le namespace <" + ns + "> est introuvable dans la BD";
}

// ---- the base ----
void TCorrector::ReleaseResources() {
    // Takes this corrector out of gWaiting while it still exists; otherwise the later release of
    // the target would write into a freed corrector.
    SetTarget(nullptr);
    TSuperXalObject::ReleaseResources();
}

void TCorrector::SetTarget(TSuperXalObject* target) {
    if (FTarget) {
        auto [first, last] = gWaiting.equal_range(FTarget);
        for (auto it = first; it != last; ++it)
            if (it->second == this) {
                // Several correctors can share a target, so just this one's entry goes. The loop
                // stops at once because the erased iterator cannot be advanced.
                gWaiting.erase(it);
                break;
            }
        // Nothing waits for it any more: its release need not be watched.
        if (gWaiting.find(FTarget) == gWaiting.end()) XalUnwatchRelease(FTarget, &TargetReleased);
    }
    FTarget = target;
    if (!target) return;
    gWaiting.emplace(target, this);
    XalWatchRelease(target, &TargetReleased);
}

void TCorrector::TargetReleased(TSuperXalObject* o) {
    auto [first, last] = gWaiting.equal_range(o);
    // The field is cleared directly: going through SetTarget would erase entries from the very
    // range being walked. The whole key is then removed in one step.
    for (auto it = first; it != last; ++it) it->second->FTarget = nullptr;
    gWaiting.erase(o);
}

void TCorrector::ReportError(const std::string& text) {
    if (TCorrectorErrorCollector* collect = TCorrectorErrorCollector::Current()) {
        // Under a collector there is no dialog and no exception: the name is recorded and the
        // corrector marked failed. Without one, the call below may throw, so callers must have
        // restored any shared state first.
        collect->Names.push_back(GetReportName());
        Failed = 1;
        return;
    }
    TCorrectorError::Global()->ShowError(GetReportPlace() + text, this);
}

std::string TCorrector_With_QDLLoadInstance::GetReportPlace() const {
    return LoadInstance ? MemoryPhasePlace(LoadInstance->FileName, GetReportLine()) : std::string();
}

TCorrectorError* TCorrectorError::Global() {
    if (!gCorrectorError) gCorrectorError = XalNew<TCorrectorError>();
    return gCorrectorError;
}

void TCorrectorError::ShowError(const std::string& text, TCorrector* corrector) {
    switch (platform::AskAbortIgnore("Erreur", text)) {
        case platform::TDialogAnswer::Abort: throw EQuitGame(text, 0, true);
        case platform::TDialogAnswer::Ignore:
            // Only Ignore marks the corrector here; closing the box returns with Failed unchanged,
            // and Abort leaves by exception.
            if (corrector) corrector->Failed = 1;
            break;
        default: break;  // closed: neither
    }
}

// Collectors nest: each remembers the one before it and puts it back when destroyed, so they must
// end in reverse order of creation. With B created inside A, names go to B until it ends, then to
// A again.
TCorrectorErrorCollector::TCorrectorErrorCollector() : FPrevious(gCollector) { gCollector = this; }
TCorrectorErrorCollector::~TCorrectorErrorCollector() { gCollector = FPrevious; }
TCorrectorErrorCollector* TCorrectorErrorCollector::Current() { return gCollector; }

// ---- lists ----
TListCorrector::TListCorrector(TNewList* list, const std::string& name, const std::string& ns, int position)
    : Name(name), Namespace(ns), Position(position) {
    SetTarget(list);
}

TSuperXalObject* TCorrector_With_QDLLoadInstance::FindReferenced(const std::string& name, const std::string& ns, bool keepMade,
                                                                 bool* made) {
    TQDLDatabase* db = Db();
    TBuiltObject o = db ? db->FindInNamespace(name, ns) : TBuiltObject();
    if (!o) {
        ReportError(CorrectorNotFoundText(name, ns));
        return nullptr;
    }
    // Ownership is read before Release hands over the bare pointer. A made value goes to the load,
    // or to the caller's container when keepMade is set, and `made` tells the caller that it has
    // to adopt it. On failure `made` is left untouched, so callers set it to false beforehand.
    const bool isMade = o.IsOwned();
    TSuperXalObject* found = o.Release();
    if (isMade && LoadInstance && !keepMade) LoadInstance->AddLoadedObject(found);
    if (made) *made = isMade;
    return found;
}

// The cast relies on the constructor, which sets a TNewList as the target; a default-made
// corrector has a null target and does nothing.
TNewList* TListCorrector::GetList() const { return static_cast<TNewList*>(GetTarget()); }

void TListCorrector::PutInList(TSuperXalObject* o, bool owned) {
    TNewList* list = GetList();
    // The slot must already exist, since the item replaces what is there and is never appended: in
    // a list of 3, positions 0 to 2 are accepted and 3 is not.
    if (list && Position >= 0 && Position < list->GetCount()) {
        list->SetItem(Position, o);
        if (owned) list->AdoptItem(o);
        return;
    }
    // Nowhere to go: what the list would have owned has no other owner.
    if (owned) XalFree(o);
}

void TListCorrector::Correct() {
    if (!GetList()) return;  // the list is gone: nothing waits for the name
    bool made = false;
    TSuperXalObject* item = FindReferenced(Name, Namespace, OwnsItems, &made);
    if (!item) return;
    PutInList(item, made && OwnsItems);
    RegisterDotted(Name, Namespace, LoadInstance);
}

TAdvancedListCorrector::TAdvancedListCorrector(TNewList* list, const std::string& ns, int position, TMemQDLBase* node,
                                               TSuperXalObject* father)
    : TListCorrector(list, std::string(), ns, position), Node(node), Father(father),
      Templates(TemplatesBeingInstantiated()) {
    // A node that is not a TMemQDLObject leaves Name empty, and the built object is then not
    // registered by name. Templates was copied above, when the corrector is made, because that set
    // will have changed by the time Correct runs.
    if (auto* named = dynamic_cast<TMemQDLObject*>(node)) Name = named->GetName();
}

void TAdvancedListCorrector::Correct() {
    if (!GetList() || !Node) return;
    // An instance of a template that was being built when the item was met was refused then,
    // with its message: building it again would start that same instance over.
    if (auto* inst = dynamic_cast<TMemQDLObjectWithTemplate*>(Node))
        if (std::find(Templates.begin(), Templates.end(), inst->FindTemplate()) != Templates.end()) return;
    TQDLDatabase* db = Db();
    if (!db) return;
    TTemplateInstantiationScope chain(Templates);
    TSuperXalObject* o = nullptr;
    db->SetForcedNamespace(Namespace);
    // An object node finds its own name on top of the stack, as when first built.
    const bool isObject = dynamic_cast<TMemQDLObject*>(Node) != nullptr;
    if (isObject) db->PushNamespace(Name);
    try {
        // The load holds what the corrector builds.
        o = Node->BuildObject(Father, LoadInstance).Release();
    } catch (...) {
        // The pushed name and the forced namespace belong to the shared database, so they are
        // undone before the exception goes on; left in place they would affect later lookups.
        if (isObject) db->PopNamespace();
        db->ClearForcedNamespace();
        throw;
    }
    if (isObject) db->PopNamespace();
    if (o) {
        // Named relative to the namespace the item was first met in.
        if (!Name.empty()) {
            // Registration comes before `kept` is worked out, so an object that is in the database
            // by then is not adopted by the list as well.
            db->AddObjectRelative(Name, o, 1);
            if (LoadInstance) LoadInstance->AddNamedObject(o);
        }
        // A list that owns its items keeps an anonymous one; the load holds the others. Both
        // get their load notifications.
        const bool kept = OwnsItems && !o->IsInQDLDatabase();
        if (LoadInstance) {
            LoadInstance->AddLoadedObject(o);
            if (kept) LoadInstance->NoteOwnedByContainer(o);
        }
        PutInList(o, kept);
    }
    // Cleared before the error is reported, because Abort throws from ReportError and would leave
    // the namespace forced.
    db->ClearForcedNamespace();
    if (!o) ReportError(CorrectorNotFoundText(Name, Namespace));
}

// ---- properties ----
TNameCorrector::TNameCorrector(TSuperXalObject* target, const std::string& propName, const std::string& name,
                               const std::string& ns)
    : PropName(propName), Name(name), Namespace(ns) {
    SetTarget(target);
}

void TNameCorrector::Correct() {
    TSuperXalObject* target = GetTarget();
    if (!target) return;
    // The property is checked before the name is looked up, so a class that does not publish it
    // gets this message and not the one about a missing object.
    if (!target->GetClassType()->FindProperty(PropName) && !FindExtraProperty(target, PropName)) {
        ReportError("Utiliser PUBLISHED dans " + target->ClassName() + " pour les properties a serialiser !");
        return;
    }
    TQDLDatabase* db = Db();
    TBuiltObject o = db ? db->FindInNamespace(Name, Namespace) : TBuiltObject();
    // The lookup made a new value instead of finding an existing object. This is a warning: the
    // answer is not used and the assignment goes on.
    if (o && o.IsOwned())
        platform::AskAbortIgnore("Attention", "Il y a des relations entre les propriétés au sein de l'objet : " + GetQDLName(target));
    if (!o) {
        ReportError(CorrectorNotFoundText(Name, Namespace));
        return;
    }
    const TQDLAssignment a{target, nullptr, PropName, ObjectName, nullptr, LoadInstance, Line};
    try {
        // The holder is moved into the assignment, so `o` must not be used afterwards. If a
        // failure is shown and control returns, the dotted name is still registered below.
        SetFromNamedValue(a, std::move(o), Name);
    } catch (const std::exception& x) {
        ShowAssignmentError(a, x);
    }
    RegisterDotted(Name, Namespace, LoadInstance);
}

TNameCorrector2::TNameCorrector2(TSuperXalObject* target, const TXalPropInfo* prop, const std::string& name,
                                 const std::string& ns)
    : Prop(prop), Name(name), Namespace(ns) {
    SetTarget(target);
}

void TNameCorrector2::Correct() {
    TSuperXalObject* target = GetTarget();
    if (!target || !Prop) return;
    // With keepMade left at false, a value made for the name goes to the load when there is one,
    // and the property just points to it.
    TSuperXalObject* value = FindReferenced(Name, Namespace);
    if (!value) return;
    SetObjPropByName(target, Prop->Name, value);
    RegisterDotted(Name, Namespace, LoadInstance);
}

// ---- maps ----
TDicoCorrector::TDicoCorrector(TXalDico* dico, const std::string& key, const std::string& name, const std::string& ns)
    : Key(key), Name(name), Namespace(ns) {
    SetTarget(dico);
}

TXalDico* TDicoCorrector::GetDico() const { return static_cast<TXalDico*>(GetTarget()); }

void TDicoCorrector::Correct() {
    TXalDico* dico = GetDico();
    if (!dico) return;
    bool made = false;
    TSuperXalObject* value = FindReferenced(Name, Namespace, OwnsItems, &made);
    if (!value) return;
    // The key needs no existing entry, unlike a list position, and a value already under it is
    // replaced. Adoption follows the insertion and applies to made values only; an object found in
    // the database keeps its owner.
    dico->AddOrReplace(Key, value);
    if (made && OwnsItems) dico->AdoptItem(value);
    RegisterDotted(Name, Namespace, LoadInstance);
}
