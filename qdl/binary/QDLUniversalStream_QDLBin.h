#pragma once
// The binary sink: each record piece goes to the binary writer's encodings, in a write-buffer
// chain that the sink starts.

#include "qdl/binary/QDLUniversalStream.h"

class TQDLDatabaseHelperBinaireVersionNonOptim_Save;
class TXalBuffer;

class TQDLUniversalStream_QDLBin : public TQDLUniversalStream {
    XAL_CLASS(TQDLUniversalStream_QDLBin, TQDLUniversalStream)
public:
    TQDLUniversalStream_QDLBin() = default;

    void BeginObject(TXalClassRef cls, const std::string& name) override;
    void EndObject() override;
    void WriteHead(int tag, const TQDLBinHead& head) override;
    void WriteName(const std::string& name) override;
    void WriteString(const std::string& text) override;
    void WriteCount(int32_t n) override;
    void WriteClass(TXalClassRef cls) override;
    void WriteBytes(const void* data, size_t n) override;
    bool WriteTypedValue(const TXALBBase* v) override;

    TQDLDatabaseHelperBinaireVersionNonOptim_Save* Writer = nullptr;  // not owned
    // The newest block of the chain being written (the head is the writer's caller's).
    TXalBuffer* Buffer = nullptr;
};
