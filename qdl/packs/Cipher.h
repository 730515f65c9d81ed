#pragma once
// Block ciphers: the chaining modes, the key derivation from a pass-phrase through a hash,
// and the stream form. The modes are the framework's own (its CTS is not the textbook
// ciphertext stealing); the data packs depend on their exact bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qdl/packs/Protection.h"

class THash;

enum class TCipherMode : uint8_t {
    cmCTS = 0,
    cmCBC = 1,
    cmCFB = 2,
    cmOFB = 3,
    cmECB = 4,
    cmCTSMAC = 5,
    cmCBCMAC = 6,
    cmCFBMAC = 7,
};

class ECipherException : public EXalError {
public:
    ECipherException(const std::string& message, int32_t errorCode) : EXalError(message), FErrorCode(errorCode) {}
    int32_t ErrorCode() const { return FErrorCode; }

private:
    int32_t FErrorCode;
};

// Error code of coding with a cipher that has no key yet.
constexpr int32_t kCipherNotInitialized = 3;

class TCipher : public TProtection {
    XAL_CLASS(TCipher, TProtection)
public:
    struct TSizes {
        int32_t BlockSize;
        int32_t KeySize;   // the longest key in bytes
        int32_t UserSize;  // bytes of the algorithm's key schedule
    };
    // Flag bits of FCipherFlags.
    enum : int { kFlagKeyFromPassPhrase = 0, kFlagInitialized = 1 };

    void AfterConstruction() override;
    void ReleaseResources() override;

    virtual TSizes GetSizes() const = 0;
    // The algorithm's known answer: key, plain block and cipher block.
    struct TSelfTestData {
        std::vector<uint8_t> Key, Plain, Cipher;
    };
    virtual TSelfTestData SelfTestData() const = 0;
    // Runs the known answer on a fresh instance of the same class; false when it fails.
    bool SelfTest() const;

    // Hashes the pass-phrase (its characters in Windows-1252) and keys the cipher with the
    // digest; a nil vector starts the feedback from the enciphered all-ones block.
    void InitKey(const std::string& passPhrase, const uint8_t* vector = nullptr);
    virtual void Init(const void* key, int32_t keyLength, const uint8_t* vector = nullptr);

    // source and dest may be the same buffer. ECipherException until a key is set.
    void EncodeBuffer(const void* source, void* dest, int64_t length);
    void DecodeBuffer(const void* source, void* dest, int64_t length);
    // size < 0: all of source from 0. source and dest may be the same stream. MAC modes
    // only read.
    void EncodeStream(TStream& source, TStream& dest, int64_t size = -1);
    void DecodeStream(TStream& source, TStream& dest, int64_t size = -1);

    virtual void SetFlag(int bit, bool on);
    bool GetFlag(int bit) const { return (FCipherFlags >> bit) & 1u; }
    virtual void SetVector(const uint8_t* vector);
    virtual void ResetFeedback();
    // Overwrites the blocks and the schedule and forgets the key.
    virtual void ClearState();

    TCipherMode GetMode() const { return FMode; }
    void SetMode(TCipherMode mode) { FMode = mode; }
    TXalClassRef GetHashClass() const { return FHashClass; }
    void SetHashClass(TXalClassRef hashClass);
    THash* GetKeyHash();

    int32_t BlockSize() const { return FBlockSize; }
    int32_t KeySize() const { return FKeySize; }
    const uint8_t* Vector() const { return FVector.data(); }
    const uint8_t* Feedback() const { return FFeedback.data(); }

    // The block functions over one block in place.
    virtual void EncodeBlock(uint8_t* block) = 0;
    virtual void DecodeBlock(uint8_t* block) = 0;

    void BeginCoding(TProtectAction action) override;
    void EndCoding(TProtectAction action) override;
    void ProcessBlock(void* buffer, int64_t size, TProtectAction action) override;

protected:
    // The algorithm's key schedule into FUserData; the key is already cut to FKeySize.
    virtual void ScheduleKey(const uint8_t* key, int32_t keyLength) = 0;
    uint8_t* UserData() { return reinterpret_cast<uint8_t*>(FUserData.get()); }
    int32_t UserSize() const { return FUserSize; }

private:
    int32_t CheckKeySize(int32_t length);
    void RequireInitialized() const;
    // Around a protection action: a wipe scrambles the feedback, a calculation keeps it, any
    // other action starts from the initial vector.
    void PrepareFeedback(TProtectAction action);
    void Code(const uint8_t* source, uint8_t* dest, int64_t length, bool encode);
    void CodeTail(const uint8_t* source, uint8_t* dest, int64_t length, bool encode);
    void CipherStream(TStream& source, TStream& dest, bool encode, int64_t size);
    bool IsMacMode() const { return FMode >= TCipherMode::cmCTSMAC; }

    TCipherMode FMode = TCipherMode::cmCTS;
    THash* FHashObject = nullptr;
    TXalClassRef FHashClass = nullptr;
    int32_t FKeySize = 0;
    int32_t FBlockSize = 0;
    int32_t FUserSize = 0;
    std::vector<uint8_t> FBuffer, FVector, FFeedback;
    // Word-aligned: the schedules read it as words.
    std::unique_ptr<uint32_t[]> FUserData;
    uint32_t FCipherFlags = 0;
};

// A cipher of class T keyed from the pass-phrase (no key when it is empty) and chained to
// `chain` when given. Released with Release().
template <class T> T* NewCipher(const std::string& passPhrase, TProtection* chain = nullptr) {
    T* c = XalNew<T>();
    try {
        if (chain) c->SetChain(chain);
        if (!passPhrase.empty()) c->InitKey(passPhrase);
    } catch (...) {
        c->Release();
        throw;
    }
    return c;
}

// The registry of cipher classes, by short name ("Blowfish": the class name less its part
// up to the first "_") or by a registered name. nil when absent.
TXalClassRef FindCipherClass(const std::string& name);
std::string GetCipherClassName(TXalClassRef cls);
// A class registered under `name` (its short name when empty); the same class again
// replaces its entry.
void RegisterCipherClass(TXalClassRef cls, const std::string& name = {});
// The class name without its part up to and including the first "_".
std::string GetShortClassName(TXalClassRef cls);

// The pass-phrase's bytes for hashing: Windows-1252 when the text is UTF-8 that the code
// page can hold, else its bytes as they are.
std::string PassPhraseBytes(const std::string& passPhrase);
