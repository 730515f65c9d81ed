/*
 * Keeps a password, feeds its digest into a starting hash and scrambles the finished digest
 * through the chain.
 */
#include "qdl/packs/MAC.h"

#include <cstring>

#include "qdl/packs/CryptBits.h"
#include "qdl/packs/Hash.h"

XAL_IMPLEMENT_CLASS(TMAC)

void TMAC::Overwrite() {
    for (char v : {char(0xAA), char(0x55)})
        std::memset(FPassword.data(), v, FPassword.size());
    WipeBytes(FPassword.data(), FPassword.size());
}

void TMAC::ReleaseResources() {
    Overwrite();
    FPassword.clear();
    TProtection::ReleaseResources();
}

void TMAC::SetPassword(const std::string& password) {
    // Overwritten first, since the assignment may free the old buffer.
    Overwrite();
    FPassword = password;
}

void TMAC::BeginHash(THash* hash) {
    // Uses the hash's own class, so the prefix matches its digest size.
    std::string d = THash::CalcBytes(hash->GetClassType(), FPassword);
    hash->Update(d.data(), int64_t(d.size()));
    WipeBytes(d.data(), d.size());
}

void TMAC::EndHash(THash* hash) {
    if (GetChain()) GetChain()->ProcessBuffer(hash->GetDigest(), hash->DigestSize(), TProtectAction::ptaScramble);
}
