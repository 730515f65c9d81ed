/*
 * Walks objects and tells a stream what to write: for each one a beginning, its published
 * properties, its extra properties and an end. An object met as a property or item becomes a
 * reference by name or record position, a list or dictionary of items, or a nested object written
 * in place. The set of objects in progress stops cycles among unnamed objects and also shows how
 * deep the walk is. Most values equal to their default are left out, so a reader has to start from
 * the same defaults.
 */
#include "qdl/binary/QDLUniversal_Save.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/text/NewStringList.h"
#include "qdl/binary/QDLBinFormat.h"
#include "qdl/binary/SavedObjectListManager.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/MemQDLTreeBinary.h"
#include "qdl/model/QDLPropertyAccess.h"
#include "qdl/model/XALBObjects.h"

XAL_IMPLEMENT_CLASS(TQDLUniversal_Save)
XAL_MARK_INTERNAL(TQDLUniversal_Save)

namespace {
TQDLUniversal_Save* gWalker = nullptr;

// Decides between a reference and writing in place. Being in the database is not enough, the name
// must not be empty; with no database nothing counts as named and objects are written where they
// are met.
bool IsNamed(const TSuperXalObject* o) {
    TQDLDatabase* db = TQDLDatabase::Global();
    return db && o->IsInQDLDatabase() && !db->GetObjectName(o).empty();
}

// Compares bytes, not numbers: a float of negative zero has its sign bit set, so it does not count
// as zero and is written.
bool AllZero(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// An extra property the reader could store back: a field, or accessors with a setter.
bool ExtraWritable(const TSuperXalObject* o, const TXalExtraPropInfo* x) {
    return x->Accessor && (x->Accessor->Field(o) != nullptr || x->Accessor->HasSetter());
}

struct TItemCtx {
    TQDLUniversal_Save* Walker;
    TQDLUniversalStream* Stream;
};
}  // namespace

TQDLUniversal_Save* QDLUniversalSave() {
    // One walker serves every caller, so its set of objects in progress is shared too and must be
    // empty again after each save, even a failed one.
    if (!gWalker) gWalker = XalNew<TQDLUniversal_Save>();
    return gWalker;
}

void TQDLUniversal_Save::WriteObjects(const std::vector<TSuperXalObject*>& objects, TQDLUniversalStream& s) {
    // Counts the objects that are not null, in step with the positions WriteToMemory gives out, so
    // that a reference can tell earlier records from later ones.
    s.CurrentRecord = 0;
    for (TSuperXalObject* o : objects)
        if (o) {
            // A template becomes a tree only when the stream asks for it; otherwise it is written
            // like any other object. Either way it takes up one record position.
            if (auto* t = dynamic_cast<TMemQDLTemplate*>(o); t && s.WritesTemplateTrees) WriteTemplateTree(t, s);
            else WriteObject(o, s.GetSaveName(o), s);
            ++s.CurrentRecord;
        }
    s.CurrentRecord = -1;
}

void TQDLUniversal_Save::WriteTemplateTree(const TMemQDLTemplate* t, TQDLUniversalStream& s) {
    std::string tree;
    // The table's key, less the namespace the file is read into, as the names of its objects.
    const std::string key = t->GetKey().empty() ? t->GetName() : s.StripSavePrefix(t->GetKey());
    // The whole tree is built before the head is written, so a refused template leaves no half
    // record behind. The exception ends the save.
    if (!WriteMemQDLTemplateTree(t, key, tree))
        throw EQDLBinWriteError("the template [" + t->GetName() + "] holds what its binary form does not carry");
    s.WriteHead(QDLBIN_TAG_TEMPLATE_TREE, TQDLBinHead{});
    s.WriteString(tree);
}

void TQDLUniversal_Save::WriteObject(TSuperXalObject* o, const std::string& name, TQDLUniversalStream& s) {
    if (s.Manager) s.Manager->CollectWritten(o);
    // The walker outlives each write: a write refused anywhere in the object (a class the form
    // has no number for included) must not leave it marked, or the next writes would take it
    // for one still in progress.
    struct TInProgress {
        std::unordered_set<const TSuperXalObject*>& Set;
        const TSuperXalObject* O;
        ~TInProgress() { Set.erase(O); }
    };
    // Marked before any property is written, so that a property leading back to this object is
    // caught in WriteObjectValue.
    FInProgress.insert(o);
    const TInProgress inProgress{FInProgress, o};
    TXalClassRef cls = o->GetClassType();
    s.BeginObject(cls, name);
    const TXalTypeInfo* ti = FindTypeInfo(cls);
    WritePublishedProperties(o, ti, s);
    // Published properties come from the class itself and are written even without type
    // information; the extra ones are listed only there.
    if (ti) WriteExtraProperties(o, ti, s);
    s.EndObject();
    if (s.Manager) s.Manager->ObjectDone();
}

void TQDLUniversal_Save::WriteOrdinal(const TQDLBinHead& head, int64_t v, TQDLUniversalStream& s) {
    // Picks the narrowest form that holds the value: 200 goes as a byte, 300 as a word, 70000 as
    // an integer. Byte and word are unsigned, so -1 takes the full 32-bit integer.
    if (v >= 0 && v <= 255) {
        s.WriteHead(QDLBIN_TAG_BYTE, head);
        s.WriteByte(uint8_t(v));
    } else if (v >= 0 && v <= 65535) {
        s.WriteHead(QDLBIN_TAG_WORD, head);
        s.WriteWord(uint16_t(v));
    } else if (v >= INT32_MIN && v <= INT32_MAX) {
        s.WriteHead(QDLBIN_TAG_INTEGER, head);
        s.WriteInt32(int32_t(v));
    } else if (v <= int64_t(UINT32_MAX) && head.Published && head.Published->OrdMax == int64_t(UINT32_MAX)) {
        // An unsigned 32-bit field (a pack's checksum) is a 32-bit integer to the format: its
        // bits go under the integer tag, and the reader takes them back by the field's range.
        s.WriteHead(QDLBIN_TAG_INTEGER, head);
        // For example 4294967295 is stored as -1, which has the same 32 bits.
        s.WriteInt32(int32_t(uint32_t(v)));
    } else {
        // Beyond 32 bits (an unsigned 32-bit field): the 64-bit tag keeps every bit.
        s.WriteHead(QDLBIN_TAG_INT64, head);
        s.WriteInt64(v);
    }
}

void TQDLUniversal_Save::WritePublishedProperties(TSuperXalObject* o, const TXalTypeInfo* ti, TQDLUniversalStream& s) {
    TXalClassRef cls = o->GetClassType();
    for (const TXalPropInfo* p : cls->Properties()) {
        // What the reader could not store back is not written.
        if (p->Special || !p->CanWrite() || !p->IsStored(o)) continue;
        // The class of the object goes along because the property's dictionary entry takes it as
        // owner if this is the property's first use in the save.
        const TQDLBinHead head{p, nullptr, cls};
        const TXalPropAccessor& a = *p->Accessor;
        switch (p->Kind) {
            case TXalPropKind::Integer:
            case TXalPropKind::Enumeration:
            case TXalPropKind::Set:
            case TXalPropKind::Char: {
                // A char travels as its code, which the reader stores back as an ordinal.
                const int64_t v = a.GetOrd(o);
                // Left out when it equals the default, so changing a default changes what existing
                // data without the value means.
                if (v != EffectivePropDefault(p)) WriteOrdinal(head, v, s);
                break;
            }
            case TXalPropKind::Boolean: {
                // Both sides are reduced to 0 or 1 before they are compared, so a stored 5 equals
                // a default of 1 and is left out.
                const int64_t v = a.GetOrd(o) != 0;
                if (v == (EffectivePropDefault(p) != 0)) break;
                s.WriteHead(QDLBIN_TAG_BOOLEAN, head);
                s.WriteByte(uint8_t(v));
                break;
            }
            case TXalPropKind::Int64: {
                const int64_t v = a.GetOrd(o);
                if (v == EffectivePropDefault(p)) break;
                s.WriteHead(QDLBIN_TAG_INT64, head);
                s.WriteInt64(v);
                break;
            }
            case TXalPropKind::Single: {
                const float v = float(a.GetFloat(o));
                // The default is narrowed to float first. A default of 0.1 held as a double
                // differs from 0.1 as a float, and an unchanged value would otherwise be written
                // each time.
                if (v == float(p->HasDefault ? p->FloatDefault : 0.0)) break;
                s.WriteHead(QDLBIN_TAG_FLOAT, head);
                s.WriteSingle(v);
                break;
            }
            case TXalPropKind::Double: {
                const double v = a.GetFloat(o);
                if (v == (p->HasDefault ? p->FloatDefault : 0.0)) break;
                // A double goes under the date tag whatever it stands for, as its eight bytes.
                s.WriteHead(QDLBIN_TAG_DATE, head);
                s.WriteDouble(v);
                break;
            }
            case TXalPropKind::String: {
                const std::string v = a.GetStr(o);
                // Strings are tested for being empty, not against a default, so an empty string
                // leaves no trace in the record.
                if (v.empty()) break;
                s.WriteHead(QDLBIN_TAG_STRING, head);
                s.WriteString(v);
                break;
            }
            case TXalPropKind::Object: WriteObjectProperty(o, p, ti, s); break;
            case TXalPropKind::Variant: {
                // By the variant's type, never its raw record; an object does not travel in one.
                const TXalVariant v = a.GetVariant(o);
                // Skipped before the head, so neither case leaves a tag without a value.
                if (v.IsEmpty() || v.Tag() == TXalVariant::TTag::Object) break;
                s.WriteHead(QDLBIN_TAG_VARIANT, head);
                uint8_t type = 0;
                // The type byte tells the reader what follows: 1 an eight-byte integer, 2 an
                // eight-byte float, 3 a single byte, 4 text. A kind not listed here falls under 4
                // and goes as its text.
                switch (v.Tag()) {
                    case TXalVariant::TTag::Int: type = 1; break;
                    case TXalVariant::TTag::Float: type = 2; break;
                    case TXalVariant::TTag::Bool: type = 3; break;
                    default: type = 4; break;
                }
                s.WriteByte(type);
                if (type == 1) s.WriteInt64(v.AsInt());
                else if (type == 2) s.WriteDouble(v.AsFloat());
                else if (type == 3) s.WriteByte(v.AsBool() ? 1 : 0);
                else s.WriteString(v.AsString());
                break;
            }
        }
    }
}

void TQDLUniversal_Save::WriteObjectProperty(TSuperXalObject* o, const TXalPropInfo* p, const TXalTypeInfo* ti,
                                             TQDLUniversalStream& s) {
    const TQDLBinHead head{p, nullptr, o->GetClassType()};
    // Only the tag and the property's number are written. The father is neither read nor followed,
    // so the walk does not climb back up through it, and the tag appears even when there is none.
    if (ti && ti->IsFatherProperty(p)) {
        s.WriteHead(QDLBIN_TAG_FATHER, head);
        return;
    }
    TSuperXalObject* v = p->Accessor->GetObj(o);
    // A null object is left out altogether, which is possible for a property but not for a list
    // item, whose place has been counted.
    if (v) WriteObjectValue(head, v, s);
}

void TQDLUniversal_Save::WriteObjectValue(const TQDLBinHead& head, TSuperXalObject* v, TQDLUniversalStream& s) {
    // An item has no property in its head. Its list has already written a count, so an item must
    // produce something even when empty, while an empty list in a property can be skipped.
    const bool item = !head.Published;
    TXalClassRef cls = v->GetClassType();
    // A list or map of the very class its property declares is what a list or map literal made
    // for it: written as its items, and built again in that class when read. Written as an
    // object, its items would be lost.
    const bool declared = !item && head.Published->ObjectClass == cls;
    // The exact class is required: a subclass of these number lists goes on to the tests below.
    if (cls == TIntegerList::StaticClass() || cls == TSingleList::StaticClass()) {
        const bool ints = cls == TIntegerList::StaticClass();
        const int n = static_cast<TSuperNewList*>(v)->GetCount();
        if (n == 0 && !item) return;
        s.WriteHead(ints ? QDLBIN_TAG_INTEGERLIST : QDLBIN_TAG_SINGLELIST, head);
        s.WriteCount(n);
        for (int i = 0; i < n; ++i) {
            if (ints) s.WriteInt32(static_cast<TIntegerList*>(v)->GetItem(i));
            else s.WriteSingle(static_cast<TSingleList*>(v)->GetItem(i));
        }
        return;
    }
    // A subclass of the plain list is written as bare items only when the property declares that
    // very class, since nothing in the record would tell the reader which class to build.
    if (cls == TNewList::StaticClass() || (declared && cls->InheritsFrom(TNewList::StaticClass()))) {
        auto* list = static_cast<TNewList*>(v);
        if (list->GetCount() == 0 && !item) return;
        s.WriteHead(QDLBIN_TAG_OBJECTLIST, head);
        WriteList(list, s);
        return;
    }
    if (cls->InheritsFrom(TFormationListBase::StaticClass())) {
        auto* f = static_cast<TFormationListBase*>(v);
        if (f->Count() == 0 && !item) return;
        s.WriteHead(QDLBIN_TAG_FORMATIONLIST, head);
        // Subclasses all come through here, so the class is written for the reader to know which
        // one to build.
        s.WriteClass(cls);
        std::vector<TSuperXalObject*> members;
        XalForEachContainerItem(v, [](TSuperXalObject* m, void* ctx) { static_cast<std::vector<TSuperXalObject*>*>(ctx)->push_back(m); },
                                &members);
        // The count precedes the members, so they are gathered first and the count is taken from
        // what was gathered.
        s.WriteCount(int32_t(members.size()));
        for (TSuperXalObject* m : members) WriteItem(m, s);
        return;
    }
    if (cls == TNewStringList::StaticClass()) {
        auto* l = static_cast<TNewStringList*>(v);
        if (l->GetCount() == 0 && !item) return;
        s.WriteHead(QDLBIN_TAG_STRINGLIST, head);
        s.WriteCount(l->GetCount());
        for (int i = 0; i < l->GetCount(); ++i) s.WriteString(l->GetString(i));
        return;
    }
    if (cls == TXalDico::StaticClass() || (declared && cls->InheritsFrom(TXalDico::StaticClass()))) {
        auto* d = static_cast<TXalDico*>(v);
        if (d->GetCount() == 0 && !item) return;
        s.WriteHead(QDLBIN_TAG_DICO, head);
        // By key, so the bytes do not depend on the table's size; entries of one key go oldest
        // first, so the newest is still the one found once read back.
        std::vector<TStDictNode*> nodes;
        d->ForEachNode([&](TStDictNode* n) {
            nodes.push_back(n);
            return true;
        });
        // The sort must be stable: it keeps the visiting order within one key, which the loop
        // below then reverses.
        std::stable_sort(nodes.begin(), nodes.end(), [](TStDictNode* a, TStDictNode* b) { return a->Key() < b->Key(); });
        for (size_t i = 0; i < nodes.size();) {
            size_t j = i + 1;
            while (j < nodes.size() && nodes[j]->Key() == nodes[i]->Key()) ++j;
            // Given a2, a1 for key a with a2 the newer, followed by b1, the run from i to j is
            // turned round and the order becomes a1, a2, b1.
            std::reverse(nodes.begin() + long(i), nodes.begin() + long(j));
            i = j;
        }
        s.WriteCount(int32_t(nodes.size()));
        for (TStDictNode* n : nodes) {
            s.WriteString(std::string(n->Key()));
            auto* value = static_cast<TSuperXalObject*>(n->Data);
            // The entry is already counted and its key written, so a missing value needs a nil to
            // keep the reader in step.
            if (value) WriteItem(value, s);
            else s.WriteHead(QDLBIN_TAG_NIL, {});
        }
        return;
    }
    // A named object is never written inside another one, just referred to, so cycles through
    // named objects end here.
    if (IsNamed(v)) {
        // A property that refers to an object of this file's records gives the record: one read
        // before, or any one from a top-level object's own properties (a nested object may be
        // gone by the time the later records are read).
        if (const TXalPropInfo* p = head.Published; p && p->Kind == TXalPropKind::Object && !p->OwnsObject())
            if (const int32_t record = s.RecordOf(v); record >= 0 && (record < s.CurrentRecord || FInProgress.size() == 1)) {
                // While record 2 is written, a reference to record 0 gives its position from any
                // depth. One to record 5 does so only if the top-level object alone is in
                // progress; from a nested object it goes by name.
                s.WriteHead(QDLBIN_TAG_RECORD_REF, head);
                s.WriteInt32(record);
                return;
            }
        s.WriteHead(QDLBIN_TAG_NAMEREF, head);
        // The same prefix stripping applies as for the record's own name in WriteObjects, so
        // reference and record agree.
        s.WriteName(s.GetSaveName(v));
        return;
    }
    // Following an unnamed object that is still being written would recurse without end. A
    // property is then left out, while an item becomes a nil because its list has counted it.
    if (v->ReservedFunc30() || FInProgress.count(v)) {
        if (item) s.WriteHead(QDLBIN_TAG_NIL, {});
        return;
    }
    // The extra tag carries the property's number. An item has no number to carry and goes
    // straight to the nested object.
    if (!item) s.WriteHead(QDLBIN_TAG_EMBEDDED_OBJECT, head);
    WriteNestedObject(v, s);
}

void TQDLUniversal_Save::WriteList(TNewList* list, TQDLUniversalStream& s) {
    // A null list is written as a count of 0, which WriteExtraProperties relies on. After the
    // count, each entry must produce exactly one item, null entries included.
    const int n = list ? list->GetCount() : 0;
    s.WriteCount(n);
    for (int i = 0; i < n; ++i) {
        TSuperXalObject* v = list->GetItem(i);
        if (v) WriteItem(v, s);
        else s.WriteHead(QDLBIN_TAG_NIL, {});
    }
}

void TQDLUniversal_Save::WriteItem(TSuperXalObject* v, TQDLUniversalStream& s) {
    if (IsNamed(v)) {
        // An item that is the object of an earlier record of this file gives the record.
        if (const int32_t record = s.RecordOf(v); record >= 0 && record < s.CurrentRecord) {
            s.WriteHead(QDLBIN_TAG_RECORD_REF, {});
            s.WriteInt32(record);
            return;
        }
        // The current record and later ones go by name: the exception that lets a top-level
        // object's property point ahead does not apply to items.
        s.WriteHead(QDLBIN_TAG_NAMEREF, {});
        s.WriteName(s.GetSaveName(v));
        return;
    }
    // Typed values have compact forms of their own, so they are sorted out before the general
    // case.
    if (auto* t = dynamic_cast<const TXALBBase*>(v)) {
        WriteTypedItem(t, s);
        return;
    }
    // The empty head marks the value as an item, so even an empty list or a cycle writes
    // something.
    WriteObjectValue({}, v, s);
}

void TQDLUniversal_Save::WriteTypedItem(const TXALBBase* v, TQDLUniversalStream& s) {
    const TQDLBinHead none{};
    // The reference takes precedence: only its name is written, not the value the object holds at
    // the moment.
    if (v->HasDynamicReference()) {
        s.WriteHead(QDLBIN_TAG_REFERENCE, none);
        s.WriteName(v->DynamicReference());
        return;
    }
    // The kinds whose own binary form is missing or narrower than the value.
    if (auto* e = dynamic_cast<const TXALBExtended*>(v)) {
        uint8_t raw[10];
        // Always ten bytes, whatever size a long double has on the host.
        EncodeExtended80(e->FValue, raw);
        s.WriteHead(QDLBIN_TAG_EXTENDED, none);
        s.WriteBytes(raw, 10);
        return;
    }
    if (auto* c = dynamic_cast<const TXALD3DColor*>(v)) {
        s.WriteHead(QDLBIN_TAG_D3DCOLOR, none);
        s.WriteInt32(int32_t(c->FColor));
        return;
    }
    if (auto* c = dynamic_cast<const TXALD3DColorNoAlpha*>(v)) {
        s.WriteHead(QDLBIN_TAG_D3DCOLOR_NOALPHA, none);
        // Three bytes, low one first: 0xFF112233 gives the byte 0x33 and the word 0x1122, and the
        // cast drops the top byte.
        s.WriteByte(uint8_t(c->FColor));
        s.WriteWord(uint16_t(c->FColor >> 8));
        return;
    }
    if (auto* p = dynamic_cast<const TXALBBytePacket*>(v)) {
        // The tag tells the reader whether one count or two come before the bytes: the element
        // count is present only when it is not 0, the size in bytes in both forms.
        s.WriteHead(p->ElementCount ? QDLBIN_TAG_COUNTED_BYTEPACKET : QDLBIN_TAG_BYTEPACKET, none);
        if (p->ElementCount) s.WriteCount(p->ElementCount);
        s.WriteCount(p->Size());
        s.WriteBytes(p->Bytes(), size_t(p->Size()));
        return;
    }
    if (auto* r = dynamic_cast<const TXALBSuperXalObject*>(v)) {
        // A wrapped object travels only as a name. Without one, a nil keeps its place in the list.
        if (r->FValue && IsNamed(r->FValue)) {
            s.WriteHead(QDLBIN_TAG_NAMEREF, none);
            s.WriteName(s.GetSaveName(r->FValue));
        } else {
            s.WriteHead(QDLBIN_TAG_NIL, none);
        }
        return;
    }
    // Every item is written so the count matches: a value without a binary form is a nil.
    if (!s.WriteTypedValue(v)) s.WriteHead(QDLBIN_TAG_NIL, none);
}

void TQDLUniversal_Save::WriteExtraProperties(TSuperXalObject* o, const TXalTypeInfo* ti, TQDLUniversalStream& s) {
    TXalClassRef cls = o->GetClassType();
    for (const TXalExtraPropInfo* x : ti->Props()) {
        if (!ExtraWritable(o, x)) continue;
        const TQDLBinHead head{nullptr, x, cls};
        // Must hold the largest value read into it: a kind with a Size above 64 needs a bigger
        // buffer.
        uint8_t raw[64] = {};
        switch (x->Kind) {
            case TXalExtraKind::Vector:
            case TXalExtraKind::Matrix:
            case TXalExtraKind::TripleInt:
            case TXalExtraKind::RGBA:
            case TXalExtraKind::Vertex: {
                XalReadExtraProp(o, x, raw);
                // An all-zero value is left out. No length is written with the others, so the
                // reader has to know the size from the tag.
                if (AllZero(raw, x->Size)) break;
                const int tag = x->Kind == TXalExtraKind::Vector      ? QDLBIN_TAG_VECTOR
                                : x->Kind == TXalExtraKind::Matrix    ? QDLBIN_TAG_MATRIX
                                : x->Kind == TXalExtraKind::TripleInt ? QDLBIN_TAG_TRIPLEINT
                                : x->Kind == TXalExtraKind::RGBA      ? QDLBIN_TAG_RGBA
                                                                      : QDLBIN_TAG_VERTEX;
                s.WriteHead(tag, head);
                s.WriteBytes(raw, x->Size);
                break;
            }
            // Exactly 12 bytes are tested and written here, whatever Size the property gives.
            case TXalExtraKind::RGB:
                XalReadExtraProp(o, x, raw);
                if (AllZero(raw, 12)) break;
                s.WriteHead(QDLBIN_TAG_RGB, head);
                s.WriteBytes(raw, 12);
                break;
            case TXalExtraKind::D3DColorNoAlpha: {
                uint32_t c = 0;
                XalReadExtraProp(o, x, &c);
                // The mask ignores the top byte, which this form does not carry: 0xFF000000 counts
                // as zero and is left out.
                if ((c & 0xFFFFFFu) == 0) break;
                s.WriteHead(QDLBIN_TAG_D3DCOLOR_NOALPHA, head);
                s.WriteByte(uint8_t(c));
                s.WriteWord(uint16_t(c >> 8));
                break;
            }
            case TXalExtraKind::D3DColor: {
                uint32_t c = 0;
                XalReadExtraProp(o, x, &c);
                if (c == 0) break;
                s.WriteHead(QDLBIN_TAG_D3DCOLOR, head);
                s.WriteInt32(int32_t(c));
                break;
            }
            // Unlike an empty published list, an empty or missing one is still written, with a
            // count of 0.
            case TXalExtraKind::ObjectList:
                s.WriteHead(QDLBIN_TAG_OBJECTLIST, head);
                WriteList(dynamic_cast<TNewList*>(GetObjectExtraProp(o, x)), s);
                break;
            case TXalExtraKind::StringList: {
                auto* l = dynamic_cast<TNewStringList*>(GetObjectExtraProp(o, x));
                s.WriteHead(QDLBIN_TAG_STRINGLIST, head);
                s.WriteCount(l ? l->GetCount() : 0);
                // The null test belongs to the loop condition: a missing list has written a count
                // of 0 and must add no strings.
                for (int i = 0; l && i < l->GetCount(); ++i) s.WriteString(l->GetString(i));
                break;
            }
            case TXalExtraKind::BytePacket:
            case TXalExtraKind::BytePacketCount: {
                // The getter answers a new packet, ours to release.
                auto* p = dynamic_cast<TXALBBytePacket*>(GetObjectExtraProp(o, x));
                if (!p) break;
                // The property's kind decides here, not the element count as in WriteTypedItem, so
                // a counted packet with 0 elements still writes that 0.
                const bool counted = x->Kind == TXalExtraKind::BytePacketCount;
                // Any of these writes may throw, and the packet has to be released on that path as
                // well.
                try {
                    s.WriteHead(counted ? QDLBIN_TAG_COUNTED_BYTEPACKET : QDLBIN_TAG_BYTEPACKET, head);
                    if (counted) s.WriteCount(p->ElementCount);
                    s.WriteCount(p->Size());
                    s.WriteBytes(p->Bytes(), size_t(p->Size()));
                } catch (...) {
                    XalFree(p);
                    throw;
                }
                XalFree(p);
                break;
            }
            case TXalExtraKind::ClassRef: {
                // No class is written as nil, which reads back as none.
                TXalClassRef c = GetClassRefProp(o, x);
                if (c) {
                    s.WriteHead(QDLBIN_TAG_CLASSREF, head);
                    s.WriteClass(c);
                } else {
                    // This nil carries the property's number, unlike the bare nil that fills the
                    // place of a list item.
                    s.WriteHead(QDLBIN_TAG_NIL, head);
                }
                break;
            }
        }
    }
}
