#pragma once
// The base of ciphers, hashes and MACs: reference counting, a chain of further protection
// objects that each action is passed on to, and the buffer, stream, file and text forms of
// every action, all built on BeginCoding / ProcessBlock / EndCoding.

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalException.h"
#include "qdl/packs/StringFormat.h"

class TStream;

enum class TProtectAction : uint8_t { ptaEncode = 0, ptaDecode = 1, ptaScramble = 2, ptaCalc = 3, ptaWipe = 4 };

// A set of actions, one bit per value.
using TProtectActions = uint8_t;
constexpr TProtectActions ProtectActionBit(TProtectAction a) { return TProtectActions(1u << unsigned(a)); }
constexpr TProtectActions kAllProtectActions = 0x1F;

// A chain that leads back to its own start.
class EProtection : public EXalError {
public:
    using EXalError::EXalError;
};

// Progress of the stream and file forms: (position, total), then (0, 0) at the end. Global,
// like the registries: the framework is for the game thread only.
using TProtectionProgress = void (*)(int64_t position, int64_t total);
void SetProtectionProgress(TProtectionProgress handler);
TProtectionProgress GetProtectionProgress();
void ReportProtectionProgress(int64_t position, int64_t total);

// Streams are worked through in pieces of this size.
constexpr int64_t kProtectionPieceSize = 4096;

class TProtection : public TSuperXalObject {
    XAL_CLASS(TProtection, TSuperXalObject)
public:
    // The creator holds the first reference.
    TProtection() = default;
    void ReleaseResources() override;

    int GetRefCount() const override { return FRefCount; }
    void SetRefCount(int n) override { FRefCount = n; }
    bool IsRefCounted() const override { return true; }
    // Drops one reference; the object goes with the last.
    void Release() { ReleaseRef(); }

    TProtection* GetChain() const { return FChain; }
    // Takes a reference to `other`; EProtection when its chain leads back here.
    void SetChain(TProtection* other);

    TProtectActions GetActions() const { return FActions; }
    void SetActions(TProtectActions actions) { FActions = actions; }
    bool HasAction(TProtectAction a) const { return (FActions & ProtectActionBit(a)) != 0; }

    // The base passes each of the three to the chain.
    virtual void BeginCoding(TProtectAction action);
    virtual void EndCoding(TProtectAction action);
    virtual void ProcessBlock(void* buffer, int64_t size, TProtectAction action);

    // `size` bytes of `source` from its position (all of it from 0 when size < 0) into
    // `dest` (which may be `source`); ptaCalc only reads.
    virtual void ProcessStream(TStream& source, TStream* dest, int64_t size, TProtectAction action);
    // Into another file, or in place when the names are the same or the destination is blank.
    // ptaCalc only reads the source.
    virtual void ProcessFile(const std::string& sourceName, const std::string& destName, TProtectAction action);
    // ptaDecode: text in the format to bytes, processed, returned as bytes; other actions:
    // the text's bytes processed and returned in the format.
    virtual std::string ProcessText(const std::string& text, TProtectAction action,
                                    int32_t formatId = kFormatDefault);
    // BeginCoding, ProcessBlock, EndCoding (also after a failure); returns size.
    virtual int64_t ProcessBuffer(void* buffer, int64_t size, TProtectAction action);

private:
    int32_t FRefCount = 1;
    TProtection* FChain = nullptr;
    TProtectActions FActions = kAllProtectActions;
};
