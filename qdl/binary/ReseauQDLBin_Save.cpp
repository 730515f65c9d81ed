/*
 * Encodes tags, numbers, names and strings for the network form as overrides of the file-form
 * writer, and starts whole saves through Write. Class and property numbers all pass through
 * WriteNumber, and names pass through WriteString once upper-cased, so each size limit is tested
 * in one place.
 */
#include "qdl/binary/ReseauQDLBin_Save.h"

#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/TextCase.h"
#include "qdl/binary/QDLUniversalStream_QDLBin.h"
#include "qdl/db/QDLBinHelper.h"

XAL_IMPLEMENT_CLASS(TReseauQDLBin_Save)
XAL_MARK_INTERNAL(TReseauQDLBin_Save)

namespace {
TReseauQDLBin_Save* gNetWriter = nullptr;
}

TReseauQDLBin_Save::~TReseauQDLBin_Save() {
    if (gNetWriter == this) gNetWriter = nullptr;
}

void TReseauQDLBin_Save::RegisterVarGlobal() {
    if (!gNetWriter) gNetWriter = this;
}

TReseauQDLBin_Save* TReseauQDLBin_Save::Global() {
    // The result is dropped on purpose: RegisterVarGlobal is what puts the new writer in
    // gNetWriter.
    if (!gNetWriter) XalNew<TReseauQDLBin_Save>();
    return gNetWriter;
}

void TReseauQDLBin_Save::WriteTag(TXalBuffer*& buf, int tag) { WriteBufferByte(buf, uint8_t(tag)); }

void TReseauQDLBin_Save::WriteNumber(TXalBuffer*& buf, int index, const std::string& what) {
    // Callers also pass -1 when there is no registry helper, so that case ends in this refusal
    // too.
    if (index < 0) throw EQDLBinWriteError(what + " has no network number: it was never registered");
    if (index > 65535) throw EQDLBinWriteError(what + " has the network number " + std::to_string(index) + ", above 65535");
    // The casts keep the 16 bits unchanged: 40000 is passed as -25536, which has the same bit
    // pattern.
    WriteBufferInt16(buf, int16_t(uint16_t(index)));
}

void TReseauQDLBin_Save::WriteClassIndex(TXalBuffer*& buf, TXalClassRef cls) {
    TQDLBinHelper* h = QDLBinHelper();
    WriteNumber(buf, h ? h->GetClassIndex(cls) : -1, "class [" + cls->ClassName() + "]");
}

void TReseauQDLBin_Save::WritePropertyIndex(TXalBuffer*& buf, const TXalPropInfo* p, TXalClassRef) {
    TQDLBinHelper* h = QDLBinHelper();
    WriteNumber(buf, h ? h->GetPublishedIndex(p) : -1, "property [" + p->Name + "]");
}

void TReseauQDLBin_Save::WriteExtraPropertyIndex(TXalBuffer*& buf, const TXalExtraPropInfo* x, TXalClassRef) {
    TQDLBinHelper* h = QDLBinHelper();
    WriteNumber(buf, h ? h->GetExtraIndex(x) : -1, "property [" + x->Name + "]");
}

void TReseauQDLBin_Save::WriteName(TXalBuffer*& buf, const std::string& name) { WriteString(buf, XalUpperAZ(name)); }

void TReseauQDLBin_Save::WriteString(TXalBuffer*& buf, const std::string& text) {
    // The limit counts bytes, not characters, because the length must fit one byte: 255 passes and
    // 256 is refused before anything reaches the buffer.
    if (text.size() > 255)
        throw EQDLBinWriteError("a text of " + std::to_string(text.size()) + " bytes does not fit the network form (255 at most)");
    WriteBufferString8(buf, text);
}

TXalMemoryStream* TReseauQDLBin_Save::SaveObjects(const std::vector<TSuperXalObject*>& objects) {
    return Write(objects, false);
}

TXalMemoryStream* TReseauQDLBin_Save::SaveRecords(const std::vector<TSuperXalObject*>& objects) {
    return Write(objects, true);
}

TXalMemoryStream* TReseauQDLBin_Save::Write(const std::vector<TSuperXalObject*>& objects, bool byPosition) {
    // Each save gets its own stream object; byPosition is the only difference between SaveObjects
    // and SaveRecords.
    return WriteToMemory(objects, XalNew<TQDLUniversalStream_QDLBin>(), byPosition);
}
