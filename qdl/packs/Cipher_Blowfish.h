#pragma once
// Blowfish: 8-byte blocks read as two big-endian words (left first), 16 rounds, keys of up
// to 56 bytes. The schedule (four S-boxes, then the 18-word P-array) lives in the cipher's
// user data.

#include "qdl/packs/Cipher.h"

class TCipher_Blowfish : public TCipher {
    XAL_CLASS(TCipher_Blowfish, TCipher)
public:
    TSizes GetSizes() const override { return {8, 56, 4168}; }
    TSelfTestData SelfTestData() const override;
    void EncodeBlock(uint8_t* block) override;
    void DecodeBlock(uint8_t* block) override;

protected:
    void ScheduleKey(const uint8_t* key, int32_t keyLength) override;

private:
    uint32_t* S() { return reinterpret_cast<uint32_t*>(UserData()); }
    uint32_t* P() { return S() + 4 * 256; }
    void EncodeWords(uint32_t& left, uint32_t& right);
};

// The memory streams' Blowfish (EncryptBlowfish, DecryptBlowfish): a new cipher keyed from the
// pass-phrase in its default mode codes the whole stream as one run.
void BlowfishStreamCipher(const std::string& passPhrase, bool encode, uint8_t* data, size_t size);
