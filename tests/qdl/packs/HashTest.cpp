/*
 * Checks the MD4 and RipeMD256 hashes against known digests, then the rules around them: split
 * input, lookup by name, keying and chaining. The digest tables go through one unkeyed helper,
 * while the split-input test drives a hash object by hand through Reset, Update and Finish.
 * Objects made here are reference counted, so each test drops its own reference with Release.
 */
#include <gtest/gtest.h>

#include <string>

#include "qdl/packs/Hash_MD4.h"
#include "qdl/packs/Hash_RipeMD256.h"
#include "qdl/packs/MAC.h"
#include "qdl/packs/StringFormat.h"

namespace {

// The null argument is the place where a MAC goes for a keyed digest. The result is compared as
// text, so the format must give lowercase hex like the tables.
std::string HexDigest(TXalClassRef cls, const std::string& text) {
    return THash::CalcText(cls, text, nullptr, kFormatHEXL);
}

// At 62 characters the text fits one 64-byte block, but the padding byte and 8-byte length push it
// into a second.
const std::string kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
std::string EightTimesDigits() {
    std::string s;
    for (int i = 0; i < 8; ++i) s += "1234567890";
    return s;
}

// RFC 1320's test suite.
TEST(Hash, MD4PublishedDigests) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
        {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"message digest", "d9130a8164549fe818874806e1c7014b"},
        {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
        {kAlnum, "043f8582f241db351ce627e153e7f0e4"},
        {EightTimesDigits(), "e33b4ddc9c38f2199c3e7b164fcc0536"},
    };
    for (const auto& [text, digest] : cases) EXPECT_EQ(HexDigest(THash_MD4::StaticClass(), text), digest) << text;
}

// The RIPEMD-256 test strings of its authors.
TEST(Hash, RipeMD256PublishedDigests) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
        {"a", "f9333e45d857f5d90a91bab70a1eba0cfb1be4b0783c9acfcd883a9134692925"},
        {"abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
        {"message digest", "87e971759a1ce47a514d5c914c392c9018c7c46bc14465554afcdf54a5070c0e"},
        {"abcdefghijklmnopqrstuvwxyz", "649d3034751ea216776bf9a18acc81bc7896118a5197968782dd1fd97d8d5133"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "3843045583aac6c8c8d9128573e7a9809afb2a0f34ccc36ea9e72f16f6368e3f"},
        {kAlnum, "5740a408ac16b720b84424ae931cbb1fe363d1d0bf4017f1a89f7ea6de77a0b8"},
        {EightTimesDigits(), "06fdcc7a409548aaf91368c06a6275b553e3f099bf0ea4edfd6778df89a890dd"},
        {std::string(1000000, 'a'), "ac953744e10e31514c150d4d8d7b677342e33399788296e43ae4850ce4f97978"},
    };
    // The label is cut to 30 characters, or a failure of the last case would print a million
    // letters.
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(HexDigest(THash_RipeMD256::StaticClass(), text), digest) << text.substr(0, 30);
}

// Updates of any sizes give the digest of the whole, across the padding boundary too.
TEST(Hash, PiecewiseUpdatesMatchOneCall) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += char('a' + i % 26);
    for (TXalClassRef cls : {THash_MD4::StaticClass(), THash_RipeMD256::StaticClass()}) {
        // The 0x80 byte and 8-byte length need 9 bytes of a 64-byte block: 55 bytes just fit, 56
        // force another block. 63, 64 and 65 straddle the block's own edge.
        for (size_t len : {55u, 56u, 63u, 64u, 65u, 300u}) {
            THash* h = NewHash(cls);
            h->Reset();
            // Steps grow 1, 3, 7, 15, 31 and so on, and min trims the last one: 55 bytes arrive as
            // 1, 3, 7, 15, 29.
            for (size_t at = 0, step = 1; at < len; at += step, step = step * 2 + 1)
                h->Update(text.data() + at, int64_t(std::min(step, len - at)));
            h->Finish();
            EXPECT_EQ(h->DigestBytes(), THash::CalcBytes(cls, text.substr(0, len))) << cls->ClassName() << " " << len;
            EXPECT_TRUE(h->SelfTest());
            h->Release();
        }
    }
}

TEST(Hash, RegistryAndNames) {
    // The class prefix and letter case don't matter in a lookup, and an unknown name gives null,
    // not an exception.
    EXPECT_EQ(FindHashClass("RipeMD256"), THash_RipeMD256::StaticClass());
    EXPECT_EQ(FindHashClass("THash_md4"), THash_MD4::StaticClass());
    EXPECT_EQ(FindHashClass("SHA1"), nullptr);
    EXPECT_EQ(GetHashClassName(THash_RipeMD256::StaticClass()), "RipeMD256");
    EXPECT_THROW(NewHash(THash::StaticClass()), EProtection);
    EXPECT_THROW(NewHash(TMAC::StaticClass()), EProtection);
}

// A hash chained to a MAC gives a keyed digest: another password, another digest.
TEST(Hash, MacPasswordKeysTheDigest) {
    auto keyed = [](const std::string& password) {
        TMAC* mac = XalNew<TMAC>();
        mac->SetPassword(password);
        const std::string d = THash::CalcText(THash_RipeMD256::StaticClass(), "payload", mac, kFormatHEXL);
        EXPECT_EQ(mac->GetRefCount(), 1);  // the hash gave its reference back
        mac->Release();
        return d;
    };
    const std::string plain = HexDigest(THash_RipeMD256::StaticClass(), "payload");
    EXPECT_NE(keyed("one"), plain);
    EXPECT_NE(keyed("one"), keyed("two"));
    // Each call builds a new MAC, so equal digests show that the password alone makes the
    // difference above.
    EXPECT_EQ(keyed("one"), keyed("one"));
}

TEST(Protection, ChainsTakeReferencesAndRefuseCircles) {
    TMAC* a = XalNew<TMAC>();
    TMAC* b = XalNew<TMAC>();
    a->SetChain(b);
    EXPECT_EQ(b->GetRefCount(), 2);
    a->SetChain(b);  // already the chain: no second reference
    EXPECT_EQ(b->GetRefCount(), 2);
    try {
        // This would close the loop a, b, a, whose references would keep both objects alive for
        // good.
        b->SetChain(a);
        ADD_FAILURE() << "no exception";
    } catch (const EProtection& e) {
        EXPECT_STREQ(e.what(), "Circular Protection detected, Protection Object is invalid.");
    }
    EXPECT_THROW(a->SetChain(a), EProtection);
    b->Release();
    // Only a's reference is left, so b can still be read here, and the refused calls have not
    // changed its count.
    EXPECT_EQ(b->GetRefCount(), 1);
    a->Release();  // takes b with it
}

}  // namespace
