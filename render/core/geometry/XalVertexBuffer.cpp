/*
 * Creates, locks and releases the device's vertex and index buffers, and lends vertex buffers out
 * of a pool. A static or dynamic object differs only in its `CreateD3DBuffer` override and in
 * appending, so creation, locking and release share one path per buffer kind. Each lock goes
 * through `LockBytes`, which drops the device buffer when it fails, so a caller must test the
 * pointer before writing and call `Unlock` before drawing. The object outlives its device buffer:
 * `Valid` tells whether one exists, and vertex buffers get theirs back through `Recreate`.
 */
#include "render/core/geometry/XalVertexBuffer.h"

#include <algorithm>

#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/XalTypeVertex.h"

using namespace platform;

XAL_IMPLEMENT_CLASS(TXalVertexBuffer)
XAL_IMPLEMENT_CLASS(TXalDynamicVertexBuffer)
XAL_IMPLEMENT_CLASS(TXalVertexBufferP)
XAL_IMPLEMENT_CLASS(TXalVertexBufferPool)
XAL_IMPLEMENT_CLASS(TXalIndexBuffer)
XAL_IMPLEMENT_CLASS(TXalDynamicIndexBuffer)
XAL_MARK_INTERNAL(TXalVertexBuffer)
XAL_MARK_INTERNAL(TXalDynamicVertexBuffer)
XAL_MARK_INTERNAL(TXalVertexBufferP)
XAL_MARK_INTERNAL(TXalVertexBufferPool)
XAL_MARK_INTERNAL(TXalIndexBuffer)
XAL_MARK_INTERNAL(TXalDynamicIndexBuffer)

IDevice* RunningDevice() {
    TXalDirectX8Init* init = XalDirectX8Init();
    TXalDirectX8ApplicationInstance* instance = init ? init->XalDirectX8ApplicationInstance() : nullptr;
    return instance ? instance->Device() : nullptr;
}

namespace {
// Without an init object the answer is false, so a lock is then judged by its own result alone.
bool DeviceLost() {
    TXalDirectX8Init* init = XalDirectX8Init();
    return init && init->CheckDeviceLost();
}
void ReportLockFailure(const char* label, TDeviceResult r) {
    if (TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor()) w->ReportExternalError(label, r);
}
}  // namespace

// ---- vertex buffers ----
TXalVertexBuffer::TXalVertexBuffer(int32_t count, TXalTypeVertex* type, bool mayClip)
    : TypeVertex(type), MayClip(mayClip), Count(count) {
    // `GetVertexSize` gives -1 for a type without a vertex class; clamping to 0 before the cast
    // keeps that from becoming a stride of 4294967295.
    VertexSize = uint32_t(std::max(type ? type->GetVertexSize() : 0, 0));
    FVF = type ? type->VertexDesc : 0;
}

void TXalVertexBuffer::AfterConstruction() {
    TXalD3DVideoVertexBuffer::AfterConstruction();
    // Creation waits until here because a virtual call in the constructor would not reach the
    // dynamic override of `CreateD3DBuffer`. An object built without a type gets no device buffer,
    // as creation goes through the type.
    if (TypeVertex) Recreate();
}

bool TXalVertexBuffer::Recreate() {
    // An existing device buffer is kept, so calling this on a live buffer costs nothing and loses
    // no contents. `TypeVertex` must be set.
    if (!DeviceBuffer) DeviceBuffer = CreateD3DBuffer();
    Valid = DeviceBuffer != nullptr;
    return Valid;
}

platform::TDeviceVertexBuffer* TXalVertexBuffer::CreateD3DBuffer() {
    TDeviceVertexBuffer* b = nullptr;
    // The result can be ignored: `b` stays nil unless the call succeeds, and `Recreate` turns nil
    // into `Valid == false`.
    TypeVertex->CreateVertexBuffer(Count, MayClip, false, b);
    return b;
}

// May be called repeatedly, since the pointer is cleared after its release. Count, type and stride
// stay, which is what lets `Recreate` build an equal buffer.
void TXalVertexBuffer::ReleaseD3DBuffer() {
    DetachFromContainer();
    if (DeviceBuffer) DeviceBuffer->Release();
    DeviceBuffer = nullptr;
    Valid = false;
    Locked = false;
}

void TXalVertexBuffer::ReleaseResources() {
    ReleaseD3DBuffer();
    TXalD3DVideoVertexBuffer::ReleaseResources();
}

int64_t TXalVertexBuffer::GetMemorySize() const {
    // Only a live device buffer adds its bytes: 300 vertices of 32 bytes add 9600. The cast comes
    // first so that the product is computed in 64 bits.
    return TXalD3DVideoVertexBuffer::GetMemorySize() + (Valid ? int64_t(Count) * VertexSize : 0);
}

uint8_t* TXalVertexBuffer::LockBytes(uint32_t offset, uint32_t size, uint32_t flags, const char* label) {
    // The wrapper must not keep a buffer that is being written.
    DetachFromContainer();
    if (!DeviceBuffer) return nullptr;
    uint8_t* bytes = nullptr;
    TDeviceResult r = DeviceBuffer->Lock(offset, size, bytes, flags);
    if (r == kDeviceOk && bytes && !DeviceLost()) {
        Locked = true;
        return bytes;
    }
    // Success with a nil pointer lands here too and is reported as a lost device.
    if (r == kDeviceOk) {
        // Locked, but the device is lost: give the lock back and fail as the device says.
        DeviceBuffer->Unlock();
        r = kErrDeviceLost;
    }
    ReportLockFailure(label, r);
    // From here `Valid` is false and further locks return nil at once, until `Recreate` succeeds.
    ReleaseD3DBuffer();
    return nullptr;
}

uint8_t* TXalVertexBuffer::Lock() { return LockBytes(0, 0, 0, "TXalVertexBuffer.Lock"); }

uint8_t* TXalVertexBuffer::LockRange(int32_t first, uint32_t flags, int32_t count) {
    // The device takes bytes, callers count vertices: with a 32-byte stride, first 10 and count 5
    // lock 160 bytes at offset 320.
    return LockBytes(uint32_t(first) * VertexSize, uint32_t(count) * VertexSize, flags, "TXalVertexBuffer.LockWithFlag");
}

void TXalVertexBuffer::Unlock() {
    Locked = false;
    // The device buffer may have been released since the lock; then only the flag is cleared.
    if (DeviceBuffer) DeviceBuffer->Unlock();
}

TXalDynamicVertexBuffer::TXalDynamicVertexBuffer(int32_t count, TXalTypeVertex* type, bool mayClip)
    : TXalVertexBuffer(count, type, mayClip) {
    Static = false;
}

platform::TDeviceVertexBuffer* TXalDynamicVertexBuffer::CreateD3DBuffer() {
    DetachFromContainer();
    TDeviceVertexBuffer* b = nullptr;
    TypeVertex->CreateVertexBuffer(Count, MayClip, true, b);
    return b;
}

void TXalDynamicVertexBuffer::ReleaseResources() {
    // Done first, so that the type does not keep a pointer to a buffer that is going away.
    if (TypeVertex) TypeVertex->ForgetDynamicVertexBuffer(this);
    TXalVertexBuffer::ReleaseResources();
}

uint8_t* TXalDynamicVertexBuffer::LockAppend(int32_t count, int32_t& first) {
    first = 0;
    // More than the whole buffer would lock past its end.
    if (count <= 0 || count > Count) return nullptr;
    // With Count 100 and Position 60, 30 vertices go to 60 and Position becomes 90; 20 more would
    // reach 110, so they restart at 0 and Position becomes 20. A batch ending exactly at Count
    // restarts as well. Position moves only after a successful lock.
    if (Position + count < Count) {
        first = Position;
        uint8_t* p = LockRange(Position, kLockNoOverwrite, count);
        if (p) Position += count;
        return p;
    }
    uint8_t* p = LockRange(0, kLockDiscard, count);
    if (p) Position = count;
    return p;
}

// ---- pools ----
void TXalVertexBufferPool::ReleaseResources() {
    // `FAll` owns the buffers, including those on loan; `FFree` merely points at some of them, so
    // it is cleared without freeing.
    for (TXalVertexBufferP* b : FAll) XalFree(b);
    FAll.clear();
    FFree.clear();
    TSuperXalObject::ReleaseResources();
}

TXalVertexBufferP* TXalVertexBufferPool::Acquire(int32_t count) {
    for (size_t i = 0; i < FFree.size(); ++i) {
        TXalVertexBufferP* b = FFree[i];
        if (b->Count < count) continue;
        // On failure the buffer has not yet left the free list, so a later call can try it again.
        if (!b->Recreate()) return nullptr;
        FFree.erase(FFree.begin() + ptrdiff_t(i));
        b->Free = false;
        return b;
    }
    auto* b = XalNew<TXalVertexBufferP>(std::max(count, kMinimumVertices), XalTypeVertex, EnableClip, this);
    FAll.push_back(b);
    if (!b->Valid) {
        // Kept for a later device; the caller draws nothing this time.
        b->Free = true;
        FFree.insert(FFree.begin(), b);
        return nullptr;
    }
    return b;
}

void TXalVertexBufferPool::Release(TXalVertexBufferP* buffer) {
    // Ignoring a buffer that is already free keeps it from entering the list twice and being lent
    // to two users.
    if (!buffer || buffer->Free) return;
    buffer->Free = true;
    buffer->NbVertexUsed = 0;
    // Put at the head, so the buffer returned last is the first one tried by the next `Acquire`.
    FFree.insert(FFree.begin(), buffer);
}

void TXalVertexBufferPool::ReleaseDeviceObjects() {
    // Buffers on loan lose theirs too, and `Acquire` remakes only free ones, so a holder must
    // check `Valid` or call `Recreate`.
    for (TXalVertexBufferP* b : FAll) b->ReleaseD3DBuffer();
}

int32_t TXalVertexBufferPool::LiveBufferCount() const {
    return int32_t(std::count_if(FAll.begin(), FAll.end(), [](TXalVertexBufferP* b) { return b->DeviceBuffer; }));
}

int32_t TXalVertexBufferPool::Info_NbTotalVertex() const {
    int32_t n = 0;
    for (TXalVertexBufferP* b : FAll) n += b->Count;
    return n;
}
int32_t TXalVertexBufferPool::Info_NbTotalVertexFree() const {
    int32_t n = 0;
    for (TXalVertexBufferP* b : FFree) n += b->Count;
    return n;
}

// ---- index buffers ----
void TXalIndexBuffer::AfterConstruction() {
    TXalD3DVideoIndexBuffer::AfterConstruction();
    DeviceBuffer = CreateD3DBuffer();
    Valid = DeviceBuffer != nullptr;
}

platform::TDeviceIndexBuffer* TXalIndexBuffer::CreateD3DBuffer() {
    IDevice* d = RunningDevice();
    TDeviceIndexBuffer* b = nullptr;
    if (!d || Count <= 0) return nullptr;
    // Indices are 16 bits wide, hence two bytes each: 300 indices ask for 600 bytes.
    if (d->CreateIndexBuffer(uint32_t(Count) * 2, kUsageWriteOnly, kFmtIndex16, kPoolDefault, b) != kDeviceOk)
        return nullptr;
    return b;
}

void TXalIndexBuffer::ReleaseD3DBuffer() {
    DetachFromContainer();
    if (DeviceBuffer) DeviceBuffer->Release();
    DeviceBuffer = nullptr;
    Valid = false;
    Locked = false;
}

void TXalIndexBuffer::ReleaseResources() {
    ReleaseD3DBuffer();
    TXalD3DVideoIndexBuffer::ReleaseResources();
}

int64_t TXalIndexBuffer::GetMemorySize() const {
    return TXalD3DVideoIndexBuffer::GetMemorySize() + (Valid ? int64_t(Count) * 2 : 0);
}

// Offset and size are in bytes although the result points to 16-bit indices. Failure follows the
// vertex buffer's path: report, release, nil.
uint16_t* TXalIndexBuffer::LockBytes(uint32_t offset, uint32_t size, uint32_t flags, const char* label) {
    DetachFromContainer();
    if (!DeviceBuffer) return nullptr;
    uint8_t* bytes = nullptr;
    TDeviceResult r = DeviceBuffer->Lock(offset, size, bytes, flags);
    if (r == kDeviceOk && bytes && !DeviceLost()) {
        Locked = true;
        return reinterpret_cast<uint16_t*>(bytes);
    }
    if (r == kDeviceOk) {
        DeviceBuffer->Unlock();
        r = kErrDeviceLost;
    }
    ReportLockFailure(label, r);
    ReleaseD3DBuffer();
    return nullptr;
}

uint16_t* TXalIndexBuffer::Lock() { return LockBytes(0, 0, 0, "TXalIndexBuffer.Lock"); }
uint16_t* TXalIndexBuffer::LockRange(int32_t first, uint32_t flags, int32_t count) {
    return LockBytes(uint32_t(first) * 2, uint32_t(count) * 2, flags, "TXalIndexBuffer.LockWithFlag");
}
void TXalIndexBuffer::Unlock() {
    Locked = false;
    if (DeviceBuffer) DeviceBuffer->Unlock();
}

platform::TDeviceIndexBuffer* TXalDynamicIndexBuffer::CreateD3DBuffer() {
    DetachFromContainer();
    IDevice* d = RunningDevice();
    TDeviceIndexBuffer* b = nullptr;
    if (!d || Count <= 0) return nullptr;
    if (d->CreateIndexBuffer(uint32_t(Count) * 2, kUsageWriteOnly | kUsageDynamic, kFmtIndex16, kPoolDefault, b) !=
        kDeviceOk)
        return nullptr;
    return b;
}

uint16_t* TXalDynamicIndexBuffer::LockAppend(int32_t count, int32_t& first) {
    first = 0;
    if (count <= 0 || count > Count) return nullptr;
    // Position and `first` count indices, not bytes, and the wrap rule is the dynamic vertex
    // buffer's.
    if (Position + count < Count) {
        first = Position;
        uint16_t* p = LockRange(Position, kLockNoOverwrite, count);
        if (p) Position += count;
        return p;
    }
    uint16_t* p = LockRange(0, kLockDiscard, count);
    if (p) Position = count;
    return p;
}
