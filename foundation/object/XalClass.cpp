/*
 * Implements run-time class descriptors: named nodes linked to a parent, through which code tests
 * inheritance, finds published properties by name and reads or writes them on an object.
 * Descriptors given an origin add themselves to one process-wide list when constructed. Property
 * tables, type info and cast tables are made on first request; the first two are filled for the
 * ancestors before the class itself, after a check of the calling thread. Access by name goes from
 * the object to its descriptor, then to the property's accessor, with TXalVariant as the carrier
 * for values of mixed kind. The checks near the end compare descriptors with C++'s own type
 * information.
 */
#include "foundation/object/XalClass.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "foundation/memory/OwningThread.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalCast.h"

namespace {
// Numbers in data are written with "." whatever the locale.
std::string FloatText(double v) {
    // With no precision given, to_chars writes the shortest text that reads back as the same
    // double, so 0.1 gives "0.1". It adds no terminator, hence the string built from the two
    // pointers.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
// Leading spaces are skipped, but the number must then run to the end of the text: "1.5" passes,
// while "1.5 ", "1.5x" and an empty string fail. A false result can still have written v, as with
// "1.5x".
bool ParseFloat(const std::string& s, double& v) {
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && *b == ' ') ++b;
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e;
}
// Decimal only, under the same whole-text rule: "12.5" fails because parsing stops at the dot. A
// value beyond int64_t fails through r.ec.
bool ParseInt(const std::string& s, int64_t& v) {
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && *b == ' ') ++b;
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e;
}
}  // namespace


const char* XalPropKindName(TXalPropKind k) {
    switch (k) {
        case TXalPropKind::Integer: return "Integer";
        case TXalPropKind::Int64: return "Int64";
        case TXalPropKind::Char: return "Char";
        case TXalPropKind::Enumeration: return "Enumeration";
        case TXalPropKind::Boolean: return "Boolean";
        case TXalPropKind::Set: return "Set";
        case TXalPropKind::Single: return "Single";
        case TXalPropKind::Double: return "Double";
        case TXalPropKind::String: return "String";
        case TXalPropKind::Object: return "Object";
        case TXalPropKind::Variant: return "Variant";
    }
    return "?";
}

// Names[0] belongs to MinValue. With MinValue 1 and three names, value 3 gives index 2, the last
// name; 0 and 4 fall outside and give an empty string instead of an exception.
std::string TXalEnumInfo::NameOf(int64_t value) const {
    int64_t i = value - MinValue;
    if (i < 0 || i >= int64_t(Names.size())) return {};
    return Names[size_t(i)];
}

// The inverse of NameOf, but without regard to case. If a name occurs twice the lower value wins;
// if it is not found, value is left untouched.
bool TXalEnumInfo::ValueOf(std::string_view name, int64_t& value) const {
    for (size_t i = 0; i < Names.size(); ++i)
        if (XalSameTextAZ(Names[i], name)) {
            value = int64_t(i) + MinValue;
            return true;
        }
    return false;
}

// ---- TXalVariant ----
TXalVariant TXalVariant::FromInt(int64_t v) { TXalVariant r; r.FTag = TTag::Int; r.FInt = v; return r; }
TXalVariant TXalVariant::FromFloat(double v) { TXalVariant r; r.FTag = TTag::Float; r.FFloat = v; return r; }
// Shares FInt with Int, so the numeric readers treat both alike; the tag still keeps them apart in
// AsString and operator==.
TXalVariant TXalVariant::FromBool(bool v) { TXalVariant r; r.FTag = TTag::Bool; r.FInt = v ? 1 : 0; return r; }
TXalVariant TXalVariant::FromString(std::string v) { TXalVariant r; r.FTag = TTag::String; r.FStr = std::move(v); return r; }
// A nil object still gets the Object tag. It is therefore not equal to an Empty variant, though
// AsObject returns nil for both.
TXalVariant TXalVariant::FromObject(TSuperXalObject* v) { TXalVariant r; r.FTag = TTag::Object; r.FObj = v; return r; }

int64_t TXalVariant::AsInt() const {
    switch (FTag) {
        case TTag::Empty: return 0;
        case TTag::Int:
        case TTag::Bool: return FInt;
        case TTag::Float:
            // Converting a double that does not fit int64_t is undefined behaviour, so the limits
            // sit just inside 2^63 (about 9.22e18). Within them the fraction is dropped toward
            // zero: -2.7 becomes -2.
            if (!std::isfinite(FFloat) || FFloat >= 9.2e18 || FFloat <= -9.2e18)
                throw EXalClassError("float value out of the integer range");
            return int64_t(FFloat);
        // Stricter than the Float case: the string "2.5" throws, where the float 2.5 gives 2.
        case TTag::String: {
            int64_t v;
            if (ParseInt(FStr, v)) return v;
            throw EXalClassError("'" + FStr + "' is not an integer");
        }
        case TTag::Object: break;
    }
    throw EXalClassError("an object is not an integer");
}

double TXalVariant::AsFloat() const {
    switch (FTag) {
        case TTag::Empty: return 0;
        case TTag::Int:
        // Integers beyond 2^53 in magnitude may be rounded here, as a double cannot hold them all.
        case TTag::Bool: return double(FInt);
        case TTag::Float: return FFloat;
        case TTag::String: {
            double v;
            if (ParseFloat(FStr, v)) return v;
            throw EXalClassError("'" + FStr + "' is not a number");
        }
        case TTag::Object: break;
    }
    throw EXalClassError("an object is not a number");
}

bool TXalVariant::AsBool() const {
    switch (FTag) {
        case TTag::Empty: return false;
        case TTag::Int:
        case TTag::Bool: return FInt != 0;
        case TTag::Float: return FFloat != 0;
        case TTag::String:
            if (XalSameTextAZ(FStr, "true")) return true;
            if (XalSameTextAZ(FStr, "false")) return false;
            // Any other text must be an integer: "0" is false, "12" is true, and "" or "0.5"
            // throws from AsInt.
            return AsInt() != 0;
        case TTag::Object: return FObj != nullptr;
    }
    return false;
}

std::string TXalVariant::AsString() const {
    switch (FTag) {
        case TTag::Empty: return {};
        case TTag::Int: return std::to_string(FInt);
        // AsBool reads these words back; AsInt and AsFloat throw on them.
        case TTag::Bool: return FInt ? "True" : "False";
        case TTag::Float: return FloatText(FFloat);
        case TTag::String: return FStr;
        case TTag::Object: break;
    }
    throw EXalClassError("an object is not a string");
}

TSuperXalObject* TXalVariant::AsObject() const {
    if (FTag == TTag::Object) return FObj;
    if (FTag == TTag::Empty) return nullptr;
    throw EXalClassError("value is not an object");
}

// No conversion between tags: Int 1, Bool true and Float 1.0 all differ from each other. Strings
// compare with regard to case, objects by address, and a NaN is not equal even to itself.
bool TXalVariant::operator==(const TXalVariant& o) const {
    if (FTag != o.FTag) return false;
    switch (FTag) {
        case TTag::Empty: return true;
        case TTag::Int:
        case TTag::Bool: return FInt == o.FInt;
        case TTag::Float: return FFloat == o.FFloat;
        case TTag::String: return FStr == o.FStr;
        case TTag::Object: return FObj == o.FObj;
    }
    return false;
}

// ---- TXalPropInfo ----
bool TXalPropInfo::IsOrdinal() const {
    switch (Kind) {
        case TXalPropKind::Integer:
        case TXalPropKind::Int64:
        case TXalPropKind::Char:
        case TXalPropKind::Enumeration:
        case TXalPropKind::Boolean:
        case TXalPropKind::Set: return true;
        default: return false;
    }
}

// ---- TXalClass ----
namespace {
// The list is created on first call, so a descriptor constructed during static initialisation can
// join it whatever order the source files are initialised in.
std::vector<TXalClassRef>& AllClasses() {
    static std::vector<TXalClassRef> list;
    return list;
}
}  // namespace

// A descriptor made through this constructor alone does not enter the list behind XalAllClasses;
// the overload with an origin delegates here and then adds it.
TXalClass::TXalClass(const char* name, TXalClassRef parent, size_t instanceSize, TFactory factory, TBindFn bind,
                     TClassProc registerQDLTypeInfo)
    : FName(name), FParent(parent), FInstanceSize(instanceSize), FFactory(factory), FBind(bind),
      FRegisterQDLTypeInfo(registerQDLTypeInfo) {}

TXalClass::TXalClass(const char* name, TXalClassRef parent, size_t instanceSize, TFactory factory, TBindFn bind,
                     TClassProc registerQDLTypeInfo, const TXalClassOrigin& origin)
    : TXalClass(name, parent, instanceSize, factory, bind, registerQDLTypeInfo) {
    FOrigin = origin;
    AllClasses().push_back(this);
}

TXalClass::~TXalClass() { delete FCastTable.load(std::memory_order_acquire); }

// Needs no lock: several threads may each build a table, but the exchange installs just one, and
// the returned reference stays good until the descriptor is destroyed.
TXalCastTable& TXalClass::CastTable() const {
    TXalCastTable* t = FCastTable.load(std::memory_order_acquire);
    if (t) return *t;
    auto* made = new TXalCastTable;
    if (FCastTable.compare_exchange_strong(t, made, std::memory_order_acq_rel)) return *made;
    delete made;  // another thread made it first
    // The failed exchange has loaded the winner's pointer into t.
    return *t;
}

// A class counts as inheriting from itself. A null argument gives false, since the loop ends
// before it could compare a null.
bool TXalClass::InheritsFrom(TXalClassRef other) const {
    for (TXalClassRef c = this; c; c = c->FParent)
        if (c == other) return true;
    return false;
}

void TXalClass::EnsureProperties() const {
    if (FPropsBuilt) return;
    // Reached only by the call that builds the table; the steps below take no lock, so one thread
    // must do them.
    XalCheckOwningThread("a class descriptor's set-up");
    FPropsBuilt = true;  // set first: a bind that asks for its own table must not recurse
    // Copies pointers only; the entries stay owned by the ancestor that declared them. The copy is
    // made once, so a property added to the parent later does not appear here.
    if (FParent) FProps = FParent->Properties();
    if (FBind) FBind(const_cast<TXalClass&>(*this));
    // Must follow the bind, because the slots store positions in the finished list.
    BuildPropertySlots();
}

namespace {
// A name's hash without regard to case (a to z), as XalSameTextAZ compares.
size_t PropertyNameHash(std::string_view name) {
    // Each character is upper-cased before mixing, so "Name" and "NAME" land in the same slot. The
    // uint8_t cast keeps a negative char from spreading its sign bits over the hash.
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ uint8_t(XalUpperAZ(c))) * 16777619u;
    return h;
}
// Small tables are walked: hashing the name would cost more.
constexpr size_t kHashedPropertyCount = 8;
}  // namespace

// Null means the list has changed size since the slots were built, for example 11 properties
// against slots made for 10; the caller then has to walk Properties() itself.
const std::vector<const TXalPropInfo*>* TXalClass::OwningObjectProperties() const {
    const auto& props = Properties();
    return FPropSlotsFor == props.size() ? &FOwningProps : nullptr;
}

void TXalClass::BuildPropertySlots() const {
    FPropSlots.clear();
    FOwningProps.clear();
    for (const TXalPropInfo* p : FProps)
        if (p->Kind == TXalPropKind::Object && p->OwnsObject() && p->Accessor) FOwningProps.push_back(p);
    FPropSlotsFor = FProps.size();
    const size_t n = FProps.size();
    // A slot is a uint16_t holding position + 1, with 0 meaning free, so the count has to stay
    // below 0xFFFF. Leaving FPropSlots empty is what makes FindProperty walk the list.
    if (n < kHashedPropertyCount || n >= 0xFFFF) return;  // walked
    // Grows to a power of two of at least 2n, so that the mask works as a modulo: 8 properties
    // take 16 slots, 9 take 32, 20 take 64. With half the slots or more free, each probe is sure
    // to meet a free one and stop.
    size_t size = 16;
    while (size < 2 * n) size *= 2;
    FPropSlots.assign(size, 0);
    const size_t mask = size - 1;
    // The nearest declaration wins when a subclass publishes a name again: the last ones go in
    // first, and a name already in stays.
    for (size_t k = n; k-- > 0;) {
        size_t i = PropertyNameHash(FProps[k]->Name) & mask;
        bool seen = false;
        for (; FPropSlots[i]; i = (i + 1) & mask)
            if (XalSameTextAZ(FProps[FPropSlots[i] - 1]->Name, FProps[k]->Name)) {
                seen = true;
                break;
            }
        // If a base publishes a name at position 2 and a subclass again at 9, position 9 is stored
        // first, as 10; position 2 then finds the name present and is dropped.
        if (!seen) FPropSlots[i] = uint16_t(k + 1);
    }
}

// Ancestors' properties come first, in order of declaration. The reference is to the live list, so
// AddProperty can invalidate iterators taken from it.
const std::vector<const TXalPropInfo*>& TXalClass::Properties() const {
    EnsureProperties();
    return FProps;
}

const TXalPropInfo* TXalClass::FindProperty(std::string_view name) const {
    const auto& props = Properties();
    // The slots are used only if they cover the whole list; after a late AddProperty the sizes
    // differ and the walk below answers instead.
    if (FPropSlotsFor == props.size() && !FPropSlots.empty()) {
        const size_t mask = FPropSlots.size() - 1;
        for (size_t i = PropertyNameHash(name) & mask; FPropSlots[i]; i = (i + 1) & mask) {
            const TXalPropInfo* p = props[FPropSlots[i] - 1];
            if (XalSameTextAZ(p->Name, name)) return p;
        }
        // Reaching a free slot proves the name absent, since insertion would have filled that
        // slot.
        return nullptr;
    }
    // The nearest declaration wins when a subclass publishes a name again.
    for (auto it = props.rbegin(); it != props.rend(); ++it)
        if (XalSameTextAZ((*it)->Name, name)) return *it;
    return nullptr;
}

const TXalTypeInfo* TXalClass::OwnTypeInfo() const {
    if (!FTypeInfoAsked) {
        XalCheckOwningThread("a class descriptor's set-up");
        // Set before registering, so a nested request for this class returns what ExtraTypeInfo
        // holds at that moment instead of starting over.
        FTypeInfoAsked = true;
        // Ancestors first: a class-level declaration inherited by this class runs for its
        // declaring class, never a second time under this class's name.
        if (FParent) FParent->OwnTypeInfo();
        RegisterQDLTypeInfoOnce(this);
    }
    return static_cast<const TXalTypeInfo*>(ExtraTypeInfo);
}

// The nearest class with type info of its own answers for its descendants; null when the whole
// chain has none.
const TXalTypeInfo* TXalClass::FindTypeInfo() const {
    for (TXalClassRef c = this; c; c = c->FParent)
        if (const TXalTypeInfo* t = c->OwnTypeInfo()) return t;
    return nullptr;
}

TXalClass::TAfterCopyFn TXalClass::FindAfterCopy() const {
    FindTypeInfo();  // the class-level declarations install the hooks
    // The call above may stop at the nearest type info, but OwnTypeInfo asks the ancestors first,
    // so the declarations of the whole chain have run before this walk for the nearest hook.
    for (TXalClassRef c = this; c; c = c->FParent)
        if (c->FAfterCopy) return c->FAfterCopy;
    return nullptr;
}

void TXalClass::RegisterQDLTypeInfo() const {
    if (FRegisterQDLTypeInfo) FRegisterQDLTypeInfo(this);
}

// Call it from the bind or later: set-up assigns the parent's list over FProps and would drop
// entries added earlier.
TXalPropInfo& TXalClass::AddProperty(std::string name, TXalPropKind kind) {
    auto p = std::make_unique<TXalPropInfo>();
    p->Name = std::move(name);
    p->Kind = kind;
    p->Owner = this;
    // The position in FProps: after 5 inherited properties the first own one gets 5. Descendants
    // copy this list to the front of theirs, so the index holds there too.
    p->Index = int(FProps.size());
    TXalPropInfo& ref = *p;
    // FOwnProps owns the entry on the heap, so its address stays the same as the vectors grow;
    // descendants' lists and callers keep that raw pointer.
    FOwnProps.push_back(std::move(p));
    FProps.push_back(&ref);
    return ref;
}

// ---- registry checks ----
const std::vector<TXalClassRef>& XalAllClasses() { return AllClasses(); }

bool XalMarkInternal(TXalClassRef cls) {
    cls->MarkInternal();
    return true;
}

namespace {
// The readable C++ name of a type, for messages.
std::string TypeName(const std::type_info& t) {
#if __has_include(<cxxabi.h>)
    int status = 0;
    // The result comes from malloc and has to be released with free. It is null when the name
    // cannot be decoded, and the raw name is returned instead.
    char* s = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    if (s) {
        std::string r(s);
        std::free(s);
        return r;
    }
#endif
    return t.name();
}

// Whether a pointer to `a`'s class converts to a pointer to `b`'s, as a catch clause decides.
// With libstdc++ the runtime's own matcher is asked directly: throwing once per ordered pair
// made the check of a few thousand classes take half a minute.
bool CppConverts(const TXalClassOrigin& a, const TXalClassOrigin& b) {
#if defined(__GLIBCXX__)
    // The receiver is the catch type and the argument the thrown type: would a thrown pointer to
    // a's class land in a handler for b's? An ambiguous or inaccessible base does not match.
    if (a.PointerType && b.PointerType) {
        void* object = nullptr;
        return b.PointerType->__do_catch(a.PointerType, &object, 1);
    }
#endif
    return b.Catches(a.ThrowNull);
}

std::string Where(TXalClassRef c) {
    const char* f = c->Origin().SourceFile;
    return (f && *f) ? c->ClassName() + " (" + f + ")" : c->ClassName();
}
}  // namespace

// Collects every problem found instead of stopping at the first; an empty result means no check
// objected. Null entries are skipped, and classes without C++ type information take part only in
// the name and list checks.
std::vector<std::string> XalCheckClasses(const std::vector<TXalClassRef>& classes,
                                         const std::vector<TXalClassRef>& listed,
                                         bool (*exemptFromLists)(TXalClassRef)) {
    std::vector<std::string> problems;
    std::vector<TXalClassRef> typed;
    for (TXalClassRef c : classes)
        if (c && c->Origin().Type) typed.push_back(c);

    for (TXalClassRef c : typed) {
        const TXalClassOrigin& o = c->Origin();
        TXalClassRef parent = c->ClassParent();
        if (!o.ParentType) continue;
        // Compares the type_info objects themselves, not their addresses, as one type may have
        // more than one such object.
        if (!parent || !parent->Origin().Type || *parent->Origin().Type != *o.ParentType)
            problems.push_back(Where(c) + ": its base " + TypeName(*o.ParentType) +
                               " has no descriptor of its own and answers " +
                               (parent ? parent->ClassName() : std::string("nothing")) +
                               " (XAL_CLASS missing in " + TypeName(*o.ParentType) + ")");
    }

    // Every ordered pair: the descriptor tree must say what C++ says.
    for (TXalClassRef a : typed)
        for (TXalClassRef b : typed) {
            if (a == b) continue;
            // If A derives from B and B from C, but A's descriptor names C as parent, the pair (A,
            // B) gives cpp true and desc false and is reported as a skipped base.
            const bool cpp = CppConverts(a->Origin(), b->Origin());
            const bool desc = a->InheritsFrom(b);
            if (cpp == desc) continue;
            if (cpp)
                problems.push_back(Where(a) + " derives from " + b->ClassName() +
                                   " in C++ but its descriptor chain skips it (XAL_CLASS names a more distant base)");
            else
                problems.push_back(Where(a) + " claims to inherit from " + b->ClassName() + " but does not in C++");
        }

    std::map<std::string, TXalClassRef> byName;
    for (TXalClassRef c : classes) {
        if (!c) continue;
        // Names are keyed in upper case because two that differ only in case would clash. emplace
        // keeps the first holder, and the same descriptor appearing twice is no clash.
        auto [it, added] = byName.emplace(XalUpperAZ(c->ClassName()), c);
        if (!added && it->second != c)
            problems.push_back("two descriptors named " + c->ClassName() + ": " + Where(it->second) + " and " + Where(c));
    }

    for (TXalClassRef c : classes) {
        // Properties() may build the table here, so this check falls under the same thread rule as
        // set-up.
        if (!c || c->IsAbstract() || c->IsInternal() || c->Properties().empty()) continue;
        if (std::find(listed.begin(), listed.end(), c) != listed.end()) continue;
        if (exemptFromLists && exemptFromLists(c)) continue;
        problems.push_back(Where(c) +
                           " can be built and publishes properties but is in no class list: append it to its "
                           "subsystem's list or mark it XAL_MARK_INTERNAL");
    }
    return problems;
}

// Catches what XalCheckClasses cannot: a most derived class with no descriptor never appears in
// its lists, but an object of it shows a dynamic type different from its descriptor's. An empty
// result means they agree, the object is nil, or the descriptor has no type to compare.
std::string XalCheckObjectClass(const TSuperXalObject* o) {
    if (!o) return {};
    TXalClassRef c = o->GetClassType();
    const std::type_info& actual = typeid(*o);
    if (!c->Origin().Type || *c->Origin().Type == actual) return {};
    return TypeName(actual) + " answers the descriptor of " + c->ClassName() + " (XAL_CLASS missing in " +
           TypeName(actual) + ")";
}

// ---- typed get and set by name ----
namespace xal_detail {
void ThrowKindMismatch(const char* wanted) {
    throw EXalClassError(std::string("property is not of ") + wanted + " kind");
}
// Nil passes, and a null wanted accepts any class; the pointer comes back unchanged.
TSuperXalObject* CheckedObjectCast(TSuperXalObject* v, TXalClassRef wanted) {
    if (v && wanted && !v->GetClassType()->InheritsFrom(wanted))
        throw EXalClassError("object of class " + v->ClassName() + " where " + wanted->ClassName() + " is expected");
    return v;
}
}  // namespace xal_detail

// Throws rather than returning null, so the functions below use the result unchecked. They do not
// test Accessor either: the named property must have one.
const TXalPropInfo* XalGetPropInfo(const TSuperXalObject* o, std::string_view name) {
    if (!o) throw EXalClassError("property access on nil");
    const TXalPropInfo* p = o->GetClassType()->FindProperty(name);
    if (!p) throw EXalClassError("class " + o->ClassName() + " has no property " + std::string(name));
    return p;
}

int64_t GetOrdProp(const TSuperXalObject* o, std::string_view n) { return XalGetPropInfo(o, n)->Accessor->GetOrd(o); }
void SetOrdProp(TSuperXalObject* o, std::string_view n, int64_t v) { XalGetPropInfo(o, n)->Accessor->SetOrd(o, v); }
double GetFloatProp(const TSuperXalObject* o, std::string_view n) { return XalGetPropInfo(o, n)->Accessor->GetFloat(o); }
void SetFloatProp(TSuperXalObject* o, std::string_view n, double v) { XalGetPropInfo(o, n)->Accessor->SetFloat(o, v); }
std::string GetStrProp(const TSuperXalObject* o, std::string_view n) { return XalGetPropInfo(o, n)->Accessor->GetStr(o); }
void SetStrProp(TSuperXalObject* o, std::string_view n, const std::string& v) { XalGetPropInfo(o, n)->Accessor->SetStr(o, v); }
TSuperXalObject* GetObjectProp(const TSuperXalObject* o, std::string_view n) { return XalGetPropInfo(o, n)->Accessor->GetObj(o); }
void SetObjectProp(TSuperXalObject* o, std::string_view n, TSuperXalObject* v) { XalGetPropInfo(o, n)->Accessor->SetObj(o, v); }

std::string GetEnumProp(const TSuperXalObject* o, std::string_view n) {
    const TXalPropInfo* p = XalGetPropInfo(o, n);
    int64_t v = p->Accessor->GetOrd(o);
    if (p->Kind == TXalPropKind::Boolean) return v ? "True" : "False";
    if (!p->EnumInfo) throw EXalClassError("property " + p->Name + " has no enumeration names");
    // A value outside the enumeration gives an empty string here, not an exception.
    return p->EnumInfo->NameOf(v);
}

void SetEnumProp(TSuperXalObject* o, std::string_view n, std::string_view valueName) {
    const TXalPropInfo* p = XalGetPropInfo(o, n);
    int64_t v = 0;
    if (p->Kind == TXalPropKind::Boolean) {
        if (XalSameTextAZ(valueName, "True")) v = 1;
        else if (!XalSameTextAZ(valueName, "False")) throw EXalClassError("'" + std::string(valueName) + "' is not a Boolean");
    } else if (!p->EnumInfo || !p->EnumInfo->ValueOf(valueName, v)) {
        throw EXalClassError("'" + std::string(valueName) + "' is not a value of " + p->Name);
    }
    // Written only once the name is resolved, so an unknown name throws and leaves the object as
    // it was.
    p->Accessor->SetOrd(o, v);
}

TXalVariant GetPropValue(const TSuperXalObject* o, std::string_view n) { return XalGetPropInfo(o, n)->Accessor->GetVariant(o); }
void SetPropValue(TSuperXalObject* o, std::string_view n, const TXalVariant& v) {
    XalGetPropInfo(o, n)->Accessor->SetVariant(o, v);
}

// False means nothing was written and v is still the caller's to deal with. A null ObjectClass
// accepts an object of any class.
bool XalStoreObjectProp(TSuperXalObject* o, const TXalPropInfo* p, TSuperXalObject* v) {
    if (!o || !p || p->Kind != TXalPropKind::Object || !p->CanWrite()) return false;
    if (v && p->ObjectClass && !v->GetClassType()->InheritsFrom(p->ObjectClass)) return false;
    // Read before the write, which would lose the old pointer. Only an owning property has an old
    // object to free, and its setter must leave that to this function, as old is used again below.
    TSuperXalObject* old = p->Ownership == TXalOwnership::Owns ? p->Accessor->GetObj(o) : nullptr;
    p->Accessor->SetObj(o, v);
    // The property is read again because a setter may decline the new value; freeing an object it
    // still holds would leave a dangling pointer. Storing the same object again frees nothing, and
    // neither does replacing one that belongs to the QDL database.
    if (old && old != v && !old->IsInQDLDatabase() && p->Accessor->GetObj(o) != old) XalFree(old);
    return true;
}
