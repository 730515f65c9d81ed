#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/services/FoundationImports.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/packs/Cipher_Blowfish.h"
#include "qdl/packs/CryptBits.h"
#include "qdl/packs/Hash_RipeMD256.h"
#include "qdl/packs/StringFormat.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Hex(const std::string& h) {
    const std::string b = FormatTextToBinary(h, kFormatHEX);
    return Bytes(b.begin(), b.end());
}

Bytes Sample(size_t n, uint32_t seed = 7) {
    Bytes v(n);
    for (auto& b : v) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    return v;
}

// A keyed Blowfish released at the end of the test.
struct TBlowfish {
    explicit TBlowfish(const std::string& pass, TCipherMode mode = TCipherMode::cmCTS)
        : C(NewCipher<TCipher_Blowfish>(pass)) {
        C->SetMode(mode);
    }
    ~TBlowfish() { C->Release(); }
    TCipher_Blowfish* operator->() const { return C; }
    Bytes Encode(Bytes v) {
        C->EncodeBuffer(v.data(), v.data(), int64_t(v.size()));
        return v;
    }
    Bytes Decode(Bytes v) {
        C->DecodeBuffer(v.data(), v.data(), int64_t(v.size()));
        return v;
    }
    TCipher_Blowfish* C;
};

// Published Blowfish vectors (Eric Young's set, built on Schneier's reference), including
// keys of 1, 2, 4 and 24 bytes from the variable-key-length table.
TEST(Blowfish, PublishedKnownAnswers) {
    struct TCase {
        const char* Key;
        const char* Plain;
        const char* Cipher;
    };
    const TCase cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
        {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
        {"F0E1D2C3", "FEDCBA9876543210", "BE1E639408640F05"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
    };
    TCipher_Blowfish* c = NewCipher<TCipher_Blowfish>("");
    for (const TCase& t : cases) {
        const Bytes key = Hex(t.Key);
        c->Init(key.data(), int32_t(key.size()));
        Bytes block = Hex(t.Plain);
        c->EncodeBlock(block.data());
        EXPECT_EQ(block, Hex(t.Cipher)) << t.Key;
        c->DecodeBlock(block.data());
        EXPECT_EQ(block, Hex(t.Plain)) << t.Key;
    }
    EXPECT_TRUE(c->SelfTest());
    c->Release();
}

TEST(Blowfish, KeysLongerThan56BytesAreCutWithoutError) {
    const Bytes key = Sample(80);
    TCipher_Blowfish* a = NewCipher<TCipher_Blowfish>("");
    TCipher_Blowfish* b = NewCipher<TCipher_Blowfish>("");
    a->Init(key.data(), 80);
    b->Init(key.data(), 56);
    Bytes x = Sample(8), y = x;
    a->EncodeBlock(x.data());
    b->EncodeBlock(y.data());
    EXPECT_EQ(x, y);
    a->Release();
    b->Release();
}

TEST(Cipher, CodingWithoutAKeyRaisesCode3) {
    TCipher_Blowfish* c = NewCipher<TCipher_Blowfish>("");
    Bytes v(8);
    try {
        c->EncodeBuffer(v.data(), v.data(), 8);
        ADD_FAILURE() << "no exception";
    } catch (const ECipherException& e) {
        EXPECT_EQ(e.ErrorCode(), kCipherNotInitialized);
        EXPECT_STREQ(e.what(), "TCipher_Blowfish is not initialized call Init() or InitKey() before.");
    }
    c->Release();
}

// The pass-phrase is hashed with RIPEMD-256, the 32-byte digest is the key, and the feedback
// starts from the enciphered all-ones block.
TEST(Cipher, PassPhraseKeyingThroughRipeMD256) {
    TBlowfish byPass("Marbled Tides");
    const std::string digest = THash::CalcBytes(THash_RipeMD256::StaticClass(), "Marbled Tides");
    TCipher_Blowfish* byKey = NewCipher<TCipher_Blowfish>("");
    byKey->Init(digest.data(), 32);
    EXPECT_EQ(Bytes(byPass->Vector(), byPass->Vector() + 8), Bytes(byKey->Vector(), byKey->Vector() + 8));
    Bytes ones(8, 0xFF);
    byKey->EncodeBlock(ones.data());
    EXPECT_EQ(Bytes(byPass->Feedback(), byPass->Feedback() + 8), ones);
    EXPECT_TRUE(byPass->GetFlag(TCipher::kFlagKeyFromPassPhrase));
    EXPECT_FALSE(byKey->GetFlag(TCipher::kFlagKeyFromPassPhrase));
    // The key hash keeps nothing of the digest.
    const uint8_t* kept = byPass->GetKeyHash()->GetDigest();
    EXPECT_EQ(Bytes(kept, kept + 32), Bytes(32, 0));
    byKey->Release();
}

// The data pack's header: 52 bytes in the default mode, six blocks and a 4-byte tail.
TEST(Cipher, HeaderSizedRunInTheDefaultMode) {
    const Bytes plain = Sample(52);
    TBlowfish a("#09Z2JPX&pAjSR"), b("#09Z2JPX&pAjSR"), c("#09Z2JPX&pAjSR");
    EXPECT_EQ(a->GetMode(), TCipherMode::cmCTS);
    const Bytes once = a.Encode(plain);
    EXPECT_NE(once, plain);
    EXPECT_EQ(b.Encode(plain), once);  // the same start for every new cipher
    // Two calls of 8 and 44 bytes give one call of 52: the feedback carries over.
    Bytes split = plain;
    c->EncodeBuffer(split.data(), split.data(), 8);
    c->EncodeBuffer(split.data() + 8, split.data() + 8, 44);
    EXPECT_EQ(split, once);
    TBlowfish d("#09Z2JPX&pAjSR");
    EXPECT_EQ(d.Decode(once), plain);

    // The blocks and the tail by the mode's own rules: C := E(P xor F), F := F xor C; the
    // tail is P xor E(F).
    TCipher_Blowfish* e = NewCipher<TCipher_Blowfish>("#09Z2JPX&pAjSR");
    Bytes f(e->Feedback(), e->Feedback() + 8), expected(52);
    for (int at = 0; at < 48; at += 8) {
        Bytes blk(8);
        XorBuffers(plain.data() + at, f.data(), 8, blk.data());
        e->EncodeBlock(blk.data());
        std::memcpy(expected.data() + at, blk.data(), 8);
        XorBuffers(f.data(), blk.data(), 8, f.data());
    }
    e->EncodeBlock(f.data());
    XorBuffers(plain.data() + 48, f.data(), 4, expected.data() + 48);
    EXPECT_EQ(once, expected);
    e->Release();
}

TEST(Cipher, EveryPlainModeDeciphersBackAtEveryLength) {
    for (TCipherMode mode : {TCipherMode::cmCTS, TCipherMode::cmCBC, TCipherMode::cmCFB, TCipherMode::cmOFB,
                             TCipherMode::cmECB}) {
        for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(23), size_t(64), size_t(1001)}) {
            const Bytes plain = Sample(n, uint32_t(n));
            TBlowfish enc("pass", mode), dec("pass", mode);
            const Bytes coded = enc.Encode(plain);
            if (n >= 8) {
                EXPECT_NE(coded, plain) << int(mode) << " " << n;
            }
            EXPECT_EQ(dec.Decode(coded), plain) << "mode " << int(mode) << ", " << n << " bytes";
        }
    }
}

TEST(Cipher, ModesDifferAndChainAcrossBlocks) {
    const Bytes plain(24, 0x41);  // three equal blocks
    TBlowfish ecb("k", TCipherMode::cmECB), cbc("k", TCipherMode::cmCBC), cts("k", TCipherMode::cmCTS);
    const Bytes e = ecb.Encode(plain), b = cbc.Encode(plain), t = cts.Encode(plain);
    EXPECT_EQ(Bytes(e.begin(), e.begin() + 8), Bytes(e.begin() + 8, e.begin() + 16));
    EXPECT_NE(Bytes(b.begin(), b.begin() + 8), Bytes(b.begin() + 8, b.begin() + 16));
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), Bytes(t.begin(), t.begin() + 8));  // same first block
    EXPECT_NE(b, t);
}

// Mended: an ECB tail used to be enciphered over stale scratch bytes in both directions, so
// it never came back and depended on what ran before.
TEST(Cipher, EcbTailDeciphersBackWhateverRanBefore) {
    const Bytes plain = Sample(13);
    TBlowfish enc("k", TCipherMode::cmECB), dec("k", TCipherMode::cmECB);
    enc.Encode(Sample(100, 3));  // leaves other scratch bytes behind than `dec` has
    const Bytes coded = enc.Encode(plain);
    EXPECT_EQ(dec.Decode(coded), plain);
}

Bytes Mac(TCipherMode mode, const Bytes& data) {
    TBlowfish c("mac key", mode);
    Bytes out(data.size(), 0x5A);
    c->EncodeBuffer(data.data(), out.data(), int64_t(data.size()));
    EXPECT_EQ(out, Bytes(data.size(), 0x5A));  // a MAC mode writes nothing
    return Bytes(c->Feedback(), c->Feedback() + 8);
}

// Mended: the CBC and CTS MACs ignored the last (length mod 8) bytes.
TEST(Cipher, MacModesDependOnEveryByteAndOnTheTailLength) {
    for (TCipherMode mode : {TCipherMode::cmCTSMAC, TCipherMode::cmCBCMAC, TCipherMode::cmCFBMAC}) {
        const Bytes base = Sample(21);
        const Bytes mac = Mac(mode, base);
        for (size_t i : {size_t(0), size_t(15), size_t(16), size_t(20)}) {
            Bytes changed = base;
            changed[i] ^= 1;
            EXPECT_NE(Mac(mode, changed), mac) << "mode " << int(mode) << ", byte " << i;
        }
        Bytes longer = base;
        longer.push_back(0);
        EXPECT_NE(Mac(mode, longer), mac) << "mode " << int(mode);
        EXPECT_EQ(Mac(mode, base), mac);
    }
}

// Mended: keying in a MAC mode left the plain key digest in the key hash.
TEST(Cipher, KeyingInAMacModeLeavesNoDigestBehind) {
    TCipher_Blowfish* c = NewCipher<TCipher_Blowfish>("");
    c->SetMode(TCipherMode::cmCBCMAC);
    c->InitKey("secret phrase");
    const uint8_t* d = c->GetKeyHash()->GetDigest();
    EXPECT_EQ(Bytes(d, d + 32), Bytes(32, 0));
    c->Release();
}

TEST(Cipher, StreamFormCodesInPlaceInPiecesAsOneRun) {
    const Bytes plain = Sample(10000);  // three pieces of 4096 and less
    TBlowfish byBuffer("stream");
    const Bytes expected = byBuffer.Encode(plain);

    TXalMemoryStream* s = new TXalMemoryStream(int64_t(plain.size()));
    std::memcpy(s->Memory(), plain.data(), plain.size());
    s->SetPosition(1234);
    TBlowfish byStream("stream");
    byStream->EncodeStream(*s, *s);  // -1: from 0, whatever the position
    EXPECT_EQ(Bytes(s->Memory(), s->Memory() + s->GetSize()), expected);
    EXPECT_EQ(s->GetSize(), int64_t(plain.size()));

    TBlowfish back("stream");
    back->DecodeStream(*s, *s);
    EXPECT_EQ(Bytes(s->Memory(), s->Memory() + s->GetSize()), plain);
    XalFree(s);
}

TEST(Cipher, MemoryStreamsEncipherWithTheInstalledBlowfish) {
    // As the program fills the foundation's slot.
    FoundationImports().StreamCipher = &BlowfishStreamCipher;
    const Bytes plain = Sample(52);
    TXalMemoryStream* s = new TXalMemoryStream(52);
    std::memcpy(s->Memory(), plain.data(), 52);
    s->EncryptBlowfish("#09Z2JPX&pAjSR");
    TBlowfish same("#09Z2JPX&pAjSR");
    EXPECT_EQ(Bytes(s->Memory(), s->Memory() + 52), same.Encode(plain));
    s->DecryptBlowfish("#09Z2JPX&pAjSR");
    EXPECT_EQ(Bytes(s->Memory(), s->Memory() + 52), plain);
    EXPECT_EQ(s->GetSize(), 52);
    XalFree(s);
    FoundationImports().StreamCipher = nullptr;
}

TEST(Cipher, RegistryFindsBlowfishByShortOrFullName) {
    EXPECT_EQ(FindCipherClass("Blowfish"), TCipher_Blowfish::StaticClass());
    EXPECT_EQ(FindCipherClass("TCipher_BLOWFISH"), TCipher_Blowfish::StaticClass());
    EXPECT_EQ(FindCipherClass("Twofish"), nullptr);
    EXPECT_EQ(GetCipherClassName(TCipher_Blowfish::StaticClass()), "Blowfish");
}

TEST(Cipher, PassPhraseBytesAreWindows1252) {
    EXPECT_EQ(PassPhraseBytes("Marbled Tides"), "Marbled Tides");
    EXPECT_EQ(PassPhraseBytes("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");  // é and the euro sign
    EXPECT_EQ(PassPhraseBytes("\xE9t\xE9"), "\xE9t\xE9");                      // not UTF-8: as it is
    EXPECT_EQ(PassPhraseBytes("\xE4\xB8\xAD"), "\xE4\xB8\xAD");                // outside the page
}

}  // namespace
