#pragma once
// Class descriptors and published-property tables of the root hierarchy.
//
// Every class of the root hierarchy has exactly one TXalClass: its name, its parent, its
// instance size, a factory (nil for abstract classes) and the table of its published
// properties, inherited ones first, in declaration order. The data language, the copier,
// the savers and the network numbering all read this one table, so its order must never
// depend on link or initialisation order: tables are built on first use from the class's
// own BindProperties, after the parent's table.
//
// Declaring a class:
//     class TFoo : public TSuperXalObject {
//         XAL_CLASS(TFoo, TSuperXalObject)
//     public: ...
//     };
// and in the .cpp either XAL_IMPLEMENT_CLASS(TFoo) (no properties of its own) or
//     XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TFoo)
//     void TFoo::BindProperties(TPropertyBinder<TFoo>& b) {
//         b.prop("Duree", &TFoo::GetDuree, &TFoo::SetDuree).def(1.0).stored(&TFoo::IsDureeStored);
//         b.prop("Count", &TFoo::FCount);
//         b.prop("Items", &TFoo::FItems).owned().items(TXalItemOwnership::Owns);  // the list and its values
//     }
// A class that data may name then goes at the end of its subsystem's class list (the order
// fixes the network numbers); one that data never names but that can be built and publishes
// properties goes in that subsystem's internal list or gets XAL_MARK_INTERNAL(TFoo) in its
// .cpp. The registry self-test (XalCheckClasses) holds every descriptor to these rules.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "foundation/text/TextCase.h"

class TSuperXalObject;
class TXalCastTable;
class TXalClass;
class TXalTypeInfo;
using TXalClassRef = const TXalClass*;

template <class C> class TPropertyBinder;

// Raised when a class cannot be built or a property cannot be read or written as asked.
class EXalClassError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TXalPropKind : uint8_t {
    Integer,      // 32-bit and smaller integers
    Int64,
    Char,
    Enumeration,
    Boolean,
    Set,          // bit set over an enumeration, held in 32 bits
    Single,
    Double,       // also the data's 80-bit extended floats
    String,
    Object,
    Variant
};

const char* XalPropKindName(TXalPropKind k);

// Who releases the object that a published object property holds. Loaders, copiers and
// savers read this; they never guess from the value's class.
enum class TXalOwnership : uint8_t {
    Refers,        // someone else owns the value: storing or replacing it releases nothing
    Owns,          // the holder releases its value when it goes; whoever replaces it releases the old one
    OwnsBySetter,  // as Owns, but the property's setter itself releases the value it replaces
};

// Who releases the items of the list or map that a published container property holds. A
// container that owns its items adopts the values made for it (literal values, anonymous objects,
// containers nested in it, which own theirs in turn) and releases them with itself; a named
// database object is always only referred to, the database owns it. Loaders, copiers, savers and
// release read this one choice.
enum class TXalItemOwnership : uint8_t {
    Refers,  // every item lives elsewhere (named database objects): the container releases none
    Owns,    // the container owns every item that is not a named database object
};

// Names of an enumeration's values, index = value - MinValue. Write them once per enumeration.
struct TXalEnumInfo {
    std::string TypeName;
    std::vector<std::string> Names;
    int MinValue = 0;

    // Name of a value, empty when out of range.
    std::string NameOf(int64_t value) const;
    // Value of a name (compared without regard to the case of a to z); false when unknown.
    bool ValueOf(std::string_view name, int64_t& value) const;
};

// A small tagged value for variant properties and for get/set of any kind by name.
// It serialises by its tag, never as raw bytes.
class TXalVariant {
public:
    enum class TTag : uint8_t { Empty, Int, Float, Bool, String, Object };

    TXalVariant() = default;
    static TXalVariant FromInt(int64_t v);
    static TXalVariant FromFloat(double v);
    static TXalVariant FromBool(bool v);
    static TXalVariant FromString(std::string v);
    static TXalVariant FromObject(TSuperXalObject* v);

    TTag Tag() const { return FTag; }
    bool IsEmpty() const { return FTag == TTag::Empty; }
    int64_t AsInt() const;       // ints, bools, floats (truncated), numeric strings
    double AsFloat() const;      // ints, bools, floats, numeric strings ("." decimal)
    bool AsBool() const;
    std::string AsString() const;  // "." decimal whatever the locale
    TSuperXalObject* AsObject() const;

    bool operator==(const TXalVariant& o) const;

private:
    TTag FTag = TTag::Empty;
    int64_t FInt = 0;
    double FFloat = 0;
    std::string FStr;
    TSuperXalObject* FObj = nullptr;
};

// Type-erased access to one property of an object. The typed forms throw EXalClassError
// when the property's kind does not fit the call.
class TXalPropAccessor {
public:
    virtual ~TXalPropAccessor() = default;
    virtual bool CanWrite() const = 0;
    virtual int64_t GetOrd(const TSuperXalObject* o) const = 0;
    virtual void SetOrd(TSuperXalObject* o, int64_t v) const = 0;
    virtual double GetFloat(const TSuperXalObject* o) const = 0;
    virtual void SetFloat(TSuperXalObject* o, double v) const = 0;
    virtual std::string GetStr(const TSuperXalObject* o) const = 0;
    virtual void SetStr(TSuperXalObject* o, const std::string& v) const = 0;
    virtual TSuperXalObject* GetObj(const TSuperXalObject* o) const = 0;
    virtual void SetObj(TSuperXalObject* o, TSuperXalObject* v) const = 0;
    virtual TXalVariant GetVariant(const TSuperXalObject* o) const = 0;
    virtual void SetVariant(TSuperXalObject* o, const TXalVariant& v) const = 0;
};

class TXalPropInfo {
public:
    std::string Name;
    TXalPropKind Kind = TXalPropKind::Integer;
    TXalClassRef Owner = nullptr;          // class that declared it
    int Index = 0;                         // position in the owner's full table
    const TXalEnumInfo* EnumInfo = nullptr;  // enumerations and sets
    TXalClassRef ObjectClass = nullptr;    // object properties: the declared class
    bool HasDefault = false;
    int64_t OrdDefault = 0;
    // Range of the ordinal type (integers, chars, enumerations); variants are clamped to it.
    int64_t OrdMin = std::numeric_limits<int64_t>::min();
    int64_t OrdMax = std::numeric_limits<int64_t>::max();
    double FloatDefault = 0;
    bool Special = false;                  // skipped by the plain copier and the savers' walkers
    TXalOwnership Ownership = TXalOwnership::Refers;  // object properties
    TXalItemOwnership Items = TXalItemOwnership::Refers;  // list and map properties
    std::shared_ptr<TXalPropAccessor> Accessor;
    bool (*StoredFn)(const TSuperXalObject*, const void* ctx) = nullptr;
    std::shared_ptr<void> StoredCtx;
    bool StoredConst = true;

    bool IsStored(const TSuperXalObject* o) const {
        return StoredFn ? StoredFn(o, StoredCtx.get()) : StoredConst;
    }
    bool IsOrdinal() const;
    bool IsFloat() const { return Kind == TXalPropKind::Single || Kind == TXalPropKind::Double; }
    bool CanWrite() const { return Accessor && Accessor->CanWrite(); }
    bool OwnsObject() const { return Ownership != TXalOwnership::Refers; }
    bool OwnsItems() const { return Items == TXalItemOwnership::Owns; }
};

// What the declaring macro knows of the C++ class behind a descriptor, so the registry
// self-test can hold the descriptor tree against the real class tree.
struct TXalClassOrigin {
    const std::type_info* Type = nullptr;
    const std::type_info* ParentType = nullptr;  // the base named in XAL_CLASS; nil for the root
    void (*ThrowNull)() = nullptr;               // throws a nil pointer of the class
    bool (*Catches)(void (*thrower)()) = nullptr;  // true when the thrown pointer converts to the class
    const std::type_info* PointerType = nullptr;  // the type of a pointer to the class
    const char* SourceFile = "";
};

class TXalClass {
public:
    using TFactory = TSuperXalObject* (*)();
    using TBindFn = void (*)(TXalClass&);
    using TClassProc = void (*)(TXalClassRef);

    // A stand-alone descriptor: unknown to the list of all descriptors (stand-ins, streams).
    TXalClass(const char* name, TXalClassRef parent, size_t instanceSize, TFactory factory,
              TBindFn bind, TClassProc registerQDLTypeInfo);
    // The descriptor of a declared class: joins the list of all descriptors.
    TXalClass(const char* name, TXalClassRef parent, size_t instanceSize, TFactory factory,
              TBindFn bind, TClassProc registerQDLTypeInfo, const TXalClassOrigin& origin);
    TXalClass(const TXalClass&) = delete;
    TXalClass& operator=(const TXalClass&) = delete;
    ~TXalClass();

    const std::string& ClassName() const { return FName; }
    TXalClassRef ClassParent() const { return FParent; }
    size_t InstanceSize() const { return FInstanceSize; }
    bool IsAbstract() const { return FFactory == nullptr; }
    // True when this class is `other` or derives from it.
    bool InheritsFrom(TXalClassRef other) const;

    // The C++ side of the descriptor; nil type for stand-alone descriptors.
    const TXalClassOrigin& Origin() const { return FOrigin; }
    // Internal classes are never named by data, so no class list needs them.
    bool IsInternal() const { return FInternal; }
    void MarkInternal() const { FInternal = true; }

    // Published properties, inherited ones first, in declaration order.
    const std::vector<const TXalPropInfo*>& Properties() const;
    // The published object properties that own their value (a release walks only these); nil
    // while the table is still being bound.
    const std::vector<const TXalPropInfo*>* OwningObjectProperties() const;
    // Compared without regard to the case of a to z; nil when the class has none of that name.
    const TXalPropInfo* FindProperty(std::string_view name) const;

    // The class-level RegisterQDLTypeInfo (runs the nearest declaration with this class as self).
    void RegisterQDLTypeInfo() const;

    // Virtual construction: build exactly this class and run its set-up step.
    TSuperXalObject* Create() const;
    TSuperXalObject* CreateSimple() const { return Create(); }
    // Constructors see IsCreatingForLoad() true and skip their defaults.
    TSuperXalObject* CreateForLoad() const;
    // CreateForLoad with the creating-for-copy flag raised.
    TSuperXalObject* CreateForCopy() const;
    // Create with the pile active around the construction.
    TSuperXalObject* CreateInPile() const;

    // Room for the data layer's extra type information (owned by the global type-info list).
    mutable void* ExtraTypeInfo = nullptr;
    // This class's own extra-property declarations, nil when it declares none. Runs the
    // class-level RegisterQDLTypeInfo of every class of the chain first, so objects of classes
    // that were never registered still find their extras.
    const TXalTypeInfo* OwnTypeInfo() const;
    // The nearest type info along the parent chain (this class first); nil when none.
    const TXalTypeInfo* FindTypeInfo() const;

    // Copies what a class keeps outside its published and extra properties (raw values of
    // the data language's typed values) after the property copier has run.
    using TAfterCopyFn = void (*)(const TSuperXalObject* src, TSuperXalObject* dst);
    void SetAfterCopy(TAfterCopyFn fn) const { FAfterCopy = fn; }
    // The nearest hook along the chain; nil when none.
    TAfterCopyFn FindAfterCopy() const;

    // Used by TPropertyBinder only.
    TXalPropInfo& AddProperty(std::string name, TXalPropKind kind);

    // The answers XalCast keeps for objects of this class; made on first need (any thread).
    TXalCastTable& CastTable() const;

private:
    void EnsureProperties() const;

    std::string FName;
    TXalClassRef FParent;
    size_t FInstanceSize;
    TFactory FFactory;
    TBindFn FBind;
    TClassProc FRegisterQDLTypeInfo;
    TXalClassOrigin FOrigin;
    mutable bool FInternal = false;
    mutable bool FPropsBuilt = false;
    mutable bool FTypeInfoAsked = false;
    mutable TAfterCopyFn FAfterCopy = nullptr;
    mutable std::vector<const TXalPropInfo*> FProps;
    mutable std::vector<std::unique_ptr<TXalPropInfo>> FOwnProps;
    // The properties by name (without regard to case), built with the table: open addressing,
    // each slot 1 + an index into FProps, or 0. Used while it covers the whole table.
    mutable std::vector<uint16_t> FPropSlots;
    mutable size_t FPropSlotsFor = 0;
    // The object properties that own their value, built with the slots.
    mutable std::vector<const TXalPropInfo*> FOwningProps;
    void BuildPropertySlots() const;
    mutable std::atomic<TXalCastTable*> FCastTable{nullptr};
};

// ---- every descriptor of the program ----
// Descriptors of declared classes in construction order. Each declaring macro builds its
// descriptor during static initialisation, so every class linked into the program is here
// before main runs.
const std::vector<TXalClassRef>& XalAllClasses();
// For XAL_MARK_INTERNAL; answers true so it can initialise a static.
bool XalMarkInternal(TXalClassRef cls);

// The consistency checks of the class registry over `classes`, one line per problem (empty
// when sound):
//  - the base named in XAL_CLASS has a descriptor of its own (a class without the macro
//    answers its base's descriptor);
//  - for every pair, InheritsFrom agrees with C++ derivation (XAL_CLASS naming a more
//    distant base than the real one breaks it);
//  - no two descriptors share a name (compared without regard to the case of a to z);
//  - a class that can be built and publishes properties is in `listed` or marked internal,
//    unless `exemptFromLists` says so.
std::vector<std::string> XalCheckClasses(const std::vector<TXalClassRef>& classes,
                                         const std::vector<TXalClassRef>& listed,
                                         bool (*exemptFromLists)(TXalClassRef) = nullptr);
// "" when the object's dynamic type is its descriptor's class; else why not (its class lacks
// XAL_CLASS and answers a base's descriptor).
std::string XalCheckObjectClass(const TSuperXalObject* o);

// ---- typed get and set by name (plain fields and accessor pairs) ----
// Each throws EXalClassError for an unknown name or a kind that does not fit.
const TXalPropInfo* XalGetPropInfo(const TSuperXalObject* o, std::string_view name);
int64_t GetOrdProp(const TSuperXalObject* o, std::string_view name);
void SetOrdProp(TSuperXalObject* o, std::string_view name, int64_t v);
double GetFloatProp(const TSuperXalObject* o, std::string_view name);
void SetFloatProp(TSuperXalObject* o, std::string_view name, double v);
std::string GetStrProp(const TSuperXalObject* o, std::string_view name);
void SetStrProp(TSuperXalObject* o, std::string_view name, const std::string& v);
TSuperXalObject* GetObjectProp(const TSuperXalObject* o, std::string_view name);
void SetObjectProp(TSuperXalObject* o, std::string_view name, TSuperXalObject* v);
std::string GetEnumProp(const TSuperXalObject* o, std::string_view name);
void SetEnumProp(TSuperXalObject* o, std::string_view name, std::string_view valueName);
TXalVariant GetPropValue(const TSuperXalObject* o, std::string_view name);
void SetPropValue(TSuperXalObject* o, std::string_view name, const TXalVariant& v);

// Stores `v` into the object property `p` of `o`. A property that owns its value releases the
// one it held (with the items it owns), unless its setter did, the value stays, or it is a named
// database object (the database owns those). False, storing nothing, for a read-only property, a
// property of another kind, or a value of a class the property does not take.
bool XalStoreObjectProp(TSuperXalObject* o, const TXalPropInfo* p, TSuperXalObject* v);

// Releases the items a list or map owns (those adopted for it and still held; nested lists and
// maps with the items they own in turn) and empties it. Its other items are only referred to:
// they are never looked at. A list or map does this itself when it is released. Nil-safe.
void XalFreeOwnedItems(TSuperXalObject* container);
// A copy of a list or map for a property that owns it: with Owns, every item the source owns is
// copied for the copy to own (nested lists and maps with their items), the items it refers to
// are shared; with Refers, the copy holds the same items. Nil for anything but an object list
// or a map.
TSuperXalObject* XalCopyContainer(const TSuperXalObject* container, TXalItemOwnership items);
// After a setter copied the list or map `from` into `to` (an extra property keeps a list of its
// own): the items `from` owned and `to` holds become `to`'s, the others are released with
// `from`. Nothing when `to` is `from` or no container.
void XalHandOverOwnedItems(TSuperXalObject* from, TSuperXalObject* to);
// Releases what the properties declared by `declaredBy` own in `o` (a list or map with the
// items it owns) and leaves them nil: a class calls it from its ReleaseResources, so release
// follows the declarations.
void XalReleaseOwnedProperties(TSuperXalObject* o, TXalClassRef declaredBy);

// ---- binding machinery ----
namespace xal_detail {

[[noreturn]] void ThrowKindMismatch(const char* wanted);
TSuperXalObject* CheckedObjectCast(TSuperXalObject* v, TXalClassRef wanted);

template <class T> struct TPropTraits {
    static constexpr bool IsEnum = std::is_enum_v<T>;
    static constexpr bool IsObject =
        std::is_pointer_v<T> && std::is_base_of_v<TSuperXalObject, std::remove_pointer_t<T>>;
    static TXalPropKind Kind() {
        if constexpr (std::is_same_v<T, bool>) return TXalPropKind::Boolean;
        else if constexpr (std::is_same_v<T, char>) return TXalPropKind::Char;
        else if constexpr (IsEnum) return TXalPropKind::Enumeration;
        else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>) return TXalPropKind::Int64;
        else if constexpr (std::is_integral_v<T>) return TXalPropKind::Integer;
        else if constexpr (std::is_same_v<T, float>) return TXalPropKind::Single;
        else if constexpr (std::is_same_v<T, double>) return TXalPropKind::Double;
        else if constexpr (std::is_same_v<T, std::string>) return TXalPropKind::String;
        else if constexpr (IsObject) return TXalPropKind::Object;
        else if constexpr (std::is_same_v<T, TXalVariant>) return TXalPropKind::Variant;
        else static_assert(sizeof(T) == 0, "type cannot be published");
    }
};

template <class T> class TTypedAccessor : public TXalPropAccessor {
public:
    virtual T Get(const TSuperXalObject* o) const = 0;
    virtual void Set(TSuperXalObject* o, const T& v) const = 0;
    TXalClassRef ObjectClass = nullptr;

    int64_t GetOrd(const TSuperXalObject* o) const override {
        if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) return static_cast<int64_t>(Get(o));
        else ThrowKindMismatch("ordinal");
    }
    void SetOrd(TSuperXalObject* o, int64_t v) const override {
        if constexpr (std::is_same_v<T, bool>) Set(o, v != 0);
        else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) Set(o, static_cast<T>(v));
        else ThrowKindMismatch("ordinal");
    }
    double GetFloat(const TSuperXalObject* o) const override {
        if constexpr (std::is_floating_point_v<T>) return static_cast<double>(Get(o));
        else ThrowKindMismatch("float");
    }
    void SetFloat(TSuperXalObject* o, double v) const override {
        if constexpr (std::is_floating_point_v<T>) Set(o, static_cast<T>(v));
        else ThrowKindMismatch("float");
    }
    std::string GetStr(const TSuperXalObject* o) const override {
        if constexpr (std::is_same_v<T, std::string>) return Get(o);
        else ThrowKindMismatch("string");
    }
    void SetStr(TSuperXalObject* o, const std::string& v) const override {
        if constexpr (std::is_same_v<T, std::string>) Set(o, v);
        else ThrowKindMismatch("string");
    }
    TSuperXalObject* GetObj(const TSuperXalObject* o) const override {
        if constexpr (TPropTraits<T>::IsObject) return Get(o);
        else ThrowKindMismatch("object");
    }
    void SetObj(TSuperXalObject* o, TSuperXalObject* v) const override {
        if constexpr (TPropTraits<T>::IsObject)
            Set(o, static_cast<T>(CheckedObjectCast(v, ObjectClass)));
        else ThrowKindMismatch("object");
    }
    TXalVariant GetVariant(const TSuperXalObject* o) const override {
        if constexpr (std::is_same_v<T, bool>) return TXalVariant::FromBool(Get(o));
        else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) return TXalVariant::FromInt(static_cast<int64_t>(Get(o)));
        else if constexpr (std::is_floating_point_v<T>) return TXalVariant::FromFloat(Get(o));
        else if constexpr (std::is_same_v<T, std::string>) return TXalVariant::FromString(Get(o));
        else if constexpr (TPropTraits<T>::IsObject) return TXalVariant::FromObject(Get(o));
        else return Get(o);
    }
    void SetVariant(TSuperXalObject* o, const TXalVariant& v) const override {
        if constexpr (std::is_same_v<T, bool>) Set(o, v.AsBool());
        else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, uint64_t>) {
            // Out-of-range values stop at the type's bounds instead of wrapping.
            int64_t i = v.AsInt();
            if (i < int64_t(std::numeric_limits<T>::min())) i = int64_t(std::numeric_limits<T>::min());
            if (i > int64_t(std::numeric_limits<T>::max())) i = int64_t(std::numeric_limits<T>::max());
            Set(o, static_cast<T>(i));
        }
        else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) Set(o, static_cast<T>(v.AsInt()));
        else if constexpr (std::is_floating_point_v<T>) Set(o, static_cast<T>(v.AsFloat()));
        else if constexpr (std::is_same_v<T, std::string>) Set(o, v.AsString());
        else if constexpr (TPropTraits<T>::IsObject) SetObj(o, v.AsObject());
        else Set(o, v);
    }
};

template <class C, class T> class TFieldAccessor final : public TTypedAccessor<T> {
public:
    explicit TFieldAccessor(T C::*f) : FField(f) {}
    bool CanWrite() const override { return true; }
    T Get(const TSuperXalObject* o) const override { return static_cast<const C*>(o)->*FField; }
    void Set(TSuperXalObject* o, const T& v) const override { static_cast<C*>(o)->*FField = v; }

private:
    T C::*FField;
};

template <class C, class T, class G, class S> class TMethodAccessor final : public TTypedAccessor<T> {
public:
    TMethodAccessor(G g, S s) : FGet(g), FSet(s) {}
    bool CanWrite() const override { return FSet != nullptr; }
    T Get(const TSuperXalObject* o) const override { return (static_cast<const C*>(o)->*FGet)(); }
    void Set(TSuperXalObject* o, const T& v) const override {
        if (!FSet) throw EXalClassError("read-only property");
        (static_cast<C*>(o)->*FSet)(v);
    }

private:
    G FGet;
    S FSet;
};

template <class T> struct TGetterResult;
template <class C, class R> struct TGetterResult<R (C::*)() const> {
    using type = std::remove_cv_t<std::remove_reference_t<R>>;
};

}  // namespace xal_detail

// Fluent modifiers of one property: default value, stored condition, enumeration names.
template <class C> class TPropBuilder {
public:
    explicit TPropBuilder(TXalPropInfo& p) : FProp(p) {}
    TPropBuilder& def(int64_t v) { FProp.HasDefault = true; FProp.OrdDefault = v; FProp.FloatDefault = double(v); return *this; }
    TPropBuilder& def(int v) { return def(int64_t(v)); }
    TPropBuilder& def(bool v) { return def(int64_t(v ? 1 : 0)); }
    TPropBuilder& def(double v) { FProp.HasDefault = true; FProp.FloatDefault = v; FProp.OrdDefault = int64_t(v); return *this; }
    template <class E, class = std::enable_if_t<std::is_enum_v<E>>> TPropBuilder& def(E v) { return def(int64_t(v)); }
    TPropBuilder& stored(bool always) { FProp.StoredFn = nullptr; FProp.StoredConst = always; return *this; }
    TPropBuilder& stored(bool (C::*pred)() const) {
        using P = bool (C::*)() const;
        FProp.StoredCtx = std::make_shared<P>(pred);
        FProp.StoredFn = [](const TSuperXalObject* o, const void* ctx) {
            return (static_cast<const C*>(o)->**static_cast<const P*>(ctx))();
        };
        return *this;
    }
    TPropBuilder& enums(const TXalEnumInfo& e) {
        FProp.EnumInfo = &e;
        FProp.OrdMin = e.MinValue;
        FProp.OrdMax = e.MinValue + int64_t(e.Names.size()) - 1;
        return *this;
    }
    // A set over the enumeration `e`, held as a 32-bit mask.
    TPropBuilder& asSet(const TXalEnumInfo& e) { FProp.Kind = TXalPropKind::Set; FProp.EnumInfo = &e; return *this; }
    TPropBuilder& special() { FProp.Special = true; return *this; }
    // The holder owns the object it holds (releases it when it goes): with Owns whoever replaces
    // the value releases the old one, with OwnsBySetter the property's setter itself does.
    TPropBuilder& owned(TXalOwnership how = TXalOwnership::Owns) {
        FProp.Ownership = how;
        return *this;
    }
    // Whether the list or map the property holds owns its items or only refers to them.
    TPropBuilder& items(TXalItemOwnership how) {
        FProp.Items = how;
        return *this;
    }
    TXalPropInfo& info() { return FProp; }

private:
    TXalPropInfo& FProp;
};

template <class C> class TPropertyBinder {
public:
    explicit TPropertyBinder(TXalClass& cls) : FClass(cls) {}

    template <class T> TPropBuilder<C> prop(const char* name, T C::*field) {
        auto acc = std::make_shared<xal_detail::TFieldAccessor<C, T>>(field);
        return Add<T>(name, std::move(acc));
    }
    template <class R, class A>
    TPropBuilder<C> prop(const char* name, R (C::*getter)() const, void (C::*setter)(A)) {
        using T = std::remove_cv_t<std::remove_reference_t<R>>;
        using G = R (C::*)() const;
        using S = void (C::*)(A);
        auto acc = std::make_shared<xal_detail::TMethodAccessor<C, T, G, S>>(getter, setter);
        return Add<T>(name, std::move(acc));
    }
    template <class R> TPropBuilder<C> readonly(const char* name, R (C::*getter)() const) {
        using T = std::remove_cv_t<std::remove_reference_t<R>>;
        using G = R (C::*)() const;
        using S = void (C::*)(const T&);
        auto acc = std::make_shared<xal_detail::TMethodAccessor<C, T, G, S>>(getter, nullptr);
        return Add<T>(name, std::move(acc));
    }

private:
    template <class T> TPropBuilder<C> Add(const char* name, std::shared_ptr<xal_detail::TTypedAccessor<T>> acc) {
        TXalPropInfo& p = FClass.AddProperty(name, xal_detail::TPropTraits<T>::Kind());
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, uint64_t>) {
            p.OrdMin = int64_t(std::numeric_limits<T>::min());
            p.OrdMax = int64_t(std::numeric_limits<T>::max());
        }
        if constexpr (xal_detail::TPropTraits<T>::IsObject) {
            acc->ObjectClass = std::remove_pointer_t<T>::StaticClass();
            p.ObjectClass = acc->ObjectClass;
        }
        p.Accessor = std::move(acc);
        return TPropBuilder<C>(p);
    }
    TXalClass& FClass;
};

namespace xal_detail {
template <class C> TSuperXalObject* FactoryFor() {
    if constexpr (std::is_abstract_v<C> || !std::is_default_constructible_v<C>) return nullptr;
    else return new C();
}
template <class C> constexpr TXalClass::TFactory FactoryPtr() {
    if constexpr (std::is_abstract_v<C> || !std::is_default_constructible_v<C>) return nullptr;
    else return &FactoryFor<C>;
}
// A handler for C* takes a thrown D* exactly when D* converts to C*: C++ derivation tested
// between two descriptors without building an instance.
template <class C> [[noreturn]] void ThrowNullOf() { throw static_cast<C*>(nullptr); }
template <class C> bool CatchesNullOf(void (*thrower)()) {
    try {
        thrower();
    } catch (C*) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}
template <class C, class Base> TXalClassOrigin OriginOf(const char* file) {
    TXalClassOrigin o;
    o.Type = &typeid(C);
    if constexpr (!std::is_void_v<Base>) o.ParentType = &typeid(Base);
    o.ThrowNull = &ThrowNullOf<C>;
    o.Catches = &CatchesNullOf<C>;
    o.PointerType = &typeid(C*);
    o.SourceFile = file;
    return o;
}
}  // namespace xal_detail

#define XAL_CONCAT_INNER(a, b) a##b
#define XAL_CONCAT(a, b) XAL_CONCAT_INNER(a, b)

// In the class body. Leaves the access at private.
#define XAL_CLASS(Cls, Base)                                                   \
public:                                                                        \
    using self_type = Cls;                                                     \
    using inherited = Base;                                                    \
    static TXalClassRef StaticClass();                                         \
    TXalClassRef GetClassType() const override { return StaticClass(); }       \
    static void BindProperties(TPropertyBinder<Cls>& b);                       \
                                                                               \
private:

// In the .cpp; BindProperties must be defined right after. The static at the end builds the
// descriptor during static initialisation so that XalAllClasses sees every linked class.
#define XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(Cls)                                               \
    static_assert(std::is_same_v<Cls::self_type, Cls>, #Cls " lacks XAL_CLASS in its body");  \
    static_assert(std::is_base_of_v<Cls::inherited, Cls> && !std::is_same_v<Cls::inherited, Cls>, \
                  "the base named in XAL_CLASS of " #Cls " is not a base of it");              \
    TXalClassRef Cls::StaticClass() {                                                          \
        static const TXalClass klass(                                                          \
            #Cls, Cls::inherited::StaticClass(), sizeof(Cls), xal_detail::FactoryPtr<Cls>(),   \
            [](TXalClass& k) {                                                                 \
                TPropertyBinder<Cls> b(k);                                                     \
                Cls::BindProperties(b);                                                        \
            },                                                                                 \
            &Cls::RegisterQDLTypeInfo,                                                         \
            xal_detail::OriginOf<Cls, Cls::inherited>(__FILE__));                              \
        return &klass;                                                                         \
    }                                                                                          \
    [[maybe_unused]] static const TXalClassRef XAL_CONCAT(xal_enrol_, Cls) = Cls::StaticClass();

// In the .cpp of a class that publishes nothing of its own.
#define XAL_IMPLEMENT_CLASS(Cls)                  \
    XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(Cls)      \
    void Cls::BindProperties(TPropertyBinder<Cls>&) {}

// In the .cpp, after the class's XAL_IMPLEMENT_…: data never names the class (a service, a
// helper of one file), so the registry self-test does not ask for it in a class list.
#define XAL_MARK_INTERNAL(Cls) \
    [[maybe_unused]] static const bool XAL_CONCAT(xal_internal_, Cls) = XalMarkInternal(Cls::StaticClass());
