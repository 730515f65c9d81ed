/*
 * Implements what the digest classes share: one-shot digests, the protection actions built on
 * them, and a registry of hash classes. A digest runs through Reset, Update and Finish and is then
 * read with DigestBytes; the algorithm supplies ResetState, Update and FinishState, while Reset
 * and Finish add the chained object's part. BeginCoding, ProcessBlock and EndCoding drive the same
 * steps for buffers and also call the base class. Scrambling, wiping and the key stream compute
 * their digests in separate hash objects.
 */
#include "qdl/packs/Hash.h"

#include <algorithm>
#include <vector>

#include "foundation/text/TextCase.h"
#include "qdl/packs/Cipher.h"
#include "qdl/packs/CryptBits.h"
#include "qdl/packs/Hash_MD4.h"
#include "qdl/packs/Hash_RipeMD256.h"
#include "qdl/packs/MAC.h"

XAL_IMPLEMENT_CLASS(THash)

namespace {
struct TRegistered {
    std::string Name;
    TXalClassRef Class;
};
// A local static, so the list exists from the first call, even one made while other globals are
// being built.
std::vector<TRegistered>& HashRegistry() {
    static std::vector<TRegistered> list = {{"MD4", THash_MD4::StaticClass()},
                                            {"RipeMD256", THash_RipeMD256::StaticClass()}};
    return list;
}
// Cuts after the first underscore: "THash_MD4" gives "MD4", and a name without one stays whole.
std::string WithoutPrefix(const std::string& name) {
    const size_t u = name.find('_');
    return u == std::string::npos ? name : name.substr(u + 1);
}

// Runs f over the buffer in pieces of the digest size.
template <class F> void ForEachPiece(uint8_t* p, int64_t size, int32_t piece, F f) {
    // The last piece may be short: 40 bytes in pieces of 16 give 16, 16 and 8. An empty buffer
    // never calls f; piece must be above zero.
    for (int64_t at = 0; at < size; at += piece) f(p + at, size_t(std::min<int64_t>(piece, size - at)));
}
}  // namespace

THash* NewHash(TXalClassRef hashClass) {
    // The inheritance test is what makes the static_cast below valid.
    if (!hashClass || !hashClass->InheritsFrom(THash::StaticClass()) || hashClass->IsAbstract())
        throw EProtection((hashClass ? hashClass->ClassName() : std::string("nil")) + " is not a hash class");
    return static_cast<THash*>(hashClass->Create());
}

void THash::ReleaseResources() {
    // Wiped before the base releases its part, while the digest can still be reached; there may be
    // none.
    if (uint8_t* d = GetDigest()) WipeBytes(d, size_t(DigestSize()));
    TProtection::ReleaseResources();
}

bool THash::SelfTest() const {
    const TSelfTestData t = SelfTestData();
    return BinaryToFormatText(CalcBytes(GetClassType(), t.Message), kFormatHEXL) == t.DigestHex;
}

void THash::Reset() {
    ResetState();
    // The MAC comes after ResetState, which would otherwise discard what it feeds into the digest.
    if (auto* mac = dynamic_cast<TMAC*>(GetChain())) mac->BeginHash(this);
}

void THash::Finish() {
    FinishState();
    // A MAC works on the whole hash object; another chained object is given just the finished
    // digest's buffer to scramble.
    if (auto* mac = dynamic_cast<TMAC*>(GetChain())) mac->EndHash(this);
    else if (GetChain()) GetChain()->ProcessBuffer(GetDigest(), DigestSize(), TProtectAction::ptaScramble);
}

std::string THash::DigestBytes() { return std::string(reinterpret_cast<const char*>(GetDigest()), size_t(DigestSize())); }

void THash::BeginCoding(TProtectAction action) {
    Reset();
    if (action == TProtectAction::ptaWipe) RandomXorBuffer(TimeSeed(), GetDigest(), DigestSize());
    TProtection::BeginCoding(action);
}

void THash::EndCoding(TProtectAction action) {
    // Only a calculation needs the digest afterwards; the other actions go back to the starting
    // state.
    if (action == TProtectAction::ptaCalc) Finish(); else Reset();
    TProtection::EndCoding(action);
}

void THash::ProcessBlock(void* buffer, int64_t size, TProtectAction action) {
    auto* p = static_cast<uint8_t*>(buffer);
    // Decoding runs the base's step last and every other action runs it first, so decoding undoes
    // the steps in reverse order.
    if (action != TProtectAction::ptaDecode) TProtection::ProcessBlock(buffer, size, action);
    if (HasAction(action)) {
        switch (action) {
            case TProtectAction::ptaCalc:
                Update(buffer, size);
                break;
            case TProtectAction::ptaScramble:
            case TProtectAction::ptaWipe:
                ForEachPiece(p, size, DigestSize(), [this](uint8_t* piece, size_t n) {
                    const std::string d = CalcBytes(GetClassType(), std::string_view(reinterpret_cast<char*>(piece), n));
                    // n never exceeds the digest size, so a short last piece takes the first n
                    // bytes of its digest.
                    std::copy_n(d.begin(), n, piece);
                });
                break;
            default: {
                // A key stream: each piece takes the digest of the one before, from the running digest.
                std::string key = DigestBytes();
                // The key is hashed before its first use, so the first piece is combined with the
                // digest of the running digest, not with that digest itself. XOR is its own
                // inverse: encoding and decoding share this branch and need the same running
                // digest at the start.
                ForEachPiece(p, size, DigestSize(), [this, &key](uint8_t* piece, size_t n) {
                    key = CalcBytes(GetClassType(), key);
                    XorBuffers(piece, key.data(), n, piece);
                });
                WipeBytes(key.data(), key.size());
                break;
            }
        }
    }
    if (action == TProtectAction::ptaDecode) TProtection::ProcessBlock(buffer, size, action);
}

std::string THash::CalcBytes(TXalClassRef hashClass, std::string_view bytes) {
    THash* h = NewHash(hashClass);
    h->Reset();
    h->Update(bytes.data(), int64_t(bytes.size()));
    h->Finish();
    std::string d = h->DigestBytes();
    h->Release();
    return d;
}

std::string THash::CalcText(TXalClassRef hashClass, std::string_view text, TProtection* chain, int32_t formatId) {
    THash* h = NewHash(hashClass);
    std::string d;
    // Chained objects take part in these calls and may throw; the hash is released before the
    // exception goes on.
    try {
        if (chain) h->SetChain(chain);
        h->Reset();
        h->Update(text.data(), int64_t(text.size()));
        h->Finish();
        d = h->DigestBytes();
    } catch (...) {
        h->Release();
        throw;
    }
    h->Release();
    return BinaryToFormatText(d, formatId);
}

// ---- registry ----
void RegisterHashClass(TXalClassRef cls, const std::string& name) {
    if (!cls) return;
    const std::string n = name.empty() ? GetShortClassName(cls) : name;
    // Registering a class again renames its entry instead of adding a second one.
    for (auto& r : HashRegistry())
        if (r.Class == cls) {
            r.Name = n;
            return;
        }
    HashRegistry().push_back({n, cls});
}

TXalClassRef FindHashClass(const std::string& name) {
    const std::string n = WithoutPrefix(name);
    // Short class names are tried over the whole list before registered names, so they win a
    // clash. Registered names are compared with the full name as well, which lets one containing
    // an underscore be found.
    for (const auto& r : HashRegistry())
        if (XalSameTextAZ(GetShortClassName(r.Class), n)) return r.Class;
    for (const auto& r : HashRegistry())
        if (XalSameTextAZ(r.Name, name) || XalSameTextAZ(r.Name, n)) return r.Class;
    return nullptr;
}

std::string GetHashClassName(TXalClassRef cls) {
    for (const auto& r : HashRegistry())
        if (r.Class == cls) return r.Name;
    // A class that was never registered still gets a name.
    return GetShortClassName(cls);
}
