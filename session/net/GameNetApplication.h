#pragma once
// A network application: registered with the session manager for its whole life, it is offered
// every transport event after the transport's own handling and may send its own messages.

#include <cstdint>

#include "session/net/GameNetInterfaces.h"

class TGameNetApplicationManager;

class TGameNetApplication : public TSuperXalObjectSingleton {
    XAL_CLASS(TGameNetApplication, TSuperXalObjectSingleton)
public:
    TGameNetApplication() = default;
    explicit TGameNetApplication(TGameNetApplicationManager* manager) : FManager(manager) {}
    // Registers with the manager.
    void AfterConstruction() override;
    // Leaves the manager.
    void ReleaseResources() override;

    // Each answers 0 when the message is not the application's.
    virtual uint32_t HandleServerMessage(TNetMessageType type, uint8_t changes, const TNetMessage& message);
    virtual uint32_t HandleClientMessage(TNetMessageType type, uint8_t changes, const TNetMessage& message);
    virtual uint32_t HandlePeerMessage(TNetMessageType type, uint8_t changes, const TNetMessage& message);
    // The message id of the application's own messages (0: none); a received message whose id
    // no application and not the transport takes is refused.
    virtual int32_t GetMessageId() const { return 0; }

    IIDPServer* GetServerFace() const;
    IIDPClient* GetClientFace() const;
    bool IsHost() const;
    TGameNetApplicationManager* GetManager() const { return FManager; }
    // The manager is going away first.
    void ForgetManager() { FManager = nullptr; }

protected:
    TGameNetApplicationManager* FManager = nullptr;
};
