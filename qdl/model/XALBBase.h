#pragma once
// The base of the typed values and what the values share: the value error, the text and
// parse-node interfaces, the binary writer's interface and the binary value tags.

#include <cstdint>
#include <string>

#include "foundation/containers/XalDico.h"

class TXalBuffer;

// Bad values met while reading or computing data: the message names the value.
class EQDLValueError : public EXalClassError {
public:
    using EXalClassError::EXalClassError;
};

// The value's display text as a wide string (UTF-8 here).
class IIXalTextValue : public virtual IIXalUnknown {
public:
    virtual std::string GetAsWideString() = 0;
};

// The parse-tree node that stands for a value or an in-memory node.
class IIXalParseNodeSource : public virtual IIXalUnknown {
public:
    virtual TSuperXalObject* GetParseNode() = 0;
};

// What a value needs of the binary writer: the tag (a 32-bit word in the file form, one byte in
// the network form) and the name operation used for references.
class IIQDLBinaryValueWriter {
public:
    virtual ~IIQDLBinaryValueWriter() = default;
    virtual void WriteTag(TXalBuffer*& buf, int tag) = 0;
    virtual void WriteName(TXalBuffer*& buf, const std::string& name) = 0;
};

// Value tags of the binary forms.
enum : int {
    QDLBIN_TAG_INTEGER = 0,
    QDLBIN_TAG_FLOAT = 1,
    QDLBIN_TAG_STRING = 2,
    QDLBIN_TAG_DATE = 8,
    QDLBIN_TAG_VERTEX = 9,
    QDLBIN_TAG_VECTOR = 12,
    QDLBIN_TAG_MATRIX = 13,
    QDLBIN_TAG_TRIPLEINT = 23,
    QDLBIN_TAG_REFERENCE = 25,
    QDLBIN_TAG_RGB = 27,
    QDLBIN_TAG_RGBA = 28,
    QDLBIN_TAG_INT64 = 31,
    QDLBIN_TAG_BOOLEAN = 35,
};

class TXALBBase : public TSuperXalObjectFlaged, public IIXalTextValue, public IIXalParseNodeSource {
    XAL_CLASS(TXALBBase, TSuperXalObjectFlaged)
public:
    static void RegisterQDLTypeInfo(TXalClassRef self);

    bool IsInLoadRelease() const override { return true; }
    void RegisterFlaged() override;

    // ---- interfaces ----
    std::string GetAsWideString() override { return GetAsString(); }
    TSuperXalObject* GetParseNode() override;

    // ---- virtual operations ----
    virtual TSuperXalObject* CreateParseNode() { return nullptr; }
    // A copy as the matching in-memory class when that class is registered; nil otherwise.
    virtual TXALBBase* ToMemNode() const;
    virtual std::string GetAsQDLText() const { return {}; }
    virtual std::string GetAsString() const { return {}; }
    virtual int32_t GetAsInteger() const { return 0; }
    virtual int64_t GetAsInt64() const { return 0; }
    virtual long double GetAsExtended() const { return 0; }
    virtual bool GetAsBoolean() const { return false; }
    virtual void AssignFrom(const TXALBBase* other) { (void)other; }
    virtual std::string GetAsRawText() const { return GetAsQDLText(); }
    // Stores into the published property of that name; a property the target lacks, or of a
    // kind the value cannot fill, is left alone. `objectName` serves error reports.
    virtual void SetToProperty(TSuperXalObject* target, const std::string& propName, const std::string& objectName) const;
    virtual void WriteBinary(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const;
    virtual void ReservedHook() {}
    virtual TXalVariant GetAsVariant() const { return TXalVariant::FromInt(0); }
    virtual bool IsEqual(const TXALBBase* other) const { (void)other; return false; }
    virtual bool IsDifferent(const TXALBBase* other) const { (void)other; return false; }
    virtual bool IsGreaterThan(const TXALBBase* other) const { (void)other; return false; }
    virtual bool ReservedTest1() const { return false; }
    virtual bool ReservedTest2() const { return false; }
    virtual bool ReservedTest3() const { return false; }

    // ---- dynamic reference: the object's QDL name, ".", the property name ----
    void SetDynamicReference(std::string text) { FDynamicRef = std::move(text); FHasDynamic = true; }
    bool HasDynamicReference() const { return FHasDynamic; }
    const std::string& DynamicReference() const { return FDynamicRef; }

protected:
    // Copies what the published properties do not carry (raw values) from a value of a
    // related class; Clone runs it after the property copy.
    virtual void CopyRawFrom(const TXALBBase* src) { (void)src; }
    // The reference text when one is attached and this kind writes it, else the value text.
    std::string RefOr(const std::string& valueText) const { return FHasDynamic ? FDynamicRef : valueText; }
    // Writes tag 25 and the reference when attached; true when it did.
    bool WriteReference(TXalBuffer*& buf, IIQDLBinaryValueWriter& writer) const;

    TSuperXalObject* FParseNode = nullptr;  // not owned
    std::string FDynamicRef;
    bool FHasDynamic = false;

private:
    static void AfterCopy(const TSuperXalObject* src, TSuperXalObject* dst);
};
