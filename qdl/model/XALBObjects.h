#pragma once
// Typed values of the data language: one small object per value of one kind, which converts,
// compares, formats itself as QDL text, stores itself into a property and appends itself to a
// binary record. Conditions, modificators and the property layer exchange values as these.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/memory/BlocMemManager.h"
#include "foundation/math/D3DVector.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/SingleStream.h"
#include "qdl/model/XALBBase.h"

class TXalBuffer;
class TColBlock;

// The typed values stay in one file: one small class per row of the value-kinds table.
class TXALBInteger : public TXALBBase {
    XAL_CLASS(TXALBInteger, TXALBBase)
    // Made by the thousand while loading: cells of single 4 KB pages.
    XAL_CELL_ALLOCATED(TXALBInteger, TCellPages::Page4K)
public:
    static TXALBInteger* CreateValue(int32_t v);
    std::string GetAsQDLText() const override;
    std::string GetAsString() const override { return GetAsQDLText(); }
    int32_t GetAsInteger() const override { return FValue; }
    void AssignFrom(const TXALBBase* other) override;
    void SetToProperty(TSuperXalObject* target, const std::string& propName, const std::string& objectName) const override;
    void WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const override;
    TXalVariant GetAsVariant() const override { return TXalVariant::FromInt(FValue); }
    bool IsEqual(const TXALBBase* other) const override;
    bool IsDifferent(const TXALBBase* other) const override;

    int32_t FValue = 0;

};

class TXALBInt64 : public TXALBBase {
    XAL_CLASS(TXALBInt64, TXALBBase)
public:
    static TXALBInt64* CreateValue(int64_t v);
    std::string GetAsQDLText() const override;
    std::string GetAsString() const override { return GetAsQDLText(); }
    int64_t GetAsInt64() const override { return FValue; }
    void SetToProperty(TSuperXalObject* target, const std::string& propName, const std::string& objectName) const override;
    void WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const override;
    TXalVariant GetAsVariant() const override { return TXalVariant::FromInt(FValue); }

    int64_t FValue = 0;
};

// Extended floats are held as long double, the 80-bit extended type here: its 64-bit
// mantissa keeps every 64-bit integer exact.
// A boxed number is also a stream of its one value, so a function object can read either.
class TXALBExtended : public TXALBBase, public IIXalSingleStream {
    XAL_CLASS(TXALBExtended, TXALBBase)
    // Made by the thousand while loading: cells of single 4 KB pages.
    XAL_CELL_ALLOCATED(TXALBExtended, TCellPages::Page4K)
public:
    static TXALBExtended* CreateValue(long double v);
    std::string GetAsQDLText() const override;
    std::string GetAsString() const override { return GetAsQDLText(); }
    long double GetAsExtended() const override { return FValue; }
    // The value rounded to single precision.
    float GetAsSingle() const { return float(FValue); }
    float GetSingleStreamValue() override { return GetAsSingle(); }
    void AssignFrom(const TXALBBase* other) override;
    void SetToProperty(TSuperXalObject* target, const std::string& propName, const std::string& objectName) const override;
    void WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const override;
    TXalVariant GetAsVariant() const override { return TXalVariant::FromFloat(double(FValue)); }
    bool IsEqual(const TXALBBase* other) const override;
    bool IsDifferent(const TXALBBase* other) const override;
    bool IsGreaterThan(const TXALBBase* other) const override;
    // The published value is a double; copies take the full value through CopyRawFrom.
    double GetValue() const { return double(FValue); }
    void SetValue(double v) { FValue = v; }

    long double FValue = 0;

protected:
    void CopyRawFrom(const TXALBBase* src) override;

};

class TXALBBoolean : public TXALBBase {
    XAL_CLASS(TXALBBoolean, TXALBBase)
public:
    static TXALBBoolean* CreateValue(bool v);
    std::string GetAsQDLText() const override;
    std::string GetAsString() const override { return GetAsQDLText(); }
    bool GetAsBoolean() const override { return FValue; }
    void AssignFrom(const TXALBBase* other) override;
    void SetToProperty(TSuperXalObject* target, const std::string& propName, const std::string& objectName) const override;
    // Tag 35 and one byte: a Boolean stays a Boolean through a binary cache.
    void WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const override;
    TXalVariant GetAsVariant() const override { return TXalVariant::FromBool(FValue); }
    bool IsEqual(const TXALBBase* other) const override;
    bool IsDifferent(const TXALBBase* other) const override { return other && !IsEqual(other); }

    bool FValue = false;

};

class TXALBString : public TXALBBase {
    XAL_CLASS(TXALBString, TXALBBase)
    // Made by the thousand while loading: cells of single 4 KB pages.
    XAL_CELL_ALLOCATED(TXALBString, TCellPages::Page4K)
public:
    static TXALBString* CreateValue(std::string v);
    // Quoted, inner quotes doubled.
    std::string GetAsQDLText() const override;
    // Inner quotes doubled, not enclosed.
    std::string GetAsString() const override;
    std::string GetAsRawText() const override { return FValue; }
    // The raw text read as a decimal or "$" hexadecimal 32-bit integer; EQDLValueError when
    // it is not one.
    int32_t GetAsInteger() const override;
    void AssignFrom(const TXALBBase* other) override;
    void SetToProperty(TSuperXalObject* target, const std::string& propName, const std::string& objectName) const override;
    void WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const override;
    TXalVariant GetAsVariant() const override { return TXalVariant::FromString(FValue); }

    std::string FValue;

};

// Days since 30 December 1899; the fraction is the time of day.
class TXALBDate : public TXALBBase {
    XAL_CLASS(TXALBDate, TXALBBase)
public:
    static TXALBDate* CreateValue(double v);
    std::string GetAsQDLText() const override;
    void WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const override;
    TXalVariant GetAsVariant() const override { return TXalVariant::FromFloat(FValue); }

    double FValue = 0;

};

class TXALBVector : public TXALBBase {
    XAL_CLASS(TXALBVector, TXALBBase)
public:
    static TXALBVector* CreateValue(float x, float y, float z);
    std::string GetAsQDLText() const override;
    void WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const override;

    float GetX() const { return FValue.x; }
    void SetX(float v) { FValue.x = v; }
    float GetY() const { return FValue.y; }
    void SetY(float v) { FValue.y = v; }
    float GetZ() const { return FValue.z; }
    void SetZ(float v) { FValue.z = v; }

    TD3DVector FValue;

protected:
    void CopyRawFrom(const TXALBBase* src) override;
};

class TXALBVertex : public TXALBBase {
    XAL_CLASS(TXALBVertex, TXALBBase)
public:
    static TXALBVertex* CreateValue(const uint32_t words[8]);
    std::string GetAsQDLText() const override;
    void WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const override;

    uint32_t FValue[8] = {};

protected:
    void CopyRawFrom(const TXALBBase* src) override;
};

class TXALBRGB : public TXALBBase {
    XAL_CLASS(TXALBRGB, TXALBBase)
public:
    static TXALBRGB* CreateValue(float r, float g, float b, float a);
    std::string GetAsQDLText() const override;
    void WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const override;

    float FValue[4] = {};  // r, g, b, a

protected:
    void CopyRawFrom(const TXALBBase* src) override;
    virtual int BinaryTag() const { return QDLBIN_TAG_RGB; }
};

class TXALBRGBA : public TXALBRGB {
    XAL_CLASS(TXALBRGBA, TXALBRGB)
public:
    static TXALBRGBA* CreateValue(float r, float g, float b, float a);
    std::string GetAsQDLText() const override;

protected:
    int BinaryTag() const override { return QDLBIN_TAG_RGBA; }
};

// Packed colour: alpha in the top byte, then red, green, blue.
class TXALD3DColor : public TXALBBase {
    XAL_CLASS(TXALD3DColor, TXALBBase)
public:
    static void RegisterQDLTypeInfo(TXalClassRef self);
    static TXALD3DColor* CreateValue(uint32_t argb);
    std::string GetAsQDLText() const override;

    uint32_t FColor = 0;

protected:
    void CopyRawFrom(const TXALBBase* src) override;
};

class TXALD3DColorNoAlpha : public TXALBBase {
    XAL_CLASS(TXALD3DColorNoAlpha, TXALBBase)
public:
    static TXALD3DColorNoAlpha* CreateValue(uint32_t argb);
    std::string GetAsQDLText() const override;

    uint32_t FColor = 0;

protected:
    void CopyRawFrom(const TXALBBase* src) override;
};

class TXALBMatrix4x4 : public TXALBBase {
    XAL_CLASS(TXALBMatrix4x4, TXALBBase)
public:
    static TXALBMatrix4x4* CreateValue(const TD3DMatrix& m);
    // The MatrixToQDLBlock lines, each followed by CR LF.
    std::string GetAsQDLText() const override;
    // Into the target's extra matrix property of that name.
    void SetToProperty(TSuperXalObject* target, const std::string& propName, const std::string& objectName) const override;
    void WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const override;

    TD3DMatrix FValue;

protected:
    void CopyRawFrom(const TXALBBase* src) override;
};

class TXALBTripleInteger : public TXALBBase {
    XAL_CLASS(TXALBTripleInteger, TXALBBase)
public:
    static TXALBTripleInteger* CreateValue(int32_t a, int32_t b, int32_t c);
    std::string GetAsQDLText() const override;
    void WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const override;

    int32_t FValue[3] = {};

protected:
    void CopyRawFrom(const TXALBBase* src) override;
};

class TXALBBytePacket : public TXALBBase {
    XAL_CLASS(TXALBBytePacket, TXALBBase)
public:
    ~TXALBBytePacket() override;
    // A packet holding a copy of the block.
    static TXALBBytePacket* CreateFromData(const void* data, int32_t size);
    // A packet over a block it does not free.
    static TXALBBytePacket* CreateOnData(void* data, int32_t size);

    void ReleaseResources() override;
    int64_t GetTotalMemorySize() const override;
    // The BytePacketToQDLBlock lines, each followed by CR LF.
    std::string GetAsQDLText() const override;

    // Frees the bytes it owns, then takes `size` fresh (zeroed) bytes.
    virtual void AllocBytes(int32_t size);
    // Frees its bytes and takes a copy of the other's.
    void AssignPacket(const TXALBBytePacket* other);
    // CRC-32 of the bytes.
    uint32_t GetCRC() const;

    int32_t Size() const { return FSize; }
    const uint8_t* Bytes() const { return FBytes; }
    uint8_t* Bytes() { return FBytes; }
    bool IsNotOwned() const { return FNotOwned; }
    int32_t ElementCount = 0;  // set when a data buffer makes the packet

protected:
    void CopyRawFrom(const TXALBBase* src) override;
    virtual void FreeBytes();

    bool FNotOwned = false;
    int32_t FSize = 0;
    uint8_t* FBytes = nullptr;
};

// The same, its bytes from counted global memory.
class TXALBBytePacket_GlobalAlloc : public TXALBBytePacket {
    XAL_CLASS(TXALBBytePacket_GlobalAlloc, TXALBBytePacket)
public:
    ~TXALBBytePacket_GlobalAlloc() override;
    void AllocBytes(int32_t size) override;

protected:
    void FreeBytes() override;
};

// A reference to an object, not owned.
class TXALBSuperXalObject : public TXALBBase {
    XAL_CLASS(TXALBSuperXalObject, TXALBBase)
public:
    static TXALBSuperXalObject* CreateValue(TSuperXalObject* o);
    bool IsEqual(const TXALBBase* other) const override;
    bool IsDifferent(const TXALBBase* other) const override { return !IsEqual(other); }

    TSuperXalObject* FValue = nullptr;
};

// ---- helpers of the writers and the property layer ----
// Counted global memory: the byte count of the blocks in use is kept.
void* GlobalAllocCounted(size_t size);
void GlobalFreeCounted(void* block);
int64_t GlobalAllocCountedBytes();

// "0.######" with "." whatever the locale; no "-0".
std::string FormatFloatDot(double x);
// "0.###################".
std::string FormatFloatDotLong(double x);
// "$" and the upper-case hexadecimal digits without leading zeros.
std::string FormatHexDollar(uint32_t w);
// "[" the floats in FormatFloatDot separated by "," "]".
std::string FloatRowToQDLText(const float* floats, int n);
std::string VectorToQDLText(const TD3DVector& v);
std::string RGBToQDLText(const float rgb[3]);
std::string RGBAToQDLText(const float rgba[4]);
// Packed ARGB written "D3DRGBA[" red, green, blue, alpha "]".
std::string D3DColorToQDLText(uint32_t argb);
std::string TripleIntToQDLText(const int32_t v[3]);
std::string DateToQDLText(double date);
// New blocks of lines, owned by the caller.
TColBlock* MatrixToQDLBlock(const TD3DMatrix& m);
TColBlock* BytePacketToQDLBlock(const uint8_t* bytes, int32_t size);

// Days since 30 December 1899 and back (milliseconds kept by the encoder, dropped by DateToQDLText).
double EncodeQDLDate(int year, int month, int day, int hour, int minute, int second, int ms);
void DecodeQDLDate(double date, int& year, int& month, int& day, int& hour, int& minute, int& second);

// A new value from a variant: integers, floats, strings and Booleans; nil for others.
TXALBBase* CreateValueFromVariant(const TXalVariant& v);
// The float of a float value, else the integer of an integer value as a float.
long double ValueAsFloat(const TXALBBase* v);
// Whether a float has a 64-bit integer nearest to it; sets `out` when it has.
bool ExtendedToInt64(long double v, int64_t& out);
// CR LF "Propriete [" prop "] non trouvee dans l'object [" object "] de type [" class "]".
std::string PropertyNotFoundMessage(const std::string& objectName, const std::string& propName,
                                    const std::string& className);

// Integer division and modulo of data values: by zero, or the most negative value by -1,
// raise EQDLValueError instead of trapping.
int32_t QDLIntegerDiv(int32_t a, int32_t b);
int32_t QDLIntegerMod(int32_t a, int32_t b);
int64_t QDLInt64Div(int64_t a, int64_t b);
int64_t QDLInt64Mod(int64_t a, int64_t b);
