/*
 * Writes a template with its whole tree as bytes and builds it again from them.
 * WriteMemQDLTemplateTree and ReadMemQDLTemplateTree handle the template's own fields, parameters
 * and body; TTreeWriter and TTreeReader walk the nodes below, parent first, each node being a code
 * byte followed by its fields. Nodes carry no field names or total size, so the order of writes in
 * one has to match the order of reads in the other. The writer answers false for a tree it cannot
 * carry and leaves the output as it found it; the reader reports bad bytes through
 * TQDLBinCursor::Damaged.
 */
#include "qdl/model/MemQDLTreeBinary.h"

#include <cstring>
#include <string_view>
#include <type_traits>

#include "qdl/binary/QDLBinCursor.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/model/MemQDLTemplate.h"

namespace {
// Node codes. A value kind takes two codes from kTreeValueBase on, in the kinds table's order:
// the typed class, then its in-memory class.
enum : uint8_t {
    // The values are positions in this list, so a new node kind goes after the last one: inserting
    // it earlier would change the meaning of trees already written.
    kTreeNone = 0,
    kTreeElement,
    kTreeUnused2,  // kept free: codes are a file form
    kTreeElementFatherLink,
    kTreeName,
    kTreeNameForTemplateInstance,
    kTreeObject,
    kTreeInheritedObject,
    kTreeObjectWithPrototype,
    kTreeObjectWithTemplate,
    kTreeContent,
    kTreeBinaryOperation,
    kTreeAnyList,
    kTreeDoubletList,
    kTreeStringList,
    kTreeIntegerList,
    kTreeSingleList,
    kTreeNil,
    kTreeDoublet,
    // Codes 19 to 31 are still free for node kinds. The first value kind takes 32 and 33, the
    // second 34 and 35, the third 36 and 37, so reordering the kinds table changes the file form
    // as well.
    kTreeValueBase = 32,
};

// Template kinds.
enum : uint8_t { kTemplatePlain = 0, kTemplateWithPrototype = 1, kTemplateWithTemplate = 2 };

// As deep as the text reader nests objects, with room for the lists and operations between.
constexpr int kMaxTreeDepth = 400;

// Compares the exact class, so a derived class does not pass for its base. The writer depends on
// this: an object of an unlisted subclass is refused instead of being written without its extra
// fields. `o` must not be nil.
template <class T> bool Is(const TSuperXalObject* o) { return o->GetClassType() == T::StaticClass(); }

// The payload of a typed value, whichever member holds it.
template <class T>
    requires requires(T* v) { v->FValue; }
auto& FieldOf(T* v) {
    return v->FValue;
}
// A type with both members would fit both overloads and fail to compile. The deduced reference is
// const for a const pointer, so the writer and the reader share these functions.
template <class T>
    requires requires(T* v) { v->FColor; }
auto& FieldOf(T* v) {
    return v->FColor;
}

// ---- writing ----
struct TTreeWriter {
    std::string& Out;

    // Copies the value's bytes as they lie in memory, so the size of the type is part of the form.
    template <class T> void Raw(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        Out.append(reinterpret_cast<const char*>(&v), sizeof(T));
    }
    void Byte(uint8_t v) { Out.push_back(char(v)); }
    void Int(int32_t v) { Raw(v); }
    // A length of four bytes, then the characters: "ab" takes six bytes and an empty string four.
    // The reader's smallest item sizes rest on this.
    void Str(std::string_view s) {
        Int(int32_t(s.size()));
        Out.append(s.data(), s.size());
    }
    // Strings, booleans and long doubles have forms of their own, because these overloads win over
    // the template below. Other payloads go out raw, and the assertion in Raw stops a type that
    // cannot be copied that way.
    void Payload(const std::string& s) { Str(s); }
    void Payload(bool b) { Byte(b ? 1 : 0); }
    // Written as ten bytes whatever the platform's long double is, since its size and padding
    // differ between compilers.
    void Payload(long double v) {
        uint8_t e[10];
        EncodeExtended80(v, e);
        Out.append(reinterpret_cast<const char*>(e), 10);
    }
    template <class T> void Payload(const T& v) { Raw(v); }

    // A negative count makes the whole write fail; nothing is written for it.
    bool Count(int n) {
        if (n < 0) return false;
        Int(n);
        return true;
    }

    // Writes what typed values have in common: the code, a flag byte, and the reference text only
    // when the flag is 1. The payload follows from the caller.
    bool Value(const TXALBBase* v, uint8_t code) {
        Byte(code);
        Byte(v->HasDynamicReference() ? 1 : 0);
        if (v->HasDynamicReference()) Str(v->DynamicReference());
        return true;
    }

    // False means that something below cannot be carried, and it travels up unchanged to
    // WriteMemQDLTemplateTree. Bytes already appended are not taken back here.
    bool Node(const TSuperXalObject* o, int depth) {
        if (!o) {
            Byte(kTreeNone);
            return true;
        }
        // The roots start at depth 0, so a node at depth 400 is still written and one at 401 makes
        // the write fail.
        if (depth > kMaxTreeDepth) return false;
        const int d = depth + 1;
        // The elements of a template's parse counterpart (TMemQDLElementForTemplate) are never in
        // its tree: they live outside the parse lists, and a tree holding one is not carried.
        if (Is<TMemQDLElement>(o) || Is<TMemQDLElementFatherLink>(o)) {
            auto* e = static_cast<const TMemQDLElement*>(o);
            Byte(Is<TMemQDLElement>(o) ? kTreeElement : kTreeElementFatherLink);
            Str(e->Name);
            Int(e->Line);
            return Node(e->Value, d);
        }
        if (Is<TMemQDLName>(o) || Is<TMemQDLName_For_TemplateInstance>(o)) {
            Byte(Is<TMemQDLName>(o) ? kTreeName : kTreeNameForTemplateInstance);
            Str(static_cast<const TMemQDLName*>(o)->Name);
            return true;
        }
        if (Is<TMemQDLObject>(o) || Is<TMemQDLInheritedObject>(o) || Is<TMemQDLObjectWithPrototype>(o) ||
            Is<TMemQDLObjectWithTemplate>(o)) {
            // The name particular to a class goes right after the code, before the fields the four
            // classes share: the reader makes the node and reads that name first, then hands the
            // node to Object for the rest.
            auto* n = static_cast<const TMemQDLObject*>(o);
            if (Is<TMemQDLObject>(o)) Byte(kTreeObject);
            else if (Is<TMemQDLInheritedObject>(o)) Byte(kTreeInheritedObject);
            else if (auto* p = dynamic_cast<const TMemQDLObjectWithPrototype*>(o)) {
                Byte(kTreeObjectWithPrototype);
                Str(p->NameOfPrototype);
            } else {
                Byte(kTreeObjectWithTemplate);
                Str(static_cast<const TMemQDLObjectWithTemplate*>(o)->NameOfTemplate);
            }
            Str(n->GetName());
            Str(n->GetNameOfClass());
            Int(n->Line);
            // An object without a body costs one byte here, the code for nil.
            return Node(n->GetObjectContent(), d);
        }
        if (Is<TMemQDLObjectContent>(o)) {
            Byte(kTreeContent);
            return List(static_cast<const TMemQDLObjectContent*>(o)->ElementList, d);
        }
        if (Is<TMemQDLBinaryOperation>(o)) {
            auto* b = static_cast<const TMemQDLBinaryOperation*>(o);
            Byte(kTreeBinaryOperation);
            Byte(b->OperationKind);
            // The second operand is not written once the first has failed, as the output is going
            // to be cut back anyway.
            return Node(b->Op1, d) && Node(b->Op2, d);
        }
        if (Is<TMemAnyList>(o)) {
            Byte(kTreeAnyList);
            return List(static_cast<const TMemAnyList*>(o)->Items(), d);
        }
        if (Is<TMemDoubletList>(o)) {
            Byte(kTreeDoubletList);
            return List(static_cast<const TMemDoubletList*>(o)->Items(), d);
        }
        if (Is<TMemStringList>(o)) {
            const TNewStringList* l = static_cast<const TMemStringList*>(o)->Items();
            Byte(kTreeStringList);
            // A missing list is written as a count of zero, so it reads back as a list node
            // without items.
            if (!Count(l ? l->GetCount() : 0)) return false;
            for (int i = 0; l && i < l->GetCount(); ++i) {
                // A literal string list holds texts only.
                if (l->GetObject(i)) return false;
                Str(l->GetString(i));
            }
            return true;
        }
        if (Is<TMemIntegerList>(o)) {
            const TIntegerList* l = static_cast<const TMemIntegerList*>(o)->Items();
            Byte(kTreeIntegerList);
            if (!Count(l ? l->GetCount() : 0)) return false;
            for (int i = 0; l && i < l->GetCount(); ++i) Int(l->GetItem(i));
            return true;
        }
        if (Is<TMemSingleList>(o)) {
            const TSingleList* l = static_cast<const TMemSingleList*>(o)->Items();
            Byte(kTreeSingleList);
            if (!Count(l ? l->GetCount() : 0)) return false;
            for (int i = 0; l && i < l->GetCount(); ++i) Raw(l->GetItem(i));
            return true;
        }
        if (Is<TMemQDLNil>(o)) {
            Byte(kTreeNil);
            return true;
        }
        if (Is<TMemQDLDoublet>(o)) {
            auto* p = static_cast<const TMemQDLDoublet*>(o);
            Byte(kTreeDoublet);
            return Node(p->Key, d) && Node(p->Value, d);
        }
        // The last resort: a class that matches no value kind either comes back as false and stops
        // the write.
        return TypedValue(o);
    }

    // The caller passes the depth already raised by one, so the items count as one level below the
    // node that holds the list.
    bool List(const TNewList* l, int depth) {
        if (!Count(l ? l->GetCount() : 0)) return false;
        for (int i = 0; l && i < l->GetCount(); ++i)
            if (!Node(l->GetItem(i), depth)) return false;
        return true;
    }

    // The element count and the byte size are both kept, since an element may take more than one
    // byte.
    bool BytePacket(const TXALBBytePacket* p, uint8_t code) {
        Value(p, code);
        Int(p->ElementCount);
        Int(p->Size());
        Out.append(reinterpret_cast<const char*>(p->Bytes()), size_t(p->Size()));
        return true;
    }

    template <class T> bool Kind(const T* v, uint8_t code) {
        Value(v, code);
        Payload(FieldOf(v));
        return true;
    }
    // Chosen over the template when the static type is the packet class itself, which is why
    // TypedValue casts to the typed class before it calls Kind.
    bool Kind(const TXALBBytePacket* p, uint8_t code) { return BytePacket(p, code); }

    // The macro expands to one test per kind, and the code moves on by two after each kind that
    // does not match. An object of the second kind's in-memory class is thus written with code 35.
    // The cast to the typed class serves both classes of a kind.
    bool TypedValue(const TSuperXalObject* o) {
        uint8_t code = kTreeValueBase;
#define XAL_TREE_WRITE_VALUE(Kind_, Typed, Mem, ...)                                             \
    if (Is<Typed>(o) || Is<Mem>(o)) return Kind(static_cast<const Typed*>(o), uint8_t(code + (Is<Mem>(o) ? 1 : 0))); \
    code = uint8_t(code + 2);
        XAL_QDL_VALUE_KINDS(XAL_TREE_WRITE_VALUE)
#undef XAL_TREE_WRITE_VALUE
        return false;
    }
};

// ---- reading ----
struct TTreeReader {
    TQDLBinCursor& C;

    uint8_t Byte() { return C.ReadByte(); }
    int32_t Int() { return C.ReadInt32(); }
    std::string Str() { return C.ReadString32(); }
    // `minItem` is the least number of bytes one item can take, so that CheckCount sees the count
    // and this size before an item is read.
    int32_t Count(size_t minItem) { return C.CheckCount(Int(), minItem); }
    void Payload(std::string& s) { s = Str(); }
    void Payload(bool& b) { b = Byte() != 0; }
    void Payload(long double& v) { v = C.ReadExtended(); }
    // The same split as in the writer: the overloads above take strings, booleans and long
    // doubles, and the rest is read straight into the value.
    template <class T> void Payload(T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        C.ReadRaw(&v, sizeof(T));
    }

    // Reads what Value wrote after the code, which Node has already consumed.
    void Dynamic(TXALBBase* v) {
        if (Byte() != 0) v->SetDynamicReference(Str());
    }

    TSuperXalObject* Node(int depth) {
        if (depth > kMaxTreeDepth) TQDLBinCursor::Damaged("a template's tree nests too deep");
        const int d = depth + 1;
        // Taken before the code is read, so the message below points at the code byte itself.
        const size_t at = C.Pos;
        const uint8_t code = Byte();
        switch (code) {
            case kTreeNone:
                return nullptr;
            case kTreeElement:
            case kTreeElementFatherLink: {
                TMemQDLElement* e = nullptr;
                if (code == kTreeElement) e = XalNew<TMemQDLElement>();
                else e = XalNew<TMemQDLElementFatherLink>();
                // The order of these reads follows the order of writes in TTreeWriter::Node. Each
                // read moves the cursor, so swapping two of them shifts what comes after.
                e->Name = Str();
                e->Line = Int();
                e->Value = Node(d);
                return e;
            }
            case kTreeName:
            case kTreeNameForTemplateInstance: {
                TMemQDLName* n = nullptr;
                if (code == kTreeName) n = XalNew<TMemQDLName>();
                else n = XalNew<TMemQDLName_For_TemplateInstance>();
                n->Name = Str();
                return n;
            }
            case kTreeObject:
            case kTreeInheritedObject:
            case kTreeObjectWithPrototype:
            case kTreeObjectWithTemplate: {
                TMemQDLObject* n = nullptr;
                if (code == kTreeObject) n = XalNew<TMemQDLObject>();
                else if (code == kTreeInheritedObject) n = XalNew<TMemQDLInheritedObject>();
                else if (code == kTreeObjectWithPrototype) {
                    auto* p = XalNew<TMemQDLObjectWithPrototype>();
                    p->NameOfPrototype = Str();
                    n = p;
                } else {
                    auto* t = XalNew<TMemQDLObjectWithTemplate>();
                    t->NameOfTemplate = Str();
                    n = t;
                }
                // The class-specific name has been read by now, and the cursor stands at the
                // shared fields.
                Object(n, d);
                return n;
            }
            case kTreeContent:
                return Content(d);
            case kTreeBinaryOperation: {
                auto* b = XalNew<TMemQDLBinaryOperation>();
                b->OperationKind = Byte();
                // Two separate statements fix the order of the operands; as arguments of one call
                // they could be read in either order.
                b->Op1 = Node(d);
                b->Op2 = Node(d);
                return b;
            }
            case kTreeAnyList: {
                auto* l = XalNew<TMemAnyList>();
                List(l->Items(), d);
                return l;
            }
            case kTreeDoubletList: {
                auto* l = XalNew<TMemDoubletList>();
                List(l->Items(), d);
                return l;
            }
            case kTreeStringList: {
                auto* l = XalNew<TMemStringList>();
                // Four bytes is the smallest string, an empty one with its length alone.
                const int32_t n = Count(4);
                for (int32_t i = 0; i < n; ++i) l->Items()->Add(Str());
                return l;
            }
            case kTreeIntegerList: {
                auto* l = XalNew<TMemIntegerList>();
                const int32_t n = Count(4);
                for (int32_t i = 0; i < n; ++i) l->Items()->Add(Int());
                return l;
            }
            case kTreeSingleList: {
                auto* l = XalNew<TMemSingleList>();
                const int32_t n = Count(4);
                for (int32_t i = 0; i < n; ++i) l->Items()->Add(C.ReadSingle());
                return l;
            }
            case kTreeNil:
                return XalNew<TMemQDLNil>();
            case kTreeDoublet: {
                auto* p = XalNew<TMemQDLDoublet>();
                p->Key = Node(d);
                p->Value = Node(d);
                return p;
            }
            default:
                break;
        }
        // Nil here can only mean an unknown code, since a known one gives a new object. Damaged
        // does not come back, which is why no return follows it.
        if (TSuperXalObject* v = TypedValue(code)) return v;
        TQDLBinCursor::Damaged("unknown node code " + std::to_string(code) + " in a template's tree at byte " +
                               std::to_string(at));
    }

    TMemQDLObjectContent* Content(int depth) {
        auto* c = XalNew<TMemQDLObjectContent>();
        List(c->ElementList, depth);
        return c;
    }

    void Object(TMemQDLObject* n, int depth) {
        n->SetName(Str());
        n->SetNameOfClass(Str());
        n->Line = Int();
        TSuperXalObject* body = Node(depth);
        // The exact class is checked before the static cast, which would accept another kind of
        // node unnoticed. A nil body is allowed and leaves the object without content.
        if (body && !Is<TMemQDLObjectContent>(body)) TQDLBinCursor::Damaged("an object node whose body is no body");
        if (body) n->SetObjectContent(static_cast<TMemQDLObjectContent*>(body));
    }

    void List(TNewList* l, int depth) {
        // A nil item is a single code byte, hence the smallest size of one.
        const int32_t n = Count(1);
        for (int32_t i = 0; i < n; ++i) l->Add(Node(depth));
    }

    TSuperXalObject* BytePacket(TXALBBytePacket* p) {
        Dynamic(p);
        p->ElementCount = Int();
        const int32_t size = Int();
        // Has to be refused before the conversion to size_t, where -1 would turn into a huge size.
        if (size < 0) TQDLBinCursor::Damaged("a negative packet size in a template's tree");
        const uint8_t* bytes = C.Take(size_t(size));
        p->AllocBytes(size);
        // An empty packet skips the copy, because memcpy requires valid pointers even for zero
        // bytes.
        if (size > 0) std::memcpy(p->Bytes(), bytes, size_t(size));
        return p;
    }

    // The reference comes before the payload, as in the writer's Kind.
    template <class T> TSuperXalObject* Kind(T* v) {
        Dynamic(v);
        Payload(FieldOf(v));
        return v;
    }
    TSuperXalObject* Kind(TXALBBytePacket* p) { return BytePacket(p); }

    // Counts through the kinds table in the same steps as the writer. Code 34 makes the second
    // kind's typed class and 35 its in-memory class, cast to the typed one so that the right Kind
    // overload is chosen.
    TSuperXalObject* TypedValue(uint8_t code) {
        uint8_t next = kTreeValueBase;
#define XAL_TREE_READ_VALUE(Kind_, Typed, Mem, ...)                                              \
    if (code == next) return Kind(XalNew<Typed>());                                             \
    if (code == next + 1) return Kind(static_cast<Typed*>(XalNew<Mem>()));                      \
    next = uint8_t(next + 2);
        XAL_QDL_VALUE_KINDS(XAL_TREE_READ_VALUE)
#undef XAL_TREE_READ_VALUE
        return nullptr;
    }
};
}  // namespace

// Appends to `out`, which may already hold other data: `start` marks where this tree begins, and a
// failure cuts back to that point only. `t` must not be nil. A template of a class other than the
// three known here gives false.
bool WriteMemQDLTemplateTree(const TMemQDLTemplate* t, const std::string& tableName, std::string& out) {
    const size_t start = out.size();
    TTreeWriter w{out};
    bool ok = true;
    // The cast alone would also accept a derived class, whose own fields would be lost; the exact
    // test keeps such a template out.
    if (auto* p = dynamic_cast<const TMemQDLTemplateWithPrototype*>(t); p && Is<TMemQDLTemplateWithPrototype>(t)) {
        w.Byte(kTemplateWithPrototype);
        w.Str(p->NameOfPrototype);
    } else if (auto* d = dynamic_cast<const TMemQDLTemplateWithTemplate*>(t); d && Is<TMemQDLTemplateWithTemplate>(t)) {
        w.Byte(kTemplateWithTemplate);
        w.Str(d->NameOfTemplate);
    } else if (Is<TMemQDLTemplate>(t)) {
        w.Byte(kTemplatePlain);
    } else {
        ok = false;
    }
    if (ok) {
        w.Str(tableName);
        w.Str(t->GetName());
        w.Str(t->GetNameOfClass());
        w.Str(t->GetFullFileName());
        w.Int(t->Line);
        const TNewStringList* params = t->NameListWithOptValue;
        ok = w.Count(params ? params->GetCount() : 0);
        // Stops at the first default that cannot be written, and the body is then skipped too.
        for (int i = 0; ok && params && i < params->GetCount(); ++i) {
            w.Str(params->GetString(i));
            ok = w.Node(params->GetObject(i), 0);
        }
        ok = ok && w.Node(t->GetObjectContent(), 0);
    }
    if (!ok) out.resize(start);
    return ok;
}

// Gives back the template and its table name without entering it in the template table; that is
// left to the caller. The cursor must hold one tree and nothing after it.
TMemQDLTemplate* ReadMemQDLTemplateTree(TQDLBinCursor& cursor, std::string& tableName) {
    TTreeReader r{cursor};
    const uint8_t kind = r.Byte();
    TMemQDLTemplate* t = nullptr;
    switch (kind) {
        case kTemplatePlain:
            t = XalNew<TMemQDLTemplate>();
            break;
        case kTemplateWithPrototype: {
            auto* p = XalNew<TMemQDLTemplateWithPrototype>();
            p->NameOfPrototype = r.Str();
            t = p;
            break;
        }
        case kTemplateWithTemplate: {
            auto* d = XalNew<TMemQDLTemplateWithTemplate>();
            d->NameOfTemplate = r.Str();
            t = d;
            break;
        }
        default:
            TQDLBinCursor::Damaged("unknown template kind " + std::to_string(kind));
    }
    tableName = r.Str();
    t->SetName(r.Str());
    t->SetNameOfClass(r.Str());
    t->SetFullFileName(r.Str());
    t->Line = r.Int();
    // Five bytes is the least a parameter takes: four for the length of an empty name and one for
    // a nil default.
    const int32_t n = r.Count(5);
    for (int32_t i = 0; i < n; ++i) {
        // Read in a statement of its own, because C++ does not fix the order in which call
        // arguments are evaluated and the default could otherwise be read before the name.
        std::string name = r.Str();
        t->NameListWithOptValue->AddObject(name, r.Node(0));
    }
    TSuperXalObject* body = r.Node(0);
    if (body && !Is<TMemQDLObjectContent>(body)) TQDLBinCursor::Damaged("a template whose body is no body");
    if (body) t->SetObjectContent(static_cast<TMemQDLObjectContent*>(body));
    // Bytes left over mean that the writer and the reader disagree about the form, even though
    // each field was readable.
    if (!cursor.AtEnd()) TQDLBinCursor::Damaged("bytes after a template's tree");
    return t;
}
