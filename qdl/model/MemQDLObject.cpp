/*
 * Implements the in-memory nodes of a parsed object text: they write themselves back as text,
 * build the object or value they stand for, put it into a property of a target, and copy
 * themselves for a template instance. A body walks its elements in order and describes the target,
 * property and load in a TQDLAssignment; the value node then resolves a name, builds an object or
 * fills a list and stores the result. TBuiltObject carries along whether the result is owned by
 * its holder or borrowed from the database or the load. The nodes share the global database with
 * its current namespace, the load instance that gathers dependencies and correctors for names not
 * found yet, and the running parse's free list. Template copying also uses up entries of the
 * argument list it is given, so the order of members matters there.
 */
#include "qdl/model/MemQDLObject.h"
#include "qdl/parsing/ClassCast.h"

#include <algorithm>

#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/text/XalUtils.h"
#include "platform/Dialog.h"
#include "qdl/db/DependencyPacket.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLNesting.h"
#include "qdl/parsing/QDLNode.h"
#include "qdl/model/QDLPropertyAccess.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/XalQDLDynamic.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/model/QDLTables.h"

// The classes registered in the WITH_PROPERTIES form have a BindProperties below; a class that
// gains one must change to that form, and the plain ones add no properties of their own.
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemQDLElement)
XAL_IMPLEMENT_CLASS(TMemQDLElementForTemplate)
XAL_IMPLEMENT_CLASS(TMemQDLElementFatherLink)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemQDLName)
XAL_IMPLEMENT_CLASS(TMemQDLName_For_TemplateInstance)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemQDLObject)
XAL_IMPLEMENT_CLASS(TMemQDLInheritedObject)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemQDLObjectWithPrototype)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemQDLObjectContent)
XAL_IMPLEMENT_CLASS(TMemQDLGroupPrototypeContent)
XAL_IMPLEMENT_CLASS(TMemQDLGroupPrototype)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemQDLBinaryOperation)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemAnyList)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemDoubletList)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemStringList)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemIntegerList)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemSingleList)

// The nodes publish their fields, so node trees kept in templates and groups can be saved,
// loaded and cloned like any object.
void TMemQDLElement::BindProperties(TPropertyBinder<TMemQDLElement>& b) {
    b.prop("Name", &TMemQDLElement::GetName, &TMemQDLElement::SetName);
    b.prop("Value", &TMemQDLElement::GetElementValue, &TMemQDLElement::SetElementValue);
}
void TMemQDLName::BindProperties(TPropertyBinder<TMemQDLName>& b) { b.prop("Name", &TMemQDLName::Name); }
void TMemQDLObject::BindProperties(TPropertyBinder<TMemQDLObject>& b) {
    // OwnsBySetter fits SetObjectContent, which disposes of the former body itself before it takes
    // the new one.
    b.prop("ObjectContent", &TMemQDLObject::GetObjectContent, &TMemQDLObject::SetObjectContent).owned(TXalOwnership::OwnsBySetter);
    b.prop("Name", &TMemQDLObject::GetName, &TMemQDLObject::SetName);
    // The class name goes through its setter so that FClassRef is looked up again with it; binding
    // the field directly would leave the old class in place after a load.
    b.prop("NameOfClass", &TMemQDLObject::GetNameOfClass, &TMemQDLObject::SetNameOfClass);
}
void TMemQDLObjectWithPrototype::BindProperties(TPropertyBinder<TMemQDLObjectWithPrototype>& b) {
    // Just the prototype's name is kept. The prototype object is resolved from it again at build
    // time, so a saved node holds no pointer into the database.
    b.prop("NameOfPrototype", &TMemQDLObjectWithPrototype::NameOfPrototype);
}
void TMemQDLObjectContent::BindProperties(TPropertyBinder<TMemQDLObjectContent>& b) {
    // A node's lists hold nodes of the parse, which they do not own; values data gives them
    // through these properties are theirs.
    b.prop("ElementList", &TMemQDLObjectContent::GetElementList, &TMemQDLObjectContent::SetElementList)
        .owned(TXalOwnership::OwnsBySetter)
        .items(TXalItemOwnership::Owns);
}
void TMemQDLBinaryOperation::BindProperties(TPropertyBinder<TMemQDLBinaryOperation>& b) {
    b.prop("OperationKind", &TMemQDLBinaryOperation::OperationKind);
    b.prop("Op1", &TMemQDLBinaryOperation::Op1);
    b.prop("Op2", &TMemQDLBinaryOperation::Op2);
}
void TMemAnyList::BindProperties(TPropertyBinder<TMemAnyList>& b) {
    b.prop("AnyList", &TMemAnyList::GetAnyList, &TMemAnyList::SetAnyList)
        .owned(TXalOwnership::OwnsBySetter)
        .items(TXalItemOwnership::Owns);
}
void TMemDoubletList::BindProperties(TPropertyBinder<TMemDoubletList>& b) {
    b.prop("DoubletList", &TMemDoubletList::GetDoubletList, &TMemDoubletList::SetDoubletList)
        .owned(TXalOwnership::OwnsBySetter)
        .items(TXalItemOwnership::Owns);
}
void TMemStringList::BindProperties(TPropertyBinder<TMemStringList>& b) {
    // Strings, like the integers and singles below, are plain values and not objects, so these
    // lists carry no item ownership mark.
    b.prop("StringList", &TMemStringList::GetStringList, &TMemStringList::SetStringList).owned(TXalOwnership::OwnsBySetter);
}
void TMemIntegerList::BindProperties(TPropertyBinder<TMemIntegerList>& b) {
    b.prop("IntegerList", &TMemIntegerList::GetIntegerList, &TMemIntegerList::SetIntegerList).owned(TXalOwnership::OwnsBySetter);
}
void TMemSingleList::BindProperties(TPropertyBinder<TMemSingleList>& b) {
    b.prop("SingleList", &TMemSingleList::GetSingleList, &TMemSingleList::SetSingleList).owned(TXalOwnership::OwnsBySetter);
}

// Owned lists are replaced: the old one goes, the new one is taken over.
#define XAL_OWNED_LIST_SETTER(Cls, Field, Type)     \
    void Cls::Set##Field(Type* l) {                 \
        if (l == Field) return;                     \
        XalFree(Field);                             \
        Field = l;                                  \
    }
// The generated setter returns early when it is given the list it already holds; without that test
// it would free the list and then keep a pointer to it.
XAL_OWNED_LIST_SETTER(TMemQDLObjectContent, ElementList, TNewList)
#undef XAL_OWNED_LIST_SETTER

namespace {
// May be null when no global database exists, so the callers test the result before they use it.
TQDLDatabase* Db() { return TQDLDatabase::Global(); }

// Null stands both for a missing target and for a name the class does not publish. Callers then
// try an extra property or refuse the name.
const TXalPropInfo* PublishedProp(TSuperXalObject* target, const std::string& name) {
    return target ? target->GetClassType()->FindProperty(name) : nullptr;
}

// An item for a built list or map, which holds its items without owning them: what the caller
// would own goes to the load instead, released with it.
TSuperXalObject* ItemHeldByLoad(TBuiltObject b, TQDLLoadInstance* instance) {
    // The load takes the object before the holder lets go of it, so an owned object passes from
    // one keeper to the next. A borrowed one is handed on without being listed.
    if (b.IsOwned() && instance) instance->AddLoadedObject(b.Get());
    return b.Release();
}

// Builds a nested object node through the database (named ones are registered).
TBuiltObject BuildNested(TMemQDLObject* node, TQDLLoadInstance* instance) {
    // With a database, the result is labelled by HeldByLoad: borrowed when a load or the database
    // keeps it. Without one, the node builds directly, with no father, and the caller owns what
    // comes back.
    if (TQDLDatabase* db = Db()) return HeldByLoad(db->BuildNamedObject(node, instance, false), instance);
    return node->BuildObject(nullptr, instance);
}

// Stores a built object into the published property, or through the extra property (which
// copies what it keeps); without either, the message.
void StoreBuilt(const TQDLAssignment& a, TBuiltObject value) {
    // A published property comes first and takes the object itself; an extra property is looked
    // for when the class publishes none under that name.
    if (const TXalPropInfo* p = PublishedProp(a.Target, a.PropName)) {
        StoreObjectProperty(a, p, std::move(value));
        return;
    }
    if (const TXalExtraPropInfo* x = FindExtraProperty(a.Target, a.PropName); x && XalExtraKindIsObject(x->Kind)) {
        if (a.Instance) a.Instance->TakeBackObjects(value.Get());
        // The set must come before the handover below, which reads the property back to reach the
        // copy just made. Read earlier, it would give the property's former list, and the items
        // would go to the wrong owner.
        SetObjectExtraProp(a.Target, x, value.Get());
        // The property keeps a copy of the list: the values the built list owned go with it.
        XalHandOverOwnedItems(value.Get(), GetObjectExtraProp(a.Target, x));
        return;
    }
    // The refused list goes with everything made for it: the load must stop listing those.
    if (a.Instance) a.Instance->ForgetObjectsOf(value.Get());
    RefuseUnknownProperty(a.Target, a.PropName, a.ObjectName);
}

}  // namespace

// Sets a property from what a name gave: an object is stored by the ownership rule, a typed
// value is copied in.
void SetFromNamedValue(const TQDLAssignment& a, TBuiltObject found, const std::string& name) {
    const TXalPropInfo* p = PublishedProp(a.Target, a.PropName);
    // An object property receives the object with its ownership. The other kinds read the value
    // through found, which stays here and releases a value made for the lookup when the function
    // ends.
    if (p && p->Kind == TXalPropKind::Object) {
        StoreObjectProperty(a, p, std::move(found));
        return;
    }
    if (!p && !FindExtraProperty(a.Target, a.PropName)) {
        RefuseUnknownProperty(a.Target, a.PropName, a.ObjectName);
        return;
    }
    // A value the property cannot take becomes an exception, which the body's FillObject turns
    // into a message for this one property.
    if (!SetPropertyByName(a.Target, a.PropName, found.Get()))
        throw EQDLAssignError("[" + name + "] de type [" + (found ? found->ClassName() : std::string("nil")) +
                              "] ne va pas dans cette propriete");
}

namespace {

// The objects named in the instance's shared-name list, resolved in the current namespace:
// the list a prototype or inherited copy is deep-cloned with.
std::vector<TSuperXalObject*> CollectSharedObjects(TQDLLoadInstance* instance) {
    // The raw pointers gathered here stay valid because objects held by the database alone get in.
    // Without an instance or a database the list is empty.
    std::vector<TSuperXalObject*> r;
    TQDLDatabase* db = Db();
    if (!instance || !db) return r;
    for (const std::string& name : instance->SharedNames) {
        const TBuiltObject o = db->ResolveInCurrentNamespace(name);
        // A result made for this lookup is skipped along with a name not found: it would be
        // released at the end of this pass and leave a dead pointer in the list.
        if (!o || o.IsOwned()) continue;
        // A copy that refers to a shared object depends on it, so the load notes the dependency
        // here, once for each name that gives an object.
        instance->AddDatabaseDependency(o.Get());
        r.push_back(o.Get());
    }
    return r;
}

// Creates the class the property declares when it derives from base, otherwise base itself.
// Callers may therefore cast the result to base, and a property declared with a derived list class
// gets an instance of that class.
TBuiltObject NewOfDeclaredClass(TSuperXalObject* target, const std::string& propName, TXalClassRef base) {
    const TXalPropInfo* p = PublishedProp(target, propName);
    TXalClassRef cls = (p && p->ObjectClass && p->ObjectClass->InheritsFrom(base)) ? p->ObjectClass : base;
    return TBuiltObject::Owned(cls->Create());
}

// A value list becomes a fresh program list stored into the published property.
void AssignBuiltList(TMemQDLBase* node, const TQDLAssignment& a) {
    // The property is checked before the list is built, so nothing is made for a name that will be
    // refused.
    const TXalPropInfo* p = PublishedProp(a.Target, a.PropName);
    if (!p) {
        RefuseUnknownProperty(a.Target, a.PropName, a.ObjectName);
        return;
    }
    StoreObjectProperty(a, p, node->BuildObject(a.Father, a.Instance));
}
}  // namespace

// ---- elements ----
void TMemQDLElement::RegisterFlaged() {
    // A node already kept returns at once, so a subtree reached from several nodes is not walked
    // again. The other RegisterFlaged methods here follow the same pattern: test, inherited part,
    // then the nodes held.
    if (TSuperXalObjectFlaged::IsKept(this)) return;
    TMemQDLBase::RegisterFlaged();
    MarkKept(Value);
}

TSuperXalObject* TMemQDLElement::CreateValue() {
    auto* n = XalNew<TQDLElementDeclNode>();
    n->Name = Name;
    // The parse node points at the same value as this element; nothing is copied, so both must
    // agree on who releases it.
    n->Value = Value;
    return n;
}

void TMemQDLElement::AssignToProperty(const TQDLAssignment& a) {
    // A node gets the assignment readdressed to this element's own property name, while a typed
    // value writes itself into the target directly. A null Value matches neither test and leaves
    // the property as it was.
    if (auto* n = XalClassCast<TMemQDLBase>(Value)) n->AssignToProperty(a.ForProperty(Name));
    else if (auto* v = XalClassCast<TXALBBase>(Value)) v->SetToProperty(a.Target, Name, a.ObjectName);
}

void TMemQDLElement::WriteText(TNewStringList* lines) {
    if (auto* n = XalClassCast<TMemQDLBase>(Value)) {
        // A node may need several lines, so the header is added alone and the node's lines follow
        // it; a typed value fits on the header's line.
        lines->Add(Name + " = ");
        n->WriteText(lines);
    } else if (auto* v = XalClassCast<TXALBBase>(Value)) {
        lines->Add(Name + " = " + v->GetAsQDLText());
    } else {
        lines->Add(Name + " = NIL");
    }
}

TSuperXalObject* TMemQDLElementFatherLink::CreateValue() {
    auto* n = XalNew<TQDLElementDeclFatherLinkNode>();
    n->Name = Name;
    return n;
}

void TMemQDLElementFatherLink::AssignToProperty(const TQDLAssignment& a) {
    // The property is looked up under the element's own name, and the assignment is readdressed to
    // that name when the father is stored below.
    const TXalPropInfo* p = PublishedProp(a.Target, Name);
    if (!p) {
        RefuseUnknownProperty(a.Target, Name, a.ObjectName);
        return;
    }
    // The father owns its children, never the other way round.
    if (p->OwnsObject()) throw EQDLAssignError("le lien vers le pere ne va pas dans une propriete qui possede son objet");
    // The father is passed as borrowed, so storing the link does not take it over or make it the
    // child's to release.
    StoreObjectProperty(a.ForProperty(Name), p, TBuiltObject::Borrowed(a.Father));
}

void TMemQDLElementFatherLink::WriteText(TNewStringList* lines) { lines->Add(Name + " = @FatherLink@"); }

TBuiltObject HeldByLoad(TSuperXalObject* o, TQDLLoadInstance* instance) {
    // This labels the pointer and does nothing else: it does not add the object to the load. With
    // an instance, the caller must have seen to it that the load or the database holds the object,
    // or nobody will release it. Without an instance, an object outside the database belongs to
    // the caller.
    return (instance || (o && o->IsInQDLDatabase())) ? TBuiltObject::Borrowed(o) : TBuiltObject::Owned(o);
}

// ---- names ----
TSuperXalObject* TMemQDLName::CreateValue() {
    auto* n = XalNew<TQDLNameNode>();
    n->Name = Name;
    return n;
}

void TMemQDLName::WriteText(TNewStringList* lines) { lines->Add(Name); }

// Resolves the name and no more: unlike AssignToProperty it records no dependency and leaves no
// corrector, so a name not found simply gives an empty result.
TBuiltObject TMemQDLName::BuildObject(TSuperXalObject*, TQDLLoadInstance*) {
    TQDLDatabase* db = Db();
    return db ? db->ResolveInCurrentNamespace(Name) : TBuiltObject();
}

void TMemQDLName::AssignToProperty(const TQDLAssignment& a) { AssignNameToProperty(a, Name, IsForTemplateInstance()); }

// Tries the meanings of a name in a fixed order: a class for an extra class reference, an object
// or value of the database, a template, a value of an enumeration or boolean, and last a reference
// to something not loaded yet. The first that fits wins, so a database object hides an enumeration
// value of the same name.
void AssignNameToProperty(const TQDLAssignment& a, const std::string& Name, bool forTemplateInstance) {
    const TXalPropInfo* p = PublishedProp(a.Target, a.PropName);
    if (!p) {
        // A class reference is settled before the database is asked, so an object that bears the
        // class's name cannot be taken for the class.
        if (const TXalExtraPropInfo* x = FindExtraProperty(a.Target, a.PropName); x && x->Kind == TXalExtraKind::ClassRef) {
            SetClassRefProp(a.Target, x, FindRegisteredClass(Name));
            return;
        }
    }
    TQDLDatabase* db = Db();
    TBuiltObject found = db ? db->ResolveInCurrentNamespace(Name) : TBuiltObject();
    // Templates live in their own table: a property that holds one names it from there.
    if (!found && p && p->Kind == TXalPropKind::Object && !p->OwnsObject() && p->ObjectClass &&
        p->ObjectClass->InheritsFrom(TMemQDLTemplate::StaticClass()))
        if (TQDLTemplateTable* t = TQDLTemplateTable::Global())
            if (TSuperXalObject* tpl = t->Find(Name)) {
                StoreObjectProperty(a, p, TBuiltObject::Borrowed(tpl));
                return;
            }
    if (found) {
        // The dependency is recorded while found still holds the object; after the move below,
        // both its pointer and its ownership mark would be gone.
        if (a.Instance && !forTemplateInstance) a.Instance->AddNameDependency(Name, found.Get(), found.IsOwned());
        SetFromNamedValue(a, std::move(found), Name);
        // Noted after the store, so an assignment that throws leaves no record of a dotted
        // property that was not set. Names in a template instance are left out of both records.
        if (a.Instance && !forTemplateInstance) a.Instance->NoteDottedProperty(a.Target, a.PropName, Name);
        return;
    }
    if (p) {
        if (p->Kind == TXalPropKind::Enumeration || p->Kind == TXalPropKind::Boolean) {
            int64_t v = 0;
            // A property without enumeration data is handled like an unknown value name; the
            // message then gives the kind's name instead of the type's.
            if (!p->EnumInfo || !p->EnumInfo->ValueOf(Name, v))
                throw EQDLAssignError("[" + Name + "] n'est pas une valeur de [" +
                                      (p->EnumInfo ? p->EnumInfo->TypeName : std::string(XalPropKindName(p->Kind))) + "]");
            AssignOrdProp(a.Target, p, v);
            return;
        }
        // The name may belong to an object that comes later in the load. The corrector takes the
        // current namespace now, since the namespace changes as other objects are read and the
        // same name could then mean something else. Without an instance the property is left as it
        // was.
        if (a.Instance && db)
            a.Instance->AddNameCorrector(db->GetCurrentNamespace(), Name, a.PropName, a.Target, a.ObjectName, a.Line);
        return;
    }
    RefuseUnknownProperty(a.Target, a.PropName, a.ObjectName);
}

// ---- objects ----
void TMemQDLObject::ReleaseResources() {
    TSuperXalObject* c = ObjectContent;
    // The field is cleared before the body is freed, so code reached while the body goes cannot
    // find it again through this object.
    ObjectContent = nullptr;
    FreeOwnedNode(c);
    TMemQDLBase::ReleaseResources();
}

void TMemQDLObject::RegisterFlaged() {
    if (TSuperXalObjectFlaged::IsKept(this)) return;
    TMemQDLBase::RegisterFlaged();
    MarkKept(ObjectContent);
}

void TMemQDLObject::SetNameOfClass(const std::string& n) {
    NameOfClass = n;
    // The class is looked up once, when the name is set, and kept in FClassRef. An empty name
    // gives null without a lookup, and BuildObject reports a missing class later.
    FClassRef = n.empty() ? nullptr : FindRegisteredClass(n);
}

void TMemQDLObject::SetObjectContent(TMemQDLObjectContent* c) {
    // Setting the body already held does nothing; going on would free it and keep the pointer. A
    // different body replaces the old one, which goes through FreeOwnedNode.
    if (c == ObjectContent) return;
    FreeOwnedNode(ObjectContent);
    ObjectContent = c;
}

TSuperXalObject* TMemQDLObject::CreateValue() {
    auto* n = XalNew<TQDLObjectNode>();
    n->ObjectName = Name;
    n->ClassName = NameOfClass;
    // The elements are added by pointer to the list the parse node made for itself, so this body
    // and the parse node's body list the same elements.
    if (ObjectContent) n->Body->ElementList->AddList(ObjectContent->ElementList);
    return n;
}

// WriteText takes its first line from here, so the prototype form changes this line and shares the
// rest of the writing.
std::string TMemQDLObject::HeaderLine() const { return "object " + Name + ": " + NameOfClass; }

void TMemQDLObject::WriteText(TNewStringList* lines) {
    lines->Add(HeaderLine());
    if (ObjectContent) ObjectContent->WriteText(lines);
    lines->Add("end");
}

TBuiltObject TMemQDLObject::BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance) {
    TXalClassRef cls = GetClassRef();
    // An unknown class is shown to the user and gives an empty result instead of an exception, so
    // the build of the surrounding objects goes on. When WhyNotCreatable has no reason to give,
    // the message says the class is unknown.
    if (!cls) {
        const std::string why = WhyNotCreatable(GetClassName());
        ShowMemoryPhaseError("[Phase mémoire]\r" + MemoryPhasePlace(instance ? instance->FileName : std::string(), Line) +
                             "L'objet [" + Name + "] : " + (why.empty() ? "classe inconnue" : why));
        return {};
    }
    // The object is owned by o from its creation, so an exception on the way to the return
    // releases it.
    TBuiltObject o = TBuiltObject::Owned(cls->CreateForCopy());
    MarkKept(o.Get());
    // Assignments that fail are shown inside the fill and do not stop it; the object returned may
    // therefore have some properties still at their initial values.
    FillObject(o.Get(), cls, Name, father, instance);
    return o;
}

void TMemQDLObject::FillObject(TSuperXalObject* target, TXalClassRef cls, const std::string& objectName,
                               TSuperXalObject* father, TQDLLoadInstance* instance) {
    if (ObjectContent) ObjectContent->FillObject(target, cls, objectName, father, instance);
}

void TMemQDLObject::AssignToProperty(const TQDLAssignment& a) { AssignBuiltObjectToProperty(a, BuildNested(this, a.Instance)); }

void AssignBuiltObjectToProperty(const TQDLAssignment& a, TBuiltObject built) {
    // An empty result means the build failed. There is nothing to store, and the property keeps
    // its value.
    if (!built) return;
    // A TXalQDLDynamic is not stored as the property's object: it makes its own assignment to the
    // target. It must be tested first, or an object property would be offered the TXalQDLDynamic
    // itself.
    if (auto* d = XalClassCast<TXalQDLDynamic>(built.Get())) {
        d->AssignTo(a.Target, a.PropName, a.ObjectName);
        return;
    }
    if (const TXalPropInfo* p = PublishedProp(a.Target, a.PropName)) StoreObjectProperty(a, p, std::move(built));
    else RefuseUnknownProperty(a.Target, a.PropName, a.ObjectName);
}

void TMemQDLInheritedObject::WriteText(TNewStringList* lines) {
    lines->Add("inherited");
    if (ObjectContent) ObjectContent->WriteText(lines);
    lines->Add("end");
}

TBuiltObject TMemQDLInheritedObject::BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance) {
    TXalClassRef cls = GetClassRef();
    // Nothing is built until the class is known. AssignToProperty sets it from the object it
    // copies, so the order is assignment first, build after.
    if (!cls) return {};
    TBuiltObject o = TBuiltObject::Owned(cls->CreateForCopy());
    FillObject(o.Get(), cls, Name, father, instance);
    return o;
}

// Changes the object a property already holds without touching the original: the held object is
// deep-cloned, the body's assignments are applied to the clone, and the clone is stored in the
// property.
void TMemQDLInheritedObject::AssignToProperty(const TQDLAssignment& a) {
    const TXalPropInfo* p = PublishedProp(a.Target, a.PropName);
    if (!p) {
        RefuseUnknownProperty(a.Target, a.PropName, a.ObjectName);
        return;
    }
    TSuperXalObject* held = GetObjPropByName(a.Target, a.PropName);
    // With no object in the property there is nothing to inherit from, and the body is passed
    // over.
    if (!held) return;
    const std::vector<TSuperXalObject*> shared = CollectSharedObjects(a.Instance);
    TSuperXalObject* clone = held->CloneDeep(&shared, false);
    // The node takes the class of the actual object, which may derive from the class the property
    // declares, and must have it before the database fills the clone through this node.
    SetNameOfClass(clone->ClassName());
    if (TQDLDatabase* db = Db()) {
        db->FillInheritedObject(clone, this, a.Instance, a.Father);
    } else {
        FillObject(clone, clone->GetClassType(), Name, a.Father, a.Instance);
        // Without a database the clone has to be given to the load here, because HeldByLoad below
        // will call it borrowed as soon as there is an instance.
        if (a.Instance) a.Instance->AddLoadedObject(clone);
    }
    StoreObjectProperty(a, p, HeldByLoad(clone, a.Instance));
}

std::string TMemQDLObjectWithPrototype::HeaderLine() const {
    return "object " + Name + " :" + "prototype(" + NameOfPrototype + ")";
}

std::string TMemQDLObjectWithPrototype::GetClassName() const {
    // The class name and the class below are read from the prototype at each call, so they follow
    // whatever object the name gives in the current namespace. Both come back empty when the name
    // is not found.
    const TBuiltObject proto = Db() ? Db()->ResolveInCurrentNamespace(NameOfPrototype) : TBuiltObject();
    return proto ? proto->ClassName() : std::string();
}

TXalClassRef TMemQDLObjectWithPrototype::GetClassRef() const {
    const TBuiltObject proto = Db() ? Db()->ResolveInCurrentNamespace(NameOfPrototype) : TBuiltObject();
    return proto ? proto->GetClassType() : nullptr;
}

// Builds a copy of the named prototype and then applies this object's own body over it, so values
// in the text win over those of the prototype. The caller must have pushed this object's name as
// the innermost namespace, since one level is removed for the lookup and that same name is put
// back.
TBuiltObject TMemQDLObjectWithPrototype::BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance) {
    TQDLDatabase* db = Db();
    if (!db) return {};
    // The prototype is resolved in the enclosing namespace, without the object's own name.
    db->PopNamespace();
    TBuiltObject proto = db->ResolveInCurrentNamespace(NameOfPrototype);
    // The name is pushed back before the result is tested, so the early return for a missing
    // prototype also leaves the namespace as the caller had it.
    db->PushNamespace(Name);
    if (!proto) {
        ShowMemoryPhaseError("[Phase mémoire]\r" + MemoryPhasePlace(instance ? instance->FileName : std::string(), Line) +
                             "L'objet prototype [" + NameOfPrototype + "] est introuvable dans la BD");
        return {};
    }
    // A prototype held by the database is recorded as a dependency; one made for this lookup has
    // no lasting object to depend on.
    if (instance && !proto.IsOwned()) instance->AddDatabaseDependency(proto.Get());
    const std::vector<TSuperXalObject*> shared = CollectSharedObjects(instance);
    TBuiltObject o = TBuiltObject::Owned(proto->CloneDeep(&shared, false));
    // The prototype is let go as soon as it is cloned: one made for the lookup is released now,
    // one of the database is just no longer referred to.
    proto.Reset();
    MarkKept(o.Get());
    // The fill uses the clone's own class, since this node has a prototype's name where others
    // have a class name.
    FillObject(o.Get(), o->GetClassType(), Name, father, instance);
    return o;
}

// ---- bodies ----
TMemQDLObjectContent::TMemQDLObjectContent() : ElementList(XalNew<TNewList>()) {}

void TMemQDLObjectContent::ReleaseResources() {
    // Frees the list alone. The nodes in it belong to the parse, or to the list when it owns its
    // items.
    XalFreeAndNil(ElementList);
    TMemQDLBase::ReleaseResources();
}

void TMemQDLObjectContent::RegisterFlaged() {
    if (TSuperXalObjectFlaged::IsKept(this)) return;
    TMemQDLBase::RegisterFlaged();
    MarkAllKept(ElementList);
}

void TMemQDLObjectContent::WriteText(TNewStringList* lines) {
    WriteNodesText(ElementList, lines);
}

void TMemQDLObjectContent::FillObject(TSuperXalObject* target, TXalClassRef cls, const std::string& objectName,
                                      TSuperXalObject* father, TQDLLoadInstance* instance) {
    // Members are taken in the order of the text, so a later assignment to the same property
    // overrides an earlier one. An item that is neither an element nor an object is passed over.
    for (int i = 0; i < ElementList->GetCount(); ++i) {
        TSuperXalObject* item = ElementList->GetItem(i);
        // One failing assignment is shown and leaves its property as it was; the others are
        // still made.
        if (auto* e = XalClassCast<TMemQDLElement>(item)) {
            // The values are given by position and must follow the field order of TQDLAssignment.
            // The line is the element's own, so a message points at the assignment and not at the
            // start of the object.
            const TQDLAssignment a{target, cls, e->Name, objectName, father, instance, e->Line};
            try {
                e->AssignToProperty(a);
            } catch (const std::exception& x) {
                ShowAssignmentError(a, x);
            }
        } else if (auto* o = XalClassCast<TMemQDLObject>(item)) {
            // The exception is stopped at this member, so one nested object that fails does not
            // prevent the members after it from being built.
            try {
                // A named member object belongs to the database, an anonymous one to the load.
                BuildNested(o, instance).Release();
            } catch (const std::exception&) {
            }
        }
    }
}

// ---- group prototypes ----
TMemQDLGroupPrototype::TMemQDLGroupPrototype()
    : Names(XalNew<TNewStringList>()), Content(XalNew<TMemQDLGroupPrototypeContent>()) {}

void TMemQDLGroupPrototype::ReleaseResources() {
    // Names is a plain string list and is freed directly; the content is a node and goes through
    // FreeOwnedNode, after its field has been cleared.
    XalFreeAndNil(Names);
    TSuperXalObject* c = Content;
    Content = nullptr;
    FreeOwnedNode(c);
    TMemQDLBase::ReleaseResources();
}

void TMemQDLGroupPrototype::RegisterFlaged() {
    if (TSuperXalObjectFlaged::IsKept(this)) return;
    TMemQDLBase::RegisterFlaged();
    MarkKept(Content);
}

void TMemQDLGroupPrototype::WriteText(TNewStringList* lines) {
    std::string s = "GroupPrototype = [";
    for (int i = 0; i < Names->GetCount(); ++i) s += (i ? ", " : "") + QuoteStr(Names->GetString(i));
    lines->Add(s + "]");
    if (Content) Content->WriteText(lines);
    lines->Add("end");
}

// ---- binary operations ----
void TMemQDLBinaryOperation::RegisterFlaged() {
    if (TSuperXalObjectFlaged::IsKept(this)) return;
    TMemQDLBase::RegisterFlaged();
    MarkKept(Op1);
    MarkKept(Op2);
}

namespace {
// A value goes by its kind's class, whether it was written in the text or read from a member.
std::string OperandClassName(TSuperXalObject* o) {
    // The macro expands to one test for each value kind, with exact class equality. Both forms of
    // a kind thus report one name, while a class derived from either falls through to its own
    // name.
    const TXalClassRef cls = o->GetClassType();
#define XAL_KIND_CLASS_NAME(Kind, Typed, Mem, ...) \
    if (cls == Typed::StaticClass() || cls == Mem::StaticClass()) return Typed::StaticClass()->ClassName();
    XAL_QDL_VALUE_KINDS(XAL_KIND_CLASS_NAME)
#undef XAL_KIND_CLASS_NAME
    return o->ClassName();
}

std::string DescribeQDLOperand(TSuperXalObject* o) {
    if (!o) return "nil";
    // A registered name says most to the user, so it comes before the literal text. An object with
    // neither is described as "[] de type [X]", with its class name for X.
    std::string name = Db() ? Db()->GetObjectName(o) : std::string();
    if (name.empty())
        if (auto* v = XalClassCast<TXALBBase>(o)) name = v->GetAsQDLText();
    return "[" + name + "] de type [" + OperandClassName(o) + "]";
}

// The operand as a value: operations evaluated, names resolved.
TBuiltObject ResolveOperand(TSuperXalObject* op, TQDLLoadInstance* instance) {
    // An operation used as an operand is evaluated before the one that contains it, so nested
    // operations work from the inside out.
    if (auto* b = XalClassCast<TMemQDLBinaryOperation>(op)) return TBuiltObject::Owned(b->Evaluate(instance));
    if (auto* n = XalClassCast<TMemQDLName>(op)) {
        // Semantic groups come before the database.
        if (TGroupeSemantique* g = FindSemanticGroup(n->Name); g && g->GetData()) {
            RecordGroupDependency(g, instance);
            // The operation receives a copy of the group's data, so releasing the operand
            // afterwards leaves the group's own value in place.
            return TBuiltObject::Owned(g->GetData()->Clone());
        }
        TQDLDatabase* db = Db();
        TBuiltObject r = db ? db->ResolveInCurrentNamespace(n->Name) : TBuiltObject();
        if (r && instance) instance->AddNameDependency(n->Name, r.Get(), r.IsOwned());
        return r;
    }
    // Anything else is already a value, lent by the operation that holds it.
    return TBuiltObject::Borrowed(op);
}
}  // namespace

TXALBBase* TMemQDLBinaryOperation::Evaluate(TQDLLoadInstance* instance) {
    const TBuiltObject first = ResolveOperand(Op1, instance);
    // For OP_NOT the second operand is not resolved at all, so no name is looked up and no
    // dependency recorded for it.
    const TBuiltObject second = OperationKind == OP_NOT ? TBuiltObject() : ResolveOperand(Op2, instance);
    // The two raw pointers are used down to the error message at the end, so first and second must
    // stay alive for the whole method.
    TSuperXalObject* a = first.Get();
    TSuperXalObject* b = second.Get();
    const TQDLOperand r = QDLApplyOperator(OperationKind, TQDLOperand::FromValue(a), TQDLOperand::FromValue(b));
    switch (r.Kind) {
        case TQDLOperand::Integer:
            // The class depends on the size of the result: 2147483647 gives a TMemXALBInteger,
            // 2147483648 no longer fits and gives a TMemXALBInt64. Without the test the larger
            // value would be cut to 32 bits.
            if (r.FitsInt32()) {
                auto* v = XalNew<TMemXALBInteger>();
                v->FValue = int32_t(r.Int);
                return v;
            } else {
                auto* v = XalNew<TMemXALBInt64>();
                v->FValue = r.Int;
                return v;
            }
        case TQDLOperand::Float: {
            auto* v = XalNew<TMemXALBExtended>();
            v->FValue = r.FloatValue;
            return v;
        }
        case TQDLOperand::String: {
            auto* v = XalNew<TMemXALBString>();
            v->FValue = r.Text;
            return v;
        }
        case TQDLOperand::Boolean: {
            auto* v = XalNew<TMemXALBBoolean>();
            v->FValue = r.Bool;
            return v;
        }
        default: break;
    }
    // Reached when the operator gives no integer, float, string or boolean. The user sees both
    // operands described, and the null result tells the caller there is no value.
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                         QDLIncompatibleOperandsMessage(OperationKind, DescribeQDLOperand(a), DescribeQDLOperand(b)));
    return nullptr;
}

void TMemQDLBinaryOperation::AssignToProperty(const TQDLAssignment& a) {
    TXALBBase* v = Evaluate(a.Instance);
    // A value made outside a parse is on no free list.
    const TBuiltObject value = IsQDLParseRunning() ? TBuiltObject::Borrowed(v) : TBuiltObject::Owned(v);
    // The value writes itself to the target while the holder above keeps it alive. After a failed
    // evaluation v is null, the message has been shown and the property is left alone.
    if (v) v->SetToProperty(a.Target, a.PropName, a.ObjectName);
}

void TMemQDLBinaryOperation::WriteText(TNewStringList* lines) {
    if (OperationKind == OP_NOT) {
        lines->Add("not ");
        WriteNodeOrValue(Op1, lines);
        return;
    }
    WriteNodeOrValue(Op1, lines);
    lines->Add(std::string(" ") + QDLOperatorText(OperationKind) + " ");
    WriteNodeOrValue(Op2, lines);
}

// ---- lists ----
namespace {
// The templates below call AppendItems for all five list types. Lists derived from TSuperNewList
// use this overload, which for object lists adds pointers and not copies; string lists use the
// other.
void AppendItems(TSuperNewList* dst, const TSuperNewList* src) { dst->AddList(src); }
void AppendItems(TNewStringList* dst, const TNewStringList* src) { dst->AddStrings(*src); }
}  // namespace

template <class Self, class L, class Node> TMemQDLList<Self, L, Node>::TMemQDLList() : FItems(XalNew<L>()) {}

template <class Self, class L, class Node> void TMemQDLList<Self, L, Node>::ReleaseResources() {
    XalFreeAndNil(FItems);
    TMemQDLBase::ReleaseResources();
}

template <class Self, class L, class Node> void TMemQDLList<Self, L, Node>::SetItems(L* l) {
    // Same guard as in the other setters: giving back the list already held must not free it.
    if (l == FItems) return;
    XalFree(FItems);
    FItems = l;
}

template <class Self, class L, class Node> void TMemQDLList<Self, L, Node>::RegisterFlaged() {
    if (TSuperXalObjectFlaged::IsKept(this)) return;
    TMemQDLBase::RegisterFlaged();
    // Object lists keep the nodes and values they hold.
    if constexpr (std::is_same_v<L, TNewList>) MarkAllKept(FItems);
}

template <class Self, class L, class Node>
TBuiltObject TMemQDLList<Self, L, Node>::BuildObject(TSuperXalObject*, TQDLLoadInstance*) {
    // The list is wrapped before it is filled, so a failure while appending releases it. This
    // version serves the string and number lists; TMemAnyList and TMemDoubletList build their
    // items first and have their own.
    auto* l = XalNew<L>();
    TBuiltObject r = TBuiltObject::Owned(l);
    AppendItems(l, FItems);
    return r;
}

template <class Self, class L, class Node>
void TMemQDLList<Self, L, Node>::AssignToProperty(const TQDLAssignment& a) {
    AssignBuiltList(this, a);
}

// Value lists hold no parameter references; the instance gets its own copy of the values.
template <class Self, class L, class Node>
TMemQDLBase* TMemQDLList<Self, L, Node>::CloneForTemplate(TNewList*, TSuperXalObject*) {
    // Used by the integer and single lists. The any, doublet and string lists override it, since
    // their items may contain parameter references.
    auto* l = XalNew<Self>();
    AppendItems(l->Items(), FItems);
    return l;
}

// The parse node that stands for the list: the list hands itself over in place of the one
// the parse node made.
template <class Self, class L, class Node> TSuperXalObject* TMemQDLList<Self, L, Node>::CreateValue() {
    auto* n = XalNew<Node>();
    // The parse node's constructor has already made a list of its own, which would be lost if the
    // pointer were simply overwritten.
    FreeOwnedNode(n->List);
    n->List = static_cast<Self*>(this);
    n->SetMemNode(this);
    return n;
}

// The template bodies are defined in this source file, so the list types have to be instantiated
// here; a new list type needs its own line, or its methods will be missing at link time.
template class TMemQDLList<TMemAnyList, TNewList, TQDLAnyListNode>;
template class TMemQDLList<TMemDoubletList, TNewList, TQDLDoubletListNode>;
template class TMemQDLList<TMemStringList, TNewStringList, TQDLStringListNode>;
template class TMemQDLList<TMemIntegerList, TIntegerList, TQDLIntegerListNode>;
template class TMemQDLList<TMemSingleList, TSingleList, TQDLSingleListNode>;

void TMemAnyList::WriteText(TNewStringList* lines) {
    lines->Add("[");
    const int n = FItems->GetCount();
    for (int i = 0; i < n; ++i) {
        WriteNodeOrValue(FItems->GetItem(i), lines);
        // The comma goes between items and not after the last one: three items give two commas.
        if (i + 1 < n) lines->Add(", ");
    }
    lines->Add("]");
}

namespace {
// One item of a built list or map. Without an object, `Unbuilt` or `Unresolved` says what a
// corrector may still fill in once the file is read.
struct THeldItem {
    // Null for a nil literal as well as for a failure. For nil, both pointers below stay null too,
    // which tells the caller that the empty slot is intended and needs no corrector.
    TSuperXalObject* Object = nullptr;
    bool Owned = false;  // made for the container, which owns it
    // The node whose build gave no object, kept so that it can be tried again later; a name not
    // found goes in the next field instead.
    TMemQDLBase* Unbuilt = nullptr;
    const TMemQDLName* Unresolved = nullptr;
};

// A copy of the typed value `v` for a container that owns it. The copy must not join a
// parse's free list, which would release it under the container.
TSuperXalObject* CopyValueForContainer(TSuperXalObject* v) {
    TQDLDesallocList_MemQDLObj* parse = CurrentParseCleanup();
    // The earlier state is saved and put back on the normal path and on an exception, instead of
    // being set to 0: a caller that had already suspended the cleanup, with 1 for instance, must
    // find it still suspended afterwards.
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
    return copy;
}

[[noreturn]] void RefuseValueInReferringContainer(const std::string& what) {
    // Ends with an exception in every case, which the noreturn mark tells the compiler, so callers
    // need no return after it.
    throw EQDLAssignError("[" + what + "] est une valeur : les elements de cette liste sont des objets nommes de la base, "
                          "qu'elle designe sans les posseder");
}

std::string ValueText(TSuperXalObject* v) {
    if (auto* x = XalClassCast<TXALBBase>(v)) return x->GetAsQDLText();
    return v ? v->ClassName() : std::string("nil");
}

// What a value made for the container becomes: the container's own when it owns its items;
// otherwise a typed value is refused (it would have no owner) and a container or an anonymous
// object stays with the load, as anything a property only refers to.
TSuperXalObject* MadeItem(TBuiltObject b, bool ownsItems, TQDLLoadInstance* instance, bool& owned) {
    // Cleared first, so the paths that leave the item with the database or the load report it as
    // not owned by the container.
    owned = false;
    if (!b.IsOwned()) return b.Release();
    if (!ownsItems) {
        // The exception leaves while b still owns the value, so the refused value is released and
        // does not stay behind.
        if (XalClassCast<TXALBBase>(b.Get())) RefuseValueInReferringContainer(ValueText(b.Get()));
        return ItemHeldByLoad(std::move(b), instance);
    }
    owned = true;
    return b.Release();
}

// An object node built for the container: an anonymous object is the container's when the
// container owns its items (it stays among the loaded objects for its notifications); a named
// one is the database's.
TSuperXalObject* NestedItem(TMemQDLObject* node, bool ownsItems, TQDLLoadInstance* instance, bool& owned) {
    TBuiltObject b = BuildNested(node, instance);
    TSuperXalObject* o = b.Get();
    // Three cases when the container owns its items. A named object is in the database: not owned.
    // An anonymous one without a load comes back owned: the container takes it. An anonymous one
    // with a load comes back borrowed but is not in the database: the container takes it too.
    owned = ownsItems && o && (b.IsOwned() || !o->IsInQDLDatabase());
    // This is the third case: the load lists the object as well, so it is told that the container
    // owns it, or both would release it.
    if (owned && !b.IsOwned() && instance) instance->NoteOwnedByContainer(o);
    return b.Release();
}

// The dictionary a map literal fills: it starts small and grows, keeping room for as many
// entries as come. A fixed table of 2,048 slots per map made every small map of a large text
// pay for zeroing and walking two thousand empty slots.
TXalDico* NewMapDico() {
    auto* d = XalNew<TXalDico>(16);
    d->SetGrowing(true);
    return d;
}

// Turns one item of a literal into what the container will hold. The order of the tests matters:
// objects, names, lists and maps are nodes too, so the general node case has to come after them.
THeldItem BuildHeldItem(TSuperXalObject* item, TQDLLoadInstance* instance, TQDLDatabase* db, bool ownsItems) {
    THeldItem r;
    // A written nil is a valid item, returned without a node or name to retry, so it stays nil
    // after the load.
    if (!item || XalClassCast<TMemQDLNil>(item)) return r;
    if (auto* o = XalClassCast<TMemQDLObject>(item)) {
        r.Object = NestedItem(o, ownsItems, instance, r.Owned);
        // The object could not be built now; the node is reported so the caller can have it tried
        // again.
        if (!r.Object) r.Unbuilt = o;
    } else if (auto* nm = XalClassCast<TMemQDLName>(item)) {
        TBuiltObject found = db ? db->ResolveInCurrentNamespace(nm->Name) : TBuiltObject();
        if (found && instance) instance->AddNameDependency(nm->Name, found.Get(), found.IsOwned());
        r.Object = MadeItem(std::move(found), ownsItems, instance, r.Owned);
        if (!r.Object) r.Unresolved = nm;
    } else if (auto* list = XalClassCast<TMemAnyList>(item)) {
        // A nested list owns its items as the container it stands in does.
        TBuiltObject l = TBuiltObject::Owned(XalNew<TNewList>());
        // FillList is called here instead of the node's BuildObject because BuildObject makes a
        // list that owns its items, while a list inside a referring container must refer to its
        // items as well. The map case below does the same.
        list->FillList(static_cast<TNewList*>(l.Get()), instance, ownsItems);
        r.Object = MadeItem(std::move(l), ownsItems, instance, r.Owned);
    } else if (auto* map = XalClassCast<TMemDoubletList>(item)) {
        TBuiltObject d = TBuiltObject::Owned(NewMapDico());
        map->FillDico(static_cast<TXalDico*>(d.Get()), instance, ownsItems);
        r.Object = MadeItem(std::move(d), ownsItems, instance, r.Owned);
    } else if (auto* node = XalClassCast<TMemQDLBase>(item)) {
        // The remaining nodes build themselves, and MadeItem then decides who keeps the result.
        r.Object = MadeItem(node->BuildObject(nullptr, instance), ownsItems, instance, r.Owned);
        if (!r.Object) r.Unbuilt = node;
    } else if (!ownsItems) {
        RefuseValueInReferringContainer(ValueText(item));
    } else {
        // The literal stays with its node, which may be built again, so the container gets a copy
        // that it can release on its own.
        r.Object = CopyValueForContainer(item);
        r.Owned = true;
    }
    return r;
}

// Whether a list built for the property owns the values made for it. Only a published list
// property may refer to its items without owning them; a list that ends elsewhere (refused by a
// property of another kind, or copied by an extra property) is built as a value of its own.
bool DeclaresOwnedItems(TSuperXalObject* target, const std::string& propName) {
    // The property's own setting counts when it is published and holds an object; in the other
    // cases the list is built as owner of its values.
    const TXalPropInfo* p = PublishedProp(target, propName);
    return !p || p->Kind != TXalPropKind::Object || p->OwnsItems();
}
}  // namespace

namespace {
// The in-memory value a literal's node gives its container: its own copy, which no parse's free
// list holds.
TSuperXalObject* NewLiteralForContainer(const TQDLOperand& v) {
    TQDLDesallocList_MemQDLObj* parse = CurrentParseCleanup();
    const uint8_t suspended = parse ? parse->Suspended : 0;
    SuspendParseCleanup(true);
    TSuperXalObject* made = nullptr;
    switch (v.Kind) {
    case TQDLOperand::Integer:
        // Splits by size as Evaluate does, so a literal has the same class as a computed value:
        // 5000000000 does not fit 32 bits and becomes a TMemXALBInt64.
        if (v.FitsInt32()) {
            auto* n = XalNew<TMemXALBInteger>();
            n->FValue = int32_t(v.Int);
            made = n;
        } else {
            auto* n = XalNew<TMemXALBInt64>();
            n->FValue = v.Int;
            made = n;
        }
        break;
    case TQDLOperand::Float: {
        auto* n = XalNew<TMemXALBExtended>();
        n->FValue = v.FloatValue;
        made = n;
        break;
    }
    case TQDLOperand::String: {
        auto* n = XalNew<TMemXALBString>();
        n->FValue = v.Text;
        made = n;
        break;
    }
    case TQDLOperand::Boolean: {
        auto* n = XalNew<TMemXALBBoolean>();
        n->FValue = v.Bool;
        made = n;
        break;
    }
    // No value can be made for this kind, so the result stays null.
    case TQDLOperand::Other: break;
    }
    if (parse) parse->Suspended = suspended;
    return made;
}

// A name's item for a container owning its items: the object found (owned when it was made
// for the name), or nil with `unresolved` set.
TSuperXalObject* NamedItem(const std::string& name, TQDLLoadInstance* instance, TQDLDatabase* db, bool& owned) {
    TBuiltObject found = db ? db->ResolveInCurrentNamespace(name) : TBuiltObject();
    if (found && instance) instance->AddNameDependency(name, found.Get(), found.IsOwned());
    // Ownership must be read before Release, which gives it up.
    owned = found.IsOwned();
    return found.Release();
}
}  // namespace

// Tells whether a container can be filled directly, without nodes. The functions below make the
// container adopt the items created for it, so a property that merely refers to its items must not
// take this path; null sends the caller elsewhere.
const TXalPropInfo* DirectContainerProperty(const TQDLAssignment& a) {
    const TXalPropInfo* p = PublishedProp(a.Target, a.PropName);
    return p && p->Kind == TXalPropKind::Object && p->OwnsItems() ? p : nullptr;
}

TBuiltObject NewDirectList(const TXalPropInfo* p) {
    TXalClassRef base = TNewList::StaticClass();
    // p must not be null and is meant to come from DirectContainerProperty. A declared class that
    // is no TNewList falls back to TNewList itself.
    return TBuiltObject::Owned((p->ObjectClass && p->ObjectClass->InheritsFrom(base) ? p->ObjectClass : base)->Create());
}

TBuiltObject NewDirectMap(const TXalPropInfo* p) {
    // True for a class derived from TXalDico and false for TXalDico itself, so a plain map is made
    // by NewMapDico and can grow.
    const bool declared = p->ObjectClass && p->ObjectClass->InheritsFrom(TXalDico::StaticClass()) &&
                          p->ObjectClass != TXalDico::StaticClass();
    return TBuiltObject::Owned(declared ? static_cast<TXalDico*>(p->ObjectClass->Create()) : NewMapDico());
}

void AddLiteralListItem(TNewList* list, const TQDLOperand& v) {
    TSuperXalObject* item = NewLiteralForContainer(v);
    list->Add(item);
    // Add places the pointer in the list; AdoptItem makes the list its owner. Without the second
    // call nobody would release the value.
    list->AdoptItem(item);
}

void AddNamedListItem(TNewList* list, const std::string& name, TQDLLoadInstance* instance) {
    TQDLDatabase* db = Db();
    bool owned = false;
    TSuperXalObject* item = NamedItem(name, instance, db, owned);
    // The item is added even when it is null, to hold its place: [A, B, C] with B unknown gives
    // three slots with the second empty, and the position lets a corrector fill that slot later.
    const int position = list->Add(item);
    if (owned) list->AdoptItem(item);
    if (!instance) return;
    instance->NoteDottedListItem(list, position, name);
    // The last argument says that the list owns its items, which holds because this path is for
    // owning properties. The namespace is taken now, for the same reason as with a single
    // property.
    if (!item && db) instance->AddListCorrector(list, position, db->GetCurrentNamespace(), name, true);
}

void AddLiteralMapEntry(TXalDico* dico, const std::string& key, const TQDLOperand& v) {
    TSuperXalObject* item = NewLiteralForContainer(v);
    dico->Add(key, item);
    dico->AdoptItem(item);
}

void AddNamedMapEntry(TXalDico* dico, const std::string& key, const std::string& name, TQDLLoadInstance* instance) {
    TQDLDatabase* db = Db();
    bool owned = false;
    TSuperXalObject* item = NamedItem(name, instance, db, owned);
    // As in the list, the entry exists even when the name is not found, so the corrector below can
    // find it again by its key.
    dico->Add(key, item);
    if (owned) dico->AdoptItem(item);
    if (!instance) return;
    instance->NoteDottedDicoValue(dico, key, name);
    if (!item && db) instance->AddDicoCorrector(dico, key, db->GetCurrentNamespace(), name, true);
}

void StoreDirectContainer(const TQDLAssignment& a, const TXalPropInfo* p, TBuiltObject container) {
    StoreObjectProperty(a, p, std::move(container));
}

void TMemAnyList::FillList(TNewList* list, TQDLLoadInstance* instance, bool ownsItems) {
    // The guard lives for the whole fill, which comes back here through BuildHeldItem for a list
    // within a list; each level thus has its own guard.
    TQDLNestingGuard guard;
    TQDLDatabase* db = Db();
    for (int i = 0; i < FItems->GetCount(); ++i) {
        const THeldItem r = BuildHeldItem(FItems->GetItem(i), instance, db, ownsItems);
        // Null items are added as well, so positions in the list match those in the text and the
        // correctors below point at the right slot.
        const int position = list->Add(r.Object);
        if (r.Owned) list->AdoptItem(r.Object);
        if (auto* nm = dynamic_cast<TMemQDLName*>(FItems->GetItem(i)); nm && instance)
            instance->NoteDottedListItem(list, position, nm->Name);
        if (instance && db) {
            // A name is retried by its text. A node that could not be built needs the advanced
            // corrector, which receives the node itself. A plain nil matches neither and gets no
            // corrector.
            if (r.Unresolved)
                instance->AddListCorrector(list, position, db->GetCurrentNamespace(), r.Unresolved->Name, ownsItems);
            else if (r.Unbuilt)
                instance->AddAdvancedListCorrector(list, position, db->GetCurrentNamespace(), r.Unbuilt, nullptr, ownsItems);
        }
    }
}

// A list built as a value of its own is its caller's, with the values made for it.
TBuiltObject TMemAnyList::BuildObject(TSuperXalObject*, TQDLLoadInstance* instance) {
    auto* l = XalNew<TNewList>();
    TBuiltObject r = TBuiltObject::Owned(l);
    FillList(l, instance, true);
    return r;
}

namespace {
// A plain list given to a property that holds numbers (INTEGERLIST, SINGLELIST): the same
// numbers, or a refusal naming the item that is not one. Nil when the property holds no numbers.
TBuiltObject NumberListOf(const TNewList* items, const TXalPropInfo* p) {
    // An empty result means the property holds no numbers, and the caller goes on with an ordinary
    // list; it is not an error.
    if (!p || !p->ObjectClass) return {};
    const bool ints = p->ObjectClass->InheritsFrom(TIntegerList::StaticClass());
    const bool singles = p->ObjectClass->InheritsFrom(TSingleList::StaticClass());
    if (!ints && !singles) return {};
    TBuiltObject r = TBuiltObject::Owned(p->ObjectClass->Create());
    for (int i = 0; i < items->GetCount(); ++i) {
        TSuperXalObject* item = items->GetItem(i);
        // The items are tested as written: a name or an operation is not evaluated here and is
        // refused as not being a number.
        auto* n = XalClassCast<TXALBInteger>(item);
        auto* f = XalClassCast<TXALBExtended>(item);
        // An integer list takes integers alone; a single list takes both kinds. So [1, 2.5]
        // becomes 1.0 and 2.5 in a single list, while an integer list refuses it at 2.5. The
        // refusal is thrown while r owns the partly filled list, which is released with it.
        if (ints && n) static_cast<TIntegerList*>(r.Get())->Add(n->FValue);
        else if (singles && (n || f)) static_cast<TSingleList*>(r.Get())->Add(float(static_cast<TXALBBase*>(item)->GetAsExtended()));
        else
            throw EQDLAssignError("[" + ValueText(item) + "] n'est pas " + (ints ? "un entier" : "un nombre") +
                                  " : une liste de [" + p->ObjectClass->ClassName() + "] ne tient que des nombres");
    }
    return r;
}
}  // namespace

void TMemAnyList::AssignToProperty(const TQDLAssignment& a) {
    // The plain form of a list of numbers ([1, 2] for INTEGERLIST[1, 2]).
    if (TBuiltObject numbers = NumberListOf(FItems, PublishedProp(a.Target, a.PropName))) {
        StoreBuilt(a, std::move(numbers));
        return;
    }
    // The list gets the class the property declares, or TNewList when the name is an extra
    // property or unknown; StoreBuilt decides later which of these it is.
    TBuiltObject list = NewOfDeclaredClass(a.Target, a.PropName, TNewList::StaticClass());
    const bool owns = DeclaresOwnedItems(a.Target, a.PropName);
    FillList(static_cast<TNewList*>(list.Get()), a.Instance, owns);
    StoreBuilt(a, std::move(list));
}

void TMemDoubletList::WriteText(TNewStringList* lines) {
    lines->Add("MAP[");
    const int n = FItems->GetCount();
    for (int i = 0; i < n; ++i) {
        auto* d = XalClassCast<TMemQDLDoublet>(FItems->GetItem(i));
        // An item that is not a doublet is passed over, here as in FillDico.
        if (!d) continue;
        auto* k = XalClassCast<TXALBBase>(d->Key);
        lines->Add("(" + (k ? k->GetAsQDLText() : std::string("NIL")) + ",");
        WriteNodeOrValue(d->Value, lines);
        lines->Add(")");
        if (i + 1 < n) lines->Add(", ");
    }
    lines->Add("]");
}

void TMemDoubletList::FillDico(TXalDico* dico, TQDLLoadInstance* instance, bool ownsItems) {
    TQDLNestingGuard guard;
    TQDLDatabase* db = Db();
    for (int i = 0; i < FItems->GetCount(); ++i) {
        auto* d = XalClassCast<TMemQDLDoublet>(FItems->GetItem(i));
        if (!d) continue;
        std::string key;
        // Keys are text: a typed value gives its raw text, and a name gives its own spelling
        // without being resolved. A key written Gun is thus the text "Gun" even if an object of
        // that name exists.
        if (auto* k = XalClassCast<TXALBBase>(d->Key)) key = k->GetAsRawText();
        else if (auto* kn = XalClassCast<TMemQDLName>(d->Key)) key = kn->Name;
        const THeldItem r = BuildHeldItem(d->Value, instance, db, ownsItems);
        // The entry is added even with a null object, so that a corrector can fill it later
        // through the key.
        dico->Add(key, r.Object);
        if (r.Owned) dico->AdoptItem(r.Object);
        if (auto* nm = dynamic_cast<TMemQDLName*>(d->Value); nm && instance) instance->NoteDottedDicoValue(dico, key, nm->Name);
        if (r.Unresolved && instance && db)
            instance->AddDicoCorrector(dico, key, db->GetCurrentNamespace(), r.Unresolved->Name, ownsItems);
    }
}

TBuiltObject TMemDoubletList::BuildObject(TSuperXalObject*, TQDLLoadInstance* instance) {
    auto* dico = NewMapDico();
    TBuiltObject r = TBuiltObject::Owned(dico);
    // A map built as a value of its own owns the values made for it, as a list does.
    FillDico(dico, instance, true);
    return r;
}

void TMemDoubletList::AssignToProperty(const TQDLAssignment& a) {
    // The property is needed before the map is made, since it decides both the map's class and
    // whether the map owns its items.
    const TXalPropInfo* p = PublishedProp(a.Target, a.PropName);
    if (!p) {
        RefuseUnknownProperty(a.Target, a.PropName, a.ObjectName);
        return;
    }
    // A class derived from TXalDico is created as declared; TXalDico itself, or a class that is no
    // map, gives a growing map from NewMapDico.
    TXalDico* dico = (p->ObjectClass && p->ObjectClass->InheritsFrom(TXalDico::StaticClass()) && p->ObjectClass != TXalDico::StaticClass())
                         ? static_cast<TXalDico*>(p->ObjectClass->Create())
                         : NewMapDico();
    TBuiltObject value = TBuiltObject::Owned(dico);
    FillDico(dico, a.Instance, p->OwnsItems());
    StoreObjectProperty(a, p, std::move(value));
}

void TMemStringList::WriteText(TNewStringList* lines) {
    std::string s = "STRINGLIST[";
    for (int i = 0; i < FItems->GetCount(); ++i) s += (i ? ", " : "") + QuoteStr(FItems->GetString(i));
    lines->Add(s + "]");
}

void TMemStringList::AssignToProperty(const TQDLAssignment& a) {
    TBuiltObject list = NewOfDeclaredClass(a.Target, a.PropName, TNewStringList::StaticClass());
    // The list is filled before it is stored, because an extra property copies the list at that
    // moment and would miss strings added afterwards.
    static_cast<TNewStringList*>(list.Get())->AddStrings(*FItems);
    StoreBuilt(a, std::move(list));
}

void TMemIntegerList::WriteText(TNewStringList* lines) {
    lines->Add("INTEGERLIST[");
    const int n = FItems->GetCount();
    // The separator belongs to the line of the number before it: 1, 2 and 3 give the lines "1,",
    // "2," and "3" between the brackets.
    for (int i = 0; i < n; ++i) lines->Add(std::to_string(FItems->GetItem(i)) + (i + 1 < n ? "," : ""));
    lines->Add("]");
}

void TMemSingleList::WriteText(TNewStringList* lines) {
    lines->Add("SINGLELIST[");
    const int n = FItems->GetCount();
    for (int i = 0; i < n; ++i) lines->Add(FormatFloatDot(FItems->GetItem(i)) + (i + 1 < n ? "," : ""));
    lines->Add("]");
}

// ---- parse counterparts of values ----
TSuperXalObject* TMemQDLBinaryOperation::CreateValue() {
    auto* n = XalNew<TQDLBinaryOperationNode>();
    n->Kind = OperationKind;
    // The operands are shared with the parse node, not copied, and SetMemNode ties the parse node
    // to this same operation.
    n->Op1 = Op1;
    n->Op2 = Op2;
    n->SetMemNode(this);
    return n;
}

// ---- copies for template instances ----
namespace {
// The template's stacked object names, a "/" and `name`; the bare name with an empty stack.
std::string StackedName(TSuperXalObject* tmpl, const std::string& name) {
    // For example, Damage under the path "Tank/Gun" gives "Tank/Gun/Damage", and plain "Damage"
    // when the path is empty or tmpl is no template. Arguments are matched against this form.
    auto* t = XalClassCast<TMemQDLTemplate>(tmpl);
    const std::string path = t ? t->GetInstancePath() : std::string();
    return path.empty() ? name : path + "/" + name;
}

// The text an argument's value gives where it is spliced into a name.
std::string TemplateValueText(TSuperXalObject* v) {
    // A name gives its spelling, not the object it stands for. A value that is neither a name nor
    // a typed value gives an empty text, so its reference disappears from the name it is spliced
    // into.
    if (auto* n = XalClassCast<TMemQDLName>(v)) return n->Name;
    if (auto* x = XalClassCast<TXALBBase>(v)) return x->GetAsRawText();
    return {};
}

// A node is copied for the instance; a typed value (or nothing) is shared.
TSuperXalObject* CloneValueForTemplate(TSuperXalObject* v, TNewList* arguments, TSuperXalObject* tmpl) {
    // Names must be tested before nodes in general, as they are nodes too: CloneValue may return a
    // typed value for a reference, while CloneForTemplate has to return a node and would keep the
    // reference.
    if (auto* name = XalClassCast<TMemQDLName>(v)) return name->CloneValue(arguments);
    if (auto* n = XalClassCast<TMemQDLBase>(v)) return n->CloneForTemplate(arguments, tmpl);
    return v;
}

// "<" + name + ">" in upper case (a to z), the form a parameter reference is written in.
std::string ParameterReference(const std::string& name) { return XalUpperAZ("<" + name + ">"); }
}  // namespace

bool TMemQDLElement::IsTemplateParameter(TSuperXalObject* tmpl) const {
    auto* t = XalClassCast<TMemQDLTemplate>(tmpl);
    return t && t->IsParameter(Name);
}

TMemQDLElement* TMemQDLElement::CopyForTemplate(TMemQDLElement* source, const std::string& name, TNewList* arguments,
                                                TSuperXalObject* tmpl) {
    // The copy keeps the father link form of its source, which would otherwise become an ordinary
    // element without a value.
    TMemQDLElement* e = XalClassCast<TMemQDLElementFatherLink>(source) ? XalNew<TMemQDLElementFatherLink>()
                                                                        : XalNew<TMemQDLElement>();
    e->Name = name;
    e->Value = CloneValueForTemplate(source->Value, arguments, tmpl);
    // The line goes with the copy, so a failing assignment in an instance is reported where the
    // source element was written.
    e->Line = source->Line;
    return e;
}

TMemQDLBase* TMemQDLElement::CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) {
    TMemQDLElement* source = this;
    // An argument replaces the element when its name equals the element's stacked name, letter
    // case aside. An element that is itself a parameter of the template is left alone, as its
    // argument serves the references.
    if (arguments && !IsTemplateParameter(tmpl)) {
        const std::string stacked = StackedName(tmpl, Name);
        // The search runs from the end so that deleting an entry does not shift those still to be
        // looked at. It does not stop at a match: if several arguments match, all are removed and
        // the one nearest the start of the list is used.
        for (int i = arguments->GetCount() - 1; i >= 0; --i) {
            auto* arg = XalClassCast<TMemQDLElement>(arguments->GetItem(i));
            if (!arg || !XalSameTextAZ(arg->Name, stacked)) continue;
            // The argument is taken off the list because it has been used. It is still read below,
            // so the argument list must not own its items.
            arguments->Delete(i);
            source = arg;
        }
    }
    // The element keeps its own name: an argument addressed through the stacked names of
    // nested objects ("Gun/Damage") sets this element's property, not one named after the path.
    return CopyForTemplate(source, Name, arguments, tmpl);
}

void TMemQDLName::SpliceArgument(size_t pos, size_t length, TSuperXalObject* value) {
    Name.replace(pos, length, TemplateValueText(value));
}

// Returns this same name when nothing is replaced, a new name when part of the text is, and the
// argument's value, of whatever class, when the name is nothing but a reference. The template's
// own name is not changed, so the template can be used again.
TSuperXalObject* TMemQDLName::CloneValue(TNewList* arguments) {
    // A parameter reference is written "<NAME>": a name without "<" holds none.
    if (!arguments || Name.find('<') == std::string::npos) return this;
    TMemQDLName* spliced = nullptr;
    for (int i = 0; i < arguments->GetCount(); ++i) {
        auto* arg = XalClassCast<TMemQDLElement>(arguments->GetItem(i));
        if (!arg) continue;
        // The search goes on in the text as changed so far, so an argument can also match a
        // reference that an earlier one brought in. For each argument one occurrence is replaced.
        const std::string& current = spliced ? spliced->Name : Name;
        const std::string ref = ParameterReference(arg->Name);
        // The upper-case copy serves to find the place and is then dropped. Changing a to z keeps
        // the length, so the position is valid in the real name, whose letter case survives.
        const size_t pos = XalUpperAZ(current).find(ref);
        if (pos == std::string::npos) continue;
        // The whole name is the reference: the argument's value itself stands for it.
        if (pos == 0 && ref.size() == current.size()) {
            // A name spliced by an earlier argument is no longer needed when the remaining text
            // turns out to be a whole reference.
            XalFree(spliced);
            return arg->Value;
        }
        if (!spliced) {
            spliced = XalNew<TMemQDLName>();
            spliced->Name = Name;
        }
        // With SIDE given as Left, "<SIDE>_Gun" has its reference at position 0, but 6 of its 10
        // characters are not the whole name, so the text is spliced into "Left_Gun".
        spliced->SpliceArgument(pos, ref.size(), arg->Value);
    }
    return spliced ? spliced : this;
}

TMemQDLBase* TMemQDLName::CloneForTemplate(TNewList* arguments, TSuperXalObject*) {
    TSuperXalObject* v = CloneValue(arguments);
    // A typed value cannot stand where a node is asked for; the reference stays.
    auto* n = XalClassCast<TMemQDLBase>(v);
    return n ? n : this;
}

std::string TMemQDLObject::StripFirstPathPart(const std::string& name) {
    // "Gun/Barrel" gives "Barrel" and "A/B/C" gives "B/C"; a name without a slash comes back
    // unchanged.
    const size_t p = name.find('/');
    return p == std::string::npos ? name : name.substr(p + 1);
}

TMemQDLObject* TMemQDLObject::CreateCopy(bool rename) const {
    // The copy is created from this object's actual class, so a derived node stays what it is. The
    // body is not copied here; CloneForTemplate attaches it once arguments are applied.
    auto* copy = static_cast<TMemQDLObject*>(GetClassType()->Create());
    copy->SetName(rename ? StripFirstPathPart(Name) : Name);
    copy->SetNameOfClass(NameOfClass);
    return copy;
}

TMemQDLObject* TMemQDLObjectWithPrototype::CreateCopy(bool rename) const {
    // The cast holds because the inherited method creates the copy from the actual class of this
    // object.
    auto* copy = static_cast<TMemQDLObjectWithPrototype*>(TMemQDLObject::CreateCopy(rename));
    copy->NameOfPrototype = NameOfPrototype;
    return copy;
}

TMemQDLBase* TMemQDLObject::CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) {
    const TMemQDLObject* source = this;
    bool rename = false;
    if (arguments) {
        const std::string stacked = StackedName(tmpl, Name);
        // Works as for elements: from the end, with matching arguments removed. The argument then
        // supplies the whole object, including its body, in place of the one in the template.
        for (int i = arguments->GetCount() - 1; i >= 0; --i) {
            auto* arg = XalClassCast<TMemQDLObject>(arguments->GetItem(i));
            if (!arg || !XalSameTextAZ(arg->Name, stacked)) continue;
            arguments->Delete(i);
            source = arg;
            // An argument may be named by its path, so the copy drops the first part of that name;
            // the template's own object keeps its name as it is.
            rename = true;
        }
    }
    TMemQDLObject* copy = source->CreateCopy(rename);
    // Only a name or class written as a parameter reference ("<NAME>") is replaced.
    const bool referenced = source->Name.find('<') != std::string::npos || source->NameOfClass.find('<') != std::string::npos;
    if (arguments && referenced) {
        // Here the reference has to be the complete name or class; nothing is spliced. The
        // comparisons use the source's texts, so a name already replaced in the copy is not looked
        // at again.
        const std::string upperName = XalUpperAZ(source->Name);
        const std::string upperClass = XalUpperAZ(source->NameOfClass);
        for (int i = 0; i < arguments->GetCount(); ++i) {
            auto* arg = XalClassCast<TMemQDLElement>(arguments->GetItem(i));
            if (!arg) continue;
            const std::string ref = ParameterReference(arg->Name);
            if (ref == upperName) copy->SetName(TemplateValueText(arg->Value));
            // Going through the setter also looks up the class for the replaced name, which the
            // copy needs before it can be built.
            if (ref == upperClass) copy->SetNameOfClass(TemplateValueText(arg->Value));
        }
    }
    // The name pushed is the one in the template, even when an argument took the object's place or
    // changed its name, so paths such as "Gun/Damage" keep their meaning. The pop after the body
    // must match it, or later members would be looked up under the wrong path.
    auto* t = XalClassCast<TMemQDLTemplate>(tmpl);
    // Elements of the body are addressed by this object's place in the template.
    if (t) t->PushInstanceName(Name);
    if (source->ObjectContent)
        copy->SetObjectContent(static_cast<TMemQDLObjectContent*>(source->ObjectContent->CloneForTemplate(arguments, tmpl)));
    if (t) t->PopInstanceName();
    return copy;
}

namespace {
// Copies every member of a body into a new body; members without a copy are left out.
TMemQDLObjectContent* CloneMembers(TNewList* members, TNewList* arguments, TSuperXalObject* tmpl) {
    auto* c = XalNew<TMemQDLObjectContent>();
    for (int i = 0; i < members->GetCount(); ++i)
        if (auto* n = XalClassCast<TMemQDLBase>(members->GetItem(i)))
            if (TMemQDLBase* copy = n->CloneForTemplate(arguments, tmpl)) c->ElementList->Add(copy);
    return c;
}
}  // namespace

TMemQDLBase* TMemQDLObjectContent::CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) {
    return CloneMembers(ElementList, arguments, tmpl);
}

TMemQDLBase* TMemQDLGroupPrototypeContent::CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) {
    // The members come from FNodeList here, and the result is an ordinary object body instead of
    // another group content.
    return CloneMembers(FNodeList, arguments, tmpl);
}

TMemQDLBase* TMemQDLBinaryOperation::CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) {
    auto* op = XalNew<TMemQDLBinaryOperation>();
    op->OperationKind = OperationKind;
    // An operand may be a parameter reference: a name is then replaced by the argument's value,
    // while a literal is shared with the template.
    op->Op1 = CloneValueForTemplate(Op1, arguments, tmpl);
    op->Op2 = CloneValueForTemplate(Op2, arguments, tmpl);
    return op;
}

TMemQDLBase* TMemAnyList::CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) {
    auto* l = XalNew<TMemAnyList>();
    // An item without a value is copied as such, so the copy has the same number of items in the
    // same places.
    for (int i = 0; i < Items()->GetCount(); ++i) l->Items()->Add(CloneValueForTemplate(Items()->GetItem(i), arguments, tmpl));
    return l;
}

TMemQDLBase* TMemDoubletList::CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) {
    auto* l = XalNew<TMemDoubletList>();
    for (int i = 0; i < Items()->GetCount(); ++i) {
        auto* d = XalClassCast<TMemQDLDoublet>(Items()->GetItem(i));
        if (!d) continue;
        auto* copy = XalNew<TMemQDLDoublet>();
        // The key is shared and not searched for references; parameters take effect in the value
        // alone.
        copy->Key = d->Key;
        copy->Value = CloneValueForTemplate(d->Value, arguments, tmpl);
        l->Items()->Add(copy);
    }
    return l;
}

TMemQDLBase* TMemStringList::CloneForTemplate(TNewList* arguments, TSuperXalObject*) {
    auto* l = XalNew<TMemStringList>();
    for (int i = 0; i < Items()->GetCount(); ++i) {
        std::string s = Items()->GetString(i);
        for (int a = 0; arguments && a < arguments->GetCount(); ++a) {
            auto* arg = XalClassCast<TMemQDLElement>(arguments->GetItem(a));
            // The string must be the complete reference in upper case: with SIDE given as Left,
            // "<SIDE>" becomes "Left", while "<SIDE>_Gun" stays as written.
            if (!arg || s != ParameterReference(arg->Name)) continue;
            if (auto* v = XalClassCast<TXALBString>(arg->Value)) s = v->FValue;
            else s = TemplateValueText(arg->Value);
            // One replacement ends the search, so a text that came from an argument is not itself
            // taken for a reference.
            break;
        }
        l->Items()->Add(s);
    }
    return l;
}

