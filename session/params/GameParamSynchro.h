#pragma once
// The synchronisation of the game parameters: thirteen message classes carried under message
// id 20030, each turned into an event when it arrives.
//
// What a peer writes about itself is not believed. The transport stamps each message with its
// sender and that id decides: an ask is the sender's own; the game state, starting points and
// replays are taken from the host only; a camp from its owner or from the host. Anything else
// is dropped and counted.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "session/net/GameNetApplicationWithEncoding.h"

class TCamp;
class TPlayer;

class TGameParamSynchroMessage : public TSuperXalObject {
    XAL_CLASS(TGameParamSynchroMessage, TSuperXalObject)
};

class TStartMultiplayerGameMessage : public TGameParamSynchroMessage {
    XAL_CLASS(TStartMultiplayerGameMessage, TGameParamSynchroMessage)
};

class TSetNomCarteMessage : public TGameParamSynchroMessage {
    XAL_CLASS(TSetNomCarteMessage, TGameParamSynchroMessage)
public:
    std::string NomCarteDev;
};

class TSetNomObjectifMessage : public TGameParamSynchroMessage {
    XAL_CLASS(TSetNomObjectifMessage, TGameParamSynchroMessage)
public:
    std::string NomCarteDev;
    std::string NomObjectifDev;
};

class TSetNomStartingPointMessage : public TGameParamSynchroMessage {
    XAL_CLASS(TSetNomStartingPointMessage, TGameParamSynchroMessage)
public:
    std::string NomCarteDev;
    int64_t PlayerId = 0;
    std::string NomStartingPointDev;
};

class TSetNomEthnieMessage : public TGameParamSynchroMessage {
    XAL_CLASS(TSetNomEthnieMessage, TGameParamSynchroMessage)
public:
    std::string NomCarteDev;
    int64_t PlayerId = 0;
    std::string NomStartingPointDev;
    std::string NomEthnieDev;
};

class TAskStartingPointMessage : public TGameParamSynchroMessage {
    XAL_CLASS(TAskStartingPointMessage, TGameParamSynchroMessage)
public:
    int64_t PlayerId = 0;
};

class TAskGameStateMessage : public TGameParamSynchroMessage {
    XAL_CLASS(TAskGameStateMessage, TGameParamSynchroMessage)
public:
    int64_t PlayerId = 0;
};

class TCurrentMessageIndex : public TSuperXalObject {
    XAL_CLASS(TCurrentMessageIndex, TSuperXalObject)
public:
    int64_t PlayerID = 0;
    int32_t CurrentIndex = 0;
};

// The most top-level objects a game state's payload may hold (the message, its records and what
// they share); the payload itself is bounded by the transport's reassembly.
inline constexpr size_t kMaxGameStateObjects = 20000;

class TGameStateMessage : public TGameParamSynchroMessage {
    XAL_CLASS(TGameStateMessage, TGameParamSynchroMessage)
public:
    TGameStateMessage();
    void ReleaseResources() override;
    TNewList* CurrentMessageIndexList = nullptr;  // of TCurrentMessageIndex, owned
    // The records that came with the state (owned; not a published key).
    std::vector<TSuperXalObject*> Records;
};

class TAskCampMessage : public TGameParamSynchroMessage {
    XAL_CLASS(TAskCampMessage, TGameParamSynchroMessage)
public:
    int64_t PlayerId = 0;
    int32_t TeamNumber = 0;
};

class TNewCampMessage : public TGameParamSynchroMessage {
    XAL_CLASS(TNewCampMessage, TGameParamSynchroMessage)
public:
    void ReleaseResources() override;
    int64_t OwnerId = 0;
    TCamp* NewCamp = nullptr;  // owned until a handler takes it
};

class TReplaySameCarteCleanUpMessage : public TGameParamSynchroMessage {
    XAL_CLASS(TReplaySameCarteCleanUpMessage, TGameParamSynchroMessage)
};

class TReplaySameCarteRunMessage : public TGameParamSynchroMessage {
    XAL_CLASS(TReplaySameCarteRunMessage, TGameParamSynchroMessage)
public:
    int64_t PlayerId = 0;
    int32_t HostCurrentMessageIndex = 0;
};

// The messages' classes, for the network allow-list and the class numbers.
const std::vector<TXalClassRef>& GameParamSynchroMessageClasses();

class TGameParamSynchro : public TGameNetApplicationWithEncoding {
    XAL_CLASS(TGameParamSynchro, TGameNetApplicationWithEncoding)
public:
    using TGameNetApplicationWithEncoding::TGameNetApplicationWithEncoding;
    using TEvent = std::function<void(TSuperXalObject*)>;

    // LogReseau from the flags; filed as "System/GameParamSynchro".
    void AfterConstruction() override;
    void ReleaseResources() override;

    int32_t GetDataKind() const override { return 1; }
    int32_t GetMessageId() const override { return kNetMessageParamSynchro; }

    uint32_t HandlePeerMessage(TNetMessageType type, uint8_t changes, const TNetMessage& message) override;
    uint32_t HandleServerMessage(TNetMessageType, uint8_t, const TNetMessage&) override { return 0; }
    uint32_t HandleClientMessage(TNetMessageType, uint8_t, const TNetMessage&) override { return 0; }

    void SendSetNomStartingPoint(const std::string& map, uint32_t playerId, const std::string& point);
    void SendAskStartingPoint(uint32_t playerId);
    void SendAskGameState(uint32_t playerId);
    void SendAskCamp(uint32_t playerId, int32_t team);
    // The message indexes of every player, then the records, in one payload to the addressee.
    // `localIndex` (when not negative) stands for the local player's: the last of his messages
    // the addressee did not get.
    void SendGameState(const std::vector<TSuperXalObject*>& records, uint32_t addressee, int32_t localIndex = -1);
    // `addressee` -1: everybody.
    void SendNewCamp(TCamp* camp, uint32_t ownerId, int32_t addressee);
    void SendReplaySameCarteCleanUp();
    void SendReplaySameCarteRun(int32_t hostIndex);

    // Whether `sender` (the transport's word) may send `message`, else why not; the asks take
    // the sender as their asker.
    bool AcceptFrom(TSuperXalObject* message, uint32_t sender, std::string& why);
    // The first event (table order) whose class the message is; unassigned events drop it.
    void DispatchMessage(TSuperXalObject* message);
    uint64_t GetRefusedCount() const { return FRefusedMessages; }
    // Raised during a game-state send (the map-object saver reads it).
    bool IsSendingGameState() const { return FSendingGameState; }

    TEvent OnStartMultiplayerGame, OnSetNomCarte, OnSetNomObjectif, OnSetNomStartingPoint, OnSetNomEthnie,
        OnAskStartingPoint, OnAskGameState, OnGameState, OnAskCamp, OnNewCamp, OnPlayerCreated,
        OnPlayerInfoChanged, OnHostListChanged, OnPlayerDestroyed, OnReplaySameCarteCleanUp, OnReplaySameCarteRun;

protected:
    void OnReceivePayload(const TNetAppHeader& header, uint32_t sender, const uint8_t* payload, size_t size) override;
    // A game state's records and what they hold, beside the allow-list's classes.
    TPeerClassTest PeerClassTest() const override;

private:
    void Send(TSuperXalObject* message, int32_t playerId);
    uint32_t LocalId() const;
    uint32_t HostId() const;

    uint64_t FRefusedMessages = 0;
    bool FSendingGameState = false;
};
