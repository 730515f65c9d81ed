#pragma once
// RIPEMD-256: two lines of four rounds over the MD4 block handling, a 32-byte digest. The
// key derivation of the ciphers uses it by default.

#include "qdl/packs/Hash_MD4.h"

class THash_RipeMD256 : public THash_MD4 {
    XAL_CLASS(THash_RipeMD256, THash_MD4)
public:
    TSelfTestData SelfTestData() const override;
    int32_t DigestSize() const override { return 32; }

protected:
    void ResetState() override;
    void Transform(const uint8_t* block) override;
};
