/*
 * Reads and writes an object's properties by name, converting between their storage and typed
 * values or variants. The typed-value access by name looks for a published property first and
 * turns to the extra vector, matrix and colour properties only when there is none. Typed writes
 * refuse a value that does not suit and return false, while the variant write clamps numbers and
 * silently stores nothing when it cannot convert. The small tests at the end tell whether a stored
 * value equals its zero or default.
 */
#include "qdl/model/QDLPropertyAccess.h"
#include "qdl/parsing/ClassCast.h"

#include <cmath>
#include <cstring>

#include "foundation/object/ObjectPropertyExplorer.h"
#include "qdl/model/XALBObjects.h"

namespace {
// A property without an accessor counts as absent, so callers may use Accessor unchecked and a
// lookup by name can go on to the extra properties.
const TXalPropInfo* Published(const TSuperXalObject* o, std::string_view name) {
    if (!o) return nullptr;
    const TXalPropInfo* p = o->GetClassType()->FindProperty(name);
    return (p && p->Accessor) ? p : nullptr;
}

bool IsIntOrEnum(TXalPropKind k) {
    return k == TXalPropKind::Integer || k == TXalPropKind::Enumeration || k == TXalPropKind::Boolean;
}

// Truncates toward zero and clamps to [lo, hi]; false for a value that is not a number.
bool TruncClamp(double d, int64_t lo, int64_t hi, int64_t& out) {
    // NaN must go first: it fails both comparisons below and would reach the integer cast, which
    // is undefined for it.
    if (std::isnan(d)) return false;
    d = std::trunc(d);
    // The bounds are compared as doubles with equality included. INT64_MAX rounds up to 2^63 as a
    // double, so a value of 2^63 takes `hi` here and never reaches a cast it would overflow. With
    // bounds 0 and 255, 300.7 becomes 300 and then 255.
    if (d <= double(lo)) out = lo;
    else if (d >= double(hi)) out = hi;
    else out = int64_t(d);
    return true;
}

// Returns false at the first unknown name, when `bits` may already hold earlier items, so the
// caller must use it only on true. Repeated names set the same bit again.
bool SetFromNames(const TXalPropInfo* p, std::string text, int64_t& bits) {
    // "[A, B]" or "A,B": element names of the set's enumeration.
    for (char& c : text)
        if (c == '[' || c == ']') c = ' ';
    bits = 0;
    size_t start = 0;
    // The last item ends at text.size(), which puts `start` one past it and stops the loop. Empty
    // text makes one pass with a blank item and yields the empty set.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        const size_t a = item.find_first_not_of(" \t");
        const size_t b = item.find_last_not_of(" \t");
        if (a != std::string::npos) {
            int64_t v;
            if (!p->EnumInfo || !p->EnumInfo->ValueOf(item.substr(a, b - a + 1), v)) return false;
            // Bits count from the enumeration's lowest value: with MinValue 1, elements of value 1
            // and 3 set bits 0 and 2, giving 5. Offsets past 31 are refused.
            const int64_t bit = v - p->EnumInfo->MinValue;
            if (bit < 0 || bit > 31) return false;
            bits |= int64_t(1) << bit;
        }
        start = end + 1;
    }
    return true;
}
}  // namespace

// The result is owned when a value is made for the caller and borrowed when the property already
// holds an object. A borrowed object returns early, so `keepLinks` has no effect on it. Names not
// found and kinds without a case give an empty result.
TBuiltObject GetPropertyAsValueEx(const TSuperXalObject* o, std::string_view name, bool keepLinks) {
    TXALBBase* made = nullptr;
    if (const TXalPropInfo* p = Published(o, name)) {
        switch (p->Kind) {
            case TXalPropKind::Integer:
            case TXalPropKind::Enumeration: made = TXALBInteger::CreateValue(int32_t(p->Accessor->GetOrd(o))); break;
            // Read as what they hold, so that an operation on a member gives what it gives on a literal.
            case TXalPropKind::Boolean: made = TXALBBoolean::CreateValue(p->Accessor->GetOrd(o) != 0); break;
            case TXalPropKind::Int64: made = TXALBInt64::CreateValue(p->Accessor->GetOrd(o)); break;
            case TXalPropKind::Single:
            case TXalPropKind::Double: made = TXALBExtended::CreateValue(p->Accessor->GetFloat(o)); break;
            case TXalPropKind::String: made = TXALBString::CreateValue(p->Accessor->GetStr(o)); break;
            case TXalPropKind::Object: return TBuiltObject::Borrowed(p->Accessor->GetObj(o));
            default: return {};
        }
    } else if (const TXalExtraPropInfo* x = FindExtraProperty(o, name)) {
        float f[16];
        switch (x->Kind) {
            case TXalExtraKind::Vector:
                XalReadExtraProp(o, x, f);
                made = TXALBVector::CreateValue(f[0], f[1], f[2]);
                break;
            case TXalExtraKind::Matrix: {
                TD3DMatrix m;
                XalReadExtraProp(o, x, &m);
                made = TXALBMatrix4x4::CreateValue(m);
                break;
            }
            case TXalExtraKind::RGB:
                XalReadExtraProp(o, x, f);
                made = TXALBRGB::CreateValue(f[0], f[1], f[2], 0);
                break;
            case TXalExtraKind::RGBA:
                XalReadExtraProp(o, x, f);
                made = TXALBRGBA::CreateValue(f[0], f[1], f[2], f[3]);
                break;
            default: return {};
        }
    } else {
        return {};
    }
    // `r` takes ownership before the reference text is built; `made` still points at the same
    // object. For an object named Lamp and the property Size, the reference is "Lamp.Size".
    TBuiltObject r = TBuiltObject::Owned(made);
    if (keepLinks) made->SetDynamicReference(GetQDLName(o) + "." + std::string(name));
    return r;
}

TBuiltObject GetPropertyAsValue(const TSuperXalObject* o, std::string_view name) {
    return GetPropertyAsValueEx(o, name, false);
}

// Looks at published properties only. An enumeration comes back as its ordinal, not its name, and
// a missing property gives integer 0, which the caller cannot tell from a stored 0.
TXalVariant GetPropertyAsVariant(const TSuperXalObject* o, std::string_view name) {
    const TXalPropInfo* p = Published(o, name);
    if (!p) return TXalVariant::FromInt(0);
    if (IsIntOrEnum(p->Kind)) return TXalVariant::FromInt(p->Accessor->GetOrd(o));
    if (p->IsFloat()) return TXalVariant::FromFloat(p->Accessor->GetFloat(o));
    if (p->Kind == TXalPropKind::String) return TXalVariant::FromString(p->Accessor->GetStr(o));
    return TXalVariant::FromInt(0);
}

// False means that the value was not accepted. `v` is null when `value` is not a TXALBBase, which
// fails every branch except the object one, where the original pointer is passed on.
bool SetPropertyFromValue(TSuperXalObject* o, const TXalPropInfo* p, const TSuperXalObject* value) {
    if (!o || !p || !p->CanWrite()) return false;
    auto* v = XalClassCast<TXALBBase>(value);
    auto* wide = XalClassCast<TXALBInt64>(v);
    // A 64-bit value is taken for Integer only, never for an enumeration or boolean. With OrdMax
    // 255, a 64-bit 300 is refused here, whereas SetPropValueFromVariant would store 255.
    if (IsIntOrEnum(p->Kind)) {
        if (auto* i = XalClassCast<TXALBInteger>(v)) p->Accessor->SetOrd(o, i->FValue);
        else if (auto* b = XalClassCast<TXALBBoolean>(v)) p->Accessor->SetOrd(o, b->FValue ? 1 : 0);
        // A 64-bit value only when it fits: never cut.
        else if (wide && p->Kind == TXalPropKind::Integer && wide->FValue >= p->OrdMin && wide->FValue <= p->OrdMax)
            p->Accessor->SetOrd(o, wide->FValue);
        else return false;
    } else if (p->Kind == TXalPropKind::Int64) {
        // A float is stored only when ExtendedToInt64 accepts it, and `n` is used only then.
        int64_t n = 0;
        if (auto* i = XalClassCast<TXALBInteger>(v)) p->Accessor->SetOrd(o, i->FValue);
        else if (wide) p->Accessor->SetOrd(o, wide->FValue);
        else if (auto* f = XalClassCast<TXALBExtended>(v); f && ExtendedToInt64(f->FValue, n)) p->Accessor->SetOrd(o, n);
        else return false;
    } else if (p->IsFloat()) {
        // Both integer classes convert from their own field; any other typed value goes through
        // GetAsExtended.
        if (auto* i = XalClassCast<TXALBInteger>(v)) p->Accessor->SetFloat(o, double(i->FValue));
        else if (wide) p->Accessor->SetFloat(o, double(wide->FValue));
        else if (v) p->Accessor->SetFloat(o, v->GetAsExtended());
        else return false;
    } else if (p->Kind == TXalPropKind::String) {
        if (!v) return false;
        p->Accessor->SetStr(o, v->GetAsRawText());
    } else if (p->Kind == TXalPropKind::Object) {
        // Passes `value` rather than `v`, so that objects outside the TXALBBase family, and null,
        // reach XalStoreObjectProp. The const is dropped because the property keeps a mutable
        // pointer.
        return XalStoreObjectProp(o, p, const_cast<TSuperXalObject*>(value));
    } else {
        return false;
    }
    return true;
}

// A null `x` must stay accepted: SetPropertyByName passes the result of FindExtraProperty straight
// in and relies on false for an unknown name.
bool SetExtraPropertyFromValue(TSuperXalObject* o, const TXalExtraPropInfo* x, const TSuperXalObject* value) {
    if (!o || !x) return false;
    switch (x->Kind) {
        case TXalExtraKind::Vector:
            if (auto* v = XalClassCast<TXALBVector>(value)) {
                XalWriteExtraProp(o, x, &v->FValue);
                return true;
            }
            break;
        case TXalExtraKind::Matrix:
            if (auto* v = XalClassCast<TXALBMatrix4x4>(value)) {
                XalWriteExtraProp(o, x, &v->FValue);
                return true;
            }
            break;
        case TXalExtraKind::RGB:
        case TXalExtraKind::RGBA:
            // An RGB property takes three floats, an RGBA one four.
            if (auto* v = XalClassCast<TXALBRGB>(value)) {
                XalWriteExtraProp(o, x, v->FValue);
                return true;
            }
            break;
        default: break;
    }
    return false;
}

bool SetPropertyByName(TSuperXalObject* o, std::string_view name, const TSuperXalObject* value) {
    // A published property settles the outcome: if it refuses the value or is read-only, the extra
    // properties are not tried.
    if (const TXalPropInfo* p = Published(o, name)) return SetPropertyFromValue(o, p, value);
    return SetExtraPropertyFromValue(o, FindExtraProperty(o, name), value);
}

// Reports nothing to the caller; a null argument, a read-only property or an unsuitable value
// leaves the property as it was.
void SetPropValueFromVariant(TSuperXalObject* o, const TXalPropInfo* p, const TXalVariant& v) {
    if (!o || !p || !p->CanWrite()) return;
    try {
        int64_t n = 0;
        switch (p->Kind) {
            case TXalPropKind::Integer:
            case TXalPropKind::Char:
                if (TruncClamp(v.AsFloat(), p->OrdMin, p->OrdMax, n)) p->Accessor->SetOrd(o, n);
                break;
            case TXalPropKind::Enumeration:
            case TXalPropKind::Boolean: {
                // A string is matched by name only, so "1" stores nothing in a boolean, and an
                // unknown element name leaves an enumeration unchanged.
                if (v.Tag() == TXalVariant::TTag::String) {
                    if (p->Kind == TXalPropKind::Boolean) {
                        if (XalSameTextAZ(v.AsString(), "True")) p->Accessor->SetOrd(o, 1);
                        else if (XalSameTextAZ(v.AsString(), "False")) p->Accessor->SetOrd(o, 0);
                    } else if (p->EnumInfo && p->EnumInfo->ValueOf(v.AsString(), n)) {
                        p->Accessor->SetOrd(o, n);
                    }
                    break;
                }
                // Booleans use the fixed range 0 to 1 instead of the property's own bounds.
                // Truncation comes before clamping, so 5 stores 1 but 0.5 stores 0.
                const int64_t hi = p->Kind == TXalPropKind::Boolean ? 1 : p->OrdMax;
                const int64_t lo = p->Kind == TXalPropKind::Boolean ? 0 : p->OrdMin;
                if (TruncClamp(v.AsFloat(), lo, hi, n)) p->Accessor->SetOrd(o, n);
                break;
            }
            case TXalPropKind::Single:
            case TXalPropKind::Double: p->Accessor->SetFloat(o, v.AsFloat()); break;
            case TXalPropKind::String: p->Accessor->SetStr(o, v.AsString()); break;
            case TXalPropKind::Set:
                // An integer is taken as the bit mask itself; any other tag is read as a list of
                // element names.
                if (v.Tag() == TXalVariant::TTag::Int) p->Accessor->SetOrd(o, v.AsInt());
                else if (SetFromNames(p, v.AsString(), n)) p->Accessor->SetOrd(o, n);
                break;
            case TXalPropKind::Variant: p->Accessor->SetVariant(o, v); break;
            case TXalPropKind::Int64:
                // Integers bypass AsFloat because a double holds them exactly only up to 2^53:
                // 9007199254740993 would come back as 9007199254740992.
                if (v.Tag() == TXalVariant::TTag::Int || v.Tag() == TXalVariant::TTag::Bool) p->Accessor->SetOrd(o, v.AsInt());
                else if (TruncClamp(v.AsFloat(), INT64_MIN, INT64_MAX, n)) p->Accessor->SetOrd(o, n);
                break;
            case TXalPropKind::Object: break;
        }
    } catch (const EXalClassError&) {
        // A variant that does not read as the property's kind stores nothing.
    }
}

// A null property or one without a declared default counts as having default 0.
int64_t EffectivePropDefault(const TXalPropInfo* p) { return (p && p->HasDefault) ? p->OrdDefault : 0; }

// These float tests are exact, with no tolerance: negative zero counts as zero, while a tiny value
// or NaN does not.
bool IsZeroVector(const float v[3]) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }
bool IsZeroMatrix(const float m[16]) {
    for (int i = 0; i < 16; ++i)
        if (m[i] != 0) return false;
    return true;
}
bool IsZeroRGB(const float c[3]) { return c[0] == 0 && c[1] == 0 && c[2] == 0; }
// Alpha counts here, so opaque black (0, 0, 0, 1) is not zero. IsBlackD3DColor masks alpha out, so
// 0xFF000000 is black to it.
bool IsZeroRGBA(const float c[4]) { return c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0; }
bool IsBlackD3DColor(uint32_t argb) { return (argb & 0xFFFFFFu) == 0; }
bool IsZeroWord(uint32_t w) { return w == 0; }
