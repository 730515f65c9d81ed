#pragma once
// A keyed hash: a hash chained to a TMAC starts each digest with the digest of the MAC's
// password and passes each finished digest through the MAC's own chain.

#include <string>

#include "qdl/packs/Protection.h"

class THash;

class TMAC : public TProtection {
    XAL_CLASS(TMAC, TProtection)
public:
    void ReleaseResources() override;

    const std::string& GetPassword() const { return FPassword; }
    void SetPassword(const std::string& password);

    virtual void BeginHash(THash* hash);
    virtual void EndHash(THash* hash);

private:
    void Overwrite();
    std::string FPassword;
};
