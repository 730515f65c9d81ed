// The codecs: round trips of a batch, what each refuses from a peer, the codec number a machine
// may send with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "effects/properties/EffetAdditionalPropertyClasses.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "session/NetBatchFixture.h"
#include "session/launcher/SkullRingSessionData.h"
#include "units/UnitsClasses.h"
#include "units/anim/requests/EffetRequest.h"

namespace {

// A batch of two envelopes, the list the message task sends.
TNewList* NewBatch() {
    // The caller owns the batch and frees it whole with FreeDecodedObject. The two envelopes
    // differ in index, count and guarantee, so a field lost or swapped on the way shows up.
    auto* batch = XalNew<TNewList>();
    batch->Add(NewEnvelope(NewTestEffet("first", 7), 5, 1, false));
    batch->Add(NewEnvelope(NewTestEffet("second"), 5, 0, true));
    return batch;
}

// A failed encode is reported but does not stop the test, since a fatal assertion cannot be used
// in a function that returns a value; the caller then gets whatever bytes were written.
std::vector<uint8_t> Encoded(TQDLDatabaseCodec* codec, const std::vector<TSuperXalObject*>& objects) {
    std::vector<uint8_t> out;
    std::string reason;
    EXPECT_TRUE(codec->Encode(objects, out, reason)) << reason;
    return out;
}

}  // namespace

TEST(QDLDatabaseCodec, TheThreeCodecsAreFoundByNumber) {
    TNetCodecScope scope;
    ASSERT_EQ(scope.Codecs->GetCodecs().size(), 3u);
    const char* names[] = {"QDLText", "QDLBin_NonOptim", "QDLBin_Reseau"};
    const char* extensions[] = {"qdl", "qdlbin", "qdlbinreseau"};
    // Codec numbers start at 1 and the arrays at 0, hence id - 1: codec 3 is checked against
    // "QDLBin_Reseau". The numbers just outside the range, 0 and 4, must find nothing.
    for (int id = 1; id <= 3; ++id) {
        TQDLDatabaseCodec* c = FindCodec(id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetCodecId(), id);
        EXPECT_EQ(c->GetCodecName(), names[id - 1]);
        EXPECT_EQ(c->GetExtension(), extensions[id - 1]);
    }
    EXPECT_EQ(FindCodec(0), nullptr);
    EXPECT_EQ(FindCodec(4), nullptr);
}

TEST(QDLDatabaseCodec, BinaryFormsCarryABatchToAPeer) {
    TNetCodecScope scope;
    // Codec 1, the text form, is left out because DecodePeerPayload refuses it.
    for (int id : {2, 3}) {
        SCOPED_TRACE(id);
        TNewList* batch = NewBatch();
        const std::vector<uint8_t> bytes = Encoded(FindCodec(id), {batch});
        // The source goes before the decode, so what is read back has to stand on the bytes alone.
        FreeDecodedObject(batch);
        std::string reason;
        // The caller owns the decoded object, and one FreeDecodedObject on the list releases its
        // envelopes and their contents too.
        TSuperXalObject* back = FindCodec(id)->DecodePeerPayload(bytes.data(), bytes.size(), reason);
        ASSERT_NE(back, nullptr) << reason;
        auto* list = dynamic_cast<TNewList*>(back);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCount(), 2);
        auto* e = dynamic_cast<TMessageEnveloppe*>(list->GetItem(0));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->SenderID, 5);
        EXPECT_EQ(e->MessageIndex, 1);
        auto* content = dynamic_cast<TNetTestEffet*>(e->MessageContent);
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->Tag, "first");
        EXPECT_EQ(content->Count, 7);
        EXPECT_TRUE(dynamic_cast<TMessageEnveloppe*>(list->GetItem(1))->IsNonGuaranteed);
        FreeDecodedObject(back);
    }
}

TEST(QDLDatabaseCodec, ATextOf300CharactersTravelsOnlyInTheFileForm) {
    TNetCodecScope scope;
    TNewList* batch = XalNew<TNewList>();
    batch->Add(NewEnvelope(NewTestEffet(std::string(300, 'x')), 1, 1, false));
    std::vector<uint8_t> out;
    std::string reason;
    // Codec 3 has to refuse 300 characters with a reason that names its limit, 255, rather than
    // shorten the text; codec 2 then carries the same batch whole.
    EXPECT_FALSE(FindCodec(3)->Encode({batch}, out, reason));
    EXPECT_NE(reason.find("255"), std::string::npos) << reason;
    ASSERT_TRUE(FindCodec(2)->Encode({batch}, out, reason)) << reason;
    FreeDecodedObject(batch);
    TSuperXalObject* back = FindCodec(2)->DecodePeerPayload(out.data(), out.size(), reason);
    ASSERT_NE(back, nullptr) << reason;
    auto* e = dynamic_cast<TMessageEnveloppe*>(dynamic_cast<TNewList*>(back)->GetItem(0));
    EXPECT_EQ(dynamic_cast<TNetTestEffet*>(e->MessageContent)->Tag.size(), 300u);
    FreeDecodedObject(back);
}

// What a hostile peer may send, per codec: each is refused with a reason and leaves nothing
// behind (the leak checker sees the rest).
TEST(QDLDatabaseCodec, HostilePayloadsAreRefused) {
    TNetCodecScope scope;
    for (int id : {2, 3}) {
        SCOPED_TRACE(id);
        TQDLDatabaseCodec* codec = FindCodec(id);
        TNewList* batch = NewBatch();
        const std::vector<uint8_t> good = Encoded(codec, {batch});
        // The cases below cut at byte 5, cut at the half and overwrite bytes 0 and 1, so the
        // payload must be long enough for each of them.
        ASSERT_GT(good.size(), 16u);
        TNewList* second = NewBatch();
        // Two roots in one payload: each is acceptable alone, so only their number can cause the
        // refusal.
        const std::vector<uint8_t> two = Encoded(codec, {batch, second});
        FreeDecodedObject(batch);
        FreeDecodedObject(second);
        auto* smuggler = XalNew<TNewList>();
        auto* thing = XalNew<TNetForbiddenThing>();
        thing->Text = "rm -rf";
        smuggler->Add(thing);
        // Encoding this class succeeds; the allow-list is enforced when a peer's payload is read,
        // which is what the case below checks.
        const std::vector<uint8_t> forbidden = Encoded(codec, {smuggler});
        XalFree(thing);
        XalFree(smuggler);

        // Reason is a piece of text the refusal must contain. An empty one is found in any string,
        // so for those cases only the separate check that some reason was given counts.
        struct TCase {
            const char* Name;
            std::vector<uint8_t> Bytes;
            const char* Reason;
        };
        std::vector<TCase> cases = {
            {"empty", {}, ""},
            {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 5), ""},
            {"half a batch", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)), ""},
            {"two top-level objects", two, "top-level"},
            {"a class no peer may send", forbidden, "not allowed"},
        };
        std::vector<uint8_t> offsets = good;
        offsets[0] = 0xFF, offsets[1] = 0xFF;
        cases.push_back({"header offsets past the end", offsets, ""});
        // The valid payload is in the list only to be written out as a corpus seed; the loop skips
        // it before the refusal checks.
        cases.push_back({"good", good, ""});
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            // The fuzz target's seeds are these payloads, made with XAL_NET_CORPUS_OUT=<folder>.
            if (const char* out = std::getenv("XAL_NET_CORPUS_OUT")) {
                // For codec 2, "header cut" becomes batch_2_header_cut once its spaces are
                // replaced.
                std::string file = std::string(out) + "/batch_" + std::to_string(id) + "_" + c.Name;
                for (char& ch : file)
                    if (ch == ' ') ch = '_';
                std::ofstream f(file, std::ios::binary);
                // The seed's first byte carries the codec number above its lowest bit: 0x84 for
                // codec 2, 0x86 for codec 3. The payload follows it unchanged.
                f.put(char(0x80 | (id << 1)));
                f.write(reinterpret_cast<const char*>(c.Bytes.data()), std::streamsize(c.Bytes.size()));
            }
            if (std::string(c.Name) == "good") continue;
            std::string reason;
            TSuperXalObject* got = codec->DecodePeerPayload(c.Bytes.data(), c.Bytes.size(), reason);
            EXPECT_EQ(got, nullptr);
            // Reached only when the refusal failed; freeing the object keeps that failure from
            // also showing up as a leak.
            if (got) FreeDecodedObject(got);
            EXPECT_FALSE(reason.empty());
            EXPECT_NE(reason.find(c.Reason), std::string::npos) << reason;
        }
        // Every byte changed in turn: refused or read, never a crash or a leak.
        for (size_t i = 0; i < good.size(); ++i) {
            std::vector<uint8_t> bad = good;
            // The mask is not zero, so the byte always changes: 0x00 becomes 0xA5. Some changes
            // still leave a readable payload, so neither outcome is asserted and a decoded object
            // is simply freed.
            bad[i] = uint8_t(bad[i] ^ 0xA5);
            std::string reason;
            if (TSuperXalObject* got = codec->DecodePeerPayload(bad.data(), bad.size(), reason)) FreeDecodedObject(got);
        }
    }
    // The text form is never read from a peer, even when it is well formed.
    TNewList* batch = NewBatch();
    std::vector<uint8_t> text;
    std::string reason;
    ASSERT_TRUE(FindCodec(1)->Encode({batch}, text, reason)) << reason;
    FreeDecodedObject(batch);
    // Finding the class name shows that the text really holds the batch, so the refusal that
    // follows comes from the form and not from an empty payload.
    EXPECT_NE(std::string(text.begin(), text.end()).find("TNetTestEffet"), std::string::npos);
    EXPECT_EQ(FindCodec(1)->DecodePeerPayload(text.data(), text.size(), reason), nullptr);
    EXPECT_NE(reason.find("not read from a peer"), std::string::npos) << reason;
}

TEST(QDLDatabaseCodec, TheCodecNumberToSendWithIsRefusedUnlessPeersReadIt) {
    TNetCodecScope scope;
    std::string reason;
    // With no number given, codec 2 is the default.
    EXPECT_EQ(CodecForSending("", reason), FindCodec(2));
    EXPECT_EQ(CodecForSending("3", reason), FindCodec(3));
    // The whole text has to be a known number: "2x" is refused although it begins with a valid
    // one.
    for (const char* bad : {"0", "4", "-1", "2x", "abc"}) {
        EXPECT_EQ(CodecForSending(bad, reason), nullptr) << bad;
        EXPECT_NE(reason.find("no codec has that number"), std::string::npos) << reason;
    }
    // Codec 1 exists, so it gets a different reason from the unknown numbers: peers do not read
    // its form.
    EXPECT_EQ(CodecForSending("1", reason), nullptr);
    EXPECT_NE(reason.find("peers do not read"), std::string::npos) << reason;
}

TEST(QDLDatabaseCodec, AReceivedUnitRequestIsFreedWhole) {
    TNetCodecScope scope;
    // The codec scope registers the data language, world, effects and session classes but not the
    // units' ones, and the shooting request below needs them.
    RegisterUnitsClasses();
    // As a unit's requestor sends it: the request on the unit's selector, its target's selector.
    auto newRequest = [] {
        // Each request is a small tree: the outer effect holds a selector and the inner effect,
        // which holds a second selector. Freeing only the outer object would leave the other three
        // behind.
        auto* sur = XalNew<TEffetDescriptorSurCible>();
        sur->Cible = XalNew<TFromUnitID_CibleSelectionneur>();
        auto* shoot = XalNew<TEffet_RequestShootEnnemy>();
        shoot->CibleParam = XalNew<TFromUnitID_CibleSelectionneur>();
        sur->Effet = shoot;
        return sur;
    };
    for (int id : {2, 3}) {
        SCOPED_TRACE(id);
        TNewList* batch = XalNew<TNewList>();
        batch->Add(NewEnvelope(newRequest(), 5, 1, false));
        batch->Add(NewEnvelope(newRequest(), 5, 2, false));
        const std::vector<uint8_t> bytes = Encoded(FindCodec(id), {batch});
        // The sender's batch goes whole, its requests' parts with it.
        FreeDecodedObject(batch);
        std::string reason;
        TSuperXalObject* back = FindCodec(id)->DecodePeerPayload(bytes.data(), bytes.size(), reason);
        ASSERT_NE(back, nullptr) << reason;
        // One request runs: the message task takes it from its envelope and frees it when done;
        // the other envelope goes unrun with its request. The leak checker sees what stays.
        auto* e = dynamic_cast<TMessageEnveloppe*>(dynamic_cast<TNewList*>(back)->GetItem(0));
        ASSERT_NE(e, nullptr);
        TEffetDescriptor* content = e->MessageContent;
        // The envelope must let go of the request before the list is freed. Otherwise
        // FreeDecodedObject would free the request with its envelope, and the later
        // FreeRequestEffet would work on freed memory.
        e->MessageContent = nullptr;
        ASSERT_NE(dynamic_cast<TEffetDescriptorSurCible*>(content), nullptr);
        FreeDecodedObject(back);
        // Frees the detached request together with its selectors and inner effect.
        FreeRequestEffet(content);
    }
}

// A host's session carries its game's objective, mode, map and number of players in the binary
// file form; a joiner's list reads them back, and refuses a payload that is cut, is not one, or
// holds another class.
TEST(QDLDatabaseCodec, AHostsSessionDataReachesTheSessionList) {
    TNetCodecScope scope;
    // The values all differ, so a field read into the wrong place would be noticed.
    const TLauncherSessionData sent{"Duel", "DuelMode", "MapDuel", 4};
    TSkullRingSessionData* data = TSkullRingSessionData::CreateFrom(sent);
    std::vector<uint8_t> payload;
    std::string why;
    ASSERT_TRUE(FindCodec(2)->Encode({data}, payload, why)) << why;
    // The payload is complete by now, and the decode below builds its own result from it.
    XalFree(data);
    const std::optional<TLauncherSessionData> got = DecodeSessionData(payload, why);
    ASSERT_TRUE(got) << why;
    EXPECT_EQ(got->NomObjectifDev, "Duel");
    EXPECT_EQ(got->NomModeInfoDev, "DuelMode");
    EXPECT_EQ(got->NomCarteDev, "MapDuel");
    EXPECT_EQ(got->PlayerMax, 4);

    auto* other = XalNew<TNetForbiddenThing>();
    std::vector<uint8_t> otherPayload;
    // This payload is well formed and in the same codec as the valid one; only the class it holds
    // is wrong for a session.
    ASSERT_TRUE(FindCodec(2)->Encode({other}, otherPayload, why)) << why;
    XalFree(other);
    const std::vector<uint8_t> cut(payload.begin(), payload.begin() + payload.size() / 2);
    // In order: nothing at all, the first half of a valid payload, forty bytes that are no
    // payload, and a valid payload of another class.
    for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{}, cut, std::vector<uint8_t>(40, 0xA5), otherPayload}) {
        // The string is shared by all the rounds, so a reason left from the one before would hide
        // a refusal that gives none.
        why.clear();
        EXPECT_FALSE(DecodeSessionData(bad, why));
        EXPECT_FALSE(why.empty());
    }
}
