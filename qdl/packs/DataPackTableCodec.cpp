#include "qdl/packs/DataPackTableCodec.h"

#include <cstring>

#include "foundation/containers/NewList.h"
#include "qdl/packs/DataFatComponent.h"
#include "qdl/packs/DataPackFile.h"

namespace {

TDataPackPlainTableCodec gPlainCodec;
IDataPackTableCodec* gCodec = nullptr;

// "XDPT" and a layout number, so that another table form is told apart at once.
constexpr char kMagic[4] = {'X', 'D', 'P', 'T'};
constexpr int32_t kLayout = 1;

void PutInt(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char(uint8_t(v >> (8 * i)));
}
void PutText(std::string& out, const std::string& t) {
    PutInt(out, uint32_t(t.size()));
    out += t;
}

class TReader {
public:
    TReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    const uint8_t* Take(size_t n) {
        if (n > FSize - FAt) throw EDataPackError("the data pack's table is cut short");
        const uint8_t* p = FData + FAt;
        FAt += n;
        return p;
    }
    uint32_t Int() {
        const uint8_t* p = Take(4);
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    uint8_t Byte() { return *Take(1); }
    bool Bool() {
        const uint8_t b = Byte();
        if (b > 1) throw EDataPackError("the data pack's table holds a flag that is neither 0 nor 1");
        return b == 1;
    }
    std::string Text() {
        const uint32_t n = Int();
        const uint8_t* p = Take(n);
        return std::string(reinterpret_cast<const char*>(p), n);
    }
    size_t Left() const { return FSize - FAt; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FAt = 0;
};

}  // namespace

std::string TDataPackPlainTableCodec::Save(const TDataFatComponent& table) {
    std::string out(kMagic, 4);
    PutInt(out, uint32_t(kLayout));
    PutText(out, table.GetVersion());
    PutInt(out, uint32_t(table.Count()));
    for (int i = 0; i < table.Count(); ++i) {
        const TFileInfo* r = table.Record(i);
        PutText(out, r->FileName);
        PutInt(out, uint32_t(r->Position));
        PutInt(out, uint32_t(r->Size));
        out += char(r->Compress ? 1 : 0);
        out += char(uint8_t(r->Criptage));
        out += char(r->HasCRC ? 1 : 0);
        PutInt(out, r->XalvorCRC);
        PutInt(out, uint32_t(r->SizeNonCompressed));
        PutInt(out, uint32_t(r->XalFichierAge));
    }
    return out;
}

void TDataPackPlainTableCodec::Load(const uint8_t* data, size_t size, TDataFatComponent& table) {
    TReader in(data, size);
    if (std::memcmp(in.Take(4), kMagic, 4) != 0) throw EDataPackError("the data pack's table is not in a known form");
    if (in.Int() != uint32_t(kLayout)) throw EDataPackError("the data pack's table has an unknown layout");
    table.SetVersion(in.Text());
    const uint32_t count = in.Int();
    // Each record takes at least 27 bytes: a count beyond what is left is a lie.
    if (count > in.Left() / 27) throw EDataPackError("the data pack's table claims more records than it holds");
    table.SetFileInfoList(XalNew<TNewList>());
    for (uint32_t i = 0; i < count; ++i) {
        auto* r = XalNew<TFileInfo>();
        table.GetFileInfoList()->Add(r);
        r->FileName = in.Text();
        r->Position = int32_t(in.Int());
        r->Size = int32_t(in.Int());
        r->Compress = in.Bool();
        const uint8_t kind = in.Byte();
        if (kind > 2) throw EDataPackError("the data pack's table holds an unknown cipher kind");
        r->Criptage = enumTypeCryptage(kind);
        r->HasCRC = in.Bool();
        r->XalvorCRC = in.Int();
        r->SizeNonCompressed = int32_t(in.Int());
        r->XalFichierAge = int32_t(in.Int());
    }
    if (in.Left() != 0) throw EDataPackError("the data pack's table goes on after its last record");
}

IDataPackTableCodec& DataPackTableCodec() { return gCodec ? *gCodec : gPlainCodec; }
void SetDataPackTableCodec(IDataPackTableCodec* codec) { gCodec = codec; }
