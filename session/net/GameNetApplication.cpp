/*
 * Keeps an application on its manager's list from construction to release, and supplies default
 * handlers that answer 0, so a subclass overrides just those it needs. The face and host queries
 * go through the manager and give null or false without one.
 */
#include "session/net/GameNetApplication.h"

#include "session/net/GameNetApplicationManager.h"

XAL_IMPLEMENT_CLASS(TGameNetApplication)
XAL_MARK_INTERNAL(TGameNetApplication)

void TGameNetApplication::AfterConstruction() {
    inherited::AfterConstruction();
    if (FManager) FManager->RegisterApplication(this);
}

void TGameNetApplication::ReleaseResources() {
    if (FManager) FManager->UnregisterApplication(this);
    // Cleared so that later queries stop at the null test.
    FManager = nullptr;
    inherited::ReleaseResources();
}

uint32_t TGameNetApplication::HandleServerMessage(TNetMessageType, uint8_t, const TNetMessage&) { return 0; }
uint32_t TGameNetApplication::HandleClientMessage(TNetMessageType, uint8_t, const TNetMessage&) { return 0; }
uint32_t TGameNetApplication::HandlePeerMessage(TNetMessageType, uint8_t, const TNetMessage&) { return 0; }

IIDPServer* TGameNetApplication::GetServerFace() const { return FManager ? FManager->GetServerFace() : nullptr; }
IIDPClient* TGameNetApplication::GetClientFace() const { return FManager ? FManager->GetClientFace() : nullptr; }
bool TGameNetApplication::IsHost() const { return FManager && FManager->IsHost(); }
