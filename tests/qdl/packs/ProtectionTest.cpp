/*
 * Drives a Blowfish cipher and a RipeMD256 hash through their text, buffer, stream and file calls
 * and checks that the results agree. Objects come from NewCipher or NewHash and go back through
 * Release at the end of each test. Progress reports arrive through a callback set for the whole
 * program, so the test that installs one removes it again.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Stream.h"
#include "platform/TempFolder.h"
#include "qdl/packs/Cipher_Blowfish.h"
#include "qdl/packs/Hash_RipeMD256.h"

namespace {

// Binary mode keeps line ends as stored. A file that cannot be opened gives an empty string, not
// an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// The temporary stream is destroyed at the end of the statement, so the bytes are on file before
// the next call opens it.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// At namespace scope because the progress lambda captures nothing and can reach only static data.
std::vector<std::pair<int64_t, int64_t>> gProgress;

// Each action starts from the vector again, so one cipher codes any number of texts.
TEST(Protection, TextActionsOfACipher) {
    TCipher_Blowfish* c = NewCipher<TCipher_Blowfish>("text key");
    const std::string coded = c->ProcessText("attack at dawn", TProtectAction::ptaEncode, kFormatHEX);
    // 14 bytes give 28 hex digits, so coding adds no padding up to the 8-byte block.
    EXPECT_EQ(coded.size(), 28u);
    EXPECT_EQ(c->ProcessText("attack at dawn", TProtectAction::ptaEncode, kFormatHEX), coded);
    EXPECT_EQ(c->ProcessText(coded, TProtectAction::ptaDecode, kFormatHEX), "attack at dawn");
    // The same bytes as the buffer form from a fresh cipher.
    TCipher_Blowfish* fresh = NewCipher<TCipher_Blowfish>("text key");
    std::string b = "attack at dawn";
    // Source and destination are the same buffer, so coding in place must work.
    fresh->EncodeBuffer(b.data(), b.data(), int64_t(b.size()));
    EXPECT_EQ(BinaryToFormatText(b, kFormatHEX), coded);
    fresh->Release();
    // An action left out of the set passes the data on unchanged.
    c->SetActions(kAllProtectActions & ~ProtectActionBit(TProtectAction::ptaEncode));
    EXPECT_EQ(c->ProcessText("plain", TProtectAction::ptaEncode, kFormatCopy), "plain");
    c->Release();
}

TEST(Protection, StreamActionsReportProgressInPieces) {
    gProgress.clear();
    SetProtectionProgress([](int64_t pos, int64_t total) { gProgress.push_back({pos, total}); });
    TMemoryStream s;
    const std::string data(5000, 'z');
    s.WriteBuffer(data.data(), data.size());
    TCipher_Blowfish* c = NewCipher<TCipher_Blowfish>("k");
    // The write left the stream at its end, yet -1 takes in all 5000 bytes, as the reported total
    // shows.
    c->ProcessStream(s, &s, -1, TProtectAction::ptaEncode);
    // Removed before the decoding below, whose reports would otherwise join the expected list.
    SetProtectionProgress(nullptr);
    // A report at the start, one after 4096 bytes, one after the remaining 904, then a closing
    // pair of zeros.
    const std::vector<std::pair<int64_t, int64_t>> expected = {{0, 5000}, {4096, 5000}, {5000, 5000}, {0, 0}};
    EXPECT_EQ(gProgress, expected);
    EXPECT_NE(std::string(reinterpret_cast<char*>(s.Memory()), 5000), data);
    c->ProcessStream(s, &s, -1, TProtectAction::ptaDecode);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.Memory()), 5000), data);
    c->Release();
}

// A hash's ptaCalc reads the data only and leaves the digest.
TEST(Protection, HashCalcOverAStream) {
    TMemoryStream s;
    s.WriteBuffer("abc", 3);
    THash* h = NewHash(THash_RipeMD256::StaticClass());
    // No destination is needed, since calculating writes no data.
    h->ProcessStream(s, nullptr, -1, TProtectAction::ptaCalc);
    EXPECT_EQ(BinaryToFormatText(h->DigestBytes(), kFormatHEXL),
              "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.Memory()), 3), "abc");
    h->Release();
}

TEST(Protection, FilesInPlaceOrIntoAnother) {
    TTempFolder dir;
    const std::string src = dir / "plain.bin", dst = dir / "coded.bin";
    WriteFile(src, "file content, a little longer than one block");
    TCipher_Blowfish* c = NewCipher<TCipher_Blowfish>("file key");
    c->ProcessFile(src, dst, TProtectAction::ptaEncode);
    EXPECT_EQ(ReadFile(src), "file content, a little longer than one block");
    const std::string coded = ReadFile(dst);
    // As long as the plain text, though 44 is not a multiple of the block size.
    EXPECT_EQ(coded.size(), 44u);
    c->ProcessFile(dst, "  ", TProtectAction::ptaDecode);  // blank: in place
    EXPECT_EQ(ReadFile(dst), ReadFile(src));
    c->ProcessFile(dst, dst, TProtectAction::ptaCalc);  // reads only
    EXPECT_EQ(ReadFile(dst), ReadFile(src));
    EXPECT_THROW(c->ProcessFile(dir / "missing", dst, TProtectAction::ptaEncode), EStreamError);
    c->Release();
}

}  // namespace
