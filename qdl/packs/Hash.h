#pragma once
// Hashes: the digest interface and the protection actions over it. A hash chained to a
// TMAC mixes the MAC's password into every digest; chained to another protection object it
// passes each finished digest through it.

#include <cstdint>
#include <string>
#include <string_view>

#include "qdl/packs/Protection.h"

class THash : public TProtection {
    XAL_CLASS(THash, TProtection)
public:
    void ReleaseResources() override;

    // The digest of a published test string, to check an implementation against.
    struct TSelfTestData {
        std::string Message;
        std::string DigestHex;  // lower case
    };
    virtual TSelfTestData SelfTestData() const = 0;
    bool SelfTest() const;

    // Reset lets a chained MAC start the digest with its password.
    virtual void Reset();
    virtual void Update(const void* data, int64_t length) = 0;
    // Finishes the digest; a chained MAC or protection object then processes it.
    virtual void Finish();
    virtual uint8_t* GetDigest() = 0;
    virtual int32_t DigestSize() const = 0;
    // The digest's bytes as they are now.
    std::string DigestBytes();

    void BeginCoding(TProtectAction action) override;
    void EndCoding(TProtectAction action) override;
    void ProcessBlock(void* buffer, int64_t size, TProtectAction action) override;

    // The digest of the text's bytes, in the string format.
    static std::string CalcText(TXalClassRef hashClass, std::string_view text, TProtection* chain = nullptr,
                                int32_t formatId = kFormatDefault);
    // The raw digest of some bytes.
    static std::string CalcBytes(TXalClassRef hashClass, std::string_view bytes);

protected:
    // The algorithm's own start and end, without the chain.
    virtual void ResetState() = 0;
    virtual void FinishState() = 0;
};

// A new hash of the class (which must derive from THash); released with Release().
THash* NewHash(TXalClassRef hashClass);

// The registry of hash classes, by short name ("RipeMD256", "MD4") or a registered name.
TXalClassRef FindHashClass(const std::string& name);
std::string GetHashClassName(TXalClassRef cls);
void RegisterHashClass(TXalClassRef cls, const std::string& name = {});
