/*
 * Passes each record piece from the object walker to the binary writer's encodings, or, for raw
 * bytes, straight to the buffer chain. Writer and Buffer must be set before the first piece, which
 * WriteToBuffer does. Buffer is handed over by reference so that a write can move it on to a new
 * block.
 */
#include "qdl/binary/QDLUniversalStream_QDLBin.h"

#include "qdl/binary/QDLBinFormat.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Save.h"
#include "qdl/binary/XalBuffer.h"

XAL_IMPLEMENT_CLASS(TQDLUniversalStream_QDLBin)
XAL_MARK_INTERNAL(TQDLUniversalStream_QDLBin)

void TQDLUniversalStream_QDLBin::BeginObject(TXalClassRef cls, const std::string& name) {
    // The tag tells the reader whether a name follows the class number, so tag and name must be
    // decided by the same test.
    Writer->WriteTag(Buffer, name.empty() ? QDLBIN_TAG_ANONYMOUS_OBJECT : QDLBIN_TAG_NAMED_OBJECT);
    Writer->WriteClassIndex(Buffer, cls);
    if (!name.empty()) Writer->WriteName(Buffer, name);
}

void TQDLUniversalStream_QDLBin::EndObject() { Writer->WriteTag(Buffer, QDLBIN_TAG_END_OBJECT); }

void TQDLUniversalStream_QDLBin::WriteHead(int tag, const TQDLBinHead& head) {
    Writer->WriteTag(Buffer, tag);
    // With neither kind set, as for a list item, the tag stands alone without a number.
    if (head.Published) Writer->WritePropertyIndex(Buffer, head.Published, head.Owner);
    else if (head.Extra) Writer->WriteExtraPropertyIndex(Buffer, head.Extra, head.Owner);
}

void TQDLUniversalStream_QDLBin::WriteName(const std::string& name) { Writer->WriteName(Buffer, name); }
void TQDLUniversalStream_QDLBin::WriteString(const std::string& text) { Writer->WriteString(Buffer, text); }
void TQDLUniversalStream_QDLBin::WriteCount(int32_t n) { Writer->WriteCount(Buffer, n); }
void TQDLUniversalStream_QDLBin::WriteClass(TXalClassRef cls) { Writer->WriteClassIndex(Buffer, cls); }
void TQDLUniversalStream_QDLBin::WriteBytes(const void* data, size_t n) { WriteBufferBytes(Buffer, data, n); }

bool TQDLUniversalStream_QDLBin::WriteTypedValue(const TXALBBase* v) {
    // Measures the whole chain, not the current block, because the value may move Buffer to
    // another block. An unchanged size makes WriteTypedItem write a nil instead.
    const size_t before = (Buffer->Head() ? Buffer->Head() : Buffer)->TotalSize();
    v->WriteBinary(Buffer, *Writer);
    return (Buffer->Head() ? Buffer->Head() : Buffer)->TotalSize() != before;
}
