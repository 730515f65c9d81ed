#include "foundation/object/XalClass.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/object/SuperXalObject.h"

namespace {
// Numbers in data are written with "." whatever the locale.
std::string FloatText(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
bool ParseFloat(const std::string& s, double& v) {
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && *b == ' ') ++b;
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e;
}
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

std::string TXalEnumInfo::NameOf(int64_t value) const {
    int64_t i = value - MinValue;
    if (i < 0 || i >= int64_t(Names.size())) return {};
    return Names[size_t(i)];
}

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
TXalVariant TXalVariant::FromBool(bool v) { TXalVariant r; r.FTag = TTag::Bool; r.FInt = v ? 1 : 0; return r; }
TXalVariant TXalVariant::FromString(std::string v) { TXalVariant r; r.FTag = TTag::String; r.FStr = std::move(v); return r; }
TXalVariant TXalVariant::FromObject(TSuperXalObject* v) { TXalVariant r; r.FTag = TTag::Object; r.FObj = v; return r; }

int64_t TXalVariant::AsInt() const {
    switch (FTag) {
        case TTag::Empty: return 0;
        case TTag::Int:
        case TTag::Bool: return FInt;
        case TTag::Float:
            if (!std::isfinite(FFloat) || FFloat >= 9.2e18 || FFloat <= -9.2e18)
                throw EXalClassError("float value out of the integer range");
            return int64_t(FFloat);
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
            return AsInt() != 0;
        case TTag::Object: return FObj != nullptr;
    }
    return false;
}

std::string TXalVariant::AsString() const {
    switch (FTag) {
        case TTag::Empty: return {};
        case TTag::Int: return std::to_string(FInt);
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
TXalClass::TXalClass(const char* name, TXalClassRef parent, size_t instanceSize, TFactory factory, TBindFn bind,
                     TClassProc registerQDLTypeInfo)
    : FName(name), FParent(parent), FInstanceSize(instanceSize), FFactory(factory), FBind(bind),
      FRegisterQDLTypeInfo(registerQDLTypeInfo) {}

bool TXalClass::InheritsFrom(TXalClassRef other) const {
    for (TXalClassRef c = this; c; c = c->FParent)
        if (c == other) return true;
    return false;
}

void TXalClass::EnsureProperties() const {
    if (FPropsBuilt) return;
    FPropsBuilt = true;  // set first: a bind that asks for its own table must not recurse
    if (FParent) FProps = FParent->Properties();
    if (FBind) FBind(const_cast<TXalClass&>(*this));
}

const std::vector<const TXalPropInfo*>& TXalClass::Properties() const {
    EnsureProperties();
    return FProps;
}

const TXalPropInfo* TXalClass::FindProperty(std::string_view name) const {
    const auto& props = Properties();
    // The nearest declaration wins when a subclass publishes a name again.
    for (auto it = props.rbegin(); it != props.rend(); ++it)
        if (XalSameTextAZ((*it)->Name, name)) return *it;
    return nullptr;
}

const TXalTypeInfo* TXalClass::OwnTypeInfo() const {
    if (!FTypeInfoAsked) {
        FTypeInfoAsked = true;
        // Ancestors first: a class-level declaration inherited by this class runs for its
        // declaring class, never a second time under this class's name.
        if (FParent) FParent->OwnTypeInfo();
        RegisterQDLTypeInfoOnce(this);
    }
    return static_cast<const TXalTypeInfo*>(ExtraTypeInfo);
}

const TXalTypeInfo* TXalClass::FindTypeInfo() const {
    for (TXalClassRef c = this; c; c = c->FParent)
        if (const TXalTypeInfo* t = c->OwnTypeInfo()) return t;
    return nullptr;
}

TXalClass::TAfterCopyFn TXalClass::FindAfterCopy() const {
    FindTypeInfo();  // the class-level declarations install the hooks
    for (TXalClassRef c = this; c; c = c->FParent)
        if (c->FAfterCopy) return c->FAfterCopy;
    return nullptr;
}

void TXalClass::RegisterQDLTypeInfo() const {
    if (FRegisterQDLTypeInfo) FRegisterQDLTypeInfo(this);
}

TXalPropInfo& TXalClass::AddProperty(std::string name, TXalPropKind kind) {
    auto p = std::make_unique<TXalPropInfo>();
    p->Name = std::move(name);
    p->Kind = kind;
    p->Owner = this;
    p->Index = int(FProps.size());
    TXalPropInfo& ref = *p;
    FOwnProps.push_back(std::move(p));
    FProps.push_back(&ref);
    return ref;
}

// ---- typed get and set by name ----
namespace xal_detail {
void ThrowKindMismatch(const char* wanted) {
    throw EXalClassError(std::string("property is not of ") + wanted + " kind");
}
TSuperXalObject* CheckedObjectCast(TSuperXalObject* v, TXalClassRef wanted) {
    if (v && wanted && !v->GetClassType()->InheritsFrom(wanted))
        throw EXalClassError("object of class " + v->ClassName() + " where " + wanted->ClassName() + " is expected");
    return v;
}
}  // namespace xal_detail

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
    p->Accessor->SetOrd(o, v);
}

TXalVariant GetPropValue(const TSuperXalObject* o, std::string_view n) { return XalGetPropInfo(o, n)->Accessor->GetVariant(o); }
void SetPropValue(TSuperXalObject* o, std::string_view n, const TXalVariant& v) {
    XalGetPropInfo(o, n)->Accessor->SetVariant(o, v);
}
