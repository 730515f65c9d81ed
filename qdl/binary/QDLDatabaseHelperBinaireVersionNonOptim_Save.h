#pragma once
// The binary writer: the primitive encodings of the binary form, its three dictionaries and the
// header. In this file form every tag, index, count and string length is a 32-bit integer; the
// network writer narrows them and numbers classes and properties by the class registry instead.
//
// Classes and properties are numbered in order of first use (properties of both kinds share one
// counter) and the dictionaries are written in index order, so the same objects always give the
// same bytes.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/object/XalTypeInfo.h"
#include "qdl/binary/QDLBinFormat.h"
#include "qdl/binary/XalBuffer.h"

class TNewList;
class TQDLLoadInstance;
class TXalMemoryStream;

class TQDLDatabaseHelperBinaireVersionNonOptim_Save : public TSuperXalObjectSingleton, public IIQDLBinaryValueWriter {
    XAL_CLASS(TQDLDatabaseHelperBinaireVersionNonOptim_Save, TSuperXalObjectSingleton)
public:
    TQDLDatabaseHelperBinaireVersionNonOptim_Save() = default;
    ~TQDLDatabaseHelperBinaireVersionNonOptim_Save() override;
    // The first one made is the program's file writer.
    void RegisterVarGlobal() override;
    static TQDLDatabaseHelperBinaireVersionNonOptim_Save* Global();

    // ---- primitives ----
    void WriteTag(TXalBuffer*& buf, int tag) override;
    virtual void WriteClassIndex(TXalBuffer*& buf, TXalClassRef cls);
    virtual void WritePropertyIndex(TXalBuffer*& buf, const TXalPropInfo* p, TXalClassRef owner);
    virtual void WriteExtraPropertyIndex(TXalBuffer*& buf, const TXalExtraPropInfo* x, TXalClassRef owner);
    void WriteName(TXalBuffer*& buf, const std::string& name) override;
    virtual void WriteString(TXalBuffer*& buf, const std::string& text);
    // Counts of lists, dictionaries and packets.
    virtual void WriteCount(TXalBuffer*& buf, int32_t n) { WriteBufferInt32(buf, n); }
    virtual void BeforeSave() {}
    virtual bool HasDictionaries() const { return true; }

    // ---- whole saves ----
    // The objects in binary form, as a new stream of exactly the data (the caller's). Objects
    // reached from two saved objects are first named in the "AutomaticObj" namespace, written
    // once and referred to by name; `written` (optional) receives every object written.
    TXalMemoryStream* SaveToStream(const std::vector<TSuperXalObject*>& objects, TNewList* written = nullptr);
    // The same for a reader that files no names (a peer's): every top-level object, the shared
    // ones first, is a record that the others refer to by its position rather than by a name the
    // reader could not look up.
    TXalMemoryStream* SaveRecordsToStream(const std::vector<TSuperXalObject*>& objects);
    // The same into a write-buffer chain (the caller releases the head).
    TXalBuffer* WriteAll(const std::vector<TSuperXalObject*>& objects, TNewList* written = nullptr);
    // The layout: header, the records the stream writes for `objects`, then the dictionaries.
    // Answers the head of a new buffer chain.
    TXalBuffer* WriteToBuffer(const std::vector<TSuperXalObject*>& objects, class TQDLUniversalStream& stream);
    // WriteToBuffer into one memory stream; with `byPosition` each object is a record numbered by
    // its place, which references to it give. `stream` is released either way.
    TXalMemoryStream* WriteToMemory(const std::vector<TSuperXalObject*>& objects, class TQDLUniversalStream_QDLBin* stream,
                                    bool byPosition);
    // Empties the dictionaries and both counters.
    void ResetDictionaries();

    // Whether a published property already has a number in this save.
    bool IsPropertyNumbered(const TXalPropInfo* p) const { return FPropIndex.count(p) != 0; }
    int ClassCount() const { return int(FClasses.size()); }
    int PropertyCount() const { return int(FProps.size()); }

protected:
    int ClassIndexOf(TXalClassRef cls);
    int PropertyIndexOf(const void* key, bool extra, const std::string& name, TXalClassRef owner);
    void WriteDictionaries(TXalBuffer*& buf, int32_t* header);

    struct TPropEntry {
        std::string Name;
        int ClassIndex = 0;
    };
    std::vector<TXalClassRef> FClasses;
    std::unordered_map<TXalClassRef, int> FClassIndex;
    std::vector<TPropEntry> FProps;
    std::vector<bool> FPropIsExtra;
    std::unordered_map<const void*, int> FPropIndex;
};
