#include "qdl/model/MemQDLObject.h"

#include <algorithm>

#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/text/XalUtils.h"
#include "platform/Dialog.h"
#include "qdl/db/DependencyPacket.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/parsing/QDLNesting.h"
#include "qdl/parsing/QDLNode.h"
#include "qdl/model/QDLPropertyAccess.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/model/QDLTables.h"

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
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalQDLDynamic)
XAL_IMPLEMENT_CLASS(TXalQDLDynamicInteger)
XAL_IMPLEMENT_CLASS(TXalQDLDynamicExtended)
XAL_IMPLEMENT_CLASS(TXalQDLDynamicString)
XAL_IMPLEMENT_CLASS(TXalQDLDynamicObject)
XAL_IMPLEMENT_CLASS(TQDLLoadInstance)

// The nodes publish their fields, so node trees kept in templates and groups can be saved,
// loaded and cloned like any object.
void TMemQDLElement::BindProperties(TPropertyBinder<TMemQDLElement>& b) {
    b.prop("Name", &TMemQDLElement::GetName, &TMemQDLElement::SetName);
    b.prop("Value", &TMemQDLElement::GetElementValue, &TMemQDLElement::SetElementValue);
}
void TMemQDLName::BindProperties(TPropertyBinder<TMemQDLName>& b) { b.prop("Name", &TMemQDLName::Name); }
void TMemQDLObject::BindProperties(TPropertyBinder<TMemQDLObject>& b) {
    b.prop("ObjectContent", &TMemQDLObject::GetObjectContent, &TMemQDLObject::SetObjectContent);
    b.prop("Name", &TMemQDLObject::GetName, &TMemQDLObject::SetName);
    b.prop("NameOfClass", &TMemQDLObject::GetNameOfClass, &TMemQDLObject::SetNameOfClass);
}
void TMemQDLObjectWithPrototype::BindProperties(TPropertyBinder<TMemQDLObjectWithPrototype>& b) {
    b.prop("NameOfPrototype", &TMemQDLObjectWithPrototype::NameOfPrototype);
}
void TMemQDLObjectContent::BindProperties(TPropertyBinder<TMemQDLObjectContent>& b) {
    b.prop("ElementList", &TMemQDLObjectContent::GetElementList, &TMemQDLObjectContent::SetElementList);
}
void TMemQDLBinaryOperation::BindProperties(TPropertyBinder<TMemQDLBinaryOperation>& b) {
    b.prop("OperationKind", &TMemQDLBinaryOperation::OperationKind);
    b.prop("Op1", &TMemQDLBinaryOperation::Op1);
    b.prop("Op2", &TMemQDLBinaryOperation::Op2);
}
void TMemAnyList::BindProperties(TPropertyBinder<TMemAnyList>& b) {
    b.prop("AnyList", &TMemAnyList::GetAnyList, &TMemAnyList::SetAnyList);
}
void TMemDoubletList::BindProperties(TPropertyBinder<TMemDoubletList>& b) {
    b.prop("DoubletList", &TMemDoubletList::GetDoubletList, &TMemDoubletList::SetDoubletList);
}
void TMemStringList::BindProperties(TPropertyBinder<TMemStringList>& b) {
    b.prop("StringList", &TMemStringList::GetStringList, &TMemStringList::SetStringList);
}
void TMemIntegerList::BindProperties(TPropertyBinder<TMemIntegerList>& b) {
    b.prop("IntegerList", &TMemIntegerList::GetIntegerList, &TMemIntegerList::SetIntegerList);
}
void TMemSingleList::BindProperties(TPropertyBinder<TMemSingleList>& b) {
    b.prop("SingleList", &TMemSingleList::GetSingleList, &TMemSingleList::SetSingleList);
}

// Owned lists are replaced: the old one goes, the new one is taken over.
#define XAL_OWNED_LIST_SETTER(Cls, Field, Type)     \
    void Cls::Set##Field(Type* l) {                 \
        if (l == Field) return;                     \
        XalFree(Field);                             \
        Field = l;                                  \
    }
XAL_OWNED_LIST_SETTER(TMemQDLObjectContent, ElementList, TNewList)
XAL_OWNED_LIST_SETTER(TMemAnyList, AnyList, TNewList)
XAL_OWNED_LIST_SETTER(TMemDoubletList, DoubletList, TNewList)
XAL_OWNED_LIST_SETTER(TMemStringList, StringList, TNewStringList)
XAL_OWNED_LIST_SETTER(TMemIntegerList, IntegerList, TIntegerList)
XAL_OWNED_LIST_SETTER(TMemSingleList, SingleList, TSingleList)
#undef XAL_OWNED_LIST_SETTER

namespace {
TQDLDatabase* Db() { return TQDLDatabase::Global(); }

const TXalPropInfo* PublishedProp(TSuperXalObject* target, const std::string& name) {
    return target ? target->GetClassType()->FindProperty(name) : nullptr;
}

// Builds a nested object node through the database (named ones are registered).
TSuperXalObject* BuildNested(TMemQDLObject* node, TQDLLoadInstance* instance) {
    if (TQDLDatabase* db = Db()) return db->BuildNamedObject(node, instance, false);
    bool created = false;
    return node->BuildObject(nullptr, instance, created);
}

// Stores a built object into the published property, or through the extra property (a list
// object then stays with the target's setter); without either, the message.
void StoreBuilt(TSuperXalObject* target, const std::string& propName, const std::string& objectName, TSuperXalObject* value,
                bool releaseAfterExtra) {
    if (const TXalPropInfo* p = PublishedProp(target, propName)) {
        StoreObjectProperty(target, p, value);
        return;
    }
    if (const TXalExtraPropInfo* x = FindExtraProperty(target, propName); x && XalExtraKindIsObject(x->Kind)) {
        SetObjectExtraProp(target, x, value);
        if (releaseAfterExtra) XalFree(value);
        return;
    }
    ShowPropertyNotFound(target, propName, objectName);
    if (releaseAfterExtra) XalFree(value);
}

// The objects named in the instance's shared-name list, resolved in the current namespace:
// the list a prototype or inherited copy is deep-cloned with.
std::vector<TSuperXalObject*> CollectSharedObjects(TQDLLoadInstance* instance) {
    std::vector<TSuperXalObject*> r;
    TQDLDatabase* db = Db();
    if (!instance || !db) return r;
    for (const std::string& name : instance->SharedNames) {
        bool created = false;
        TSuperXalObject* o = db->ResolveInCurrentNamespace(name, created);
        if (!o || created) continue;
        instance->AddDatabaseDependency(o);
        r.push_back(o);
    }
    return r;
}

TSuperXalObject* NewOfDeclaredClass(TSuperXalObject* target, const std::string& propName, TXalClassRef base) {
    const TXalPropInfo* p = PublishedProp(target, propName);
    TXalClassRef cls = (p && p->ObjectClass && p->ObjectClass->InheritsFrom(base)) ? p->ObjectClass : base;
    return cls->Create();
}

// A value list becomes a fresh program list stored into the published property.
void AssignBuiltList(TMemQDLBase* node, TSuperXalObject* target, const std::string& propName,
                     const std::string& objectName, TSuperXalObject* father, TQDLLoadInstance* instance) {
    const TXalPropInfo* p = PublishedProp(target, propName);
    if (!p) {
        ShowPropertyNotFound(target, propName, objectName);
        return;
    }
    bool created = false;
    StoreObjectProperty(target, p, node->BuildObject(father, instance, created));
}
}  // namespace

// ---- elements ----
void TMemQDLElement::RegisterFlaged() {
    if (TSuperXalObjectFlaged::IsKept(this)) return;
    TMemQDLBase::RegisterFlaged();
    MarkKept(Value);
}

TSuperXalObject* TMemQDLElement::CreateValue() {
    auto* n = XalNew<TQDLElementDeclNode>();
    n->Name = Name;
    n->Value = Value;
    return n;
}

void TMemQDLElement::AssignToProperty(TSuperXalObject* target, TXalClassRef cls, const std::string&,
                                      const std::string& objectName, TSuperXalObject* father, TQDLLoadInstance* instance) {
    if (auto* n = dynamic_cast<TMemQDLBase*>(Value)) n->AssignToProperty(target, cls, Name, objectName, father, instance);
    else if (auto* v = dynamic_cast<TXALBBase*>(Value)) v->SetToProperty(target, Name, objectName);
}

void TMemQDLElement::WriteText(TNewStringList* lines) {
    if (auto* n = dynamic_cast<TMemQDLBase*>(Value)) {
        lines->Add(Name + " = ");
        n->WriteText(lines);
    } else if (auto* v = dynamic_cast<TXALBBase*>(Value)) {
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

void TMemQDLElementFatherLink::AssignToProperty(TSuperXalObject* target, TXalClassRef, const std::string&,
                                                const std::string& objectName, TSuperXalObject* father, TQDLLoadInstance*) {
    if (!PublishedProp(target, Name)) {
        ShowPropertyNotFound(target, Name, objectName);
        return;
    }
    SetObjPropByName(target, Name, father);
}

void TMemQDLElementFatherLink::WriteText(TNewStringList* lines) { lines->Add(Name + " = @FatherLink@"); }

// ---- names ----
TSuperXalObject* TMemQDLName::CreateValue() {
    auto* n = XalNew<TQDLNameNode>();
    n->Name = Name;
    return n;
}

void TMemQDLName::WriteText(TNewStringList* lines) { lines->Add(Name); }

TSuperXalObject* TMemQDLName::BuildObject(TSuperXalObject*, TQDLLoadInstance*, bool& created) {
    created = false;
    TQDLDatabase* db = Db();
    return db ? db->ResolveInCurrentNamespace(Name, created) : nullptr;
}

void TMemQDLName::AssignToProperty(TSuperXalObject* target, TXalClassRef, const std::string& propName,
                                   const std::string& objectName, TSuperXalObject*, TQDLLoadInstance* instance) {
    const TXalPropInfo* p = PublishedProp(target, propName);
    if (!p) {
        if (const TXalExtraPropInfo* x = FindExtraProperty(target, propName); x && x->Kind == TXalExtraKind::ClassRef) {
            SetClassRefProp(target, x, FindRegisteredClass(Name));
            return;
        }
    }
    bool created = false;
    TQDLDatabase* db = Db();
    TSuperXalObject* found = db ? db->ResolveInCurrentNamespace(Name, created) : nullptr;
    if (found) {
        if (p || FindExtraProperty(target, propName)) SetPropertyByName(target, propName, found);
        else ShowPropertyNotFound(target, propName, objectName);
        if (instance && !IsForTemplateInstance()) instance->AddNameDependency(Name, found, created);
        if (created) XalFree(found);
        return;
    }
    if (p) {
        if (p->Kind == TXalPropKind::Enumeration || p->Kind == TXalPropKind::Boolean) {
            int64_t v = 0;
            if (p->EnumInfo && p->EnumInfo->ValueOf(Name, v)) AssignOrdProp(target, p, v);
            return;
        }
        if (instance && db) instance->AddNameCorrector(db->GetCurrentNamespace(), Name, propName, target);
        return;
    }
    ShowPropertyNotFound(target, propName, objectName);
}

// ---- objects ----
void TMemQDLObject::ReleaseResources() {
    TSuperXalObject* c = ObjectContent;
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
    FClassRef = n.empty() ? nullptr : FindRegisteredClass(n);
}

void TMemQDLObject::SetObjectContent(TMemQDLObjectContent* c) {
    if (c == ObjectContent) return;
    FreeOwnedNode(ObjectContent);
    ObjectContent = c;
}

TSuperXalObject* TMemQDLObject::CreateValue() {
    auto* n = XalNew<TQDLObjectNode>();
    n->ObjectName = Name;
    n->ClassName = NameOfClass;
    if (ObjectContent) n->Body->ElementList->AddList(ObjectContent->ElementList);
    return n;
}

std::string TMemQDLObject::HeaderLine() const { return "object " + Name + ": " + NameOfClass; }

void TMemQDLObject::WriteText(TNewStringList* lines) {
    lines->Add(HeaderLine());
    if (ObjectContent) ObjectContent->WriteText(lines);
    lines->Add("end");
}

TSuperXalObject* TMemQDLObject::BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance, bool& created) {
    created = false;
    TXalClassRef cls = GetClassRef();
    if (!cls) {
        const std::string why = WhyNotCreatable(GetClassName());
        ShowMemoryPhaseError("[Phase mémoire]\rL'objet [" + Name + "] : " + (why.empty() ? "classe inconnue" : why));
        return nullptr;
    }
    TSuperXalObject* o = cls->CreateForCopy();
    MarkKept(o);
    FillObject(o, cls, Name, father, instance);
    return o;
}

void TMemQDLObject::FillObject(TSuperXalObject* target, TXalClassRef cls, const std::string& objectName,
                               TSuperXalObject* father, TQDLLoadInstance* instance) {
    if (ObjectContent) ObjectContent->FillObject(target, cls, objectName, father, instance);
}

void TMemQDLObject::AssignToProperty(TSuperXalObject* target, TXalClassRef, const std::string& propName,
                                     const std::string& objectName, TSuperXalObject*, TQDLLoadInstance* instance) {
    TSuperXalObject* built = BuildNested(this, instance);
    if (!built) return;
    if (auto* d = dynamic_cast<TXalQDLDynamic*>(built)) {
        d->AssignTo(target, propName, objectName);
        return;
    }
    if (const TXalPropInfo* p = PublishedProp(target, propName)) StoreObjectProperty(target, p, built);
    else ShowPropertyNotFound(target, propName, objectName);
}

void TMemQDLInheritedObject::WriteText(TNewStringList* lines) {
    lines->Add("inherited");
    if (ObjectContent) ObjectContent->WriteText(lines);
    lines->Add("end");
}

TSuperXalObject* TMemQDLInheritedObject::BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance, bool& created) {
    created = false;
    TXalClassRef cls = GetClassRef();
    if (!cls) return nullptr;
    TSuperXalObject* o = cls->CreateForCopy();
    FillObject(o, cls, Name, father, instance);
    return o;
}

void TMemQDLInheritedObject::AssignToProperty(TSuperXalObject* target, TXalClassRef, const std::string& propName,
                                              const std::string& objectName, TSuperXalObject* father, TQDLLoadInstance* instance) {
    const TXalPropInfo* p = PublishedProp(target, propName);
    if (!p) {
        ShowPropertyNotFound(target, propName, objectName);
        return;
    }
    TSuperXalObject* held = GetObjPropByName(target, propName);
    if (!held) return;
    const std::vector<TSuperXalObject*> shared = CollectSharedObjects(instance);
    TSuperXalObject* clone = held->CloneDeep(&shared, false);
    SetNameOfClass(clone->ClassName());
    if (TQDLDatabase* db = Db()) {
        db->FillInheritedObject(clone, this, instance, father);
    } else {
        FillObject(clone, clone->GetClassType(), Name, father, instance);
        if (instance) instance->AddLoadedObject(clone);
    }
    StoreObjectProperty(target, p, clone);
}

std::string TMemQDLObjectWithPrototype::HeaderLine() const {
    return "object " + Name + " :" + "prototype(" + NameOfPrototype + ")";
}

std::string TMemQDLObjectWithPrototype::GetClassName() const {
    bool created = false;
    TSuperXalObject* proto = Db() ? Db()->ResolveInCurrentNamespace(NameOfPrototype, created) : nullptr;
    std::string r = proto ? proto->ClassName() : std::string();
    if (created) XalFree(proto);
    return r;
}

TXalClassRef TMemQDLObjectWithPrototype::GetClassRef() const {
    bool created = false;
    TSuperXalObject* proto = Db() ? Db()->ResolveInCurrentNamespace(NameOfPrototype, created) : nullptr;
    TXalClassRef r = proto ? proto->GetClassType() : nullptr;
    if (created) XalFree(proto);
    return r;
}

TSuperXalObject* TMemQDLObjectWithPrototype::BuildObject(TSuperXalObject* father, TQDLLoadInstance* instance, bool& created) {
    created = false;
    TQDLDatabase* db = Db();
    if (!db) return nullptr;
    // The prototype is resolved in the enclosing namespace, without the object's own name.
    db->PopNamespace();
    bool protoCreated = false;
    TSuperXalObject* proto = db->ResolveInCurrentNamespace(NameOfPrototype, protoCreated);
    db->PushNamespace(Name);
    if (!proto) {
        ShowMemoryPhaseError("[Phase mémoire]\rL'objet prototype [" + NameOfPrototype + "] est introuvable dans la BD");
        return nullptr;
    }
    if (instance && !protoCreated) instance->AddDatabaseDependency(proto);
    TSuperXalObject* o = nullptr;
    try {
        const std::vector<TSuperXalObject*> shared = CollectSharedObjects(instance);
        o = proto->CloneDeep(&shared, false);
    } catch (...) {
        if (protoCreated) XalFree(proto);
        throw;
    }
    if (protoCreated) XalFree(proto);
    MarkKept(o);
    FillObject(o, o->GetClassType(), Name, father, instance);
    return o;
}

// ---- bodies ----
TMemQDLObjectContent::TMemQDLObjectContent() : ElementList(XalNew<TNewList>()) {}

void TMemQDLObjectContent::ReleaseResources() {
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
    for (int i = 0; i < ElementList->GetCount(); ++i) {
        TSuperXalObject* item = ElementList->GetItem(i);
        // One failing assignment leaves its property as it was; the others are still made.
        try {
            if (auto* e = dynamic_cast<TMemQDLElement*>(item)) {
                e->AssignToProperty(target, cls, e->Name, objectName, father, instance);
            } else if (auto* o = dynamic_cast<TMemQDLObject*>(item)) {
                BuildNested(o, instance);
            }
        } catch (const std::exception&) {
        }
    }
}

// ---- group prototypes ----
TMemQDLGroupPrototype::TMemQDLGroupPrototype()
    : Names(XalNew<TNewStringList>()), Content(XalNew<TMemQDLGroupPrototypeContent>()) {}

void TMemQDLGroupPrototype::ReleaseResources() {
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
const char* OperatorText(uint8_t k) {
    switch (k) {
        case OP_PLUS: return "+";
        case OP_MINUS: return "-";
        case OP_MULT: return "*";
        default: return "div";
    }
}

std::string DescribeQDLOperand(TSuperXalObject* o) {
    if (!o) return "nil";
    std::string name = Db() ? Db()->GetObjectName(o) : std::string();
    if (name.empty())
        if (auto* v = dynamic_cast<TXALBBase*>(o)) name = v->GetAsQDLText();
    return "[" + name + "] de type [" + o->ClassName() + "]";
}

// The operand as a value: operations evaluated, names resolved. `owned` tells the caller to
// release it.
TSuperXalObject* ResolveOperand(TSuperXalObject* op, TQDLLoadInstance* instance, bool& owned) {
    owned = false;
    if (auto* b = dynamic_cast<TMemQDLBinaryOperation*>(op)) {
        owned = true;
        return b->Evaluate(instance);
    }
    if (auto* n = dynamic_cast<TMemQDLName*>(op)) {
        // Semantic groups come before the database.
        if (TGroupeSemantique* g = FindSemanticGroup(n->Name); g && g->GetData()) {
            RecordGroupDependency(g, instance);
            owned = true;
            return g->GetData()->Clone();
        }
        TQDLDatabase* db = Db();
        TSuperXalObject* r = db ? db->ResolveInCurrentNamespace(n->Name, owned) : nullptr;
        if (r && instance) instance->AddNameDependency(n->Name, r, owned);
        return r;
    }
    return op;
}
}  // namespace

TXALBBase* TMemQDLBinaryOperation::Evaluate(TQDLLoadInstance* instance) {
    bool own1 = false, own2 = false;
    TSuperXalObject* a = ResolveOperand(Op1, instance, own1);
    TSuperXalObject* b = nullptr;
    TXALBBase* r = nullptr;
    try {
        b = ResolveOperand(Op2, instance, own2);
        auto* sa = dynamic_cast<TXALBString*>(a);
        auto* sb = dynamic_cast<TXALBString*>(b);
        auto* ia = dynamic_cast<TXALBInteger*>(a);
        auto* ib = dynamic_cast<TXALBInteger*>(b);
        auto* fa = dynamic_cast<TXALBExtended*>(a);
        auto* fb = dynamic_cast<TXALBExtended*>(b);
        if (sa && sb) {
            if (OperationKind == OP_PLUS) {
                auto* v = XalNew<TMemXALBString>();
                v->FValue = sa->FValue + sb->FValue;
                r = v;
            }
        } else if (ia && ib) {
            const int32_t x = ia->FValue, y = ib->FValue;
            int32_t z = 0;
            switch (OperationKind) {
                case OP_PLUS: z = int32_t(uint32_t(x) + uint32_t(y)); break;
                case OP_MINUS: z = int32_t(uint32_t(x) - uint32_t(y)); break;
                case OP_MULT: z = int32_t(uint32_t(x) * uint32_t(y)); break;
                default: z = QDLIntegerDiv(x, y); break;
            }
            auto* v = XalNew<TMemXALBInteger>();
            v->FValue = z;
            r = v;
        } else if ((ia || fa) && (ib || fb)) {
            const double x = ia ? double(ia->FValue) : fa->FValue;
            const double y = ib ? double(ib->FValue) : fb->FValue;
            double z = 0;
            switch (OperationKind) {
                case OP_PLUS: z = x + y; break;
                case OP_MINUS: z = x - y; break;
                case OP_MULT: z = x * y; break;
                default: z = x / y; break;
            }
            auto* v = XalNew<TMemXALBExtended>();
            v->FValue = z;
            r = v;
        }
        if (!r)
            platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                                 "Combinaison de deux types non compatibles: : " + DescribeQDLOperand(a) +
                                     OperatorText(OperationKind) + DescribeQDLOperand(b));
    } catch (...) {
        if (own1) XalFree(a);
        if (own2) XalFree(b);
        throw;
    }
    if (own1) XalFree(a);
    if (own2) XalFree(b);
    return r;
}

void TMemQDLBinaryOperation::AssignToProperty(TSuperXalObject* target, TXalClassRef, const std::string& propName,
                                              const std::string& objectName, TSuperXalObject*, TQDLLoadInstance* instance) {
    TXALBBase* v = Evaluate(instance);
    if (!v) return;
    try {
        v->SetToProperty(target, propName, objectName);
    } catch (...) {
        if (!IsQDLParseRunning()) XalFree(v);
        throw;
    }
    // A value made outside a parse is on no free list.
    if (!IsQDLParseRunning()) XalFree(v);
}

void TMemQDLBinaryOperation::WriteText(TNewStringList* lines) {
    WriteNodeOrValue(Op1, lines);
    switch (OperationKind) {
        case OP_PLUS: lines->Add(" + "); break;
        case OP_MINUS: lines->Add(" - "); break;
        case OP_MULT: lines->Add(" * "); break;
        default: lines->Add(" div "); break;
    }
    WriteNodeOrValue(Op2, lines);
}

// ---- lists ----
TMemAnyList::TMemAnyList() : AnyList(XalNew<TNewList>()) {}
void TMemAnyList::ReleaseResources() {
    XalFreeAndNil(AnyList);
    TMemQDLBase::ReleaseResources();
}
void TMemAnyList::RegisterFlaged() {
    if (TSuperXalObjectFlaged::IsKept(this)) return;
    TMemQDLBase::RegisterFlaged();
    MarkAllKept(AnyList);
}

void TMemAnyList::WriteText(TNewStringList* lines) {
    lines->Add("[");
    const int n = AnyList->GetCount();
    for (int i = 0; i < n; ++i) {
        WriteNodeOrValue(AnyList->GetItem(i), lines);
        if (i + 1 < n) lines->Add(", ");
    }
    lines->Add("]");
}

void TMemAnyList::FillList(TNewList* list, TQDLLoadInstance* instance) {
    TQDLNestingGuard guard;
    TQDLDatabase* db = Db();
    for (int i = 0; i < AnyList->GetCount(); ++i) {
        TSuperXalObject* item = AnyList->GetItem(i);
        TSuperXalObject* r = nullptr;
        if (dynamic_cast<TMemQDLNil*>(item)) {
            r = nullptr;
        } else if (auto* o = dynamic_cast<TMemQDLObject*>(item)) {
            r = BuildNested(o, instance);
            if (!r && instance && db)
                instance->AddAdvancedListCorrector(list, list->GetCount(), db->GetCurrentNamespace(), o, nullptr);
        } else if (auto* nm = dynamic_cast<TMemQDLName*>(item)) {
            bool created = false;
            r = db ? db->ResolveInCurrentNamespace(nm->Name, created) : nullptr;
            if (r && instance) instance->AddNameDependency(nm->Name, r, created);
            if (!r && instance && db) instance->AddListCorrector(list, list->GetCount(), db->GetCurrentNamespace(), nm->Name);
        } else if (auto* node = dynamic_cast<TMemQDLBase*>(item)) {
            bool created = false;
            r = node->BuildObject(nullptr, instance, created);
            if (!r && instance && db)
                instance->AddAdvancedListCorrector(list, list->GetCount(), db->GetCurrentNamespace(), node, nullptr);
        } else if (item) {
            MarkKept(item);
            r = item;
        }
        list->Add(r);
    }
}

TSuperXalObject* TMemAnyList::BuildObject(TSuperXalObject*, TQDLLoadInstance* instance, bool& created) {
    created = false;
    auto* l = XalNew<TNewList>();
    FillList(l, instance);
    return l;
}

void TMemAnyList::AssignToProperty(TSuperXalObject* target, TXalClassRef, const std::string& propName,
                                   const std::string& objectName, TSuperXalObject*, TQDLLoadInstance* instance) {
    auto* list = static_cast<TNewList*>(NewOfDeclaredClass(target, propName, TNewList::StaticClass()));
    FillList(list, instance);
    StoreBuilt(target, propName, objectName, list, !PublishedProp(target, propName));
}

TMemDoubletList::TMemDoubletList() : DoubletList(XalNew<TNewList>()) {}
void TMemDoubletList::ReleaseResources() {
    XalFreeAndNil(DoubletList);
    TMemQDLBase::ReleaseResources();
}
void TMemDoubletList::RegisterFlaged() {
    if (TSuperXalObjectFlaged::IsKept(this)) return;
    TMemQDLBase::RegisterFlaged();
    MarkAllKept(DoubletList);
}

void TMemDoubletList::WriteText(TNewStringList* lines) {
    lines->Add("MAP[");
    const int n = DoubletList->GetCount();
    for (int i = 0; i < n; ++i) {
        auto* d = dynamic_cast<TMemQDLDoublet*>(DoubletList->GetItem(i));
        if (!d) continue;
        auto* k = dynamic_cast<TXALBBase*>(d->Key);
        lines->Add("(" + (k ? k->GetAsQDLText() : std::string("NIL")) + ",");
        WriteNodeOrValue(d->Value, lines);
        lines->Add(")");
        if (i + 1 < n) lines->Add(", ");
    }
    lines->Add("]");
}

void TMemDoubletList::FillDico(TXalDico* dico, TQDLLoadInstance* instance) {
    TQDLNestingGuard guard;
    TQDLDatabase* db = Db();
    for (int i = 0; i < DoubletList->GetCount(); ++i) {
        auto* d = dynamic_cast<TMemQDLDoublet*>(DoubletList->GetItem(i));
        if (!d) continue;
        std::string key;
        if (auto* k = dynamic_cast<TXALBBase*>(d->Key)) key = k->GetAsRawText();
        else if (auto* kn = dynamic_cast<TMemQDLName*>(d->Key)) key = kn->Name;
        TSuperXalObject* r = nullptr;
        if (auto* o = dynamic_cast<TMemQDLObject*>(d->Value)) {
            r = BuildNested(o, instance);
        } else if (auto* nm = dynamic_cast<TMemQDLName*>(d->Value)) {
            bool created = false;
            r = db ? db->ResolveInCurrentNamespace(nm->Name, created) : nullptr;
            if (r && instance) instance->AddNameDependency(nm->Name, r, created);
            if (!r && instance && db) instance->AddDicoCorrector(dico, key, db->GetCurrentNamespace(), nm->Name);
        } else if (auto* node = dynamic_cast<TMemQDLBase*>(d->Value)) {
            bool created = false;
            r = node->BuildObject(nullptr, instance, created);
        } else if (d->Value) {
            MarkKept(d->Value);
            r = d->Value;
        }
        dico->Add(key, r);
    }
}

TSuperXalObject* TMemDoubletList::BuildObject(TSuperXalObject*, TQDLLoadInstance* instance, bool& created) {
    created = false;
    auto* dico = XalNew<TXalDico>(2048);
    FillDico(dico, instance);
    return dico;
}

void TMemDoubletList::AssignToProperty(TSuperXalObject* target, TXalClassRef, const std::string& propName,
                                       const std::string& objectName, TSuperXalObject*, TQDLLoadInstance* instance) {
    const TXalPropInfo* p = PublishedProp(target, propName);
    if (!p) {
        ShowPropertyNotFound(target, propName, objectName);
        return;
    }
    TXalDico* dico = (p->ObjectClass && p->ObjectClass->InheritsFrom(TXalDico::StaticClass()) && p->ObjectClass != TXalDico::StaticClass())
                         ? static_cast<TXalDico*>(p->ObjectClass->Create())
                         : XalNew<TXalDico>(2048);
    FillDico(dico, instance);
    StoreObjectProperty(target, p, dico);
}

TMemStringList::TMemStringList() : StringList(XalNew<TNewStringList>()) {}
void TMemStringList::ReleaseResources() {
    XalFreeAndNil(StringList);
    TMemQDLBase::ReleaseResources();
}

void TMemStringList::WriteText(TNewStringList* lines) {
    std::string s = "STRINGLIST[";
    for (int i = 0; i < StringList->GetCount(); ++i) s += (i ? ", " : "") + QuoteStr(StringList->GetString(i));
    lines->Add(s + "]");
}

TSuperXalObject* TMemStringList::BuildObject(TSuperXalObject*, TQDLLoadInstance*, bool& created) {
    created = false;
    return TNewStringList::CreateCopy(*StringList);
}

void TMemStringList::AssignToProperty(TSuperXalObject* target, TXalClassRef, const std::string& propName,
                                      const std::string& objectName, TSuperXalObject*, TQDLLoadInstance*) {
    auto* list = static_cast<TNewStringList*>(NewOfDeclaredClass(target, propName, TNewStringList::StaticClass()));
    list->AddStrings(*StringList);
    StoreBuilt(target, propName, objectName, list, !PublishedProp(target, propName));
}

TMemIntegerList::TMemIntegerList() : IntegerList(XalNew<TIntegerList>()) {}
void TMemIntegerList::ReleaseResources() {
    XalFreeAndNil(IntegerList);
    TMemQDLBase::ReleaseResources();
}

void TMemIntegerList::WriteText(TNewStringList* lines) {
    lines->Add("INTEGERLIST[");
    const int n = IntegerList->GetCount();
    for (int i = 0; i < n; ++i) lines->Add(std::to_string(IntegerList->GetItem(i)) + (i + 1 < n ? "," : ""));
    lines->Add("]");
}

TSuperXalObject* TMemIntegerList::BuildObject(TSuperXalObject*, TQDLLoadInstance*, bool& created) {
    created = false;
    auto* l = XalNew<TIntegerList>();
    for (int i = 0; i < IntegerList->GetCount(); ++i) l->Add(IntegerList->GetItem(i));
    return l;
}

void TMemIntegerList::AssignToProperty(TSuperXalObject* target, TXalClassRef, const std::string& propName,
                                       const std::string& objectName, TSuperXalObject* father, TQDLLoadInstance* instance) {
    AssignBuiltList(this, target, propName, objectName, father, instance);
}

TMemSingleList::TMemSingleList() : SingleList(XalNew<TSingleList>()) {}
void TMemSingleList::ReleaseResources() {
    XalFreeAndNil(SingleList);
    TMemQDLBase::ReleaseResources();
}

void TMemSingleList::WriteText(TNewStringList* lines) {
    lines->Add("SINGLELIST[");
    const int n = SingleList->GetCount();
    for (int i = 0; i < n; ++i) lines->Add(FormatFloatDot(SingleList->GetItem(i)) + (i + 1 < n ? "," : ""));
    lines->Add("]");
}

TSuperXalObject* TMemSingleList::BuildObject(TSuperXalObject*, TQDLLoadInstance*, bool& created) {
    created = false;
    auto* l = XalNew<TSingleList>();
    for (int i = 0; i < SingleList->GetCount(); ++i) l->Add(SingleList->GetItem(i));
    return l;
}

void TMemSingleList::AssignToProperty(TSuperXalObject* target, TXalClassRef, const std::string& propName,
                                      const std::string& objectName, TSuperXalObject* father, TQDLLoadInstance* instance) {
    AssignBuiltList(this, target, propName, objectName, father, instance);
}

// ---- dynamic links ----
void TXalQDLDynamic::BindProperties(TPropertyBinder<TXalQDLDynamic>& b) { b.prop("Value", &TXalQDLDynamic::Value); }

TXalVariant TXalQDLDynamic::ReadValue() const {
    return Db() ? Db()->GetPathValue(Value) : TXalVariant::FromInt(0);
}

void TXalQDLDynamicInteger::AssignTo(TSuperXalObject* t, const std::string& p, const std::string& o) {
    SetIntegerPropertyChecked(t, p, int32_t(ReadValue().AsInt()), o);
}
TSuperXalObject* TXalQDLDynamicInteger::CreateMemValue() {
    auto* v = XalNew<TMemXALBInteger>();
    v->FValue = int32_t(ReadValue().AsInt());
    return v;
}

void TXalQDLDynamicExtended::AssignTo(TSuperXalObject* t, const std::string& p, const std::string& o) {
    SetFloatPropertyChecked(t, p, ReadValue().AsFloat(), o);
}
TSuperXalObject* TXalQDLDynamicExtended::CreateMemValue() {
    auto* v = XalNew<TMemXALBExtended>();
    v->FValue = ReadValue().AsFloat();
    return v;
}

void TXalQDLDynamicString::AssignTo(TSuperXalObject* t, const std::string& p, const std::string& o) {
    SetStringPropertyChecked(t, p, ReadValue().AsString(), o);
}
TSuperXalObject* TXalQDLDynamicString::CreateMemValue() {
    auto* v = XalNew<TMemXALBString>();
    v->FValue = ReadValue().AsString();
    return v;
}

void TXalQDLDynamicObject::AssignTo(TSuperXalObject* t, const std::string& p, const std::string&) {
    bool created = false;
    TSuperXalObject* o = Db() ? Db()->FindObject(Value, created) : nullptr;
    SetPropertyByName(t, p, o);
    if (created) XalFree(o);
}
TSuperXalObject* TXalQDLDynamicObject::CreateMemValue() {
    auto* n = XalNew<TMemQDLName_For_TemplateInstance>();
    n->Name = Value;
    return n;
}

// ---- parse counterparts of values ----
namespace {
// A parse node of list class N that stands for the model list `self`: the list hands itself
// over in place of the one the parse node made.
template <class N, class M> TSuperXalObject* ListCounterpart(M* self) {
    auto* n = XalNew<N>();
    FreeOwnedNode(n->List);
    n->List = self;
    n->SetMemNode(self);
    return n;
}
}  // namespace

TSuperXalObject* TMemAnyList::CreateValue() { return ListCounterpart<TQDLAnyListNode>(this); }
TSuperXalObject* TMemDoubletList::CreateValue() { return ListCounterpart<TQDLDoubletListNode>(this); }
TSuperXalObject* TMemStringList::CreateValue() { return ListCounterpart<TQDLStringListNode>(this); }
TSuperXalObject* TMemIntegerList::CreateValue() { return ListCounterpart<TQDLIntegerListNode>(this); }
TSuperXalObject* TMemSingleList::CreateValue() { return ListCounterpart<TQDLSingleListNode>(this); }

TSuperXalObject* TMemQDLBinaryOperation::CreateValue() {
    auto* n = XalNew<TQDLBinaryOperationNode>();
    n->Kind = OperationKind;
    n->Op1 = Op1;
    n->Op2 = Op2;
    n->SetMemNode(this);
    return n;
}

// ---- load instance ----
namespace {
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

void TQDLLoadInstance::AddNameCorrector(const std::string& ns, const std::string& name, const std::string& propName,
                                        TSuperXalObject* target) {
    Queue({TCorrectorKind::Name, ns, name, propName, target});
}

void TQDLLoadInstance::AddListCorrector(TNewList* list, int position, const std::string& ns, const std::string& name) {
    Queue({TCorrectorKind::List, ns, name, "", list, position});
}

void TQDLLoadInstance::AddAdvancedListCorrector(TNewList* list, int position, const std::string& ns, TMemQDLBase* node,
                                                TSuperXalObject* father) {
    auto* named = dynamic_cast<TMemQDLObject*>(node);
    Queue({TCorrectorKind::AdvancedList, ns, named ? named->GetName() : std::string(), "", list, position, node, father});
}

void TQDLLoadInstance::AddDicoCorrector(TXalDico* dico, const std::string& key, const std::string& ns, const std::string& name) {
    Queue({TCorrectorKind::Dico, ns, name, key, dico});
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
                bool created = false;
                try {
                    o = c.Node->BuildObject(c.Father, this, created);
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
        bool created = false;
        TSuperXalObject* o = db ? db->FindInNamespace(c.Name, c.Namespace, created) : nullptr;
        if (!o) {
            missing.push_back(c.Name);
            continue;
        }
        switch (c.Kind) {
            case TCorrectorKind::Name: SetPropertyByName(c.Target, c.PropName, o); break;
            case TCorrectorKind::List: {
                auto* list = static_cast<TNewList*>(c.Target);
                if (c.Position < list->GetCount()) list->SetItem(c.Position, o);
                break;
            }
            case TCorrectorKind::Dico: static_cast<TXalDico*>(c.Target)->AddOrReplace(c.PropName, o); break;
            default: break;
        }
        // A member value is written by value; the temporary goes.
        if (created && c.Kind == TCorrectorKind::Name) XalFree(o);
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
    bool created = false;
    TSuperXalObject* holder = db->ResolveInCurrentNamespace(name.substr(0, dot), created);
    if (created) XalFree(holder);
    else AddDatabaseDependency(holder);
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
    ReleaseAdoptedNodes(FAdopted);
    FAdopted = nullptr;
    XalFreeAndNil(FPacket);
    TSuperXalObject::ReleaseResources();
}

// ---- copies for template instances ----
namespace {
// The template's stacked object names, a "/" and `name`; the bare name with an empty stack.
std::string StackedName(TSuperXalObject* tmpl, const std::string& name) {
    auto* t = dynamic_cast<TMemQDLTemplate*>(tmpl);
    const std::string path = t ? t->GetInstancePath() : std::string();
    return path.empty() ? name : path + "/" + name;
}

// The text an argument's value gives where it is spliced into a name.
std::string TemplateValueText(TSuperXalObject* v) {
    if (auto* n = dynamic_cast<TMemQDLName*>(v)) return n->Name;
    if (auto* x = dynamic_cast<TXALBBase*>(v)) return x->GetAsRawText();
    return {};
}

// A node is copied for the instance; a typed value (or nothing) is shared.
TSuperXalObject* CloneValueForTemplate(TSuperXalObject* v, TNewList* arguments, TSuperXalObject* tmpl) {
    if (auto* name = dynamic_cast<TMemQDLName*>(v)) return name->CloneValue(arguments);
    if (auto* n = dynamic_cast<TMemQDLBase*>(v)) return n->CloneForTemplate(arguments, tmpl);
    return v;
}

// "<" + name + ">" in upper case (a to z), the form a parameter reference is written in.
std::string ParameterReference(const std::string& name) { return XalUpperAZ("<" + name + ">"); }
}  // namespace

bool TMemQDLElement::IsTemplateParameter(TSuperXalObject* tmpl) const {
    auto* t = dynamic_cast<TMemQDLTemplate*>(tmpl);
    return t && t->IsParameter(Name);
}

TMemQDLElement* TMemQDLElement::CopyForTemplate(TMemQDLElement* source, const std::string& name, TNewList* arguments,
                                                TSuperXalObject* tmpl) {
    TMemQDLElement* e = dynamic_cast<TMemQDLElementFatherLink*>(source) ? XalNew<TMemQDLElementFatherLink>()
                                                                        : XalNew<TMemQDLElement>();
    e->Name = name;
    e->Value = CloneValueForTemplate(source->Value, arguments, tmpl);
    return e;
}

TMemQDLBase* TMemQDLElement::CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) {
    TMemQDLElement* source = this;
    if (arguments && !IsTemplateParameter(tmpl)) {
        const std::string stacked = StackedName(tmpl, Name);
        for (int i = arguments->GetCount() - 1; i >= 0; --i) {
            auto* arg = dynamic_cast<TMemQDLElement*>(arguments->GetItem(i));
            if (!arg || !XalSameTextAZ(arg->Name, stacked)) continue;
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

TSuperXalObject* TMemQDLName::CloneValue(TNewList* arguments) {
    if (!arguments) return this;
    TMemQDLName* spliced = nullptr;
    for (int i = 0; i < arguments->GetCount(); ++i) {
        auto* arg = dynamic_cast<TMemQDLElement*>(arguments->GetItem(i));
        if (!arg) continue;
        const std::string& current = spliced ? spliced->Name : Name;
        const std::string ref = ParameterReference(arg->Name);
        const size_t pos = XalUpperAZ(current).find(ref);
        if (pos == std::string::npos) continue;
        // The whole name is the reference: the argument's value itself stands for it.
        if (pos == 0 && ref.size() == current.size()) {
            XalFree(spliced);
            return arg->Value;
        }
        if (!spliced) {
            spliced = XalNew<TMemQDLName>();
            spliced->Name = Name;
        }
        spliced->SpliceArgument(pos, ref.size(), arg->Value);
    }
    return spliced ? spliced : this;
}

TMemQDLBase* TMemQDLName::CloneForTemplate(TNewList* arguments, TSuperXalObject*) {
    TSuperXalObject* v = CloneValue(arguments);
    // A typed value cannot stand where a node is asked for; the reference stays.
    auto* n = dynamic_cast<TMemQDLBase*>(v);
    return n ? n : this;
}

std::string TMemQDLObject::StripFirstPathPart(const std::string& name) {
    const size_t p = name.find('/');
    return p == std::string::npos ? name : name.substr(p + 1);
}

TMemQDLObject* TMemQDLObject::CreateCopy(bool rename) const {
    auto* copy = static_cast<TMemQDLObject*>(GetClassType()->Create());
    copy->SetName(rename ? StripFirstPathPart(Name) : Name);
    copy->SetNameOfClass(NameOfClass);
    return copy;
}

TMemQDLObject* TMemQDLObjectWithPrototype::CreateCopy(bool rename) const {
    auto* copy = static_cast<TMemQDLObjectWithPrototype*>(TMemQDLObject::CreateCopy(rename));
    copy->NameOfPrototype = NameOfPrototype;
    return copy;
}

TMemQDLBase* TMemQDLObject::CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) {
    const TMemQDLObject* source = this;
    bool rename = false;
    if (arguments) {
        const std::string stacked = StackedName(tmpl, Name);
        for (int i = arguments->GetCount() - 1; i >= 0; --i) {
            auto* arg = dynamic_cast<TMemQDLObject*>(arguments->GetItem(i));
            if (!arg || !XalSameTextAZ(arg->Name, stacked)) continue;
            arguments->Delete(i);
            source = arg;
            rename = true;
        }
    }
    TMemQDLObject* copy = source->CreateCopy(rename);
    if (arguments) {
        const std::string upperName = XalUpperAZ(source->Name);
        const std::string upperClass = XalUpperAZ(source->NameOfClass);
        for (int i = 0; i < arguments->GetCount(); ++i) {
            auto* arg = dynamic_cast<TMemQDLElement*>(arguments->GetItem(i));
            if (!arg) continue;
            const std::string ref = ParameterReference(arg->Name);
            if (ref == upperName) copy->SetName(TemplateValueText(arg->Value));
            if (ref == upperClass) copy->SetNameOfClass(TemplateValueText(arg->Value));
        }
    }
    auto* t = dynamic_cast<TMemQDLTemplate*>(tmpl);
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
        if (auto* n = dynamic_cast<TMemQDLBase*>(members->GetItem(i)))
            if (TMemQDLBase* copy = n->CloneForTemplate(arguments, tmpl)) c->ElementList->Add(copy);
    return c;
}
}  // namespace

TMemQDLBase* TMemQDLObjectContent::CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) {
    return CloneMembers(ElementList, arguments, tmpl);
}

TMemQDLBase* TMemQDLGroupPrototypeContent::CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) {
    return CloneMembers(FNodeList, arguments, tmpl);
}

TMemQDLBase* TMemQDLBinaryOperation::CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) {
    auto* op = XalNew<TMemQDLBinaryOperation>();
    op->OperationKind = OperationKind;
    op->Op1 = CloneValueForTemplate(Op1, arguments, tmpl);
    op->Op2 = CloneValueForTemplate(Op2, arguments, tmpl);
    return op;
}

TMemQDLBase* TMemAnyList::CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) {
    auto* l = XalNew<TMemAnyList>();
    for (int i = 0; i < AnyList->GetCount(); ++i) l->AnyList->Add(CloneValueForTemplate(AnyList->GetItem(i), arguments, tmpl));
    return l;
}

TMemQDLBase* TMemDoubletList::CloneForTemplate(TNewList* arguments, TSuperXalObject* tmpl) {
    auto* l = XalNew<TMemDoubletList>();
    for (int i = 0; i < DoubletList->GetCount(); ++i) {
        auto* d = dynamic_cast<TMemQDLDoublet*>(DoubletList->GetItem(i));
        if (!d) continue;
        auto* copy = XalNew<TMemQDLDoublet>();
        copy->Key = d->Key;
        copy->Value = CloneValueForTemplate(d->Value, arguments, tmpl);
        l->DoubletList->Add(copy);
    }
    return l;
}

TMemQDLBase* TMemStringList::CloneForTemplate(TNewList* arguments, TSuperXalObject*) {
    auto* l = XalNew<TMemStringList>();
    for (int i = 0; i < StringList->GetCount(); ++i) {
        std::string s = StringList->GetString(i);
        for (int a = 0; arguments && a < arguments->GetCount(); ++a) {
            auto* arg = dynamic_cast<TMemQDLElement*>(arguments->GetItem(a));
            if (!arg || s != ParameterReference(arg->Name)) continue;
            if (auto* v = dynamic_cast<TXALBString*>(arg->Value)) s = v->FValue;
            else s = TemplateValueText(arg->Value);
            break;
        }
        l->StringList->Add(s);
    }
    return l;
}

// Value lists hold no parameter references; the instance gets its own copy of the values.
TMemQDLBase* TMemIntegerList::CloneForTemplate(TNewList*, TSuperXalObject*) {
    auto* l = XalNew<TMemIntegerList>();
    for (int i = 0; i < IntegerList->GetCount(); ++i) l->IntegerList->Add(IntegerList->GetItem(i));
    return l;
}

TMemQDLBase* TMemSingleList::CloneForTemplate(TNewList*, TSuperXalObject*) {
    auto* l = XalNew<TMemSingleList>();
    for (int i = 0; i < SingleList->GetCount(); ++i) l->SingleList->Add(SingleList->GetItem(i));
    return l;
}
