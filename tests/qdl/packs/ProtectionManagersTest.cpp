// The managers that pick a hash or a cipher by name: defaults, descriptions, names refused,
// and that their digests and ciphers are those of the chosen class, mode and key hash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/services/XalMemoryStream.h"
#include "qdl/packs/CipherManager.h"
#include "qdl/packs/Cipher_Blowfish.h"
#include "qdl/packs/Hash.h"
#include "qdl/packs/HashManager.h"
#include "qdl/packs/Hash_MD4.h"
#include "qdl/packs/Hash_RipeMD256.h"

namespace {

// A second cipher class, so that a change of class can be seen.
class TCipher_OtherBlowfish : public TCipher_Blowfish {
    XAL_CLASS(TCipher_OtherBlowfish, TCipher_Blowfish)
};

}  // namespace

XAL_IMPLEMENT_CLASS(TCipher_OtherBlowfish)
XAL_MARK_INTERNAL(TCipher_OtherBlowfish)

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Sample(size_t n) {
    Bytes v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 37 + 11);
    return v;
}

// What a cipher of the class, mode and key hash makes of the bytes, built without a manager.
Bytes Expected(TXalClassRef hashClass, TCipherMode mode, Bytes v) {
    auto* c = XalNew<TCipher_Blowfish>();
    c->SetMode(mode);
    c->SetHashClass(hashClass);
    c->InitKey("pass phrase");
    c->EncodeBuffer(v.data(), v.data(), int64_t(v.size()));
    c->Release();
    return v;
}

std::vector<std::pair<int64_t, int64_t>> gProgress;
void NoteProgress(int64_t position, int64_t total) { gProgress.emplace_back(position, total); }

TEST(ProtectionManagers, HashManagerChoosesByNameAndDigestsWithItsClass) {
    auto* m = XalNew<THashManager>();
    EXPECT_EQ(m->GetAlgorithm(), "RipeMD256");
    EXPECT_EQ(m->GetDescription(), "RipeMD256, 256bit Digestsize");
    EXPECT_EQ(m->CalcText("abc"), THash::CalcText(THash_RipeMD256::StaticClass(), "abc"));

    for (const char* name : {"THash_MD4", "md4"}) {
        m->SetHashClass(nullptr);
        m->SetAlgorithm(name);
        EXPECT_EQ(m->GetHashClass(), THash_MD4::StaticClass()) << name;
    }
    EXPECT_EQ(m->GetDescription(), "MD4, 128bit Digestsize");
    EXPECT_THROW(m->SetAlgorithm("SHA1"), EProtection);
    EXPECT_THROW(m->SetHashClass(TCipher_Blowfish::StaticClass()), EProtection);
    EXPECT_EQ(m->GetHashClass(), THash_MD4::StaticClass());

    // A stream's digest is the buffer's, with the manager's progress for that call only.
    const Bytes data = Sample(10000);
    auto* s = new TXalMemoryStream(int64_t(data.size()));
    std::copy(data.begin(), data.end(), s->Memory());
    gProgress.clear();
    m->OnProgress = &NoteProgress;
    EXPECT_EQ(m->CalcStream(*s), m->CalcBuffer(data.data(), int64_t(data.size())));
    EXPECT_EQ(gProgress.front(), std::make_pair(int64_t(0), int64_t(10000)));
    EXPECT_EQ(gProgress.back(), std::make_pair(int64_t(0), int64_t(0)));
    EXPECT_EQ(GetProtectionProgress(), nullptr);
    XalFree(s);
    XalFree(m);
}

TEST(ProtectionManagers, CipherManagerCodesWithItsClassModeAndKeyHash) {
    auto* hashes = XalNew<THashManager>();
    auto* m = XalNew<TCipherManager>();
    EXPECT_EQ(m->GetAlgorithm(), "Blowfish");
    EXPECT_EQ(m->GetDescription(), "Blowfish, 448bit Key");
    EXPECT_EQ(m->GetMode(), TCipherMode::cmCTS);
    const Bytes plain = Sample(52);
    Bytes v = plain;
    try {
        m->EncodeBuffer(v.data(), v.data(), int64_t(v.size()));
        ADD_FAILURE() << "coded without a key";
    } catch (const ECipherException& e) {
        EXPECT_EQ(e.ErrorCode(), kCipherNotInitialized);
    }

    m->InitKey("pass phrase");
    m->EncodeBuffer(v.data(), v.data(), int64_t(v.size()));
    EXPECT_EQ(v, Expected(nullptr, TCipherMode::cmCTS, plain));
    m->GetCipher()->ResetFeedback();
    m->DecodeBuffer(v.data(), v.data(), int64_t(v.size()));
    EXPECT_EQ(v, plain);

    // A mode reaches the cipher already made; the hash manager's class derives the key.
    TCipher* made = m->GetCipher();
    m->SetMode(TCipherMode::cmCBC);
    EXPECT_EQ(made->GetMode(), TCipherMode::cmCBC);
    hashes->SetAlgorithm("MD4");
    m->SetHashManager(hashes);
    m->InitKey("pass phrase");
    EXPECT_EQ(m->GetCipher(), made);
    v = plain;
    m->EncodeBuffer(v.data(), v.data(), int64_t(v.size()));
    EXPECT_EQ(v, Expected(THash_MD4::StaticClass(), TCipherMode::cmCBC, plain));

    // Another class drops the cipher and its key; an unknown name changes nothing.
    EXPECT_THROW(m->SetAlgorithm("Twofish"), EProtection);
    EXPECT_EQ(m->GetCipher(), made);
    RegisterCipherClass(TCipher_OtherBlowfish::StaticClass());
    m->SetAlgorithm("OtherBlowfish");
    EXPECT_EQ(m->GetCipherClass(), TCipher_OtherBlowfish::StaticClass());
    EXPECT_EQ(m->GetCipher()->GetMode(), TCipherMode::cmCBC);
    EXPECT_THROW(m->EncodeBuffer(v.data(), v.data(), int64_t(v.size())), ECipherException);
    XalFree(m);
    XalFree(hashes);
}

}  // namespace
