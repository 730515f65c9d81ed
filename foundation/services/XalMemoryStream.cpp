/*
 * Implements loading, copying, saving, searching, enciphering and release of a memory stream.
 * Release goes through XalFree to XalDestroy, which either deletes the stream at once or passes it
 * to the installed collector. The two Blowfish calls share RunCipher, which takes its cipher from
 * the foundation's import table, so that table must be filled first.
 */
#include "foundation/services/XalMemoryStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "foundation/services/FoundationImports.h"

namespace {
TStreamDeferredReleaseFn gDeferredRelease = nullptr;
}  // namespace

TXalClassRef TXalMemoryStream::StaticClass() {
    // Built on the first call, so the class reference is usable whatever the order in which static
    // objects are initialised.
    static const TXalClass klass("TXalMemoryStream", nullptr, sizeof(TXalMemoryStream), nullptr, nullptr, nullptr);
    return &klass;
}

void* TXalMemoryStream::operator new(size_t size) {
    void* p = std::malloc(size);
    // malloc reports failure with null, but a throwing operator new must never return null.
    if (!p) throw std::bad_alloc();
    return p;
}
void TXalMemoryStream::operator delete(void* p) { std::free(p); }

TXalMemoryStream* TXalMemoryStream::CreateFromFile(const std::string& name) {
    auto* s = new TXalMemoryStream();
    try {
        s->LoadFromFile(name);
    } catch (...) {
        // Without this a failed load would leak the stream, since the caller never receives the
        // pointer.
        s->Free();
        throw;
    }
    return s;
}

TXalMemoryStream* TXalMemoryStream::CreateCopy(const TMemoryStream& source) {
    auto* s = new TXalMemoryStream(source.GetSize());
    // An empty source skips the copy, because memcpy needs valid pointers even for a count of
    // zero.
    if (source.GetSize()) std::memcpy(s->Memory(), source.Memory(), size_t(source.GetSize()));
    return s;
}

void TXalMemoryStream::XalDestroy() {
    // With no collector installed, deferred mode also deletes at once, so the stream is not lost.
    if (XalIsImmediateFreeMode() || !gDeferredRelease) {
        Free();
    } else {
        gDeferredRelease(this);
    }
}

bool TXalMemoryStream::ContainsText(const std::string& text) const {
    const uint8_t* b = Memory();
    const uint8_t* e = b + GetSize();
    if (text.empty()) return true;
    // Both sides are compared as unsigned bytes; where char is signed, an accented letter's byte
    // 0xE9 would otherwise read as -23 and never equal 233.
    return std::search(b, e, text.begin(), text.end(),
                       [](uint8_t a, char c) { return a == uint8_t(c); }) != e;
}

void TXalMemoryStream::CopyFromStream(TStream& other) {
    SetPosition(0);
    other.SetPosition(0);
    // The old content is dropped before `other` is read, so `other` must be a different stream.
    SetSize(0);
    CopyFrom(other, other.GetSize());
    SetPosition(0);
}

void TXalMemoryStream::SaveToFileForce(const std::string& fileName) const {
    std::string path = fileName;
    // Backslashes become separators the platform knows: "a\b.dat" creates folder "a" and saves
    // "a/b.dat". A bare file name has no folder to create.
    std::replace(path.begin(), path.end(), '\\', '/');
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) throw EStreamError("cannot create folder \"" + dir.string() + "\": " + ec.message());
    }
    SaveToFile(path);
}

void TXalMemoryStream::RunCipher(const std::string& passPhrase, bool encode) {
    const TStreamCipherFn cipher = FoundationImports().StreamCipher;
    // Thrown before the position or the bytes are touched, so a failed call leaves the stream as
    // it was.
    if (!cipher) throw EStreamError("no Blowfish cipher installed: the stream cannot be enciphered");
    SetPosition(0);
    // The cipher codes a block onto itself, so no copy of the bytes is made.
    cipher(passPhrase, encode, Memory(), size_t(GetSize()));
}

void TXalMemoryStream::EncryptBlowfish(const std::string& passPhrase) { RunCipher(passPhrase, true); }
void TXalMemoryStream::DecryptBlowfish(const std::string& passPhrase) { RunCipher(passPhrase, false); }

void XalFree(TXalMemoryStream* stream) {
    if (stream) stream->XalDestroy();
}

void SetMemoryStreamDeferredReleaseHook(TStreamDeferredReleaseFn fn) { gDeferredRelease = fn; }
