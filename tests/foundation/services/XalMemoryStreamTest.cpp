/*
 * Exercises the memory stream through its public calls: substring search, copying, a round trip
 * through a file, the in-place cipher and deferred release. Two helpers turn a string into a heap
 * stream and back, so results are compared as plain text. The cipher and release hooks are
 * process-wide, so the tests that install them clear them again before they end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/services/FoundationImports.h"
#include "foundation/services/XalMemoryStream.h"

namespace {

TXalMemoryStream* FromText(const std::string& s) {
    auto* m = new TXalMemoryStream();
    m->WriteBuffer(s.data(), s.size());
    return m;
}

std::string Text(const TMemoryStream& m) {
    return std::string(reinterpret_cast<const char*>(m.Memory()), size_t(m.GetSize()));
}

// Holds the stream handed over by the deferred release hook; null means that none is waiting.
IIXalUnknown* gHeld = nullptr;
bool gImmediate = true;

}  // namespace

TEST(XalMemoryStream, ContainsTextAndCopies) {
    TXalMemoryStream* m = FromText("hello world");
    EXPECT_TRUE(m->ContainsText("lo w"));
    EXPECT_TRUE(m->ContainsText("hello world"));
    EXPECT_FALSE(m->ContainsText("world!"));
    EXPECT_FALSE(m->ContainsText("xyz"));
    TXalMemoryStream* c = TXalMemoryStream::CreateCopy(*m);
    EXPECT_EQ(Text(*c), "hello world");
    TXalMemoryStream* d = FromText("something longer than before");
    // The target holds 28 characters and the source 11, so leftovers would show if the copy did
    // not shrink the stream.
    d->CopyFromStream(*m);
    EXPECT_EQ(Text(*d), "hello world");
    EXPECT_EQ(d->GetPosition(), 0);
    XalFree(m);
    XalFree(c);
    XalFree(d);
    XalFree(static_cast<TXalMemoryStream*>(nullptr));
}

TEST(XalMemoryStream, SaveToFileForceCreatesFoldersAndLoadsBack) {
    auto dir = std::filesystem::temp_directory_path() / ("xalms_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::string file = (dir / "a" / "b" / "data.bin").string();
    TXalMemoryStream* m = FromText("payload");
    m->SaveToFileForce(file);
    TXalMemoryStream* r = TXalMemoryStream::CreateFromFile(file);
    EXPECT_EQ(Text(*r), "payload");
    XalFree(m);
    XalFree(r);
    EXPECT_THROW(TXalMemoryStream::CreateFromFile((dir / "missing").string()), EStreamError);
    std::filesystem::remove_all(dir);
}

TEST(XalMemoryStream, CipherHookAndItsAbsence) {
    TXalMemoryStream* m = FromText("secret bytes");
    // With no cipher installed the call throws, and the bytes must stay as they were.
    EXPECT_THROW(m->EncryptBlowfish("key"), EStreamError);
    EXPECT_EQ(Text(*m), "secret bytes");
    // A stand-in cipher shows the in-place protocol; the real one comes with the packs.
    FoundationImports().StreamCipher = [](const std::string& key, bool, uint8_t* d, size_t n) {
        // XOR with a repeating key undoes itself, so the direction flag can be ignored and one
        // function serves both calls.
        for (size_t i = 0; i < n; ++i) d[i] = uint8_t(d[i] ^ uint8_t(key[i % key.size()]));
    };
    m->EncryptBlowfish("key");
    EXPECT_NE(Text(*m), "secret bytes");
    EXPECT_EQ(m->GetSize(), 12);
    m->DecryptBlowfish("key");
    EXPECT_EQ(Text(*m), "secret bytes");
    FoundationImports().StreamCipher = nullptr;
    XalFree(m);
}

TEST(XalMemoryStream, DeferredReleaseKeepsTheStreamReadable) {
    SetDeferredReleaseHooks([] { return gImmediate; }, [](TSuperXalObject*) {});
    SetMemoryStreamDeferredReleaseHook([](IIXalUnknown* s) { gHeld = s; });
    gImmediate = false;
    TXalMemoryStream* m = FromText("still here");
    // With gImmediate false, XalFree passes the stream to the hook instead of destroying it, so m
    // stays valid until gHeld->Free().
    XalFree(m);
    ASSERT_EQ(gHeld, static_cast<IIXalUnknown*>(m));
    EXPECT_EQ(Text(*m), "still here");
    gHeld->Free();
    gHeld = nullptr;
    gImmediate = true;
    XalFree(FromText("gone at once"));
    EXPECT_EQ(gHeld, nullptr);
    SetMemoryStreamDeferredReleaseHook(nullptr);
    SetDeferredReleaseHooks(nullptr, nullptr);
}
