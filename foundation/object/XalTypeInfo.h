#pragma once
// Extra properties: what a class declares in its class-level RegisterQDLTypeInfo beside its
// published properties, because the published table cannot express them (vectors, matrices,
// colours, triples, vertices, byte packets, lists, class references, packed colours).
//
//     static void RegisterQDLTypeInfo(TXalClassRef) {
//         TXalTypeInfoBuilder<TFoo> t;
//         t.field("Position", TXalExtraKind::Vector, &TFoo::FPosition);
//         t.prop("Content", TXalExtraKind::ObjectList, &TFoo::GetContent, &TFoo::SetContent);
//         t.father("Owner");
//     }
//
// A class's type info starts with the extras of its nearest ancestor's type info (the same
// records, so they keep their network numbers) followed by its own, in declaration order.

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/object/XalClass.h"

// Kinds of extra properties. The numbers are the ones the binary forms carry.
enum class TXalExtraKind : uint8_t {
    Vector = 1,           // three 32-bit floats
    ObjectList = 2,       // list of objects, accessors only
    Matrix = 3,           // 4x4 floats, row after row
    BytePacket = 4,       // getter answers a new packet the caller frees, setter takes one
    ClassRef = 5,         // a class reference
    BytePacketCount = 6,  // byte packet with an element count, as kind 4
    TripleInt = 7,        // three 32-bit integers
    StringList = 8,       // string list, accessors only
    RGB = 9,              // floats r, g, b (16 bytes held: r, g, b, a)
    RGBA = 10,            // floats r, g, b, a
    D3DColorNoAlpha = 11, // packed colour, alpha byte ignored
    D3DColor = 12,        // packed colour, alpha in the top byte, then red, green, blue
    Vertex = 13           // 32 bytes; written by name only, the writers carry no number for it
};

const char* XalExtraKindName(TXalExtraKind k);
// Bytes of a value of the kind; 0 for the object kinds (2, 4, 6, 8).
size_t XalExtraKindSize(TXalExtraKind k);
bool XalExtraKindIsObject(TXalExtraKind k);

class TXalExtraAccessor {
public:
    virtual ~TXalExtraAccessor() = default;
    // The value's bytes inside the object, nil when the property goes through accessors.
    virtual void* Field(const TSuperXalObject*) const { return nullptr; }
    virtual bool HasGetter() const { return false; }
    virtual bool HasSetter() const { return false; }
    virtual void Get(const TSuperXalObject*, void*) const {}
    virtual void Set(TSuperXalObject*, const void*) const {}
    virtual TSuperXalObject* GetObj(const TSuperXalObject*) const { return nullptr; }
    virtual void SetObj(TSuperXalObject*, TSuperXalObject*) const {}
};

class TXalExtraPropInfo {
public:
    std::string Name;
    TXalExtraKind Kind = TXalExtraKind::Vector;
    uint32_t Reserved = 0;
    int Index = 0;                 // position in the declaring type info's name list
    TXalClassRef Owner = nullptr;  // the declaring class
    size_t Size = 0;
    std::shared_ptr<TXalExtraAccessor> Accessor;
};

class TXalTypeInfo {
public:
    explicit TXalTypeInfo(TXalClassRef cls) : FClass(cls) {}
    TXalClassRef Class() const { return FClass; }
    // Inherited extras first, then the class's own, in declaration order.
    const std::vector<const TXalExtraPropInfo*>& Props() const { return FProps; }
    // Compared without regard to the case of a to z; nil when absent.
    const TXalExtraPropInfo* Find(std::string_view name) const;

    // A father property holds the object that owns this one: writers store no value for it,
    // readers set it to the owner. Unknown names are refused.
    void AddFatherProperty(std::string_view publishedName);
    bool IsFatherProperty(const TXalPropInfo* p) const;

    void FillNameList(std::vector<std::string>& names) const;
    void AddPropsToList(std::vector<const TXalExtraPropInfo*>& list) const { list.insert(list.end(), FProps.begin(), FProps.end()); }

    // Used by TXalTypeInfoBuilder only.
    TXalExtraPropInfo& AddOwn(std::string name, TXalExtraKind kind, std::shared_ptr<TXalExtraAccessor> acc);
    void Inherit(const TXalTypeInfo& from) { FProps = from.FProps; }

private:
    TXalClassRef FClass;
    std::vector<const TXalExtraPropInfo*> FProps;
    std::vector<std::unique_ptr<TXalExtraPropInfo>> FOwn;
    std::vector<const TXalPropInfo*> FFathers;
};

// The type info of `cls` itself, created (with its nearest ancestor's extras) and added to the
// global list when it has none yet. `created` tells whether it was new.
TXalTypeInfo& XalDeclareTypeInfo(TXalClassRef cls, bool& created);
// Every type info declared so far, in declaration order.
const std::vector<const TXalTypeInfo*>& XalTypeInfoList();

// Nearest ancestor's type info (the class first); nil when none.
inline const TXalTypeInfo* FindTypeInfo(TXalClassRef cls) { return cls ? cls->FindTypeInfo() : nullptr; }
const TXalExtraPropInfo* FindExtraPropertyOfClass(TXalClassRef cls, std::string_view name);
const TXalExtraPropInfo* FindExtraProperty(const TSuperXalObject* o, std::string_view name);

// Raw values (all kinds but the object kinds). Reading calls the getter or copies the field;
// a field read of an RGB colour sets the fourth float to 0, a field read of a packed colour
// without alpha clears the top byte (the object is not changed). Writing calls the setter or
// copies into the field; an RGB field takes 12 bytes, a packed colour without alpha the three
// low bytes. `value` holds XalExtraKindSize(kind) bytes.
void XalReadExtraProp(const TSuperXalObject* o, const TXalExtraPropInfo* p, void* value);
void XalWriteExtraProp(TSuperXalObject* o, const TXalExtraPropInfo* p, const void* value);
// Object kinds (2, 4, 6, 8): through the accessors only.
TSuperXalObject* GetObjectExtraProp(const TSuperXalObject* o, const TXalExtraPropInfo* p);
void SetObjectExtraProp(TSuperXalObject* o, const TXalExtraPropInfo* p, TSuperXalObject* v);
TXalClassRef GetClassRefProp(const TSuperXalObject* o, const TXalExtraPropInfo* p);
void SetClassRefProp(TSuperXalObject* o, const TXalExtraPropInfo* p, TXalClassRef v);

namespace xal_detail {
[[noreturn]] void ThrowExtraDecl(const std::string& cls, const std::string& name, const char* why);

template <class C, class T> class TExtraFieldAccessor final : public TXalExtraAccessor {
public:
    explicit TExtraFieldAccessor(T C::*f) : FField(f) {}
    void* Field(const TSuperXalObject* o) const override {
        return const_cast<T*>(&(static_cast<const C*>(o)->*FField));
    }

private:
    T C::*FField;
};

template <class C, class T, class G, class S> class TExtraMethodAccessor final : public TXalExtraAccessor {
public:
    TExtraMethodAccessor(G g, S s) : FGet(g), FSet(s) {}
    bool HasGetter() const override { return FGet != nullptr; }
    bool HasSetter() const override { return FSet != nullptr; }
    void Get(const TSuperXalObject* o, void* out) const override {
        if constexpr (!std::is_pointer_v<T>) {
            if (!FGet) return;
            T v = (static_cast<const C*>(o)->*FGet)();
            std::memcpy(out, &v, sizeof(T));
        }
    }
    void Set(TSuperXalObject* o, const void* in) const override {
        if constexpr (!std::is_pointer_v<T>) {
            if (!FSet) return;
            T v;
            std::memcpy(&v, in, sizeof(T));
            (static_cast<C*>(o)->*FSet)(v);
        }
    }
    TSuperXalObject* GetObj(const TSuperXalObject* o) const override {
        if constexpr (std::is_pointer_v<T>) {
            if (FGet) return (static_cast<const C*>(o)->*FGet)();
        }
        return nullptr;
    }
    void SetObj(TSuperXalObject* o, TSuperXalObject* v) const override {
        if constexpr (std::is_pointer_v<T>) {
            if (!FSet) return;
            using P = std::remove_pointer_t<T>;
            (static_cast<C*>(o)->*FSet)(static_cast<T>(CheckedObjectCast(v, P::StaticClass())));
        }
    }

private:
    G FGet;
    S FSet;
};
}  // namespace xal_detail

// Declares the extra properties of C inside C::RegisterQDLTypeInfo. A second run for the same
// class (a subclass inheriting the declaration) adds nothing.
template <class C> class TXalTypeInfoBuilder {
public:
    TXalTypeInfoBuilder() {
        bool created = false;
        TXalTypeInfo& t = XalDeclareTypeInfo(C::StaticClass(), created);
        FInfo = created ? &t : nullptr;
    }

    // Raw kinds stored in a field of the value's size (any trivially copyable type).
    template <class T> TXalTypeInfoBuilder& field(const char* name, TXalExtraKind kind, T C::*f) {
        static_assert(std::is_trivially_copyable_v<T>, "extra fields are copied as bytes");
        if (!FInfo) return *this;
        if (XalExtraKindIsObject(kind)) xal_detail::ThrowExtraDecl(C::StaticClass()->ClassName(), name, "needs accessors");
        if (sizeof(T) != XalExtraKindSize(kind)) xal_detail::ThrowExtraDecl(C::StaticClass()->ClassName(), name, "field size does not fit its kind");
        FInfo->AddOwn(name, kind, std::make_shared<xal_detail::TExtraFieldAccessor<C, T>>(f));
        return *this;
    }

    // Accessor pair; the getter answers the value (or the object), the setter takes it.
    // Object kinds take object pointers; a nil setter makes the property read-only.
    template <class R, class A>
    TXalTypeInfoBuilder& prop(const char* name, TXalExtraKind kind, R (C::*getter)() const, void (C::*setter)(A)) {
        using T = std::remove_cv_t<std::remove_reference_t<R>>;
        using G = R (C::*)() const;
        using S = void (C::*)(A);
        if (!FInfo) return *this;
        if constexpr (std::is_pointer_v<T>) {
            static_assert(std::is_base_of_v<TSuperXalObject, std::remove_pointer_t<T>>, "object extras hold root objects");
            if (!XalExtraKindIsObject(kind)) xal_detail::ThrowExtraDecl(C::StaticClass()->ClassName(), name, "an object accessor for a value kind");
            if (!getter || !setter) xal_detail::ThrowExtraDecl(C::StaticClass()->ClassName(), name, "object kinds need a getter and a setter");
        } else {
            static_assert(std::is_trivially_copyable_v<T>, "extra values are copied as bytes");
            if (sizeof(T) != XalExtraKindSize(kind)) xal_detail::ThrowExtraDecl(C::StaticClass()->ClassName(), name, "value size does not fit its kind");
        }
        FInfo->AddOwn(name, kind, std::make_shared<xal_detail::TExtraMethodAccessor<C, T, G, S>>(getter, setter));
        return *this;
    }

    TXalTypeInfoBuilder& father(const char* publishedName) {
        if (FInfo) FInfo->AddFatherProperty(publishedName);
        return *this;
    }

private:
    TXalTypeInfo* FInfo = nullptr;
};
