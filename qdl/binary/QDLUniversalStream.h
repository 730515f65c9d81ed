#pragma once
// The sink that the object walker writes to: one operation per record piece. The base writes
// nothing; the binary sink forwards to a binary writer and its write buffer.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalTypeInfo.h"

class TQDLLoadInstance;
class TSavedObjectListManager;
class TXALBBase;

// Which property a record head names: a published one, an extra one, or none (a list item).
struct TQDLBinHead {
    const TXalPropInfo* Published = nullptr;
    const TXalExtraPropInfo* Extra = nullptr;
    TXalClassRef Owner = nullptr;  // the class of the object being written
};

class TQDLUniversalStream : public TSuperXalObject {
    XAL_CLASS(TQDLUniversalStream, TSuperXalObject)
public:
    TQDLUniversalStream() = default;
    void ReleaseResources() override;

    // The object's database name; with prefix stripping on, less the namespace prefix.
    std::string GetSaveName(const TSuperXalObject* o) const;
    // A full name less the namespace prefix when prefix stripping is on.
    std::string StripSavePrefix(std::string name) const;
    // The position of the top-level record the object is written as in this file, or -1 (only
    // a cached binary of a file gives its records positions: other forms name every object).
    int32_t RecordOf(const TSuperXalObject* o) const {
        const auto at = RecordPositions.find(o);
        return at == RecordPositions.end() ? -1 : at->second;
    }
    std::unordered_map<const TSuperXalObject*, int32_t> RecordPositions;
    int32_t CurrentRecord = -1;  // the position of the top-level record being written

    // ---- record pieces ----
    virtual void BeginObject(TXalClassRef cls, const std::string& name) { (void)cls; (void)name; }
    virtual void EndObject() {}
    // The tag, then the property's index when the head names one.
    virtual void WriteHead(int tag, const TQDLBinHead& head) { (void)tag; (void)head; }
    virtual void WriteName(const std::string& name) { (void)name; }
    virtual void WriteString(const std::string& text) { (void)text; }
    virtual void WriteCount(int32_t n) { (void)n; }
    virtual void WriteClass(TXalClassRef cls) { (void)cls; }
    virtual void WriteBytes(const void* data, size_t n) { (void)data; (void)n; }
    // A typed value by its own binary form; false when it wrote nothing.
    virtual bool WriteTypedValue(const TXALBBase* v) { (void)v; return false; }

    void WriteByte(uint8_t v) { WriteBytes(&v, 1); }
    void WriteWord(uint16_t v) { WriteBytes(&v, 2); }
    void WriteInt32(int32_t v) { WriteBytes(&v, 4); }
    void WriteInt64(int64_t v) { WriteBytes(&v, 8); }
    void WriteSingle(float v) { WriteBytes(&v, 4); }
    void WriteDouble(double v) { WriteBytes(&v, 8); }

    // The load instance whose objects are written (nil when none), for the names it gives.
    TQDLLoadInstance* Instance = nullptr;
    bool StripPrefix = false;
    std::string Prefix;  // compared without regard to the case of a to z
    TSavedObjectListManager* Manager = nullptr;  // owned
    // Templates are written as their trees (a file's cache), not as objects.
    bool WritesTemplateTrees = false;
};
