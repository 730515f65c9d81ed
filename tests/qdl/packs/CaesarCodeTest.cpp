/*
 * Checks the byte substitution, the keys that settings can override, and the scrambler for fixed
 * strings. Substitution is tested on buffers and streams, and a refused table must leave the
 * current one in force. Key changes take two steps: a setting is written, then ReloadDataPackKeys
 * makes it visible to the readers. The settings and the substitution object outlive a single test,
 * so what one test changes can reach the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/XalUtils.h"
#include "qdl/packs/CaesarCode.h"
#include "qdl/packs/DataPackKeys.h"
#include "qdl/packs/StaticStringCrypter.h"
#include "qdl/packs/StringFormat.h"

namespace {

TEST(CaesarCode, EveryByteValueComesBack) {
    uint8_t all[256];
    for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
    TCaesarCode* c = CaesarCode();
    EXPECT_TRUE(IsBytePermutation(c->Forward()));
    c->EncodeBuffer(all, 256);
    int moved = 0;
    for (int i = 0; i < 256; ++i) moved += all[i] != i;
    // A permutation may leave some bytes where they are, so the test asks for more than 200 of 256
    // to move, not for the full count.
    EXPECT_GT(moved, 200);
    c->DecodeBuffer(all, 256);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(all[i], i);
}

TEST(CaesarCode, StreamsAreSubstitutedInPlaceAndKeepTheirPosition) {
    TXalMemoryStream* s = new TXalMemoryStream(5);
    std::memcpy(s->Memory(), "hello", 5);
    // A position in the middle shows that coding covers the whole stream: the byte at 0, before
    // the position, must be substituted too.
    s->SetPosition(3);
    CaesarCode()->EncodeStream(*s);
    EXPECT_EQ(s->GetPosition(), 3);
    EXPECT_NE(std::string(reinterpret_cast<char*>(s->Memory()), 5), "hello");
    EXPECT_EQ(s->Memory()[0], CaesarCode()->Forward()['h']);
    CaesarCode()->DecodeStream(*s);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s->Memory()), 5), "hello");
    XalFree(s);
}

TEST(CaesarCode, RefusesATableThatLosesBytes) {
    // A table of zeros maps each byte to 0, so no inverse could exist for decoding.
    std::array<uint8_t, 256> bad{};
    // Plain auto makes a copy here; a reference could end up comparing the table with itself.
    const auto before = CaesarCode()->Forward();
    EXPECT_THROW(CaesarCode()->SetTable(bad), EXalError);
    EXPECT_EQ(CaesarCode()->Forward(), before);
}

// The keys are settings with the built-in values as defaults; a table setting that is no
// permutation is ignored.
TEST(DataPackKeys, SettingsOverrideTheBuiltInKeys) {
    EXPECT_EQ(DefaultDataPackKeys().PassPhrase[0], "#09Z2JPX&pAjSR");
    EXPECT_EQ(DefaultDataPackKeys().PassPhrase[1], "Marbled Tides");
    ReloadDataPackKeys();
    EXPECT_EQ(DataPackPassPhrase(TDataPackPassPhrase::Header), "#09Z2JPX&pAjSR");
    EXPECT_EQ(DataPackKeys().Substitution, DefaultDataPackKeys().Substitution);

    std::array<uint8_t, 256> reversed{};
    // Mapping i to 255 - i is a permutation that can be checked by eye: 0 becomes 255 and 255
    // becomes 0.
    for (int i = 0; i < 256; ++i) reversed[size_t(i)] = uint8_t(255 - i);
    const std::string hex = BinaryToFormatText(std::string(reversed.begin(), reversed.end()), kFormatHEXL);
    ASSERT_TRUE(WriteUserSetting("Kardun\\DataPack", "PassPhraseRaw", "another phrase"));
    ASSERT_TRUE(WriteUserSetting("Kardun\\DataPack", "SubstitutionTable", hex));
    ReloadDataPackKeys();
    EXPECT_EQ(DataPackPassPhrase(TDataPackPassPhrase::Raw), "another phrase");
    // Overriding one phrase must not disturb the other.
    EXPECT_EQ(DataPackPassPhrase(TDataPackPassPhrase::Header), "#09Z2JPX&pAjSR");
    EXPECT_EQ(DataPackKeys().Substitution, reversed);

    // 512 zero digits decode to 256 bytes, the right length, so it is the permutation check that
    // rejects them.
    ASSERT_TRUE(WriteUserSetting("Kardun\\DataPack", "SubstitutionTable", std::string(512, '0')));
    ReloadDataPackKeys();
    EXPECT_EQ(DataPackKeys().Substitution, DefaultDataPackKeys().Substitution);

    // These writes put the built-in keys back in force, so later tests do not run with the
    // overrides.
    ASSERT_TRUE(WriteUserSetting("Kardun\\DataPack", "PassPhraseRaw", ""));
    ASSERT_TRUE(WriteUserSetting("Kardun\\DataPack", "SubstitutionTable", ""));
    ReloadDataPackKeys();
    EXPECT_EQ(DataPackPassPhrase(TDataPackPassPhrase::Raw), "Marbled Tides");
}

TEST(StaticStringCrypter, SameLengthAndItsOwnInverse) {
    TStaticStringCrypter* c = StaticStringCrypter();
    EXPECT_EQ(c->Unscramble(""), "");
    const std::string text = "-datapacker=1\t\xE9";
    // One method works in both directions, so scrambling is done by calling Unscramble on the
    // plain text.
    const std::string stored = c->Unscramble(text);
    EXPECT_EQ(stored.size(), text.size());
    EXPECT_NE(stored, text);
    EXPECT_EQ(c->Unscramble(stored), text);
    // The printable part, -datapacker=1, is 13 characters long, so index 13 is the tab and 14 the
    // last byte.
    EXPECT_EQ(stored.substr(13), "\t\xE9");  // outside the printable range: unchanged
}

}  // namespace
