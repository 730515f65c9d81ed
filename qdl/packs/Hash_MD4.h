#pragma once
// MD4 (RFC 1320): 64-byte blocks, a 16-byte digest. RIPEMD-256 reuses its block handling
// and padding and replaces the state and the transform.

#include <cstdint>

#include "qdl/packs/Hash.h"

class THash_MD4 : public THash {
    XAL_CLASS(THash_MD4, THash)
public:
    void AfterConstruction() override;
    TSelfTestData SelfTestData() const override;
    void Update(const void* data, int64_t length) override;
    uint8_t* GetDigest() override { return FDigest; }
    int32_t DigestSize() const override { return 16; }

protected:
    void ResetState() override;
    void FinishState() override;
    virtual void Transform(const uint8_t* block);
    // The state words that make the digest (4 for MD4, 8 for RIPEMD-256).
    uint32_t FState[8] = {};
    uint8_t FDigest[32] = {};

private:
    uint64_t FCount = 0;  // bytes hashed since Reset
    uint8_t FBlock[64] = {};
};
