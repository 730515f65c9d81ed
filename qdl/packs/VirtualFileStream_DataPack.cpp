/*
 * Presents one entry of a data pack as a stream by forwarding to an inner stream that the pack
 * opens. CreateOn opens the inner stream first, then gives it to the new view, which owns it until
 * ReleaseResources. Without an inner stream, reads, seeks, the position and the size all answer 0.
 */
#include "qdl/packs/VirtualFileStream_DataPack.h"

#include "foundation/services/XalMemoryStream.h"
#include "qdl/packs/DataFatComponent.h"

XAL_IMPLEMENT_CLASS(TVirtualFileStream_DataPack)
XAL_MARK_INTERNAL(TVirtualFileStream_DataPack)

namespace {
// Memory streams are library objects and must go back through XalFree; other streams are plain
// deletes, which also covers nil.
void FreeStream(TStream* s) {
    if (auto* m = dynamic_cast<TXalMemoryStream*>(s)) XalFree(m);
    else delete s;
}
}  // namespace

TVirtualFileStream_DataPack* TVirtualFileStream_DataPack::CreateOn(TDataFatComponent* source, TFileInfo* entryInfo,
                                                                   std::string_view name) {
    TStream* s = static_cast<const TDataFatComponent*>(source)->OpenVirtualStream(name);
    TVirtualFileStream_DataPack* v = nullptr;
    try {
        v = XalNew<TVirtualFileStream_DataPack>();
    } catch (...) {
        // The view does not own the stream yet, so it is freed here.
        FreeStream(s);
        throw;
    }
    v->SetUp(source, entryInfo, name);
    v->FStream = s;
    return v;
}

void TVirtualFileStream_DataPack::ReleaseResources() {
    TStream* s = FStream;
    FStream = nullptr;
    FreeStream(s);
    TVirtualFileStream::ReleaseResources();
}

size_t TVirtualFileStream_DataPack::Read(void* buffer, size_t count) { return FStream ? FStream->Read(buffer, count) : 0; }

int64_t TVirtualFileStream_DataPack::Seek(int64_t offset, TSeekOrigin origin) {
    if (!FStream) return 0;
    const int64_t pos = FStream->GetPosition();
    int64_t t;
    switch (origin) {
        case TSeekOrigin::Beginning: t = offset; break;
        case TSeekOrigin::Current: t = pos + offset; break;
        case TSeekOrigin::End: t = FStream->GetSize() + offset; break;
        default: return pos;
    }
    // A target before the start leaves the position alone: at 10, Current with -20 gives -10, and
    // 10 is returned.
    if (t < 0) return pos;
    return FStream->Seek(t, TSeekOrigin::Beginning);
}

int64_t TVirtualFileStream_DataPack::GetPosition() { return FStream ? FStream->GetPosition() : 0; }

int64_t TVirtualFileStream_DataPack::GetSize() { return FStream ? FStream->GetSize() : 0; }
