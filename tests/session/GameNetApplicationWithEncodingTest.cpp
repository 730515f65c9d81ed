// Application messages behind their 16-byte header: counters, data kinds, refusals, rates.
#include <gtest/gtest.h>

#include "session/net/GameNetApplicationWithEncoding.h"
#include "session/SessionFixture.h"

namespace {

// The recorder stands in for a real application on the receiving side: a message that passes the
// header, message id and data kind checks ends in OnReceivePayload, where it is kept for the test
// to compare. The tests go from the bare header, to a host and a joiner in one process, to
// messages handed straight to the joiner's dispatch, and last to the rates, which are worked out
// from the byte counters alone.
class TPayloadRecorder : public TGameNetApplicationWithEncoding {
    XAL_CLASS(TPayloadRecorder, TGameNetApplicationWithEncoding)
public:
    using TGameNetApplicationWithEncoding::TGameNetApplicationWithEncoding;
    // The data kind has to match the header's: kind 2 is recorded, while the message of kind 1
    // further down is dropped.
    int32_t GetDataKind() const override { return 2; }
    int32_t GetMessageId() const override { return kNetMessageInGameBatch; }
    std::vector<std::vector<uint8_t>> Payloads;
    std::vector<int32_t> Codecs;

protected:
    // Copies the bytes so that they can be compared after the call returns. Both vectors grow
    // together, so one index names a payload and its codec.
    void OnReceivePayload(const TNetAppHeader& h, uint32_t, const uint8_t* p, size_t n) override {
        Payloads.emplace_back(p, p + n);
        Codecs.push_back(h.CodecId);
    }
};

// Builds by hand what the network would deliver, so that a test can dispatch malformed bytes under
// a chosen sender's id.
TNetMessage AppReceive(uint32_t sender, const std::vector<uint8_t>& bytes) {
    TNetMessage m;
    m.Type = TNetMessageType::Receive;
    m.PlayerId = sender;
    m.Data = bytes;
    return m;
}

}  // namespace

XAL_IMPLEMENT_CLASS(TPayloadRecorder)
XAL_MARK_INTERNAL(TPayloadRecorder)

TEST(NetApplicationHeader, DecodesExactlyItsPayload) {
    const std::vector<uint8_t> payload(100, 0xAB);
    // The length is left at 0 because the encoder fills it in from the payload size: 100 is read
    // back below.
    TNetAppHeader h{kNetMessageInGameBatch, 3, 2, 0};
    std::vector<uint8_t> b = EncodeNetAppMessage(h, payload.data(), payload.size());
    // 16 header bytes and 100 payload bytes.
    ASSERT_EQ(b.size(), 116u);
    TNetAppHeader got;
    std::string why;
    ASSERT_TRUE(DecodeNetAppHeader(b.data(), b.size(), got, why));
    EXPECT_EQ(got.MessageId, kNetMessageInGameBatch);
    EXPECT_EQ(got.CodecId, 3);
    EXPECT_EQ(got.DataKind, 2);
    EXPECT_EQ(got.PayloadLength, 100);
    // One byte short: 115 bytes leave 99 after the header, which still announces 100.
    std::vector<uint8_t> cut(b.begin(), b.end() - 1);
    EXPECT_FALSE(DecodeNetAppHeader(cut.data(), cut.size(), got, why));
    EXPECT_NE(why.find("header says 100 payload bytes, 99 came"), std::string::npos) << why;
    // The length is a signed little-endian number in bytes 12 to 15, so setting the top bit of
    // byte 15 makes it negative.
    b[15] = 0x80;  // negative length
    EXPECT_FALSE(DecodeNetAppHeader(b.data(), b.size(), got, why));
    // One byte less than a header: there is no complete length to read.
    EXPECT_FALSE(DecodeNetAppHeader(b.data(), 15, got, why));
}

TEST(NetApplicationWithEncoding, SendsAndReceivesBetweenTwoMachines) {
    platform::TScopedDialogs quiet;
    TNetMachine host, joiner;
    auto* kinds = XalNew<TReseauDataKindManager>();
    auto* inGame = XalNew<TReseauDataKind_InGameUpdateMessage>();
    kinds->Register(inGame);
    auto* sender = XalNew<TPayloadRecorder>(host.M, kinds);
    auto* receiver = XalNew<TPayloadRecorder>(joiner.M, kinds);

    // Not started: dropped, still counted.
    sender->SendEncoded(kNetMessageInGameBatch, 2, kNetAppAllPlayers, true, std::vector<uint8_t>(100, 1));
    EXPECT_EQ(sender->NbOctetsSent, 116);

    ASSERT_EQ(host.M->GetServerFace()->Start("Arene", false, 0, nullptr, 4, "Hote", 0, ""), 0u);
    ASSERT_EQ(joiner.M->GetClientFace()->Start("127.0.0.1", host.Peer()->GetSessionPort()), 0u);
    ASSERT_TRUE(NetSucceeded(joiner.M->GetClientFace()->EnumerateHosts()));
    // JoinGame takes an index into the sessions found, so the joiner waits until there is one.
    ASSERT_TRUE(PumpUntil({&host, &joiner}, [&] { return !joiner.M->GetSessionInfos().empty(); }));
    // The join is only under way here; the next wait ends once both sides list both names.
    ASSERT_EQ(joiner.M->GetClientFace()->JoinGame(0, "Bob"), kNetPending);
    ASSERT_TRUE(PumpUntil({&host, &joiner}, [&] { return NamesAre(host, {"Hote", "Bob"}) && NamesAre(joiner, {"Hote", "Bob"}); }));

    // The receiver decodes with the codec the sender named.
    sender->SendEncoded(kNetMessageInGameBatch, 3, kNetAppAllPlayers, true, std::vector<uint8_t>(100, 2));
    // A single addressee, a one-byte payload and no guarantee, against the guaranteed broadcast
    // above.
    sender->SendEncoded(kNetMessageInGameBatch, 1, int32_t(joiner.LocalId()), false, {9});
    // The counter runs on from the dropped message: 116 + 116 + (16 + 1) = 249 bytes.
    EXPECT_EQ(sender->NbOctetsSent, 116 + 116 + 17);
    ASSERT_TRUE(PumpUntil({&host, &joiner}, [&] { return receiver->Payloads.size() == 2; }));
    // Guaranteed and plain messages travel apart: either may come first.
    EXPECT_NE(std::find(receiver->Payloads.begin(), receiver->Payloads.end(), std::vector<uint8_t>(100, 2)),
              receiver->Payloads.end());
    // Sorted in a copy because the arrival order is open; Payloads and Codecs keep their matching
    // indexes.
    std::vector<int32_t> codecs = receiver->Codecs;
    std::sort(codecs.begin(), codecs.end());
    EXPECT_EQ(codecs, (std::vector<int32_t>{1, 3}));
    // Only payload bytes count on this side, 100 + 1, whereas the sent counter includes the
    // headers.
    EXPECT_EQ(receiver->NbOctetsReceived, 101);
    EXPECT_TRUE(sender->Payloads.empty());  // no loopback of its own broadcast

    // A data kind not accepted is dropped with its line, its bytes counted; a lying header is
    // refused.
    TNetAppHeader other{kNetMessageInGameBatch, 2, 1, 0};
    const std::vector<uint8_t> five(5, 5);
    joiner.M->DispatchPeerMessage(TNetMessageType::Receive,
                                  AppReceive(host.LocalId(), EncodeNetAppMessage(other, five.data(), 5)));
    EXPECT_EQ(receiver->Payloads.size(), 2u);
    // 101 + 5: the bytes are counted even though the payload is not recorded.
    EXPECT_EQ(receiver->NbOctetsReceived, 106);
    std::vector<uint8_t> lying = EncodeNetAppMessage(other, five.data(), 5);
    // Byte 12 is the low byte of the length, so the header now announces 200 bytes where 5 follow.
    lying[12] = 200;
    joiner.M->DispatchPeerMessage(TNetMessageType::Receive, AppReceive(host.LocalId(), lying));
    ASSERT_EQ(receiver->GetRefusals().size(), 2u);
    EXPECT_NE(receiver->GetRefusals()[0].find("a message of a data kind this machine does not know (1)"),
              std::string::npos);
    EXPECT_NE(receiver->GetRefusals()[1].find("header says 200"), std::string::npos);
    // Another application's message id is not looked at.
    TNetAppHeader chat{kNetMessageChat, 2, 2, 0};
    joiner.M->DispatchPeerMessage(TNetMessageType::Receive,
                                  AppReceive(host.LocalId(), EncodeNetAppMessage(chat, five.data(), 5)));
    EXPECT_EQ(receiver->Payloads.size(), 2u);

    // The applications go before the data kind and the manager they were given.
    XalFree(sender);
    XalFree(receiver);
    XalFree(inGame);
    XalFree(kinds);
}

TEST(NetApplicationWithEncoding, RatesFollowWholeSecondSteps) {
    TNetMachine m;
    auto* app = XalNew<TPayloadRecorder>(m.M, nullptr);
    // Sets the starting point in second 0, with both counters still at zero.
    app->UpdateRates(0.5);
    app->NbOctetsSent = 300;
    app->NbOctetsReceived = 40;
    // Second 0 to second 1 is a step of one, so the rates become 300 - 0 and 40 - 0.
    app->UpdateRates(1.2);
    EXPECT_EQ(app->DebitSortant_OctetsParSecondes, 300);
    EXPECT_EQ(app->DebitEntrant_OctetsParSecondes, 40);
    app->NbOctetsSent = 500;
    app->UpdateRates(1.9);  // same second: nothing
    EXPECT_EQ(app->DebitSortant_OctetsParSecondes, 300);
    // The step from 1 to 3 leaves the rates and the byte baseline alone, but second 3 is
    // remembered; otherwise the next call would not be a step of one.
    app->UpdateRates(3.1);  // two seconds: not updated
    EXPECT_EQ(app->DebitSortant_OctetsParSecondes, 300);
    app->NbOctetsSent = 600;
    // The baseline is still the one taken at 1.2, so the result is 600 - 300 = 300, not 600 - 500.
    // The incoming rate falling from 40 to 0 shows that an update did take place.
    app->UpdateRates(4.0);  // everything since the last update
    EXPECT_EQ(app->DebitSortant_OctetsParSecondes, 300);
    EXPECT_EQ(app->DebitEntrant_OctetsParSecondes, 0);
    XalFree(app);
}
