#pragma once
// The program's memory stream: the platform's memory stream with the root object's release
// protocol, file helpers and in-place enciphering. It is not a root object, so it is released
// with its own XalFree below (deferred through the common collector when one is installed).

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"
#include "platform/Stream.h"

class TXalMemoryStream : public TMemoryStream, public virtual IIXalUnknown {
public:
    TXalMemoryStream() = default;
    explicit TXalMemoryStream(int64_t size) { SetSize(size); }
    // Loads the whole file; EStreamError when it cannot be read.
    static TXalMemoryStream* CreateFromFile(const std::string& name);
    // A stream of the same size holding a copy of the bytes of `source`.
    static TXalMemoryStream* CreateCopy(const TMemoryStream& source);

    static TXalClassRef StaticClass();

    // ---- IIXalUnknown ----
    TSuperXalObject* GetXalObject() override { return nullptr; }
    void ReleaseResources() override {}
    bool IsXalAlive() const override { return true; }
    TXalClassRef GetClassType() const override { return StaticClass(); }
    void XalDestroy() override;
    void* GetExtraData() const override { return nullptr; }
    void Free() override { delete this; }
    bool IsXalDead() const { return false; }
    // No reference counting: the COM-style counters answer -1.
    int AddRef() { return -1; }
    int Release() { return -1; }

    // True when the bytes of `text` occur anywhere in the stream.
    bool ContainsText(const std::string& text) const;
    // Replaces the content by all of `other`; both positions end at 0.
    void CopyFromStream(TStream& other);
    // Saves, creating the missing folders of the file's directory first.
    void SaveToFileForce(const std::string& fileName) const;

    // Enciphers the bytes in place with Blowfish keyed from the pass-phrase, as one run from
    // the first byte; the size stays and the position goes to 0. EStreamError until the
    // cipher of the data packs is in the foundation's import table (StreamCipher).
    void EncryptBlowfish(const std::string& passPhrase);
    void DecryptBlowfish(const std::string& passPhrase);

    // Never from the pile: streams outlive the short-lived objects a pile brackets.
    static void* operator new(size_t size);
    static void operator delete(void* p);

protected:
    ~TXalMemoryStream() override = default;

private:
    void RunCipher(const std::string& passPhrase, bool encode);
};

// nil-safe. Destroys at once in immediate-free mode, else hands the stream to the collector.
void XalFree(TXalMemoryStream* stream);

// The collector that takes streams released in deferred mode.
using TStreamDeferredReleaseFn = void (*)(IIXalUnknown* stream);
void SetMemoryStreamDeferredReleaseHook(TStreamDeferredReleaseFn fn);
