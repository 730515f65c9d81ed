/*
 * Turns a list of objects into one binary block: a header of three 32-bit offsets, the records,
 * then dictionaries that tie the numbers used in the records to class and property names. The
 * writer does not walk the objects: WriteToBuffer lends itself and its buffer to the stream, the
 * shared walker drives the stream, and the stream calls back into the primitives here. Numbers are
 * handed out during that walk and kept in the object, so one instance can serve just one save at a
 * time. Two functions at the top convert long doubles to and from ten bytes.
 */
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Save.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/services/XalMemoryStream.h"
#include "qdl/binary/QDLUniversal_Save.h"
#include "qdl/binary/QDLUniversalStream_QDLBin.h"
#include "qdl/binary/SavedObjectListManager.h"
#include "qdl/db/QDLLoadInstance.h"

XAL_IMPLEMENT_CLASS(TQDLDatabaseHelperBinaireVersionNonOptim_Save)
XAL_MARK_INTERNAL(TQDLDatabaseHelperBinaireVersionNonOptim_Save)

namespace {
TQDLDatabaseHelperBinaireVersionNonOptim_Save* gFileWriter = nullptr;
}

// ---- 80-bit extended floats ----
void EncodeExtended80(long double v, uint8_t out[10]) {
    uint64_t mantissa = 0;
    int exponent = 0;
    // The sign bit is read directly because v < 0 would miss negative zero, which leaves here with
    // mantissa and exponent both 0.
    const bool negative = std::signbit(v);
    if (std::isnan(v)) {
        exponent = 0x7FFF;
        // Every NaN gets this one pattern, so its payload is lost and just the sign is kept.
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(v)) {
        exponent = 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (v != 0) {
        int e = 0;
        const long double m = std::frexp(std::fabs(v), &e);  // [0.5, 1)
        // For 1.0, frexp gives m = 0.5 and e = 1, so the mantissa is 0x8000000000000000 and the
        // exponent 1 - 1 + 16383 = 16383.
        mantissa = uint64_t(std::ldexp(m, 64));
        exponent = e - 1 + 16383;
        if (exponent <= 0) {
            // Below the normal range: the integer bit goes and the mantissa shifts down.
            const int shift = 1 - exponent;
            // An exponent of -2 shifts by 3 and the low bits fall off. Shifting a 64-bit value by
            // 64 or more is undefined, hence the explicit 0.
            mantissa = shift >= 64 ? 0 : mantissa >> shift;
            exponent = 0;
        } else if (exponent >= 0x7FFF) {
            exponent = 0x7FFF;
            mantissa = 0x8000000000000000ull;
        }
    }
    // Low byte first by shifting, so the bytes do not depend on the host's byte order.
    for (int i = 0; i < 8; ++i) out[i] = uint8_t(mantissa >> (8 * i));
    const uint16_t se = uint16_t(exponent | (negative ? 0x8000 : 0));
    out[8] = uint8_t(se);
    out[9] = uint8_t(se >> 8);
}

long double DecodeExtended80(const uint8_t in[10]) {
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i) mantissa |= uint64_t(in[i]) << (8 * i);
    const uint16_t se = uint16_t(in[8] | (in[9] << 8));
    const int exponent = se & 0x7FFF;
    const bool negative = (se & 0x8000) != 0;
#if defined(__x86_64__) || defined(__i386__)
    // A normal number (explicit integer bit, finite exponent) is the machine's own long double
    // bit for bit; the other patterns take the exact path below.
    if (exponent != 0 && exponent != 0x7FFF && (mantissa >> 63) != 0) {
        static_assert(sizeof(long double) >= 10 && std::numeric_limits<long double>::digits == 64);
        long double n = 0;
        std::memcpy(&n, in, 10);
        return n;
    }
#endif
    long double v;
    if (exponent == 0x7FFF) {
        // The shift drops the explicit integer bit: 0xC000000000000000 leaves a bit set and is a
        // NaN, 0x8000000000000000 leaves 0 and is an infinity.
        v = (mantissa << 1) ? std::numeric_limits<long double>::quiet_NaN() : std::numeric_limits<long double>::infinity();
    } else {
        // The mantissa counts units of 2^(exponent - 16383 - 63): 2^63 with exponent 16383 gives
        // 1.0. A stored exponent of 0 scales like 1, the counterpart of the encoder's shift by 1 -
        // exponent.
        v = std::ldexp(static_cast<long double>(mantissa), (exponent ? exponent : 1) - 16383 - 63);
    }
    return negative ? -v : v;
}

// ---- the writer ----
TQDLDatabaseHelperBinaireVersionNonOptim_Save::~TQDLDatabaseHelperBinaireVersionNonOptim_Save() {
    // Without this, Global() would go on returning the destroyed writer instead of making a new
    // one.
    if (gFileWriter == this) gFileWriter = nullptr;
}

void TQDLDatabaseHelperBinaireVersionNonOptim_Save::RegisterVarGlobal() {
    if (!gFileWriter) gFileWriter = this;
}

TQDLDatabaseHelperBinaireVersionNonOptim_Save* TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global() {
    // The result is not assigned: gFileWriter is filled by RegisterVarGlobal, so this relies on
    // creation reaching it.
    if (!gFileWriter) XalNew<TQDLDatabaseHelperBinaireVersionNonOptim_Save>();
    return gFileWriter;
}

void TQDLDatabaseHelperBinaireVersionNonOptim_Save::WriteTag(TXalBuffer*& buf, int tag) { WriteBufferInt32(buf, tag); }

int TQDLDatabaseHelperBinaireVersionNonOptim_Save::ClassIndexOf(TXalClassRef cls) {
    // The candidate number is the current size, and emplace ignores it for a known class. Number
    // and position in FClasses are thus the same: classes X, Y, X give 0, 1, 0.
    auto [it, added] = FClassIndex.emplace(cls, int(FClasses.size()));
    if (added) FClasses.push_back(cls);
    return it->second;
}

int TQDLDatabaseHelperBinaireVersionNonOptim_Save::PropertyIndexOf(const void* key, bool extra, const std::string& name,
                                                                  TXalClassRef owner) {
    // The key is the address of the property's description, so two properties that share a name
    // still get separate numbers.
    auto it = FPropIndex.find(key);
    if (it != FPropIndex.end()) return it->second;
    // The owner is the class of the first object that wrote the property; the reader finds the
    // property by name in that class.
    const int index = int(FProps.size());
    // Numbering the owner may add a class, so this has to happen before the dictionaries are
    // written. FProps and FPropIsExtra grow together because WriteDictionaries reads both at one
    // index.
    FProps.push_back({name, ClassIndexOf(owner)});
    FPropIsExtra.push_back(extra);
    FPropIndex.emplace(key, index);
    return index;
}

void TQDLDatabaseHelperBinaireVersionNonOptim_Save::WriteClassIndex(TXalBuffer*& buf, TXalClassRef cls) {
    WriteBufferInt32(buf, ClassIndexOf(cls));
}

void TQDLDatabaseHelperBinaireVersionNonOptim_Save::WritePropertyIndex(TXalBuffer*& buf, const TXalPropInfo* p, TXalClassRef owner) {
    WriteBufferInt32(buf, PropertyIndexOf(p, false, p->Name, owner));
}

void TQDLDatabaseHelperBinaireVersionNonOptim_Save::WriteExtraPropertyIndex(TXalBuffer*& buf, const TXalExtraPropInfo* x,
                                                                           TXalClassRef owner) {
    WriteBufferInt32(buf, PropertyIndexOf(x, true, x->Name, owner));
}

void TQDLDatabaseHelperBinaireVersionNonOptim_Save::WriteName(TXalBuffer*& buf, const std::string& name) { WriteString(buf, name); }

void TQDLDatabaseHelperBinaireVersionNonOptim_Save::WriteString(TXalBuffer*& buf, const std::string& text) {
    WriteBufferString32(buf, text);
}

void TQDLDatabaseHelperBinaireVersionNonOptim_Save::ResetDictionaries() {
    // New numbers come from the sizes of the vectors, so vectors and maps must be emptied together
    // for numbering to restart at 0.
    FClasses.clear();
    FClassIndex.clear();
    FProps.clear();
    FPropIsExtra.clear();
    FPropIndex.clear();
}

void TQDLDatabaseHelperBinaireVersionNonOptim_Save::WriteDictionaries(TXalBuffer*& buf, int32_t* header) {
    // In index order (the order of first use), so the same objects give the same bytes.
    for (size_t i = 0; i < FClasses.size(); ++i) {
        WriteBufferInt32(buf, int32_t(i));
        WriteBufferString32(buf, FClasses[i]->ClassName());
    }
    // Offset from the start of the chain at which the classes end and the published properties
    // begin. The first block has no Head() of its own and stands for itself.
    header[1] = int32_t((buf->Head() ? buf->Head() : buf)->TotalSize());
    // Published properties go first, extra ones second, each with its shared number, so a section
    // can have gaps: published 0, extra 1, published 2 is written as 0, 2 and then 1.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < FProps.size(); ++i) {
            if (FPropIsExtra[i] != (pass == 1)) continue;
            WriteBufferInt32(buf, int32_t(i));
            WriteBufferInt32(buf, FProps[i].ClassIndex);
            WriteBufferString32(buf, FProps[i].Name);
        }
        if (pass == 0) header[2] = int32_t((buf->Head() ? buf->Head() : buf)->TotalSize());
    }
}

TXalBuffer* TQDLDatabaseHelperBinaireVersionNonOptim_Save::WriteToBuffer(const std::vector<TSuperXalObject*>& objects,
                                                                         TQDLUniversalStream& stream) {
    BeforeSave();
    ResetDictionaries();
    TXalBuffer* head = XalNew<TXalBuffer>();
    TXalBuffer* buf = head;
    try {
        buf = buf->Reserve(kQDLBinHeaderSize);
        // The offsets are known only at the end, so the address is kept and filled in last; the
        // block must not move while the chain grows.
        uint8_t* headerAt = buf->ItemStart();
        auto* s = dynamic_cast<TQDLUniversalStream_QDLBin*>(&stream);
        if (s) {
            s->Writer = this;
            s->Buffer = buf;
        }
        QDLUniversalSave()->WriteObjects(objects, stream);
        // The sink moves its Buffer on as blocks fill up. Taking it back puts the dictionaries
        // after the last record.
        if (s) buf = s->Buffer;
        int32_t header[3] = {int32_t(head->TotalSize()), -1, -1};
        if (HasDictionaries()) WriteDictionaries(buf, header);
        std::memcpy(headerAt, header, sizeof header);
    } catch (...) {
        // The stream's Buffer still points into the chain released here, so the stream must not be
        // written to again; WriteAll and WriteToMemory release it at once.
        ResetDictionaries();
        XalFree(head);
        throw;
    }
    ResetDictionaries();
    return head;
}

TXalBuffer* TQDLDatabaseHelperBinaireVersionNonOptim_Save::WriteAll(const std::vector<TSuperXalObject*>& objects, TNewList* written) {
    auto* stream = XalNew<TQDLUniversalStream_QDLBin>();
    stream->Manager = XalNew<TSavedObjectListManager>(written);
    std::vector<TSuperXalObject*> toSave = objects;
    TXalBuffer* head = nullptr;
    try {
        // Works on the copy because shared objects are added to the list. The names must last
        // until WriteToBuffer returns, since the walker asks for them while writing.
        stream->Manager->NameSharedObjects(toSave);
        head = WriteToBuffer(toSave, *stream);
    } catch (...) {
        XalFree(stream);
        throw;
    }
    // Releasing the manager removes the names it gave.
    XalFree(stream);
    return head;
}

TXalMemoryStream* TQDLDatabaseHelperBinaireVersionNonOptim_Save::SaveRecordsToStream(
    const std::vector<TSuperXalObject*>& objects) {
    auto* stream = XalNew<TQDLUniversalStream_QDLBin>();
    stream->Manager = XalNew<TSavedObjectListManager>(nullptr);
    std::vector<TSuperXalObject*> toSave = objects;
    try {
        stream->Manager->NameSharedObjects(toSave);
    } catch (...) {
        XalFree(stream);
        throw;
    }
    // The shared objects were appended: they go first, so an item that refers to one finds
    // it among the records already read.
    std::rotate(toSave.begin(), toSave.begin() + std::ptrdiff_t(objects.size()), toSave.end());
    return WriteToMemory(toSave, stream, true);
}

TXalMemoryStream* TQDLDatabaseHelperBinaireVersionNonOptim_Save::WriteToMemory(const std::vector<TSuperXalObject*>& objects,
                                                                               TQDLUniversalStream_QDLBin* stream,
                                                                               bool byPosition) {
    TXalBuffer* head = nullptr;
    try {
        if (byPosition) {
            int32_t record = 0;
            // Nulls take no position, just as WriteObjects does not count them, and the two counts
            // must agree: A, null, B gives A 0 and B 1. An object listed twice keeps its first
            // position.
            for (TSuperXalObject* o : objects)
                if (o) stream->RecordPositions.emplace(o, record++);
        }
        head = WriteToBuffer(objects, *stream);
    } catch (...) {
        XalFree(stream);
        throw;
    }
    // The stream does not own the chain, so it can go before the blocks are joined.
    XalFree(stream);
    TXalMemoryStream* r = head->ToStream();
    XalFree(head);
    return r;
}

TXalMemoryStream* TQDLDatabaseHelperBinaireVersionNonOptim_Save::SaveToStream(const std::vector<TSuperXalObject*>& objects,
                                                                              TNewList* written) {
    TXalBuffer* head = WriteAll(objects, written);
    TXalMemoryStream* r = head->ToStream();
    XalFree(head);
    return r;
}
