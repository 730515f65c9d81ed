#pragma once
// Network applications whose messages carry an encoded payload behind a 16-byte header, the
// data kinds a machine accepts, and the byte counters and rates of each application.
//
// Header (little-endian int32 each): message id, codec id of the payload, data kind of the
// sender, payload length. A received message whose header does not describe exactly the bytes
// that came is refused with the reason; one whose data kind is not accepted is dropped; both
// still count their bytes.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "session/net/GameNetApplication.h"

class TQDLDatabaseCodec;

inline constexpr int32_t kNetMessageChat = 20010;
inline constexpr int32_t kNetMessageInGameBatch = 20020;
inline constexpr int32_t kNetMessageParamSynchro = 20030;
inline constexpr size_t kNetAppHeaderSize = 16;
// A guaranteed message larger than one transport message travels in pieces: each a message of
// the same id whose codec id is kNetAppFragmentCodec and whose payload is the whole message's
// length, the piece's offset (int32 each) and its bytes, sent in order. Whole messages are
// bounded by kNetAppMaxReassembled.
inline constexpr int32_t kNetAppFragmentCodec = -2;
inline constexpr size_t kNetAppFragmentBytes = 60 * 1024;
inline constexpr size_t kNetAppMaxReassembled = 16 * 1024 * 1024;
// Player id of a send to every other player.
inline constexpr int32_t kNetAppAllPlayers = -1;

struct TNetAppHeader {
    int32_t MessageId = 0;
    int32_t CodecId = 0;
    int32_t DataKind = 0;
    int32_t PayloadLength = 0;
};

std::vector<uint8_t> EncodeNetAppMessage(const TNetAppHeader& header, const uint8_t* payload, size_t size);
// False with the reason when the bytes are not one header and exactly its payload.
bool DecodeNetAppHeader(const uint8_t* data, size_t size, TNetAppHeader& header, std::string& reason);

// A kind of application data (a number) a machine may accept.
class TReseauDataKind : public TSuperXalObjectSingleton {
    XAL_CLASS(TReseauDataKind, TSuperXalObjectSingleton)
public:
    virtual int32_t GetNumber() const { return 0; }
};
class TReseauDataKind_ParamSynchro : public TReseauDataKind {
    XAL_CLASS(TReseauDataKind_ParamSynchro, TReseauDataKind)
public:
    int32_t GetNumber() const override { return 1; }
};
class TReseauDataKind_InGameUpdateMessage : public TReseauDataKind {
    XAL_CLASS(TReseauDataKind_InGameUpdateMessage, TReseauDataKind)
public:
    int32_t GetNumber() const override { return 2; }
};

// The kinds this machine accepts now; it refers to them (their creator frees them).
class TReseauDataKindManager : public TSuperXalObjectSingleton {
    XAL_CLASS(TReseauDataKindManager, TSuperXalObjectSingleton)
public:
    void Register(TReseauDataKind* kind);
    bool IsRegistered(int32_t number) const;

private:
    std::vector<TReseauDataKind*> FKinds;
};

class TGameNetApplicationWithEncoding : public TGameNetApplication {
    XAL_CLASS(TGameNetApplicationWithEncoding, TGameNetApplication)
public:
    TGameNetApplicationWithEncoding() = default;
    TGameNetApplicationWithEncoding(TGameNetApplicationManager* manager, TReseauDataKindManager* kinds)
        : TGameNetApplication(manager), FKinds(kinds) {}

    // Codec = the one "-CodecReseau" names; a number without a codec peers read is refused
    // (logged, Codec left nil: nothing is sent).
    void AfterConstruction() override;

    virtual int32_t GetDataKind() const { return 0; }

    // `object` alone as the payload (SendObjects of a one-element list).
    bool SendObject(int32_t messageId, TSuperXalObject* object, int32_t playerId, bool guaranteed);
    // The codec's payload of `objects` (with Paranoia, read back once as a check), then
    // SendEncoded. False, nothing sent, when there is no codec or it refuses the objects.
    bool SendObjects(int32_t messageId, const std::vector<TSuperXalObject*>& objects, int32_t playerId,
                     bool guaranteed);
    // Header + payload to one player or to all (kNetAppAllPlayers).
    void SendEncoded(int32_t messageId, int32_t codecId, int32_t playerId, bool guaranteed,
                     const std::vector<uint8_t>& payload);
    // Through the hosting face when this machine hosts, else the joining face; dropped when that
    // face is not started. The bytes count either way.
    void SendBuffer(const uint8_t* buffer, size_t size, int32_t playerId, bool guaranteed);

    // Receives the application's messages (its message id) and hands their payload to
    // OnReceivePayload when their data kind is accepted.
    uint32_t HandlePeerMessage(TNetMessageType type, uint8_t changes, const TNetMessage& message) override;
    uint32_t HandleClientMessage(TNetMessageType type, uint8_t changes, const TNetMessage& message) override;

    // Every turn with the game clock's seconds: after a whole-second step of exactly one, the
    // rates become the bytes of that second; after a longer step they wait for the next one.
    void UpdateRates(double gameSeconds);

    // With LogReseau, `bytes` go at the end of the file (made when missing).
    void AppendLog(const std::string& file, const uint8_t* bytes, size_t count);
    // The payload logs: the per-user "TaskHistory/logOutputReseau_" (or "logInputReseau_") +
    // the local player id + "." + the codec's extension.
    std::string LogFileName(bool output, const TQDLDatabaseCodec* codec) const;

    bool LogReseau = false;
    bool Paranoia = false;
    TQDLDatabaseCodec* Codec = nullptr;  // one of the program's codecs, not owned
    int64_t NbOctetsReceived = 0;
    int64_t NbOctetsSent = 0;
    int64_t DebitEntrant_OctetsParSecondes = 0;
    int64_t DebitSortant_OctetsParSecondes = 0;
    int64_t GetDebitEntrant() const { return DebitEntrant_OctetsParSecondes; }
    int64_t GetDebitSortant() const { return DebitSortant_OctetsParSecondes; }
    const std::vector<std::string>& GetRefusals() const { return FRefusals; }
    // Paranoia's read-backs that failed.
    int GetParanoiaFailures() const { return FParanoiaFailures; }

protected:
    // Refuses what `sender` sent: a line naming it and `kind` (rate-limited, RefusePeer), and
    // each refusal kept among the last 64.
    void Refuse(uint32_t sender, const std::string& kind, const std::string& detail = std::string());
    // What this machine could not send: a line to the developer messages, kept the same way.
    void Report(const std::string& line);
    // The classes this application's payloads may build (nil: the allow-list).
    using TPeerClassTest = bool (*)(TXalClassRef);
    virtual TPeerClassTest PeerClassTest() const { return nullptr; }
    // The decoded payload of an accepted message, with the codec the sender named.
    virtual void OnReceivePayload(const TNetAppHeader& header, uint32_t sender, const uint8_t* payload, size_t size);

    TReseauDataKindManager* FKinds = nullptr;

private:
    double FLastRateTime = 0;
    int64_t FReceivedAtLast = 0;
    int64_t FSentAtLast = 0;
    std::vector<std::string> FRefusals;
    int FParanoiaFailures = 0;
    std::string FCodecProblem;
    // The pieces of a large message received so far, per sender.
    struct TPieces {
        size_t Total = 0;
        std::vector<uint8_t> Bytes;
    };
    std::map<uint32_t, TPieces> FPieces;
    void ReceiveFragment(const TNetMessage& message, const TNetAppHeader& header, const uint8_t* payload);
    void ReceiveWhole(uint32_t sender, const uint8_t* data, size_t size);
};
