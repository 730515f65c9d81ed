/*
 * Puts encoded payloads behind a 16-byte header and moves them both ways. Sending goes from
 * SendObjects through SendEncoded, which cuts large messages into pieces, to SendBuffer. Receiving
 * goes from HandleClientMessage to ReceiveWhole, which either gives the payload to the virtual
 * OnReceivePayload or lets ReceiveFragment collect a piece in FPieces and come back with the
 * rebuilt message. SendObjects needs the Codec that AfterConstruction picks, and a payload is
 * accepted only once its data kind is registered. Both directions feed the byte counters from
 * which UpdateRates takes the rates.
 */
#include "session/net/GameNetApplicationWithEncoding.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/tasks/TaskControler.h"
#include "foundation/services/CFFlags.h"
#include "platform/DebugOutput.h"
#include "platform/UserStore.h"
#include "session/SessionContext.h"
#include "session/net/GameNetApplicationManager.h"
#include "session/net/QDLDatabaseCodec.h"

XAL_IMPLEMENT_CLASS(TReseauDataKind)
XAL_MARK_INTERNAL(TReseauDataKind)
XAL_IMPLEMENT_CLASS(TReseauDataKind_ParamSynchro)
XAL_MARK_INTERNAL(TReseauDataKind_ParamSynchro)
XAL_IMPLEMENT_CLASS(TReseauDataKind_InGameUpdateMessage)
XAL_MARK_INTERNAL(TReseauDataKind_InGameUpdateMessage)
XAL_IMPLEMENT_CLASS(TReseauDataKindManager)
XAL_MARK_INTERNAL(TReseauDataKindManager)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGameNetApplicationWithEncoding)
void TGameNetApplicationWithEncoding::BindProperties(TPropertyBinder<TGameNetApplicationWithEncoding>& b) {
    b.prop("LogReseau", &TGameNetApplicationWithEncoding::LogReseau);
    b.prop("NbOctetsReceived", &TGameNetApplicationWithEncoding::NbOctetsReceived);
    b.prop("NbOctetsSent", &TGameNetApplicationWithEncoding::NbOctetsSent);
    b.prop("Paranoia", &TGameNetApplicationWithEncoding::Paranoia);
    b.prop("Codec", &TGameNetApplicationWithEncoding::Codec);
    b.readonly("DebitEntrant_OctetsParSecondes", &TGameNetApplicationWithEncoding::GetDebitEntrant);
    b.readonly("DebitSortant_OctetsParSecondes", &TGameNetApplicationWithEncoding::GetDebitSortant);
}
XAL_MARK_INTERNAL(TGameNetApplicationWithEncoding)

namespace {
// The value is shifted as unsigned, so a negative one is written as its plain bits on any machine:
// -2 becomes FE FF FF FF.
void PutAppInt(std::vector<uint8_t>& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}
// Each byte is widened to uint32_t before the shift, because a promoted int shifted by 24 could
// reach the sign bit. The caller must have checked that four bytes are there.
int32_t ReadAppInt(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}
constexpr size_t kMaxRefusalsKeptByApplication = 64;
}  // namespace

// The length field is written from `size`; header.PayloadLength is not read, so callers may leave
// it unset.
std::vector<uint8_t> EncodeNetAppMessage(const TNetAppHeader& header, const uint8_t* payload, size_t size) {
    std::vector<uint8_t> b;
    b.reserve(kNetAppHeaderSize + size);
    PutAppInt(b, header.MessageId);
    PutAppInt(b, header.CodecId);
    PutAppInt(b, header.DataKind);
    PutAppInt(b, int32_t(size));
    if (size) b.insert(b.end(), payload, payload + size);
    return b;
}

bool DecodeNetAppHeader(const uint8_t* data, size_t size, TNetAppHeader& header, std::string& reason) {
    if (!data || size < kNetAppHeaderSize) {
        reason = "application message of " + std::to_string(size) + " bytes: shorter than its 16-byte header";
        return false;
    }
    header.MessageId = ReadAppInt(data);
    header.CodecId = ReadAppInt(data + 4);
    header.DataKind = ReadAppInt(data + 8);
    header.PayloadLength = ReadAppInt(data + 12);
    // The sign is tested first, since a negative length cast to size_t would become huge. The
    // subtraction cannot wrap because shorter input has already returned. A 20-byte message must
    // announce exactly 4.
    if (header.PayloadLength < 0 || size_t(header.PayloadLength) != size - kNetAppHeaderSize) {
        reason = "application message " + std::to_string(header.MessageId) + ": header says " +
                 std::to_string(header.PayloadLength) + " payload bytes, " + std::to_string(size - kNetAppHeaderSize) +
                 " came";
        return false;
    }
    return true;
}

void TReseauDataKindManager::Register(TReseauDataKind* kind) {
    // Nil and a kind already listed are ignored. The comparison is by pointer, not by number.
    if (kind && std::find(FKinds.begin(), FKinds.end(), kind) == FKinds.end()) FKinds.push_back(kind);
}

bool TReseauDataKindManager::IsRegistered(int32_t number) const {
    for (const TReseauDataKind* k : FKinds)
        if (k->GetNumber() == number) return true;
    return false;
}

void TGameNetApplicationWithEncoding::AfterConstruction() {
    inherited::AfterConstruction();
    // A bad number is told when something is to be sent (and by the start-up's own check).
    Codec = CodecForSending(CFFlags() ? CFFlags()->FCodecReseau : std::string(), FCodecProblem);
}

void TGameNetApplicationWithEncoding::Report(const std::string& line) {
    platform::DebugOutput("Reseau", line);
    // The oldest line makes room for the new one; Refuse adds to this same list under the same
    // bound.
    if (FRefusals.size() >= kMaxRefusalsKeptByApplication) FRefusals.erase(FRefusals.begin());
    FRefusals.push_back(line);
}

void TGameNetApplicationWithEncoding::Refuse(uint32_t sender, const std::string& kind, const std::string& detail) {
    RefusePeer(sender, kind, detail);
    if (FRefusals.size() >= kMaxRefusalsKeptByApplication) FRefusals.erase(FRefusals.begin());
    FRefusals.push_back("refused from player " + std::to_string(sender) + ": " + kind +
                        (detail.empty() ? std::string() : " (" + detail + ")"));
}

bool TGameNetApplicationWithEncoding::SendObject(int32_t messageId, TSuperXalObject* object, int32_t playerId,
                                                 bool guaranteed) {
    return SendObjects(messageId, std::vector<TSuperXalObject*>{object}, playerId, guaranteed);
}

bool TGameNetApplicationWithEncoding::SendObjects(int32_t messageId, const std::vector<TSuperXalObject*>& objects,
                                                  int32_t playerId, bool guaranteed) {
    if (!Codec) {
        Report("message " + std::to_string(messageId) + " not sent: " +
               (FCodecProblem.empty() ? std::string("no codec") : FCodecProblem));
        return false;
    }
    std::vector<uint8_t> payload;
    std::string reason;
    if (!Codec->Encode(objects, payload, reason)) {
        Report("message " + std::to_string(messageId) + " not sent: " + reason);
        return false;
    }
    if (Paranoia) {
        // A self-check: the peers' reader must take what this machine writes.
        std::string why;
        std::vector<TSuperXalObject*> back =
            Codec->DecodePeerObjects(payload.data(), payload.size(), objects.size() > 1 ? SIZE_MAX : 1, PeerClassTest(), why);
        // The objects read back serve only this check, so they are freed here. An empty result
        // counts as a failure only if the codec says it can read peer payloads, and the message is
        // sent even then.
        if (!back.empty()) {
            for (TSuperXalObject* o : back) FreeDecodedObject(o);
        } else if (Codec->CanReadPeerPayloads()) {
            ++FParanoiaFailures;
            Report("message " + std::to_string(messageId) + " does not read back: " + why);
        }
    }
    // True means the payload was encoded and handed on. SendEncoded may still drop it for its
    // size, and SendBuffer when no face is started.
    SendEncoded(messageId, Codec->GetCodecId(), playerId, guaranteed, payload);
    return true;
}

// Without a manager or a local player the id in the name is 0; without a codec the name ends at
// the dot.
std::string TGameNetApplicationWithEncoding::LogFileName(bool output, const TQDLDatabaseCodec* codec) const {
    TPlayer* local = FManager ? FManager->GetLocalPlayer() : nullptr;
    return platform::UserDataFolder() + "TaskHistory/" + (output ? "logOutputReseau_" : "logInputReseau_") +
           std::to_string(local ? local->PlayerId : 0) + "." + (codec ? codec->GetExtension() : std::string());
}

void TGameNetApplicationWithEncoding::AppendLog(const std::string& file, const uint8_t* bytes, size_t count) {
    if (!LogReseau || count == 0) return;
    // With an error_code, a failed directory creation does not throw. If the file then cannot be
    // opened, the bytes are skipped and the caller carries on.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (out) out.write(reinterpret_cast<const char*>(bytes), std::streamsize(count));
}

void TGameNetApplicationWithEncoding::SendEncoded(int32_t messageId, int32_t codecId, int32_t playerId,
                                                  bool guaranteed, const std::vector<uint8_t>& payload) {
    TNetAppHeader h;
    h.MessageId = messageId;
    h.CodecId = codecId;
    h.DataKind = GetDataKind();
    // Logged once, ahead of the header and any splitting, so the output log holds bare payloads.
    if (LogReseau) AppendLog(LogFileName(true, FindCodec(codecId)), payload.data(), payload.size());
    const std::vector<uint8_t> b = EncodeNetAppMessage(h, payload.data(), payload.size());
    // The header counts towards the limit: a payload of 61,424 bytes makes 61,440 and still goes
    // as one message.
    if (b.size() <= kNetAppFragmentBytes) return SendBuffer(b.data(), b.size(), playerId, guaranteed);
    // Too large for one transport message: pieces, which only a guaranteed send keeps in order.
    if (!guaranteed || b.size() > kNetAppMaxReassembled) {
        Report("message " + std::to_string(messageId) + " of " + std::to_string(b.size()) + " bytes not sent: " +
               (guaranteed ? "larger than " + std::to_string(kNetAppMaxReassembled) + " bytes"
                           : std::string("too large for a non-guaranteed message")));
        return;
    }
    // The pieces cut up the complete message with its own header, so the receiver can treat the
    // rebuilt bytes as if they had come whole. They keep the message id, which the receiving
    // application filters on; only the codec id marks them as pieces.
    TNetAppHeader f = h;
    f.CodecId = kNetAppFragmentCodec;
    // A message of 150,000 bytes leaves as pieces at offsets 0, 61,440 and 122,880, the last with
    // 27,120 bytes. Each piece adds 8 bytes for total and offset and a 16-byte header, so a full
    // one is 61,464 bytes long.
    for (size_t at = 0; at < b.size(); at += kNetAppFragmentBytes) {
        const size_t n = std::min(kNetAppFragmentBytes, b.size() - at);
        std::vector<uint8_t> piece;
        piece.reserve(8 + n);
        PutAppInt(piece, int32_t(b.size()));
        PutAppInt(piece, int32_t(at));
        piece.insert(piece.end(), b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n));
        const std::vector<uint8_t> m = EncodeNetAppMessage(f, piece.data(), piece.size());
        SendBuffer(m.data(), m.size(), playerId, true);
    }
}

void TGameNetApplicationWithEncoding::SendBuffer(const uint8_t* buffer, size_t size, int32_t playerId,
                                                 bool guaranteed) {
    const uint32_t flags = guaranteed ? uint32_t(kNetSendGuaranteed) : 0u;
    IIDPCommon* face = IsHost() ? static_cast<IIDPCommon*>(GetServerFace()) : static_cast<IIDPCommon*>(GetClientFace());
    if (face && face->IsStarted()) {
        if (playerId == kNetAppAllPlayers)
            face->SendToAll(buffer, uint32_t(size), flags);
        else
            face->SendTo(uint32_t(playerId), buffer, flags, uint32_t(size));
    }
    // Headers are included here, those of pieces too, whereas the receiving side counts payload
    // bytes, so the two counters do not match for the same traffic.
    NbOctetsSent += int64_t(size);
}

uint32_t TGameNetApplicationWithEncoding::HandleClientMessage(TNetMessageType type, uint8_t, const TNetMessage& message) {
    // A departing player's unfinished message is discarded; otherwise its bytes would stay in
    // memory and mix with those of a later player given the same id.
    if (type == TNetMessageType::DestroyPlayer) FPieces.erase(message.PlayerId);
    if (type != TNetMessageType::Receive || message.Data.size() < 4 || GetMessageId() == 0) return 0;
    const uint8_t* d = message.Data.data();
    // Another id is no error: every registered application is offered the same event and picks out
    // its own.
    if (ReadAppInt(d) != GetMessageId()) return 0;
    ReceiveWhole(message.PlayerId, d, message.Data.size());
    return 0;
}

void TGameNetApplicationWithEncoding::ReceiveWhole(uint32_t sender, const uint8_t* d, size_t size) {
    TNetAppHeader h;
    std::string reason;
    if (!DecodeNetAppHeader(d, size, h, reason)) {
        Refuse(sender, "a malformed application message", reason);
        // The min keeps a message shorter than the header from wrapping the subtraction: 10 bytes
        // count as 0, 50 bytes as 34.
        NbOctetsReceived += int64_t(size - std::min(size, kNetAppHeaderSize));
        return;
    }
    if (h.CodecId == kNetAppFragmentCodec) {
        // Pieces are not counted as they come; the payload is counted when the rebuilt message
        // passes through this method.
        TNetMessage m;
        m.PlayerId = sender;
        return ReceiveFragment(m, h, d + kNetAppHeaderSize);
    }
    // Without a kind manager every message is refused here. The payload pointer reaches into a
    // buffer that may die right after the call, so OnReceivePayload must copy what it keeps.
    if (FKinds && FKinds->IsRegistered(h.DataKind))
        OnReceivePayload(h, sender, d + kNetAppHeaderSize, size_t(h.PayloadLength));
    else
        Refuse(sender, "a message of a data kind this machine does not know", std::to_string(h.DataKind));
    NbOctetsReceived += h.PayloadLength;
}

// Pieces of one sender must come in order and without gaps, so the number of bytes held is also
// the next offset expected. A refusal erases what was collected, and later pieces are refused
// until one at offset 0 starts a new message.
void TGameNetApplicationWithEncoding::ReceiveFragment(const TNetMessage& message, const TNetAppHeader& h,
                                                      const uint8_t* p) {
    const uint32_t sender = message.PlayerId;
    auto refuse = [&](const std::string& why) {
        FPieces.erase(sender);
        Refuse(sender, "a malformed message piece", why);
    };
    if (h.PayloadLength < 8) return refuse("shorter than its 8-byte header");
    const int32_t total = ReadAppInt(p), offset = ReadAppInt(p + 4);
    const size_t n = size_t(h.PayloadLength) - 8;
    // Checked before the reserve below, so an announced length cannot claim more than 16 MB. A
    // total of 61,440 or less is refused because such a message travels whole; a negative one
    // fails the same test before the cast.
    if (total <= int32_t(kNetAppFragmentBytes) || size_t(total) > kNetAppMaxReassembled)
        return refuse("announcing " + std::to_string(total) + " bytes");
    TPieces& got = FPieces[sender];
    // Offset 0 starts over, even when an earlier message of this sender is unfinished.
    if (offset == 0) {
        got.Total = size_t(total);
        got.Bytes.clear();
        got.Bytes.reserve(got.Total);
    }
    // The lookup above made an empty entry if the sender had none, so a first piece at 61,440
    // meets 0 bytes held and is refused, which also erases that entry.
    if (offset < 0 || size_t(offset) != got.Bytes.size() || got.Total == 0)
        return refuse("at " + std::to_string(offset) + " out of order");
    if (size_t(total) != got.Total) return refuse("changing the length");
    if (n == 0 || got.Bytes.size() + n > got.Total) return refuse("beyond the announced length");
    got.Bytes.insert(got.Bytes.end(), p + 8, p + 8 + n);
    if (got.Bytes.size() < got.Total) return;
    // The bytes are moved out first because `got` refers into the map and is gone after the erase.
    std::vector<uint8_t> whole = std::move(got.Bytes);
    FPieces.erase(sender);
    // A whole message inside pieces is never itself in pieces.
    TNetAppHeader inner;
    std::string reason;
    // A rebuilt message whose header does not decode passes on to ReceiveWhole, which refuses it
    // with the reason. Nested pieces stop here, so that call cannot lead back into this method.
    if (DecodeNetAppHeader(whole.data(), whole.size(), inner, reason) &&
        (inner.CodecId == kNetAppFragmentCodec || inner.MessageId != h.MessageId))
        return refuse("holding another message");
    ReceiveWhole(sender, whole.data(), whole.size());
}

uint32_t TGameNetApplicationWithEncoding::HandlePeerMessage(TNetMessageType type, uint8_t changes,
                                                            const TNetMessage& message) {
    return HandleClientMessage(type, changes, message);
}

void TGameNetApplicationWithEncoding::OnReceivePayload(const TNetAppHeader&, uint32_t, const uint8_t*, size_t) {}

void TGameNetApplicationWithEncoding::UpdateRates(double gameSeconds) {
    const double now = std::floor(gameSeconds);
    const double last = std::floor(FLastRateTime);
    if (now != last) {
        // Only whole seconds are compared: calls at 10.9 and 11.1 are one step apart and publish
        // new rates, while 11.1 and 11.8 change nothing. If the clock jumps further or goes back,
        // the old rates stand and only FLastRateTime moves.
        if (now == last + 1) {
            DebitEntrant_OctetsParSecondes = NbOctetsReceived - FReceivedAtLast;
            DebitSortant_OctetsParSecondes = NbOctetsSent - FSentAtLast;
            FReceivedAtLast = NbOctetsReceived;
            FSentAtLast = NbOctetsSent;
            if (TTaskControler* tc = TaskControler()) {
                tc->SetDebitEntrant(float(DebitEntrant_OctetsParSecondes));
                tc->SetDebitSortant(float(DebitSortant_OctetsParSecondes));
            }
        }
        FLastRateTime = gameSeconds;
    }
}
