/*
 * Stands in for a graphics system without drawing: resources have real byte storage, bindings hold
 * references, and calls can be logged or made to fail on request. The graphics system, its devices
 * and their resources share one state object through shared_ptr, so it lives until the last of
 * them is gone. A typical call is recorded first, which may answer an injected failure, and only
 * then checks its arguments and changes bindings or bytes. Writes move a resource's version and,
 * for buffers, widen a written span. The free functions at the end let a backend built on top read
 * those bytes, versions and spans.
 */
#include "platform/device/NullDevice.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/DisplayModes.h"
#include "platform/MachineFacts.h"

namespace platform {

// An answer injected by FailCall for one call name. A positive Times is the number of calls still
// to fail; a negative one lasts until ClearFailures.
struct TNullFailure {
    TDeviceResult Result = 0;
    int Times = -1;
};

// The latest calls, as texts, while a test or a debugging session asked for them: a ring that
// overwrites the oldest once full (its strings keep their capacity, so a full ring allocates
// nothing more) and counts what it dropped.
struct TNullCallLog {
    bool On = false;
    // Must be at least 1 while the log is on, because Add indexes the ring and takes a remainder
    // by Limit. RecordCalls keeps this by raising a smaller limit to 1.
    size_t Limit = 0;
    std::vector<std::string> Ring;
    size_t Oldest = 0;  // where the oldest call sits once the ring is full
    uint64_t Dropped = 0;

    // Writes the name and arguments without spaces: "SetTexture" with 0 and 7 becomes
    // "SetTexture(0,7)", and a call without arguments ends in "()". CallsNamed relies on the
    // bracket coming straight after the name.
    void Add(std::string_view name, std::initializer_list<int64_t> args) {
        std::string* slot;
        // With Limit 3, calls A, B and C fill slots 0 to 2 while Oldest stays 0. D then overwrites
        // slot 0, Oldest moves to 1 and Dropped becomes 1, so InOrder reads B, C, D.
        if (Ring.size() < Limit) {
            slot = &Ring.emplace_back();
        } else {
            slot = &Ring[Oldest];
            Oldest = (Oldest + 1) % Limit;
            ++Dropped;
        }
        std::string& text = *slot;
        text.assign(name);
        text += '(';
        bool first = true;
        for (int64_t a : args) {
            if (!first) text += ',';
            // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of
            // room and its error code needs no test. It writes no terminator, hence the append by
            // range.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, a).ptr;
            text.append(digits, end);
            first = false;
        }
        text += ')';
    }
    std::vector<std::string> InOrder() const {
        std::vector<std::string> out;
        out.reserve(Ring.size());
        // While the ring is filling, Oldest is 0 and this is plain order; once full, the ring's
        // size equals Limit and the index wraps. An empty ring never reaches the remainder.
        for (size_t i = 0; i < Ring.size(); ++i) out.push_back(Ring[(Oldest + i) % Ring.size()]);
        return out;
    }
    // Also asks for the ring's memory to be given back, unlike ClearCalls. On and Limit are left
    // for RecordCalls to set.
    void Clear() {
        Ring.clear();
        Ring.shrink_to_fit();
        Oldest = 0;
        Dropped = 0;
    }
};

// Shared by one graphics system, its devices and their resources, so a lost device, a simulated
// window or an injected failure affects all devices of that system. Nothing here is locked: use
// from several threads needs outside synchronisation.
struct TNullDeviceState {
    std::vector<TNullAdapter> Adapters;
    TNullCallLog Log;
    // False for a backend whose devices draw for real: its calls are never kept as texts.
    bool LogAllowed = true;
    // std::less<> lets Record look up a string_view without building a std::string for each call.
    std::map<std::string, TNullFailure, std::less<>> Failures;
    bool Lost = false;
    // A real window simulated for tests (see SimulateRealWindow).
    bool RealWindow = false;
    bool WindowMinimised = false;
    // How many looks at the window still find it minimised before it comes back; negative keeps it
    // minimised.
    int RestoreAfterPolls = -1;
    int MinimisedPolls = 0;
    // Includes the surfaces a device makes for itself: a new device with an automatic depth buffer
    // already counts 2.
    int LiveResources = 0;
    int LiveDevices = 0;
    // Starts at 1 because 0 is the answer for "no resource" in IdOf and NullResourceId. Numbers
    // are not handed out again after a resource is freed.
    uint32_t NextId = 1;
    // Borrowed. The newest device sets it and clears it on destruction; an older device that is
    // still alive is not put back.
    IDevice* Last = nullptr;
    // One counter for all resources, starting at 1, so version 0 means a resource has not been
    // touched yet.
    uint64_t NextVersion = 1;
    // Per device that asked: told the number of each resource freed.
    std::map<const IDevice*, std::function<void(uint32_t)>> Freed;

    // Records the call when the log is on and answers the injected failure, if any. With the
    // log off and no failure injected, this is two tests: no text is made.
    TDeviceResult Record(std::string_view name, std::initializer_list<int64_t> args) {
        // Logged before the failure lookup, so a call that is made to fail still appears in the
        // log.
        if (Log.On) Log.Add(name, args);
        if (Failures.empty()) return kDeviceOk;
        auto it = Failures.find(name);
        if (it == Failures.end()) return kDeviceOk;
        // Copied out first, because the entry may be erased on the next line. With Times 2, the
        // first call leaves 1, the second reaches 0 and erases the entry, and the third succeeds.
        // Negative values are not counted down.
        TDeviceResult r = it->second.Result;
        if (it->second.Times > 0 && --it->second.Times == 0) Failures.erase(it);
        return r;
    }
};

namespace {

// Base of every null resource: counts itself live and has a number for the call log.
template <class Base> class TNullResource : public Base {
public:
    // FState must stay declared before FId: members are initialised in declaration order, and FId
    // takes its number through FState.
    explicit TNullResource(std::shared_ptr<TNullDeviceState> s) : FState(std::move(s)), FId(FState->NextId++) {
        ++FState->LiveResources;
    }
    // Tells the hooks of every registered device, not only the one that made the resource. By now
    // the derived part and its bytes are gone, so a hook may use only the number. It must not add
    // or remove hooks, since the map is being walked.
    ~TNullResource() override {
        --FState->LiveResources;
        for (auto& [device, hook] : FState->Freed) hook(FId);
    }
    uint32_t Id() const { return FId; }
    uint64_t Version() const { return FVersion; }
    // Takes a fresh number, so whoever kept an earlier Version can tell that the contents may have
    // changed.
    void Touch() { FVersion = FState->NextVersion++; }

protected:
    std::shared_ptr<TNullDeviceState> FState;
    uint32_t FId;
    uint64_t FVersion = 0;
};

template <class T> int64_t IdOf(T* r);

// Owns its pixels in Bytes with rows packed tightly: the pitch is width times bytes per pixel,
// without padding. Locks are not tracked, so a second lock before the unlock is accepted.
class TNullSurface : public TNullResource<TDeviceSurface> {
public:
    TNullSurface(std::shared_ptr<TNullDeviceState> s, const TSurfaceDesc& d)
        : TNullResource(std::move(s)), FDesc(d), Bytes(FormatLevelBytes(d.Format, d.Width, d.Height)) {}
    TSurfaceDesc GetDesc() const override { return FDesc; }
    TDeviceResult LockRect(TLockedRect& out, const TDeviceRect* rect, uint32_t flags) override {
        TDeviceResult r = FState->Record("Surface.LockRect", {FId, rect ? rect->Left : 0, rect ? rect->Top : 0,
                                                              rect ? rect->Right : 0, rect ? rect->Bottom : 0, flags});
        if (r != kDeviceOk) return r;
        // The version moves when write access is granted, not at the unlock. A read-only or
        // refused lock leaves it alone.
        if (!(flags & kLockReadOnly)) Touch();
        int bpp = FormatBytesPerPixel(FDesc.Format);
        out.Pitch = int32_t(FDesc.Width * bpp);
        // For a 4-byte format 100 pixels wide, the pitch is 400, and a rect with Left 10 and Top 2
        // starts at 2 * 400 + 10 * 4 = 840. The start is capped at the end of the storage on the
        // next line; Right and Bottom serve only the log.
        size_t offset = rect ? size_t(rect->Top) * out.Pitch + size_t(rect->Left) * bpp : 0;
        out.Bits = Bytes.empty() ? nullptr : Bytes.data() + std::min(offset, Bytes.size());
        return kDeviceOk;
    }
    TDeviceResult UnlockRect() override { return FState->Record("Surface.UnlockRect", {FId}); }
    // Handles pixels of 4 and 2 bytes, and treats each 2-byte format as 5-6-5. For other sizes the
    // bytes stay as they were, though the version still moves.
    void Fill(uint32_t color) {
        Touch();
        int bpp = FormatBytesPerPixel(FDesc.Format);
        if (bpp == 4)
            FillWith(&color, 4);
        else if (bpp == 2) {
            // 8 bits per channel to 5-6-5.
            uint16_t c = uint16_t(((color >> 19) & 0x1F) << 11 | ((color >> 10) & 0x3F) << 5 | ((color >> 3) & 0x1F));
            // Red 255, green 128 and blue 64 become 31, 32 and 8, packed as 0xFC08. Alpha is
            // dropped.
            FillWith(&c, 2);
        }
    }
    // One pixel, then the filled part copied onto the rest, doubling: a clear every frame of a
    // full screen stays cheap (the menus clear theirs each turn).
    void FillWith(const void* pixel, size_t size) {
        // Rounded down to whole pixels, so the copies stay inside the storage. Empty storage gives
        // 0 and returns before the first memcpy.
        const size_t total = Bytes.size() / size * size;
        if (total == 0) return;
        uint8_t* p = Bytes.data();
        std::memcpy(p, pixel, size);
        // With 4-byte pixels and 40 bytes, the filled part grows 4, 8, 16, 32, then 40, the last
        // step copying only 8. Since n never exceeds done, source and destination do not overlap,
        // as memcpy requires.
        for (size_t done = size; done < total;) {
            const size_t n = std::min(done, total - done);
            std::memcpy(p + done, p, n);
            done += n;
        }
    }
    TSurfaceDesc FDesc;
    std::vector<uint8_t> Bytes;
};

// Levels[i] describes a mip level and Bytes[i] holds its pixels; the two vectors always have the
// same length.
class TNullTexture : public TNullResource<TDeviceTexture> {
public:
    TNullTexture(std::shared_ptr<TNullDeviceState> s, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage,
                 uint32_t format, uint32_t pool)
        : TNullResource(std::move(s)) {
        // A level count of 0 asks for the full chain, and a count that is too large stops at 1x1
        // as well. An 8x2 texture with 0 or 10 levels gets 8x2, 4x1, 2x1 and 1x1: a side that
        // reaches 1 stays there while the other goes on halving.
        for (uint32_t i = 0; levels == 0 || i < levels; ++i) {
            Levels.push_back({format, usage, pool, w, h});
            Bytes.emplace_back(FormatLevelBytes(format, w, h));
            if (w == 1 && h == 1) break;
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    }
    uint32_t GetLevelCount() const override { return uint32_t(Levels.size()); }
    TDeviceResult GetLevelDesc(uint32_t level, TSurfaceDesc& out) const override {
        if (level >= Levels.size()) return kErrInvalidCall;
        out = Levels[level];
        return kDeviceOk;
    }
    TDeviceResult LockRect(uint32_t level, TLockedRect& out, const TDeviceRect* rect, uint32_t flags) override {
        TDeviceResult r = FState->Record("Texture.LockRect", {FId, level, rect ? rect->Left : 0, rect ? rect->Top : 0,
                                                              rect ? rect->Right : 0, rect ? rect->Bottom : 0, flags});
        if (r != kDeviceOk) return r;
        // Checked after recording, so a lock of a level that does not exist still shows in the log
        // but does not touch the texture.
        if (level >= Levels.size()) return kErrInvalidCall;
        if (!(flags & kLockReadOnly)) Touch();
        const TSurfaceDesc& d = Levels[level];
        // Compressed levels are laid out in rows of 4x4 blocks, so the pitch is the size of a
        // strip 4 pixels high: a DXT1 level 64 wide has 16 blocks of 8 bytes, 128 in all. The rect
        // is not applied; Bits points to the start of the level.
        if (IsCompressedFormat(d.Format)) {
            out.Pitch = int32_t(FormatLevelBytes(d.Format, d.Width, 4));
            out.Bits = Bytes[level].data();
            return kDeviceOk;
        }
        int bpp = FormatBytesPerPixel(d.Format);
        out.Pitch = int32_t(d.Width * bpp);
        size_t offset = rect ? size_t(rect->Top) * out.Pitch + size_t(rect->Left) * bpp : 0;
        out.Bits = Bytes[level].empty() ? nullptr : Bytes[level].data() + std::min(offset, Bytes[level].size());
        return kDeviceOk;
    }
    TDeviceResult UnlockRect(uint32_t level) override { return FState->Record("Texture.UnlockRect", {FId, level}); }
    // Defined below TNullLevelSurface, because it creates one and that class needs this one
    // complete.
    TDeviceResult GetSurfaceLevel(uint32_t level, TDeviceSurface*& out) override;
    std::vector<TSurfaceDesc> Levels;
    std::vector<std::vector<uint8_t>> Bytes;
};

// A level of a texture seen as a surface: keeps the texture alive, shares its bytes.
class TNullLevelSurface : public TNullSurface {
public:
    TNullLevelSurface(std::shared_ptr<TNullDeviceState> s, TNullTexture* t, uint32_t level)
        : TNullSurface(std::move(s), t->Levels[level]), FTexture(t), FLevel(level) {
        // Balanced by the Release in the destructor, which may free the texture if this surface
        // held the last reference.
        t->AddRef();
        // The base constructor sized Bytes for the level. It is emptied because the pixels live in
        // the texture; code that wants them must go through LevelBytes.
        Bytes.clear();
    }
    ~TNullLevelSurface() override { FTexture->Release(); }
    // Logged as "Texture.LockRect" with the texture's number, and open to failures injected under
    // that name. A write moves the texture's version, not this surface's.
    TDeviceResult LockRect(TLockedRect& out, const TDeviceRect* rect, uint32_t flags) override {
        return FTexture->LockRect(FLevel, out, rect, flags);
    }
    TDeviceResult UnlockRect() override { return FTexture->UnlockRect(FLevel); }
    std::vector<uint8_t>& LevelBytes() { return FTexture->Bytes[FLevel]; }
    TNullTexture* Texture() const { return FTexture; }
    uint32_t Level() const { return FLevel; }

private:
    TNullTexture* FTexture;
    uint32_t FLevel;
};

// Each call makes a new surface with its own number, so asking twice for a level gives two
// pointers onto the same bytes. The caller owns the reference it receives; out is null on failure.
TDeviceResult TNullTexture::GetSurfaceLevel(uint32_t level, TDeviceSurface*& out) {
    out = nullptr;
    TDeviceResult r = FState->Record("Texture.GetSurfaceLevel", {FId, level});
    if (r != kDeviceOk) return r;
    if (level >= Levels.size()) return kErrInvalidCall;
    out = new TNullLevelSurface(FState, this, level);
    return kDeviceOk;
}

// Serves vertex and index buffers alike; kind supplies the log names, such as "VertexBuffer.Lock".
// Inherited members need this-> because the base depends on the template parameter and is not
// searched for plain names.
template <class Base> class TNullBuffer : public TNullResource<Base> {
public:
    TNullBuffer(std::shared_ptr<TNullDeviceState> s, const char* kind, uint32_t length)
        : TNullResource<Base>(std::move(s)), FLockName(std::string(kind) + ".Lock"),
          FUnlockName(std::string(kind) + ".Unlock"), Bytes(length) {}
    uint32_t Length() const override { return uint32_t(Bytes.size()); }
    TDeviceResult Lock(uint32_t offset, uint32_t size, uint8_t*& out, uint32_t flags) override {
        out = nullptr;
        TDeviceResult r = this->FState->Record(FLockName, {this->FId, offset, size, flags});
        if (r != kDeviceOk) return r;
        // Subtracts rather than adds, because offset + size can wrap in 32 bits. With 100 bytes,
        // offset 60 and size 0xFFFFFFF0 the sum would be 44 and pass; here the size is compared
        // with 40 and refused. The offset test must come first so the subtraction cannot go below
        // zero.
        if (offset > Bytes.size() || size > Bytes.size() - offset) return kErrInvalidCall;
        // One lock at a time: a second one fails until Unlock, read-only or not.
        if (FLocked) return kErrInvalidCall;
        FLocked = true;
        if (!(flags & kLockReadOnly)) {
            this->Touch();
            // Size 0 means up to the end. The span is one range covering all writes: in a buffer
            // of 100, locks at 20 for 10 bytes and at 50 with size 0 give 20 to 100, including the
            // untouched gap. NullBufferTakeWritten resets it.
            const uint32_t end = size == 0 ? uint32_t(Bytes.size()) : offset + size;
            WrittenBegin = std::min(WrittenBegin, offset);
            WrittenEnd = std::max(WrittenEnd, end);
            if (flags & kLockDiscard) Discarded = true;
        }
        out = Bytes.data() + offset;
        return kDeviceOk;
    }
    // The lock is released even when an injected failure is answered, so a failing Unlock does not
    // block later locks. Unlocking a buffer that is not locked is an error.
    TDeviceResult Unlock() override {
        TDeviceResult r = this->FState->Record(FUnlockName, {this->FId});
        if (!FLocked) return kErrInvalidCall;
        FLocked = false;
        return r;
    }
    // The call names, made once rather than at every lock.
    std::string FLockName, FUnlockName;
    std::vector<uint8_t> Bytes;
    bool FLocked = false;
    // The span written since a backend last took it, and whether a lock discarded the contents.
    uint32_t WrittenBegin = UINT32_MAX, WrittenEnd = 0;
    bool Discarded = false;
};
using TNullVertexBuffer = TNullBuffer<TDeviceVertexBuffer>;
using TNullIndexBuffer = TNullBuffer<TDeviceIndexBuffer>;

// Gives 0 for null and -1 for a resource of another implementation, so the log tells the two
// apart. T must be the interface type, such as TDeviceTexture, because the cast goes to
// TNullResource of exactly that type.
template <class T> int64_t IdOf(T* r) {
    if (!r) return 0;
    if (auto* n = dynamic_cast<TNullResource<T>*>(r)) return n->Id();
    return -1;
}
int64_t SurfaceId(TDeviceSurface* s) { return IdOf<TDeviceSurface>(s); }

int64_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

bool Contains(const std::vector<uint32_t>& v, uint32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Keeps one reference for each binding, apart from those it holds on its own back buffer and depth
// surface. The setters take the new reference before dropping the old one, so binding an object
// that is already bound cannot free it in between.
class TNullDevice : public IDevice {
public:
    TNullDevice(std::shared_ptr<TNullDeviceState> s, const TNullAdapter& adapter, const TPresentParameters& pp)
        : FState(std::move(s)), FAdapter(adapter), Params(pp) {
        ++FState->LiveDevices;
        FBackBuffer = new TNullSurface(FState, {pp.BackBufferFormat, kUsageRenderTarget, kPoolDefault,
                                                pp.BackBufferWidth, pp.BackBufferHeight});
        if (pp.EnableAutoDepthStencil)
            FDepth = new TNullSurface(FState, {pp.AutoDepthStencilFormat, kUsageDepthStencil, kPoolDefault,
                                               pp.BackBufferWidth, pp.BackBufferHeight});
        // A second reference to the back buffer: SetRenderTarget may swap the target away while
        // FBackBuffer stays valid for GetBackBuffer. The depth surface is handled the same way, if
        // there is one.
        FTarget = FBackBuffer;
        FTarget->AddRef();
        FTargetDepth = FDepth;
        if (FTargetDepth) FTargetDepth->AddRef();
        FState->Last = this;
    }
    // Drops the bindings and the device's own surfaces. Resources the caller still holds survive,
    // since they keep the shared state alive themselves.
    ~TNullDevice() override {
        for (auto& t : FTextures)
            if (t) t->Release();
        if (FStream) FStream->Release();
        if (FIndices) FIndices->Release();
        if (FTarget) FTarget->Release();
        if (FTargetDepth) FTargetDepth->Release();
        FBackBuffer->Release();
        if (FDepth) FDepth->Release();
        --FState->LiveDevices;
        if (FState->Last == this) FState->Last = nullptr;
    }

    // Returns false when no real window is simulated, with the flags set as for a visible, focused
    // one. Otherwise each look at a minimised window is counted: with RestoreAfterPolls 2, two
    // looks report it minimised and the third brings it back; with 0 the first look does.
    bool GetWindowState(bool& minimised, bool& focused) override {
        minimised = false;
        focused = true;
        if (!FState->RealWindow) return false;
        // The user brings the window back after the given number of looks.
        if (FState->WindowMinimised && FState->RestoreAfterPolls >= 0 &&
            ++FState->MinimisedPolls > FState->RestoreAfterPolls)
            FState->WindowMinimised = false;
        minimised = FState->WindowMinimised;
        focused = !minimised;
        return true;
    }
    // Does nothing without a simulated window. Minimising again restarts the count of looks.
    void MinimiseWindow() override {
        if (!FState->RealWindow) return;
        FState->WindowMinimised = true;
        FState->MinimisedPolls = 0;
    }
    TDeviceResult TestCooperativeLevel() override {
        TDeviceResult r = FState->Record("TestCooperativeLevel", {});
        // A lost device outranks an injected failure, but the call has been recorded by then and
        // has used up one of that failure's times.
        return FState->Lost ? kErrDeviceLost : r;
    }
    uint32_t GetAvailableTextureMem() override {
        // The method returns a size, not a result, so an injected failure cannot show here.
        FState->Record("GetAvailableTextureMem", {});
        return FAdapter.AvailableTextureMem;
    }
    // Only the window is logged; the two rectangles are ignored.
    TDeviceResult Present(const TDeviceRect*, const TDeviceRect*, uintptr_t window) override {
        TDeviceResult r = FState->Record("Present", {int64_t(window)});
        return FState->Lost ? kErrDeviceLost : r;
    }
    // Scenes cannot nest, and EndScene needs an open one. An injected failure leaves FInScene as
    // it was, so the caller may try the same call again.
    TDeviceResult BeginScene() override {
        TDeviceResult r = FState->Record("BeginScene", {});
        if (r == kDeviceOk && FInScene) return kErrInvalidCall;
        if (r == kDeviceOk) FInScene = true;
        return r;
    }
    TDeviceResult EndScene() override {
        TDeviceResult r = FState->Record("EndScene", {});
        if (r == kDeviceOk && !FInScene) return kErrInvalidCall;
        if (r == kDeviceOk) FInScene = false;
        return r;
    }
    TDeviceResult Clear(uint32_t count, const TDeviceRect* rects, uint32_t flags, uint32_t color, float z,
                        uint32_t stencil) override {
        // The rectangles follow as "Clear.Rect" entries of their own, even when the clear itself
        // is made to fail; whatever Record answers for them is ignored.
        TDeviceResult r = FState->Record("Clear", {count, flags, color, FloatBits(z), stencil});
        for (uint32_t i = 0; rects && i < count; ++i)
            FState->Record("Clear.Rect", {rects[i].Left, rects[i].Top, rects[i].Right, rects[i].Bottom});
        if (r != kDeviceOk) return r;
        // Pixels change only for a colour clear of the whole target. With a rectangle count, the
        // stored bytes stay as they were, and depth and stencil values go no further than the log.
        if ((flags & kClearTarget) && count == 0)
            if (auto* s = dynamic_cast<TNullSurface*>(FTarget)) s->Fill(color);
        return r;
    }
    TDeviceResult SetViewport(const TViewport& v) override {
        return FState->Record("SetViewport", {v.X, v.Y, v.Width, v.Height, FloatBits(v.MinZ), FloatBits(v.MaxZ)});
    }
    // Logs only the first three values of row 3, so matrices that differ elsewhere give the same
    // text.
    TDeviceResult SetTransform(uint32_t state, const TDeviceMatrix& m) override {
        return FState->Record("SetTransform", {state, FloatBits(m.M[3][0]), FloatBits(m.M[3][1]), FloatBits(m.M[3][2])});
    }
    TDeviceResult SetRenderState(uint32_t state, uint32_t value) override {
        return FState->Record("SetRenderState", {state, value});
    }
    TDeviceResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
        return FState->Record("SetTextureStageState", {stage, type, value});
    }
    TDeviceResult SetTexture(uint32_t stage, TDeviceTexture* t) override {
        TDeviceResult r = FState->Record("SetTexture", {stage, IdOf<TDeviceTexture>(t)});
        if (r != kDeviceOk) return r;
        // Stages 0 to 7 exist. The check follows Record, so a bad stage is logged, and precedes
        // AddRef, so no reference is leaked.
        if (stage >= FTextures.size()) return kErrInvalidCall;
        if (t) t->AddRef();
        if (FTextures[stage]) FTextures[stage]->Release();
        FTextures[stage] = t;
        return r;
    }
    TDeviceResult SetMaterial(const TDeviceMaterial& m) override {
        return FState->Record("SetMaterial", {FloatBits(m.Diffuse.R), FloatBits(m.Diffuse.G), FloatBits(m.Diffuse.B),
                                              FloatBits(m.Diffuse.A), FloatBits(m.Power)});
    }
    // Only the index and type reach the log; the light's other values are neither logged nor kept.
    TDeviceResult SetLight(uint32_t index, const TDeviceLight& l) override {
        return FState->Record("SetLight", {index, l.Type});
    }
    TDeviceResult LightEnable(uint32_t index, bool enable) override {
        return FState->Record("LightEnable", {index, enable ? 1 : 0});
    }
    // A single slot holds the vertex buffer whatever the stream number; stream and stride go only
    // to the log. Null unbinds.
    TDeviceResult SetStreamSource(uint32_t stream, TDeviceVertexBuffer* vb, uint32_t stride) override {
        TDeviceResult r = FState->Record("SetStreamSource", {stream, IdOf<TDeviceVertexBuffer>(vb), stride});
        if (r != kDeviceOk) return r;
        if (vb) vb->AddRef();
        if (FStream) FStream->Release();
        FStream = vb;
        return r;
    }
    TDeviceResult SetVertexShader(uint32_t fvf) override { return FState->Record("SetVertexShader", {fvf}); }
    TDeviceResult SetIndices(TDeviceIndexBuffer* ib, uint32_t base) override {
        TDeviceResult r = FState->Record("SetIndices", {IdOf<TDeviceIndexBuffer>(ib), base});
        if (r != kDeviceOk) return r;
        if (ib) ib->AddRef();
        if (FIndices) FIndices->Release();
        FIndices = ib;
        return r;
    }
    // Only logged: neither the bound buffers, the index range nor an open scene is checked.
    TDeviceResult DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                       uint32_t primitiveCount) override {
        return FState->Record("DrawIndexedPrimitive", {type, minIndex, numVertices, startIndex, primitiveCount});
    }
    // Only length shapes the buffer; usage, fvf and pool are just logged. out is null whenever the
    // call fails, as in the other Create methods here.
    TDeviceResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                     TDeviceVertexBuffer*& out) override {
        out = nullptr;
        TDeviceResult r = FState->Record("CreateVertexBuffer", {length, usage, fvf, pool});
        if (r != kDeviceOk) return r;
        if (length == 0) return kErrInvalidCall;
        out = new TNullVertexBuffer(FState, "VertexBuffer", length);
        return r;
    }
    TDeviceResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                    TDeviceIndexBuffer*& out) override {
        out = nullptr;
        TDeviceResult r = FState->Record("CreateIndexBuffer", {length, usage, format, pool});
        if (r != kDeviceOk) return r;
        if (length == 0) return kErrInvalidCall;
        out = new TNullIndexBuffer(FState, "IndexBuffer", length);
        return r;
    }
    TDeviceResult CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, uint32_t format,
                                uint32_t pool, TDeviceTexture*& out) override {
        out = nullptr;
        TDeviceResult r = FState->Record("CreateTexture", {w, h, levels, usage, format, pool});
        if (r != kDeviceOk) return r;
        // Sizes are checked against this adapter's caps. Format and level count are not checked;
        // the texture's constructor works out the real number of levels.
        if (w == 0 || h == 0 || w > FAdapter.Caps.MaxTextureWidth || h > FAdapter.Caps.MaxTextureHeight)
            return kErrInvalidCall;
        out = new TNullTexture(FState, w, h, levels, usage, format, pool);
        return r;
    }
    TDeviceResult UpdateTexture(TDeviceTexture* source, TDeviceTexture* dest) override {
        TDeviceResult r = FState->Record("UpdateTexture", {IdOf(source), IdOf(dest)});
        if (r != kDeviceOk) return r;
        auto* s = dynamic_cast<TNullTexture*>(source);
        auto* d = dynamic_cast<TNullTexture*>(dest);
        if (!s || !d) return kErrInvalidCall;
        // Copies level by level for as many levels as both have, skipping pairs whose byte sizes
        // differ. From 4 levels into 2, only the first two are copied. The destination counts as
        // changed in either case.
        for (size_t i = 0; i < s->Bytes.size() && i < d->Bytes.size(); ++i)
            if (s->Bytes[i].size() == d->Bytes[i].size()) d->Bytes[i] = s->Bytes[i];
        d->Touch();
        return r;
    }
    // multiSample and lockable are only logged: the surface has one sample per pixel and can be
    // locked either way.
    TDeviceResult CreateRenderTarget(uint32_t w, uint32_t h, uint32_t format, uint32_t multiSample, bool lockable,
                                     TDeviceSurface*& out) override {
        out = nullptr;
        TDeviceResult r = FState->Record("CreateRenderTarget", {w, h, format, multiSample, lockable ? 1 : 0});
        if (r != kDeviceOk) return r;
        out = new TNullSurface(FState, {format, kUsageRenderTarget, kPoolDefault, w, h});
        return r;
    }
    TDeviceResult CreateDepthStencilSurface(uint32_t w, uint32_t h, uint32_t format, uint32_t multiSample,
                                            TDeviceSurface*& out) override {
        out = nullptr;
        TDeviceResult r = FState->Record("CreateDepthStencilSurface", {w, h, format, multiSample});
        if (r != kDeviceOk) return r;
        out = new TNullSurface(FState, {format, kUsageDepthStencil, kPoolDefault, w, h});
        return r;
    }
    TDeviceResult CreateImageSurface(uint32_t w, uint32_t h, uint32_t format, TDeviceSurface*& out) override {
        out = nullptr;
        TDeviceResult r = FState->Record("CreateImageSurface", {w, h, format});
        if (r != kDeviceOk) return r;
        out = new TNullSurface(FState, {format, 0, kPoolSystemMem, w, h});
        return r;
    }
    TDeviceResult CopyRects(TDeviceSurface* source, const TDeviceRect* rects, uint32_t count, TDeviceSurface* dest,
                            const TDevicePoint*) override {
        TDeviceResult r = FState->Record("CopyRects", {SurfaceId(source), count, SurfaceId(dest)});
        if (r != kDeviceOk) return r;
        std::vector<uint8_t>* from = SurfaceBytes(source);
        std::vector<uint8_t>* to = SurfaceBytes(dest);
        // A null surface has no bytes, so this returns before GetDesc would be called on it.
        if (!from || !to || source->GetDesc().Format != dest->GetDesc().Format) return kErrInvalidCall;
        // Whole copies only: the engine copies whole surfaces.
        if (rects == nullptr && from->size() == to->size()) *to = *from;
        // A level surface is also a TNullSurface, so it must be tested first: its pixels belong to
        // the texture, whose version has to move.
        if (auto* l = dynamic_cast<TNullLevelSurface*>(dest)) l->Texture()->Touch();
        else if (auto* n = dynamic_cast<TNullSurface*>(dest)) n->Touch();
        return r;
    }
    // The two arguments treat null differently: a null target keeps the current one, while a null
    // depth surface unbinds depth.
    TDeviceResult SetRenderTarget(TDeviceSurface* target, TDeviceSurface* depth) override {
        TDeviceResult r = FState->Record("SetRenderTarget", {SurfaceId(target), SurfaceId(depth)});
        if (r != kDeviceOk) return r;
        if (target) {
            target->AddRef();
            if (FTarget) FTarget->Release();
            FTarget = target;
        }
        if (depth) depth->AddRef();
        if (FTargetDepth) FTargetDepth->Release();
        FTargetDepth = depth;
        return r;
    }
    TDeviceResult GetRenderTarget(TDeviceSurface*& out) override {
        out = nullptr;
        TDeviceResult r = FState->Record("GetRenderTarget", {});
        if (r != kDeviceOk) return r;
        // Never null: the constructor sets a target and SetRenderTarget ignores a null one. The
        // caller must release the reference added here.
        out = FTarget;
        out->AddRef();
        return r;
    }
    TDeviceResult GetDepthStencilSurface(TDeviceSurface*& out) override {
        out = nullptr;
        TDeviceResult r = FState->Record("GetDepthStencilSurface", {});
        if (r != kDeviceOk) return r;
        // A device without a bound depth surface answers "not found" rather than success with
        // null.
        if (!FTargetDepth) return kErrNotFound;
        out = FTargetDepth;
        out->AddRef();
        return r;
    }
    TDeviceResult GetBackBuffer(uint32_t index, TDeviceSurface*& out) override {
        out = nullptr;
        TDeviceResult r = FState->Record("GetBackBuffer", {index});
        if (r != kDeviceOk) return r;
        if (index != 0) return kErrInvalidCall;
        out = FBackBuffer;
        out->AddRef();
        return r;
    }
    void SetGammaRamp(uint32_t flags, const TGammaRamp& ramp) override {
        // Two red entries stand for the whole ramp in the log; the full ramp is kept in Gamma.
        FState->Record("SetGammaRamp", {flags, ramp.Red[1], ramp.Red[255]});
        Gamma = ramp;
    }
    TDeviceResult SetCursorProperties(uint32_t hotX, uint32_t hotY, TDeviceSurface* image) override {
        return FState->Record("SetCursorProperties", {hotX, hotY, SurfaceId(image)});
    }
    void SetCursorPosition(int32_t x, int32_t y, uint32_t flags) override {
        FState->Record("SetCursorPosition", {x, y, flags});
    }
    // Answers the previous state, which is hidden on a new device.
    bool ShowCursor(bool show) override {
        FState->Record("ShowCursor", {show ? 1 : 0});
        bool was = FCursorShown;
        FCursorShown = show;
        return was;
    }

    // Finds where a surface's pixels really are: in the texture for a level surface, otherwise in
    // the surface itself. The level surface comes first because it would match the second cast
    // too, with empty bytes. Null or a surface of another implementation gives null.
    static std::vector<uint8_t>* SurfaceBytes(TDeviceSurface* s) {
        if (auto* l = dynamic_cast<TNullLevelSurface*>(s)) return &l->LevelBytes();
        if (auto* n = dynamic_cast<TNullSurface*>(s)) return &n->Bytes;
        return nullptr;
    }

    std::shared_ptr<TNullDeviceState> FState;
    // A copy, so later edits through Adapters() do not reach a device that already exists.
    TNullAdapter FAdapter;
    TPresentParameters Params;
    TGammaRamp Gamma;
    TNullSurface* FBackBuffer = nullptr;
    TNullSurface* FDepth = nullptr;
    TDeviceSurface* FTarget = nullptr;
    TDeviceSurface* FTargetDepth = nullptr;
    std::array<TDeviceTexture*, 8> FTextures{};
    TDeviceVertexBuffer* FStream = nullptr;
    TDeviceIndexBuffer* FIndices = nullptr;
    bool FInScene = false;
    bool FCursorShown = false;
};

// Any depth other than 32 counts as 5-6-5.
uint32_t FormatOfDepth(int bits) { return bits == 32 ? kFmtX8R8G8B8 : kFmtR5G6B5; }

}  // namespace

// Starts from the defaults of TNullAdapter and adjusts them to what MachineFacts and DisplayModes
// report.
TNullAdapter HeadlessNullAdapter() {
    TNullAdapter a;
    TMachineFacts facts = MachineFacts();
    a.Identifier.Description = facts.AdapterDescription;
    a.Identifier.Driver = facts.DriverName;
    // Capped before narrowing: 8 GiB would otherwise come out as 0 in 32 bits, and here gives
    // 4294967295. Zero or less leaves the default.
    if (facts.VideoMemoryBytes > 0) a.AvailableTextureMem = uint32_t(std::min<int64_t>(facts.VideoMemoryBytes, 0xFFFFFFFFll));
    if (!facts.HardwareTransformAndLight) a.Caps.DevCaps &= ~kDevCapsHwTransformAndLight;
    if (!facts.DXT1) std::erase(a.TextureFormats, FourCC("DXT1"));
    if (!facts.DXT3) std::erase(a.TextureFormats, FourCC("DXT3"));
    for (const TDisplayMode& m : DisplayModes())
        a.Modes.push_back({uint32_t(m.Width), uint32_t(m.Height), 60, FormatOfDepth(m.BitDepth)});
    // Takes the last mode as the largest, so it relies on DisplayModes listing them in ascending
    // order. Without modes, the default desktop stays.
    if (!a.Modes.empty()) {
        const TDisplayModeDesc& largest = a.Modes.back();
        a.Desktop = {largest.Width, largest.Height, 60, kFmtX8R8G8B8};
    }
    return a;
}

TNullGraphicsSystem::TNullGraphicsSystem() : TNullGraphicsSystem(std::vector<TNullAdapter>{HeadlessNullAdapter()}) {}
TNullGraphicsSystem::TNullGraphicsSystem(std::vector<TNullAdapter> adapters)
    : FState(std::make_shared<TNullDeviceState>()) {
    FState->Adapters = std::move(adapters);
}
TNullGraphicsSystem::~TNullGraphicsSystem() = default;

// The live list: edits change what later queries and CreateDevice see.
std::vector<TNullAdapter>& TNullGraphicsSystem::Adapters() { return FState->Adapters; }
// Returns whether calls are recorded afterwards, which is false for a backend that refused the
// log.
bool TNullGraphicsSystem::RecordCalls(bool on, size_t limit) {
    TNullCallLog& log = FState->Log;
    on = on && FState->LogAllowed;
    limit = std::max<size_t>(limit, 1);
    // Asking for what is already in force keeps the log. With recording on at 100, asking for 100
    // again changes nothing, while 50, or turning it off, empties the log.
    if (on == log.On && (!on || limit == log.Limit)) return on;
    log.Clear();
    log.On = on;
    log.Limit = on ? limit : 0;
    return on;
}
bool TNullGraphicsSystem::IsRecordingCalls() const { return FState->Log.On; }
std::vector<std::string> TNullGraphicsSystem::Calls() const { return FState->Log.InOrder(); }
size_t TNullGraphicsSystem::CallCount() const { return FState->Log.Ring.size(); }
uint64_t TNullGraphicsSystem::DroppedCalls() const { return FState->Log.Dropped; }
std::vector<std::string> TNullGraphicsSystem::CallsNamed(const std::string& name) const {
    const TNullCallLog& log = FState->Log;
    std::vector<std::string> out;
    for (size_t i = 0; i < log.Ring.size(); ++i) {
        const std::string& c = log.Ring[(log.Oldest + i) % log.Ring.size()];
        // The bracket test makes the name match whole: "SetTexture" does not pick up
        // "SetTextureStageState(...)", nor "Clear" a "Clear.Rect(...)". The size test keeps the
        // index in range.
        if (c.size() > name.size() && c.compare(0, name.size(), name) == 0 && c[name.size()] == '(') out.push_back(c);
    }
    return out;
}
// Counts only what the ring still holds; calls already dropped are missing, so DroppedCalls should
// be 0 for an exact count.
size_t TNullGraphicsSystem::CountOf(const std::string& name) const { return CallsNamed(name).size(); }
void TNullGraphicsSystem::ClearCalls() {
    TNullCallLog& log = FState->Log;
    log.Ring.clear();  // the strings go, the ring's room stays for the next frame
    log.Oldest = 0;
    log.Dropped = 0;
}
// Empties and stops the log, then makes each later RecordCalls(true) answer false.
void TNullGraphicsSystem::RefuseCallLog() {
    RecordCalls(false);
    FState->LogAllowed = false;
}
void TNullGraphicsSystem::FailCall(const std::string& name, TDeviceResult result, int times) {
    // Zero must not be stored: Record counts down only positive values, so it would fail forever.
    // A new failure for a name replaces the earlier one.
    if (times == 0) return;
    FState->Failures[name] = {result, times};
}
void TNullGraphicsSystem::ClearFailures() { FState->Failures.clear(); }
void TNullGraphicsSystem::SimulateRealWindow(int restoreAfterPolls) {
    FState->RealWindow = true;
    FState->RestoreAfterPolls = restoreAfterPolls;
}
bool TNullGraphicsSystem::IsWindowMinimised() const { return FState->WindowMinimised; }
// Makes TestCooperativeLevel and Present report a lost device on all devices of this system until
// RestoreDevice. Other calls go on as before.
void TNullGraphicsSystem::LoseDevice() { FState->Lost = true; }
void TNullGraphicsSystem::RestoreDevice() { FState->Lost = false; }
int TNullGraphicsSystem::LiveResourceCount() const { return FState->LiveResources; }
int TNullGraphicsSystem::LiveDeviceCount() const { return FState->LiveDevices; }
IDevice* TNullGraphicsSystem::LastDevice() const { return FState->Last; }

uint32_t TNullGraphicsSystem::GetAdapterCount() {
    // The count comes back even if a failure is injected, since there is no result to carry it.
    FState->Record("GetAdapterCount", {});
    return uint32_t(FState->Adapters.size());
}
// The adapter queries share one order: record, answer an injected failure, check the index, then
// copy. out is left untouched on failure.
TDeviceResult TNullGraphicsSystem::GetAdapterIdentifier(uint32_t adapter, uint32_t flags, TAdapterIdentifier& out) {
    TDeviceResult r = FState->Record("GetAdapterIdentifier", {adapter, flags});
    if (r != kDeviceOk) return r;
    if (adapter >= FState->Adapters.size()) return kErrInvalidCall;
    out = FState->Adapters[adapter].Identifier;
    return r;
}
TDeviceResult TNullGraphicsSystem::GetAdapterDisplayMode(uint32_t adapter, TDisplayModeDesc& out) {
    TDeviceResult r = FState->Record("GetAdapterDisplayMode", {adapter});
    if (r != kDeviceOk) return r;
    if (adapter >= FState->Adapters.size()) return kErrInvalidCall;
    out = FState->Adapters[adapter].Desktop;
    return r;
}
// An unknown adapter has 0 modes, so a loop over them simply does not run.
uint32_t TNullGraphicsSystem::GetAdapterModeCount(uint32_t adapter) {
    FState->Record("GetAdapterModeCount", {adapter});
    return adapter < FState->Adapters.size() ? uint32_t(FState->Adapters[adapter].Modes.size()) : 0;
}
TDeviceResult TNullGraphicsSystem::EnumAdapterModes(uint32_t adapter, uint32_t mode, TDisplayModeDesc& out) {
    TDeviceResult r = FState->Record("EnumAdapterModes", {adapter, mode});
    if (r != kDeviceOk) return r;
    if (adapter >= FState->Adapters.size() || mode >= FState->Adapters[adapter].Modes.size()) return kErrInvalidCall;
    out = FState->Adapters[adapter].Modes[mode];
    return r;
}
TDeviceResult TNullGraphicsSystem::GetDeviceCaps(uint32_t adapter, uint32_t deviceType, TDeviceCaps& out) {
    TDeviceResult r = FState->Record("GetDeviceCaps", {adapter, deviceType});
    if (r != kDeviceOk) return r;
    if (adapter >= FState->Adapters.size()) return kErrInvalidCall;
    out = FState->Adapters[adapter].Caps;
    // The caps are stored once per adapter, so the type asked for is written into the copy; any
    // type is accepted.
    out.DeviceType = deviceType;
    return r;
}
TDeviceResult TNullGraphicsSystem::CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat,
                                                   uint32_t backBufferFormat, bool windowed) {
    TDeviceResult r =
        FState->Record("CheckDeviceType", {adapter, deviceType, displayFormat, backBufferFormat, windowed ? 1 : 0});
    if (r != kDeviceOk) return r;
    if (adapter >= FState->Adapters.size()) return kErrInvalidCall;
    // Only the display format decides; the back buffer format and windowed flag are just logged.
    return Contains(FState->Adapters[adapter].DisplayFormats, displayFormat) ? kDeviceOk : kErrNotAvailable;
}
TDeviceResult TNullGraphicsSystem::CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                                     uint32_t usage, uint32_t resourceType, uint32_t format) {
    TDeviceResult r =
        FState->Record("CheckDeviceFormat", {adapter, deviceType, adapterFormat, usage, resourceType, format});
    if (r != kDeviceOk) return r;
    if (adapter >= FState->Adapters.size()) return kErrInvalidCall;
    const TNullAdapter& a = FState->Adapters[adapter];
    // Depth usage wins if both bits are set; with neither, the format is looked up among the
    // texture formats.
    const auto& list = (usage & kUsageDepthStencil)   ? a.DepthFormats
                       : (usage & kUsageRenderTarget) ? a.RenderTargetFormats
                                                      : a.TextureFormats;
    return Contains(list, format) ? kDeviceOk : kErrNotAvailable;
}
TDeviceResult TNullGraphicsSystem::CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType,
                                                          uint32_t adapterFormat, uint32_t renderTargetFormat,
                                                          uint32_t depthStencilFormat) {
    TDeviceResult r = FState->Record("CheckDepthStencilMatch",
                                     {adapter, deviceType, adapterFormat, renderTargetFormat, depthStencilFormat});
    if (r != kDeviceOk) return r;
    if (adapter >= FState->Adapters.size()) return kErrInvalidCall;
    // Judged by the depth format alone, so any render target format matches a supported depth
    // format.
    return Contains(FState->Adapters[adapter].DepthFormats, depthStencilFormat) ? kDeviceOk : kErrNotAvailable;
}
TDeviceResult TNullGraphicsSystem::CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t format,
                                                              bool windowed, uint32_t type) {
    TDeviceResult r =
        FState->Record("CheckDeviceMultiSampleType", {adapter, deviceType, format, windowed ? 1 : 0, type});
    if (r != kDeviceOk) return r;
    if (adapter >= FState->Adapters.size()) return kErrInvalidCall;
    uint32_t max = FState->Adapters[adapter].MaxMultiSampleType;
    // With a maximum of 4, types 2, 3 and 4 are available, while 0, 1 and 5 are not.
    return type >= 2 && type <= max ? kDeviceOk : kErrNotAvailable;
}
TDeviceResult TNullGraphicsSystem::CreateDevice(uint32_t adapter, uint32_t deviceType, uintptr_t focusWindow,
                                                uint32_t behaviorFlags, TPresentParameters& pp,
                                                std::unique_ptr<IDevice>& out) {
    // Destroys a device the caller still held in out before anything else, so it is gone even when
    // the call then fails.
    out.reset();
    TDeviceResult r = FState->Record(
        "CreateDevice", {adapter, deviceType, int64_t(focusWindow), behaviorFlags, pp.BackBufferWidth,
                         pp.BackBufferHeight, pp.BackBufferFormat, pp.Windowed ? 1 : 0, pp.MultiSampleType,
                         pp.EnableAutoDepthStencil ? 1 : 0, pp.AutoDepthStencilFormat});
    if (r != kDeviceOk) return r;
    if (adapter >= FState->Adapters.size() || pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0)
        return kErrInvalidCall;
    // The device shares the state, so it stays usable after the graphics system is destroyed.
    out = std::make_unique<TNullDevice>(FState, FState->Adapters[adapter], pp);
    return r;
}

// level matters only for textures, and one out of range gives null. A level surface yields its
// texture's bytes. The pointer is borrowed and valid only while the resource lives.
std::vector<uint8_t>* NullResourceBytes(TDeviceResource* r, uint32_t level) {
    if (auto* t = dynamic_cast<TNullTexture*>(r)) return level < t->Bytes.size() ? &t->Bytes[level] : nullptr;
    if (auto* s = dynamic_cast<TDeviceSurface*>(r)) return TNullDevice::SurfaceBytes(s);
    if (auto* v = dynamic_cast<TNullVertexBuffer*>(r)) return &v->Bytes;
    if (auto* i = dynamic_cast<TNullIndexBuffer*>(r)) return &i->Bytes;
    return nullptr;
}

// Gives null for a device of another class, including a TForwardingDevice around a null one: pass
// its Inner() instead. The result points into the device.
const TPresentParameters* NullDevicePresentParameters(IDevice* d) {
    auto* n = dynamic_cast<TNullDevice*>(d);
    return n ? &n->Params : nullptr;
}

}  // namespace platform

namespace platform {

namespace {
template <class T> const T* AsNull(TDeviceResource* r) { return dynamic_cast<const T*>(r); }
}  // namespace

// Each TNullResource<Base> is a separate type without a shared null base, so each kind needs its
// own cast. 0 means null or a resource of another implementation.
uint32_t NullResourceId(TDeviceResource* r) {
    if (auto* t = AsNull<TNullResource<TDeviceTexture>>(r)) return t->Id();
    if (auto* s = AsNull<TNullResource<TDeviceSurface>>(r)) return s->Id();
    if (auto* v = AsNull<TNullResource<TDeviceVertexBuffer>>(r)) return v->Id();
    if (auto* i = AsNull<TNullResource<TDeviceIndexBuffer>>(r)) return i->Id();
    return 0;
}

// For a level surface this is the surface's own version, which locks and copies through it do not
// move; use NullSurfaceTexture to reach the texture and ask for its version.
uint64_t NullResourceVersion(TDeviceResource* r) {
    if (auto* t = AsNull<TNullResource<TDeviceTexture>>(r)) return t->Version();
    if (auto* s = AsNull<TNullResource<TDeviceSurface>>(r)) return s->Version();
    if (auto* v = AsNull<TNullResource<TDeviceVertexBuffer>>(r)) return v->Version();
    if (auto* i = AsNull<TNullResource<TDeviceIndexBuffer>>(r)) return i->Version();
    return 0;
}

// Hands over the span written since the last take and resets it, so a second call answers false
// until another writable lock. end is exclusive. When the answer is false, the outputs are left
// untouched.
bool NullBufferTakeWritten(TDeviceResource* r, uint32_t& begin, uint32_t& end, bool& discarded) {
    auto take = [&](auto* b) {
        if (!b || b->WrittenBegin >= b->WrittenEnd) return false;
        begin = b->WrittenBegin;
        end = b->WrittenEnd;
        discarded = b->Discarded;
        b->WrittenBegin = UINT32_MAX;
        b->WrittenEnd = 0;
        b->Discarded = false;
        return true;
    };
    if (auto* v = dynamic_cast<TNullVertexBuffer*>(r)) return take(v);
    return take(dynamic_cast<TNullIndexBuffer*>(r));
}

// level is set only when a texture is returned. The texture comes without an added reference, so
// it is sure to live only as long as the surface.
TDeviceTexture* NullSurfaceTexture(TDeviceSurface* s, uint32_t& level) {
    auto* l = dynamic_cast<TNullLevelSurface*>(s);
    if (!l) return nullptr;
    level = l->Level();
    return l->Texture();
}

// The flag is shared, so the other devices of the same system are lost too. RestoreDevice on that
// system clears it.
void LoseNullDevice(IDevice* d) {
    if (auto* n = dynamic_cast<TNullDevice*>(d)) n->FState->Lost = true;
}

// One hook per device: a new one replaces the old, and an empty one removes it. It hears of each
// resource freed under the shared state, including those made by other devices of the system.
void SetNullResourceFreed(IDevice* d, std::function<void(uint32_t)> hook) {
    auto* n = dynamic_cast<TNullDevice*>(d);
    if (!n) return;
    if (hook) n->FState->Freed[d] = std::move(hook);
    else n->FState->Freed.erase(d);
}

}  // namespace platform
