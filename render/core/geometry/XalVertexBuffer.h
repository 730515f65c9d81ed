#pragma once
// Video vertex and index buffers (all in the device's default pool, so they die with the
// device), the dynamic ones that per-frame geometry is appended to, and the per-type pools of
// reusable buffers that rebuilt geometry borrows.

#include <cstdint>
#include <string>
#include <vector>

#include "render/core/XalD3DDeviceEncapsulor.h"

class TXalTypeVertex;

// The running device, nil without one.
platform::IDevice* RunningDevice();

class TXalVertexBuffer : public TXalD3DVideoVertexBuffer {
    XAL_CLASS(TXalVertexBuffer, TXalD3DVideoVertexBuffer)
public:
    TXalVertexBuffer() = default;
    TXalVertexBuffer(int32_t count, TXalTypeVertex* type, bool mayClip);
    void AfterConstruction() override;
    void ReleaseResources() override;
    int64_t GetMemorySize() const override;

    virtual platform::TDeviceVertexBuffer* CreateD3DBuffer();
    // Makes the device buffer again after a device release; true when it exists.
    bool Recreate();
    // The device buffer goes (device release); the object stays for the next Recreate.
    void ReleaseD3DBuffer();

    // Nil when the lock fails: the buffer is then invalid and the wrapper in recovery.
    uint8_t* Lock();
    uint8_t* LockRange(int32_t first, uint32_t flags, int32_t count);
    void Unlock();

    int32_t GetCount() const { return Count; }
    TXalTypeVertex* GetTypeVertex() const { return TypeVertex; }

    bool Locked = false;
    TXalTypeVertex* TypeVertex = nullptr;
    bool MayClip = false;
    int32_t Count = 0;
    bool Valid = false;
    bool Static = true;

protected:
    uint8_t* LockBytes(uint32_t offset, uint32_t size, uint32_t flags, const char* label);
};

class TXalDynamicVertexBuffer : public TXalVertexBuffer {
    XAL_CLASS(TXalDynamicVertexBuffer, TXalVertexBuffer)
public:
    TXalDynamicVertexBuffer() = default;
    TXalDynamicVertexBuffer(int32_t count, TXalTypeVertex* type, bool mayClip);
    void ReleaseResources() override;
    platform::TDeviceVertexBuffer* CreateD3DBuffer() override;
    // Appends `count` vertices without waiting for the device: a no-overwrite lock after the
    // position, or a discard and a restart at 0 when they do not fit before the end. `first` gets
    // the first position. Nil when the lock fails or `count` exceeds the whole buffer.
    uint8_t* LockAppend(int32_t count, int32_t& first);
    int32_t Position = 0;
};

class TXalVertexBufferPool;

class TXalVertexBufferP : public TXalVertexBuffer {
    XAL_CLASS(TXalVertexBufferP, TXalVertexBuffer)
public:
    TXalVertexBufferP() = default;
    TXalVertexBufferP(int32_t count, TXalTypeVertex* type, bool mayClip, TXalVertexBufferPool* pool)
        : TXalVertexBuffer(count, type, mayClip), Pool(pool) {}
    TXalVertexBufferPool* Pool = nullptr;
    bool Free = false;
    // The vertices its current user placed in it.
    int32_t NbVertexUsed = 0;
};

class TXalVertexBufferPool : public TSuperXalObject {
    XAL_CLASS(TXalVertexBufferPool, TSuperXalObject)
public:
    static constexpr int32_t kMinimumVertices = 300;

    TXalVertexBufferPool() = default;
    TXalVertexBufferPool(std::string name, TXalTypeVertex* type, bool clip)
        : MyName(std::move(name)), XalTypeVertex(type), EnableClip(clip) {}
    void ReleaseResources() override;

    // The first free buffer of at least `count` vertices, else a new one of max(count, 300).
    // A buffer whose device buffer went with a device release is made again; nil when the
    // device cannot give one.
    TXalVertexBufferP* Acquire(int32_t count);
    void Release(TXalVertexBufferP* buffer);
    // The device goes: every buffer lets go of its device buffer.
    void ReleaseDeviceObjects();
    // Buffers with a live device buffer.
    int32_t LiveBufferCount() const;

    int32_t Info_NbVertexBufferFree() const { return int32_t(FFree.size()); }
    int32_t Info_NbTotalVertexBuffer() const { return int32_t(FAll.size()); }
    int32_t Info_NbTotalVertex() const;
    int32_t Info_NbTotalVertexFree() const;

    std::string MyName;
    TXalTypeVertex* XalTypeVertex = nullptr;
    uint32_t XalTypeVertexDesc = 0;
    bool EnableClip = false;

private:
    std::vector<TXalVertexBufferP*> FAll;
    std::vector<TXalVertexBufferP*> FFree;  // head first
};

class TXalIndexBuffer : public TXalD3DVideoIndexBuffer {
    XAL_CLASS(TXalIndexBuffer, TXalD3DVideoIndexBuffer)
public:
    TXalIndexBuffer() = default;
    TXalIndexBuffer(int32_t count, bool flag) : Count(count), Flag(flag) {}
    void AfterConstruction() override;
    void ReleaseResources() override;
    int64_t GetMemorySize() const override;
    virtual platform::TDeviceIndexBuffer* CreateD3DBuffer();
    void ReleaseD3DBuffer();

    uint16_t* Lock();
    uint16_t* LockRange(int32_t first, uint32_t flags, int32_t count);
    void Unlock();

    bool Locked = false;
    int32_t Count = 0;
    bool Flag = false;
    bool Valid = false;
    bool Static = true;

protected:
    uint16_t* LockBytes(uint32_t offset, uint32_t size, uint32_t flags, const char* label);
};

class TXalDynamicIndexBuffer : public TXalIndexBuffer {
    XAL_CLASS(TXalDynamicIndexBuffer, TXalIndexBuffer)
public:
    TXalDynamicIndexBuffer() = default;
    TXalDynamicIndexBuffer(int32_t count, bool flag) : TXalIndexBuffer(count, flag) { Static = false; }
    platform::TDeviceIndexBuffer* CreateD3DBuffer() override;
    // As the dynamic vertex buffer's.
    uint16_t* LockAppend(int32_t count, int32_t& first);
    int32_t Position = 0;
};
