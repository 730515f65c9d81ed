/*
 * Implements the typed values of the data language: creating them, turning them into text, storing
 * them into properties and writing them in binary form. Below the classes are the helpers they
 * share for formatting numbers, colours, dates and blocks, for counted memory and for checked
 * integer division. The text and binary methods take the payload as it stands, except that an
 * attached reference can replace it, which each kind settles in its own methods. Byte packets are
 * the one kind here that manages a buffer, and that buffer may be borrowed.
 */
#include "qdl/model/XALBObjects.h"
#include "qdl/parsing/ClassCast.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "foundation/containers/ColBlock.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/text/XalUtils.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/binary/XalBuffer.h"
#include "foundation/text/TextCase.h"
#include "qdl/model/QDLValueKinds.h"

XAL_IMPLEMENT_CLASS(TXALBVertex)
XAL_IMPLEMENT_CLASS(TXALBRGB)
XAL_IMPLEMENT_CLASS(TXALBRGBA)
XAL_IMPLEMENT_CLASS(TXALD3DColor)
XAL_IMPLEMENT_CLASS(TXALD3DColorNoAlpha)
XAL_IMPLEMENT_CLASS(TXALBMatrix4x4)
XAL_IMPLEMENT_CLASS(TXALBTripleInteger)
XAL_IMPLEMENT_CLASS(TXALBBytePacket)
XAL_IMPLEMENT_CLASS(TXALBBytePacket_GlobalAlloc)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXALBInteger)
void TXALBInteger::BindProperties(TPropertyBinder<TXALBInteger>& b) { b.prop("Value", &TXALBInteger::FValue); }
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXALBInt64)
void TXALBInt64::BindProperties(TPropertyBinder<TXALBInt64>& b) { b.prop("Value", &TXALBInt64::FValue); }
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXALBExtended)
void TXALBExtended::BindProperties(TPropertyBinder<TXALBExtended>& b) {
    // The property goes through accessors, while the kind table marks this payload as raw, so a
    // clone also receives the long double itself through CopyRawFrom.
    b.prop("Value", &TXALBExtended::GetValue, &TXALBExtended::SetValue);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXALBBoolean)
void TXALBBoolean::BindProperties(TPropertyBinder<TXALBBoolean>& b) { b.prop("Value", &TXALBBoolean::FValue); }
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXALBString)
void TXALBString::BindProperties(TPropertyBinder<TXALBString>& b) { b.prop("Value", &TXALBString::FValue); }
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXALBDate)
void TXALBDate::BindProperties(TPropertyBinder<TXALBDate>& b) { b.prop("Value", &TXALBDate::FValue); }
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXALBVector)
void TXALBVector::BindProperties(TPropertyBinder<TXALBVector>& b) {
    b.prop("X", &TXALBVector::GetX, &TXALBVector::SetX);
    b.prop("Y", &TXALBVector::GetY, &TXALBVector::SetY);
    b.prop("Z", &TXALBVector::GetZ, &TXALBVector::SetZ);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXALBSuperXalObject)
void TXALBSuperXalObject::BindProperties(TPropertyBinder<TXALBSuperXalObject>& b) {
    b.prop("Value", &TXALBSuperXalObject::FValue);
}

namespace {
constexpr int64_t kMsPerDay = 86400000;
// Stored dates count days from 30 December 1899, 25569 days before 1 January 1970.
constexpr int64_t kDateZeroToUnixDays = 25569;

// Takes over the block and frees it. Each line gets a line end, the last one included, so the text
// of a matrix or byte packet ends with one.
std::string LinesText(TColBlock* block) {
    std::string r;
    for (int i = 0; i < block->GetCount(); ++i) r += block->GetString(i) + "\r\n";
    XalFree(block);
    return r;
}

// Days since 1 January 1970 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, which puts the leap day at its end; January and February
    // therefore belong to the year before. For 1 January 1970, y becomes 1969, era 4, yoe 369, doy
    // 306 and doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    // C++ division rounds toward zero, so negative years are shifted by 399 first to round down.
    // This keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    // Runs DaysFromCivil backwards. Day 0 becomes 719468, giving era 4, doe 135080, yoe 369, doy
    // 306 and mp 10, which is day 1 of month 1. The year 1969 counted from March then becomes
    // 1970, because the month is at most 2.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}

// Maps a counted block to the size asked for, so that freeing it can take the same amount off the
// total. The map is created at first use.
std::unordered_map<void*, size_t>& GlobalBlocks() {
    static std::unordered_map<void*, size_t> m;
    return m;
}
int64_t gGlobalBytes = 0;
}  // namespace

// Clone copies the payloads that no published property carries.
#define XAL_COPY_RAW(Kind, Typed, Mem, Node, ValueField, NodeField, Conv, ToMem, Raw) \
    XAL_QDL_IF_RAW_##Raw(void Typed::CopyRawFrom(const TXALBBase* src) {              \
        if (auto* s = XalClassCast<Typed>(src)) CopyQDLPayload(ValueField, s->ValueField); \
    })
// Generates CopyRawFrom for the rows whose Raw column says Yes. A source of another class leaves
// the payload alone. Byte packets say No and write theirs by hand, since copying the pointer would
// leave two packets freeing one buffer.
XAL_QDL_VALUE_KINDS(XAL_COPY_RAW)
#undef XAL_COPY_RAW

// ---- integer ----
TXALBInteger* TXALBInteger::CreateValue(int32_t v) {
    auto* r = XalNew<TXALBInteger>();
    r->FValue = v;
    return r;
}
std::string TXALBInteger::GetAsQDLText() const { return RefOr(std::to_string(FValue)); }
void TXALBInteger::AssignFrom(const TXALBBase* other) {
    // The other value does the conversion. A string that is no valid integer throws here, before
    // FValue is touched; nil leaves the value as it was.
    if (other) FValue = other->GetAsInteger();
}
void TXALBInteger::SetToProperty(TSuperXalObject* target, const std::string& propName, const std::string&) const {
    const TXalPropInfo* p = target ? target->GetClassType()->FindProperty(propName) : nullptr;
    // Ordinal and 64-bit properties are stored through different calls. A nil target, a missing
    // property or one of another kind leaves p unusable for both, and nothing is stored.
    if (p && p->IsOrdinal()) AssignOrdProp(target, p, FValue);
    else if (p && p->Kind == TXalPropKind::Int64) SetInt64PropByName(target, propName, FValue);
}
void TXALBInteger::WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const {
    // The pattern of the binary writers: a reference, when attached, is the whole output;
    // otherwise the tag comes first and the payload follows in the form that tag announces.
    // Changing the payload's type or order means changing the reader too.
    if (WriteReference(buf, writer)) return;
    writer.WriteTag(buf, QDLBIN_TAG_INTEGER);
    WriteBufferInt32(buf, FValue);
}
bool TXALBInteger::IsEqual(const TXALBBase* other) const { return other && FValue == other->GetAsInteger(); }
// Not the opposite of IsEqual: against nil both answer false.
bool TXALBInteger::IsDifferent(const TXALBBase* other) const { return other && FValue != other->GetAsInteger(); }

// ---- 64-bit integer ----
TXALBInt64* TXALBInt64::CreateValue(int64_t v) {
    auto* r = XalNew<TXALBInt64>();
    r->FValue = v;
    return r;
}
std::string TXALBInt64::GetAsQDLText() const { return RefOr(std::to_string(FValue)); }
void TXALBInt64::SetToProperty(TSuperXalObject* target, const std::string& propName, const std::string&) const {
    SetInt64PropByName(target, propName, FValue);
}
void TXALBInt64::WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const {
    if (WriteReference(buf, writer)) return;
    writer.WriteTag(buf, QDLBIN_TAG_INT64);
    WriteBufferInt64(buf, FValue);
}

// ---- float ----
TXALBExtended* TXALBExtended::CreateValue(long double v) {
    auto* r = XalNew<TXALBExtended>();
    r->FValue = v;
    return r;
}
// The text is narrower than the stored long double: it passes through double and keeps six
// decimals, so 0.0000001 is written as 0.
std::string TXALBExtended::GetAsQDLText() const { return RefOr(FormatFloatDot(double(FValue))); }
void TXALBExtended::AssignFrom(const TXALBBase* other) {
    if (other) FValue = other->GetAsExtended();
}
void TXALBExtended::SetToProperty(TSuperXalObject* target, const std::string& propName, const std::string&) const {
    SetFloatPropByName(target, propName, double(FValue));
}
void TXALBExtended::WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const {
    if (WriteReference(buf, writer)) return;
    writer.WriteTag(buf, QDLBIN_TAG_FLOAT);
    // The binary form holds a single, so a value can come back less precise than it was in memory.
    WriteBufferSingle(buf, GetAsSingle());
}
bool TXALBExtended::IsEqual(const TXALBBase* other) const { return other && FValue == other->GetAsExtended(); }
bool TXALBExtended::IsDifferent(const TXALBBase* other) const { return other && FValue != other->GetAsExtended(); }
// The comparisons are exact, with no tolerance, and against nil all three answer false.
bool TXALBExtended::IsGreaterThan(const TXALBBase* other) const { return other && FValue > other->GetAsExtended(); }

// ---- Boolean ----
TXALBBoolean* TXALBBoolean::CreateValue(bool v) {
    auto* r = XalNew<TXALBBoolean>();
    r->FValue = v;
    return r;
}
std::string TXALBBoolean::GetAsQDLText() const { return RefOr(FValue ? "TRUE" : "FALSE"); }
void TXALBBoolean::AssignFrom(const TXALBBase* other) {
    if (other) FValue = other->GetAsBoolean();
}
void TXALBBoolean::SetToProperty(TSuperXalObject* target, const std::string& propName, const std::string&) const {
    const TXalPropInfo* p = target ? target->GetClassType()->FindProperty(propName) : nullptr;
    // Stores 1 or 0 in whatever ordinal property has the name, not just in a Boolean one.
    if (p && p->IsOrdinal()) AssignOrdProp(target, p, FValue ? 1 : 0);
}
void TXALBBoolean::WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const {
    if (WriteReference(buf, writer)) return;
    writer.WriteTag(buf, QDLBIN_TAG_BOOLEAN);
    WriteBufferByte(buf, FValue ? 1 : 0);
}
bool TXALBBoolean::IsEqual(const TXALBBase* other) const { return other && FValue == other->GetAsBoolean(); }

// ---- string ----
TXALBString* TXALBString::CreateValue(std::string v) {
    auto* r = XalNew<TXALBString>();
    r->FValue = std::move(v);
    return r;
}
std::string TXALBString::GetAsQDLText() const { return RefOr(QuoteStr(FValue)); }
// Doubles the single quotes without adding outer ones: l'eau becomes l''eau. GetAsQDLText and the
// binary form start from FValue itself, not from this text.
std::string TXALBString::GetAsString() const { return ReplaceAll(FValue, "'", "''"); }

// Accepts spaces or tabs around the number, one sign, and "$" for hexadecimal after the sign: "
// -12 " gives -12 and "-$10" gives -16. Empty text, "12a" and a value outside 32 bits throw.
int32_t TXALBString::GetAsInteger() const {
    std::string_view s = FValue;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    bool neg = false;
    std::string_view digits = s;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        neg = digits.front() == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    if (!digits.empty() && digits.front() == '$') {
        base = 16;
        digits.remove_prefix(1);
    }
    int64_t v = 0;
    // A second sign is refused here because from_chars takes a minus itself: "--5" would otherwise
    // be read as -5 and then negated to 5.
    bool ok = !digits.empty() && digits.front() != '-' && digits.front() != '+';
    if (ok) {
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
        // The whole text has to be consumed; a number too large for 64 bits also fails here,
        // through the error code.
        ok = r.ec == std::errc() && r.ptr == digits.data() + digits.size();
    }
    if (ok && neg) v = -v;
    // "$" forms cover the whole 32-bit word, as hexadecimal literals do.
    if (ok && base == 16 && !neg && v > INT32_MAX && v <= int64_t(UINT32_MAX)) v = int64_t(int32_t(uint32_t(v)));
    // The range test comes after the sign and the "$" adjustment. "$FFFFFFFF" has become -1 by now
    // and passes, while the decimal 4294967295 is refused.
    if (!ok || v < INT32_MIN || v > INT32_MAX) throw EQDLValueError("'" + FValue + "' is not a valid integer value");
    return int32_t(v);
}

void TXALBString::AssignFrom(const TXALBBase* other) {
    if (other) FValue = other->GetAsString();
}
void TXALBString::SetToProperty(TSuperXalObject* target, const std::string& propName, const std::string&) const {
    SetStrPropByName(target, propName, FValue);
}
void TXALBString::WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const {
    if (WriteReference(buf, writer)) return;
    writer.WriteTag(buf, QDLBIN_TAG_STRING);
    WriteBufferString32(buf, FValue);
}

// ---- date ----
TXALBDate* TXALBDate::CreateValue(double v) {
    auto* r = XalNew<TXALBDate>();
    r->FValue = v;
    return r;
}
// The text stops at whole seconds and throws for a date DecodeQDLDate refuses, whereas the binary
// form keeps the stored double as it is.
std::string TXALBDate::GetAsQDLText() const { return RefOr(DateToQDLText(FValue)); }
void TXALBDate::WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const {
    if (WriteReference(buf, writer)) return;
    writer.WriteTag(buf, QDLBIN_TAG_DATE);
    WriteBufferDouble(buf, FValue);
}

// ---- vector ----
TXALBVector* TXALBVector::CreateValue(float x, float y, float z) {
    auto* r = XalNew<TXALBVector>();
    r->FValue = {x, y, z};
    return r;
}
std::string TXALBVector::GetAsQDLText() const { return RefOr(VectorToQDLText(FValue)); }
void TXALBVector::WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const {
    if (WriteReference(buf, writer)) return;
    writer.WriteTag(buf, QDLBIN_TAG_VECTOR);
    WriteBufferSingle(buf, FValue.x);
    WriteBufferSingle(buf, FValue.y);
    WriteBufferSingle(buf, FValue.z);
}

// ---- vertex ----
TXALBVertex* TXALBVertex::CreateValue(const uint32_t words[8]) {
    auto* r = XalNew<TXALBVertex>();
    // Reads exactly eight words from the caller and copies their bits without interpreting them.
    std::memcpy(r->FValue, words, sizeof r->FValue);
    return r;
}
// Gives the eight words in hexadecimal even when a reference is attached; the binary form does
// write the reference.
std::string TXALBVertex::GetAsQDLText() const {
    std::string r = "VERTEX[";
    for (int i = 0; i < 8; ++i) r += (i ? ", " : "") + FormatHexDollar(FValue[i]);
    return r + "]";
}
void TXALBVertex::WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const {
    if (WriteReference(buf, writer)) return;
    writer.WriteTag(buf, QDLBIN_TAG_VERTEX);
    for (uint32_t w : FValue) WriteBufferInt32(buf, int32_t(w));
}

// ---- colours ----
TXALBRGB* TXALBRGB::CreateValue(float r, float g, float b, float a) {
    auto* v = XalNew<TXALBRGB>();
    // Alpha is kept although the RGB text leaves it out; the binary form writes the whole array,
    // alpha included.
    v->FValue[0] = r; v->FValue[1] = g; v->FValue[2] = b; v->FValue[3] = a;
    return v;
}
std::string TXALBRGB::GetAsQDLText() const {
    // A space follows the first comma but not the second, as in "RGB[1, 0,0]". RGBToQDLText puts
    // one after both, so the two outputs differ when compared as text.
    return "RGB[" + FormatFloatDot(FValue[0]) + ", " + FormatFloatDot(FValue[1]) + "," + FormatFloatDot(FValue[2]) + "]";
}
void TXALBRGB::WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const {
    if (WriteReference(buf, writer)) return;
    writer.WriteTag(buf, BinaryTag());
    for (float f : FValue) WriteBufferSingle(buf, f);
}

TXALBRGBA* TXALBRGBA::CreateValue(float r, float g, float b, float a) {
    auto* v = XalNew<TXALBRGBA>();
    v->FValue[0] = r; v->FValue[1] = g; v->FValue[2] = b; v->FValue[3] = a;
    return v;
}
std::string TXALBRGBA::GetAsQDLText() const {
    return "RGBA[" + FormatFloatDot(FValue[0]) + ", " + FormatFloatDot(FValue[1]) + "," + FormatFloatDot(FValue[2]) + "," +
           FormatFloatDot(FValue[3]) + "]";
}

namespace {
// Takes one byte of the colour word as decimal. For $FF102030 the shifts 16, 8, 0 and 24 give 16,
// 32, 48 and 255, that is red, green, blue and alpha.
std::string ByteText(uint32_t argb, int shift) { return std::to_string((argb >> shift) & 0xFFu); }
}  // namespace

void TXALD3DColor::RegisterQDLTypeInfo(TXalClassRef self) {
    // This static method hides the base's, so the base's registration, which installs the copy
    // hook, has to be called by name.
    TXALBBase::RegisterQDLTypeInfo(self);
    TXalTypeInfoBuilder<TXALD3DColor> t;
    // The colour is an extra property, not a published one, so Clone depends on CopyRawFrom to
    // carry it over.
    t.field("Value", TXalExtraKind::D3DColor, &TXALD3DColor::FColor);
}
TXALD3DColor* TXALD3DColor::CreateValue(uint32_t argb) {
    auto* v = XalNew<TXALD3DColor>();
    v->FColor = argb;
    return v;
}
std::string TXALD3DColor::GetAsQDLText() const {
    return "D3DRGBA[" + ByteText(FColor, 16) + ", " + ByteText(FColor, 8) + "," + ByteText(FColor, 0) + "," + ByteText(FColor, 24) + "]";
}

TXALD3DColorNoAlpha* TXALD3DColorNoAlpha::CreateValue(uint32_t argb) {
    // The word is kept whole; its top byte is merely left out of the text.
    auto* v = XalNew<TXALD3DColorNoAlpha>();
    v->FColor = argb;
    return v;
}
std::string TXALD3DColorNoAlpha::GetAsQDLText() const {
    return "D3DRGB[" + ByteText(FColor, 16) + ", " + ByteText(FColor, 8) + "," + ByteText(FColor, 0) + "]";
}

// ---- matrix ----
TXALBMatrix4x4* TXALBMatrix4x4::CreateValue(const TD3DMatrix& m) {
    auto* v = XalNew<TXALBMatrix4x4>();
    v->FValue = m;
    return v;
}
std::string TXALBMatrix4x4::GetAsQDLText() const {
    // Tested before the block is built, so a reference costs no formatting and comes back without
    // the line end that LinesText would add.
    if (FHasDynamic) return FDynamicRef;
    return LinesText(MatrixToQDLBlock(FValue));
}
void TXALBMatrix4x4::SetToProperty(TSuperXalObject* target, const std::string& propName, const std::string&) const {
    const TXalExtraPropInfo* x = FindExtraProperty(target, propName);
    // A matrix is stored just into an extra property of the matrix kind, because the address of
    // FValue is passed on and has to match the property's layout.
    if (x && x->Kind == TXalExtraKind::Matrix) XalWriteExtraProp(target, x, &FValue);
}
void TXALBMatrix4x4::WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const {
    if (WriteReference(buf, writer)) return;
    writer.WriteTag(buf, QDLBIN_TAG_MATRIX);
    // Sixteen singles, row by row.
    for (const auto& row : FValue.m)
        for (float f : row) WriteBufferSingle(buf, f);
}

// ---- triple ----
TXALBTripleInteger* TXALBTripleInteger::CreateValue(int32_t a, int32_t b, int32_t c) {
    auto* v = XalNew<TXALBTripleInteger>();
    v->FValue[0] = a; v->FValue[1] = b; v->FValue[2] = c;
    return v;
}
std::string TXALBTripleInteger::GetAsQDLText() const { return RefOr(TripleIntToQDLText(FValue)); }
void TXALBTripleInteger::WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const {
    if (WriteReference(buf, writer)) return;
    writer.WriteTag(buf, QDLBIN_TAG_TRIPLEINT);
    for (int32_t i : FValue) WriteBufferInt32(buf, i);
}

// ---- byte packets ----
TXALBBytePacket::~TXALBBytePacket() { FreeBytes(); }

// Copies the bytes, so the caller keeps its buffer. With size 0 the data pointer is not read and
// may be nil.
TXALBBytePacket* TXALBBytePacket::CreateFromData(const void* data, int32_t size) {
    auto* p = XalNew<TXALBBytePacket>();
    p->AllocBytes(size);
    if (size > 0) std::memcpy(p->FBytes, data, size_t(size));
    return p;
}

TXALBBytePacket* TXALBBytePacket::CreateOnData(void* data, int32_t size) {
    auto* p = XalNew<TXALBBytePacket>();
    // The packet borrows the caller's memory, which has to stay valid while the packet uses it.
    // The flag is what keeps FreeBytes from freeing it.
    p->FNotOwned = true;
    p->FBytes = static_cast<uint8_t*>(data);
    p->FSize = size;
    return p;
}

void TXALBBytePacket::ReleaseResources() {
    // The destructor frees again, which does no harm because FreeBytes leaves the pointer nil.
    FreeBytes();
    TXALBBase::ReleaseResources();
}

void TXALBBytePacket::FreeBytes() {
    if (!FNotOwned) std::free(FBytes);
    FBytes = nullptr;
    FSize = 0;
    // Cleared along with the pointer: a buffer allocated later belongs to the packet, and a flag
    // left set would leak it.
    FNotOwned = false;
}

void TXALBBytePacket::AllocBytes(int32_t size) {
    // Refused before FreeBytes, so the packet keeps its old bytes. If the allocation below fails
    // instead, the packet is left empty.
    if (size < 0) throw EQDLValueError("byte packet of negative size");
    FreeBytes();
    // One zero byte more than asked follows the data and is not counted in FSize. It also gives an
    // empty packet a real buffer, so nil from calloc can only mean failure.
    FBytes = static_cast<uint8_t*>(std::calloc(size_t(size) + 1, 1));
    if (!FBytes) throw std::bad_alloc();
    FSize = size;
}

void TXALBBytePacket::AssignPacket(const TXALBBytePacket* other) {
    // Without this test the packet would needlessly copy its own bytes out and back. Nil as the
    // other packet empties this one and resets ElementCount.
    if (other == this) return;
    const int32_t n = other ? other->FSize : 0;
    // A copy first: the other packet may wrap bytes this one is about to free.
    std::vector<uint8_t> copy(other && n ? other->FBytes : nullptr, other && n ? other->FBytes + n : nullptr);
    AllocBytes(n);
    if (n) std::memcpy(FBytes, copy.data(), size_t(n));
    ElementCount = other ? other->ElementCount : 0;
}

void TXALBBytePacket::CopyRawFrom(const TXALBBase* src) {
    // The clone receives bytes of its own, even when the source merely borrows its memory.
    if (auto* s = XalClassCast<TXALBBytePacket>(src)) AssignPacket(s);
}

uint32_t TXALBBytePacket::GetCRC() const { return ComputeCRC(FBytes, size_t(FSize)); }

// Borrowed bytes are counted as well; the extra zero byte is not.
int64_t TXALBBytePacket::GetTotalMemorySize() const { return TXALBBase::GetTotalMemorySize() + FSize; }

std::string TXALBBytePacket::GetAsQDLText() const { return LinesText(BytePacketToQDLBlock(FBytes, FSize)); }

// Has to free here: the base destructor runs its own FreeBytes, which would pass the block to
// std::free and leave the counted total too high. By then the pointer is nil and it finds nothing
// to do.
TXALBBytePacket_GlobalAlloc::~TXALBBytePacket_GlobalAlloc() { TXALBBytePacket_GlobalAlloc::FreeBytes(); }

void TXALBBytePacket_GlobalAlloc::AllocBytes(int32_t size) {
    if (size < 0) throw EQDLValueError("byte packet of negative size");
    FreeBytes();
    FBytes = static_cast<uint8_t*>(GlobalAllocCounted(size_t(size)));
    FSize = size;
}

void TXALBBytePacket_GlobalAlloc::FreeBytes() {
    // The block came from GlobalAllocCounted, so it has to go back through the matching call for
    // the total to stay right.
    if (!FNotOwned) GlobalFreeCounted(FBytes);
    FBytes = nullptr;
    FSize = 0;
    FNotOwned = false;
}

// ---- object reference ----
TXALBSuperXalObject* TXALBSuperXalObject::CreateValue(TSuperXalObject* o) {
    auto* v = XalNew<TXALBSuperXalObject>();
    v->FValue = o;
    return v;
}
bool TXALBSuperXalObject::IsEqual(const TXALBBase* other) const {
    auto* o = XalClassCast<TXALBSuperXalObject>(other);
    // Compares which object is held, not its content; two references to nil are equal.
    return o && o->FValue == FValue;
}

// ---- helpers ----
void* GlobalAllocCounted(size_t size) {
    // The block is zeroed and one byte longer than asked, and the total counts the size asked for:
    // a request for 100 bytes allocates 101 and adds 100.
    void* p = std::calloc(size + 1, 1);
    if (!p) throw std::bad_alloc();
    GlobalBlocks()[p] = size;
    gGlobalBytes += int64_t(size);
    return p;
}

void GlobalFreeCounted(void* block) {
    if (!block) return;
    auto it = GlobalBlocks().find(block);
    // A block missing from the map is still freed but leaves the total alone, since its size is
    // not known here.
    if (it != GlobalBlocks().end()) {
        gGlobalBytes -= int64_t(it->second);
        GlobalBlocks().erase(it);
    }
    std::free(block);
}

int64_t GlobalAllocCountedBytes() { return gGlobalBytes; }

namespace {
std::string FixedTrimmed(double x, int decimals) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
    // Room for the longest case: a double has up to 309 digits before the point, and a sign, the
    // point and 19 decimals bring that to 330.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    // Zeros are trimmed just behind a decimal point, so 100 keeps its own. 1.5 goes from
    // "1.500000" to "1.5", and 2 from "2.000000" to "2".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative number can round to nothing: -0.0000001 becomes "-0.000000", then "-0", and
    // is written as "0".
    if (s == "-0") s = "0";
    return s;
}
}  // namespace

std::string FormatFloatDot(double x) { return FixedTrimmed(x, 6); }
std::string FormatFloatDotLong(double x) { return FixedTrimmed(x, 19); }

// No leading zeros are written: 255 gives "$FF" and 0 gives "$0".
std::string FormatHexDollar(uint32_t w) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, w, 16);
    std::string s(buf, r.ptr);
    return "$" + XalUpperAZ(s);
}

std::string FloatRowToQDLText(const float* floats, int n) {
    std::string r = "[";
    for (int i = 0; i < n; ++i) r += (i ? "," : "") + FormatFloatDot(floats[i]);
    return r + "]";
}

std::string VectorToQDLText(const TD3DVector& v) {
    return "VECTOR[" + FormatFloatDot(v.x) + ", " + FormatFloatDot(v.y) + ", " + FormatFloatDot(v.z) + "]";
}
std::string RGBToQDLText(const float rgb[3]) {
    return "RGB[" + FormatFloatDot(rgb[0]) + ", " + FormatFloatDot(rgb[1]) + ", " + FormatFloatDot(rgb[2]) + "]";
}
std::string RGBAToQDLText(const float rgba[4]) {
    return "RGBA[" + FormatFloatDot(rgba[0]) + ", " + FormatFloatDot(rgba[1]) + ", " + FormatFloatDot(rgba[2]) + ", " +
           FormatFloatDot(rgba[3]) + "]";
}
std::string D3DColorToQDLText(uint32_t argb) {
    return "D3DRGBA[" + ByteText(argb, 16) + ", " + ByteText(argb, 8) + ", " + ByteText(argb, 0) + ", " + ByteText(argb, 24) + "]";
}
std::string TripleIntToQDLText(const int32_t v[3]) {
    return "TRIPLEINT[" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + "]";
}

double EncodeQDLDate(int year, int month, int day, int hour, int minute, int second, int ms) {
    const int64_t days = DaysFromCivil(year, unsigned(month), unsigned(day)) + kDateZeroToUnixDays;
    const double frac = double((int64_t(hour) * 3600 + minute * 60 + second) * 1000 + ms) / double(kMsPerDay);
    // Before day zero the time of day is subtracted, because the fraction counts as a magnitude
    // whatever the sign. 31 December 1899 at 18:00 is 1.75, and 29 December 1899 at 06:00 is
    // -1.25. The fields are not checked, so the caller has to pass a real date and time.
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

void DecodeQDLDate(double date, int& year, int& month, int& day, int& hour, int& minute, int& second) {
    // Comes before the conversion to an integer, which is undefined for NaN, infinity or a double
    // too large for the type. The limit also keeps the year within an int.
    if (!std::isfinite(date) || std::fabs(date) > 1e9) throw EQDLValueError("date out of range");
    // Truncation toward zero undoes the encoding on both sides of day zero: -1.25 splits into day
    // -1 and a quarter of a day, which is 06:00.
    int64_t days = int64_t(std::trunc(date));
    // Rounding to the nearest millisecond absorbs the error of the binary fraction, which could
    // otherwise make a time come out one second early. It can also fill a whole day: 1.9999999999
    // rounds to 86400000 ms and becomes day 2 at 00:00.
    int64_t ms = std::llround(std::fabs(date - double(days)) * double(kMsPerDay));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += date < 0 ? -1 : 1;
    }
    CivilFromDays(days - kDateZeroToUnixDays, year, month, day);
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    // Milliseconds left over are dropped, not rounded up.
    second = int(ms / 1000 % 60);
}

std::string DateToQDLText(double date) {
    int y, mo, d, h, mi, s;
    DecodeQDLDate(date, y, mo, d, h, mi, s);
    // The order is day, month, year, then the time: 1.75 is written as "DATE[31, 12, 1899, 18, 0,
    // 0]".
    return "DATE[" + std::to_string(d) + ", " + std::to_string(mo) + ", " + std::to_string(y) + ", " + std::to_string(h) +
           ", " + std::to_string(mi) + ", " + std::to_string(s) + "]";
}

TColBlock* MatrixToQDLBlock(const TD3DMatrix& m) {
    std::vector<std::string> rows;
    // Each row gets a comma, and RemoveLastChar below takes off the one after the last row. This
    // has to happen before the closing bracket is appended.
    for (const auto& row : m.m) rows.push_back(FloatRowToQDLText(row, 4) + ",");
    TColBlock* block = TColBlock::FromLines({"MATRIX_4x4["});
    TColBlock* body = TColBlock::FromLines(rows);
    body->RemoveLastChar();
    // The body is used up by this call; the block returned belongs to the caller.
    block->AppendBlockAndFree(body);
    block->AppendToLastLine("]");
    return block;
}

TColBlock* BytePacketToQDLBlock(const uint8_t* bytes, int32_t size) {
    TColBlock* block = TColBlock::FromLines({"BYTEPACKET[ "});
    static const char kHex[] = "0123456789ABCDEF";
    std::string line;
    for (int32_t i = 0; i < size; ++i) {
        line += '$';
        line += kHex[bytes[i] >> 4];
        line += kHex[bytes[i] & 15];
        // A line holds ten bytes and is closed at i = 9, 19 and so on, with its comma. Twelve
        // bytes give one full line and a second with two bytes.
        if (i % 10 == 9) {
            block->Add(line + ",");
            line.clear();
        } else if (i + 1 < size) {
            line += ',';
        }
    }
    // A partly filled last line carries no trailing comma, because the loop adds one just when
    // another byte follows.
    if (!line.empty()) block->Add(line);
    // A full last line loses its trailing comma; an empty packet has no byte line to trim.
    if (size > 0 && size % 10 == 0) block->RemoveLastChar();
    block->AppendToLastLine("]");
    return block;
}

// Makes a new value that belongs to the caller, or nil for a variant of another kind, such as an
// empty one.
TXALBBase* CreateValueFromVariant(const TXalVariant& v) {
    switch (v.Tag()) {
        case TXalVariant::TTag::Int: {
            const int64_t i = v.AsInt();
            // The smallest kind that fits is chosen: 5 becomes a 32-bit integer and 3000000000 a
            // 64-bit one.
            if (i >= INT32_MIN && i <= INT32_MAX) return TXALBInteger::CreateValue(int32_t(i));
            return TXALBInt64::CreateValue(i);
        }
        case TXalVariant::TTag::Float: return TXALBExtended::CreateValue(v.AsFloat());
        case TXalVariant::TTag::String: return TXALBString::CreateValue(v.AsString());
        case TXalVariant::TTag::Bool: return TXALBBoolean::CreateValue(v.AsBool());
        default: return nullptr;
    }
}

// Converts the float and the two integer kinds. For other kinds, strings and Booleans included,
// the answer is 0, which a caller can't tell from a stored zero.
long double ValueAsFloat(const TXALBBase* v) {
    if (auto* f = XalClassCast<TXALBExtended>(v)) return f->FValue;
    if (auto* i = XalClassCast<TXALBInteger>(v)) return i->FValue;
    if (auto* i = XalClassCast<TXALBInt64>(v)) return static_cast<long double>(i->FValue);
    return 0;
}

bool ExtendedToInt64(long double v, int64_t& out) {
    // -2^63 and 2^63 are exact in long double; NaN fails both tests.
    constexpr long double kLimit = 9223372036854775808.0L;
    // Rounds by the current floating-point mode, by default to the even neighbour on a tie: 2.5
    // gives 2 and 3.5 gives 4.
    const long double r = std::nearbyint(v);
    // The upper bound is excluded because 2^63 is one more than an int64_t can hold, while -2^63
    // just fits. On failure `out` is left untouched.
    if (!(r >= -kLimit && r < kLimit)) return false;
    out = static_cast<int64_t>(r);
    return true;
}

std::string PropertyNotFoundMessage(const std::string& objectName, const std::string& propName, const std::string& className) {
    return "\r\nPropriete [" + propName + "] non trouvee dans l'object [" + objectName + "] de type [" + className + "]";
}

namespace {
template <class T> void CheckDivision(T a, T b) {
    if (b == 0) throw EQDLValueError("integer division by zero: " + std::to_string(a) + " div 0");
    // The quotient of the smallest value and -1 is one above the type's largest, which C++ leaves
    // undefined. The remainder is undefined for the same pair, so the Mod functions make this
    // check too.
    if (b == -1 && a == std::numeric_limits<T>::min())
        throw EQDLValueError("integer division overflow: " + std::to_string(a) + " div -1");
}
}  // namespace

// C++ rounds the quotient toward zero and gives the remainder the sign of the dividend: -7 and 2
// give -3 and -1. The 64-bit pair does the same.
int32_t QDLIntegerDiv(int32_t a, int32_t b) { CheckDivision(a, b); return a / b; }
int32_t QDLIntegerMod(int32_t a, int32_t b) { CheckDivision(a, b); return a % b; }
int64_t QDLInt64Div(int64_t a, int64_t b) { CheckDivision(a, b); return a / b; }
int64_t QDLInt64Mod(int64_t a, int64_t b) { CheckDivision(a, b); return a % b; }
