/*
 * Shows object properties as text and writes typed text back, with one editor per property for one
 * or several objects. A registry chooses the editor class, and Create initialises it with the
 * objects. The standard editor reads the first object, parses typed text once and writes to the
 * objects that have a matching property. Editors of objects and containers make nested editors and
 * give each a StillHolds test, which tells whether the value behind it is still in place.
 * RegisterPropertyEditors has to run before Create can pick the special editors from the shared
 * registry.
 */
#include "editor/proplist/PropertyEditors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/XalUtils.h"
#include "platform/forms/FileDialogs.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/model/XALBObjects.h"

// A holder with a single property, through which a container element can be shown by the same code
// as a property.
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TObjectBidon)
void TObjectBidon::BindProperties(TPropertyBinder<TObjectBidon>& b) { b.prop("_Contenu_", &TObjectBidon::_Contenu_); }

namespace {


// Accepts a sign, then decimal digits or $ with hexadecimal ones: "-$10" gives -16. v is written
// only on success.
bool ParseInteger(const std::string& text, int64_t& v) {
    const std::string t = TrimBlanks(text);
    if (t.empty()) return false;
    const char* b = t.data();
    const char* e = b + t.size();
    int base = 10;
    bool negative = false;
    if (*b == '-' || *b == '+') {
        negative = *b == '-';
        ++b;
    }
    if (b < e && *b == '$') {  // the data's hexadecimal form
        base = 16;
        ++b;
    }
    // Rejects a lone sign or $, and a second sign such as "--5" or "$-5".
    if (b == e || *b == '-' || *b == '+') return false;
    uint64_t magnitude = 0;
    const auto r = std::from_chars(b, e, magnitude, base);
    if (r.ec != std::errc() || r.ptr != e) return false;
    // The negative side reaches one further than the positive: -9223372036854775808 passes,
    // +9223372036854775808 does not.
    if (magnitude > uint64_t(INT64_MAX) + (negative ? 1u : 0u)) return false;
    // Negating the unsigned value wraps by rule, where negating the lowest int64_t would overflow.
    v = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}


std::string FloatText(double v, bool single) {
    char buf[40];
    // Seven digits hide the noise of a float widened to double: 0.1f shows as 0.1, where fifteen
    // would show 0.100000001490116.
    std::snprintf(buf, sizeof buf, single ? "%.7g" : "%.15g", v);
    return buf;
}

bool LessNoCase(const std::string& a, const std::string& b) {
    const int c = XalCompareTextAZ(a, b);
    // Texts equal but for case are ordered exactly, so identical ones end up side by side, as
    // std::unique in GetValues needs.
    return c != 0 ? c < 0 : a < b;
}

std::string SetText(int64_t mask, const TXalEnumInfo* e) {
    std::string out = "[";
    // Bit i stands for name i: mask 5 over the names A, B, C gives "[A,C]". Bits from 32 on are
    // left out.
    for (size_t i = 0; e && i < e->Names.size() && i < 32; ++i)
        if ((uint64_t(mask) >> i) & 1u) out += (out.size() > 1 ? "," : "") + e->Names[i];
    return out + "]";
}

// The reverse of SetText. Empty pieces are skipped, so with the names A, B, C "[]" gives 0 and
// "[A,,C]" gives 5. An unknown name fails the whole text, and mask may then hold the bits found
// before it.
bool ParseSet(const std::string& text, const TXalEnumInfo* e, int64_t& mask) {
    std::string t = TrimBlanks(text);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']' || !e) return false;
    t = t.substr(1, t.size() - 2);
    mask = 0;
    size_t start = 0;
    while (start <= t.size()) {
        size_t comma = t.find(',', start);
        if (comma == std::string::npos) comma = t.size();
        const std::string name = TrimBlanks(t.substr(start, comma - start));
        if (!name.empty()) {
            auto it = std::find_if(e->Names.begin(), e->Names.end(), [&](const std::string& n) { return XalCompareTextAZ(n, name) == 0; });
            if (it == e->Names.end() || it - e->Names.begin() >= 32) return false;
            mask |= int64_t(1) << (it - e->Names.begin());
        }
        start = comma + 1;
    }
    return true;
}

// The elements in the container's own order: lists by index, formation lists member by member,
// dictionaries in their listing order.
std::vector<TSuperXalObject*> ContainerItems(TSuperXalObject* container) {
    // The pointers are borrowed, and a null entry of an indexed list is kept so that positions
    // match the list's indexes.
    std::vector<TSuperXalObject*> items;
    if (auto* list = dynamic_cast<TSuperNewList_TSuperXalObject*>(container)) {
        for (int i = 0; i < list->GetCount(); ++i) items.push_back(static_cast<TSuperXalObject*>(list->GetItem(i)));
        return items;
    }
    if (auto* formation = dynamic_cast<TFormationListBase*>(container)) {
        TNewList* members = formation->ToNewList();
        for (int i = 0; members && i < members->GetCount(); ++i) items.push_back(static_cast<TSuperXalObject*>(members->GetItem(i)));
        // The list from ToNewList is freed here, once its entries are copied out.
        XalFree(members);
        return items;
    }
    if (auto* dico = dynamic_cast<TXalDico*>(container)) {
        dico->ForEachNode([&](TStDictNode* n) {
            items.push_back(static_cast<TSuperXalObject*>(n->Data));
            return true;
        });
        return items;
    }
    XalForEachContainerItem(
        container, [](TSuperXalObject* item, void* ctx) { static_cast<std::vector<TSuperXalObject*>*>(ctx)->push_back(item); },
        &items);
    return items;
}

// The property of that name in the object's own class: objects of several classes share a
// property by name and type, each reaching it through its own table.
const TXalPropInfo* OwnProp(const TSuperXalObject* o, const TXalPropInfo* p) {
    if (!o || !p) return nullptr;
    // p serves as it is for its owner class and the classes below it; elsewhere a property of the
    // same name is looked up. A different kind or a missing accessor gives null, so callers can
    // skip that object.
    const TXalPropInfo* q = o->GetClassType() == p->Owner || o->GetClassType()->InheritsFrom(p->Owner)
                                ? p
                                : o->GetClassType()->FindProperty(p->Name);
    return q && q->Kind == p->Kind && q->Accessor ? q : nullptr;
}

TSuperXalObject* ObjectValue(const TSuperXalObject* o, const TXalPropInfo* p) {
    const TXalPropInfo* q = OwnProp(o, p);
    return q && q->Kind == TXalPropKind::Object ? q->Accessor->GetObj(o) : nullptr;
}

}  // namespace

// ---- helpers ----

TXalClassRef FindClassByName(const std::string& name) {
    // Exact match of the name; null when no such class is known, which RegisterClassEditor ignores
    // and the reference editors' GetValues takes as no filter.
    for (TXalClassRef c : XalAllClasses())
        if (c->ClassName() == name) return c;
    return nullptr;
}

std::vector<const TXalPropInfo*> CommonProperties(const std::vector<TSuperXalObject*>& objects) {
    std::vector<const TXalPropInfo*> out;
    if (objects.empty() || !objects.front()) return out;
    // The first object's class sets the candidates and their order. A single object keeps all its
    // properties that have an accessor, while a null among the others leaves nothing in common.
    for (const TXalPropInfo* p : objects.front()->GetClassType()->Properties()) {
        if (!p->Accessor) continue;
        bool everywhere = true;
        for (size_t i = 1; i < objects.size() && everywhere; ++i) {
            const TXalPropInfo* q = objects[i] ? objects[i]->GetClassType()->FindProperty(p->Name) : nullptr;
            everywhere = q && q->Accessor && q->Kind == p->Kind && q->ObjectClass == p->ObjectClass &&
                         q->EnumInfo == p->EnumInfo && q->Name == p->Name;
        }
        if (everywhere) out.push_back(p);
    }
    return out;
}

// ---- the standard editor ----

TPropertyEditor::~TPropertyEditor() {
    // Nested editors of lists work on wrappers given to Adopt, so this editor must outlive them.
    for (TSuperXalObject* o : FOwned) XalFree(o);
}

void TPropertyEditor::Initialize(std::vector<TSuperXalObject*> objects, const TXalPropInfo* prop,
                                 const TPropertyEditorRegistry* registry) {
    FObjects = std::move(objects);
    FProp = prop;
    FRegistry = registry;
}

std::string TPropertyEditor::GetName() const { return FProp ? FProp->Name : std::string(); }

uint32_t TPropertyEditor::GetAttributes() const {
    uint32_t a = paMultiSelect | paRevertable;
    if (!FProp || !FProp->CanWrite()) a |= paReadOnly;
    if (FProp && (FProp->Kind == TXalPropKind::Enumeration || FProp->Kind == TXalPropKind::Boolean))
        a |= paValueList | paSortList;
    return a;
}

// Each object is written through its own class's property; one without a writable match is passed
// over silently.
void TPropertyEditor::ForEachOwn(const std::function<void(TSuperXalObject*, const TXalPropAccessor&)>& write) const {
    for (TSuperXalObject* o : FObjects)
        if (const TXalPropInfo* own = OwnProp(o, FProp); own && own->CanWrite()) write(o, *own->Accessor);
}

bool TPropertyEditor::Fail(std::string why) {
    FLastError = std::move(why);
    return false;
}

std::string TPropertyEditor::GetValue() const {
    const TSuperXalObject* o = First();
    const TXalPropInfo* own = OwnProp(o, FProp);
    if (!own) return {};
    const TXalPropAccessor& a = *own->Accessor;
    switch (FProp->Kind) {
    case TXalPropKind::Integer:
    case TXalPropKind::Int64:
        return std::to_string(a.GetOrd(o));
    case TXalPropKind::Char: {
        const int64_t c = a.GetOrd(o);
        // Printable ASCII shows as itself, the rest as a number: 65 gives "A", 9 gives "#9", which
        // SetValue can read back.
        return c >= 32 && c < 127 ? std::string(1, char(c)) : "#" + std::to_string(c);
    }
    case TXalPropKind::Boolean:
        return a.GetOrd(o) ? "True" : "False";
    case TXalPropKind::Enumeration:
        return FProp->EnumInfo ? FProp->EnumInfo->NameOf(a.GetOrd(o)) : std::to_string(a.GetOrd(o));
    case TXalPropKind::Set:
        return SetText(a.GetOrd(o), FProp->EnumInfo);
    case TXalPropKind::Single:
    case TXalPropKind::Double:
        return FloatText(a.GetFloat(o), FProp->Kind == TXalPropKind::Single);
    case TXalPropKind::String:
        return a.GetStr(o);
    case TXalPropKind::Variant:
        return a.GetVariant(o).AsString();
    case TXalPropKind::Object: {
        const TSuperXalObject* v = a.GetObj(o);
        return v ? "(" + v->ClassName() + ")" : std::string();
    }
    }
    return {};
}

// The text is parsed in full before the first write, so a bad text changes no object. On failure
// the reason is kept in FLastError, which is cleared at the start of the call.
bool TPropertyEditor::SetValue(const std::string& text) {
    FLastError.clear();
    if (!FProp || !FProp->CanWrite()) return Fail("La propriété " + GetName() + " est en lecture seule");
    switch (FProp->Kind) {
    case TXalPropKind::Integer:
    case TXalPropKind::Int64: {
        int64_t v = 0;
        if (!ParseInteger(text, v)) return Fail("'" + text + "' n'est pas une valeur entière correcte");
        // The bounds are those of FProp and are used for all the objects written.
        if (v < FProp->OrdMin || v > FProp->OrdMax)
            return Fail("La valeur doit être comprise entre " + std::to_string(FProp->OrdMin) + " et " +
                        std::to_string(FProp->OrdMax));
        ForEachOwn([&](TSuperXalObject* o, const TXalPropAccessor& a) { a.SetOrd(o, v); });
        return true;
    }
    case TXalPropKind::Char: {
        int64_t v = 0;
        // One character is taken as it is, even "#" or a digit. Longer texts need # and a number
        // from 0 to 255: "#65" and "#$41" both give A.
        if (text.size() == 1) v = uint8_t(text[0]);
        else if (!(text.size() > 1 && text[0] == '#' && ParseInteger(text.substr(1), v) && v >= 0 && v <= 255))
            return Fail("'" + text + "' n'est pas un caractère");
        ForEachOwn([&](TSuperXalObject* o, const TXalPropAccessor& a) { a.SetOrd(o, v); });
        return true;
    }
    case TXalPropKind::Boolean:
    case TXalPropKind::Enumeration: {
        int64_t v = 0;
        const std::string t = TrimBlanks(text);
        bool known = false;
        if (FProp->Kind == TXalPropKind::Boolean) {
            if (XalCompareTextAZ(t, "True") == 0) v = 1, known = true;
            else if (XalCompareTextAZ(t, "False") == 0) v = 0, known = true;
        } else if (FProp->EnumInfo) {
            known = FProp->EnumInfo->ValueOf(t, v);
        }
        if (!known) return Fail("'" + text + "' n'est pas une valeur de " + GetName());
        ForEachOwn([&](TSuperXalObject* o, const TXalPropAccessor& a) { a.SetOrd(o, v); });
        return true;
    }
    case TXalPropKind::Set: {
        int64_t mask = 0;
        if (!ParseSet(text, FProp->EnumInfo, mask)) return Fail("'" + text + "' n'est pas un ensemble de " + GetName());
        ForEachOwn([&](TSuperXalObject* o, const TXalPropAccessor& a) { a.SetOrd(o, mask); });
        return true;
    }
    case TXalPropKind::Single:
    case TXalPropKind::Double: {
        double v = 0;
        if (!ParseUserDecimal(text, v)) return Fail("'" + text + "' n'est pas un nombre");
        ForEachOwn([&](TSuperXalObject* o, const TXalPropAccessor& a) { a.SetFloat(o, v); });
        return true;
    }
    case TXalPropKind::String:
        ForEachOwn([&](TSuperXalObject* o, const TXalPropAccessor& a) { a.SetStr(o, text); });
        return true;
    case TXalPropKind::Variant:
        ForEachOwn([&](TSuperXalObject* o, const TXalPropAccessor& a) { a.SetVariant(o, TXalVariant::FromString(text)); });
        return true;
    case TXalPropKind::Object:
        return Fail("La propriété " + GetName() + " ne se saisit pas");
    }
    return false;
}

void TPropertyEditor::GetValues(std::vector<std::string>& values) const {
    values.clear();
    if (!FProp) return;
    if (FProp->Kind == TXalPropKind::Boolean) values = {"False", "True"};
    else if (FProp->Kind == TXalPropKind::Enumeration && FProp->EnumInfo) values = FProp->EnumInfo->Names;
}

void TPropertyEditor::GetProperties(std::vector<std::unique_ptr<TPropertyEditor>>& out) { (void)out; }

void TPropertyEditor::AddCommonProperties(const std::vector<TSuperXalObject*>& objects,
                                          std::vector<std::unique_ptr<TPropertyEditor>>& out) const {
    const TPropertyEditorRegistry fallback;
    const TPropertyEditorRegistry& registry = FRegistry ? *FRegistry : fallback;
    for (const TXalPropInfo* p : CommonProperties(objects)) {
        std::unique_ptr<TPropertyEditor> e = registry.Create(objects, p);
        // With several objects, an editor that cannot work on more than one is left out.
        if (objects.size() > 1 && !(e->GetAttributes() & paMultiSelect)) continue;
        out.push_back(std::move(e));
    }
}

// ---- class editor ----

uint32_t TClassPropertyEditor::GetAttributes() const {
    // Unless each of the objects has a value there are no nested rows, so nothing to unfold.
    return paMultiSelect | paReadOnly | (Values().empty() ? 0u : uint32_t(paSubProperties));
}

std::string TClassPropertyEditor::GetValue() const {
    // Names the declared class, not that of the value held.
    return FProp && FProp->ObjectClass ? "(" + FProp->ObjectClass->ClassName() + ")" : std::string();
}

bool TClassPropertyEditor::SetValue(const std::string& text) {
    (void)text;
    return Fail("La propriété " + GetName() + " ne se saisit pas");
}

std::vector<TSuperXalObject*> TClassPropertyEditor::Values() const {
    std::vector<TSuperXalObject*> values;
    for (TSuperXalObject* o : FObjects) {
        TSuperXalObject* v = ObjectValue(o, FProp);
        // One missing value empties the result, so in a non-empty one values[k] belongs to
        // FObjects[k]; StillHolds relies on that.
        if (!v) return {};
        values.push_back(v);
    }
    return values;
}

void TClassPropertyEditor::GetProperties(std::vector<std::unique_ptr<TPropertyEditor>>& out) {
    const std::vector<TSuperXalObject*> values = Values();
    if (values.empty()) return;
    // out may already hold other rows; those from this index on are the ones to guard.
    const size_t first = out.size();
    AddCommonProperties(values, out);
    // The nested rows read these values: they stand while every holder still holds its own.
    const TXalPropInfo* prop = FProp;
    const std::vector<TSuperXalObject*> holders = FObjects;
    // The test copies holders and values, so it does not need this editor. It compares addresses
    // and does not look into the old value; the holders themselves must still live.
    for (size_t i = first; i < out.size(); ++i)
        out[i]->StillHolds = [prop, holders, values] {
            for (size_t k = 0; k < holders.size(); ++k)
                if (ObjectValue(holders[k], prop) != values[k]) return false;
            return true;
        };
}

// ---- reference editors ----

uint32_t TXalPropertyEditor::GetAttributes() const {
    uint32_t a = paValueList | paMultiSelect | paSortList | paReadOnly | paRevertable;
    // Read-only is set in all cases; what write access decides is whether a list of names is
    // offered.
    if (!FProp || !FProp->CanWrite()) a &= ~uint32_t(paValueList);
    return a;
}

std::string TXalPropertyEditor::GetValue() const {
    const TSuperXalObject* v = ObjectValue(First(), FProp);
    return v ? GetQDLName(v) : "(valeur à modifier)";
}

bool TXalPropertyEditor::SetValue(const std::string& name) {
    FLastError.clear();
    if (!FProp || FProp->Kind != TXalPropKind::Object || !FProp->CanWrite())
        return Fail("La propriété " + GetName() + " est en lecture seule");
    TQDLDatabase* db = TQDLDatabase::Global();
    // An empty name or no database gives null, and the loop then stores null in the objects.
    TSuperXalObject* chosen = db && !name.empty() ? db->FindObject(name) : nullptr;
    if (chosen && FProp->ObjectClass && !chosen->GetClassType()->InheritsFrom(FProp->ObjectClass))
        return Fail(name + " n'est pas un " + FProp->ObjectClass->ClassName());
    for (TSuperXalObject* o : FObjects) {
        // A property that owns its value frees it with its holder: it gets a copy of its own, the
        // named object stays the database's.
        TSuperXalObject* v = chosen;
        if (chosen && FProp->OwnsObject()) {
            try {
                v = chosen->Clone();
            } catch (const std::exception& e) {
                // Objects handled earlier in the loop keep their new value.
                return Fail(name + " ne se copie pas : " + e.what());
            }
        }
        // A copy that could not be stored has no holder, so it is freed here; chosen itself is
        // not.
        if (!XalStoreObjectProp(o, OwnProp(o, FProp), v) && v != chosen) XalFree(v);
    }
    return true;
}

void TXalPropertyEditor::GetValues(std::vector<std::string>& values) const {
    values.clear();
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return;
    // The callback has no captures and gets its filter and output through this struct. A null Kept
    // lets objects of all classes through.
    struct TWalk {
        TXalClassRef Kept;
        std::vector<std::string>* Out;
    } walk{KeptClass(), &values};
    for (const std::string& ns : Namespaces())
        db->ForEachInNamespace(ns, true,
                               [](void* data, TSuperXalObject* o, const std::string& fullName) {
                                   auto* w = static_cast<TWalk*>(data);
                                   if (o && (!w->Kept || o->GetClassType()->InheritsFrom(w->Kept))) w->Out->push_back(fullName);
                               },
                               &walk);
    // The same name can come from more than one namespace; std::unique removes neighbours only,
    // hence the sort first.
    std::sort(values.begin(), values.end(), LessNoCase);
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

TXalClassRef TTypeWarriorProperty::KeptClass() const { return FindClassByName("TTypeWarrior"); }
TXalClassRef TScriptDefinitionProperty::KeptClass() const { return FindClassByName("TScriptDefinition"); }
TXalClassRef TConditionProperty::KeptClass() const { return FindClassByName("TCondition"); }
TXalClassRef TEffetProperty::KeptClass() const { return FindClassByName("TEffetDescriptor"); }

// ---- objects ----

std::string TSuperXalObjectProperty::GetName() const {
    const std::string n = TClassPropertyEditor::GetName();
    // Elements shown through TObjectBidon carry the property name "_Contenu_"; the row shows
    // brackets instead.
    return n == "_Contenu_" ? "[]" : n;
}

uint32_t TSuperXalObjectProperty::GetAttributes() const { return TClassPropertyEditor::GetAttributes(); }

std::string TSuperXalObjectProperty::GetValue() const {
    const TSuperXalObject* v = ObjectValue(First(), FProp);
    // Without a value the declared class is shown after nil; with one, the actual class follows
    // the name, as in "Name (TCamp)".
    if (!v) return "nil   " + TClassPropertyEditor::GetValue();
    const std::string name = GetQDLName(v);
    const std::string cls = "(" + v->ClassName() + ")";
    return name.empty() ? cls : name + " " + cls;
}

// ---- lists and dictionaries ----

uint32_t TNewListProperty::GetAttributes() const {
    // The first object decides, and a container without elements can be unfolded too.
    return paMultiSelect | paReadOnly | (ObjectValue(First(), FProp) ? uint32_t(paSubProperties) : 0u);
}

void TNewListProperty::GetProperties(std::vector<std::unique_ptr<TPropertyEditor>>& out) {
    // The container's own properties come first, then one wrapped element after another. The
    // properties are those common to all the objects' containers, the elements those of the first
    // object's container alone.
    TClassPropertyEditor::GetProperties(out);
    TSuperXalObject* holder = First();
    TSuperXalObject* list = ObjectValue(holder, FProp);
    if (!list) return;
    const std::vector<TSuperXalObject*> items = ContainerItems(list);
    const TXalPropInfo* prop = FProp;
    for (size_t k = 0; k < items.size(); ++k) {
        auto* wrapper = XalNew<TObjectBidon>();
        wrapper->_Contenu_ = items[k];
        // The row's editor reads the wrapper, so the wrapper stays with this editor instead of
        // ending with the loop.
        Adopt(wrapper);
        const size_t first = out.size();
        AddCommonProperties({wrapper}, out);
        TSuperXalObject* item = items[k];
        // The row stands while position k of the same container holds the same element. Putting X
        // before {A, B} ends both rows, since position 0 now holds X and 1 holds A; removing B
        // ends the second alone. The container's address is compared before it is walked, so a
        // replaced one is not touched.
        for (size_t i = first; i < out.size(); ++i)
            out[i]->StillHolds = [holder, prop, list, k, item] {
                if (ObjectValue(holder, prop) != list) return false;
                const std::vector<TSuperXalObject*> now = ContainerItems(list);
                return k < now.size() && now[k] == item;
            };
    }
}

uint32_t TNewStringListProperty::GetAttributes() const {
    const auto* l = dynamic_cast<const TNewStringList*>(ObjectValue(First(), FProp));
    return paMultiSelect | paReadOnly | (l && l->GetCount() > 0 ? uint32_t(paSubProperties) : 0u);
}

namespace {

// A string of a list shown through a string value: what is typed goes back into the list.
class TListStringEditor : public TPropertyEditor {
public:
    TListStringEditor(TNewStringList* list, int index) : FList(list), FIndex(index) {}
    bool SetValue(const std::string& text) override {
        // The base class checks the text and writes the wrapper, which the row reads; the list is
        // changed when that succeeded.
        if (!TPropertyEditor::SetValue(text)) return false;
        FList->PutString(FIndex, text);
        return true;
    }

private:
    TNewStringList* FList;
    int FIndex;
};

}  // namespace

void TNewStringListProperty::GetProperties(std::vector<std::unique_ptr<TPropertyEditor>>& out) {
    TSuperXalObject* holder = First();
    auto* list = dynamic_cast<TNewStringList*>(ObjectValue(holder, FProp));
    if (!list) return;
    const TXalPropInfo* prop = FProp;
    for (int k = 0; k < list->GetCount(); ++k) {
        TXALBString* wrapper = TXALBString::CreateValue(list->GetString(k));
        Adopt(wrapper);
        for (const TXalPropInfo* p : CommonProperties({wrapper})) {
            auto e = std::make_unique<TListStringEditor>(list, k);
            e->Initialize({wrapper}, p, FRegistry);
            const int count = list->GetCount();
            // The count is compared and not the texts, so an edit in place leaves the rows
            // standing, while a string added or removed ends them before FIndex can point at the
            // wrong one.
            e->StillHolds = [holder, prop, list, count] { return ObjectValue(holder, prop) == list && list->GetCount() == count; };
            out.push_back(std::move(e));
        }
    }
}

// ---- folders and layers ----

uint32_t TShortDirectoryProperty::GetAttributes() const { return TPropertyEditor::GetAttributes() | paDialog; }

bool TShortDirectoryProperty::Edit() {
    if (!FProp || FProp->Kind != TXalPropKind::String || !FProp->CanWrite()) return false;
    platform::forms::TFolderDialog dialog;
    dialog.InitialPath = GetValue();
    if (!dialog.Execute()) return false;
    std::string folder = dialog.Path();
    const TDirectoryManager* dm = DirectoryManager();
    // A leading slash or backslash, or a colon in second place as in "C:\Maps", counts as
    // absolute. Other paths get the root in front as it is, with no separator added.
    const bool absolute = !folder.empty() && (folder[0] == '/' || folder[0] == '\\' || (folder.size() > 1 && folder[1] == ':'));
    if (dm && !absolute) folder = dm->GetRoot() + folder;
    return TPropertyEditor::SetValue(folder);
}

bool TRangeForEditionCalqueProperty::SetValue(const std::string& text) {
    FLastError.clear();
    int64_t v = 0;
    if (!ParseInteger(text, v)) return Fail("'" + text + "' n'est pas une valeur entière correcte");
    // Out of range falls back to kMin on both sides, not to the nearer bound. The base class then
    // checks the property's own bounds.
    if (v < kMin || v > kMax) v = kMin;
    return TPropertyEditor::SetValue(std::to_string(v));
}

// ---- registry ----

void TPropertyEditorRegistry::RegisterClassEditor(TXalClassRef cls, TFactory factory) {
    // A class that FindClassByName did not find comes as null and is skipped.
    if (cls) FClasses.push_back({cls, std::move(factory)});
}

void TPropertyEditorRegistry::RegisterPropertyType(const std::string& propName, TXalPropKind kind, const std::string& typeName) {
    FTypes.push_back({propName, kind, typeName});
}

void TPropertyEditorRegistry::RegisterTypeEditor(const std::string& typeName, TFactory factory) {
    FTypeEditors.emplace_back(typeName, std::move(factory));
}

void TPropertyEditorRegistry::Clear() {
    FClasses.clear();
    FTypes.clear();
    FTypeEditors.clear();
    // Lets RegisterPropertyEditors fill the shared registry again.
    FRegistered = false;
}

std::unique_ptr<TPropertyEditor> TPropertyEditorRegistry::Create(const std::vector<TSuperXalObject*>& objects,
                                                                 const TXalPropInfo* prop) const {
    std::unique_ptr<TPropertyEditor> e;
    if (prop->Kind == TXalPropKind::Object) {
        // The nearest class of the declared class's ancestry; the newest registration wins.
        for (TXalClassRef c = prop->ObjectClass; c && !e; c = c->ClassParent())
            for (auto it = FClasses.rbegin(); it != FClasses.rend() && !e; ++it)
                if (it->Class == c) e = it->Factory();
        // Reached when no class in the ancestry is registered or the property declares none.
        if (!e) e = std::make_unique<TClassPropertyEditor>();
    } else {
        // Types are tried in the order registered, and one whose type has no editor is passed
        // over. Within FTypeEditors the scan runs to the end, so the newest factory of a type
        // wins.
        for (const TTypeEntry& t : FTypes) {
            if (t.Kind != prop->Kind || XalCompareTextAZ(t.PropName, prop->Name) != 0) continue;
            for (const auto& te : FTypeEditors)
                if (te.first == t.TypeName) e = te.second();
            if (e) break;
        }
        if (!e) e = std::make_unique<TPropertyEditor>();
    }
    e->Initialize(objects, prop, this);
    return e;
}

TPropertyEditorRegistry& PropertyEditorRegistry() {
    // Made on first use and never deleted, so it stays usable while other statics are destroyed at
    // exit.
    static TPropertyEditorRegistry& registry = *new TPropertyEditorRegistry;
    return registry;
}

namespace {
template <class E> TPropertyEditorRegistry::TFactory Make() {
    return [] { return std::unique_ptr<TPropertyEditor>(new E()); };
}
}  // namespace

// Guarded by the registry's flag, so later calls do nothing until Clear. Classes are looked up by
// name, so they must be known to XalAllClasses by then.
void RegisterPropertyEditors() {
    TPropertyEditorRegistry& r = PropertyEditorRegistry();
    if (r.Registered()) return;
    r.SetRegistered();
    r.RegisterClassEditor(FindClassByName("TCamp"), Make<TCampProperty>());
    r.RegisterClassEditor(FindClassByName("TTypeWarrior"), Make<TTypeWarriorProperty>());
    r.RegisterClassEditor(FindClassByName("TScriptDefinition"), Make<TScriptDefinitionProperty>());
    r.RegisterClassEditor(FindClassByName("TFormationList"), Make<TFormationListProperty>());
    r.RegisterClassEditor(FindClassByName("TCondition"), Make<TConditionProperty>());
    r.RegisterClassEditor(FindClassByName("TNewList"), Make<TNewListProperty>());
    r.RegisterClassEditor(FindClassByName("TNewStringList"), Make<TNewStringListProperty>());
    // Catches the object classes without a nearer entry. Its place in the order does not matter,
    // as Create goes from the declared class upwards.
    r.RegisterClassEditor(TSuperXalObject::StaticClass(), Make<TSuperXalObjectProperty>());
    r.RegisterClassEditor(FindClassByName("TEffetDescriptor"), Make<TEffetProperty>());
    // Folders and layers are plain strings and integers in the property tables: their type
    // comes from the property's name.
    r.RegisterTypeEditor("TShortDirectory", Make<TShortDirectoryProperty>());
    r.RegisterPropertyType("Objets3DDirectory", TXalPropKind::String, "TShortDirectory");
    r.RegisterPropertyType("EffetMapDirectory", TXalPropKind::String, "TShortDirectory");
    r.RegisterTypeEditor("TRangeForEditionCalque", Make<TRangeForEditionCalqueProperty>());
    // Name and kind must both match: an Integer called EditionCalque gets this editor, a String of
    // that name the standard one.
    r.RegisterPropertyType("EditionCalque", TXalPropKind::Integer, "TRangeForEditionCalque");
    r.RegisterClassEditor(FindClassByName("TQDLDatabaseCodec"), Make<TQDLDatabaseCodecProperty>());
    r.RegisterClassEditor(FindClassByName("TNationalite"), Make<TNationaliteProperty>());
    r.RegisterClassEditor(FindClassByName("TXalDico"), Make<TXalDicoProperty>());
}
