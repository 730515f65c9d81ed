#pragma once
// Static mesh buffers: vertices and 16-bit indices kept in system memory, with a video copy
// made only when drawn. Two managers keep the video copies within the video-memory budget and
// evict the least recently used ones; they also measure the transfer load, which the mesh
// animation turns into fewer distinct frames when the bus is busy.

#include <cstdint>
#include <list>

#include "foundation/memory/BlocMemManager.h"
#include "foundation/memory/SystemDataBuffer.h"
#include "render/core/DirectXGraphicDependantObject.h"
#include "render/core/geometry/XalVertexBuffer.h"

class TVertexAndIndexBuffer;
class TNewXalVertexBuffer;
class TNewXalIndexBuffer;
class TVBVideoManagor;
class TIBVideoManagor;

// The upload-and-touch walk both buffer managers share; they differ only in where a new copy
// goes and whether a use moves it to the back (their eviction orders).
template <class TManagor, class TVideo, class TBuffer>
bool MakeResidentIn(TManagor& m, TBuffer* buffer, bool newAtBack, bool useMovesToBack, const char* failure);
// What a video copy's release undoes, the same for both kinds: its counters, its share of the
// manager's budget, its place in the manager's list and its owner's link to it.
template <class TVideo>
void ForgetVideoCopy(TVideo& video, int64_t& counterBytes, int32_t& counterObjects);

// ---- system copies ----
class TXalVBSystem : public TSystemDataBuffer {
    XAL_CLASS(TXalVBSystem, TSystemDataBuffer)
    // Static meshes make them by the thousand.
    XAL_CELL_ALLOCATED(TXalVBSystem, TCellPages::Page4K)
public:
    TXalVBSystem() = default;
    TXalVBSystem(int32_t count, TXalTypeVertex* type, bool mayClip)
        : TSystemDataBuffer(count), Published_XalTypeVertex(type), MayClip(mayClip) {}
    void AllocBuffer() override;
    void FreeBuffer() override;
    void* GetBuffer() const override;
    int32_t GetElementSize() const override;
    TVertexAndIndexBuffer* Vertices() const { return FVertices; }

    TXalTypeVertex* Published_XalTypeVertex = nullptr;
    bool MayClip = false;

private:
    TVertexAndIndexBuffer* FVertices = nullptr;
    int64_t FCounted = 0;
};

class TXalIBSystem : public TSystemDataBuffer {
    XAL_CLASS(TXalIBSystem, TSystemDataBuffer)
public:
    TXalIBSystem() = default;
    explicit TXalIBSystem(int32_t count) : TSystemDataBuffer(count) {}
    void AllocBuffer() override;
    void FreeBuffer() override;
    void* GetBuffer() const override;
    int32_t GetElementSize() const override { return 2; }
    TVertexAndIndexBuffer* Indices() const { return FIndices; }

private:
    TVertexAndIndexBuffer* FIndices = nullptr;
    int64_t FCounted = 0;
};

class TSuperXalObjectWithRefCounter : public TSuperXalObject {
    XAL_CLASS(TSuperXalObjectWithRefCounter, TSuperXalObject)
public:
    int GetRefCount() const override { return FRefCount; }
    void SetRefCount(int n) override { FRefCount = n; }
    bool IsRefCounted() const override { return true; }

private:
    int FRefCount = 0;
};

// ---- video copies ----
class TXalVBVideo : public TXalVertexBuffer {
    XAL_CLASS(TXalVBVideo, TXalVertexBuffer)
public:
    TXalVBVideo() = default;
    TXalVBVideo(TNewXalVertexBuffer* owner, TVBVideoManagor* managor);
    void AfterConstruction() override;
    void ReleaseResources() override;
    int64_t ByteSize() const { return int64_t(Count) * VertexSize; }

    TNewXalVertexBuffer* Owner = nullptr;
    TVBVideoManagor* Managor = nullptr;
    std::list<TXalVBVideo*>::iterator Node;
    bool Linked = false;
    int32_t LastUse = -1;
    bool Counted = false;
    // Its bytes are in the manager's TotalVideoMemUsed.
    bool InBudget = false;
};

class TXalIBVideo : public TXalIndexBuffer {
    XAL_CLASS(TXalIBVideo, TXalIndexBuffer)
public:
    TXalIBVideo() = default;
    TXalIBVideo(TNewXalIndexBuffer* owner, TIBVideoManagor* managor);
    void AfterConstruction() override;
    void ReleaseResources() override;
    int64_t ByteSize() const { return int64_t(Count) * 2; }

    TNewXalIndexBuffer* Owner = nullptr;
    TIBVideoManagor* Managor = nullptr;
    int32_t LastUse = -1;
    std::list<TXalIBVideo*>::iterator Node;
    bool Linked = false;
    bool Counted = false;
    // Its bytes are in the manager's TotalVideoMemUsed.
    bool InBudget = false;
};

// ---- static mesh buffers ----
class TNewXalVertexBuffer : public TSuperXalObjectWithRefCounter {
    XAL_CLASS(TNewXalVertexBuffer, TSuperXalObjectWithRefCounter)
    // Static meshes make them by the thousand.
    XAL_CELL_ALLOCATED(TNewXalVertexBuffer, TCellPages::Page4K)
public:
    TNewXalVertexBuffer() = default;
    TNewXalVertexBuffer(int32_t count, TXalTypeVertex* type, bool mayClip);
    void ReleaseResources() override;
    static TNewXalVertexBuffer* CreateCopy(const TNewXalVertexBuffer& other);

    int32_t GetCount() const { return Published_System ? Published_System->GetNbElement() : 0; }
    TXalTypeVertex* GetTypeVertex() const { return Published_System ? Published_System->Published_XalTypeVertex : nullptr; }
    bool GetClipAble() const { return Published_System && Published_System->MayClip; }
    int64_t GetByteSize() const { return Published_System ? Published_System->GetSizeInBytes() : 0; }
    uint8_t* GetVertices() const { return static_cast<uint8_t*>(Published_System ? Published_System->GetBuffer() : nullptr); }

    TXalVBVideo* Video = nullptr;
    TXalVBSystem* Published_System = nullptr;
};

class TNewXalIndexBuffer : public TSuperXalObjectWithRefCounter {
    XAL_CLASS(TNewXalIndexBuffer, TSuperXalObjectWithRefCounter)
    // Static meshes make them by the thousand.
    XAL_CELL_ALLOCATED(TNewXalIndexBuffer, TCellPages::Page4K)
public:
    TNewXalIndexBuffer() = default;
    explicit TNewXalIndexBuffer(int32_t count);
    void ReleaseResources() override;
    static TNewXalIndexBuffer* CreateCopy(const TNewXalIndexBuffer& other);

    int32_t GetCount() const { return Published_System ? Published_System->GetNbElement() : 0; }
    int64_t GetByteSize() const { return Published_System ? Published_System->GetSizeInBytes() : 0; }
    uint16_t* GetIndices() const { return static_cast<uint16_t*>(Published_System ? Published_System->GetBuffer() : nullptr); }
    bool SameContent(const TNewXalIndexBuffer& other) const;

    TXalIBSystem* Published_System = nullptr;
    TXalIBVideo* Video = nullptr;
};

// ---- managers ----
class TVBVideoManagor : public TDirectXGraphicDependantObject {
    XAL_CLASS(TVBVideoManagor, TDirectXGraphicDependantObject)
public:
    TVBVideoManagor();
    void AfterConstruction() override;
    void ReleaseResources() override;
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;

    // True when the buffer's video copy is ready for this draw. False in recovery, or when no
    // copy can be made even with nothing left to evict: that draw is skipped.
    bool MakeResident(TNewXalVertexBuffer* buffer);
    void BeginFrame();
    void FreeAll();
    // Frees least recently used copies until at least `bytes` went; answers the bytes freed.
    int64_t Evict(int64_t bytes);
    // The developer gauge: 1 when a copy was made this frame, else the charge.
    float GaugeValue() const { return FUploadsThisFrame > 0 ? 1.f : Charge; }
    int32_t NbVBVideo() const { return int32_t(FList.size()); }
    int32_t UploadsThisFrame() const { return FUploadsThisFrame; }
    int32_t UploadsPreviousFrame() const { return FUploadsPrevFrame; }
    int64_t BytesUsedPreviousFrame() const { return FBytesPrevFrame; }
    int64_t BytesUsedThisFrame() const { return FBytesThisFrame; }
    int64_t TotalUploads() const { return FTotalUploads; }

    bool ForceReloadAll = false;
    int64_t TotalVideoMemUsed = 0;
    int64_t TotalVideoMemAvailable = 0;
    float DebitAGPLastSeconde = 0, TotalTransfertMB = 0, TotalVideoMemUsedLastSecondeKB = 0, Charge = 0;
    int32_t NbMeshDiviseur = 1;

private:
    friend class TXalVBVideo;
    template <class M, class V, class B>
    friend bool MakeResidentIn(M&, B*, bool, bool, const char*);
    template <class V>
    friend void ForgetVideoCopy(V&, int64_t&, int32_t&);
    std::list<TXalVBVideo*> FList;  // least recently used first
    int32_t FUploadsThisFrame = 0, FUploadsPrevFrame = 0;
    int64_t FBytesThisFrame = 0, FBytesPrevFrame = 0;
    int64_t FPeriodTransfer = 0, FPeriodDistinct = 0;
    double FPeriodStart = 0;
    int32_t FPeriodStartStep = 0;
    int32_t FCalmPeriods = 0;
    int64_t FTotalUploads = 0;
};

class TIBVideoManagor : public TDirectXGraphicDependantObject {
    XAL_CLASS(TIBVideoManagor, TDirectXGraphicDependantObject)
public:
    static constexpr int32_t kDynamicIndices = 3000;
    TIBVideoManagor();
    void AfterConstruction() override;
    void ReleaseResources() override;
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;

    bool MakeResident(TNewXalIndexBuffer* buffer);
    void BeginFrame();
    void FreeAll();
    // Frees the oldest-stamped copies (the first in list order on ties).
    int64_t Evict(int64_t bytes);
    float GaugeValue() const;
    int32_t NbIBVideo() const { return int32_t(FList.size()); }
    TXalDynamicIndexBuffer* DynamicIndexBuffer() const { return FDynamic; }
    int64_t TotalUploads() const { return FTotalUploads; }

    bool ForceReloadAll = false;
    int64_t TotalVideoMemUsed = 0;
    int64_t TotalVideoMemAvailable = 0;
    float TotalTransfertMB = 0, TotalVideoMemUsedLastSecondeKB = 0;

private:
    friend class TXalIBVideo;
    template <class M, class V, class B>
    friend bool MakeResidentIn(M&, B*, bool, bool, const char*);
    template <class V>
    friend void ForgetVideoCopy(V&, int64_t&, int32_t&);
    void MakeDynamic();
    std::list<TXalIBVideo*> FList;
    TXalDynamicIndexBuffer* FDynamic = nullptr;
    int32_t FUploadsThisFrame = 0, FUploadsPrevFrame = 0;
    int64_t FBytesThisFrame = 0, FBytesPrevFrame = 0;
    int64_t FPeriodTransfer = 0, FPeriodDistinct = 0;
    double FPeriodStart = 0;
    int32_t FPeriodStartStep = 0;
    int64_t FTotalUploads = 0;
};

TVBVideoManagor* VBVideoManagor();
TIBVideoManagor* IBVideoManagor();
