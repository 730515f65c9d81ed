/*
 * Holds static mesh geometry in system memory and uploads it to device buffers when a draw asks
 * for it through MakeResident. An upload builds a video copy that fills itself from its owner's
 * system bytes in AfterConstruction, then joins the manager's list and budget. A copy can be freed
 * by eviction, device release, a forced reload or its owner's release, and each route ends in
 * ForgetVideoCopy, which undoes what was recorded for it. BeginFrame closes the per-frame figures
 * and, about twice a second, the period figures. The byte and object counters in RenderCore are
 * shared by the system and video copies.
 */
#include "render/core/geometry/VideoManagors.h"

#include <algorithm>
#include <cstring>

#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "platform/Clock.h"
#include "qdl/db/QDLDatabase.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/geometry/XalTypeVertex.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalVBSystem)
void TXalVBSystem::BindProperties(TPropertyBinder<TXalVBSystem>& b) {
    b.prop("Published_XalTypeVertex", &TXalVBSystem::Published_XalTypeVertex);
    b.prop("MayClip", &TXalVBSystem::MayClip);
}
XAL_IMPLEMENT_CLASS(TXalIBSystem)
XAL_IMPLEMENT_CLASS(TSuperXalObjectWithRefCounter)
XAL_IMPLEMENT_CLASS(TXalVBVideo)
XAL_IMPLEMENT_CLASS(TXalIBVideo)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNewXalVertexBuffer)
void TNewXalVertexBuffer::BindProperties(TPropertyBinder<TNewXalVertexBuffer>& b) {
    // The buffer frees its system copy: a loaded one is the buffer's, not the load's.
    b.prop("Published_System", &TNewXalVertexBuffer::Published_System).owned();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNewXalIndexBuffer)
void TNewXalIndexBuffer::BindProperties(TPropertyBinder<TNewXalIndexBuffer>& b) {
    // The buffer frees its system copy: a loaded one is the buffer's, not the load's.
    b.prop("Published_System", &TNewXalIndexBuffer::Published_System).owned();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TVBVideoManagor)
void TVBVideoManagor::BindProperties(TPropertyBinder<TVBVideoManagor>& b) {
    b.prop("ForceReloadAll", &TVBVideoManagor::ForceReloadAll);
    b.prop("TotalVideoMemUsed", &TVBVideoManagor::TotalVideoMemUsed);
    b.prop("TotalVideoMemAvailable", &TVBVideoManagor::TotalVideoMemAvailable);
    b.prop("DebitAGPLastSeconde", &TVBVideoManagor::DebitAGPLastSeconde);
    b.prop("TotalTransfertMB", &TVBVideoManagor::TotalTransfertMB);
    b.prop("TotalVideoMemUsedLastSecondeKB", &TVBVideoManagor::TotalVideoMemUsedLastSecondeKB);
    b.prop("Charge", &TVBVideoManagor::Charge);
    b.prop("NbMeshDiviseur", &TVBVideoManagor::NbMeshDiviseur);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TIBVideoManagor)
void TIBVideoManagor::BindProperties(TPropertyBinder<TIBVideoManagor>& b) {
    b.prop("ForceReloadAll", &TIBVideoManagor::ForceReloadAll);
    b.prop("TotalVideoMemUsed", &TIBVideoManagor::TotalVideoMemUsed);
    b.prop("TotalVideoMemAvailable", &TIBVideoManagor::TotalVideoMemAvailable);
    b.prop("TotalTransfertMB", &TIBVideoManagor::TotalTransfertMB);
    b.prop("TotalVideoMemUsedLastSecondeKB", &TIBVideoManagor::TotalVideoMemUsedLastSecondeKB);
}
XAL_MARK_INTERNAL(TXalVBVideo)
XAL_MARK_INTERNAL(TXalIBVideo)
XAL_MARK_INTERNAL(TVBVideoManagor)
XAL_MARK_INTERNAL(TIBVideoManagor)

namespace {
auto& Counters() { return RenderCore().GeometryCounters; }
// Without the flags object the step stays 0: a copy is then stamped on its first use only, since
// its LastUse starts at -1.
int32_t CurrentStep() {
    TCFFlags* f = CFFlags();
    return f ? f->FStepCount : 0;
}
bool InRecovery() {
    TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
    return w && w->IsInRecoveryState;
}
TXalDirectX8ApplicationInstance* RunningInstance() {
    TXalDirectX8Init* init = XalDirectX8Init();
    return init ? init->XalDirectX8ApplicationInstance() : nullptr;
}
constexpr double kPeriodSeconds = 0.5;
}  // namespace

// ---- system copies ----
void TXalVBSystem::AllocBuffer() {
    FVertices = XalNew<TVertexAndIndexBuffer>();
    FVertices->CreateVertices(Published_XalTypeVertex, FNbElement);
    // The amount added is remembered, so FreeBuffer takes off the same number even if the count or
    // the vertex type has changed in between.
    FCounted = GetSizeInBytes();
    Counters().SystemVBBytes += FCounted;
    ++Counters().SystemVBObjects;
}
void TXalVBSystem::FreeBuffer() {
    if (!FVertices) return;
    Counters().SystemVBBytes -= FCounted;
    --Counters().SystemVBObjects;
    FCounted = 0;
    XalFreeAndNil(FVertices);
}
void* TXalVBSystem::GetBuffer() const { return FVertices ? FVertices->GetVertex(0) : nullptr; }
int32_t TXalVBSystem::GetElementSize() const {
    return Published_XalTypeVertex ? std::max(Published_XalTypeVertex->GetVertexSize(), 0) : 0;
}

void TXalIBSystem::AllocBuffer() {
    FIndices = XalNew<TVertexAndIndexBuffer>();
    FIndices->CreateIndices(FNbElement);
    FCounted = GetSizeInBytes();
    Counters().SystemIBBytes += FCounted;
    ++Counters().SystemIBObjects;
}
void TXalIBSystem::FreeBuffer() {
    // Makes a second call harmless: the counters are lowered once for each buffer allocated.
    if (!FIndices) return;
    Counters().SystemIBBytes -= FCounted;
    --Counters().SystemIBObjects;
    FCounted = 0;
    XalFreeAndNil(FIndices);
}
void* TXalIBSystem::GetBuffer() const { return FIndices ? FIndices->GetIndices() : nullptr; }

// ---- static mesh buffers ----
TNewXalVertexBuffer::TNewXalVertexBuffer(int32_t count, TXalTypeVertex* type, bool mayClip)
    : Published_System(XalNew<TXalVBSystem>(count, type, mayClip)) {}

void TNewXalVertexBuffer::ReleaseResources() {
    // The video copy goes first, while this owner is still whole: its release follows Owner back
    // here to clear the Video link.
    XalFreeAndNil(Video);
    XalFreeAndNil(Published_System);
    TSuperXalObjectWithRefCounter::ReleaseResources();
}

TNewXalVertexBuffer* TNewXalVertexBuffer::CreateCopy(const TNewXalVertexBuffer& other) {
    // The copy gets its own system buffer but shares the vertex type, and starts without a video
    // copy; its first MakeResident makes one. A source without a system copy yields an empty
    // buffer with no type.
    auto* b = XalNew<TNewXalVertexBuffer>(other.GetCount(), other.GetTypeVertex(), other.GetClipAble());
    if (other.Published_System) b->Published_System->CopyFrom(*other.Published_System);
    return b;
}

TNewXalIndexBuffer::TNewXalIndexBuffer(int32_t count) : Published_System(XalNew<TXalIBSystem>(count)) {}

void TNewXalIndexBuffer::ReleaseResources() {
    XalFreeAndNil(Video);
    XalFreeAndNil(Published_System);
    TSuperXalObjectWithRefCounter::ReleaseResources();
}

TNewXalIndexBuffer* TNewXalIndexBuffer::CreateCopy(const TNewXalIndexBuffer& other) {
    auto* b = XalNew<TNewXalIndexBuffer>(other.GetCount());
    if (other.Published_System) b->Published_System->CopyFrom(*other.Published_System);
    return b;
}

bool TNewXalIndexBuffer::SameContent(const TNewXalIndexBuffer& other) const {
    // Equal counts mean equal byte sizes, as an index takes 2 bytes, so one size serves both
    // sides. Two empty buffers match without handing memcmp pointers that may be null.
    if (GetCount() != other.GetCount()) return false;
    return GetCount() == 0 || std::memcmp(GetIndices(), other.GetIndices(), size_t(GetByteSize())) == 0;
}

// ---- video copies ----
TXalVBVideo::TXalVBVideo(TNewXalVertexBuffer* owner, TVBVideoManagor* managor)
    : TXalVertexBuffer(owner->GetCount(), owner->GetTypeVertex(), owner->GetClipAble()), Owner(owner),
      Managor(managor) {}

namespace {
// A new video copy is counted, then takes its owner's system bytes.
template <class TVideo, class TElement>
void FillVideoCopy(TVideo& video, int64_t& counterBytes, int32_t& counterObjects, const TElement* source) {
    if (!video.Valid) return;
    // Set before Lock, because a copy whose lock fails has been counted all the same and must be
    // uncounted when freed.
    video.Counted = true;
    counterBytes += video.ByteSize();
    ++counterObjects;
    auto* p = video.Lock();
    if (!p) return;  // invalid now; the manager frees it
    std::memcpy(p, source, size_t(video.ByteSize()));
    video.Unlock();
}
}  // namespace

template <class TVideo>
void ForgetVideoCopy(TVideo& video, int64_t& counterBytes, int32_t& counterObjects) {
    // Each step has its own flag since a copy may be freed half way through its setup: one that
    // failed in MakeResidentIn is in the list but not in the budget, and may not have been
    // counted.
    if (video.Counted) {
        counterBytes -= video.ByteSize();
        --counterObjects;
        video.Counted = false;
    }
    if (video.Managor) {
        if (video.InBudget) video.Managor->TotalVideoMemUsed -= video.ByteSize();
        if (video.Linked) video.Managor->FList.erase(video.Node);
    }
    video.InBudget = video.Linked = false;
    // The link is cleared only if it points at this copy; a failed one was never stored in its
    // owner.
    if (video.Owner && video.Owner->Video == &video) video.Owner->Video = nullptr;
}

void TXalVBVideo::AfterConstruction() {
    TXalVertexBuffer::AfterConstruction();
    FillVideoCopy(*this, Counters().VideoVBBytes, Counters().VideoVBObjects, Owner->GetVertices());
}

void TXalVBVideo::ReleaseResources() {
    // Comes before the base release, so that Count and VertexSize still give the size that was
    // added.
    ForgetVideoCopy(*this, Counters().VideoVBBytes, Counters().VideoVBObjects);
    TXalVertexBuffer::ReleaseResources();
}

TXalIBVideo::TXalIBVideo(TNewXalIndexBuffer* owner, TIBVideoManagor* managor)
    : TXalIndexBuffer(owner->GetCount(), false), Owner(owner), Managor(managor) {}

void TXalIBVideo::AfterConstruction() {
    TXalIndexBuffer::AfterConstruction();
    FillVideoCopy(*this, Counters().VideoIBBytes, Counters().VideoIBObjects, Owner->GetIndices());
}

void TXalIBVideo::ReleaseResources() {
    ForgetVideoCopy(*this, Counters().VideoIBBytes, Counters().VideoIBObjects);
    TXalIndexBuffer::ReleaseResources();
}

// ---- vertex manager ----
TVBVideoManagor::TVBVideoManagor() = default;

void TVBVideoManagor::AfterConstruction() {
    TDirectXGraphicDependantObject::AfterConstruction();
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject("M3D/SYSTEM/VertexBufferManagor", this);
    RenderCore().VBManagor = this;
    if (TXalDirectX8ApplicationInstance* i = RunningInstance()) TotalVideoMemAvailable = i->VBMemoryToUse;
    FPeriodStart = platform::MonotonicSeconds();
}

void TVBVideoManagor::ReleaseResources() {
    // The copies must go while the list and the total still exist, because each release writes to
    // both.
    FreeAll();
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->ForgetObject(this);
    if (RenderCore().VBManagor == this) RenderCore().VBManagor = nullptr;
    TDirectXGraphicDependantObject::ReleaseResources();
}

void TVBVideoManagor::ReleaseDeviceObjects() {
    TDirectXGraphicDependantObject::ReleaseDeviceObjects();
    // The owners keep their system copies, so the next MakeResident after a restore uploads them
    // again.
    FreeAll();
}

void TVBVideoManagor::RestoreDeviceObjects() {
    TDirectXGraphicDependantObject::RestoreDeviceObjects();
    FPeriodTransfer = 0;
    if (TXalDirectX8ApplicationInstance* i = RunningInstance()) TotalVideoMemAvailable = i->VBMemoryToUse;
}

// Ends because each release erases its own node from FList through ForgetVideoCopy.
void TVBVideoManagor::FreeAll() {
    while (!FList.empty()) XalFree(FList.front());
}

int64_t TVBVideoManagor::Evict(int64_t bytes) {
    int64_t freed = 0;
    while (!FList.empty() && freed < bytes) {
        TXalVBVideo* victim = FList.front();
        // The size is read before the copy is freed. Whole copies go, so the answer can exceed the
        // request: asking for 100 bytes with two copies of 60 frees 120.
        freed += victim->ByteSize();
        XalFree(victim);
    }
    return freed;
}

template <class TManagor, class TVideo, class TBuffer>
bool MakeResidentIn(TManagor& m, TBuffer* buffer, bool newAtBack, bool useMovesToBack, const char* failure) {
    if (!buffer || buffer->GetCount() <= 0) return false;
    if (m.ForceReloadAll) {
        m.FreeAll();
        m.ForceReloadAll = false;
    }
    const int64_t size = buffer->GetByteSize();
    while (!buffer->Video && !InRecovery()) {
        // The budget is soft: it is tested before the new size is added. With 100 available, 90
        // used and a copy of 30, nothing is evicted and use reaches 120; the next new copy of 20
        // then frees at least 20 bytes first, if the list holds that much.
        if (m.TotalVideoMemAvailable < m.TotalVideoMemUsed) m.Evict(size);
        auto* video = XalNew<TVideo>(buffer, &m);
        video->Node = m.FList.insert(newAtBack ? m.FList.end() : m.FList.begin(), video);
        video->Linked = true;
        if (video->Valid) {
            buffer->Video = video;
            ++m.FUploadsThisFrame;
            ++m.FTotalUploads;
            m.FPeriodTransfer += size;
            m.TotalVideoMemUsed += size;
            video->InBudget = true;
            break;
        }
        // The failed copy must leave the list before Evict runs, or Evict could count its bytes as
        // progress and the loop could go on without freeing any real memory.
        XalFree(video);
        // Nothing left to free: the device cannot hold it now; this draw goes without it.
        if (m.Evict(size) == 0) {
            SendDebugMessage(std::string(failure) + std::to_string(size) + " bytes even with nothing left to evict");
            return false;
        }
    }
    TVideo* video = buffer->Video;
    // Still null only when recovery kept the loop from running or stopped it. A copy that already
    // exists is accepted even in recovery.
    if (!video) return false;
    // Adds a copy's size at its first use in the period, and must come before the stamp below. If
    // the period began at step 40, a copy last used at 38 is added and then stamped, say, 41; its
    // next use in the period adds nothing.
    if (video->LastUse < m.FPeriodStartStep) m.FPeriodDistinct += size;
    const int32_t step = CurrentStep();
    // Several draws in one step count as one use. The second test lets a new copy, at -1, be
    // stamped whatever the step is.
    if (video->LastUse < step || video->LastUse < 0) {
        if (useMovesToBack) m.FList.splice(m.FList.end(), m.FList, video->Node);
        video->LastUse = step;
        m.FBytesThisFrame += size;
    }
    return true;
}

bool TVBVideoManagor::MakeResident(TNewXalVertexBuffer* buffer) {
    // Least recently used first: new and used copies go to the back.
    return MakeResidentIn<TVBVideoManagor, TXalVBVideo>(*this, buffer, true, true,
                                                        "VBVideoManagor MakeResident : no video buffer of ");
}

void TVBVideoManagor::BeginFrame() {
    FUploadsPrevFrame = FUploadsThisFrame;
    FBytesPrevFrame = FBytesThisFrame;
    FUploadsThisFrame = 0;
    FBytesThisFrame = 0;
    const double now = platform::MonotonicSeconds();
    if (now - FPeriodStart <= kPeriodSeconds) return;
    DebitAGPLastSeconde = float(FPeriodTransfer);
    TotalVideoMemUsedLastSecondeKB = float(FPeriodDistinct) / 1024.f;
    TotalTransfertMB += float(FPeriodTransfer) / 1048576.f;
    const int64_t transfer = FPeriodTransfer;
    FPeriodStart = now;
    FPeriodStartStep = CurrentStep();
    FPeriodTransfer = FPeriodDistinct = 0;
    // Charge is ten times the share of the budget uploaded in the period: 4 MB sent against 64 MB
    // gives 0.625, which passes the 0.5 limit; 3 MB gives about 0.47 and does not.
    Charge = TotalVideoMemAvailable > 0 ? float(transfer) * 10.f / float(TotalVideoMemAvailable) : 0.f;
    if (Charge > 0.5f) {
        ++NbMeshDiviseur;
        SendDebugMessage("VBVideoManagor Increment NbMeshDiviseur : " + std::to_string(NbMeshDiviseur));
        FCalmPeriods = 0;
    } else if (++FCalmPeriods > 3 && NbMeshDiviseur > 1) {
        // A busy period raises the divisor at once, but only the fourth calm one in a row lowers
        // it: FCalmPeriods passes 1, 2 and 3 without effect, then 4 steps down and starts again.
        // It is not lowered below 1.
        --NbMeshDiviseur;
        SendDebugMessage("VBVideoManagor Decrement NbMeshDiviseur : " + std::to_string(NbMeshDiviseur));
        FCalmPeriods = 0;
    }
}

// ---- index manager ----
TIBVideoManagor::TIBVideoManagor() = default;

void TIBVideoManagor::AfterConstruction() {
    TDirectXGraphicDependantObject::AfterConstruction();
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject("M3D/SYSTEM/IndexBufferManagor", this);
    RenderCore().IBManagor = this;
    if (TXalDirectX8ApplicationInstance* i = RunningInstance()) {
        TotalVideoMemAvailable = i->IBMemoryToUse;
        // With no device yet, the dynamic buffer waits for RestoreDeviceObjects.
        if (i->Device()) MakeDynamic();
    }
    FPeriodStart = platform::MonotonicSeconds();
}

void TIBVideoManagor::MakeDynamic() {
    XalFreeAndNil(FDynamic);
    FDynamic = XalNew<TXalDynamicIndexBuffer>(kDynamicIndices, false);
}

void TIBVideoManagor::ReleaseResources() {
    FreeAll();
    XalFreeAndNil(FDynamic);
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->ForgetObject(this);
    if (RenderCore().IBManagor == this) RenderCore().IBManagor = nullptr;
    TDirectXGraphicDependantObject::ReleaseResources();
}

void TIBVideoManagor::ReleaseDeviceObjects() {
    TDirectXGraphicDependantObject::ReleaseDeviceObjects();
    FreeAll();
    // The dynamic buffer is not in FList, so FreeAll does not reach it.
    XalFreeAndNil(FDynamic);
}

void TIBVideoManagor::RestoreDeviceObjects() {
    TDirectXGraphicDependantObject::RestoreDeviceObjects();
    FPeriodTransfer = 0;
    if (TXalDirectX8ApplicationInstance* i = RunningInstance()) TotalVideoMemAvailable = i->IBMemoryToUse;
    MakeDynamic();
}

void TIBVideoManagor::FreeAll() {
    while (!FList.empty()) XalFree(FList.front());
}

int64_t TIBVideoManagor::Evict(int64_t bytes) {
    int64_t freed = 0;
    while (!FList.empty() && freed < bytes) {
        // A use does not reorder this list, so each victim takes a full walk for the lowest
        // LastUse. The strict comparison keeps the first of equals: with stamps 7, 3, 3 the second
        // copy goes.
        auto oldest = FList.begin();
        for (auto it = FList.begin(); it != FList.end(); ++it)
            if ((*it)->LastUse < (*oldest)->LastUse) oldest = it;
        freed += (*oldest)->ByteSize();
        XalFree(*oldest);
    }
    return freed;
}

bool TIBVideoManagor::MakeResident(TNewXalIndexBuffer* buffer) {
    // Evicted by oldest stamp: a new copy goes to the front and a use leaves it in place.
    return MakeResidentIn<TIBVideoManagor, TXalIBVideo>(*this, buffer, false, false,
                                                        "IBVideoManagor MakeResident : no index buffer of ");
}

void TIBVideoManagor::BeginFrame() {
    FUploadsPrevFrame = FUploadsThisFrame;
    FBytesPrevFrame = FBytesThisFrame;
    FUploadsThisFrame = 0;
    FBytesThisFrame = 0;
    const double now = platform::MonotonicSeconds();
    if (now - FPeriodStart <= kPeriodSeconds) return;
    TotalVideoMemUsedLastSecondeKB = float(FPeriodDistinct) / 1024.f;
    TotalTransfertMB += float(FPeriodTransfer) / 1048576.f;
    FPeriodStart = now;
    FPeriodStartStep = CurrentStep();
    FPeriodTransfer = FPeriodDistinct = 0;
}

float TIBVideoManagor::GaugeValue() const {
    if (FUploadsThisFrame > 0) return 1.f;
    // Uses the previous frame, as the current one is still adding up. With half the budget drawn
    // the gauge shows 0.4; with no budget it shows 0.
    return TotalVideoMemAvailable > 0 ? float(FBytesPrevFrame) * 0.8f / float(TotalVideoMemAvailable) : 0.f;
}

TVBVideoManagor* VBVideoManagor() { return RenderCore().VBManagor; }
TIBVideoManagor* IBVideoManagor() { return RenderCore().IBManagor; }
