#pragma once
// The root of the engine and game classes: flag word, virtual construction through the
// class descriptor, two-phase release (resources at once, memory at once or later), the
// data-language hooks and cloning through the published properties.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/services/FoundationImports.h"
#include "foundation/object/XalClass.h"

class TSuperXalObject;
class TColBlock;
class TNewList;

// Base of the program's own interfaces. No reference counting. Every root object answers
// these operations; interfaces derive from it virtually so the root's answers serve them all.
class IIXalUnknown {
public:
    virtual ~IIXalUnknown() = default;
    virtual TSuperXalObject* GetXalObject() = 0;
    virtual void ReleaseResources() = 0;
    virtual bool IsXalAlive() const = 0;
    virtual TXalClassRef GetClassType() const = 0;
    virtual void XalDestroy() = 0;
    virtual void* GetExtraData() const = 0;
    // Destroys and frees at once, bypassing the release protocol (the collectors use it).
    virtual void Free() = 0;
};

// Adds the resources (files) an object needs to a resource list.
class IIXalRessourceEnumerable : public virtual IIXalUnknown {
public:
    virtual void EnumerateRessources(TNewList* list) = 0;
};

class TSuperXalObject : public virtual IIXalUnknown {
public:
    using self_type = TSuperXalObject;
    static TXalClassRef StaticClass();
    TXalClassRef GetClassType() const override { return StaticClass(); }
    static void BindProperties(TPropertyBinder<TSuperXalObject>& b);

    // Flag bits of the root (other bits belong to subclasses).
    enum : uint32_t {
        FLAG_IN_QDL_DATABASE = 0x1,
        FLAG_DEAD = 0x2,
        FLAG_DYING = 0x4,
        FLAG_FROM_PILE = 0x80,
        // Something may watch its release (XalWatchRelease): only such objects look the watchers up.
        FLAG_RELEASE_WATCHED = 0x200,
    };

    TSuperXalObject();
    ~TSuperXalObject() override = default;
    TSuperXalObject(const TSuperXalObject&) = delete;
    TSuperXalObject& operator=(const TSuperXalObject&) = delete;

    // The set-up step that runs after the C++ constructor, so most-derived overrides of
    // virtual operations called during set-up are reached. Overrides call the inherited one.
    virtual void AfterConstruction() {}

    // Memory: root objects come from the pile while it is active, else from the object arena.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}

    // ---- flag word ----
    uint32_t GetFlags() const { return FFlags; }
    bool GetFlagBit(int bit) const { return (FFlags >> bit) & 1u; }
    void SetFlagBit(int bit, bool on) {
        if (on) FFlags |= (1u << bit); else FFlags &= ~(1u << bit);
    }
    // Named flags (masks of the enum above); HasAnyFlag answers whether one of them is set.
    bool HasAnyFlag(uint32_t mask) const { return (FFlags & mask) != 0; }
    void SetFlags(uint32_t mask, bool on) {
        if (on) FFlags |= mask; else FFlags &= ~mask;
    }
    bool IsInQDLDatabase() const { return GetFlagBit(0); }
    void SetInQDLDatabase(bool v) { SetFlagBit(0, v); }
    bool IsCreatedInPile() const { return GetFlagBit(7); }
    bool GetBit1() const { return GetFlagBit(1); }
    void SetBit1(bool v) { SetFlagBit(1, v); }
    bool GetBit2() const { return GetFlagBit(2); }
    void SetBit2(bool v) { SetFlagBit(2, v); }
    bool GetBit3() const { return GetFlagBit(3); }
    void SetBit3(bool v) { SetFlagBit(3, v); }
    bool GetBit4() const { return GetFlagBit(4); }
    void SetBit4(bool v) { SetFlagBit(4, v); }
    bool GetBit5() const { return GetFlagBit(5); }
    void SetBit5(bool v) { SetFlagBit(5, v); }
    bool GetBit6() const { return GetFlagBit(6); }
    void SetBit6(bool v) { SetFlagBit(6, v); }
    bool GetBit8() const { return GetFlagBit(8); }
    void SetBit8(bool v) { SetFlagBit(8, v); }
    // High 16 bits: the item count of the one list class that keeps it there (signed).
    int16_t GetHighWord() const { return static_cast<int16_t>(FFlags >> 16); }
    void SetHighWord(int16_t v) { FFlags = (FFlags & 0xFFFFu) | (uint32_t(uint16_t(v)) << 16); }

    // ---- IIXalUnknown ----
    TSuperXalObject* GetXalObject() override { return this; }
    void ReleaseResources() override {}
    bool IsXalAlive() const override { return !IsXalDead(); }
    void XalDestroy() override;
    void* GetExtraData() const override { return nullptr; }
    void Free() override;

    // ---- virtual operations ----
    virtual bool IsXalDead() const { return false; }
    virtual TColBlock* SaveToQDL(const std::string& name);
    virtual bool IsPathControler() const { return false; }
    virtual int64_t GetMemorySize() const;
    virtual int64_t GetTotalMemorySize() const;
    virtual bool RegisterInMemMonitor();
    virtual bool UnregisterFromMemMonitor();
    virtual int GetRefCount() const { return 0; }
    virtual void SetRefCount(int) {}
    virtual bool IsRefCounted() const { return false; }
    virtual bool IsProfile() const { return false; }
    virtual void XalLoaded() {}
    virtual void ReservedHook25(void*) {}
    virtual void ReservedHook26(void*) {}
    virtual void ReservedHook29() {}
    virtual int ReservedFunc30() { return 0; }

    // Class-level operations (one per class; the nearest declaration serves a subclass).
    static void RegisterQDLTypeInfo(TXalClassRef self) { (void)self; }
    static bool GetClassFlag() { return true; }
    int64_t GetClassMemorySize() const { return int64_t(GetClassType()->InstanceSize()); }

    // ---- reference counting of the classes that answer IsRefCounted ----
    void AddRef() { SetRefCount(GetRefCount() + 1); }
    void DecRef() { SetRefCount(GetRefCount() - 1); }
    void ReleaseRef();

    // ---- cloning (finished by the property copier) ----
    // A new object of `cls` (own class when nil) whose published and extra properties are
    // copied from this one; named references are shared, unnamed ones cloned.
    virtual TSuperXalObject* Clone(TXalClassRef cls = nullptr) const;
    // Deep-clones the referenced objects that `toClone` designates (all when nil or cloneAll).
    TSuperXalObject* CloneDeep(const std::vector<TSuperXalObject*>* toClone, bool cloneAll) const;

    // The class name, for messages.
    const std::string& ClassName() const { return GetClassType()->ClassName(); }

protected:
    uint32_t FFlags = 0;

private:
    friend class TXalClass;
};

// ---- module-wide construction state ----
bool IsCreatingForLoad();
bool IsCreatingForCopy();
// Raised while a loader or a copier builds objects (nests).
class TCreatingForLoadScope {
public:
    TCreatingForLoadScope();
    ~TCreatingForLoadScope();
};

// The only correct release of a root object; nil-safe. Inline: it is on every release.
inline void XalFree(TSuperXalObject* o) {
    if (o) o->XalDestroy();
}
template <class T> void XalFreeAndNil(T*& o) {
    TSuperXalObject* p = o;
    o = nullptr;
    XalFree(p);
}

// Builds T with constructor arguments and runs its set-up step. A set-up step that throws
// leaves nothing behind: the half-built object is destroyed and freed, as TXalClass::Create does.
template <class T, class... A> T* XalNew(A&&... args) {
    T* o = new T(static_cast<A&&>(args)...);
    try {
        o->AfterConstruction();
    } catch (...) {
        static_cast<IIXalUnknown*>(o)->Free();  // through the interface: a class may hide Free
        throw;
    }
    return o;
}

bool IsXalInstanceOf(const TSuperXalObject* o, TXalClassRef cls);
int64_t XalGetMemorySize(const TSuperXalObject* o);
int64_t XalGetTotalMemorySize(const TSuperXalObject* o);

// ---- the object database's answers (FoundationImports()) ----
// The forget path of a released or killed object: when bit 0 is set, the forget hook, then
// bit 0 cleared. Runs the hook at most once per registration.
void XalForgetFromDatabase(TSuperXalObject* o);
// The name under which the object is registered in the database; empty when unnamed.
std::string GetQDLName(const TSuperXalObject* o);

// ---- release watch ----
// Records waiting to write into an object (a list a loader will fill in later) must learn
// when it goes first. Each hook runs once, when the object is released, before its resources
// go; the watch then ends. An object may have several hooks; watching with the same hook
// again changes nothing.
using TReleaseWatchHook = void (*)(TSuperXalObject* o);
void XalWatchRelease(TSuperXalObject* o, TReleaseWatchHook hook);
void XalUnwatchRelease(const TSuperXalObject* o, TReleaseWatchHook hook);
bool XalIsReleaseWatched(const TSuperXalObject* o);

// Tells whether an object was released while it lived (a setter that releases what it
// replaces, say), without keeping it alive.
class TXalReleaseSpy {
public:
    explicit TXalReleaseSpy(TSuperXalObject* o);
    ~TXalReleaseSpy();
    TXalReleaseSpy(const TXalReleaseSpy&) = delete;
    TXalReleaseSpy& operator=(const TXalReleaseSpy&) = delete;
    bool Released() const;

private:
    TSuperXalObject* FObject;
};

// Calls the class's RegisterQDLTypeInfo the first time only.
void RegisterQDLTypeInfoOnce(TXalClassRef cls);

// ---- hooks of the release protocol, filled by the collectors ----
// True when XalFree destroys at once (the default until a collector mode says otherwise).
using TImmediateFreeQuery = bool (*)();
// Takes an object whose resources are released; frees it later.
using TDeferredReleaseHandler = void (*)(TSuperXalObject* o);
void SetDeferredReleaseHooks(TImmediateFreeQuery query, TDeferredReleaseHandler handler);
bool XalIsImmediateFreeMode();

// Copier hooks set by the property copier (so the root need not depend on it).
using TCloneFn = TSuperXalObject* (*)(const TSuperXalObject* src, TXalClassRef cls);
using TCloneDeepFn = TSuperXalObject* (*)(const TSuperXalObject* src,
                                          const std::vector<TSuperXalObject*>* toClone, bool cloneAll);
void SetCloneHooks(TCloneFn clone, TCloneDeepFn cloneDeep);

// Memory-monitor hooks (set by memory accounting).
using TMemMonitorFn = bool (*)(TSuperXalObject* o);
void SetMemMonitorHooks(TMemMonitorFn reg, TMemMonitorFn unreg);

// ---- thin bases ----
// Every engine service derives from it; RegisterVarGlobal stores the newest instance in the
// one global of its class and runs before the rest of the set-up.
class TSuperXalObjectSingleton : public TSuperXalObject {
    XAL_CLASS(TSuperXalObjectSingleton, TSuperXalObject)
public:
    void AfterConstruction() override;
    virtual void RegisterVarGlobal() {}
};

// The memory monitor's own records derive from it so that they do not count themselves.
class TSuperXalObjectNoMemCount : public TSuperXalObject {
    XAL_CLASS(TSuperXalObjectNoMemCount, TSuperXalObject)
public:
    bool RegisterInMemMonitor() override { return true; }
    bool UnregisterFromMemMonitor() override { return true; }
};

// The resource filter: a subclass defined in the data decides per object.
class TSuperDemoFlaggerForRessourceGenerator : public TSuperXalObject {
    XAL_CLASS(TSuperDemoFlaggerForRessourceGenerator, TSuperXalObject)
public:
    virtual bool AcceptsRessourceOwner(TSuperXalObject* o) { (void)o; return false; }
};

// ---- resource enumeration ----
// Visited-set query: returns true (and records) when `o` was not visited yet.
using TRessourceVisitFn = bool (*)(TSuperXalObject* o, void* ctx);
void SetRessourceFilter(TSuperDemoFlaggerForRessourceGenerator* filter);
TSuperDemoFlaggerForRessourceGenerator* GetRessourceFilter();
void SetRessourceVisitor(TRessourceVisitFn fn, void* ctx);
// Asks `o` for its resources unless it is nil, filtered out or already visited.
void EnumRessources(TSuperXalObject* o, TNewList* list);
// The same, only when `o` implements IIXalRessourceEnumerable.
void EnumRessourcesIfAny(TSuperXalObject* o, TNewList* list);
