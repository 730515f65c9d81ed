/*
 * Turns a subclass's one-block functions into coding of buffers, streams and protection chains of
 * any length. InitKey or Init must come first: they schedule the key and set the starting vector.
 * EncodeBuffer and DecodeBuffer then go through Code, which handles whole blocks or single bytes
 * by mode and leaves a remainder to CodeTail. FFeedback carries the chaining state from one call
 * to the next, so decoding must start from the same feedback as encoding did; ResetFeedback
 * returns it to the vector. A registry at the end finds cipher classes by name.
 */
#include "qdl/packs/Cipher.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "foundation/text/TextCase.h"
#include "platform/Stream.h"
#include "qdl/packs/Cipher_Blowfish.h"
#include "qdl/packs/CryptBits.h"
#include "qdl/packs/Hash.h"
#include "qdl/packs/Hash_RipeMD256.h"

XAL_IMPLEMENT_CLASS(TCipher)

namespace {

// Blocks are at most this long; the scratch blocks below live on the stack.
constexpr int32_t kMaxBlock = 32;

struct TRegistered {
    std::string Name;
    TXalClassRef Class;
};
// The list is built on the first call, so Blowfish is already in it whichever registry function
// runs first.
std::vector<TRegistered>& CipherRegistry() {
    static std::vector<TRegistered> list = {{"Blowfish", TCipher_Blowfish::StaticClass()}};
    return list;
}

// Drops the oldest byte at the front and appends the new one: with a block of 8, bytes 1 to 7 move
// to 0 to 6 and the new byte lands at 7. The ranges overlap, hence memmove.
void ShiftIn(uint8_t* f, int32_t b, uint8_t last) {
    std::memmove(f, f + 1, size_t(b - 1));
    f[b - 1] = last;
}

// Windows-1252 bytes 0x80..0x9F; 0 marks the holes, which stand for themselves.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte of a code point in Windows-1252, -1 when the page has none.
int Cp1252Byte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    // 0x20AC sits at index 0 and gives byte 0x80. Index 1 is a hole, so only code point 0x81 gives
    // 0x81. Code point 0x80 itself matches nothing and ends as -1.
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] ? kCp1252High[i] == cp : cp == char32_t(0x80 + i)) return 0x80 + i;
    return -1;
}

}  // namespace

// The conversion is all or nothing: one malformed sequence or one character outside the code page
// returns the original bytes, never a mixture. The bytes C3 A9 decode to 0xE9 and come out as the
// single byte E9. Any change to this result changes the key derived from the same pass-phrase.
std::string PassPhraseBytes(const std::string& passPhrase) {
    std::string out;
    out.reserve(passPhrase.size());
    const auto* s = reinterpret_cast<const unsigned char*>(passPhrase.data());
    const size_t n = passPhrase.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = s[i];
        // The lead byte's top bits give the sequence length; 0 marks a byte that cannot start one,
        // such as a stray continuation byte.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!len || i + size_t(len) > n) return passPhrase;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return passPhrase;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        const int b = Cp1252Byte(cp);
        if (b < 0) return passPhrase;
        out += char(b);
        i += size_t(len);
    }
    return out;
}

// ---- set-up and state ----
void TCipher::AfterConstruction() {
    TProtection::AfterConstruction();
    FHashClass = THash_RipeMD256::StaticClass();
    const TSizes s = GetSizes();
    // A block longer than kMaxBlock would overrun the stack scratch arrays in Code and CodeTail,
    // and a block size of 0 would make the remainder there a division by zero.
    if (s.BlockSize <= 0 || s.BlockSize > kMaxBlock || s.KeySize < 0 || s.UserSize < 0)
        throw ECipherException(ClassName() + " gives impossible sizes", 0);
    FBlockSize = s.BlockSize;
    FKeySize = s.KeySize;
    FUserSize = s.UserSize;
    FVector.assign(size_t(FBlockSize), 0);
    FFeedback.assign(size_t(FBlockSize), 0);
    FBuffer.assign(size_t(FBlockSize), 0);
    // Bytes are rounded up to words, plus one spare: 10 bytes take 3 + 1 words. The spare word
    // keeps the array non-empty when the schedule size is 0.
    FUserData.reset(new uint32_t[size_t(FUserSize + 3) / 4 + 1]());
    ClearState();
}

void TCipher::ReleaseResources() {
    ClearState();
    if (FHashObject) {
        FHashObject->Release();
        FHashObject = nullptr;
    }
    TProtection::ReleaseResources();
}

void TCipher::SetFlag(int bit, bool on) {
    if (on) FCipherFlags |= (1u << bit); else FCipherFlags &= ~(1u << bit);
}

void TCipher::ClearState() {
    SetFlag(kFlagKeyFromPassPhrase, false);
    SetFlag(kFlagInitialized, false);
    // Each block is overwritten with alternating patterns before it settles.
    const size_t user = size_t(FUserSize);
    for (uint8_t v : {uint8_t(0xAA), uint8_t(0x55)}) {
        std::fill(FVector.begin(), FVector.end(), v);
        std::fill(FFeedback.begin(), FFeedback.end(), v);
        std::fill(FBuffer.begin(), FBuffer.end(), v);
        if (user) std::memset(UserData(), v, user);
    }
    // All ones is the resting value that SetVector enciphers when Init is given no vector, so
    // changing it would change the output of every cipher keyed that way.
    std::fill(FVector.begin(), FVector.end(), 0xFF);
    std::fill(FFeedback.begin(), FFeedback.end(), 0xFF);
    WipeBytes(FBuffer.data(), FBuffer.size());
    if (user) WipeBytes(UserData(), user);
}

// Drops the old key and state before the new length is used, then clamps the length: with a
// longest key of 16, 20 becomes 16 and -1 becomes 0.
int32_t TCipher::CheckKeySize(int32_t length) {
    SetFlag(kFlagInitialized, false);
    ClearState();
    if (length < 0) length = 0;
    if (length > FKeySize) length = FKeySize;
    return length;
}

void TCipher::SetVector(const uint8_t* vector) {
    if (vector) std::memcpy(FVector.data(), vector, size_t(FBlockSize));
    else EncodeBlock(FVector.data());
    FFeedback = FVector;
    SetFlag(kFlagInitialized, true);
}

void TCipher::ResetFeedback() {
    if (FFeedback != FVector) {
        FBuffer = FFeedback;
        FFeedback = FVector;
    }
}

void TCipher::Init(const void* key, int32_t keyLength, const uint8_t* vector) {
    keyLength = CheckKeySize(keyLength);
    // The schedule must come after CheckKeySize, which wipes it, and before SetVector, which may
    // encipher a block with it.
    ScheduleKey(static_cast<const uint8_t*>(key), keyLength);
    SetVector(vector);
}

void TCipher::SetHashClass(TXalClassRef hashClass) {
    // Naming the current class again keeps the hash object; null selects the default. A change
    // affects only later InitKey calls, as the scheduled key stays as it is.
    if (hashClass == FHashClass) return;
    FHashClass = hashClass ? hashClass : THash_RipeMD256::StaticClass();
    if (FHashObject) {
        FHashObject->Release();
        FHashObject = nullptr;
    }
}

THash* TCipher::GetKeyHash() {
    // Created on first need and owned by the cipher, which releases it when the class changes or
    // its resources are released.
    if (!FHashObject) FHashObject = NewHash(FHashClass);
    return FHashObject;
}

void TCipher::InitKey(const std::string& passPhrase, const uint8_t* vector) {
    THash* hash = GetKeyHash();
    std::string bytes = PassPhraseBytes(passPhrase);
    hash->Reset();
    hash->Update(bytes.data(), int64_t(bytes.size()));
    hash->Finish();
    WipeBytes(bytes.data(), bytes.size());
    uint8_t* digest = hash->GetDigest();
    const int32_t size = hash->DigestSize();
    // The shorter of the two lengths counts: a 32-byte digest with a longest key of 16 keys the
    // cipher with its first 16 bytes.
    Init(digest, std::min(FKeySize, size), vector);
    EncodeBuffer(digest, digest, size);
    // The MAC modes write nothing back, so the enciphering above leaves the digest readable:
    // the hash forgets it and its state.
    hash->Reset();
    WipeBytes(digest, size_t(size));
    // Enciphering the digest moved the feedback on; without this reset the first data would be
    // coded from that later state.
    ResetFeedback();
    // Set last because Init clears this flag through ClearState.
    SetFlag(kFlagKeyFromPassPhrase, true);
}

bool TCipher::SelfTest() const {
    const TSelfTestData t = SelfTestData();
    auto* c = static_cast<TCipher*>(GetClassType()->Create());
    bool ok = false;
    try {
        c->Init(t.Key.data(), int32_t(t.Key.size()));
        std::vector<uint8_t> block = t.Plain;
        // The block functions are called directly, so the mode and vector play no part in the
        // result. Working on a separate instance keeps this object's key and feedback as they
        // were.
        c->EncodeBlock(block.data());
        ok = block == t.Cipher;
        c->DecodeBlock(block.data());
        ok = ok && block == t.Plain;
    } catch (...) {
        c->Release();
        throw;
    }
    c->Release();
    return ok;
}

// ---- coding ----
void TCipher::RequireInitialized() const {
    if (!GetFlag(kFlagInitialized))
        throw ECipherException(ClassName() + " is not initialized call Init() or InitKey() before.",
                               kCipherNotInitialized);
}

void TCipher::EncodeBuffer(const void* source, void* dest, int64_t length) {
    // The key check comes before the length check, so even an empty call throws when no key is
    // set.
    RequireInitialized();
    if (length > 0) Code(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(dest), length, true);
}

void TCipher::DecodeBuffer(const void* source, void* dest, int64_t length) {
    RequireInitialized();
    if (length > 0) Code(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(dest), length, false);
}

void TCipher::Code(const uint8_t* src, uint8_t* dst, int64_t length, bool encode) {
    const int32_t b = FBlockSize;
    uint8_t* F = FFeedback.data();
    uint8_t* B = FBuffer.data();
    std::array<uint8_t, kMaxBlock> T{}, C{};

    switch (FMode) {
        case TCipherMode::cmCFB:
        case TCipherMode::cmOFB:
        case TCipherMode::cmCFBMAC:
            // These modes work byte by byte and need no tail step. Each byte costs one block
            // enciphering, and only the first byte of the result is used. The block function runs
            // forwards in both directions, so DecodeBlock is not needed here.
            for (int64_t i = 0; i < length; ++i) {
                std::memcpy(B, F, size_t(b));
                EncodeBlock(B);
                // Read before the output is written, since both may be the same buffer.
                const uint8_t in = src[i];
                if (FMode == TCipherMode::cmOFB) {
                    dst[i] = uint8_t(in ^ B[0]);
                    // The feedback takes the key stream byte, not the data, so encoding and
                    // decoding are the same operation.
                    ShiftIn(F, b, B[0]);
                } else if (FMode == TCipherMode::cmCFBMAC) {
                    ShiftIn(F, b, uint8_t(in ^ B[0]));
                } else if (encode) {
                    const uint8_t c = uint8_t(in ^ B[0]);
                    ShiftIn(F, b, c);
                    dst[i] = c;
                } else {
                    // Both directions must shift in the cipher byte, which when decoding is the
                    // input. With key stream 0x5A, plain 0x41 becomes 0x1B; decoding shifts in
                    // that 0x1B and gets 0x41 back.
                    ShiftIn(F, b, in);
                    dst[i] = uint8_t(in ^ B[0]);
                }
            }
            return;
        default:
            break;
    }

    // With a block of 8, 20 bytes give 16 in whole blocks and a tail of 4.
    const int64_t whole = length - length % b;
    for (int64_t at = 0; at < whole; at += b) {
        const uint8_t* p = src + at;
        uint8_t* q = dst + at;
        switch (FMode) {
            case TCipherMode::cmCTS:
            case TCipherMode::cmCBC:
                if (encode) {
                    XorBuffers(p, F, size_t(b), T.data());
                    EncodeBlock(T.data());
                    std::memcpy(q, T.data(), size_t(b));
                    // CTS folds the cipher block into the feedback where CBC replaces it: feedback
                    // 0x0F and cipher byte 0x30 leave 0x3F in CTS and 0x30 in CBC.
                    if (FMode == TCipherMode::cmCTS) XorBuffers(F, T.data(), size_t(b), F);
                    else std::memcpy(F, T.data(), size_t(b));
                } else {
                    std::memcpy(C.data(), p, size_t(b));  // dst may be src
                    std::memcpy(T.data(), p, size_t(b));
                    DecodeBlock(T.data());
                    XorBuffers(T.data(), F, size_t(b), q);
                    if (FMode == TCipherMode::cmCTS) XorBuffers(F, C.data(), size_t(b), F);
                    else std::memcpy(F, C.data(), size_t(b));
                }
                break;
            case TCipherMode::cmECB:
                std::memcpy(T.data(), p, size_t(b));
                if (encode) EncodeBlock(T.data()); else DecodeBlock(T.data());
                std::memcpy(q, T.data(), size_t(b));
                break;
            case TCipherMode::cmCTSMAC:
            case TCipherMode::cmCBCMAC:
                // The result gathers in the feedback alone; the destination is not written, and
                // the direction makes no difference.
                XorBuffers(p, F, size_t(b), T.data());
                EncodeBlock(T.data());
                if (FMode == TCipherMode::cmCTSMAC) XorBuffers(F, T.data(), size_t(b), F);
                else std::memcpy(F, T.data(), size_t(b));
                break;
            default:
                break;
        }
    }
    // The tail step closes each call, so with a block of 8, 20 bytes sent as 10 and 10 come out
    // differently from one call. Decoding must cut the data at the same places, unless the cuts
    // fall on block boundaries.
    if (whole < length) CodeTail(src + whole, dst + whole, length - whole, encode);
}

void TCipher::CodeTail(const uint8_t* src, uint8_t* dst, int64_t length, bool encode) {
    (void)encode;  // every tail rule is its own inverse
    const int32_t b = FBlockSize;
    const size_t n = size_t(length);
    uint8_t* F = FFeedback.data();
    uint8_t* B = FBuffer.data();
    switch (FMode) {
        case TCipherMode::cmCTS:
        case TCipherMode::cmCBC:
            std::memcpy(B, F, size_t(b));
            EncodeBlock(B);
            XorBuffers(src, B, n, dst);
            // The whole key stream block is folded in, not the data, so encoding and decoding
            // leave the same feedback.
            XorBuffers(F, B, size_t(b), F);
            break;
        case TCipherMode::cmECB:
            // A key stream from the feedback, which ECB leaves alone: deciphers back, unlike
            // a tail enciphered over stale scratch bytes.
            std::memcpy(B, F, size_t(b));
            EncodeBlock(B);
            XorBuffers(src, B, n, dst);
            break;
        case TCipherMode::cmCTSMAC:
        case TCipherMode::cmCBCMAC: {
            // The tail joins the MAC as one more block, padded with zeros and marked with its
            // length, so every byte counts and tails of different lengths differ.
            std::array<uint8_t, kMaxBlock> T{};
            std::memcpy(T.data(), src, n);
            // A tail is shorter than a block, so this byte is padding: 3 bytes in a block of 8
            // fill positions 0 to 2, and position 7 becomes 3.
            T[size_t(b - 1)] ^= uint8_t(n);
            XorBuffers(T.data(), F, size_t(b), T.data());
            EncodeBlock(T.data());
            if (FMode == TCipherMode::cmCTSMAC) XorBuffers(F, T.data(), size_t(b), F);
            else std::memcpy(F, T.data(), size_t(b));
            break;
        }
        default:
            break;
    }
}

// The feedback is not reset here, so a stream continues from wherever the last coding left it.
void TCipher::CipherStream(TStream& source, TStream& dest, bool encode, int64_t size) {
    RequireInitialized();
    if (size < 0) {
        source.SetPosition(0);
        size = source.GetSize();
    }
    const bool mac = IsMacMode();
    // Both positions are tracked here and set before each access, because one stream serving as
    // source and destination has only a single position.
    int64_t readAt = source.GetPosition();
    int64_t writeAt = mac ? 0 : dest.GetPosition();
    const int64_t total = size;
    std::vector<uint8_t> piece(static_cast<size_t>(kProtectionPieceSize));
    ReportProtectionProgress(0, total);
    while (size > 0) {
        source.SetPosition(readAt);
        // Each piece read is a separate buffer call, so one that is not a multiple of the block
        // gets its own tail step in the block modes.
        const size_t n = source.Read(piece.data(), size_t(std::min(size, kProtectionPieceSize)));
        // A source that ends early stops the loop without an error; what was read up to then has
        // been coded.
        if (n == 0) break;
        readAt += int64_t(n);
        size -= int64_t(n);
        if (mac || encode) EncodeBuffer(piece.data(), piece.data(), int64_t(n));
        else DecodeBuffer(piece.data(), piece.data(), int64_t(n));
        if (!mac) {
            dest.SetPosition(writeAt);
            dest.WriteBuffer(piece.data(), n);
            writeAt += int64_t(n);
        }
        ReportProtectionProgress(total - size, total);
    }
    WipeBytes(piece.data(), piece.size());
    ReportProtectionProgress(0, 0);
}

void TCipher::EncodeStream(TStream& source, TStream& dest, int64_t size) { CipherStream(source, dest, true, size); }
void TCipher::DecodeStream(TStream& source, TStream& dest, int64_t size) { CipherStream(source, dest, false, size); }

// ---- protection actions ----
void TCipher::PrepareFeedback(TProtectAction action) {
    if (action == TProtectAction::ptaWipe) {
        std::array<uint8_t, kMaxBlock> noise{};
        RandomXorBuffer(TimeSeed(), noise.data(), FBlockSize);
        XorBuffers(FFeedback.data(), noise.data(), size_t(FBlockSize), FFeedback.data());
    } else if (action != TProtectAction::ptaCalc) {
        ResetFeedback();
    }
}

void TCipher::BeginCoding(TProtectAction action) {
    RequireInitialized();
    PrepareFeedback(action);
    TProtection::BeginCoding(action);
}

void TCipher::EndCoding(TProtectAction action) {
    // After ptaCalc the feedback is kept, so a computed MAC can still be read through Feedback().
    PrepareFeedback(action);
    TProtection::EndCoding(action);
}

void TCipher::ProcessBlock(void* buffer, int64_t size, TProtectAction action) {
    // Decoding runs this cipher before the base class's step and the other actions run it after,
    // so decoding undoes the two in reverse order.
    if (action == TProtectAction::ptaDecode) {
        if (HasAction(action)) DecodeBuffer(buffer, buffer, size);
        TProtection::ProcessBlock(buffer, size, action);
    } else {
        TProtection::ProcessBlock(buffer, size, action);
        if (HasAction(action)) EncodeBuffer(buffer, buffer, size);
    }
}

// ---- registry ----
std::string GetShortClassName(TXalClassRef cls) {
    if (!cls) return {};
    const std::string& n = cls->ClassName();
    const size_t u = n.find('_');
    return u == std::string::npos ? n : n.substr(u + 1);
}

namespace {
// The same cut as for class names, so "TCipher_Blowfish" and "Blowfish" look up the same entry.
std::string WithoutPrefix(const std::string& name) {
    const size_t u = name.find('_');
    return u == std::string::npos ? name : name.substr(u + 1);
}
}  // namespace

void RegisterCipherClass(TXalClassRef cls, const std::string& name) {
    if (!cls) return;
    auto& list = CipherRegistry();
    const std::string n = name.empty() ? GetShortClassName(cls) : name;
    // Entries are matched by class, not name, so two classes may share a name; a look-up by it
    // then returns the earlier one.
    for (auto& r : list)
        if (r.Class == cls) {
            r.Name = n;
            return;
        }
    list.push_back({n, cls});
}

TXalClassRef FindCipherClass(const std::string& name) {
    const std::string n = WithoutPrefix(name);
    // Short class names are tried across the whole list first, so a registered name cannot hide
    // another class's short name.
    for (const auto& r : CipherRegistry())
        if (XalSameTextAZ(GetShortClassName(r.Class), n)) return r.Class;
    // The full name is tried as well as the cut one: an entry registered as "My_Cipher" would not
    // match "Cipher" alone.
    for (const auto& r : CipherRegistry())
        if (XalSameTextAZ(r.Name, name) || XalSameTextAZ(r.Name, n)) return r.Class;
    return nullptr;
}

std::string GetCipherClassName(TXalClassRef cls) {
    for (const auto& r : CipherRegistry())
        if (r.Class == cls) return r.Name;
    return GetShortClassName(cls);
}
